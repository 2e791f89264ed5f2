// The dialog manager: modal and modeless dialogs from templates, the dialog procedure protocol,
// nested modal loops, WM_QUIT inside a dialog, keyboard navigation, dialog units, the scripted
// user running a dialog, and the demonstration dialog of demo.rc rendered pixel for pixel.
#include <gtest/gtest-spi.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/res/templates.h"
#include "platform/testing/reference_image.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/window_recorder.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"

using namespace wtest;

namespace {

// The dialog procedure of the tests hands each message to the test's handler.
std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> g_handler;
// One entry for each WM_INITDIALOG and WM_COMMAND, with the lParam or the wParam as its number,
// logged before any handler runs.
std::vector<std::string> g_events;

// An installed g_handler takes over completely, and its answer is the procedure's answer. Without
// one, OK and Cancel end the dialog with their own id as the result, and WM_INITDIALOG answers
// TRUE so that the dialog manager places the focus itself.
BOOL TestDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) g_events.push_back("init " + std::to_string(lp));
    if (msg == WM_COMMAND) g_events.push_back("command " + std::to_string(wp));
    if (g_handler) return g_handler(h, msg, wp, lp);
    if (msg == WM_COMMAND && (wp == IDOK || wp == IDCANCEL)) {
        EndDialog(h, static_cast<int>(wp));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

// The items of the tests' templates.
constexpr auto Item = DialogItem;

// A dialog of an edit, two check boxes, a group of three radio buttons, OK and Cancel.
DialogTemplate SampleTemplate(const char* caption = "Sample") {
    DialogTemplate t;
    // WS_VISIBLE is left out. A modal dialog is shown by the dialog manager anyway, while a
    // modeless one stays hidden unless the test adds the style.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 10;
    t.y = 10;
    t.cx = 180;
    t.cy = 100;
    t.caption = caption;
    // The order here is the Tab order. WS_GROUP on "One" opens the radio group and WS_GROUP on
    // "OK" closes it, which keeps the arrow keys within 21 to 23. The static comes right before
    // the edit so that its mnemonic leads there.
    t.items = {
        Item("STATIC", "&Name:", 0xFFFF, SS_LEFT, 4, 6, 30, 8),
        Item("EDIT", "", 10, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 36, 4, 80, 12),
        Item("BUTTON", "&Bold", 11, BS_AUTOCHECKBOX | WS_TABSTOP, 4, 20, 60, 10),
        Item("BUTTON", "One", 21, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 4, 34, 60, 10),
        Item("BUTTON", "Two", 22, BS_AUTORADIOBUTTON, 4, 46, 60, 10),
        Item("BUTTON", "Three", 23, BS_AUTORADIOBUTTON, 4, 58, 60, 10),
        Item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 124, 4, 50, 14),
        Item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 124, 22, 50, 14),
    };
    return t;
}

// Gives each test a visible owner window, an empty event log and a scripted user. Tests install
// g_handler themselves when the default behaviour of TestDlgProc is not enough.
class DialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_handler = nullptr;
        g_events.clear();
        owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 500, 400});
    }
    void TearDown() override {
        // Handlers capture locals of the test body by reference, and those are gone by now.
        // Dropping the handler before the base class tears down keeps a late message from calling
        // into them.
        g_handler = nullptr;
        WindowTest::TearDown();
    }
    // Control ids are compared instead of window handles, so the expected values can stand in
    // tables.
    int Focused() { return GetDlgCtrlID(GetFocus()); }
    HWND owner_ = nullptr;
    qvtest::ScriptedUser user_;
};

