// Run-time lookup of the resources compiled into the program by tools/rc: string tables, and
// RCDATA, DIALOG, MENU, ACCELERATORS, BITMAP, ICON, CURSOR and VERSIONINFO resources by name or id
// (the structured kinds are decoded by templates.h). Each program (and each test binary) links the
// compiled tables of the scripts it carries; the tables register themselves when the program
// starts, and every lookup searches them in the program's one module.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/wintypes.h"

// Resource types, by their Windows ids.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_VERSION MAKEINTRESOURCE(16)

// The program's module handle (the instance every resource is looked up in). Any instance handle
// given to the functions below, null included, means the program's module.
HINSTANCE GetProgramInstance();

// Copies string resource id (at most max-1 characters and a NUL); returns the length copied,
// 0 when the string does not exist.
int LoadString(HINSTANCE inst, UINT id, LPSTR buffer, int max);

// Finds a resource by name (a string, matched without case as Windows does, or MAKEINTRESOURCE)
// and type. Null when there is none.
HRSRC FindResource(HINSTANCE inst, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE inst, HRSRC res);
const void* LockResource(HGLOBAL mem);
BOOL UnlockResource(HGLOBAL mem);
BOOL FreeResource(HGLOBAL mem);
DWORD SizeofResource(HINSTANCE inst, HRSRC res);
