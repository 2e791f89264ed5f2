// The program as a DDE server and client: its request items and execute commands, asked
// directly and by a fake peer over DDE; the conversation that tells the Index Editor a project
// closes (acknowledged, refused, absent, two editors answering), which leaves no memory block and
// no atom behind; and the deferred request that starts its server when none answers.
#include <algorithm>
#include <cstdlib>

#include "foundation/qv_dialog.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/launch.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/live_objects.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/shell_test_ids.h"

using namespace shelltest;

namespace {

std::vector<std::string> IndexEntries(QVLNKHANDLE link) {
    std::vector<std::string> entries;
    const LONG count = QVLNKNUMENTRIES(link, "__PROJECT__", "__INDEXFILES__");
    for (LONG i = 0; i < count; ++i) {
        std::string value;
        QVLNKGETENTRY(link, "__PROJECT__", "__INDEXFILES__", i, value);
        entries.push_back(value);
    }
    return entries;
}

TEST_F(ShellTest, RequestItemsAnswerTheLibraryTheIndexFilesAndTheDocuments) {
    Start();
    FakeBuildProcess* build = build_.last;
    ASSERT_NE(build, nullptr);
    // No project: the library's name is empty, the digit the build process's test.
    EXPECT_EQ(app_->GetDdeItemData("LibraryFileName"), ",0");
    build->outOfDate = 0;
    EXPECT_EQ(app_->GetDdeItemData("libraryfilename"), ",1");

    Project().open = true;
    Project().indexFiles = {"c:\\ix\\main.qvx", "c:\\ix\\extra.qvx"};
    Project().textFiles = {"C:\\PROJ\\CH1.RTF", "C:\\PROJ\\CH2.DOC"};
    struct Case {
        const char* item;
        SHORT outOfDate;
        const char* text;
    } cases[] = {
        {"LibraryFileName", 1, "c:\\proj\\out\\manual.qvb,0"},
        {"LibraryFileName", 0, "c:\\proj\\out\\manual.qvb,1"},
        {"IndexFiles", 0, "c:\\ix\\main.qvx,c:\\ix\\extra.qvx"},
        {"TEXTFILES", 0, "c:\\proj\\ch1.rtf,c:\\proj\\ch2.doc"},
        {"Topics", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        build->outOfDate = c.outOfDate;
        EXPECT_EQ(app_->GetDdeItemData(c.item), c.text);
    }
    // The kind asked of the build is the library file and the scanned documents, without Word.
    EXPECT_TRUE(std::find(Events().begin(), Events().end(), "build EnsureUpToDate 0") !=
                Events().end());

    // Over DDE, from another program: the same texts, and any other item empty.
    build->outOfDate = 1;
    qvtest::FakePeer peer(sandbox_.Drives().Root());
    const std::string service = app_->m_pszExeName;
    std::string error;
    ASSERT_TRUE(peer.Start("dde-connect " + service + " system\n" +
                               "dde-request LibraryFileName\n"
                               "dde-request Anything\n"
                               "dde-disconnect\n",
                           &error))
        << error;
    ASSERT_TRUE(PumpUntil([&] { return peer.Record().size() >= 4; }));
    EXPECT_EQ(peer.Record(),
              (std::vector<std::string>{"client-connect " + service + " system ok",
                                        "client-request LibraryFileName "
                                        "\"c:\\\\proj\\\\out\\\\manual.qvb,0\"",
                                        "client-request Anything \"\"", "client-disconnect"}));
}

TEST_F(ShellTest, WithoutABuildNothingIsKnownUpToDate) {
    Start({}, false);
    Project().open = true;
    EXPECT_EQ(app_->GetDdeItemData("LibraryFileName"), "c:\\proj\\out\\manual.qvb,0");
}

TEST_F(ShellTest, ExecuteCommandsOpenOnlyAWellFormedNameAndAddIndexFiles) {
    Start();
    crt::_mkdir("C:\\RULES");
    WriteFile("C:\\RULES\\LINKS.QVH", "");
    struct Case {
        const char* command;
        const char* opened;  // the open the document was asked for, or null
        const char* box;
    } cases[] = {
        {"[open(\"C:\\P\\X.QVJ\")]", "C:\\P\\X.QVJ", nullptr},
        {"[OPEN(\"c:\\p\\x.qvj\")]", "c:\\p\\x.qvj", nullptr},
        // Malformed: nothing is opened (a short text no longer reads past its end).
        {"[open(\"\")]", nullptr, nullptr},
        {"[open(\"", nullptr, nullptr},
        {"[open(\"C:\\P\\X.QVJ\")", nullptr, nullptr},
        {"[print(\"C:\\P\\X.QVJ\")]", nullptr, nullptr},
        {"", nullptr, nullptr},
        // A rule file with no project open: its designer only once it exists.
        {"[open(\"C:\\RULES\\LINKS.QVH\")]", nullptr, "There is no project open"},
        {"[open(\"C:\\RULES\\NEW.QVD\")]", nullptr, nullptr},
        {"AddIndexFile c:\\ix\\main.qvx", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Events().clear();
        if (c.box) sandbox_.User().ExpectBox(c.box, IDOK);
        // Every command answers FALSE: none opens a project before the project document can.
        EXPECT_FALSE(app_->OnDDECommand(c.command));
        EXPECT_EQ(Events(),
                  c.opened ? std::vector<std::string>{std::string("doc OnOpenDocument ") + c.opened}
                           : std::vector<std::string>{});
    }
    // While a project is being opened no other is.
    Project().opening = true;
    Events().clear();
    EXPECT_FALSE(app_->OnDDECommand("[open(\"C:\\P\\Y.QVJ\")]"));
    EXPECT_TRUE(Events().empty());
    Project().opening = false;

    // A project open: index files are added, a bare command is ignored.
    Project().open = true;
    const QVLNKHANDLE link = Doc()->GetLinkHandle();
    ASSERT_TRUE(QVLNKNEW(link));
    for (const char* bare : {"AddIndexFile", "AddIndexFile ", "addindexfile"}) {
        EXPECT_FALSE(app_->OnDDECommand(bare));
        EXPECT_TRUE(IndexEntries(link).empty());
        EXPECT_FALSE(Doc()->IsModified());
    }
    EXPECT_FALSE(app_->OnDDECommand("AddIndexFile c:\\ix\\main.qvx"));
    EXPECT_EQ(IndexEntries(link), std::vector<std::string>{"c:\\ix\\main.qvx"});
    EXPECT_TRUE(Doc()->IsModified());

    // Over DDE from another program, acknowledged as every execute is.
    qvtest::FakePeer peer(sandbox_.Drives().Root());
    std::string error;
    ASSERT_TRUE(peer.Start(std::string("dde-connect ") + app_->m_pszExeName + " system\n" +
                               "dde-execute \"AddIndexFile c:\\\\ix\\\\second.qvx\"\n"
                               "dde-disconnect\n",
                           &error))
        << error;
    ASSERT_TRUE(PumpUntil([&] { return peer.Record().size() >= 3; }));
    EXPECT_EQ(peer.Record()[1], "client-execute \"AddIndexFile c:\\\\ix\\\\second.qvx\" ack");
    EXPECT_EQ(IndexEntries(link),
              (std::vector<std::string>{"c:\\ix\\main.qvx", "c:\\ix\\second.qvx"}));
}

TEST_F(ShellTest, AnOpenCommandDuringAModalDialogIsIgnored) {
    Start();
    BOOL answer = TRUE;
    sandbox_.User().WhenDialog(IDD_FAKE_DIALOG, [&](HWND dialog) {
        Events().clear();
        answer = app_->OnDDECommand("[open(\"C:\\P\\X.QVJ\")]");
        qvtest::ScriptedUser::Click(dialog, IDOK);
    });
    CQvDialog dialog(IDD_FAKE_DIALOG, Frame(), "FakeDialog");
    EXPECT_EQ(View()->RunModalDialog(&dialog, TRUE), IDOK);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(Events().empty());
}

// --- The Index Editor conversation
// -----------------------------------------------------------------

constexpr char kIndexEditor[] =
    "raw-dde\n"
    "dde-service qvidxedt system\n";

class IndexEditorTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetRemoteTimeoutScale(1, 4);  // the waits for an editor that is not there
        Start();
    }
    void TearDown() override {
        SetRemoteTimeoutScale(1, 1);
        ShellTest::TearDown();
    }
    qvtest::FakePeer& StartEditor(const char* answer) {
        editors_.push_back(std::make_unique<qvtest::FakePeer>(sandbox_.Drives().Root()));
        std::string error;
        EXPECT_TRUE(editors_.back()->Start(
            std::string(kIndexEditor) + "dde-answer-execute \"ProjectClosing\" " + answer + "\n",
            &error))
            << error;
        return *editors_.back();
    }
    // The conversation, with the live blocks and atoms before and after it.
    void Notify() {
        const qvtest::LiveObjects before = qvtest::LiveObjects::Now();
        Frame()->NotifyIndexEditorClosing();
        // The editors' answers to the terminate have come in by now.
        for (auto& editor : editors_) {
            PumpUntil(
                [&] {
                    return editor->Record().size() >= 1 && editor->Record().back() == "disconnect";
                },
                5000);
        }
        EXPECT_EQ(qvtest::LiveObjects::Now(), before);
    }
    std::vector<std::unique_ptr<qvtest::FakePeer>> editors_;
};

TEST_F(IndexEditorTest, AnAcknowledgingEditorIsToldOnceAndTheConversationEnds) {
    qvtest::FakePeer& editor = StartEditor("ack");
    const std::size_t boxes = sandbox_.User().Asked().size();
    Notify();
    EXPECT_EQ(editor.Record(),
              (std::vector<std::string>{"connect qvidxedt system", "execute \"ProjectClosing\"",
                                        "disconnect"}));
    EXPECT_EQ(sandbox_.User().Asked().size(), boxes);
}

TEST_F(IndexEditorTest, ARefusingEditorGetsTheBusyBox) {
    qvtest::FakePeer& editor = StartEditor("nack");
    sandbox_.User().ExpectBox(
        "The Index Editor is currently busy, please close it before proceeding.", IDOK);
    Notify();
    EXPECT_EQ(editor.Record(),
              (std::vector<std::string>{"connect qvidxedt system", "execute \"ProjectClosing\"",
                                        "disconnect"}));
    const auto& box = sandbox_.User().Asked().back();
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
}

TEST_F(IndexEditorTest, NoEditorNothingIsSentAndNothingShown) {
    const std::size_t boxes = sandbox_.User().Asked().size();
    Notify();
    EXPECT_EQ(sandbox_.User().Asked().size(), boxes);
}

TEST_F(IndexEditorTest, OfTwoEditorsTheFirstIsTheConversationAndTheOtherIsEnded) {
    qvtest::FakePeer& first = StartEditor("ack");
    qvtest::FakePeer& second = StartEditor("nack");
    const std::size_t boxes = sandbox_.User().Asked().size();
    Notify();
    // No answer is taken for the execute's: no false busy box.
    EXPECT_EQ(sandbox_.User().Asked().size(), boxes);
    int executes = 0;
    for (qvtest::FakePeer* editor : {&first, &second}) {
        const auto record = editor->Record();
        ASSERT_GE(record.size(), 2u);
        EXPECT_EQ(record.front(), "connect qvidxedt system");
        EXPECT_EQ(record.back(), "disconnect");
        executes += static_cast<int>(
            std::count(record.begin(), record.end(), "execute \"ProjectClosing\""));
    }
    EXPECT_EQ(executes, 1);
}

// --- The deferred request
// ----------------------------------------------------------------------------

constexpr char kBrowser[] =
    "dde-service Browser WWW_OpenURL\n"
    "dde-answer-request url \"done\"\n";

TEST_F(ShellTest, ADeferredRequestIsAnsweredAtOnceWhenTheServerRuns) {
    Start();
    qvtest::FakePeer browser(sandbox_.Drives().Root());
    std::string error;
    ASSERT_TRUE(browser.Start(kBrowser, &error)) << error;
    launch::SetProgramHost("BROWSER.EXE", "/nonexistent/browser");  // must not be started
    Frame()->PostDdeRequest("Browser", "WWW_OpenURL", "url", "BROWSER.EXE");
    ASSERT_TRUE(PumpUntil([&] { return browser.Record().size() >= 3; }));
    EXPECT_EQ(browser.Record(), (std::vector<std::string>{"connect Browser WWW_OpenURL",
                                                          "request url", "disconnect"}));
}

TEST_F(ShellTest, ADeferredRequestWithoutServerStartsItsCommandLineAndAsksAgain) {
    Start();
    qvtest::FakePeer browser(sandbox_.Drives().Root());
    const std::string script = browser.WriteScript(kBrowser);
    ASSERT_FALSE(script.empty());
    ::setenv("QV_FAKE_PEER_SCRIPT", script.c_str(), 1);
    launch::SetProgramHost("BROWSER.EXE", qvtest::FakePeer::Program());
    Frame()->PostDdeRequest("Browser", "WWW_OpenURL", "url", "BROWSER.EXE -home");
    const bool answered = PumpUntil([&] {
        const auto record = browser.Record();
        return std::find(record.begin(), record.end(), "request url") != record.end();
    });
    ::unsetenv("QV_FAKE_PEER_SCRIPT");
    ASSERT_TRUE(answered) << ::testing::PrintToString(browser.Record());
    EXPECT_EQ(browser.Record().front(), "started -home");
}

}  // namespace
