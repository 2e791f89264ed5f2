// Tests of the special directories, the DOS environment over the host's and the program's DOS
// name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/environment.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;

// The two results count differently: success gives the length without the terminator, failure the
// size with it. For C:\WINDOWS, 10 characters long, a buffer of 11 returns 10 and a buffer of 10
// returns 11.
TEST(SpecialDirectories, CopiedWhenTheyFitElseTheSizeNeeded) {
    struct Case {
        UINT (*function)(LPSTR, UINT);
        const char* expected;
    };
    const Case cases[] = {{GetWindowsDirectory, "C:\\WINDOWS"},
                          {GetSystemDirectory, "C:\\WINDOWS\\SYSTEM"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto length = static_cast<UINT>(std::strlen(c.expected));
        char buffer[64];
        EXPECT_EQ(c.function(buffer, sizeof buffer), length);
        EXPECT_STREQ(buffer, c.expected);
        // Wipes the previous answer, so that the next check cannot pass on old text.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(c.function(buffer, length + 1), length);
        EXPECT_STREQ(buffer, c.expected);
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(c.function(buffer, length), length + 1) << "too small: the size needed";
        // A buffer that is too small must not receive a partial path.
        EXPECT_EQ(buffer[0], 'X');
    }
}

// Keeps the host's variable as it was and forgets the program's changes after each test.
class DosEnvironment : public ::testing::Test {
protected:
    qvtest::SandboxDrives drives;

    void SetHost(const char* name, const char* value) {
        // Only the first change of a name saves its value. The tests set the same variable
        // repeatedly, and saving again would replace the original with a test value.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // The host's variables are restored first, then the program's own changes are dropped, so
    // neither reaches the next test.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ResetDosEnvironment();
    }

    // Keeps "not set" apart from "set to nothing", and copies the text so that a later change
    // cannot alter a result already taken.
    static std::optional<std::string> Dos(const char* name) {
        const char* v = crt::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(DosEnvironment, TempDirectoriesAreDosPaths) {
    fs::create_directories(drives.Root() + "/Work/tmp dir");
    // Must stay alive as long as the table below, which holds a pointer into it.
    const std::string mapped = drives.Root() + "/Work/tmp dir";
    struct Case {
        const char* hostValue;  // null: unset on the host
        const char* expected;
    };
    // A host directory is given by its DOS name, so "/" becomes Z:\. An unset, empty or relative
    // value has no such name and falls back to C:\TEMP.
    const Case cases[] = {
        {nullptr, "C:\\TEMP"}, {mapped.c_str(), "C:\\Work\\tmp dir"},
        {"/", "Z:\\"},         {"relative/dir", "C:\\TEMP"},
        {"", "C:\\TEMP"},
    };
    for (const char* name : {"TEMP", "TMP"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << name << "=" << (c.hostValue ? c.hostValue : "(unset)"));
            SetHost(name, c.hostValue);
            EXPECT_EQ(Dos(name), c.expected);
        }
    }
    SetHost("TEMP", mapped.c_str());
    EXPECT_EQ(Dos("temp"), "C:\\Work\\tmp dir") << "names ignore case";
}

TEST_F(DosEnvironment, OtherVariablesPassThroughInWindows1252) {
    // Three characters: é becomes E9, the euro sign E2 82 AC becomes 80, and the last, which
    // Windows-1252 lacks, becomes a single question mark for its three bytes.
    SetHost("QV_TEST_VARIABLE", "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\x80");
    EXPECT_EQ(Dos("QV_TEST_VARIABLE"), "caf\xE9 \x80 ?");
    EXPECT_EQ(Dos("qv_test_variable"), "caf\xE9 \x80 ?");
    SetHost("QV_TEST_VARIABLE", nullptr);
    EXPECT_EQ(Dos("QV_TEST_VARIABLE"), std::nullopt);
    EXPECT_EQ(Dos(""), std::nullopt);
    EXPECT_EQ(Dos(nullptr), std::nullopt);
}

TEST_F(DosEnvironment, ProgramChangesHideTheHostUntilReset) {
    SetHost("TEMP", "/");
    SetHost("QV_TEST_VARIABLE", "host");
    struct Step {
        const char* name;
        const char* value;  // null: remove
        BOOL result;
        const char* read;  // what getenv(name) gives afterwards; null: not set
    };
    // The steps build on each other. Removing TEMP must leave it unset rather than let the host's
    // "/" show through again, and a value set by the program comes back as given, trailing
    // backslash included. An empty name, or one with an equals sign, is refused.
    const Step steps[] = {
        {"temp", "C:\\TMP\\", TRUE, "C:\\TMP\\"},
        {"TEMP", nullptr, TRUE, nullptr},
        {"Qv_Test_Variable", "mine", TRUE, "mine"},
        {"QV_TEST_VARIABLE", nullptr, TRUE, nullptr},
        {"NEW_ONE", "", TRUE, ""},
        {"BAD=NAME", "x", FALSE, nullptr},
        {"", "x", FALSE, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SetDosEnvironmentVariable(s.name, s.value), s.result);
        EXPECT_EQ(Dos(s.name), s.read ? std::optional<std::string>(s.read) : std::nullopt);
    }
    // Forgetting the changes brings the host's values back, and the variable that only the program
    // had set is gone.
    ResetDosEnvironment();
    EXPECT_EQ(Dos("TEMP"), "Z:\\");
    EXPECT_EQ(Dos("QV_TEST_VARIABLE"), "host");
    EXPECT_EQ(Dos("NEW_ONE"), std::nullopt);
}

TEST(ModuleFileName, NamesTheRunningProgramAndIsCutToTheBuffer) {
    char buffer[MAX_PATH];
    const int length = GetModuleFileName(nullptr, buffer, sizeof buffer);
    ASSERT_GT(length, 3);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
    // The test program lies outside the sandboxed C: tree, so its name comes through Z:.
    EXPECT_EQ(std::string(buffer, 3), "Z:\\");
    std::string host;
    ASSERT_EQ(dosns::ToHost(buffer, dosns::Resolve::Existing, host), 0);
    // Compares the files themselves rather than their spelling; /proc/self/exe is Linux's link to
    // the running program.
    EXPECT_TRUE(fs::equivalent(host, fs::read_symlink("/proc/self/exe")));

    // Five bytes hold four characters and the terminator, so the result is 4. With size 0 nothing
    // can be stored and the result is 0.
    char small[5] = "XXXX";
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4);
    EXPECT_EQ(std::string(small), std::string(buffer, 4));
    EXPECT_EQ(GetModuleFileName(nullptr, small, 0), 0);
}

}  // namespace