// DialogBoxIndirectParam does not return until the dialog ends, so the script and the handler must
// both be in place before it. The script acts as the user inside the modal loop, and the handler
// reads the controls when OK arrives.
TEST_F(DialogTest, ModalDialog_RunsScriptWithOwnerDisabledAndAnswersEndDialog) {
    DialogTemplate t = SampleTemplate("Find");
    bool ownerEnabledDuringRun = true;
    std::string typed;
    user_.WhenDialog("Find", [&](HWND dlg) {
        ownerEnabledDuringRun = IsWindowEnabled(owner_);
        EXPECT_TRUE(IsWindowVisible(dlg));
        qvtest::ScriptedUser::TypeInto(dlg, 10, "needle");
        qvtest::ScriptedUser::Click(dlg, 11);
        qvtest::ScriptedUser::Click(dlg, IDOK);
    });
    g_handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> BOOL {
        if (msg == WM_COMMAND && wp == IDOK) {
            char buf[32];
            GetDlgItemText(h, 10, buf, sizeof buf);
            typed = buf;
            // The edit and the check box must be read before the dialog goes away. The result also
            // carries the state of the box: 77 means the click on 11 checked it, 66 that it did
            // not.
            EndDialog(h, IsDlgButtonChecked(h, 11) ? 77 : 66);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    };
    int r = DialogBoxIndirectParam(nullptr, &t, owner_, TestDlgProc, 1234);
    EXPECT_EQ(r, 77);
    EXPECT_EQ(typed, "needle");
    EXPECT_FALSE(ownerEnabledDuringRun);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(g_events.front(), "init 1234");
    ASSERT_EQ(user_.Dialogs().size(), 1u);
    EXPECT_EQ(user_.Dialogs()[0].caption, "Find");
    EXPECT_EQ(FindWindow(WC_DIALOG, "Find"), nullptr) << "the dialog is destroyed";
}

// The script for "Outer" sends command 500, whose handler runs the inner dialog. The inner OK then
// ends both dialogs, and each call must still get its own result: 42 for the outer, 7 for the
// inner.
TEST_F(DialogTest, NestedModalDialogs_InnerEndsOuterFromInside) {
    DialogTemplate outer = SampleTemplate("Outer"), inner = SampleTemplate("Inner");
    HWND outerDlg = nullptr;
    int innerResult = 0;
    user_.WhenDialog("Outer", [&](HWND dlg) {
        // Must be set before the command is sent, since the handler tells the two dialogs apart by
        // this handle.
        outerDlg = dlg;
        // Does not return until the inner dialog has ended, because the handler runs that dialog's
        // modal loop inside this call.
        SendMessage(dlg, WM_COMMAND, 500, 0);  // the command that opens the inner dialog
    });
    user_.WhenDialog("Inner", [&](HWND dlg) {
        EXPECT_FALSE(IsWindowEnabled(outerDlg)) << "the outer dialog owns the inner one";
        qvtest::ScriptedUser::Click(dlg, IDOK);
    });
    g_handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> BOOL {
        if (msg != WM_COMMAND) return msg == WM_INITDIALOG;
        if (h == outerDlg && wp == 500) {
            innerResult = DialogBoxIndirectParam(nullptr, &inner, h, TestDlgProc, 0);
            return TRUE;
        }
        if (h != outerDlg && wp == IDOK) {
            // EndDialog only marks the outer dialog as finished. Its loop lies further down the
            // call stack and cannot return before the inner call has delivered 7.
            EndDialog(outerDlg, 42);  // ends the outer loop once the inner one returns
            EndDialog(h, 7);
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &outer, owner_, TestDlgProc, 0), 42);
    EXPECT_EQ(innerResult, 7);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(user_.Dialogs().size(), 2u);
}

// A modal loop that swallowed WM_QUIT would leave the program's main loop running for ever. The
// dialog therefore ends as if cancelled, and the message must be back in the queue with its exit
// code 5.
TEST_F(DialogTest, QuitInsideModalDialog_EndsItAndIsPostedAgain) {
    DialogTemplate t = SampleTemplate("Quit");
    user_.WhenDialog("Quit", [](HWND) { PostQuitMessage(5); });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, owner_, TestDlgProc, 0), IDCANCEL);
    EXPECT_EQ(FindWindow(WC_DIALOG, "Quit"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 5);
}

