// Property sheets and pages: page windows made as pages are first shown, leaving a page that
// refuses, OK and Cancel reaching only the pages that have windows, Apply Now following the
// modified marks, a derived creation that moves the children, the keyboard of a modeless sheet,
// a modeless sheet that deletes itself and its pages, and the sheet as it looks.
#include <gtest/gtest.h>

#include "platform/afx/afx_ddx.h"
#include "platform/afx/afx_sheet.h"
#include "tests/platform/afx/test_app_fixture.h"
#include "tests/platform/afx/test_images.h"

using namespace afxtest;

namespace {

// Runs property sheets with pages that record each activation, departure, OK and Cancel in the
// shared event list, so a test can check both which pages were reached and in what order. For a
// modal sheet the test registers a callback under the sheet's caption before DoModal, and that
// callback acts as the user while the sheet is up. The callback has to end the sheet, after which
// the test compares the events and the page members. The modeless sheet is driven by posted keys
// and idle runs instead.
class RecordingPage : public CPropertyPage {
public:
    RecordingPage(UINT id, std::string name) : CPropertyPage(id), name_(std::move(name)) {}
    std::string value;
    bool refuseToLeave = false;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_PAGE_EDIT, value); }
    BOOL OnInitDialog() override {
        Record(name_ + " OnInitDialog");
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        Record(name_ + " OnSetActive");
        return CPropertyPage::OnSetActive();
    }
    // The attempt is recorded before the answer is given, so refusals count in the event list too.
    // A refusing page returns before the base class is called.
    BOOL OnKillActive() override {
        Record(name_ + " OnKillActive");
        return !refuseToLeave && CPropertyPage::OnKillActive();
    }
    // The base class is not called, so a value that arrives in the page's member did not come
    // through OnOK.
    void OnOK() override { Record(name_ + " OnOK"); }
    void OnCancel() override { Record(name_ + " OnCancel"); }

private:
    std::string name_;
};

// GetWindowRect answers in screen coordinates, so both corners are converted to the parent's
// client area. With the client origin at (100, 50), a child at (110, 80)-(160, 100) gives (10,
// 30)-(60, 50).
RECT ChildRect(HWND parent, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

class SheetTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        // Starting the application may record events of its own; the tests compare the whole list,
        // so it has to start empty.
        Events().clear();
    }
    // The pages belong to the fixture and the sheets to the test bodies, so the pages outlive the
    // sheet that points to them and their members can be read after DoModal.
    RecordingPage one{IDD_PAGE_ONE, "one"}, two{IDD_PAGE_TWO, "two"},
        three{IDD_PAGE_THREE, "three"};
    void AddPages(CPropertySheet& sheet) {
        sheet.AddPage(&one);
        sheet.AddPage(&two);
        sheet.AddPage(&three);
    }
};

TEST_F(SheetTest, PagesGetWindowsAsTheyAreShownAndOkReachesOnlyThose) {
    CPropertySheet sheet("Settings", Frame());
    AddPages(sheet);
    one.value = "first";
    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        EXPECT_NE(one.m_hWnd, nullptr);
        EXPECT_EQ(two.m_hWnd, nullptr);
        EXPECT_EQ(three.m_hWnd, nullptr);
        qvtest::ClickSheetTab(h, 1);
        EXPECT_EQ(sheet.GetActivePage(), &two);
        EXPECT_FALSE(one.IsWindowVisible());
        EXPECT_TRUE(two.IsWindowVisible());
        EXPECT_EQ(three.m_hWnd, nullptr);
        qvtest::ScriptedUser::TypeInto(two.m_hWnd, IDC_PAGE_EDIT, "typed");
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The tab click gives the first OnKillActive and the start of page two. OK then asks only the
    // active page whether it may be left, before OnOK goes to both pages with windows.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"one OnInitDialog", "one OnSetActive", "one OnKillActive",
                                        "two OnInitDialog", "two OnSetActive", "two OnKillActive",
                                        "one OnOK", "two OnOK"}));
    EXPECT_EQ(one.value, "first");
    EXPECT_EQ(two.value, "typed");
    EXPECT_EQ(three.value, "");  // never shown: the member as it was
}

