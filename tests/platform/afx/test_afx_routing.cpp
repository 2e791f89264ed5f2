// Command routing and the update of user-interface items: which target's handler a command
// reaches from a menu, an accelerator, a tool bar and a modeless dialog; commands their update
// handler disables are dropped; extended handlers pass commands on; range handlers get their id;
// a pop-up's items and a tool bar's buttons show the states the route gives them.
#include <gtest/gtest.h>

#include "platform/afx/afx_dialog.h"
#include "platform/user/menu.h"
#include "tests/platform/afx/test_app_fixture.h"

using namespace afxtest;

namespace {

class RoutingTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        Events().clear();
    }
    // A tool bar in the frame with a button for each command, laid out by the frame.
    CToolBar& Bar() {
        if (!bar_.m_hWnd) {
            static const UINT ids[] = {ID_ROUTE_VIEW, ID_SEPARATOR,  ID_ROUTE_DISABLED,
                                       ID_ROUTE_APP,  ID_ROUTE_NONE, ID_ROUTE_CHECKED};
            EXPECT_TRUE(bar_.Create(Frame()));
            EXPECT_TRUE(bar_.LoadBitmap(IDB_TESTTOOLBAR));
            bar_.SetButtons(ids, 6);
            Frame()->RecalcLayout();
        }
        return bar_;
    }
    CToolBar bar_;
};

struct RouteCase {
    UINT id;
    std::vector<std::string> ran;
};

const RouteCase kRoutes[] = {
    {ID_ROUTE_VIEW, {"view ROUTE_VIEW"}},
    {ID_ROUTE_DOC, {"doc ROUTE_DOC"}},
    {ID_ROUTE_FRAME, {"frame ROUTE_FRAME"}},
    {ID_ROUTE_APP, {"app ROUTE_APP"}},
    {ID_ROUTE_VIEW_AND_DOC, {"view ROUTE_VIEW_AND_DOC"}},  // the view before its document
    {ID_ROUTE_NONE, {}},
    // FALSE from an extended handler goes on to the next target, never to the base map's entry.
    {ID_ROUTE_EX, {"view extended 32807", "frame extended", "app extended 32807"}},
    {ID_ROUTE_RANGE_FIRST, {"view range 32810"}},
    {32811, {"view range 32811"}},
    {ID_ROUTE_RANGE_LAST, {"view range 32812"}},
    {ID_ROUTE_DISABLED, {}},  // its update handler disables it: dropped
};

TEST_F(RoutingTest, MenuCommandsReachTheFirstTargetOnTheRouteWithAHandler) {
    for (const RouteCase& c : kRoutes) {
        SCOPED_TRACE(c.id);
        Events().clear();
        Frame()->SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(Events(), c.ran);
    }
}

TEST_F(RoutingTest, AcceleratorsRouteAsMenusDoAndDropDisabledCommands) {
    const struct {
        UINT key;
        std::vector<std::string> ran;
    } cases[] = {
        {0x74, {"view ROUTE_VIEW"}},  // F5
        {0x76, {"app ROUTE_APP"}},    // F7
        {0x75, {}},                   // F6: ID_ROUTE_DISABLED
    };
    Frame()->SetFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Events().clear();
        PressKey(c.key);
        qvtest::RunUntilIdle();
        EXPECT_EQ(Events(), c.ran);
    }
}

