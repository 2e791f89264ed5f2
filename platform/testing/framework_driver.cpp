// The framework's loop and clicks for tests (see framework_driver.h).
#include "platform/testing/framework_driver.h"

#include <gtest/gtest.h>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_bars.h"
#include "platform/afx/afx_sheet.h"

namespace qvtest {
namespace {

// A loop that keeps finding work after this many rounds is a fault in the code under test (a
// window that never validates itself, a message that posts itself again).
constexpr int kMostRounds = 10000;

void Click(HWND hwnd, const RECT& r) {
    LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                           static_cast<WORD>((r.top + r.bottom) / 2));
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (IsWindow(hwnd)) SendMessage(hwnd, WM_LBUTTONUP, 0, at);
}

}  // namespace

void RunUntilIdle() {
    int work = 0;
    for (;;) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (m.message == WM_QUIT) return;
            if (++work > kMostRounds) {
                ADD_FAILURE() << "RunUntilIdle: still messages after " << kMostRounds;
                return;
            }
            if (CWinApp* app = AfxGetApp()) {
                app->PumpMessage();
            } else if (GetMessage(&m, nullptr, 0, 0)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        if (CWinApp* app = AfxGetApp()) {
            for (LONG n = 0; app->OnIdle(n); ++n) {
            }
        }
        if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) return;
    }
}

void ClickSheetTab(HWND sheet, int index) {
    HWND tabs = GetDlgItem(sheet, AFX_IDC_TAB_CONTROL);
    RECT r{};
    ASSERT_NE(tabs, nullptr) << "no tab row in the sheet";
    ASSERT_TRUE(SendMessage(tabs, AFX_TCM_GETITEMRECT, static_cast<WPARAM>(index), &r))
        << "no tab " << index;
    Click(tabs, r);
}

void ClickToolBarButton(HWND bar, UINT id) {
    auto* toolBar = dynamic_cast<CToolBar*>(CWnd::FromHandlePermanent(bar));
    ASSERT_NE(toolBar, nullptr) << "not a tool bar";
    int index = toolBar->CommandToIndex(id);
    ASSERT_GE(index, 0) << "no button " << id << " on the tool bar";
    RECT r;
    toolBar->GetItemRect(index, &r);
    Click(bar, r);
}

}  // namespace qvtest
