// The dialog, sheet, page and dialog-bar bases: saved positions pulled onto the screen (a table),
// what OK, Cancel and other closes write, the modal loop's owner handling, its idle messages,
// F1 through the loop's message filter, a quit that reaches the main loop, a missing template, a
// refused value that keeps the dialog open, the dialog font, a sheet that never takes its size from
// the profile, a page that reads its help context at every activation, the sheet's Help button, and
// the dialog bar's size.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/qv_dialog.h"
#include "foundation/qv_dialog_bar.h"
#include "foundation/qv_property_sheet.h"
#include "foundation/window_position.h"
#include "platform/afx/afx_ddx.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/profile.h"
#include "platform/res/templates.h"
#include "tests/foundation/ui/ui_fixture.h"

using namespace uitest;
using qvtest::ScriptedUser;

namespace {

// The profile section that holds the saved positions. An entry is the window's key followed by
// Left, Top, Width or Height, as in "ProbeLeft".
constexpr const char* kSection = "Dialog Positions";

class ExchangeDialog : public CQvDialog {
public:
    explicit ExchangeDialog(CWnd* parent, BOOL keepSize = FALSE)
        : CQvDialog(IDD_EXCHANGE, parent, "Exchange", keepSize) {}
    std::string name;
    // Runs in both directions: it fills the control when the dialog opens and reads it back on OK.
    // The length check follows the exchange of the same control directly, because a refusal puts
    // the focus on the control exchanged last.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, IDC_NAME, name);
        DDV_MaxChars(dx, name, 8);
    }
};

RECT WindowRect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

// Turns a rectangle into text, so that one comparison covers all four edges and a failure prints
// both rectangles.
std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

using DialogTest = UiTest;

struct PositionCase {
    const char* what;
    // Suffix and value of each entry; the suffix is appended to "Probe" to make the profile key.
    std::vector<std::pair<const char*, const char*>> entries;
    BOOL keepSize;
    RECT expected;  // for a 200 x 100 window on a 1024 x 768 screen
};

