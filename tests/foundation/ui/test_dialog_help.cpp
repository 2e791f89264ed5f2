// The help-context lookup beside the program: a copy of a small program that prints what
// GetDialogHelpId answers runs from a sandbox directory, first without a qvacntxt.ini there (the
// system ships none: every key answers 0), then with one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/dialog_help.h"
#include "platform/kernel/profile.h"
#include "platform/testing/sandbox.h"

namespace {

// The probe's output for the keys, run from dir.
std::string RunProbe(const std::string& hostProgram, const std::string& keys) {
    std::string command = "'" + hostProgram + "' " + keys;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return "<not run>";
    std::string text;
    char buffer[128];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    int status = pclose(out);
    return status == 0 ? text : "<failed>";
}

TEST(DialogHelp, TheIdsComeFromTheFileBesideTheProgram) {
    qvtest::Sandbox sandbox;
    std::filesystem::create_directories(sandbox.Drives().Host("C:\\QV"));
    const std::string program = sandbox.Drives().Host("C:\\QV") + "/qvauthor";
    std::filesystem::copy_file(QV_HELP_ID_PROBE, program);

    EXPECT_EQ(RunProbe(program, "PublishProgress BuildResults"), "0\n0\n");

    ASSERT_TRUE(WritePrivateProfileString("Dialog Help IDs", "PublishProgress", "412",
                                          "C:\\QV\\QVACNTXT.INI"));
    ASSERT_TRUE(
        WritePrivateProfileString("Dialog Help IDs", "BuildResults", "77", "C:\\QV\\QVACNTXT.INI"));
    EXPECT_EQ(RunProbe(program, "PublishProgress buildresults Missing"), "412\n77\n0\n");
}

TEST(DialogHelp, AnEmptyKeyHasNoContext) {
    EXPECT_EQ(GetDialogHelpId(""), 0);
    EXPECT_EQ(GetDialogHelpId(nullptr), 0);
}

}  // namespace
