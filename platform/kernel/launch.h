// Program launch: WinExec and LoadModule start a DOS program and answer the 16-bit results (32
// and above an instance value, below 32 a failure: 2 file not found, 3 path not found, 5 access
// denied, 8 out of memory, 11 not a program). A command line is split into arguments by the
// Windows rules and the program is executed directly, never through a shell. The child runs
// detached from the caller (no zombie is left): its own program of this layer maps any DOS paths
// among its arguments itself, so arguments pass as given, converted to UTF-8. GetModuleUsage tells
// when a started program has ended, together with every process started from it; the loop can
// wake on that end (the window layer's WatchProgramEnd).
//
// A DOS program maps to a host executable by its file name (QVAUTHOR.EXE, SETUP.EXE), looked up
// in this order: mappings set by SetProgramHost; the environment variable QV_PROGRAMS, entries
// separated by ';', each NAME=HOSTFILE (QV_PROGRAMS='SETUP.EXE=/opt/qv/setup;WORD.EXE=/usr/bin/x');
// the [Programs] section of qvprograms.ini in the running program's host directory, which the
// build writes for its own binaries (NAME=HOSTFILE lines; a relative file is taken from that
// directory). A program with no mapping runs when its DOS file is itself a host executable.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// Starts the program of the command line (its first word; ".EXE" is added to a name without an
// extension, unless it is a path to a host executable of that very name, as GetModuleFileName
// names the layer's programs) with the rest as its arguments, in the current directory of the
// current drive. A program named without a directory is looked for in the program mappings, then in
// the current directory, the Windows directory, the system directory and the running program's
// directory. The show state (SW_ values of the window layer) is accepted; a child of this layer
// starts without a display.
UINT WinExec(LPCSTR commandLine, UINT show);

// The parameter block of LoadModule: lpszCmdLine's first byte is the length of the parameter text
// that follows it; lpShow points to two words, 2 and the show state. segEnv and lpReserved are
// not used (the child inherits the host environment).
struct LOADPARMS {
    WORD segEnv;
    LPSTR lpszCmdLine;
    UINT* lpShow;
    UINT* lpReserved;
};
// Starts the program named by moduleName (a whole path or name, not split) with the parameters of
// the block (none when it is null); the instance value or a result below 32, as WinExec.
HINSTANCE LoadModule(LPCSTR moduleName, LPVOID parameterBlock);

// For an instance this process started: 1 while the program or any process started from it
// (however far down, in whatever process group) runs, 0 once all of them have ended. 0 for any
// other value.
UINT GetModuleUsage(HINSTANCE instance);

namespace launch {

// Splits a command line by the Windows rules: the program name runs to the next blank or tab, or
// is enclosed in quotes; each following argument is separated by blanks or tabs, quotes group
// blanks, 2n backslashes before a quote give n backslashes (the quote groups), 2n+1 give n and
// a literal quote, backslashes before anything else are literal, and "" inside quotes gives a
// literal quote. The first element is the program name.
std::vector<std::string> SplitCommandLine(LPCSTR commandLine);
// The arguments joined into the text after a program name, quoted by the same rules so that
// splitting it gives them back: an argument that is empty or holds a blank, a tab or a quote is
// enclosed in quotes, its quotes escaped and the backslashes before them (and before the closing
// quote) doubled.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Starts program (a DOS path or name, as in WinExec) with the given arguments in directory (a DOS
// path; null for the current directory of the current drive). The instance value (32 or more) or
// a result below 32; *processId (when given) gets the started program's host process id.
UINT Start(const std::string& program, const std::vector<std::string>& arguments, LPCSTR directory,
           DWORD* processId = nullptr);

// Finds the host executable of a DOS program: 0 with the host path, or a result below 32.
UINT ResolveProgram(const std::string& program, std::string& hostPath);

// Program mappings made by the running program (tests): NAME such as "CHILD.EXE" (compared
// without case) to a host file. ClearProgramHosts forgets them.
void SetProgramHost(LPCSTR dosName, const std::string& hostFile);
void ClearProgramHosts();

// The descriptor that becomes readable, at its end of file, once the instance's program and every
// process started from it have ended; -1 for an instance this process did not start, one already
// forgotten (GetModuleUsage answered 0) or one already watched. It stays open until UnwatchEnd,
// for a loop to poll.
int WatchEnd(UINT instance);
void UnwatchEnd(UINT instance);

}  // namespace launch