TEST_F(DialogTest, UnscriptedDialog_FailsWithItsCaptionAndEndsWithCancel) {
    DialogTemplate t = SampleTemplate("Surprise");
    int r = 0;
    // The macro passes only when the statement causes exactly one nonfatal failure whose text
    // contains "Surprise". The assignment to r still takes place, so the result can be checked
    // afterwards.
    EXPECT_NONFATAL_FAILURE(r = DialogBoxIndirectParam(nullptr, &t, owner_, TestDlgProc, 0),
                            "Surprise");
    EXPECT_EQ(r, IDCANCEL);
}

TEST_F(DialogTest, ScriptedKeys_RunThroughTheDialogLoop) {
    // Each run starts with the focus on the edit. In the last case four Tabs go from 10 to 11, 21,
    // OK and Cancel, where Enter presses the focused button instead of the original default.
    struct Case {
        std::vector<UINT> keys;
        int result;
    } cases[] = {
        {{VK_RETURN}, IDOK},  // the edit has the focus: the default button
        {{VK_ESCAPE}, IDCANCEL},
        {{VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, IDCANCEL},  // Enter on a focused push button
    };
    DialogTemplate t = SampleTemplate("Keys");
    for (const Case& c : cases) {
        // Registered again on each pass, since every pass opens a new dialog and the script has to
        // use that pass's keys.
        user_.WhenDialog("Keys", [&](HWND) {
            for (UINT k : c.keys) PressKey(k);
        });
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, owner_, TestDlgProc, 0), c.result);
    }
}

// Each case builds a fresh modeless dialog, focuses one control, feeds the keys through
// IsDialogMessage and compares the focus and the checked buttons. With Down twice from 21 the
// focus passes 22 and ends on 23, and only 23 stays checked.
TEST_F(DialogTest, KeyboardNavigation) {
    struct Case {
        const char* name;
        int start;                                // the control focused first
        std::vector<std::pair<UINT, bool>> keys;  // key, with Shift
        int focusAfter;
        std::vector<int> checkedAfter;  // the ids of checked buttons among 11, 21, 22, 23
    } cases[] = {
        {"Tab walks the tab stops in template order", 10, {{VK_TAB, false}}, 11, {}},
        {"Tab reaches a group at its checked button", 11, {{VK_TAB, false}}, 21, {}},
        {"Tab wraps round", IDCANCEL, {{VK_TAB, false}}, 10, {}},
        {"Shift+Tab goes back", 10, {{VK_TAB, true}}, IDCANCEL, {}},
        {"arrows move in the group and check auto radio buttons",
         21,
         {{VK_DOWN, false}, {VK_DOWN, false}},
         23,
         {23}},
        {"arrows wrap in the group", 21, {{VK_UP, false}}, 23, {23}},
        {"space clicks a check box", 11, {{VK_SPACE, false}}, 11, {11}},
        {"a mnemonic presses its button", 21, {{'B', false}}, 11, {11}},
        {"an edit takes letters as text, not mnemonics", 10, {{'B', false}}, 10, {}},
        {"a static's mnemonic focuses the next control", 11, {{'N', false}}, 10, {}},
    };
    DialogTemplate t = SampleTemplate("Nav");
    // A modeless dialog is not shown on creation without this style.
    t.style |= WS_VISIBLE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
        ASSERT_NE(dlg, nullptr);
        SetFocus(GetDlgItem(dlg, c.start));
        // The queue is emptied after each key, so the next key acts on the focus the previous one
        // left.
        for (auto [key, shift] : c.keys) {
            if (shift) PostKeyEvent(VK_SHIFT, TRUE);
            // Letters are posted as characters, in lower case: 'B' is 66 and 66 + 32 is 'b'. The
            // mnemonics in the template are capitals, so the match has to ignore case.
            if (key == 'B' || key == 'N')
                PostCharEvent(static_cast<BYTE>(key + 32));
            else
                PressKey(key);
            // The release is queued behind the key before anything is read, so Shift counts as
            // down only while the queue is worked off in order.
            if (shift) PostKeyEvent(VK_SHIFT, FALSE);
            MSG m;
            // IsDialogMessage has already dealt with a message when it answers TRUE; dispatching
            // it again would handle the key twice.
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                if (!IsDialogMessage(dlg, &m)) {
                    TranslateMessage(&m);
                    DispatchMessage(&m);
                }
        }
        EXPECT_EQ(Focused(), c.focusAfter);
        std::vector<int> checked;
        for (int id : {11, 21, 22, 23})
            if (IsDlgButtonChecked(dlg, id)) checked.push_back(id);
        EXPECT_EQ(checked, c.checkedAfter);
        // Check marks and focus must not carry over into the next case.
        DestroyWindow(dlg);
    }
}

