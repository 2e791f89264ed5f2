// The view: a child window of a frame that shows its document. A command routed to the view goes
// to its own map first and then to its document. The default WM_PAINT paints through OnDraw. A
// view object is made by the frame from its document template's class record and deletes itself
// when its window is gone.
#pragma once

#include "platform/afx/afx_doc.h"
#include "platform/afx/afx_wnd.h"

struct CCreateContext;

class CView : public CWnd {
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // Called for every new or opened document; the default repaints the view.
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnDraw(CDC* dc);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    const MessageMap& GetMessageMap() const override;
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;

protected:
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    friend class CDocument;
};
