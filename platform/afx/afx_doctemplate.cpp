// The document templates (see afx_doctemplate.h): the template string, making the document and
// its frame, and the single-document template's New and Open.
#include "platform/afx/afx_doctemplate.h"

#include "platform/afx/afx_app.h"
#include "platform/core/codepage.h"

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass,
                           const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId),
      m_pDocClass(docClass),
      m_pFrameClass(frameClass),
      m_pViewClass(viewClass),
      m_strDocStrings(AfxLoadString(resourceId)) {}

BOOL CDocTemplate::GetDocString(std::string& text, DocStringIndex index) const {
    text.clear();
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = m_strDocStrings.find('\n', start);
        if (start == std::string::npos) return FALSE;
        ++start;
    }
    std::size_t end = m_strDocStrings.find('\n', start);
    text =
        m_strDocStrings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return !text.empty();
}

CDocument* CDocTemplate::CreateNewDocument() {
    auto* doc = dynamic_cast<CDocument*>(m_pDocClass ? m_pDocClass->CreateObject() : nullptr);
    if (doc) AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*) {
    CObject* made = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(made);
    if (!frame) {
        delete made;
        return nullptr;
    }
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = frame;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // A frame whose window was made and then refused deleted itself when the window went;
        // one that never had a window is deleted here.
        if (afx_internal::IsLiveFrame(frame)) {
            if (frame->m_hWnd)
                frame->DestroyWindow();
            else
                delete frame;
        }
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
    // Every view of the document that lives in this frame.
    std::vector<CView*> views;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
        CView* v = doc->GetNextView(pos);
        if (v && v->GetParentFrame() == frame) views.push_back(v);
    }
    if (!frame->GetActiveView() && !views.empty()) frame->SetActiveView(views.front(), FALSE);
    for (CView* v : views) v->OnInitialUpdate();
    if (!makeVisible || frame->m_bFrameShown) return;
    frame->m_bFrameShown = TRUE;
    CWinApp* app = AfxGetApp();
    int show = app && app->m_nCmdShow != -1 ? app->m_nCmdShow : SW_SHOWNORMAL;
    if (app) app->m_nCmdShow = -1;
    frame->ShowWindow(show);
    frame->UpdateWindow();
}

void CDocTemplate::AddDocument(CDocument* doc) {
    doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    doc->m_pDocTemplate = nullptr;
}

void CDocTemplate::SetDefaultTitle(CDocument* doc) {
    std::string title;
    if (!GetDocString(title, fileNewName)) title = AfxLoadString(AFX_IDS_UNTITLED);
    doc->SetTitle(title.c_str());
}

CSingleDocTemplate::~CSingleDocTemplate() {
    // A document still open when the template goes (at the end of the program, after its
    // windows) goes with it.
    if (CDocument* doc = m_pOnlyDoc) {
        m_pOnlyDoc = nullptr;
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
    CDocTemplate::AddDocument(doc);
    m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
    CDocTemplate::RemoveDocument(doc);
    if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
    lastOpenFailed_ = false;
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool madeDoc = false;
    if (doc) {
        // The document already open: its frame comes forward and nothing is opened.
        if (path && !doc->GetPathName().empty() && AnsiEqualNoCase(doc->GetPathName(), path)) {
            POSITION pos = doc->GetFirstViewPosition();
            if (CView* v = pos ? doc->GetNextView(pos) : nullptr) {
                if (CFrameWnd* f = v->GetParentFrame()) f->SetActiveWindow();
            }
            return doc;
        }
        if (!doc->SaveModified()) return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        if (CView* v = pos ? doc->GetNextView(pos) : nullptr) frame = v->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (!doc) return nullptr;
        madeDoc = true;
    }
    bool madeFrame = false;
    if (!frame) {
        frame = CreateNewFrame(doc, nullptr);
        if (!frame) {
            if (madeDoc) delete doc;
            return nullptr;
        }
        madeFrame = true;
        CWinApp* app = AfxGetApp();
        if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    }
    BOOL ok;
    if (!path) {
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
    } else {
        CWaitCursor wait;
        ok = doc->OnOpenDocument(path);
        lastOpenFailed_ = !ok;
    }
    if (!ok) {
        // The document stays as its handler left it; a document and frame made for this call
        // have nothing to show and go (the frame's destruction takes the view with it).
        if (madeDoc) {
            if (madeFrame && frame->m_hWnd) frame->DestroyWindow();
            if (m_pOnlyDoc == doc) delete doc;
        }
        return nullptr;
    }
    if (path && !AnsiEqualNoCase(doc->GetPathName(), path)) doc->SetPathName(path);
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}