TEST_F(RoutingTest, ToolBarButtonsRouteTheirCommandsAndFollowTheUpdateRule) {
    CToolBar& bar = Bar();
    // Before any idle update the buttons are all enabled; the disabled command is still dropped.
    qvtest::ClickToolBarButton(bar.m_hWnd, ID_ROUTE_DISABLED);
    EXPECT_TRUE(Events().empty());
    qvtest::ClickToolBarButton(bar.m_hWnd, ID_ROUTE_VIEW);
    EXPECT_EQ(Events(), (std::vector<std::string>{"view ROUTE_VIEW"}));

    qvtest::RunUntilIdle();
    auto style = [&](UINT id) { return bar.GetButtonStyle(bar.CommandToIndex(id)); };
    EXPECT_EQ(style(ID_ROUTE_VIEW) & TBBS_DISABLED, 0u);
    EXPECT_EQ(style(ID_ROUTE_APP) & TBBS_DISABLED, 0u);
    EXPECT_NE(style(ID_ROUTE_DISABLED) & TBBS_DISABLED, 0u);
    EXPECT_NE(style(ID_ROUTE_NONE) & TBBS_DISABLED, 0u);  // no handler anywhere
    EXPECT_NE(style(ID_ROUTE_CHECKED) & TBBS_CHECKED, 0u);

    Events().clear();
    qvtest::ClickToolBarButton(bar.m_hWnd, ID_ROUTE_NONE);  // disabled: no press, no command
    qvtest::ClickToolBarButton(bar.m_hWnd, ID_ROUTE_APP);
    EXPECT_EQ(Events(), (std::vector<std::string>{"app ROUTE_APP"}));
    EXPECT_EQ(bar.CommandToIndex(ID_ROUTE_VIEW), 0);
    EXPECT_EQ(bar.CommandToIndex(ID_ROUTE_DISABLED), 2);
    EXPECT_EQ(bar.CommandToIndex(ID_FILE_SAVE), -1);
}

TEST_F(RoutingTest, AModelessDialogPassesUnhandledMenuCommandsToItsOwnersRoute) {
    auto* tool = new CDialog(IDD_TOOLWINDOW, Frame());
    ASSERT_TRUE(tool->Create(IDD_TOOLWINDOW, Frame()));
    for (const RouteCase& c : kRoutes) {
        SCOPED_TRACE(c.id);
        Events().clear();
        tool->SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(Events(), c.ran);
    }
    // A control's notification is the dialog's own: it goes no further.
    Events().clear();
    tool->SendMessage(WM_COMMAND, ID_ROUTE_VIEW,
                      MAKELPARAM(WordFromHwnd(::GetDlgItem(tool->m_hWnd, IDC_PUSH)), EN_CHANGE));
    EXPECT_TRUE(Events().empty());
    tool->DestroyWindow();
    delete tool;
}

TEST_F(RoutingTest, APopupShowsTheStatesItsHandlersGive) {
    sandbox_.User().DismissMenu();
    ASSERT_TRUE(MenuBarMnemonic(Frame()->m_hWnd, 'r'));
    HMENU route = GetSubMenu(::GetMenu(Frame()->m_hWnd), 1);
    const struct {
        UINT id;
        UINT state;
    } expected[] = {
        {ID_ROUTE_VIEW, 0},
        {ID_ROUTE_DOC, 0},
        {ID_ROUTE_FRAME, 0},
        {ID_ROUTE_APP, 0},
        {ID_ROUTE_EX, 0},
        {ID_ROUTE_RANGE_LAST, 0},
        {ID_ROUTE_NONE, MF_GRAYED},  // no update handler and no command handler
        {ID_ROUTE_DISABLED, MF_GRAYED},
        {ID_ROUTE_CHECKED, MF_CHECKED},  // an update handler only: what it gave
    };
    for (const auto& e : expected)
        EXPECT_EQ(GetMenuState(route, e.id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), e.state)
            << e.id;
    // The system menu is not touched by the update pass.
    sandbox_.User().DismissMenu();
    SystemMenuOpen(Frame()->m_hWnd);  // dismissed: nothing chosen
    HMENU system = ::GetSystemMenu(Frame()->m_hWnd, FALSE);
    EXPECT_EQ(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(system, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(RoutingTest, OnCmdMsgAnswersWhetherAHandlerExistsWithoutRunningIt) {
    const struct {
        UINT id;
        int code;
        bool exists;
    } cases[] = {
        {ID_ROUTE_DOC, CN_COMMAND, true},
        {ID_ROUTE_NONE, CN_COMMAND, false},
        {ID_ROUTE_EX, CN_COMMAND, true},
        {ID_ROUTE_DISABLED, CN_UPDATE_COMMAND_UI, true},
        {ID_ROUTE_VIEW, CN_UPDATE_COMMAND_UI, false},
    };
    for (const auto& c : cases) {
        AFX_CMDHANDLERINFO info;
        EXPECT_EQ(Frame()->OnCmdMsg(c.id, c.code, nullptr, &info) != 0, c.exists) << c.id;
        EXPECT_EQ(info.pTarget != nullptr, c.exists);
    }
    EXPECT_TRUE(Events().empty());
}

}  // namespace
