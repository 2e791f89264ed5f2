// The main frame's DDE (see qv_frame.h): the answers to data requests of other programs, the
// conversation that tells the Index Editor a project is closing, and the deferred request that
// starts its server when none answers. Waits for another process follow real time and pump the
// program's messages meanwhile, never spinning.
#include <algorithm>
#include <cstring>

#include "app/qv_app.h"
#include "app/qv_frame.h"
#include "platform/dde/dde.h"
#include "platform/kernel/clock.h"
#include "tfx/tfx_launch.h"

namespace {

constexpr char kIndexEditorBusy[] =
    "The Index Editor is currently busy, please close it before proceeding.";
constexpr char kProjectClosing[] = "ProjectClosing";

// Shareable, moveable, zero-filled memory holding the text and its NUL.
HGLOBAL SharedText(const std::string& text, DWORD header = 0) {
    HGLOBAL block = GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE | GMEM_ZEROINIT,
                                header + static_cast<DWORD>(text.size()) + 1);
    if (auto* p = static_cast<BYTE*>(GlobalLock(block))) {
        std::memcpy(p + header, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    return block;
}

}  // namespace

template <typename Done>
bool CQvFrame::PumpFor(DWORD ms, Done done) {
    const HWND self = m_hWnd;
    const DWORD limit = ScaleRemoteTimeout(ms);
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (!::IsWindow(self)) return false;  // the frame went, and this object with it
        if (done()) return true;
        const DWORD waited = GetTickCount() - start;
        if (waited >= limit) return true;
        WaitForOtherProcesses(limit - waited);
    }
}

LRESULT CQvFrame::OnDdeRequest(WPARAM wParam, LPARAM lParam) {
    const HWND client = HwndFromWord(static_cast<WORD>(wParam));
    const ATOM itemAtom = HIWORD(static_cast<DWORD>(lParam));
    char item[261] = {};
    GlobalGetAtomName(itemAtom, item, sizeof item);
    GlobalDeleteAtom(itemAtom);
    CQvApp* app = QvGetApp();
    const std::string text = app ? app->GetDdeItemData(item) : std::string();
    // The status word (response and release bits, no acknowledgement asked), CF_TEXT, the text.
    HGLOBAL data = SharedText(text, kDdeDataHeader);
    if (!data) return 0;
    if (auto* p = static_cast<BYTE*>(GlobalLock(data))) {
        p[0] = 0x00;
        p[1] = 0x30;
        p[2] = CF_TEXT;
        p[3] = 0;
        GlobalUnlock(data);
    }
    const ATOM answerAtom = GlobalAddAtom(item);
    if (::PostMessage(client, WM_DDE_DATA, WordFromHwnd(m_hWnd),
                      MAKELPARAM(WordFromHandle(data), answerAtom))) {
        // Another process's client got a copy of its own.
        if (!IsWindowOfThisProcess(client)) GlobalFree(data);
    } else {
        GlobalFree(data);
        GlobalDeleteAtom(answerAtom);
    }
    return 0;
}

void CQvFrame::NotifyIndexEditorClosing() {
    m_atomService = GlobalAddAtom("qvidxedt");
    const ATOM topic = GlobalAddAtom("system");
    m_bTerminatePending = TRUE;
    m_hWndIndexEditor = nullptr;
    m_extraServers.clear();
    m_bInitiating = TRUE;
    ::SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, WordFromHwnd(m_hWnd),
                  MAKELPARAM(m_atomService, topic));
    // The initiate's atoms are the client's own, done with once every window has seen them.
    GlobalDeleteAtom(m_atomService);
    GlobalDeleteAtom(topic);
    m_hCommands = SharedText(kProjectClosing);
    if (!PumpFor(1000, [this] { return m_hWndIndexEditor != nullptr; })) return;
    m_bInitiating = FALSE;
    if (m_hWndIndexEditor) {
        const HWND server = m_hWndIndexEditor;
        if (!m_hCommands || !::PostMessage(server, WM_DDE_EXECUTE, WordFromHwnd(m_hWnd),
                                           MAKELPARAM(0, WordFromHandle(m_hCommands)))) {
            if (m_hCommands) GlobalFree(m_hCommands);
            m_hCommands = nullptr;
        }
        ::PostMessage(server, WM_DDE_TERMINATE, WordFromHwnd(m_hWnd), 0);
        if (!PumpFor(1000, [this] { return !m_hCommands && !m_bTerminatePending; })) return;
    }
    EndIndexEditorConversation();
}

