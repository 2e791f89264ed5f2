// Symbolic links seen from the DOS side. DOS has no links, and the DOS calls follow them; code
// that walks or copies a directory tree asks here so that it never follows a link out of the tree
// (removing the link itself instead of what it points to).
#pragma once

#include "platform/core/wintypes.h"

// 0 with *isLink telling whether the path's last component is a symbolic link, or a DOS error
// (2 or 3) when the path names nothing.
unsigned _dos_islink(LPCSTR path, BOOL* isLink);

// TRUE when path, with every link resolved, is directory or lies beneath it (directory's links
// resolved too). FALSE when either does not resolve.
BOOL DosPathWithin(LPCSTR path, LPCSTR directory);
