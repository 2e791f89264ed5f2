// The document: what a frame and its views show, with its title, path name, modified flag and
// views. The framework asks it to start empty (OnNewDocument), to open and save a file
// (OnOpenDocument, OnSaveDocument: the program's own code does the reading and writing) and to
// close (OnCloseDocument, which destroys its frames and deletes it). Its message map carries the
// commands Close (57602), Save (57603) and Save As (57604). A failed save never removes the file
// of the chosen name; what was there stays as it was.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/afx_cmdtarget.h"

class CDocTemplate;
class CFrameWnd;
class CView;

// A position in a document's view list (GetFirstViewPosition, GetNextView); null at the end.
struct __POSITION;
using POSITION = __POSITION*;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    const std::string& GetPathName() const { return m_strPathName; }
    // The path becomes the document's (and its title the file name); with addToRecent it also
    // enters the application's recent-file list.
    virtual void SetPathName(LPCSTR path, BOOL addToRecent = TRUE);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    // Each view but sender: OnUpdate(sender, hint, hintObject).
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    // Contents deleted, path emptied, not modified.
    virtual BOOL OnNewDocument();
    // The default has nothing to read: it checks that the file exists, then empties the
    // contents. A missing file is reported and answers FALSE.
    virtual BOOL OnOpenDocument(LPCSTR path);
    // The default has nothing to write: the document counts as saved.
    virtual BOOL OnSaveDocument(LPCSTR path);
    // Destroys the document's frames, deletes the contents and then the document.
    virtual void OnCloseDocument();
    // The last reference to the document's IDispatch went: the document closes as the
    // framework closes one (a document of no frame deletes itself there).
    void OnFinalRelease() override;
    virtual void DeleteContents();
    // The save question ("Save changes to <title>?", Yes, No, Cancel) when modified: TRUE to go
    // on (saved, or No), FALSE for Cancel or a failed save.
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    // Saves under path, or asks for a name (Save As) when path is null or replace is set; with
    // replace the new name becomes the document's path. FALSE when cancelled or failed.
    virtual BOOL DoSave(LPCSTR path, BOOL replace = TRUE);
    BOOL DoFileSave();

    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    const MessageMap& GetMessageMap() const override;

    std::string m_strTitle;
    std::string m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bModified = FALSE;
    BOOL m_bAutoDelete = TRUE;  // OnCloseDocument deletes the document

protected:
    std::vector<CView*> m_viewList;
};