TEST_F(DialogTest, RestoredPositionsStayOnTheScreen) {
    // The expected values rest on this size. Centred is (1024 - 200) / 2 = 412 and (768 - 100) / 2
    // = 334. A window pulled back from the right or bottom edge stops 3 pixels short of it: 1024 -
    // 200 - 3 = 821 and 768 - 100 - 3 = 665.
    SetScreen(1024, 768);
    const PositionCase cases[] = {
        {"no entries: centred", {}, FALSE, {412, 334, 612, 434}},
        {"left beyond the right edge",
         {{"Left", "2000"}, {"Top", "10"}},
         FALSE,
         {821, 10, 1021, 110}},
        {"top beyond the bottom", {{"Left", "5"}, {"Top", "700"}}, FALSE, {5, 665, 205, 765}},
        {"negative: centred", {{"Left", "-5"}, {"Top", "-1"}}, FALSE, {412, 334, 612, 434}},
        {"size ignored without keep",
         {{"Width", "300"}, {"Height", "50"}},
         FALSE,
         {412, 334, 612, 434}},
        {"kept width, zero height is the window's",
         {{"Left", "10"}, {"Top", "20"}, {"Width", "300"}, {"Height", "0"}},
         TRUE,
         {10, 20, 310, 120}},
        {"a kept size past the edge is the window's",
         {{"Left", "900"}, {"Top", "20"}, {"Width", "300"}, {"Height", "150"}},
         TRUE,
         {821, 20, 1021, 170}},
    };
    // In the last case 900 + 300 passes the right edge, so the width falls back to the window's
    // 200 and the left edge is then pulled to 821. The saved height of 150 fits below 20 and is
    // kept: the two dimensions are judged separately.
    for (const PositionCase& c : cases) {
        // A null key deletes the whole section, so entries of the previous case can't leak into
        // this one.
        WritePrivateProfileString(kSection, nullptr, nullptr, app_->m_pszProfileName);
        for (const auto& [suffix, value] : c.entries)
            WriteProfile(kSection, (std::string("Probe") + suffix).c_str(), value);
        // Each case gets a new window of 200 x 100, since restoring may have changed the size of
        // the last one.
        CWnd probe;
        ASSERT_TRUE(
            probe.CreateEx(0, AFX_WND_CLASS, "Probe", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
        EXPECT_TRUE(RestoreWindowPosition(&probe, "Probe", c.keepSize));
        EXPECT_EQ(Describe(WindowRect(probe.m_hWnd)), Describe(c.expected)) << c.what;
        probe.DestroyWindow();
    }
}

TEST_F(DialogTest, SavedPositionsAreTheScreenRectangle) {
    CWnd probe;
    ASSERT_TRUE(
        probe.CreateEx(0, AFX_WND_CLASS, "Probe", WS_POPUP, 30, 40, 200, 100, nullptr, nullptr));
    EXPECT_TRUE(SaveWindowPosition(&probe, "Probe", FALSE));
    EXPECT_EQ(ProfileInt(kSection, "ProbeLeft"), 30);
    EXPECT_EQ(ProfileInt(kSection, "ProbeTop"), 40);
    // Without keepSize no width is written, and the entry reads back as -1.
    EXPECT_EQ(ProfileInt(kSection, "ProbeWidth"), -1);
    probe.MoveWindow(-20, 5, 150, 60);
    EXPECT_TRUE(SaveWindowPosition(&probe, "Probe", TRUE));
    // A negative position is written as it is. Bringing the window back onto the screen is left to
    // the restoring side.
    EXPECT_EQ(ProfileInt(kSection, "ProbeLeft"), -20);
    EXPECT_EQ(ProfileInt(kSection, "ProbeWidth"), 150);
    EXPECT_EQ(ProfileInt(kSection, "ProbeHeight"), 60);
    probe.DestroyWindow();
}

TEST_F(DialogTest, OkAndCancelSaveThePositionAndOtherEndsDoNot) {
    WriteProfile(kSection, "ExchangeLeft", "30");
    WriteProfile(kSection, "ExchangeTop", "40");
    ExchangeDialog dialog(Frame());
    RECT shown{};
    // The script runs while DoModal is still on the stack, so it can record the restored rectangle
    // before it moves the window and ends the dialog.
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        shown = WindowRect(h);
        SetWindowPos(h, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ScriptedUser::TypeInto(h, IDC_NAME, "Ada");
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown.left, 30);
    EXPECT_EQ(shown.top, 40);
    EXPECT_EQ(dialog.name, "Ada");
    // OK writes the place the window was dragged to, not the one it was opened at.
    EXPECT_EQ(ProfileInt(kSection, "ExchangeLeft"), 50);
    EXPECT_EQ(ProfileInt(kSection, "ExchangeTop"), 60);
    EXPECT_EQ(ProfileInt(kSection, "ExchangeWidth"), -1);  // the size is not kept

    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        SetWindowPos(h, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Escape takes the same way out as the Cancel button, and that saves the position too.
        PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(ProfileInt(kSection, "ExchangeLeft"), 70);

    // Destroyed by its owner: no result, and nothing written.
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        SetWindowPos(h, nullptr, 90, 95, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        DestroyWindow(h);
    });
    // The window went without OK or Cancel, so there is no button id to return.
    EXPECT_EQ(dialog.DoModal(), -1);
    // Still the 70 from the cancelled run; the 90 set just before the window was destroyed is not
    // written.
    EXPECT_EQ(ProfileInt(kSection, "ExchangeLeft"), 70);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogTest, AKeptSizeIsRestoredAndSaved) {
    WriteProfile(kSection, "ExchangeLeft", "10");
    WriteProfile(kSection, "ExchangeTop", "12");
    WriteProfile(kSection, "ExchangeWidth", "350");
    WriteProfile(kSection, "ExchangeHeight", "250");
    ExchangeDialog dialog(Frame(), TRUE);
    RECT shown{};
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        shown = WindowRect(h);
        MoveWindow(h, 20, 22, 360, 260, TRUE);
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Left and top plus the kept size: 10 + 350 = 360 and 12 + 250 = 262.
    EXPECT_EQ(Describe(shown), "10,12,360,262");
    // Cancel refuses the field values, not the layout: the new size is saved just like the
    // position.
    EXPECT_EQ(ProfileInt(kSection, "ExchangeWidth"), 360);
    EXPECT_EQ(ProfileInt(kSection, "ExchangeHeight"), 260);
}

TEST_F(DialogTest, TheLoopDisablesAChildOwnerButNotTheMainFrame) {
    struct Case {
        const char* what;
        CWnd* parent;
        bool ownerEnabledDuringRun;
    } cases[] = {
        {"the top-level frame", Frame(), true},
        {"a child window", View(), false},
    };
    for (const Case& c : cases) {
        ExchangeDialog dialog(c.parent);
        // Starts as the opposite of what is expected, so the test fails if the script never runs.
        bool enabled = !c.ownerEnabledDuringRun;
        sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
            enabled = IsWindowEnabled(c.parent->m_hWnd);
            ScriptedUser::Click(h, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
        EXPECT_EQ(enabled, c.ownerEnabledDuringRun) << c.what;
        // Whatever the loop did to the owner must be undone by the time DoModal returns.
        EXPECT_TRUE(IsWindowEnabled(c.parent->m_hWnd)) << c.what;
    }
}

// A pop-up window owned by the frame that counts its WM_ENTERIDLE.
class IdleOwner : public CWnd {
public:
    int idles = 0;
    // The lParam of the last WM_ENTERIDLE, kept to check which window it names.
    LPARAM source = 0;
    LRESULT OnEnterIdle(WPARAM, LPARAM lParam) {
        ++idles;
        source = lParam;
        return 0;
    }
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map(CWnd::GetMessageMap(),
                                    {OnMessage(WM_ENTERIDLE, &IdleOwner::OnEnterIdle)});
        return map;
    }
};

TEST_F(DialogTest, TheOwnerHearsTheIdleTimeUnlessItsStyleRefusesIt) {
    // The second round adds a style bit to the owner, not to the dialog; with it the owner must
    // get no WM_ENTERIDLE.
    for (DWORD noIdle : {DWORD{0}, DWORD{0x0100}}) {
        IdleOwner owner;
        ASSERT_TRUE(owner.CreateEx(0, AFX_WND_CLASS, "Owner", WS_POPUP | WS_VISIBLE | noIdle, 0, 0,
                                   100, 50, Frame()->m_hWnd, nullptr));
        ExchangeDialog dialog(&owner);
        HWND shown = nullptr;
        sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
            shown = h;
            EXPECT_FALSE(IsWindowEnabled(owner.m_hWnd));  // an owned window is disabled
            ScriptedUser::Click(h, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        if (noIdle) {
            EXPECT_EQ(owner.idles, 0);
        } else {
            // Only a lower bound is checked, as the number of messages depends on how often the
            // queue runs empty while the dialog is open.
            EXPECT_GE(owner.idles, 1);
            // The low word of lParam carries the dialog's handle in its 16-bit form, so the handle
            // is converted the same way before comparing.
            EXPECT_EQ(LOWORD(static_cast<DWORD>(owner.source)), WordFromHwnd(shown));
        }
        EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
        owner.DestroyWindow();
    }
}

TEST_F(DialogTest, AQuitEndsTheDialogWithCancelAndReachesTheMainLoop) {
    ExchangeDialog dialog(Frame());
    // The script never closes the dialog; the quit alone has to end the loop.
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [](HWND) { PostQuitMessage(7); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    MSG m{};
    // The modal loop has met the quit, yet it must be in the queue again with its exit code of 7,
    // or the program would go on running after the dialog.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(DialogTest, F1InTheLoopAsksForTheDialogsContext) {
    // The loop offers each message to the message filter, where the framework turns F1 into
    // the Help command: a dialog with a context asks for it, one without ends in the contents.
    for (UINT id : {42u, 0u}) {
        ExchangeDialog dialog(Frame());
        dialog.m_nIDHelp = id;
        sandbox_.User().WhenDialog(IDD_EXCHANGE, [](HWND) {
            // F1 leaves the dialog open, so Escape follows to end the run.
            PressKey(VK_F1);
            PressKey(VK_ESCAPE);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    const auto& help = sandbox_.User().HelpRequests();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXT));
    // The framework adds 0x20000 to a dialog's context id to keep it apart from those of commands,
    // so 42 arrives as 0x20000 + 42.
    EXPECT_EQ(help[0].data, 0x20000u + 42);
    EXPECT_EQ(help[1].command, static_cast<UINT>(HELP_CONTENTS));
}

TEST_F(DialogTest, AMissingTemplateAnswersThree) {
    CQvDialog dialog(4321, Frame(), "Missing");
    // 3 is IDABORT, which sets a dialog that could not be built apart from one that was cancelled
    // or destroyed.
    EXPECT_EQ(dialog.DoModal(), 3);
    EXPECT_TRUE(sandbox_.User().Dialogs().empty());
}

TEST_F(DialogTest, ARefusedValueKeepsTheDialogOpen) {
    ExchangeDialog dialog(Frame());
    sandbox_.User().ExpectBox("Please enter no more than 8 characters.", IDOK);
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        // An edit control's text limit holds back typing but not SetWindowText, so these twelve
        // characters get in and the refusal is left to DDV_MaxChars at OK.
        SetWindowText(GetDlgItem(h, IDC_NAME), "far too long");
        ScriptedUser::Click(h, IDOK);
        EXPECT_FALSE(IsDialogEnded(h, nullptr));
        // Cancel doesn't validate, so the dialog can be left although the field still holds the
        // refused value.
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, EveryControlHasTheVariablePitchFont) {
    const WPARAM font = WordFromHandle(GetStockObject(ANSI_VAR_FONT));
    ExchangeDialog dialog(Frame());
    // Counts the controls visited. Without the check at the end, a loop that found no children
    // would pass unnoticed.
    int checked = 0;
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        EXPECT_EQ(static_cast<WPARAM>(SendMessage(h, WM_GETFONT, 0, 0)), font);
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++checked)
            EXPECT_EQ(static_cast<WPARAM>(SendMessage(c, WM_GETFONT, 0, 0)), font);
        ScriptedUser::Click(h, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_GT(checked, 5);
}

TEST_F(DialogTest, AModelessDialogStaysOpenAndRestoresNothingWhenDestroyed) {
    ExchangeDialog dialog(View());
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(IsWindowEnabled(View()->m_hWnd));  // no loop: the owner is left alone
    // Disabled while the modeless dialog is open: destroying the dialog must not enable an owner
    // that it never disabled itself.
    View()->EnableWindow(FALSE);
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_FALSE(IsWindowEnabled(View()->m_hWnd));
    View()->EnableWindow(TRUE);
}

// Property sheets and pages.
class Page : public CQvPropertyPage {
public:
    Page(LPCSTR key, UINT id) : CQvPropertyPage(key, id) {}
    std::vector<UINT> helpAtActivation;
    BOOL OnSetActive() override {
        // The base call comes first because it sets m_nIDHelp; recording before it would store the
        // old id.
        BOOL result = CQvPropertyPage::OnSetActive();
        helpAtActivation.push_back(m_nIDHelp);
        return result;
    }
};

class SheetTest : public UiTest {
protected:
    // The sheet is given pointers to these pages, so they live in the fixture and outlast the
    // sheet that a test declares locally.
    Page one{"PageOne", IDD_PAGE_ONE}, two{"PageTwo", IDD_PAGE_TWO};
    void AddPages(CPropertySheet& sheet) {
        sheet.AddPage(&one);
        sheet.AddPage(&two);
    }
};

TEST_F(SheetTest, ASheetTakesItsPositionButNeverItsSizeAndOkSavesThePosition) {
    WriteProfile(kSection, "SettingsLeft", "20");
    WriteProfile(kSection, "SettingsTop", "30");
    WriteProfile(kSection, "SettingsWidth", "600");
    WriteProfile(kSection, "SettingsHeight", "400");
    RECT plain{};
    {
        // A plain framework sheet with the same two page templates gives the natural size to
        // compare with, so no pixel numbers depend on the font or the templates.
        CPropertySheet framework("Settings", Frame());
        Page a{"A", IDD_PAGE_ONE}, b{"B", IDD_PAGE_TWO};
        framework.AddPage(&a);
        framework.AddPage(&b);
        sandbox_.User().WhenDialog("Settings", [&](HWND h) {
            plain = WindowRect(h);
            ScriptedUser::Click(h, IDCANCEL);
        });
        framework.DoModal();
    }
    CQvPropertySheet sheet("Settings", "Settings", Frame());
    AddPages(sheet);
    RECT shown{};
    HWND font = nullptr;
    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        shown = WindowRect(h);
        // The answer to WM_GETFONT is a 16-bit word; it is turned into a handle here and back into
        // a word for the comparison below.
        font = HandleFromWord<HWND>(
            static_cast<WORD>(SendMessage(GetDlgItem(h, IDOK), WM_GETFONT, 0, 0)));
        SetWindowPos(h, nullptr, 44, 55, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(shown.left, 20);
    EXPECT_EQ(shown.top, 30);
    // The profile asks for 600 x 400, but the sheet must be as large as the plain one.
    EXPECT_EQ(shown.right - shown.left, plain.right - plain.left);
    EXPECT_EQ(shown.bottom - shown.top, plain.bottom - plain.top);
    EXPECT_EQ(WordFromHandle(font), WordFromHandle(GetStockObject(ANSI_VAR_FONT)));
    EXPECT_EQ(ProfileInt(kSection, "SettingsLeft"), 44);
    EXPECT_EQ(ProfileInt(kSection, "SettingsTop"), 55);
    // The old width stays in the profile: the sheet neither follows it nor writes over it.
    EXPECT_EQ(ProfileInt(kSection, "SettingsWidth"), 600);

    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        SetWindowPos(h, nullptr, 66, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The 66 of the cancelled run is dropped. This differs from the dialog base, where Cancel
    // saves as well.
    EXPECT_EQ(ProfileInt(kSection, "SettingsLeft"), 44);  // only OK writes
}

TEST_F(SheetTest, APageReadsItsHelpContextAtEveryActivation) {
    // Without the help-context file every key answers 0: an id set in between is overwritten
    // each time the page comes back.
    CQvPropertySheet sheet("Settings", "Settings", Frame());
    AddPages(sheet);
    // Set before the sheet opens, so the first activation already has something to overwrite.
    one.m_nIDHelp = 77;
    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        // Leaving the first page and coming back gives it a second activation, with the 78 set in
        // between.
        qvtest::ClickSheetTab(h, 1);
        one.m_nIDHelp = 78;
        qvtest::ClickSheetTab(h, 0);
        ScriptedUser::Click(h, IDCANCEL);
    });
    sheet.DoModal();
    // One 0 for the opening and one for the return; a page that looked up its context only once
    // would show 78 second.
    EXPECT_EQ(one.helpAtActivation, (std::vector<UINT>{0, 0}));
    EXPECT_EQ(two.helpAtActivation, (std::vector<UINT>{0}));
}

TEST_F(SheetTest, TheHelpButtonAsksTheMainWindowAndEndsInTheContents) {
    CQvPropertySheet sheet("Settings", "Settings", Frame());
    AddPages(sheet);
    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        // Help doesn't close the sheet, so Cancel has to follow.
        ScriptedUser::Click(h, ID_HELP);
        ScriptedUser::Click(h, IDCANCEL);
    });
    sheet.DoModal();
    ASSERT_EQ(sandbox_.User().HelpRequests().size(), 1u);
    EXPECT_EQ(sandbox_.User().HelpRequests()[0].command, static_cast<UINT>(HELP_CONTENTS));
}

TEST_F(DialogTest, ADialogBarIsAsLargeAsItsTemplateWithTheFont) {
    CQvDialogBar bar;
    ASSERT_TRUE(bar.Create(Frame(), IDD_BAR, WS_VISIBLE | CBRS_TOP, 0xE810));
    const DialogTemplate* t = LoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDD_BAR));
    ASSERT_NE(t, nullptr);
    // The template gives its size in dialog units. MapDialogRect turns them into pixels with the
    // bar's own font, and those are what the layout must return.
    RECT units{0, 0, t->cx, t->cy};
    MapDialogRect(bar.m_hWnd, &units);
    CSize wanted = bar.CalcFixedLayout(FALSE, TRUE);  // the frame stretches it to its width
    EXPECT_EQ(wanted.cx, units.right);
    EXPECT_EQ(wanted.cy, units.bottom);
    RECT r = WindowRect(bar.m_hWnd);
    EXPECT_EQ(r.bottom - r.top, units.bottom);
    EXPECT_EQ(static_cast<WPARAM>(bar.SendDlgItemMessage(IDC_BAR_BUTTON, WM_GETFONT)),
              WordFromHandle(GetStockObject(ANSI_VAR_FONT)));
    // A number without a template must make Create fail rather than leave an empty bar.
    EXPECT_FALSE(CQvDialogBar().Create(Frame(), 4321, WS_VISIBLE | CBRS_TOP, 0xE811));
    bar.DestroyWindow();
}

}  // namespace
