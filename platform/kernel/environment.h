// The program's surroundings as the system sees them: the Windows and system directories, the
// DOS environment (TEMP and TMP as DOS paths, other variables from the host in Windows-1252, and
// changes made by the program or a test) and the DOS name of the running program.
#pragma once

#include "platform/core/wintypes.h"

// "C:\WINDOWS" and "C:\WINDOWS\SYSTEM" (the namespace creates them on first use). Copied when
// size is larger than the length; returns the length, or the size needed (with the NUL) when the
// buffer is too small, leaving it untouched.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);

// The Windows and DOS versions: the low word is the Windows version (major in its low byte, minor
// in its high byte: 0x0A03 for Windows 3.1), the high word the DOS version (major in its high
// byte: 0x0616 for DOS 6.22).
DWORD GetVersion();
// For tests: what GetVersion answers from now on; 0 gives back Windows 3.1 on DOS 6.22.
void SetReportedVersion(DWORD version);

// The DOS path of the running program, cut to size - 1 bytes and terminated; returns the length
// copied, 0 when it has no DOS name. The program has one module: the instance is not consulted.
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);
// For tests: the DOS path GetModuleFileName answers from now on (a program installed in a
// sandbox's directory); null gives back the real one.
void SetReportedModuleFileName(LPCSTR dosPath);

// Sets (value) or removes (null) a variable of the process's DOS environment; the change hides
// the host's variable of that name. FALSE for an empty name or one containing '='.
BOOL SetDosEnvironmentVariable(LPCSTR name, LPCSTR value);
// Forgets every change, so the host's variables show through again (for tests).
void ResetDosEnvironment();

namespace crt {

// A variable of the DOS environment (names compared without case), or null. TEMP and TMP give a
// DOS path: the host's variable of that name mapped to its DOS path when set, else C:\TEMP.
// The text stays valid until the variable is read or changed again.
char* getenv(LPCSTR name);

}  // namespace crt
