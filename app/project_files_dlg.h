// CProjectFilesDlg: "Add/Remove Files", the file-open dialog on template 114 with the project's
// file list (CProjectFileListBox) beside the common dialog's controls. The author adds files
// (inserted into their category, sorted by title, a title already used by another path refused)
// and removes them, and can convert every source document to RTF or DOC. The dialog works on its
// own copy of the lists and writes them back when closed with Close (button 120): all of them or,
// after a failed write, none (the lists already written are put back), ending 1 or 3. Cancel
// puts back the build's time-stamp file, undoing the scan times cleared meanwhile; once a
// document was converted Cancel is refused, since the project already names the new files.
#pragma once

#include <string>

#include "app/project_file_list_box.h"
#include "platform/afx/afx_dlgs.h"

class CQvDoc;
class CBuildProcess;

constexpr UINT IDD_PROJECT_FILES = 114;
constexpr int IDC_PF_LABEL = 1016;
constexpr int IDC_PF_LIST = 115;
constexpr int IDC_PF_CLOSE = 120;
constexpr int IDC_PF_ADD = 116;
constexpr int IDC_PF_ADD_ALL = 117;
constexpr int IDC_PF_REMOVE = 124;
constexpr int IDC_PF_ALL_TO_DOC = 200;
constexpr int IDC_PF_ALL_TO_RTF = 201;

class CProjectFilesDlg : public CFileDialog {
public:
    CProjectFilesDlg(CQvDoc* document, LPCSTR title, LPCSTR label, CWnd* parent);
    ~CProjectFilesDlg() override;

    int DoModal() override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    const MessageMap& GetMessageMap() const override;

    // Inserts path into the list at its place (see the header); FALSE when refused.
    enum class Insert { Added, Selected, Conflict, SingleFile, NoCategory };
    Insert InsertFile(const std::string& path);
    CProjectFileListBox& List() { return m_list; }

protected:
    // One value added to a key in Close; the point where a test makes a write fail.
    virtual BOOL AddEntry(LPCSTR key, LPCSTR value);

private:
    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnClose();
    void OnAllToDoc() { ConvertAll(false); }
    void OnAllToRtf() { ConvertAll(true); }
    void OnListSelChange();
    void OnFileListDblClk();
    void ConvertAll(bool toRtf);
    BOOL ConvertOne(int index, bool toRtf);
    int WriteLists();
    std::string CurrentDirectory();
    void PressOk();
    CBuildProcess* Build() const;
    void ClearScanTime(const std::string& path);
    int CategoryOf(const std::string& path) const;
    int DocumentCategory() const;
    void UpdateRemove();
    void SavePlace();
    void RestorePlace();

    CQvDoc* m_pDoc;
    std::string m_strTitle, m_strLabel, m_strInitialDir, m_strBackup;
    CProjectFileListBox m_list;
    BOOL m_bDocumentsChanged = FALSE, m_bCompiledChanged = FALSE, m_bCommonWordChanged = FALSE;
    BOOL m_bConverted = FALSE;
    int m_nResult = IDOK;
};
