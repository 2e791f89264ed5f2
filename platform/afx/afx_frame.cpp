// CFrameWnd (see afx_frame.h): loading from a resource id, the view, the command route, the menu
// update pass, the status prompts, the layout of bars and view, the close, and the shell's DDE.
#include "platform/afx/afx_frame.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_bars.h"
#include "platform/afx/afx_cmdui.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/dde/dde.h"
#include "platform/kernel/memory.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/user/cursor.h"
#include "platform/user/icon.h"

namespace afx_internal {

std::set<const CFrameWnd*>& LiveFrames() {
    static auto* frames = new std::set<const CFrameWnd*>;
    return *frames;
}

bool IsLiveFrame(const CFrameWnd* frame) {
    return LiveFrames().count(frame) != 0;
}

}  // namespace afx_internal

namespace {

// The update pass over one pop-up: each command item's handler, or its state by the route.
void UpdatePopup(CFrameWnd* frame, HMENU popup) {
    CMenu* menu = CMenu::FromHandle(popup);
    CCmdUI state;
    state.m_pMenu = menu;
    state.m_nIndexMax = menu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = menu->GetMenuItemID(state.m_nIndex);
        if (state.m_nID == 0 || state.m_nID == 0xFFFF) continue;  // separators and pop-ups
        state.DoUpdate(frame, TRUE);
        // A handler that added or removed items moved m_nIndex itself; the count follows.
        state.m_nIndexMax = menu->GetMenuItemCount();
    }
}

std::string FirstPart(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

}  // namespace

CFrameWnd::~CFrameWnd() {
    afx_internal::LiveFrames().erase(this);
}

