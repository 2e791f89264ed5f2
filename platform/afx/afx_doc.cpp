// CDocument (see afx_doc.h): views, path and title, the save question, Save and Save As through
// the file dialog, and the close that takes the document's frames with it.
#include "platform/afx/afx_doc.h"

#include <algorithm>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/ole/dispatch/app_lock.h"

namespace {

// The file name of a DOS path: the part after the last backslash, slash or colon.
std::string FileNameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

CDocument::~CDocument() {
    // The views outlive a document deleted under them only as windows; they forget it.
    for (CView* v : m_viewList) v->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

const MessageMap& CDocument::GetMessageMap() const {
    static const MessageMap map(CCmdTarget::GetMessageMap(),
                                {
                                    OnCommand(ID_FILE_CLOSE, &CDocument::OnFileClose),
                                    OnCommand(ID_FILE_SAVE, &CDocument::OnFileSave),
                                    OnCommand(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
                                });
    return map;
}

void CDocument::SetTitle(LPCSTR title) {
    m_strTitle = title ? title : "";
}

void CDocument::SetPathName(LPCSTR path, BOOL addToRecent) {
    m_strPathName = path ? path : "";
    SetTitle(FileNameOf(m_strPathName).c_str());
    if (addToRecent && !m_strPathName.empty()) {
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName.c_str());
    }
}

void CDocument::AddView(CView* view) {
    if (std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
}

// A position is the index of the next view plus one, so that null ends the walk.
POSITION CDocument::GetFirstViewPosition() const {
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CView* CDocument::GetNextView(POSITION& pos) const {
    std::size_t i = reinterpret_cast<std::uintptr_t>(pos);
    if (i == 0 || i > m_viewList.size()) {
        pos = nullptr;
        return nullptr;
    }
    CView* v = m_viewList[i - 1];
    pos = i < m_viewList.size() ? reinterpret_cast<POSITION>(std::uintptr_t{i + 1}) : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        if (v != sender) v->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR path) {
    if (!path || crt::_access(path, crt::_A_READ) != 0) {
        std::string text;
        AfxFormatString1(text, AFX_IDS_OPEN_FAILED, path ? path : "");
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR) {
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // While automation objects lock the application, the document that the main frame shows is
    // only emptied: the frame, its view and the document stay, so that the clients' objects stay
    // valid (the frame's close hides it; the last release destroys it).
    if (!AfxOleCanExitApp()) {
        CWnd* main = AfxGetMainWnd();
        for (CView* view : m_viewList) {
            if (main && view->GetParentFrame() == main) {
                DeleteContents();
                return;
            }
        }
    }
    // The frames go first; while they do, the document must not delete itself.
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->m_hWnd) {
            frame->DestroyWindow();
        } else {
            RemoveView(view);
        }
        // A view that is still listed after its frame went is dropped, so the walk ends.
        if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

void CDocument::OnFinalRelease() {
    OnCloseDocument();
}

void CDocument::DeleteContents() {}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    std::string name = m_strTitle;
    if (name.empty()) name = AfxLoadString(AFX_IDS_UNTITLED);
    std::string prompt;
    AfxFormatString1(prompt, AFX_IDS_SAVE_CHANGES, name.c_str());
    switch (AfxMessageBox(prompt.c_str(), MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
        case IDYES:
            return DoFileSave();
        case IDNO:
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) {
    return SaveModified();
}

BOOL CDocument::DoSave(LPCSTR path, BOOL replace) {
    std::string name = path ? path : "";
    if (name.empty() || replace) {
        std::string filter, ext, initial = name.empty() ? m_strTitle : name;
        if (m_pDocTemplate) {
            std::string filterName;
            if (m_pDocTemplate->GetDocString(filterName, CDocTemplate::filterName) &&
                m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt))
                filter = filterName + "|*" + ext + "|";
        }
        filter += AfxLoadString(AFX_IDS_ALLFILTER) + "|*.*||";
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        CFileDialog dialog(FALSE, ext.empty() ? nullptr : ext.c_str(), initial.c_str(),
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), nullptr);
        std::string title = AfxLoadString(AFX_IDS_SAVEFILE);
        dialog.m_ofn.lpstrTitle = title.c_str();
        if (dialog.DoModal() != IDOK) return FALSE;
        name = dialog.GetPathName();
    }
    // A failed save leaves whatever file of that name there is as it was: it is not removed.
    if (!OnSaveDocument(name.c_str())) return FALSE;
    if (replace && !AnsiEqualNoCase(m_strPathName, name)) SetPathName(name.c_str());
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    if (m_strPathName.empty()) return DoSave(nullptr, TRUE);
    return DoSave(m_strPathName.c_str(), FALSE);
}

void CDocument::OnFileClose() {
    if (!SaveModified()) return;
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}

void CDocument::OnFileSaveAs() {
    DoSave(nullptr, TRUE);
}