TEST_F(SheetTest, APageThatRefusesToBeLeftKeepsTheSheetAndRefusesOk) {
    CPropertySheet sheet("Settings", Frame());
    AddPages(sheet);
    one.refuseToLeave = true;
    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        qvtest::ClickSheetTab(h, 2);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(three.m_hWnd, nullptr);
        EXPECT_FALSE(sheet.SetActivePage(&two));
        qvtest::ScriptedUser::Click(h, IDOK);
        EXPECT_FALSE(IsDialogEnded(h, nullptr));
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The three OnKillActive records are the tab click, the SetActivePage call and OK, each
    // refused. Cancel does not ask the page, so it still ends the sheet.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"one OnInitDialog", "one OnSetActive", "one OnKillActive",
                                        "one OnKillActive", "one OnKillActive", "one OnCancel"}));
}

TEST_F(SheetTest, ApplyNowFollowsTheModifiedMarks) {
    CPropertySheet sheet("Settings", Frame());
    AddPages(sheet);
    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        HWND apply = GetDlgItem(h, ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        EXPECT_FALSE(IsWindowEnabled(apply));
        one.SetModified(TRUE);
        EXPECT_TRUE(IsWindowEnabled(apply));
        qvtest::ClickSheetTab(h, 1);
        two.SetModified(TRUE);
        one.SetModified(FALSE);
        EXPECT_TRUE(IsWindowEnabled(apply));  // two is still marked
        // Clearing here leaves only what Apply Now and the later Cancel cause.
        Events().clear();
        qvtest::ScriptedUser::Click(h, ID_APPLY_NOW);
        EXPECT_FALSE(IsWindowEnabled(apply));
        EXPECT_FALSE(two.IsModified());
        EXPECT_FALSE(IsDialogEnded(h, nullptr));
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Apply Now takes the same path as OK, the active page's OnKillActive and then OnOK for the
    // pages with windows, but the sheet stays up and the marks are cleared.
    EXPECT_EQ(Events(), (std::vector<std::string>{"two OnKillActive", "one OnOK", "two OnOK",
                                                  "one OnCancel", "two OnCancel"}));
}

// A sheet whose creation moves its children down below a band of its own and narrows the page
// area, as a sheet with a header does.
class MovingSheet : public CPropertySheet {
public:
    MovingSheet(CWnd* parent) : CPropertySheet("Moved", parent) {}
    static constexpr int kBand = 30, kNarrower = 20;
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam) {
        // The base class makes the tab row, the buttons and the first page, so it must run before
        // the loop has children to move. A result of -1 is passed on and stops the creation.
        if (CPropertySheet::OnCreate(wParam, lParam) == -1) return -1;
        for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            RECT r = ChildRect(m_hWnd, c);
            // Every child moves down by 30, but only the page loses 20 in width: a page at (0,
            // 20)-(200, 120) ends at (0, 50)-(180, 150).
            bool page = c == GetActivePage()->m_hWnd;
            ::MoveWindow(c, r.left, r.top + kBand, r.right - r.left - (page ? kNarrower : 0),
                         r.bottom - r.top, FALSE);
        }
        return 0;
    }
    const MessageMap& GetMessageMap() const override {
        // The map is built once, on the first call, and chained to the base map. The base call is
        // qualified because a plain virtual call would come back to this method.
        static const MessageMap map(CPropertySheet::GetMessageMap(),
                                    {OnMessage(WM_CREATE, &MovingSheet::OnCreate)});
        return map;
    }
};

