// The setup toolkit's dialogs through the scripted user: the message dialog's button sets, texts
// and places, its answers, the nested confirmation and its fit to the text; a key without a
// template; the copy progress dialog's Cancel; and the Select Directory dialog on sandbox drives
// (a start path that exists in part, the list, the drives, Enter in the list, Cancel, and a typed
// directory that does not exist with must exist set).
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "platform/commdlg/dlgs.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_directory_dlg.h"
#include "setupkit/tstk_ids.h"
#include "setupkit/tstk_message.h"
#include "setupkit/tstk_progress_dlg.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

using qvtest::ScriptedUser;

struct Button {
    int id;
    std::string text;
    RECT place;  // in the dialog's client coordinates
};

std::vector<Button> VisibleButtons(HWND d) {
    std::vector<Button> out;
    for (int id : {IDOK, IDC_TSTK_BACK, IDCANCEL}) {
        HWND b = GetDlgItem(d, id);
        if (!b || !IsWindowVisible(b)) continue;
        char text[64] = {};
        GetWindowText(b, text, sizeof text);
        RECT r;
        GetWindowRect(b, &r);
        POINT a{r.left, r.top}, z{r.right, r.bottom};
        ScreenToClient(d, &a);
        ScreenToClient(d, &z);
        out.push_back({id, text, {a.x, a.y, z.x, z.y}});
    }
    return out;
}

// The template's place of a control, in pixels.
RECT TemplatePlace(HWND d, int x, int y, int cx, int cy) {
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(d, &r);
    return r;
}

std::string DialogText(HWND d) {
    char text[2048] = {};
    GetDlgItemText(d, IDC_TSTK_TEXT, text, sizeof text);
    return text;
}

// Every setup message dialog is answered by the next step, which names the button it presses
// (or posts a key and answers 0); an unscripted one fails the test.
class Messages {
public:
    using Step = std::function<int(HWND dialog)>;
    explicit Messages(ScriptedUser& user) {
        user.WhenDialog(IDD_TSTK_MESSAGE, [this](HWND d) {
            if (steps.empty()) {
                ADD_FAILURE() << "unscripted message: " << DialogText(d);
                ScriptedUser::Click(d, IDCANCEL);
                return;
            }
            Step step = steps.front();
            steps.pop_front();
            if (const int button = step(d)) ScriptedUser::Click(d, button);
        });
    }
    ~Messages() { EXPECT_TRUE(steps.empty()) << steps.size() << " answers never asked for"; }
    std::deque<Step> steps;
};

class ToolkitDialogs : public tstktest::ToolkitTest {
protected:
    ToolkitDialogs() {
        client_ = TstkCreateClient(nullptr, "Quorvel Viewer", "Guide", "your dealer", nullptr);
    }
    ~ToolkitDialogs() override { TstkDestroyClient(client_); }
    // TstkMessageBox with the client current, as inside an entry point.
    int Ask(LPCSTR key, LPCSTR a1 = nullptr, LPCSTR a2 = nullptr) {
        CTstkCallFrame frame(client_);
        TstkMessageContext context;
        EXPECT_TRUE(TstkMakeMessageContext(nullptr, &context));
        return TstkMessageBox(key, a1, a2, &context);
    }
    CTstkClient* client_ = nullptr;
    Messages messages_{sandbox_.User()};
};

