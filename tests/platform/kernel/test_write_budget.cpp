// The sandbox's full-disk seam as the DOS file services and the profile functions meet it: a DOS
// write past the budget writes what is left and reports the short count, as DOS reports a full
// disk; a profile write that cannot be finished fails and leaves the file as it was; other drives
// write on; room made again lets writes through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kernel/dosfile.h"
#include "platform/kernel/profile.h"
#include "platform/testing/sandbox_drives.h"

namespace {

std::string Read(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WriteBudget, AFullDriveShortensDosWritesAndFailsProfileWrites) {
    qvtest::SandboxDrives drives;
    drives.MapDrive('D', "d");
    ASSERT_TRUE(WritePrivateProfileString("Sec", "Key", "before", "D:\\Book.ini"));
    const std::string ini = Read(drives.Host("D:\\Book.ini"));
    drives.FailWritesAfter('D', 10);

    int handle = -1;
    ASSERT_EQ(_dos_creat("D:\\DATA.BIN", _A_NORMAL, &handle), 0u);
    unsigned written = 0;
    EXPECT_EQ(_dos_write(handle, "123456", 6, &written), 0u);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(_dos_write(handle, "abcdef", 6, &written), 0u);
    EXPECT_EQ(written, 4u) << "the disk held four more bytes";
    EXPECT_EQ(_dos_write(handle, "x", 1, &written), 0u);
    EXPECT_EQ(written, 0u);
    _dos_close(handle);
    EXPECT_EQ(Read(drives.Host("D:\\DATA.BIN")), "123456abcd");

    EXPECT_FALSE(WritePrivateProfileString("Sec", "Key", "after", "D:\\Book.ini"));
    EXPECT_EQ(Read(drives.Host("D:\\Book.ini")), ini);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.Host("D:\\")), {}), 2)
        << "no work file is left beside it";

    // C: has room.
    EXPECT_TRUE(WritePrivateProfileString("Sec", "Key", "after", "C:\\Book.ini"));
    drives.FailWritesAfter('D', -1);
    EXPECT_TRUE(WritePrivateProfileString("Sec", "Key", "after", "D:\\Book.ini"));
    char value[16] = {};
    GetPrivateProfileString("Sec", "Key", "", value, sizeof value, "D:\\Book.ini");
    EXPECT_STREQ(value, "after");
}

}  // namespace