const MessageMap& CFrameWnd::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CFrameWnd::OnCreate),
                                    OnMessage(WM_CLOSE, &CFrameWnd::OnClose),
                                    OnMessage(WM_SIZE, &CFrameWnd::OnSize),
                                    OnMessage(WM_SETFOCUS, &CFrameWnd::OnSetFocus),
                                    OnMessage(WM_INITMENU, &CFrameWnd::OnInitMenu),
                                    OnMessage(WM_INITMENUPOPUP, &CFrameWnd::OnInitMenuPopup),
                                    OnMessage(WM_MENUSELECT, &CFrameWnd::OnMenuSelect),
                                    OnMessage(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString),
                                    OnMessage(WM_DDE_INITIATE, &CFrameWnd::OnDDEInitiate),
                                    OnMessage(WM_DDE_EXECUTE, &CFrameWnd::OnDDEExecute),
                                    OnMessage(WM_DDE_TERMINATE, &CFrameWnd::OnDDETerminate),
                                });
    return map;
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
    afx_internal::LiveFrames().insert(this);
    LPCSTR resource = MAKEINTRESOURCE(static_cast<WORD>(id));
    std::string title = FirstPart(AfxLoadString(id));
    HICON icon = LoadIcon(AfxGetInstanceHandle(), resource);
    LPCSTR cls = AfxRegisterWndClass(
        CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
        reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1)), icon);
    HMENU menu = ::LoadMenu(AfxGetInstanceHandle(), resource);
    m_hAccelTable = LoadAccelerators(AfxGetInstanceHandle(), resource);
    if (!CreateEx(0, cls, title.c_str(), style & ~FWS_ADDTOTITLE, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, menu, context)) {
        if (menu && IsMenu(menu)) DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

LRESULT CFrameWnd::OnCreate(WPARAM, LPARAM lParam) {
    if (Default() == -1) return -1;
    auto* cs = LParamToPtr<CREATESTRUCT>(lParam);
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (!OnCreateClient(cs, context)) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
    if (!context || !context->m_pNewViewClass) return TRUE;
    CWnd* view = CreateView(context, AFX_IDW_PANE_FIRST);
    if (!view) return FALSE;
    if (auto* v = dynamic_cast<CView*>(view)) SetActiveView(v, FALSE);
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    CObject* made = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(made);
    if (!view) {
        delete made;
        return nullptr;
    }
    RECT r{0, 0, 0, 0};
    // A view whose window is refused deletes itself when the window goes.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this, id, context))
        return nullptr;
    return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL) {
    m_pViewActive = view;
}

CDocument* CFrameWnd::GetActiveDocument() const {
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // The active view (which offers the command to its document), the frame, the application.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable)
        return TranslateAccelerator(m_hWnd, m_hAccelTable, msg) != 0;
    return FALSE;
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}

void CFrameWnd::AddControlBar(CControlBar* bar) {
    if (std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end()) m_bars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar) {
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    int top = client.top, bottom = client.bottom;
    // A bar's own visibility counts, not its frame's: a frame lays out its bars before it shows.
    auto shown = [](const CControlBar* bar) { return (bar->GetStyle() & WS_VISIBLE) != 0; };
    for (CControlBar* bar : m_bars) {
        if (!bar->m_hWnd || !shown(bar) || !(bar->GetBarStyle() & CBRS_ALIGN_TOP)) continue;
        int h = bar->CalcFixedLayout(TRUE, TRUE).cy;
        bar->SetWindowPos(nullptr, client.left, top, client.Width(), h,
                          SWP_NOZORDER | SWP_NOACTIVATE);
        top += h;
    }
    for (CControlBar* bar : m_bars) {
        if (!bar->m_hWnd || !shown(bar) || !(bar->GetBarStyle() & CBRS_ALIGN_BOTTOM)) continue;
        int h = bar->CalcFixedLayout(TRUE, TRUE).cy;
        bottom -= h;
        bar->SetWindowPos(nullptr, client.left, bottom, client.Width(), h,
                          SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (HWND view = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
        ::SetWindowPos(view, nullptr, client.left, top, client.Width(), std::max(0, bottom - top),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CFrameWnd::OnSize() {
    Default();
    RecalcLayout();
}

void CFrameWnd::OnSetFocus() {
    if (m_pViewActive && m_pViewActive->IsWindowVisible())
        m_pViewActive->SetFocus();
    else
        Default();
}

CWnd* CFrameWnd::GetMessageBar() const {
    return FromHandle(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR));
}

void CFrameWnd::SetMessageText(LPCSTR text) {
    SendMessage(WM_SETMESSAGESTRING, 0, LParamOf(text));
}

void CFrameWnd::SetMessageText(UINT id) {
    SendMessage(WM_SETMESSAGESTRING, id, 0);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    CWnd* bar = GetMessageBar();
    if (!bar) return 0;
    std::string text;
    if (wParam) {
        text = AfxLoadString(wParam);  // the idle prompt included: empty when the program has none
    } else if (const char* p = LParamToPtr<const char>(lParam)) {
        text = p;
    }
    bar->SetWindowText(text.c_str());
    bar->UpdateWindow();
    return 0;
}

LRESULT CFrameWnd::OnInitMenu(WPARAM wParam, LPARAM) {
    Default();
    // A key that chooses a menu command (an accelerator) brings WM_INITMENU alone: the item
    // states follow the update handlers before the layer looks at them.
    HMENU bar = HandleFromWord<HMENU>(wParam);
    if (bar != ::GetMenu(m_hWnd)) return 0;
    int n = GetMenuItemCount(bar);
    for (int i = 0; i < n; ++i) {
        if (HMENU popup = GetSubMenu(bar, i)) UpdatePopup(this, popup);
    }
    return 0;
}

LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam) {
    Default();
    if (HIWORD(static_cast<DWORD>(lParam))) return 0;  // the system menu is not touched
    UpdatePopup(this, HandleFromWord<HMENU>(wParam));
    return 0;
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
    WORD flags = LOWORD(static_cast<DWORD>(lParam));
    WORD menu = HIWORD(static_cast<DWORD>(lParam));
    UINT id;
    if (flags == 0xFFFF && menu == 0)
        id = AFX_IDS_IDLEMESSAGE;  // the menu closed
    else if (flags & (MF_SEPARATOR | MF_POPUP | MF_SYSMENU) || wParam >= 0xF000)
        id = 0;
    else
        id = wParam;
    m_nIDTracking = id == AFX_IDS_IDLEMESSAGE ? 0 : id;
    if (id)
        SendMessage(WM_SETMESSAGESTRING, id, 0);
    else
        SendMessage(WM_SETMESSAGESTRING, 0, LParamOf(""));
    return 0;
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this)) return;  // Cancel: the frame stays
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this && !AfxOleCanExitApp()) {
        // Automation clients hold objects: the document closes (emptied, and kept with this frame
        // and its view, so that the clients' objects stay valid), the main window hides, and the
        // program goes on serving them; the last release ends it.
        if (doc) doc->OnCloseDocument();
        AfxOleSetUserCtrl(FALSE);
        ShowWindow(SW_HIDE);
        return;
    }
    if (doc && doc->m_bAutoDelete) {
        // The document's close destroys its frames, this one included.
        doc->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

LRESULT CFrameWnd::OnDDEInitiate(WPARAM wParam, LPARAM lParam) {
    CWinApp* app = AfxGetApp();
    ATOM service = LOWORD(static_cast<DWORD>(lParam)), topic = HIWORD(static_cast<DWORD>(lParam));
    if (app && app->m_atomApp && service == app->m_atomApp && topic == app->m_atomSystemTopic) {
        ::SendMessage(HwndFromWord(wParam), WM_DDE_ACK, WordFromHwnd(m_hWnd),
                      MAKELPARAM(GlobalAddAtom(app->m_pszExeName), GlobalAddAtom("system")));
    }
    return 0;
}

LRESULT CFrameWnd::OnDDEExecute(WPARAM wParam, LPARAM lParam) {
    HWND client = HwndFromWord(wParam);
    HGLOBAL commands = HandleFromWord<HGLOBAL>(HIWORD(static_cast<DWORD>(lParam)));
    std::string text;
    if (const char* p = static_cast<const char*>(GlobalLock(commands))) {
        text.assign(p, GlobalSize(commands));
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    }
    GlobalUnlock(commands);
    // Always a positive acknowledgement: what the command did is the program's business.
    ::PostMessage(client, WM_DDE_ACK, WordFromHwnd(m_hWnd),
                  MAKELPARAM(DDE_FACK, WordFromHandle(commands)));
    if (!IsWindowOfThisProcess(client)) GlobalFree(commands);  // our copy; the client frees its own
    if (CWinApp* app = AfxGetApp()) app->OnDDECommand(text.c_str());
    return 0;
}

LRESULT CFrameWnd::OnDDETerminate(WPARAM wParam, LPARAM) {
    ::PostMessage(HwndFromWord(wParam), WM_DDE_TERMINATE, WordFromHwnd(m_hWnd), 0);
    return 0;
}
