// The frame window: a top-level window with the menu, accelerators and icon of its resource id,
// its control bars and its active view. A command that reaches the frame goes to the active view
// (which offers it to its document), then to the frame's own map, then to the application. The
// frame runs the update pass over a pop-up menu as it opens, shows command prompts in its status
// bar's message pane, lays its bars and view out, closes its document on WM_CLOSE and, as the
// main window after EnableShellOpen, serves the shell's DDE open.
#pragma once

#include <vector>

#include "platform/afx/afx_wnd.h"
#include "platform/user/accel.h"

class CControlBar;
class CDocument;
class CView;
struct CCreateContext;

// The frame style bits of LoadFrame; FWS_ADDTOTITLE is accepted and changes nothing (the title
// is the frame's first template part, and the program sets its own).
#define FWS_ADDTOTITLE 0x00008000L

class CFrameWnd : public CWnd {
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // The window from resource id: the title is the first part of string id, the menu, the
    // accelerators and the icon are those of the id; WM_CREATE makes the view from the context.
    virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    CDocument* GetActiveDocument() const;

    // Bars aligned at the top in creation order, then bars at the bottom, and the view in what
    // is left of the client area.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // The message pane of the status bar (child AFX_IDW_STATUS_BAR); null when there is none.
    CWnd* GetMessageBar() const;
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const MessageMap& GetMessageMap() const override;
    void PostNcDestroy() override;

    // For the bars: those that lay out in this frame.
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);

    HACCEL m_hAccelTable = nullptr;
    // Set once the frame has had its first showing by InitialUpdateFrame.
    BOOL m_bFrameShown = FALSE;

    // The handlers, for classes that handle these messages and then want the framework's part.
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    // "The framework's close handling": the active document's save question, then its close
    // (which destroys this frame), or the frame's destruction when it has no document.
    void OnClose();
    // WM_SETMESSAGESTRING: wParam a string id, or 0 for the text in lParam.
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    void OnSize();
    LRESULT OnInitMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
    void OnSetFocus();
    LRESULT OnDDEInitiate(WPARAM wParam, LPARAM lParam);
    LRESULT OnDDEExecute(WPARAM wParam, LPARAM lParam);
    LRESULT OnDDETerminate(WPARAM wParam, LPARAM lParam);

protected:
    // Makes the view of the context as the frame's first pane.
    virtual BOOL OnCreateClient(CREATESTRUCT* cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id);

    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_bars;
    UINT m_nIDTracking = 0;  // the menu item whose prompt shows, 0 for none
};

namespace afx_internal {
// Whether the frame object still exists (it deletes itself when its window goes), for the code
// that made it and sees LoadFrame fail.
bool IsLiveFrame(const CFrameWnd* frame);
}  // namespace afx_internal