TEST_F(ToolkitDialogs, ButtonSetsTextsAndPlaces) {
    struct Case {
        const char* key;
        std::vector<std::string> texts;  // the visible buttons, left to right
        const char* text;                // the start of the message
    } cases[] = {
        {"TSTKT_MSGHELLO", {"&Continue", "E&xit Setup"}, "Welcome to the Guide Setup Program."},
        {"TSTKT_MSGNODISKSPACE",
         {"&Continue", "&Back", "E&xit Setup"},
         "There is not enough disk space to install Quorvel Viewer."},
        {"TSTKT_MSGCOMPLETE", {"OK"}, "Setup of Quorvel Viewer is complete."},
        {"TSTKT_MSGFATAL", {"OK"}, "Please contact your dealer for assistance."},
        {"TSTKT_MSGCONFIRMEXIT",
         {"&Resume Setup", "E&xit Setup"},
         "Are you sure you want to Exit?"},
        {"TSTKT_MSGPROMPTDISK", {"&Continue", "E&xit Setup"}, "Please insert disk 2 in drive A:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        messages_.steps.push_back([&](HWND d) {
            char caption[64] = {};
            GetWindowText(d, caption, sizeof caption);
            EXPECT_STREQ(caption, "Guide Setup");
            EXPECT_EQ(DialogText(d).rfind(c.text, 0), 0u) << DialogText(d);
            const std::vector<Button> buttons = VisibleButtons(d);
            std::vector<std::string> texts;
            for (const Button& b : buttons) texts.push_back(b.text);
            EXPECT_EQ(texts, c.texts);
            // Places: the template's, or centred on Back's place four base units apart.
            const RECT back = TemplatePlace(d, 99, 111, 54, 14);
            const int width = back.right - back.left;
            const int base = LOWORD(static_cast<DWORD>(GetDialogBaseUnits()));
            std::vector<int> lefts;
            for (const Button& b : buttons) lefts.push_back(b.place.left);
            if (buttons.size() == 3) {
                EXPECT_EQ(lefts,
                          (std::vector<int>{TemplatePlace(d, 29, 111, 54, 14).left, back.left,
                                            TemplatePlace(d, 169, 111, 54, 14).left}));
            } else if (buttons.size() == 2) {
                EXPECT_EQ(lefts, (std::vector<int>{back.left - width / 2 - 2 * base,
                                                   back.left + width / 2 + 2 * base}));
            } else if (buttons.size() == 1) {
                EXPECT_EQ(lefts, std::vector<int>{back.left});
            }
            return IDOK;
        });
        EXPECT_EQ(Ask(c.key, "2", "A:"), TSTK_ANSWER_CONTINUE);
    }
}

TEST_F(ToolkitDialogs, AnswersBackEscapeAndTheNestedConfirmation) {
    messages_.steps = {[](HWND) { return IDC_TSTK_BACK; }};
    EXPECT_EQ(Ask("TSTKT_MSGNODISKSPACE"), TSTK_ANSWER_BACK);

    // Escape on a single OK: 3 at once.
    messages_.steps = {[](HWND d) {
        PostMessage(GetFocus() ? GetFocus() : d, WM_KEYDOWN, VK_ESCAPE, 0);
        return 0;
    }};
    EXPECT_EQ(Ask("TSTKT_MSGCOMPLETE"), TSTK_ANSWER_EXIT);

    // Exit Setup asks first. "&Resume Setup" there goes back to the message, which is still
    // open; Exit Setup once more, and Exit Setup on the second question, end both.
    int questions = 0;
    HWND first = nullptr;
    messages_.steps = {
        [&](HWND d) {
            first = d;
            return IDCANCEL;
        },
        [&](HWND d) {
            EXPECT_NE(d, first);
            EXPECT_EQ(DialogText(d).rfind("Are you sure you want to Exit?", 0), 0u);
            EXPECT_EQ(VisibleButtons(d)[0].text, "&Resume Setup");
            ++questions;
            PostMessage(first, WM_COMMAND, IDCANCEL, 0);  // pressed once this one has gone
            return IDOK;
        },
        [&](HWND d) {
            EXPECT_NE(d, first);
            EXPECT_TRUE(IsWindow(first));
            ++questions;
            return IDCANCEL;
        },
    };
    EXPECT_EQ(Ask("TSTKT_MSGHELLO"), TSTK_ANSWER_EXIT);
    EXPECT_EQ(questions, 2);
}

