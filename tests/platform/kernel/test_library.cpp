// Libraries loaded by name (listed in the module walk, nothing of them run), the version the
// system reports, and the file-handle count a program asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/module.h"
#include "platform/testing/sandbox_drives.h"

namespace {

std::vector<std::pair<std::string, WORD>> Walk() {
    std::vector<std::pair<std::string, WORD>> modules;
    MODULEENTRY entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ModuleFirst(&entry); more; more = ModuleNext(&entry))
        modules.emplace_back(entry.szExePath, WordFromHandle(entry.hModule));
    return modules;
}

void Touch(LPCSTR path) {
    FILE* f = crt::fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    crt::fclose(f);
}

TEST(LoadLibrary, AnExistingFileIsListedWithAHandleOf32OrMore) {
    qvtest::SandboxDrives drives;
    crt::_mkdir("C:\\EXT");
    Touch("C:\\EXT\\QVIE310.DLL");
    Touch("C:\\WINDOWS\\SYSTEM\\HELPER.DLL");
    const auto before = Walk();

    HINSTANCE lib = LoadLibrary("c:\\ext\\qvie310.dll");
    ASSERT_GE(WordFromHandle(lib), 32u);
    auto walk = Walk();
    ASSERT_EQ(walk.size(), before.size() + 1);
    EXPECT_EQ(walk.back(),
              std::make_pair(std::string("c:\\ext\\qvie310.dll"), WordFromHandle(lib)));
    // A second load is a use of the same module.
    EXPECT_EQ(LoadLibrary("C:\\EXT\\QVIE310.DLL"), lib);
    // A bare name is found in the system directory.
    HINSTANCE helper = LoadLibrary("helper.dll");
    ASSERT_GE(WordFromHandle(helper), 32u);
    EXPECT_NE(helper, lib);
    EXPECT_EQ(Walk().back().first, "C:\\WINDOWS\\SYSTEM\\helper.dll");

    struct Missing {
        LPCSTR name;
        WORD result;
    } missing[] = {{"C:\\EXT\\NONE.DLL", 2},
                   {"C:\\NODIR\\NONE.DLL", 3},
                   {"none.dll", 2},
                   {"C:\\EXT", 2},
                   {"", 2}};
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(WordFromHandle(LoadLibrary(m.name)), m.result);
    }
    EXPECT_EQ(Walk().size(), before.size() + 2);

    FreeLibrary(lib);  // one use left
    EXPECT_EQ(Walk().size(), before.size() + 2);
    FreeLibrary(lib);
    FreeLibrary(helper);
    FreeLibrary(HandleFromWord<HINSTANCE>(2));  // not a library: nothing happens
    EXPECT_EQ(Walk(), before);
}

TEST(SystemVersion, Windows31UnlessATestSaysOtherwise) {
    EXPECT_EQ(LOWORD(GetVersion()), 0x0A03);  // major 3 in the low byte, minor 10 in the high
    EXPECT_EQ(HIWORD(GetVersion()), 0x0616);
    SetReportedVersion(0x06165F03);
    EXPECT_EQ(LOBYTE(LOWORD(GetVersion())), 3);
    SetReportedVersion(0x06160004);
    EXPECT_EQ(LOBYTE(LOWORD(GetVersion())), 4);
    SetReportedVersion(0);
    EXPECT_EQ(LOWORD(GetVersion()), 0x0A03);
}

TEST(HandleCount, GrantedUpTo255) {
    EXPECT_EQ(SetHandleCount(30), 30u);
    EXPECT_EQ(SetHandleCount(1000), 255u);
}

}  // namespace
