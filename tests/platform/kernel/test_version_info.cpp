// Version resources of program files that make_version_file.py writes from the formats' tables:
// the fixed part and the strings of 16-bit NE files and of PE32 and PE32+ files (whose UTF-16 texts
// come out in Windows-1252), as python3-pefile reads the PE ones; files without version
// information, and damaged ones, answer none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/module.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;

struct Version {
    DWORD ms = 0, ls = 0;
    std::map<std::string, std::string> strings;  // UTF-8
};

// What the layer reads; false when the file has no version information.
bool ReadWithTheLayer(const std::string& dosPath, Version* v) {
    // Starts at 1 so that the check after the call shows the call itself set it to 0.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSize(dosPath.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return false;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfo(dosPath.c_str(), handle, size, block.data())) return false;
    void* p = nullptr;
    UINT length = 0;
    // A root block of another size is treated as no version information, because the cast below
    // reads it as a VS_FIXEDFILEINFO.
    if (!VerQueryValue(block.data(), "\\", &p, &length) || length != sizeof(VS_FIXEDFILEINFO))
        return false;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    v->ms = fixed->dwFileVersionMS;
    v->ls = fixed->dwFileVersionLS;
    // A key that is not found is left out of the map rather than stored empty, so a file without
    // strings compares equal to an empty map.
    for (const char* key : {"FileVersion", "ProductName", "CompanyName"}) {
        const std::string sub = std::string("\\StringFileInfo\\040904e4\\") + key;
        if (VerQueryValue(block.data(), sub.c_str(), &p, &length)) {
            // The text is built from the whole reported length, which must count the terminating
            // zero; c_str() below then ends at that zero.
            const std::string text(static_cast<const char*>(p), length);
            EXPECT_EQ(text.back(), '\0') << key;
            // The block holds Windows-1252 text, while the expected strings and the pefile dump
            // are UTF-8. The euro sign, for one, is a single byte in the block and E2 82 AC here.
            v->strings[key] = AnsiToUtf8(text.c_str());
        }
    }
    EXPECT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &p, &length));
    // One translation entry is two 16-bit words, the language and the code page.
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\NoSuchKey", &p, &length));
    return true;
}

