// Shell open over DDE: a client (the fake peer, a program of its own on the test's desktop)
// sends commands to the program's module name and topic "system"; the program's frame hands the
// text to OnDDECommand and acknowledges positively whatever it answers. The registry entries of
// the file type, and ShellExecute of a document reaching the running program instead of starting
// one.
#include <gtest/gtest.h>

#include "platform/kernel/crt.h"
#include "platform/kernel/environment.h"
#include "platform/shell/shell.h"
#include "platform/testing/fake_peer.h"
#include "tests/platform/afx/test_app_fixture.h"

using namespace afxtest;

namespace {

class ShellOpenTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        crt::_mkdir("C:\\DOCS");
        Start();
        app_->EnableShellOpen();
        Events().clear();
    }
    static std::string Value(const std::string& key) {
        char value[MAX_PATH + 1] = {};
        LONG size = sizeof value;
        if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS)
            return "<none>";
        return value;
    }
};

TEST_F(ShellOpenTest, AClientsExecutesReachOnDDECommandAndAreAcknowledged) {
    qvtest::FakePeer peer(sandbox_.Drives().Root());
    std::string error;
    const std::string service = app_->m_pszExeName;
    ASSERT_TRUE(peer.Start("dde-connect " + service +
                               " system\n"
                               "dde-execute \"[open(\\\"C:\\\\P\\\\X.QVJ\\\")]\"\n"
                               "dde-execute \"Anything\"\n"
                               "dde-disconnect\n"
                               "dde-connect " +
                               service + " other\n",
                           &error))
        << error << " / " << ::testing::PrintToString(peer.Record());
    EXPECT_EQ(peer.Record(),
              (std::vector<std::string>{"client-connect " + service + " system ok",
                                        "client-execute \"[open(\\\"C:\\\\P\\\\X.QVJ\\\")]\" ack",
                                        "client-execute \"Anything\" ack", "client-disconnect",
                                        "client-connect " + service + " other failed"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"app OnDDECommand [open(\"C:\\P\\X.QVJ\")]",
                                                  "app OnDDECommand Anything"}));
    peer.Stop();
}

TEST_F(ShellOpenTest, TheDefaultHandlingOpensTheNamedFileAndRefusesTheRest) {
    WriteFile("C:\\DOCS\\A.TST", "alpha");
    EXPECT_TRUE(app_->CWinApp::OnDDECommand("[open(\"C:\\DOCS\\A.TST\")]"));
    EXPECT_EQ(Doc()->GetPathName(), "C:\\DOCS\\A.TST");
    EXPECT_FALSE(app_->CWinApp::OnDDECommand("[print(\"C:\\DOCS\\A.TST\")]"));
    EXPECT_FALSE(app_->CWinApp::OnDDECommand("[open(\"\")"));
}

TEST_F(ShellOpenTest, RegisteredFileTypeAndShellExecuteReachTheRunningProgram) {
    app_->RegisterShellFileTypes();
    char program[MAX_PATH + 1] = {};
    GetModuleFileName(nullptr, program, sizeof program);
    EXPECT_EQ(Value(".TST"), "QvTest.Document");
    EXPECT_EQ(Value("QvTest.Document"), "QvTest Document");
    EXPECT_EQ(Value("QvTest.Document\\shell\\open\\command"), std::string(program) + " %1");
    EXPECT_EQ(Value("QvTest.Document\\shell\\open\\ddeexec"), "[open(\"%1\")]");
    EXPECT_EQ(Value("QvTest.Document\\shell\\print"), "<none>");

    // The command names a program of the module's name that does not exist: if the DDE command
    // did not reach the running program, the start would fail instead of running a second one.
    std::string command = std::string("C:\\NOWHERE\\") + app_->m_pszExeName + ".EXE %1";
    RegSetValue(HKEY_CLASSES_ROOT, "QvTest.Document\\shell\\open\\command", REG_SZ, command.c_str(),
                static_cast<DWORD>(command.size()));
    WriteFile("C:\\DOCS\\B.TST", "bravo");
    app_->ddeOpens = true;
    HINSTANCE result = ShellExecute(nullptr, "open", "C:\\DOCS\\B.TST", nullptr, nullptr, SW_SHOW);
    EXPECT_GT(WordFromHandle(result), 32);
    EXPECT_EQ(Events().front(), "app OnDDECommand [open(\"C:\\DOCS\\B.TST\")]");
    EXPECT_EQ(Doc()->text, "bravo");

    // With no server of that name the program's start is tried (and fails here).
    std::string other = "C:\\NOWHERE\\NOSUCHPROG.EXE %1";
    RegSetValue(HKEY_CLASSES_ROOT, "QvTest.Document\\shell\\open\\command", REG_SZ, other.c_str(),
                static_cast<DWORD>(other.size()));
    result = ShellExecute(nullptr, "open", "C:\\DOCS\\B.TST", nullptr, nullptr, SW_SHOW);
    EXPECT_LT(WordFromHandle(result), 32);
}

}  // namespace
