// The setup toolkit's client interface: every entry point with a null, a forged and a destroyed
// handle answers its bad-client result without raising anything; the current client comes back
// after a call that fails; the system-directory test; the message pump on the layer's clock; and
// the Program Manager connection against a fake peer serving PROGMAN (acknowledged, refused with
// and without the retry 500 ms later, and nobody serving it).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/testing/fake_peer.h"
#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_background.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_directory_dlg.h"
#include "setupkit/tstk_file_list.h"
#include "setupkit/tstk_layout.h"
#include "setupkit/tstk_progman.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

class Client : public tstktest::ToolkitTest {};

TEST_F(Client, BadHandlesGetTheirResultsAndNothingIsRaised) {
    CTstkClient* destroyed = TstkCreateClient(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(TstkDestroyClient(destroyed));
    alignas(CTstkClient) static unsigned char forgedBytes[sizeof(CTstkClient)] = {};
    auto* forged = reinterpret_cast<CTstkClient*>(forgedBytes);
    TstkBackgroundSettings settings;
    CTstkFileList list;
    const std::size_t pending = TstkGetPendingFiles().size();
    for (CTstkClient* bad : {static_cast<CTstkClient*>(nullptr), forged, destroyed}) {
        EXPECT_EQ(TstkCreateBackground(bad, "x", &settings), nullptr);
        TstkDestroyBackground(bad, nullptr);
        EXPECT_FALSE(TstkTestSystemDirWritable(bad));
        char buffer[260] = "C:\\";
        EXPECT_EQ(TstkSelectDirectory(bad, nullptr, FALSE, buffer), 255);
        EXPECT_STREQ(buffer, "C:\\");
        EXPECT_EQ(TstkCreateLayout(bad, "C:\\IMG"), nullptr);
        CTstkLayout layout("C:\\IMG");
        EXPECT_FALSE(
            TstkRunLayout(bad, &layout, TSTK_RUN_DIRECTORY, &list, &list, nullptr, nullptr));
        EXPECT_FALSE(TstkAddPendingFile(bad, "C:\\X"));
        EXPECT_FALSE(TstkDestroyClient(bad));
        TstkDestroyLayout(bad, nullptr);
    }
    EXPECT_EQ(TstkGetPendingFiles().size(), pending);
    EXPECT_TRUE(errors_.handler.raised.empty());
    EXPECT_FALSE(files_.Exists("C:\\IMG"));
    EXPECT_TRUE(sandbox_.User().Dialogs().empty());
}

TEST_F(Client, TheCurrentClientComesBackAfterEveryCall) {
    CTstkClient* outer = TstkCreateClient(nullptr, "outer", nullptr, nullptr, nullptr);
    CTstkClient* inner = TstkCreateClient(nullptr, "inner", nullptr, nullptr, nullptr);
    {
        CTstkCallFrame frame(outer);
        CTstkLayout* layout = TstkCreateLayout(inner, "C:\\IMG");
        EXPECT_EQ(TstkGetCurrentClient(), outer);
        CTstkFileList list;
        EXPECT_FALSE(TstkRunLayout(inner, layout, 0, &list, &list, nullptr, nullptr));
        EXPECT_EQ(LastKey(), "TSTKT_ERRLYTBADFLAGS");
        EXPECT_EQ(TstkGetCurrentClient(), outer);
        CTstkFileList* made = TstkCreateFileList(inner, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetBase(), "\\");
        EXPECT_EQ(TstkGetCurrentClient(), outer);
        TstkDestroyFileList(inner, made);
        TstkDestroyLayout(inner, layout);
        EXPECT_TRUE(TstkAddPendingFile(inner, "C:\\TEMP\\X.DLL"));
        EXPECT_EQ(TstkGetPendingFiles().back(), "C:\\TEMP\\X.DLL");
        EXPECT_EQ(TstkGetCurrentClient(), outer);
    }
    EXPECT_EQ(TstkGetCurrentClient(), nullptr);
    // A destroyed client's check word is cleared, and it is no handle any more.
    EXPECT_TRUE(TstkDestroyClient(inner));
    EXPECT_FALSE(TstkIsValidClient(inner));
    EXPECT_TRUE(TstkDestroyClient(outer));
}

TEST_F(Client, SystemDirectoryWritable) {
    CTstkClient* client = TstkCreateClient(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(TstkTestSystemDirWritable(client));
    EXPECT_TRUE(files_.List("C:\\WINDOWS\\SYSTEM").empty()) << "the probe file is gone";
    // A system directory that is a file: nothing can be made in it.
    const std::string system = files_.Host("C:\\WINDOWS\\SYSTEM");
    ASSERT_EQ(::rmdir(system.c_str()), 0);
    files_.Write("C:\\WINDOWS\\SYSTEM", std::string("not a directory"));
    EXPECT_FALSE(TstkTestSystemDirWritable(client));
    EXPECT_EQ(LastKey(), "ERR_TFXDEVICETEMPLIMIT");
    TstkDestroyClient(client);
}

TEST_F(Client, PumpWaitsOnTheLayersClock) {
    const DWORD before = GetTickCount();
    TstkPumpMessages(750);
    EXPECT_EQ(GetTickCount() - before, 750u);
    bool ran = false;
    // Messages of the whole program are handled while it waits.
    struct Poster {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_USER) *LParamToPtr<bool>(l) = true;
            return DefWindowProc(h, m, w, l);
        }
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = Poster::Proc;
    wc.lpszClassName = "TstkPumpTarget";
    RegisterClass(&wc);
    HWND target = CreateWindow("TstkPumpTarget", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               nullptr, nullptr);
    const LPARAM token = PtrToLParam(&ran);
    PostMessage(target, WM_USER, 0, token);
    TstkPumpMessages(0);
    EXPECT_TRUE(ran);
    ReleaseLParam(token);
    DestroyWindow(target);
}

TEST_F(Client, ProgramManagerOverDde) {
    {
        qvtest::FakePeerScript peer;
        std::string error;
        ASSERT_TRUE(
            peer.Start("dde-service PROGMAN PROGMAN\n"
                       "dde-answer-execute \"[CreateGroup(Guide)]\" ack\n"
                       "dde-answer-execute \"*\" nack\n",
                       &error))
            << error;
        EXPECT_TRUE(TstkProgmanExecute("[CreateGroup(Guide)]", FALSE));
        EXPECT_TRUE(errors_.handler.raised.empty());
        // Refused: with the retry, two executes 500 ms apart on the layer's clock, then the error.
        const std::size_t events = peer.Events().size();
        const DWORD before = GetTickCount();
        EXPECT_FALSE(TstkProgmanExecute("[ShowGroup(Guide,1)]", TRUE));
        EXPECT_GE(GetTickCount() - before, 500u);
        EXPECT_LT(GetTickCount() - before, 1000u);
        int executes = 0;
        for (std::size_t i = events; i < peer.Events().size(); ++i)
            executes += peer.Events()[i] == "execute \"[ShowGroup(Guide,1)]\"";
        EXPECT_EQ(executes, 2);
        EXPECT_EQ(LastKey(), "ERR_PROGMAN");
        EXPECT_EQ(errors_.handler.reported.back().text,
                  "Setup was unable to create the program manager icons for the application.");
    }
    // Nobody serves PROGMAN (the Linux case): the same failure.
    const DWORD before = GetTickCount();
    EXPECT_FALSE(TstkProgmanExecute("[CreateGroup(Guide)]", TRUE));
    EXPECT_EQ(GetTickCount() - before, 500u);
    EXPECT_EQ(LastKey(), "ERR_PROGMAN");
}

}  // namespace