void CQvFrame::EndIndexEditorConversation() {
    // No answer to the execute (or no server at all): the block is still the program's.
    if (m_hCommands) GlobalFree(m_hCommands);
    m_hCommands = nullptr;
    m_bTerminatePending = FALSE;
    m_bInitiating = FALSE;
    m_hWndIndexEditor = nullptr;
    m_atomService = 0;
}

LRESULT CQvFrame::OnDdeAck(WPARAM wParam, LPARAM lParam) {
    const HWND from = HwndFromWord(static_cast<WORD>(wParam));
    const WORD low = LOWORD(static_cast<DWORD>(lParam)), high = HIWORD(static_cast<DWORD>(lParam));
    if (m_atomService && low == m_atomService && from != m_hWndIndexEditor) {
        // An answer to the initiate, with atoms of the server's for the client to release. Only
        // the first one is the conversation; any other (or a late one) is ended at once.
        GlobalDeleteAtom(low);
        GlobalDeleteAtom(high);
        if (m_bInitiating && !m_hWndIndexEditor) {
            m_hWndIndexEditor = from;
        } else {
            m_extraServers.push_back(from);
            ::PostMessage(from, WM_DDE_TERMINATE, WordFromHwnd(m_hWnd), 0);
        }
        return 0;
    }
    if (from == m_hWndIndexEditor && m_hCommands) {
        // The answer to the execute: the command block comes back to be freed.
        GlobalFree(m_hCommands);
        m_hCommands = nullptr;
        if (!(low & DDE_FACK)) AfxMessageBox(kIndexEditorBusy, MB_OK | MB_ICONSTOP);
    }
    return 0;
}

LRESULT CQvFrame::OnDdeTerminate(WPARAM wParam, LPARAM lParam) {
    const HWND from = HwndFromWord(static_cast<WORD>(wParam));
    auto extra = std::find(m_extraServers.begin(), m_extraServers.end(), from);
    if (extra != m_extraServers.end()) {
        m_extraServers.erase(extra);  // the answer to a terminate of ours
        return 0;
    }
    if (m_bTerminatePending && from == m_hWndIndexEditor) {
        m_bTerminatePending = FALSE;
        return 0;
    }
    return CFrameWndEx::OnDDETerminate(wParam, lParam);
}

void CQvFrame::PostDdeRequest(LPCSTR service, LPCSTR topic, LPCSTR item, LPCSTR commandLine) {
    m_strDdeService = service ? service : "";
    m_strDdeTopic = topic ? topic : "";
    m_strDdeItem = item ? item : "";
    m_strDdeCommandLine = commandLine ? commandLine : "";
    PostMessage(WM_POSTED_DDE_REQUEST, 0, 0);
}

LRESULT CQvFrame::OnPostedDdeRequest(WPARAM wParam, LPARAM lParam) {
    if (wParam != 0 || lParam != 0) return 0;
    // Copies: the frame's own strings may change while messages are pumped.
    const std::string service = m_strDdeService, topic = m_strDdeTopic, item = m_strDdeItem;
    const std::string commandLine = m_strDdeCommandLine;
    auto never = [] { return false; };
    for (int request = 0; request < 6; ++request) {
        if (TfxDdeRequest(service.c_str(), topic.c_str(), item.c_str())) return 0;
        if (request == 0) {
            // No server: start it, trying seven times in all.
            bool started = false;
            for (int start = 0; start < 7 && !started; ++start) {
                if (start > 0 && !PumpFor(500, never)) return 0;
                started = TfxRunProgram(commandLine.c_str(), SW_SHOW) >= 32;
            }
            if (!started) return 0;
        } else if (!PumpFor(500, never)) {
            return 0;
        }
    }
    return 0;
}
