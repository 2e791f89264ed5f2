// CView (see afx_view.h): its place in the document's view list, routing to the document, and
// painting through OnDraw.
#include "platform/afx/afx_view.h"

#include "platform/afx/afx_doctemplate.h"

// Ties a view window to its document for the length of its life. The creation context arrives
// through WM_CREATE and enters the view in the document's list; the destructor takes it out again
// and clears it as the frame's active view if its window still exists. In between, painting goes
// to OnDraw, and updates simply invalidate the whole window.
CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
    if (CFrameWnd* frame = m_hWnd ? GetParentFrame() : nullptr) {
        if (frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
    }
}

const MessageMap& CView::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(), {
                                                           OnMessage(WM_CREATE, &CView::OnCreate),
                                                           OnMessage(WM_PAINT, &CView::OnPaint),
                                                       });
    return map;
}

LRESULT CView::OnCreate(WPARAM, LPARAM lParam) {
    auto* cs = LParamToPtr<CREATESTRUCT>(lParam);
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return Default();
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CView::OnDraw(CDC*) {}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo);
}

void CView::PostNcDestroy() {
    // AfxWndProc calls this last, after detaching the handle, so the view must have been allocated
    // with new.
    delete this;
}
