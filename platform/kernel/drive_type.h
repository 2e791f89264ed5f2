// The kind of a DOS drive, as the installer's disk search asks it: A: and B: stand for floppy
// drives and are removable when mapped; every other mapped drive counts as a fixed disk.
#pragma once

#include "platform/core/wintypes.h"

#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4

// drive: 0 for A:, 1 for B:, ... Answers 0 for a drive that is not mapped (or out of range).
UINT GetDriveType(int drive);