TEST_F(DialogTest, DefaultButton_FollowsDmSetDefIdAndTheFocus) {
    DialogTemplate t = SampleTemplate("Def");
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    // The low word is the id of the default button and the high word is DC_HASDEFID, which tells a
    // real answer from none.
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    SendMessage(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    // The button type shares the style word with the window style bits, so it is masked out before
    // comparing. The old default must turn back into a plain push button, or two buttons would
    // look like the default.
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    // A nonzero lParam makes the wParam a control to focus instead of a direction. Moving the
    // focus to a push button also moves the default look to it, away from Cancel.
    SendMessage(dlg, WM_NEXTDLGCTL, WordFromHwnd(GetDlgItem(dlg, IDOK)), 1);
    EXPECT_EQ(Focused(), IDOK);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, InitDialog_FocusesFirstTabStopUnlessTheProcedureSetsIt) {
    DialogTemplate t = SampleTemplate("Init");
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    EXPECT_EQ(Focused(), 10);
    // Tabbing into an edit selects its text, but this one is empty, so start and end are both 0.
    EXPECT_EQ(SendDlgItemMessage(dlg, 10, EM_GETSEL, 0, 0), MAKELONG(0, 0));
    DestroyWindow(dlg);
    // Answering FALSE to WM_INITDIALOG says that the procedure has set the focus itself, so the
    // manager must leave it on Cancel instead of moving it to the edit.
    g_handler = [](HWND h, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg != WM_INITDIALOG) return FALSE;
        SetFocus(GetDlgItem(h, IDCANCEL));
        return FALSE;
    };
    dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    EXPECT_EQ(Focused(), IDCANCEL);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, MsgResult_IsTheAnswerOfAHandledMessage) {
    DialogTemplate t = SampleTemplate("Result");
    g_handler = [](HWND h, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg == WM_USER + 50) {
            // TRUE from a dialog procedure only means "handled"; the real answer goes through
            // DWL_MSGRESULT. The value needs more than 16 bits, so a truncated result would show.
            SetWindowLong(h, DWL_MSGRESULT, 1234567);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    };
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    EXPECT_EQ(SendMessage(dlg, WM_USER + 50, 0, 0), 1234567);
    // Here the handler answers FALSE, so the default result 0 counts and the number stored by the
    // previous message must not leak through.
    EXPECT_EQ(SendMessage(dlg, WM_USER + 51, 0, 0), 0);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ItemHelpers) {
    DialogTemplate t = SampleTemplate("Items");
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    // Values are 16 bits wide. Unsigned text may reach 65535, so "65536" fails; signed text stops
    // at 32767, so "40000" fails. A signed "-5" comes back as the word 65531. Every failure gives
    // the value 0 with ok FALSE, and blanks around the digits are accepted.
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    } cases[] = {
        {"123", FALSE, 123, TRUE},
        {" 42 ", FALSE, 42, TRUE},
        {"-5", TRUE, static_cast<UINT>(static_cast<WORD>(-5)), TRUE},
        {"-5", FALSE, 0, FALSE},
        {"12a", FALSE, 0, FALSE},
        {"", FALSE, 0, FALSE},
        {"65535", FALSE, 65535, TRUE},
        {"65536", FALSE, 0, FALSE},
        {"40000", TRUE, 0, FALSE},
    };
    for (const Case& c : cases) {
        SetDlgItemText(dlg, 10, c.text);
        // Neither TRUE nor FALSE, so the check fails if GetDlgItemInt does not write the flag.
        BOOL ok = 99;
        EXPECT_EQ(GetDlgItemInt(dlg, 10, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // The word is 65524; the signed flag makes it print as "-12" instead.
    SetDlgItemInt(dlg, 10, static_cast<UINT>(static_cast<WORD>(-12)), TRUE);
    char buf[16];
    GetDlgItemText(dlg, 10, buf, sizeof buf);
    EXPECT_STREQ(buf, "-12");
    // Checks 22 and clears the rest of the range 21 to 23.
    CheckRadioButton(dlg, 21, 23, 22);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 21), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 22), 1u);
    CheckDlgButton(dlg, 11, 1);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), 1u);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, 23)), 23);
    DestroyWindow(dlg);
}

