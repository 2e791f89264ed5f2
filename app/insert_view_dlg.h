// The Insert View dialog the Word add-in asks for: a view marker's node id, its background
// picture among the project's pictures, and either the project's default view frames or frames
// customised in the one-page View Frames sheet. The main view runs it and joins its three results
// for the add-in.
#pragma once

#include <string>

#include "foundation/qv_dialog.h"
#include "foundation/qv_property_sheet.h"

class CQvDoc;
class CViewerFramesPage;

// The View Frames sheet: the Viewer Frames page in view-marker mode; after OK its frames text
// holds what the page built.
class CViewFramesSheet : public CQvPropertySheet {
public:
    // Without a page (out of memory, or no publishing services) the memory error is raised.
    CViewFramesSheet(CQvDoc* document, CWnd* parent);
    ~CViewFramesSheet() override;

    void OnOK() override;
    const std::string& GetFramesText() const { return m_strFrames; }

private:
    CViewerFramesPage* m_pPage = nullptr;
    std::string m_strFrames;
};

class CInsertViewDlg : public CQvDialog {
public:
    CInsertViewDlg(CQvDoc* document, CWnd* parent);

    const std::string& GetViewId() const { return m_strViewId; }
    const std::string& GetBackground() const { return m_strBackground; }
    // Empty with the default view frames; "<none>" when customising produced no frames text.
    std::string GetFrames() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

private:
    void OnViewIdChange();
    void OnDefaultFrames();
    void OnCustomFrames();
    void OnCustomise();

    CQvDoc* m_pDoc;
    std::string m_strViewId;
    std::string m_strBackground;
    std::string m_strFrames;
    BOOL m_bCustomise = FALSE;
};