// What python3-pefile reads of a PE file.
bool ReadWithPefile(const std::string& host, const std::string& out, Version* v) {
    // The dump goes through a file because std::system hands back a status and no output. The
    // single quotes keep paths with spaces whole.
    const std::string command =
        "/usr/bin/python3 " QV_KERNEL_TEST_SCRIPTS "/pefile_dump.py '" + host + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // The two version prefixes are 14 characters long with their space, so substr(14) starts
        // at the hexadecimal number. They are tested before the general key=value form, which
        // splits at the first '=' and so keeps later ones in the value.
        if (line.rfind("FileVersionMS ", 0) == 0)
            v->ms = static_cast<DWORD>(std::stoul(line.substr(14), nullptr, 16));
        else if (line.rfind("FileVersionLS ", 0) == 0)
            v->ls = static_cast<DWORD>(std::stoul(line.substr(14), nullptr, 16));
        else if (auto eq = line.find('='); eq != std::string::npos)
            v->strings[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
}

// Builds its input files with the script on a sandbox drive that is new for each test.
class VersionInfo : public testing::Test {
protected:
    // Writes C:\<name> with the script; its DOS path.
    std::string Make(const std::string& name, const std::string& args) {
        const std::string host = drives_.Root() + "/" + name;
        // The arguments go to the shell unquoted so that it splits them into words; a value with a
        // space brings its own single quotes, as 'CompanyName=Quorvel Test' does.
        const std::string command = "/usr/bin/python3 " QV_KERNEL_TEST_SCRIPTS
                                    "/make_version_file.py '" +
                                    host + "' " + args;
        // A failing script is reported here, but the path is still returned and the test goes on
        // with it.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return "C:\\" + name;
    }
    qvtest::SandboxDrives drives_;
};

TEST_F(VersionInfo, NeAndPeFilesGiveTheirVersionAndStrings) {
    struct Case {
        const char* name;
        const char* args;
        DWORD ms, ls;
        std::map<std::string, std::string> strings;
        // Marks the rows that are also compared with pefile; NE rows stop after the layer's own
        // checks.
        bool pe;
    } cases[] = {
        {"WINWORD.EXE",
         "ne 6.0.0.324 FileVersion=6.0 'CompanyName=Quorvel Test'",
         0x00060000,
         0x00000144,
         {{"FileVersion", "6.0"}, {"CompanyName", "Quorvel Test"}},
         false},
        {"Qvwll.Wll", "ne 4.0.1.2", 0x00040000, 0x00010002, {}, false},
        {"WORD8.EXE",
         "pe32 8.0.0.5 FileVersion=8.0.5 ProductName=W\xC3\xB6rd",
         0x00080000,
         0x00000005,
         {{"FileVersion", "8.0.5"}, {"ProductName", "W\xC3\xB6rd"}},
         true},
        {"WORD9.EXE",
         "pe64 9.1.2.3 'CompanyName=Quorvel \xE2\x82\xAC'",
         0x00090001,
         0x00020003,
         {{"CompanyName", "Quorvel \xE2\x82\xAC"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dos = Make(c.name, c.args);
        Version ours;
        ASSERT_TRUE(ReadWithTheLayer(dos, &ours));
        EXPECT_EQ(ours.ms, c.ms);
        EXPECT_EQ(ours.ls, c.ls);
        EXPECT_EQ(ours.strings, c.strings);
        // The name is found without regard to case, as every DOS path is.
        Version again;
        EXPECT_TRUE(ReadWithTheLayer(AnsiUpperString(dos), &again));
        if (!c.pe) continue;
        Version theirs;
        ASSERT_TRUE(
            ReadWithPefile(drives_.Root() + "/" + c.name, drives_.Root() + "/pefile.txt", &theirs));
        EXPECT_EQ(ours.ms, theirs.ms);
        EXPECT_EQ(ours.ls, theirs.ls);
        EXPECT_EQ(ours.strings, theirs.strings);
    }
}

TEST_F(VersionInfo, FilesWithoutOrWithDamagedVersionInformationHaveNone) {
    std::vector<std::string> files{
        Make("ICON.EXE", "ne-none"),
        Make("DOS.EXE", "mz"),
        Make("BROKEN.EXE", "pe-broken 1.2.3.4"),
        "C:\\NOSUCH.EXE",
        "C:\\WINDOWS",
    };
    // Cut short inside the version resource, and inside the resource table.
    const std::string full = Make("FULL.EXE", "ne 6.0.0.1 FileVersion=6.0");
    const auto size = fs::file_size(drives_.Root() + "/FULL.EXE");
    // The elements of the braced list must have one type, so the second size needs the ul suffix
    // to match what file_size returns.
    for (auto [name, keep] : {std::pair{"CUT1.EXE", size - 40}, std::pair{"CUT2.EXE", 0x50ul}}) {
        // The cuts are made on copies, since FULL.EXE has to stay whole for the last check.
        fs::copy_file(drives_.Root() + "/FULL.EXE", drives_.Root() + "/" + name);
        fs::resize_file(drives_.Root() + "/" + name, keep);
        files.push_back(std::string("C:\\") + name);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the loop reads it. It starts with the MZ mark but is shorter than a DOS header.
    std::ofstream(drives_.Root() + "/TEXT.EXE") << "MZ but nothing else";
    files.push_back("C:\\TEXT.EXE");
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        DWORD handle = 0;
        EXPECT_EQ(GetFileVersionInfoSize(f.c_str(), &handle), 0u);
        BYTE block[512] = {};
        // Called although the size was 0: the read has to fail by itself, not just because a
        // caller stopped at the size.
        EXPECT_FALSE(GetFileVersionInfo(f.c_str(), 0, sizeof block, block));
    }
    // The uncut file still reads, which shows that the cuts made the copies fail.
    Version v;
    EXPECT_TRUE(ReadWithTheLayer(full, &v));
}

// A block cut short by a small buffer is walked within what it holds.
TEST_F(VersionInfo, AShortBufferGetsThePartThatFits) {
    const std::string dos = Make("SHORT.EXE", "ne 6.0.0.1 FileVersion=6.0");
    // Large enough for the fixed part that the root query finds, too small for the string asked
    // for afterwards.
    BYTE block[72] = {};
    ASSERT_TRUE(GetFileVersionInfo(dos.c_str(), 0, sizeof block, block));
    void* p = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(block, "\\", &p, &length));
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(p)->dwFileVersionMS, 0x00060000u);
    EXPECT_FALSE(VerQueryValue(block, "\\StringFileInfo\\040904E4\\FileVersion", &p, &length));
}

}  // namespace
