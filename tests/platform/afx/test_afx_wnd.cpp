// CWnd: objects in place from the first message, message maps through the class chain, commands
// and notifications, Default(), subclassing, and temporary objects from FromHandle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/afx_ctrl.h"
#include "platform/afx/afx_wnd.h"
#include "platform/testing/virtual_clock.h"
#include "platform/user/cursor.h"

namespace {

// The derived class writes to the same log, so the order of its entries shows which class's
// handler took each message.
class CBase : public CWnd {
public:
    std::vector<std::string> log;
    void OnDestroyBase() { log.push_back("base destroy"); }
    LRESULT OnUser(WPARAM wp, LPARAM) {
        log.push_back("base user");
        // Doubling wParam gives an answer that neither DefWindowProc (0) nor PlainProc (7) gives:
        // 21 comes back as 42, 4 as 8.
        return wp * 2;
    }
    const MessageMap& GetMessageMap() const override {
        // Built on the first call and shared by all objects of the class. The first argument is
        // the parent map, where the search goes on when a message has no entry here; leaving it
        // out of the chain would lose the inherited handlers.
        static const MessageMap map(CWnd::GetMessageMap(),
                                    {
                                        OnMessage(WM_DESTROY, &CBase::OnDestroyBase),
                                        OnMessage(WM_USER, &CBase::OnUser),
                                    });
        return map;
    }
};

class CDerived : public CBase {
public:
    bool sawNcCreate = false;
    // WM_NCCREATE must be passed on: a zero answer makes the window's creation fail, and the
    // default handling is what stores the title the test reads back.
    LRESULT OnNcCreate(WPARAM, LPARAM) {
        sawNcCreate = true;
        return Default();
    }
    // Hides the base's OnUser rather than overriding it, and is mapped to WM_USER + 1. WM_USER
    // itself still runs CBase::OnUser, because the base map holds a pointer to that very method.
    LRESULT OnUser(WPARAM, LPARAM) {
        log.push_back("derived user");
        return Default();
    }
    void OnOk() { log.push_back("ok"); }
    void OnListDblClk() { log.push_back("dblclk 2000"); }
    const MessageMap& GetMessageMap() const override {
        // The OnNotify entry takes control id 2000 with notification code 2 only; both have to
        // match. WM_USER and WM_DESTROY are left out on purpose of the lookup: they are found in
        // CBase's map.
        static const MessageMap map(CBase::GetMessageMap(),
                                    {
                                        OnMessage(WM_NCCREATE, &CDerived::OnNcCreate),
                                        OnMessage(WM_USER + 1, &CDerived::OnUser),
                                        OnCommand(IDOK, &CDerived::OnOk),
                                        OnNotify(2000, 2, &CDerived::OnListDblClk),
                                    });
        return map;
    }
};

class AfxWndTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWindowManager(); }
    void TearDown() override {
        // Temporary objects go before the window manager is reset, so that none is left holding
        // the handle of a window that no longer exists.
        CWnd::DeleteTempMap();
        ResetWindowManager();
    }
    // A member, so it is constructed before SetUp and destroyed after TearDown: the clock is in
    // place for the whole life of the test's windows.
    qvtest::VirtualClock clock_;
};

TEST_F(AfxWndTest, MessageMapsAreLookedUpThroughTheClassChain) {
    CDerived w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_TRUE(w.sawNcCreate);  // in place from the first messages
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    char text[8];
    w.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "w");                    // Default() gave WM_NCCREATE to DefWindowProc
    EXPECT_EQ(w.SendMessage(WM_USER, 21), 42);  // the base's entry
    EXPECT_EQ(w.SendMessage(WM_USER + 1), 0);   // derived entry, Default() to DefWindowProc
    // Kept aside because m_hWnd is null once the window is destroyed, and the last check needs the
    // old handle.
    HWND h = w.m_hWnd;
    w.DestroyWindow();
    // CDerived has no WM_DESTROY entry, so "base destroy" shows that the search climbs to the
    // parent map during destruction too.
    EXPECT_EQ(w.log, (std::vector<std::string>{"base user", "derived user", "base destroy"}));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(AfxWndTest, CommandsAndNotificationsAreRouted) {
    CDerived w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // One WM_COMMAND: the id goes in wParam, the control in the low word of lParam and the code in
    // its high word. The third row, for example, sends 0x00050077.
    struct Case {
        WPARAM id;
        WORD control;
        WORD code;
        const char* expected;  // null: not handled
    } cases[] = {
        {IDOK, 0, 0, "ok"},        // a menu command
        {IDOK, 0x77, 0, "ok"},     // a button's BN_CLICKED
        {IDOK, 0x77, 5, nullptr},  // another notification of that control
        {2000, 0x78, 2, "dblclk 2000"},
        {2000, 0x78, 1, nullptr},
        {2001, 0x78, 2, nullptr},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so that the size check below counts the entries of this command
        // alone.
        w.log.clear();
        BOOL handled = w.OnCommand(c.id, MAKELPARAM(c.control, c.code));
        // A row with a null text must be answered with zero: {2000, 0x78, 1} fails on the code,
        // {2001, 0x78, 2} on the id.
        EXPECT_EQ(handled != 0, c.expected != nullptr) << c.id << "/" << c.code;
        if (c.expected) {
            ASSERT_EQ(w.log.size(), 1u);
            EXPECT_EQ(w.log[0], c.expected);
        }
    }
}