TEST_F(SheetTest, APageMadeLaterTakesThePageAreaAsADerivedCreationLeftIt) {
    MovingSheet sheet(Frame());
    AddPages(sheet);
    sandbox_.User().WhenDialog("Moved", [&](HWND h) {
        // Page one already has its window and was moved with the other children, so its rectangle
        // is the measure for page two, whose window is made only by the click below.
        RECT first = ChildRect(h, one.m_hWnd);
        RECT tabs = ChildRect(h, GetDlgItem(h, AFX_IDC_TAB_CONTROL));
        EXPECT_EQ(first.top, tabs.bottom);
        qvtest::ClickSheetTab(h, 1);
        RECT second = ChildRect(h, two.m_hWnd);
        EXPECT_EQ(second.left, first.left);
        EXPECT_EQ(second.right, first.right);  // the narrower width
        EXPECT_EQ(second.top, tabs.bottom);    // below the moved tab row
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// A modeless sheet with a button of its own that deletes itself and its pages in WM_DESTROY.
class SelfDeletingSheet : public CPropertySheet {
public:
    // The sheet and its pages must come from new, since the destroy handler deletes them all. The
    // flag belongs to the caller and has to outlive the sheet.
    SelfDeletingSheet(CWnd* parent, bool* gone)
        : CPropertySheet("Tool Sheet", parent), gone_(gone) {
        for (UINT id : {IDD_PAGE_ONE, IDD_PAGE_TWO}) {
            pages_.push_back(new RecordingPage(id, id == IDD_PAGE_ONE ? "one" : "two"));
            AddPage(pages_.back());
        }
    }
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam) {
        if (CPropertySheet::OnCreate(wParam, lParam) == -1) return -1;
        CSize b = GetButtonSize();
        ::CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 6,
                       200, b.cx, b.cy, m_hWnd, HandleFromWord<HMENU>(IDOK), nullptr, nullptr);
        return 0;
    }
    void OnDestroy() {
        // The default handling runs first, while the pages and the sheet still exist.
        Default();
        for (CPropertyPage* p : pages_) delete p;
        *gone_ = true;
        // This has to be the last statement: the flag is reached through a member, so it is set
        // before, and no member may be touched afterwards.
        delete this;
    }
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map(CPropertySheet::GetMessageMap(),
                                    {OnMessage(WM_CREATE, &SelfDeletingSheet::OnCreate),
                                     OnMessage(WM_DESTROY, &SelfDeletingSheet::OnDestroy)});
        return map;
    }
    std::vector<CPropertyPage*> pages_;

private:
    bool* gone_;
};

TEST_F(SheetTest, AModelessSheetTakesTheKeyboardAndDeletesItselfAndItsPages) {
    bool gone = false;
    auto* sheet = new SelfDeletingSheet(Frame(), &gone);
    ASSERT_TRUE(sheet->Create(Frame()));
    // The handle is kept in a local because the sheet pointer is dangling once Escape has
    // destroyed the window.
    HWND h = sheet->m_hWnd;
    EXPECT_EQ(GetDlgItem(h, ID_APPLY_NOW), nullptr);  // a modeless sheet gets no buttons
    sheet->SetActiveWindow();
    HWND edit1 = GetDlgItem(sheet->GetPage(0)->m_hWnd, IDC_PAGE_EDIT);
    SetFocus(edit1);
    // Ctrl+Tab: the next page; Tab from its edit to the sheet's button and round again.
    PostKeyEvent(VK_CONTROL, TRUE);
    // Tab is posted between Control down and Control up, so the sheet sees Ctrl+Tab when the queue
    // is run, and goes from page 0 to page 1.
    PressKey(VK_TAB);
    PostKeyEvent(VK_CONTROL, FALSE);
    qvtest::RunUntilIdle();
    ASSERT_EQ(sheet->GetActiveIndex(), 1);
    HWND edit2 = GetDlgItem(sheet->GetPage(1)->m_hWnd, IDC_PAGE_EDIT);
    // Focus is put in the second page's edit explicitly, so the Tab order below starts from a
    // known control.
    SetFocus(edit2);
    PressKey(VK_TAB);
    qvtest::RunUntilIdle();
    EXPECT_EQ(GetFocus(), GetDlgItem(h, IDOK));
    PressKey(VK_TAB);
    qvtest::RunUntilIdle();
    EXPECT_EQ(GetFocus(), edit2);
    // Escape: IDCANCEL to the sheet, whose modeless Cancel destroys it.
    PressKey(VK_ESCAPE);
    qvtest::RunUntilIdle();
    // The local flag and the saved handle are all that may be used from here on.
    EXPECT_TRUE(gone);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(SheetTest, LooksAsTheReference) {
    CPropertySheet sheet("Settings", Frame());
    AddPages(sheet);
    Raster shot;
    sandbox_.User().WhenDialog("Settings", [&](HWND h) {
        qvtest::ClickSheetTab(h, 1);
        // The picture is taken inside the callback because the window exists only while DoModal
        // runs; the comparison needs just the copy.
        shot = Render(h);
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    sheet.DoModal();
    ExpectMatchesReference(shot, "property_sheet");
}

}  // namespace