// A top-level dialog's MENU option gives it that menu as its menu bar, the client area keeping
// the template's size.
TEST_F(DialogTest, MenuOption_BecomesTheDialogsMenuBar) {
    // The same template without a menu serves as the measure for the client height.
    DialogTemplate plain = SampleTemplate("Plain");
    HWND without = CreateDialogIndirectParam(nullptr, &plain, owner_, TestDlgProc, 0);
    DialogTemplate t = SampleTemplate("Menu");
    t.menu.id = 200;  // the menu of menus.rc
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetMenu(without), nullptr);
    HMENU bar = GetMenu(dlg);
    ASSERT_NE(bar, nullptr);
    char text[32] = {};
    GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    RECT a{}, b{};
    GetClientRect(dlg, &a);
    GetClientRect(without, &b);
    EXPECT_EQ(a.bottom, b.bottom) << "the bar comes on top of the template's height";
    DestroyWindow(dlg);
    DestroyWindow(without);
}

TEST_F(DialogTest, DialogUnits_ScaleByTheFontsAverageWidthAndHeight) {
    // An information context is enough for measuring text. The font is a stock object, so only the
    // context has to be deleted.
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    SelectObject(ic, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(ic, &tm);
    DeleteDC(ic);
    LONG base = GetDialogBaseUnits();
    EXPECT_EQ(LOWORD(static_cast<DWORD>(base)), tm.tmAveCharWidth);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(base)), tm.tmHeight);

    DialogTemplate t = SampleTemplate("Units");
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    // Four horizontal units make one average character width and eight vertical units one
    // character height. With a font 8 wide and 16 high, {3, 5, 7, 9} would become {6, 10, 14, 18}.
    // Odd values are included to pin down the rounding, which cuts off the fraction.
    struct Case {
        RECT du;
    } cases[] = {{{0, 0, 4, 8}}, {{4, 8, 100, 50}}, {{3, 5, 7, 9}}};
    for (const Case& c : cases) {
        // MapDialogRect converts in place, so a copy keeps the dialog units for the comparison.
        RECT r = c.du;
        MapDialogRect(dlg, &r);
        EXPECT_EQ(r.left, c.du.left * tm.tmAveCharWidth / 4);
        EXPECT_EQ(r.right, c.du.right * tm.tmAveCharWidth / 4);
        EXPECT_EQ(r.top, c.du.top * tm.tmHeight / 8);
        EXPECT_EQ(r.bottom, c.du.bottom * tm.tmHeight / 8);
    }
    // The edit of the template at (36, 4) 80 x 12 dialog units.
    RECT er;
    GetWindowRect(GetDlgItem(dlg, 10), &er);
    // GetWindowRect answers in screen coordinates while template positions count from the client
    // area's corner, so that corner is subtracted.
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    EXPECT_EQ(er.left - origin.x, 36 * tm.tmAveCharWidth / 4);
    EXPECT_EQ(er.top - origin.y, 4 * tm.tmHeight / 8);
    EXPECT_EQ(er.right - er.left, 80 * tm.tmAveCharWidth / 4);
    EXPECT_EQ(er.bottom - er.top, 12 * tm.tmHeight / 8);
    RECT cr;
    // The template's 180 x 100 describes the client area; caption and frame come on top of it.
    GetClientRect(dlg, &cr);
    EXPECT_EQ(cr.right, 180 * tm.tmAveCharWidth / 4);
    EXPECT_EQ(cr.bottom, 100 * tm.tmHeight / 8);
    DestroyWindow(dlg);
}

