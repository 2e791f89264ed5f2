// Dialogs and data exchange: a modal dialog run by the scripted user with its members exchanged
// in and out, radio groups with nothing checked, a length check that keeps the dialog open, a
// control object bound to its control, an owner-drawn list box drawing its own items, keyboard
// navigation of a modeless dialog under the main loop (and the frame's accelerators there), a
// dialog that deletes itself, and the dialog colours of SetDialogBkColor.
#include <gtest/gtest.h>

#include "platform/afx/afx_ctrl.h"
#include "platform/afx/afx_ddx.h"
#include "platform/afx/afx_dialog.h"
#include "tests/platform/afx/test_app_fixture.h"
#include "tests/platform/afx/test_images.h"

using namespace afxtest;

namespace {

// A list box object that counts the mouse clicks its control gets.
class CountingList : public CListBox {
public:
    int clicks = 0;
    LRESULT OnLButtonDown(WPARAM, LPARAM) {
        ++clicks;
        return Default();
    }
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map(CListBox::GetMessageMap(),
                                    {OnMessage(WM_LBUTTONDOWN, &CountingList::OnLButtonDown)});
        return map;
    }
};

class ExchangeDialog : public CDialog {
public:
    explicit ExchangeDialog(CWnd* parent) : CDialog(IDD_EXCHANGE, parent) {}
    std::string name;
    int bold = 0;
    int size = 0;
    CountingList colours;
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, IDC_NAME, name);
        DDV_MaxChars(dx, name, 8);
        DDX_Check(dx, IDC_BOLD, bold);
        DDX_Radio(dx, IDC_SMALL, size);
        DDX_Control(dx, IDC_COLOURS, colours);
    }
};

// The checked button of the exchange dialog's radio group, 0 for none.
int GetCheckedRadioButtonOf(HWND h) {
    return CWnd::FromHandle(h)->GetCheckedRadioButton(IDC_SMALL, IDC_LARGE);
}

class DialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
    }
};

TEST_F(DialogTest, DoModalExchangesTheMembersInAndOut) {
    ExchangeDialog dialog(Frame());
    dialog.name = "Bob";
    dialog.size = 1;
    std::string shown;
    int checked = 0;
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        char text[32] = {};
        GetDlgItemText(h, IDC_NAME, text, sizeof text);
        shown = text;
        checked = GetCheckedRadioButtonOf(h);
        EXPECT_FALSE(IsWindowEnabled(AfxGetMainWnd()->m_hWnd));  // the owner, for the run
        qvtest::ScriptedUser::TypeInto(h, IDC_NAME, "Ada");
        qvtest::ScriptedUser::Click(h, IDC_BOLD);
        qvtest::ScriptedUser::Click(h, IDC_LARGE);
        qvtest::ScriptedUser::SelectListItem(h, IDC_COLOURS, "Blue");
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "Bob");
    EXPECT_EQ(checked, IDC_MEDIUM);
    EXPECT_EQ(dialog.name, "Ada");
    EXPECT_EQ(dialog.bold, 1);
    EXPECT_EQ(dialog.size, 2);
    EXPECT_EQ(dialog.colours.clicks, 1);  // the bound object saw its control's click
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    ASSERT_EQ(sandbox_.User().Dialogs().size(), 1u);
    EXPECT_EQ(sandbox_.User().Dialogs()[0].caption, "Exchange");
}

TEST_F(DialogTest, ARadioGroupWithNothingCheckedGivesMinusOne) {
    ExchangeDialog dialog(Frame());
    dialog.size = -1;
    int checked = -5;
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        checked = GetCheckedRadioButtonOf(h);
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    dialog.size = -1;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(dialog.size, -1);
}

