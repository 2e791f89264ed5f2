// Tests of FindExecutable and ShellExecute: associations found through the registry (extension,
// class, verb command), program files as their own association, the failure codes, and a
// document opened with its command reaching the child with the document's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/launch.h"
#include "platform/shell/shell.h"
#include "platform/testing/child_args.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Sets up a small world for each test: files under DOCS and registry classes that lead from an
// extension to a command. The tests vary the file, the verb and the directory.
class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        // The program table lives outside the fixture, so it is emptied here and again in TearDown
        // to keep tests from affecting one another.
        launch::ClearProgramHosts();
        // CHILD.EXE is not among the files made below; commands that name it run the test child
        // through this entry.
        launch::SetProgramHost("CHILD.EXE", QV_LAUNCH_CHILD);
        // The blank in "MY DIR" is there to show that a path with a space reaches the child in one
        // piece.
        fs::create_directories(sandbox_.Root() + "/DOCS/MY DIR");
        for (const char* name : {"DOCS/GUIDE.QVT", "DOCS/MY DIR/NOTE.QVT", "DOCS/PLAIN.XYZ",
                                 "DOCS/BARE.QVC", "DOCS/TOOL.EXE", "DOCS/NOEXT"})
            std::ofstream(sandbox_.Root() + "/" + name) << "x";
        // An association takes two steps: the extension's value names a class, and the command is
        // found under that class. ".qvc" below stops halfway, with a class that has no command.
        Set(".qvt", "Test.Document");
        Set("Test.Document\\shell\\open\\command", "CHILD.EXE /open %1");
        Set("Test.Document\\shell\\print\\command", "CHILD.EXE /print \"%1\" end");
        Set(".qvc", "Test.NoCommand");
        Set("Test.NoCommand", "a class without verbs");
        Set(".qvq", "Test.Quoted");
        Set("Test.Quoted\\shell\\open\\command", "\"C:\\PROGRAM FILES\\VIEW.EXE\" %1");
    }
    void TearDown() override { launch::ClearProgramHosts(); }
    // A failed assertion here leaves only this helper; the calling test goes on.
    static void Set(LPCSTR key, LPCSTR value) {
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value, 0), ERROR_SUCCESS);
    }
    bool ReadChildArgs(const std::string& dosDir, Args& args) {
        return qvtest::ReadChildArgs(sandbox_.Host(dosDir.c_str()), args);
    }

    qvtest::SandboxDrives sandbox_;
};