// The demonstration dialog of demo.rc, filled in by the scripted user and rendered.
TEST_F(DialogTest, DemoDialog_RunsByScriptAndRendersAsTheReferenceImage) {
    const DialogTemplate* t = LoadDialogTemplate(nullptr, MAKEINTRESOURCE(100));
    ASSERT_NE(t, nullptr);
    Raster shot;
    std::string chosen;
    // The script is tied to the template's resource id here, not to a caption.
    user_.WhenDialog(100, [&](HWND dlg) {
        EXPECT_EQ(SendDlgItemMessage(dlg, 103, LB_GETCOUNT, 0, 0), 4);
        qvtest::ScriptedUser::TypeInto(dlg, 101, "Ada");
        qvtest::ScriptedUser::TypeInto(dlg, 102, "secret");
        qvtest::ScriptedUser::SelectListItem(dlg, 103, "Green");
        qvtest::ScriptedUser::Click(dlg, 104);
        qvtest::ScriptedUser::Click(dlg, 106);
        // Focus and caret show in the picture, so both are fixed before rendering: the caret
        // stands behind the three letters of "Ada" with nothing selected.
        SetFocus(GetDlgItem(dlg, 101));
        SendDlgItemMessage(dlg, 101, EM_SETSEL, 0, MAKELPARAM(3, 3));
        // Must come before the click on OK, which ends the dialog. The picture is kept in shot and
        // compared after the modal call has returned.
        EXPECT_TRUE(RenderWindow(dlg, shot));
        qvtest::ScriptedUser::Click(dlg, IDOK);
    });
    g_handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> BOOL {
        if (msg == WM_COMMAND && wp == IDOK) {
            char buf[16] = {};
            // The list is asked for the selected index first and then for the text at it, which
            // shows that the choice made by the script reached the control itself.
            LRESULT i = SendDlgItemMessage(h, 103, LB_GETCURSEL, 0, 0);
            SendDlgItemMessage(h, 103, LB_GETTEXT, static_cast<WPARAM>(i), buf);
            chosen = buf;
            EndDialog(h, IDOK);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    };
    EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(100), owner_, TestDlgProc), IDOK);
    EXPECT_EQ(chosen, "Green");
    qvtest::ExpectMatchesReference(shot, std::string(QV_TEST_DATA_DIR) + "/user/demo_dialog.png");
}

}  // namespace

TEST_F(DialogTest, GroupBoxesGoBeneathTheirSiblingsInTheirOrder) {
    DialogTemplate t = SampleTemplate("Groups");
    // Index 3 puts "First" between the check box 11 and the radio button 21, so it has to be
    // moved, while the two boxes appended below already stand last.
    t.items.insert(t.items.begin() + 3, Item("BUTTON", "First", 30, BS_GROUPBOX, 2, 30, 70, 40));
    t.items.push_back(Item("BUTTON", "Second", 31, BS_GROUPBOX, 120, 0, 58, 40));
    t.items.push_back(Item("BUTTON", "Third", 32, BS_GROUPBOX, 2, 72, 70, 20));
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner_, TestDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    std::vector<int> order;
    // GW_CHILD starts at the topmost child and GW_HWNDNEXT goes downwards, so later entries lie
    // beneath earlier ones.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order.push_back(GetDlgCtrlID(c));
    // The ordinary controls keep their template order. The group boxes follow as 30, 31, 32, so
    // they cannot cover the controls they frame.
    EXPECT_EQ(order, (std::vector<int>{0xFFFF, 10, 11, 21, 22, 23, IDOK, IDCANCEL, 30, 31, 32}));
    DestroyWindow(dlg);
}