TEST_F(DialogTest, ATextOverTheLengthCheckKeepsTheDialogOpenWithTheFocusOnIt) {
    ExchangeDialog dialog(Frame());
    sandbox_.User().ExpectBox("Please enter no more than 8 characters.", IDOK);
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        HWND edit = GetDlgItem(h, IDC_NAME);
        qvtest::ScriptedUser::TypeInto(h, IDC_NAME, "0123456789");
        char typed[16] = {};
        GetWindowText(edit, typed, sizeof typed);
        EXPECT_STREQ(typed, "01234567");      // loading the check limited the edit
        SetWindowText(edit, "far too long");  // WM_SETTEXT is not held to the limit
        qvtest::ScriptedUser::Click(h, IDOK);
        EXPECT_FALSE(IsDialogEnded(h, nullptr));
        EXPECT_EQ(GetFocus(), edit);
        EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 12));
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A list box that draws each item in the colour it names.
class ColourList : public CListBox {
public:
    void DrawItem(DRAWITEMSTRUCT* dis) override {
        std::string text;
        GetText(static_cast<int>(dis->itemID), text);
        COLORREF c = text == "Red"     ? RGB(255, 0, 0)
                     : text == "Green" ? RGB(0, 160, 0)
                                       : RGB(0, 0, 255);
        CDC* dc = CDC::FromHandle(dis->hDC);
        CRect r(dis->rcItem);
        dc->FillSolidRect(&r, (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 0) : RGB(255, 255, 255));
        dc->FillSolidRect(r.left + 2, r.top + 2, 10, r.Height() - 4, c);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor((dis->itemState & ODS_SELECTED) ? RGB(255, 255, 255) : c);
        dc->TextOut(r.left + 16, r.top, text);
        ++drawn;
    }
    int drawn = 0;
};

class OwnerListDialog : public CDialog {
public:
    explicit OwnerListDialog(CWnd* parent) : CDialog(IDD_OWNERLIST, parent) {}
    ColourList list;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_OWNERLIST, list); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (const char* c : {"Red", "Green", "Blue"}) list.AddString(c);
        list.SetCurSel(1);
        return TRUE;
    }
};

TEST_F(DialogTest, AnOwnerDrawnListBoxClassDrawsItsOwnItems) {
    OwnerListDialog dialog(Frame());
    Raster shot;
    sandbox_.User().WhenDialog(IDD_OWNERLIST, [&](HWND h) {
        shot = Render(GetDlgItem(h, IDC_OWNERLIST));
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GE(dialog.list.drawn, 3);
    ASSERT_GT(shot.height, 20);
    EXPECT_EQ(PixelColour(shot, 5, 5), RGB(255, 0, 0));
    ExpectMatchesReference(shot, "owner_drawn_list");
}

TEST_F(DialogTest, TabMovesTheFocusInAModelessDialogAndTheFramesAcceleratorsWorkThere) {
    CDialog tool(IDD_TOOLWINDOW, Frame());
    ASSERT_TRUE(tool.Create(IDD_TOOLWINDOW, Frame()));
    tool.ShowWindow(SW_SHOW);
    tool.SetActiveWindow();
    HWND first = ::GetDlgItem(tool.m_hWnd, IDC_FIRST),
         second = ::GetDlgItem(tool.m_hWnd, IDC_SECOND);
    ::SetFocus(first);
    PressKey(VK_TAB);
    qvtest::RunUntilIdle();
    EXPECT_EQ(::GetFocus(), second);
    PostKeyEvent(VK_SHIFT, TRUE);
    PressKey(VK_TAB);
    PostKeyEvent(VK_SHIFT, FALSE);
    qvtest::RunUntilIdle();
    EXPECT_EQ(::GetFocus(), first);
    Events().clear();
    PressKey(0x74);  // F5, the frame's accelerator for ID_ROUTE_VIEW
    qvtest::RunUntilIdle();
    EXPECT_EQ(Events(), (std::vector<std::string>{"view ROUTE_VIEW"}));
    tool.DestroyWindow();
}

class SelfDeletingDialog : public CDialog {
public:
    explicit SelfDeletingDialog(bool* gone) : CDialog(IDD_TOOLWINDOW), gone_(gone) {}
    ~SelfDeletingDialog() override { *gone_ = true; }
    void PostNcDestroy() override { delete this; }
    void OnCancel() override { DestroyWindow(); }

private:
    bool* gone_;
};

TEST_F(DialogTest, AModelessDialogDeletesItselfWhenItsWindowGoes) {
    bool gone = false;
    auto* dialog = new SelfDeletingDialog(&gone);
    ASSERT_TRUE(dialog->Create(IDD_TOOLWINDOW, Frame()));
    HWND h = dialog->m_hWnd;
    // Escape reaches OnCancel, which destroys the window inside the dialog's own handler.
    ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(DialogTest, SetDialogBkColorColoursTheDialogAndItsStatics) {
    app_->SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    ExchangeDialog dialog(Frame());
    Raster shot;
    sandbox_.User().WhenDialog(IDD_EXCHANGE, [&](HWND h) {
        shot = Render(h);
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_GT(shot.width, 0);
    // A point of the dialog's background between its controls, inside the frame.
    int x = shot.width / 2, y = shot.height - 6;
    EXPECT_EQ(PixelColour(shot, x, y), RGB(192, 192, 192));
}

}  // namespace