TEST_F(ShellTest, FindExecutableAnswersTheAssociatedProgramOrTheFailure) {
    // The host name is in lower case while the table asks for QUOTED.QVQ, so the file must be
    // found without regard to case.
    fs::copy_file(sandbox_.Root() + "/DOCS/GUIDE.QVT", sandbox_.Root() + "/DOCS/quoted.qvq");
    struct Case {
        const char* file;
        const char* directory;
        WORD result;
        const char* program;
    };
    // Results above 32 mean success. Code 2 is a missing file and 3 a missing directory. The
    // directory argument matters for relative names only: the QUOTED.QVQ row gives one that was
    // never made and still succeeds.
    const Case cases[] = {
        {"C:\\DOCS\\GUIDE.QVT", nullptr, 33, "CHILD.EXE"},
        {"guide.qvt", "C:\\DOCS", 33, "CHILD.EXE"},
        {"guide.qvt", "C:\\DOCS\\", 33, "CHILD.EXE"},
        {"C:\\DOCS\\QUOTED.QVQ", "C:\\ELSEWHERE", 33, "C:\\PROGRAM FILES\\VIEW.EXE"},
        {"C:\\DOCS\\TOOL.EXE", nullptr, 33, "C:\\DOCS\\TOOL.EXE"},
        {"C:\\DOCS\\PLAIN.XYZ", nullptr, SE_ERR_NOASSOC, ""},
        {"C:\\DOCS\\BARE.QVC", nullptr, SE_ERR_NOASSOC, ""},
        {"C:\\DOCS\\NOEXT", nullptr, SE_ERR_NOASSOC, ""},
        {"C:\\DOCS\\MISSING.QVT", nullptr, 2, ""},
        {"C:\\NODIR\\GUIDE.QVT", nullptr, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Filled beforehand, so the failing rows prove that the buffer is emptied and not just
        // left alone.
        char program[MAX_PATH] = "stale";
        EXPECT_EQ(WordFromHandle(FindExecutable(c.file, c.directory, program)), c.result);
        EXPECT_STREQ(program, c.program);
    }
}

TEST_F(ShellTest, ShellExecuteRunsTheVerbsCommandWithTheDocument) {
    struct Case {
        const char* operation;
        const char* file;
        const char* directory;
        Args expected;
    };
    // The open command has %1 without quotes, yet the path with a blank must arrive as one
    // argument. NOTE.QVT is given without a path and reaches the child joined to its directory.
    const Case cases[] = {
        {nullptr, "C:\\DOCS\\GUIDE.QVT", "C:\\DOCS", {"/open", "C:\\DOCS\\GUIDE.QVT"}},
        {"open", "NOTE.QVT", "C:\\DOCS\\MY DIR", {"/open", "C:\\DOCS\\MY DIR\\NOTE.QVT"}},
        {"print",
         "C:\\DOCS\\MY DIR\\NOTE.QVT",
         "C:\\DOCS",
         {"/print", "C:\\DOCS\\MY DIR\\NOTE.QVT", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The parameters text is missing from the expected arguments: for a document the command
        // comes from the registry alone.
        EXPECT_GE(
            WordFromHandle(ShellExecute(nullptr, c.operation, c.file, "ignored", c.directory, 1)),
            32);
        Args args;
        ASSERT_TRUE(ReadChildArgs(c.directory, args));
        EXPECT_EQ(args, c.expected);
    }
}

TEST_F(ShellTest, ShellExecuteStartsAProgramFileWithItsParameters) {
    // A real program is needed here, since TOOL.EXE from the set-up holds a single letter and
    // could not run.
    fs::copy_file(QV_LAUNCH_CHILD, sandbox_.Root() + "/DOCS/RUN.EXE");
    EXPECT_GE(WordFromHandle(
                  ShellExecute(nullptr, "open", "C:\\DOCS\\RUN.EXE", "\"a b\" c", "C:\\DOCS", 1)),
              32);
    Args args;
    ASSERT_TRUE(ReadChildArgs("C:\\DOCS", args));
    EXPECT_EQ(args, (Args{"a b", "c"}));
}

TEST_F(ShellTest, ShellExecuteFailuresGiveTheirCodes) {
    Set(".qvm", "Test.MissingProgram");
    Set("Test.MissingProgram\\shell\\open\\command", "C:\\NOPE\\VIEW.EXE %1");
    // The document itself exists, so code 3 in the last row must come from its program, whose
    // directory C:\NOPE is missing.
    fs::copy_file(sandbox_.Root() + "/DOCS/GUIDE.QVT", sandbox_.Root() + "/DOCS/GONE.QVM");
    struct Case {
        const char* operation;
        const char* file;
        WORD result;
    };
    // The "edit" row has a known class without that verb, which gives the same code as having no
    // association.
    const Case cases[] = {
        {"open", "C:\\DOCS\\PLAIN.XYZ", SE_ERR_NOASSOC},
        {"edit", "C:\\DOCS\\GUIDE.QVT", SE_ERR_NOASSOC},
        {"open", "C:\\DOCS\\MISSING.QVT", 2},
        {"open", "C:\\DOCS\\GONE.QVM", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(WordFromHandle(ShellExecute(nullptr, c.operation, c.file, nullptr, nullptr, 1)),
                  c.result);
    }
}

}  // namespace