// Its 7 for WM_USER differs from CBase's doubled wParam (4 gives 8), so the answer tells which of
// the two procedures was reached.
LRESULT CALLBACK PlainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER) return 7;
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(AfxWndTest, SubclassedWindowsPassDefaultToTheirOldProcedure) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);
    HWND h = CreateWindow("Plain", "p", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CWnd* temp = CWnd::FromHandle(h);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandle(h), temp);  // the same temporary until idle
    // The temporary is known to FromHandle only; the permanent lookup finds just objects that were
    // created with or attached to the window.
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    // Drops the temporary before the window gets an object of its own; temp must not be used from
    // here on.
    CWnd::DeleteTempMap();
    {
        CBase w;
        ASSERT_TRUE(w.SubclassWindow(h));
        // No map has an entry for this message, so it goes through the old procedure, PlainProc,
        // and from there to DefWindowProc, which answers 0.
        EXPECT_EQ(::SendMessage(h, WM_USER + 5, 0, 0), 0);
        EXPECT_EQ(::SendMessage(h, WM_USER, 4, 0), 8);  // the map's entry wins
        // Detached before w leaves its scope, so the window outlives the object and goes back to
        // PlainProc.
        EXPECT_EQ(w.UnsubclassWindow(), h);
    }
    EXPECT_EQ(::SendMessage(h, WM_USER, 4, 0), 7);  // the old procedure again
}

// An object deleted inside its own WM_DESTROY handler: the framework touches it no more, and the
// window's remaining messages (its children's destruction, its own WM_NCDESTROY) go on.
class CDeletedInDestroy : public CWnd {
public:
    // The flag belongs to the caller and has to outlive the object, since the destructor writes to
    // it.
    explicit CDeletedInDestroy(bool* gone) : gone_(gone) {}
    ~CDeletedInDestroy() override { *gone_ = true; }
    // Requires an object made with new, and nothing may use a member after this call returns.
    void OnDestroy() { delete this; }
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map(CWnd::GetMessageMap(),
                                    {OnMessage(WM_DESTROY, &CDeletedInDestroy::OnDestroy)});
        return map;
    }

private:
    bool* gone_;
};

// A child whose object records the messages that reach it, also after its parent's object went.
class CRecordingChild : public CWnd {
public:
    std::vector<UINT> seen;
    // Records before dispatching, so messages without a map entry are seen as well.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(AfxWndTest, AnObjectDeletedInItsOwnHandlerIsNotTouchedAgain) {
    bool gone = false;
    // Never deleted by the test: the WM_DESTROY handler does that, and a second delete would free
    // it twice.
    auto* w = new CDeletedInDestroy(&gone);
    ASSERT_TRUE(w->CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // Read while the object exists; after the destruction w dangles and only the handle may be
    // used.
    HWND h = w->m_hWnd;
    CRecordingChild child;
    // A parent gets WM_DESTROY before its children do, so this child's last messages arrive when
    // the parent's object is already gone.
    ASSERT_TRUE(child.CreateEx(0, nullptr, "c", WS_CHILD, 0, 0, 5, 5, h, nullptr));
    ::DestroyWindow(h);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(child.m_hWnd, nullptr);  // the child's messages still reached its own object
    EXPECT_NE(std::find(child.seen.begin(), child.seen.end(), WM_NCDESTROY), child.seen.end());
}

// A list box class that draws, measures, compares and deletes its items itself.
class COwnList : public CListBox {
public:
    std::vector<std::string> log;
    void DrawItem(DRAWITEMSTRUCT* d) override {
        log.push_back("draw " + std::to_string(d->itemID));
    }
    // The -1 has to come back unchanged as the result of the parent's SendMessage.
    int CompareItem(COMPAREITEMSTRUCT*) override {
        log.push_back("compare");
        return -1;
    }
    void DeleteItem(DELETEITEMSTRUCT* d) override {
        log.push_back("delete " + std::to_string(d->itemID));
    }
};

// Both handlers write the same word, so the number of entries shows how many messages the
// control's object left to the parent.
class CParentWindow : public CWnd {
public:
    std::vector<std::string> log;
    LRESULT OnOwnerDraw(WPARAM, LPARAM) {
        log.push_back("parent");
        return TRUE;
    }
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map(CWnd::GetMessageMap(),
                                    {
                                        OnMessage(WM_DRAWITEM, &CParentWindow::OnOwnerDraw),
                                        OnMessage(WM_MEASUREITEM, &CParentWindow::OnOwnerDraw),
                                    });
        return map;
    }
};

