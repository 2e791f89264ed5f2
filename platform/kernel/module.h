// Module information: the list of loaded modules (the running program's own module and any
// library the layer registers as loaded) in the form of the tool-help walk, libraries loaded by
// name, and version resources in the form of the version library, read from the RT_VERSION
// resource of a 16-bit NE or a PE program or library. The layer's own programs carry their version
// resources in their compiled resource tables, not in a file form this reads.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/kernel/version_flags.h"

#define MAX_MODULE_NAME 8

struct MODULEENTRY {
    DWORD dwSize;                        // set by the caller to sizeof(MODULEENTRY)
    char szModule[MAX_MODULE_NAME + 1];  // module name: the file name without extension, upper case
    HMODULE hModule;
    WORD wcUsage;
    char szExePath[MAX_PATH + 1];  // DOS path of the module's file
    WORD wNext;                    // position of the next module in the walk
};

// The first and the next module of the walk; FALSE at the end (or for a wrong dwSize).
BOOL ModuleFirst(MODULEENTRY* entry);
BOOL ModuleNext(MODULEENTRY* entry);

// For the layer's libraries: a module (by the DOS path of its file) is loaded or unloaded.
// Loading the same path again counts a use. A library keeps its handle (32 or more) while it is
// listed; RegisterLoadedModule answers it (null for an empty path).
HMODULE RegisterLoadedModule(LPCSTR dosPath);
void UnregisterLoadedModule(LPCSTR dosPath);

// Loads a library. Nothing of it runs (the layer has no code to run in it): an existing file is
// listed in the walk as loaded, its uses counted, and its handle (32 or more) answered. A name with
// a directory is taken as it is; a bare name is looked for in the current directory, the Windows
// directory, the system directory and the running program's directory. A missing file answers 2
// (a path whose directory does not exist 3), as a failed load does.
HINSTANCE LoadLibrary(LPCSTR name);
// One use fewer; with none left the library leaves the walk. Nothing happens for a handle that
// names no loaded library.
void FreeLibrary(HINSTANCE module);

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// The size of the file's version information, 0 when it has none. The information is the
// 16-bit tree (lengths, ANSI keys, values, children, each at a four-byte boundary); a PE file's
// 32-bit tree is given in that form, its texts in Windows-1252.
DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle);
// Copies the version information (at most length bytes); FALSE when the file has none.
BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD length, void* data);
// A value of a block GetFileVersionInfo filled, by its path of keys (compared without case):
// "\\" the fixed part (VS_FIXEDFILEINFO), "\\VarFileInfo\\Translation" the language and code
// page pairs, "\\StringFileInfo\\040904E4\\FileVersion" a text with its NUL. *length is the
// value's size in bytes. FALSE for a path that names no value.
BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* length);
