// Document templates: the resource id (whose string holds the template's seven parts, whose menu,
// accelerators and icon the frame takes) and the class records of the document, the frame and
// the view. The single-document template keeps one document, one frame and one view, made the
// first time and reused for every later New and Open.
#pragma once

#include <string>

#include "platform/afx/afx_doc.h"
#include "platform/afx/afx_frame.h"
#include "platform/afx/afx_view.h"

// What a frame being made needs to make its view.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex {
        windowTitle,      // the frame's title
        docName,          // the document's name, "Untitled" and the like come from here
        fileNewName,      // the name of a new document
        filterName,       // the file dialogs' filter, e.g. "Project (*.qvj)"
        filterExt,        // its extension, e.g. ".QVJ"
        regFileTypeId,    // the registry's file type, e.g. "Quorvel.Project"
        regFileTypeName,  // its description
    };

    CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override = default;

    // The part of the template string (the string of the resource id, parts separated by line
    // feeds); FALSE with an empty text when the part is absent or empty.
    BOOL GetDocString(std::string& text, DocStringIndex index) const;
    UINT GetResourceId() const { return m_nIDResource; }

    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    // Every view of the frame gets OnInitialUpdate; the first time, the frame is shown with the
    // application's m_nCmdShow.
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    virtual void SetDefaultTitle(CDocument* doc);
    // New (null path) or Open: the document, or null when cancelled or failed.
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    // Whether the last OpenDocumentFile with a path failed in the document's OnOpenDocument (a
    // Cancel of the save question before it does not count).
    BOOL LastOpenFailed() const { return lastOpenFailed_; }

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::string m_strDocStrings;
    bool lastOpenFailed_ = false;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    void AddDocument(CDocument* doc) override;
    void RemoveDocument(CDocument* doc) override;
    CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }

protected:
    CDocument* m_pOnlyDoc = nullptr;
};
