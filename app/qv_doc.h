// The program's document: the open project. This is the template's document as the shell meets
// it, with the getters the application object, the main frame and the main view call, each
// virtual and answering as with no project open; the project document proper (the project file,
// its keys and life cycle, the file categories and the companion INI) derives its real answers in
// their place. Until it does, the document cannot open a project: Open and the recent projects are
// greyed, and an open from the command line or over DDE opens nothing. Strings come back in the
// document's scratch buffers (null for none), valid until the next call of the same getter.
#pragma once

#include <string>

#include "platform/afx/afx_cmdui.h"
#include "platform/afx/afx_doc.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CQvDoc : public CDocument {
public:
    CQvDoc() = default;
    ~CQvDoc() override = default;

    // The project-open flag, and the opening flag (set while a project file is being opened).
    virtual BOOL IsProjectOpen();
    virtual BOOL IsOpeningProject();
    // The link database of the project (0 for none).
    virtual QVLNKHANDLE GetLinkHandle();

    // Entry index of a __PROJECT__ key; empty when no project is open or it is missing.
    virtual std::string GetProjectString(LPCSTR key, int index);
    // The project directory, with its trailing backslash when keepBackslash is set.
    virtual LPCSTR GetProjectDir(BOOL keepBackslash);
    // The project id ("" when no project is open).
    virtual LPCSTR GetProjectId();
    // The output directory + name + extension (extension may be null).
    virtual LPCSTR GetOutputPath(LPCSTR name, LPCSTR extension);

    // The project's source documents (lower case) and index files.
    virtual int GetTextFileCount();
    virtual LPCSTR GetTextFile(int n);
    virtual int GetIndexFileCount();
    virtual LPCSTR GetIndexFile(int n);
    // Entry 0 of __CWDFILE__ and of __SYNFILE__.
    virtual BOOL HasCommonWordFile();
    virtual LPCSTR GetCommonWordFile();
    virtual BOOL HasSynonymFile();
    virtual LPCSTR GetSynonymFile();
    // Opens a project file in its editor: TRUE on success; a failure has been shown.
    virtual BOOL EditFile(LPCSTR path, BOOL useProductCommand);

    // New: no project is open afterwards. Open: nothing can be opened yet (FALSE).
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR path) override;

    const MessageMap& GetMessageMap() const override;

protected:
    void OnUpdateNoOpen(CCmdUI* ui);
};
