// CWnd: objects in place from the first message, message maps through the class chain, commands
// and notifications, Default(), subclassing, and temporary objects from FromHandle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/afx_wnd.h"
#include "platform/testing/virtual_clock.h"

namespace {

class CBase : public CWnd {
public:
    std::vector<std::string> log;
    void OnDestroyBase() { log.push_back("base destroy"); }
    LRESULT OnUser(WPARAM wp, LPARAM) {
        log.push_back("base user");
        return wp * 2;
    }
    const MessageMap& GetMessageMap() const override {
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
    LRESULT OnNcCreate(WPARAM, LPARAM) {
        sawNcCreate = true;
        return Default();
    }
    LRESULT OnUser(WPARAM, LPARAM) {
        log.push_back("derived user");
        return Default();
    }
    void OnOk() { log.push_back("ok"); }
    void OnListDblClk() { log.push_back("dblclk 2000"); }
    const MessageMap& GetMessageMap() const override {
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
        CWnd::DeleteTempMap();
        ResetWindowManager();
    }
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
    HWND h = w.m_hWnd;
    w.DestroyWindow();
    EXPECT_EQ(w.log, (std::vector<std::string>{"base user", "derived user", "base destroy"}));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(AfxWndTest, CommandsAndNotificationsAreRouted) {
    CDerived w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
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
        w.log.clear();
        BOOL handled = w.OnCommand(c.id, MAKELPARAM(c.control, c.code));
        EXPECT_EQ(handled != 0, c.expected != nullptr) << c.id << "/" << c.code;
        if (c.expected) {
            ASSERT_EQ(w.log.size(), 1u);
            EXPECT_EQ(w.log[0], c.expected);
        }
    }
}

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
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    CWnd::DeleteTempMap();
    {
        CBase w;
        ASSERT_TRUE(w.SubclassWindow(h));
        EXPECT_EQ(::SendMessage(h, WM_USER + 5, 0, 0), 0);
        EXPECT_EQ(::SendMessage(h, WM_USER, 4, 0), 8);  // the map's entry wins
        EXPECT_EQ(w.UnsubclassWindow(), h);
    }
    EXPECT_EQ(::SendMessage(h, WM_USER, 4, 0), 7);  // the old procedure again
}

}  // namespace