// A long text grows the dialog downwards, a short one shrinks it; the buttons follow the text.
TEST_F(ToolkitDialogs, DialogFitsItsText) {
    struct Seen {
        int height, textBottom, buttonsTop;
    };
    std::vector<Seen> seen;
    auto measure = [&](HWND d) {
        RECT w, t;
        GetWindowRect(d, &w);
        GetWindowRect(GetDlgItem(d, IDC_TSTK_TEXT), &t);
        POINT tb{0, t.bottom};
        ScreenToClient(d, &tb);
        seen.push_back({w.bottom - w.top, tb.y, VisibleButtons(d)[0].place.top});
        return IDOK;
    };
    messages_.steps = {measure, measure};
    std::string words;
    for (int i = 0; i < 120; ++i) words += "many words ";
    CTstkClient* wordy = TstkCreateClient(nullptr, words.c_str(), "T", nullptr, nullptr);
    {
        CTstkCallFrame frame(wordy);
        TstkMessageContext context;
        TstkMakeMessageContext(nullptr, &context);
        EXPECT_EQ(TstkMessageBox("TSTKT_MSGNODISKSPACE", nullptr, nullptr, &context), 0);
    }
    TstkDestroyClient(wordy);
    EXPECT_EQ(Ask("TSTKT_MSGCOMPLETE"), 0);
    ASSERT_EQ(seen.size(), 2u);
    const int halfUnit = HIWORD(static_cast<DWORD>(GetDialogBaseUnits())) / 2;
    for (const Seen& s : seen) EXPECT_EQ(s.buttonsTop, s.textBottom + halfUnit);
    EXPECT_GT(seen[0].height, seen[1].height * 2);
    // The short message's text is shorter than the template's 88 units.
    EXPECT_LT(seen[1].textBottom, (15 + 88) * HIWORD(static_cast<DWORD>(GetDialogBaseUnits())) / 8);
}

TEST_F(ToolkitDialogs, KeyWithoutATemplateGivesNoDialog) {
    EXPECT_EQ(Ask("TSTKT_MSGNOSUCHTHING"), TSTK_ANSWER_FAILED);
    EXPECT_EQ(LastKey(), "TSTKT_ERRUNKNOWNMSG");
    EXPECT_EQ(errors_.handler.reported.back().text, "Problem TSTKT_ERRUNKNOWNMSG occurred.");
    EXPECT_TRUE(sandbox_.User().Dialogs().empty());
}

