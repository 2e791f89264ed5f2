// The dialog-bar base (see qv_dialog_bar.h).
#include "foundation/qv_dialog_bar.h"

#include "foundation/window_position.h"
#include "platform/afx/afx_app.h"
#include "platform/res/templates.h"
#include "platform/user/dialog.h"

// The framework makes the bar, then the template is loaded only for its size; failing that still
// answers TRUE, because the bar exists.
BOOL CQvDialogBar::Create(CWnd* parent, UINT templateId, DWORD style, UINT id) {
    if (!CDialogBar::Create(parent, templateId, style, id)) return FALSE;
    SetDialogFont(this);
    const DialogTemplate* t =
        LoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(static_cast<WORD>(templateId)));
    if (!t) return TRUE;
    // The template's size is in dialog units, which MapDialogRect turns into pixels.
    RECT r{0, 0, t->cx, t->cy};
    ::MapDialogRect(m_hWnd, &r);
    SetWindowPos(nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_sizeDefault = CSize(r.right, r.bottom);
    // The frame lays out again to use the new size.
    if (frame_) frame_->RecalcLayout();
    return TRUE;
}
