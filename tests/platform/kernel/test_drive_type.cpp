// The drive kinds: A: and B: removable when mapped, other mapped drives fixed, unmapped ones 0.
#include <gtest/gtest.h>

#include "platform/kernel/drive_type.h"
#include "platform/testing/sandbox_drives.h"

namespace {

TEST(DriveType, FloppyLettersAreRemovableOthersFixedUnmappedNone) {
    qvtest::SandboxDrives drives;  // C: and Z: only
    drives.MapDrive('A', "floppy");
    drives.MapDrive('D', "cdrom");
    const struct {
        int drive;
        UINT type;
    } cases[] = {{0, DRIVE_REMOVABLE}, {1, 0},  {2, DRIVE_FIXED}, {3, DRIVE_FIXED}, {4, 0},
                 {25, DRIVE_FIXED},    {-1, 0}, {26, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetDriveType(c.drive), c.type) << c.drive;
    drives.MapDrive('B', "floppy2");
    EXPECT_EQ(GetDriveType(1), DRIVE_REMOVABLE);
}

}  // namespace