TEST_F(ToolkitDialogs, ProgressCancelAsksAndStopsOnlyOnExit) {
    CTstkCallFrame frame(client_);
    CTstkProgressDlg dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.SetTitle("Setup Disk 2");
    dialog.SetFiles("A:\\SETUP.001", "C:\\APP\\LIB.QVB");
    char text[64] = {};
    GetWindowText(dialog.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Setup Disk 2");
    GetDlgItemText(dialog.m_hWnd, IDC_TSTK_DESTINATION, text, sizeof text);
    EXPECT_STREQ(text, "C:\\APP\\LIB.QVB");
    CTfxProgress progress;
    progress.SetStepWeight(0, 100);
    progress.Start();
    progress.SetPosition(40);
    messages_.steps = {[](HWND d) {
                           EXPECT_EQ(DialogText(d).rfind("Are you sure you want to Exit?", 0), 0u);
                           return IDOK;  // "&Resume Setup"
                       },
                       [](HWND) { return IDCANCEL; }};
    PostMessage(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(dialog.Update(progress));
    EXPECT_FALSE(dialog.IsCancelled());
    PostMessage(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(dialog.Update(progress));
    EXPECT_EQ(LastKey(), "TSTKT_ERRLYTINTERRUPT");
    EXPECT_FALSE(dialog.Update(progress)) << "stays cancelled";
    EXPECT_TRUE(IsWindow(dialog.m_hWnd)) << "the owner deletes it";
}

class DirectoryDialog : public tstktest::ToolkitTest {
protected:
    DirectoryDialog() {
        client_ = TstkCreateClient(nullptr, nullptr, nullptr, nullptr, nullptr);
        std::filesystem::create_directories(files_.Host("C:\\A"));
        sandbox_.Drives().MapDrive('D', "d");
        std::filesystem::create_directories(files_.Host("D:\\DATA"));
    }
    ~DirectoryDialog() override { TstkDestroyClient(client_); }
    int Select(BOOL mustExist, char* buffer) {
        return TstkSelectDirectory(client_, nullptr, mustExist, buffer);
    }
    static std::string Edit(HWND d) {
        char text[300] = {};
        GetDlgItemText(d, IDC_TSTK_DIRECTORY, text, sizeof text);
        return text;
    }
    // The messages posted to the dialog, handled as its loop would.
    static void RunPosted(HWND d) {
        MSG m;
        while (PeekMessage(&m, d, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    static std::string ListItems(HWND d) {
        std::string all;
        const LRESULT n = SendDlgItemMessage(d, lst2, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char item[128] = {};
            SendDlgItemMessage(d, lst2, LB_GETTEXT, static_cast<WPARAM>(i), item);
            all += (i ? "," : "") + std::string(item);
        }
        return all;
    }
    CTstkClient* client_ = nullptr;
};

TEST_F(DirectoryDialog, StartPathThatExistsInPart) {
    char buffer[260] = "c:\\a\\b";
    sandbox_.User().WhenDialog(IDD_TSTK_DIRECTORY, [](HWND d) {
        char title[64] = {};
        GetWindowText(d, title, sizeof title);
        EXPECT_STREQ(title, "Type Directory");
        EXPECT_EQ(Edit(d), "c:\\a\\b");
        EXPECT_EQ(ListItems(d), "c:\\,a");
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_TSTK_DIRECTORY));
        ScriptedUser::Click(d, IDOK);
    });
    EXPECT_EQ(Select(FALSE, buffer), 0);
    EXPECT_STREQ(buffer, "c:\\a\\b");
}

TEST_F(DirectoryDialog, ListDrivesEnterAndCancel) {
    std::filesystem::create_directories(files_.Host("C:\\WINDOWS"));
    char buffer[260] = "C:\\";
    sandbox_.User().WhenDialog(IDD_TSTK_DIRECTORY, [](HWND d) {
        ScriptedUser::SelectListItem(d, lst2, "windows");
        EXPECT_EQ(Edit(d), "c:\\windows");
        // Enter in the list opens the directory and leaves the dialog open.
        SetFocus(GetDlgItem(d, lst2));
        SendMessage(d, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindowVisible(d));
        EXPECT_NE(ListItems(d).find("windows"), std::string::npos);
        // With must exist, another drive puts its directory into the edit.
        ScriptedUser::SelectComboItem(d, cmb2, "d:");
        RunPosted(d);
        EXPECT_EQ(Edit(d).substr(0, 2), "d:");
        ScriptedUser::Click(d, IDCANCEL);
    });
    EXPECT_EQ(Select(TRUE, buffer), 3);
    EXPECT_STREQ(buffer, "C:\\") << "Cancel leaves the buffer";
}

// With must exist, a typed directory that does not exist keeps the dialog open with the error
// shown; an existing one is then accepted.
TEST_F(DirectoryDialog, MustExistRefusesATypedDirectoryThatDoesNotExist) {
    char buffer[260] = "C:\\A";
    sandbox_.User().ExpectBox("could not be found", IDOK);
    sandbox_.User().WhenDialog(IDD_TSTK_DIRECTORY, [](HWND d) {
        ScriptedUser::TypeInto(d, IDC_TSTK_DIRECTORY, "c:\\nowhere");
        ScriptedUser::Click(d, IDOK);
        EXPECT_TRUE(IsWindow(d) && IsWindowVisible(d));
        ScriptedUser::TypeInto(d, IDC_TSTK_DIRECTORY, "d:\\data");
        ScriptedUser::Click(d, IDOK);
    });
    EXPECT_EQ(Select(TRUE, buffer), 0);
    EXPECT_STREQ(buffer, "d:\\data");
    const std::string longName(300, 'x');
    // The edit takes at most 128 characters; the buffer never more than 259.
    char small[260] = "C:\\A";
    sandbox_.User().WhenDialog(IDD_TSTK_DIRECTORY, [&](HWND d) {
        ScriptedUser::TypeInto(d, IDC_TSTK_DIRECTORY, longName);
        EXPECT_LE(Edit(d).size(), 128u);
        ScriptedUser::Click(d, IDCANCEL);
    });
    EXPECT_EQ(Select(FALSE, small), 3);
}

}  // namespace