TEST_F(AfxWndTest, OwnerDrawMessagesGoToTheControlsObjectFirst) {
    CParentWindow parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    // The id 7 is the one the structures below carry as their control id.
    HWND list = CreateWindow("LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                             100, 100, parent.m_hWnd, HandleFromWord<HMENU>(7), nullptr, nullptr);
    COwnList own;
    ASSERT_TRUE(own.SubclassWindow(list));
    parent.log.clear();  // the list's own measuring at its creation
    // Item 3 here and item 4 in the delete structure are different, so each line of the log can be
    // traced to its message.
    DRAWITEMSTRUCT dis{ODT_LISTBOX, 7, 3, ODA_DRAWENTIRE, 0, list, nullptr, {}, 0};
    COMPAREITEMSTRUCT cis{ODT_LISTBOX, 7, list, 0, 0, 1, 0};
    DELETEITEMSTRUCT del{ODT_LISTBOX, 7, 4, list, 0};
    // Unlike the other three, this structure has no window handle, only the control's type and id.
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, 7, 0, 0, 0, 0};
    EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 7, LParamOf(&dis)), TRUE);
    EXPECT_EQ(parent.SendMessage(WM_COMPAREITEM, 7, LParamOf(&cis)), -1);
    parent.SendMessage(WM_DELETEITEM, 7, LParamOf(&del));
    // The class measures nothing itself: the parent's handler gets that one.
    parent.SendMessage(WM_MEASUREITEM, 7, LParamOf(&mis));
    EXPECT_EQ(own.log, (std::vector<std::string>{"draw 3", "compare", "delete 4"}));
    EXPECT_EQ(parent.log, (std::vector<std::string>{"parent"}));
}

TEST_F(AfxWndTest, OwnersDescendantsAndTheWaitCursor) {
    CWnd top;
    CRecordingChild middle, leaf;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(middle.CreateEx(0, nullptr, "m", WS_CHILD, 0, 0, 50, 50, top.m_hWnd,
                                HandleFromWord<HMENU>(1)));
    ASSERT_TRUE(leaf.CreateEx(0, nullptr, "l", WS_CHILD, 0, 0, 5, 5, middle.m_hWnd,
                              HandleFromWord<HMENU>(2)));
    // Climbs two levels, from leaf through middle to top.
    EXPECT_EQ(leaf.GetTopLevelParent(), &top);
    // Without an owner set, the parent answers. SetOwner below changes only that answer: leaf
    // stays a child window of middle, and is still found there by its id.
    EXPECT_EQ(leaf.GetOwner(), &middle);
    leaf.SetOwner(&top);
    EXPECT_EQ(leaf.GetOwner(), &top);
    EXPECT_EQ(top.GetDescendantWindow(2), &leaf);
    EXPECT_EQ(top.GetDescendantWindow(9), nullptr);
    // Goes to all levels by default, so middle and leaf each see it once.
    top.SendMessageToDescendants(WM_USER + 3);
    top.SendMessageToDescendants(WM_USER + 4, 0, 0, FALSE);  // the children only
    auto count = [](const CRecordingChild& c, UINT msg) {
        return std::count(c.seen.begin(), c.seen.end(), msg);
    };
    EXPECT_EQ(count(middle, WM_USER + 3), 1);
    EXPECT_EQ(count(leaf, WM_USER + 3), 1);
    EXPECT_EQ(count(middle, WM_USER + 4), 1);
    EXPECT_EQ(count(leaf, WM_USER + 4), 0);
    CCmdTarget target;
    EXPECT_EQ(AfxGetWaitCursorCount(), 0);
    // The count is shared by all targets: 1 here, 2 inside the nested object's scope, and 1 again
    // when its destructor has run, so the wait cursor stays.
    target.BeginWaitCursor();
    {
        CWaitCursor nested;
        EXPECT_EQ(AfxGetWaitCursorCount(), 2);
    }
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    // Puts a different cursor up, so that the next check can pass only if WM_SETCURSOR brings the
    // wait cursor back.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    leaf.SendMessage(WM_SETCURSOR, WordFromHwnd(leaf.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));  // WM_SETCURSOR keeps it
    target.EndWaitCursor();
    EXPECT_EQ(AfxGetWaitCursorCount(), 0);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace
