// The main view's routers to the link windows (see qv_view.h): the Node and Link Browsers'
// showing, the modeless Link Properties window and its modal create mode, the Reference and
// Macro Editors (run with the Node Browser left enabled, as they take nodes from it), and the
// mark-up dialogs and Insert View dialog of the Word add-in.
#include <new>

#include "app/insert_view_dlg.h"
#include "app/link_editors.h"
#include "app/link_properties_dlg.h"
#include "app/markup_dlgs.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "tfx/tfx_error.h"

namespace {

CLinkPropertiesDlg* LinkProperties(CWnd* window) {
    auto* dialog = dynamic_cast<CLinkPropertiesDlg*>(window);
    return dialog && dialog->m_hWnd && ::IsWindow(dialog->m_hWnd) ? dialog : nullptr;
}

// A modal mark-up dialog's run: its text on OK (or whatever closed it), empty otherwise.
template <typename Dialog>
std::string RunMarkup(CQvView* view, Dialog* dialog, BOOL anyResult) {
    if (!dialog) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return "";
    }
    const int result = view->RunModalDialog(dialog, TRUE);
    std::string text = result == IDOK || anyResult ? dialog->GetResult() : "";
    delete dialog;
    return text;
}

}  // namespace

void CQvView::OnNodeBrowser() {
    ShowNode(nullptr);
}

void CQvView::OnLinkBrowser() {
    ShowLinkBrowser("", -1);
}

int CQvView::ShowNode(LPCSTR) {
    if (m_pNodeBrowser && m_pNodeBrowser->m_hWnd) {
        m_pNodeBrowser->ShowWindow(SW_SHOW);
        m_pNodeBrowser->SetFocus();
    }
    UpdateNodeBrowserClient();
    return 1;
}

int CQvView::ShowLinkBrowser(LPCSTR, int) {
    if (m_pLinkBrowser && m_pLinkBrowser->m_hWnd) {
        m_pLinkBrowser->ShowWindow(SW_SHOW);
        m_pLinkBrowser->SetFocus();
    }
    return 1;
}

int CQvView::ShowLinkProperties(LPCSTR hotword, CWnd* owner, BOOL focus) {
    if (CLinkPropertiesDlg* existing = LinkProperties(m_pLinkProperties)) {
        if (!existing->IsWindowEnabled()) return 0;
        existing->SetHotword(hotword, FALSE);
        // The switch may have ended the window (a failure shown).
        if (LinkProperties(m_pLinkProperties) == existing) {
            existing->ShowWindow(SW_SHOW);
            if (focus) existing->SetFocus();
        }
        return 1;
    }
    auto* dialog = new (std::nothrow) CLinkPropertiesDlg(GetQvDoc(), hotword, FALSE, owner);
    if (!dialog) return OutOfMemory();
    // The pointer is the view's before the window exists: a failure while it loads clears it.
    m_pLinkProperties = dialog;
    if (!dialog->Create()) {
        if (m_pLinkProperties == dialog) m_pLinkProperties = nullptr;
        if (!dialog->m_hWnd) delete dialog;
        return 0;
    }
    if (m_pLinkProperties == dialog) {
        dialog->ShowWindow(SW_SHOW);
        if (focus) dialog->SetFocus();
    }
    return 1;
}

std::string CQvView::RunCreateHotword(LPCSTR hotword, CWnd* parent) {
    if (CLinkPropertiesDlg* existing = LinkProperties(m_pLinkProperties)) {
        const HWND parentWindow = parent ? parent->m_hWnd : nullptr;
        if (::GetParent(existing->m_hWnd) != parentWindow) {
            // Closing destroys the modeless window, which clears the view's pointer.
            if (existing->Close() != 1) return "";
        }
    }
    auto* dialog = new (std::nothrow) CLinkPropertiesDlg(GetQvDoc(), hotword, TRUE, parent);
    if (!dialog) {
        OutOfMemory();
        return "";
    }
    const int result = RunModalDialog(dialog, FALSE);
    std::string link = result == IDOK ? dialog->GetHotword() : "";
    delete dialog;
    return link;
}

int CQvView::RunReferenceEditor(LPCSTR source, int kind, CWnd* owner) {
    auto* dialog = new (std::nothrow) CReferenceEditorDlg(GetQvDoc(), source, kind, owner);
    if (!dialog) return OutOfMemory();
    const int result = RunModalDialog(dialog, FALSE);
    delete dialog;
    return result;
}

int CQvView::RunMacroEditor(std::string& macro, CWnd* owner) {
    auto* dialog = new (std::nothrow) CMacroEditorDlg(macro, GetQvDoc(), owner);
    if (!dialog) return OutOfMemory();
    const int result = RunModalDialog(dialog, FALSE);
    delete dialog;
    return result;
}

std::string CQvView::RunCreateNode(CWnd* owner) {
    return RunMarkup(this, new (std::nothrow) CCreateNodeDlg(owner), TRUE);
}

std::string CQvView::RunRawHtml(CWnd* owner) {
    return RunMarkup(this, new (std::nothrow) CRawHtmlDlg(GetQvDoc(), owner), FALSE);
}

std::string CQvView::RunWebPicture(CWnd* owner) {
    return RunMarkup(this, new (std::nothrow) CIncludePictureDlg(GetQvDoc(), owner), FALSE);
}

std::string CQvView::RunHorizontalRule(CWnd* owner) {
    return RunMarkup(this, new (std::nothrow) CHorizontalRuleDlg(owner), FALSE);
}

std::string CQvView::RunInsertView(CWnd* owner) {
    auto* dialog = new (std::nothrow) CInsertViewDlg(GetQvDoc(), owner);
    if (!dialog) {
        OutOfMemory();
        return "";
    }
    RunModalDialog(dialog, FALSE);
    const std::string joined =
        dialog->GetViewId() + '\1' + dialog->GetBackground() + '\1' + dialog->GetFrames();
    delete dialog;
    return joined;
}
