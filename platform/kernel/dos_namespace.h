// The DOS namespace: the system sees DOS paths (C:\BOOKS\GUIDE.QVJ, \\SERVER\SHARE\X); this module
// maps them to host paths. Drive letters and \\SERVER\SHARE roots map to host directories (C: by
// default to a per-user root holding WINDOWS, WINDOWS\SYSTEM and TEMP, Z: to /; the environment
// variable QV_DRIVES adds or changes mappings; tests map drives into a sandbox). Each component is
// resolved without regard to case: an exact match first, then a unique case-folded match (two or
// more case-folded matches and no exact one is "not found"). Names are Windows-1252 on the DOS side
// and UTF-8 on the host side. Host paths enter and leave the layer only through these functions.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

namespace dosns {

// How the last component of a path is resolved.
enum class Resolve {
    Existing,  // every component must exist
    Create,    // every directory must exist; the last component may be new (kept as given)
};

// Maps a DOS path (absolute, drive-relative or relative to the current directory) to a host path.
// Returns 0, or a DOS error: 2 file not found (last component), 3 path not found (a directory on
// the way), 15 invalid drive, 5 access denied (a name the host cannot hold, or a path whose real
// location, symbolic links followed, lies outside its drive's root directory).
WORD ToHost(LPCSTR dosPath, Resolve mode, std::string& hostPath);

// Maps a host path back to the DOS path that names it (the longest mapped root wins; Z: covers
// the rest). FALSE when no mapping covers it, or a component is not a DOS name: one that cannot
// be written in Windows-1252 or holds a control character or one of \ < > : " | ? *.
BOOL ToDos(const std::string& hostPath, std::string& dosPath);

// The absolute DOS form of a path: drive and current directory applied, / turned into \,
// . and .. folded. Case is kept as given.
std::string FullPath(LPCSTR dosPath);

// Mapping configuration. hostDir is an absolute host path (UTF-8).
void SetDriveRoot(char letter, const std::string& hostDir);
void RemoveDriveRoot(char letter);
void SetShareRoot(const std::string& share, const std::string& hostDir);  // share: \\SERVER\SHARE
// Back to the defaults plus QV_DRIVES; the current directories are reset to each drive's root.
void ResetMappings();
// The host directory of the default C: drive (per user, mode 0700, created on first use).
std::string DefaultUserRoot();

// QV_DRIVES holds mappings separated by ';', each NAME=HOSTDIR, where NAME is a drive letter
// (with or without its colon) or \\SERVER\SHARE and HOSTDIR an absolute host directory (UTF-8):
//   QV_DRIVES='D=/data;Q:=/srv/q;\\SRV\DOCS=/mnt/docs'
// A later entry for the same name wins; entries with a relative or empty directory are ignored.

// Removes every drive and share mapping (tests start from nothing and map what they need).
void ClearMappings();
BOOL IsDriveMapped(char letter);

// The per-process DOS state: the current drive ('A'..'Z') and each drive's current directory.
// Mapping a drive puts its current directory at its root.
char GetCurrentDrive();
WORD SetCurrentDrive(char letter);                      // 0, or 15 when the drive is not mapped
WORD GetCurrentDir(char letter, std::string& dosPath);  // full path such as C:\BOOKS; 0 or 15
// Makes an existing directory the current one of its drive: 0, 3 (no such directory), 5 (one
// outside its drive, through a link) or 15.
WORD SetCurrentDir(LPCSTR dosPath);
// TRUE when hostPath is the current directory of a mapped drive or the root of a mapping; such a
// directory may not be removed.
BOOL IsCurrentOrRoot(const std::string& hostPath, BOOL* isRoot = nullptr);

}  // namespace dosns
