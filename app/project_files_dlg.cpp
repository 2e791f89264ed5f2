// CProjectFilesDlg: initialisation, adding (one file, all files), the insertion walk, removing,
// the conversion of all documents, Close's write of the lists (all or none) and Cancel.
#include "app/project_files_dlg.h"

#include <algorithm>

#include "app/build_services.h"
#include "app/file_category.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "foundation/conversion_progress_dialog.h"
#include "foundation/dialog_help.h"
#include "foundation/path_utils.h"
#include "foundation/problem.h"
#include "foundation/window_position.h"
#include "platform/afx/afx_ids.h"
#include "platform/commdlg/dlgs.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/res/resource.h"
#include "platform/user/listbox.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_progress.h"
#include "tfx/tfx_tempfile.h"

namespace {

// Runs a file-open dialog whose list box holds an editable copy of the project's file lists.
// Adding and removing change the list box and a few flags; OnClose has WriteLists store the
// result, then compares old and new lists to clear rule assignments and mark the database out of
// date. Two things take effect before Close: ClearScanTime alters the build's time stamps, which
// OnCancel restores from the backup made in OnInitDialog, and ConvertOne changes files and project
// entries, after which OnCancel refuses to leave. InsertFile relies on the list staying grouped by
// ascending category.
constexpr const char* kKey = "ProjectFiles";
constexpr const char* kProject = "__PROJECT__";

// Builds name and pattern pairs, such as "Docs (*.doc;*.rtf)|*.doc;*.rtf|", plus a final bar.
// Filter groups are included here, although IsListedCategory keeps them out of the project list.
std::string Filter(CQvDoc* doc) {
    std::string filter;
    for (int i = 0; i < doc->GetCategoryCount(); ++i) {
        if (doc->GetCategoryFlags(i) & kCategoryHidden) continue;
        std::string patterns;
        for (int j = 0; j < doc->GetCategoryExtensionCount(i); ++j)
            patterns += (j ? ";*" : "*") + std::string(doc->GetCategoryExtension(i, j));
        filter += std::string(doc->GetCategoryName(i)) + " (" + patterns + ")|" + patterns + "|";
    }
    return filter + "|";
}

std::string TitleOf(const std::string& path) {
    return CQvPath(path.c_str()).GetName();
}

std::string ExtensionOf(const std::string& path) {
    return CQvPath(path.c_str()).GetExtension();
}

bool IsSourceDocument(const std::string& path) {
    std::string ext = ExtensionOf(path);
    return AnsiEqualNoCase(ext, ".doc") || AnsiEqualNoCase(ext, ".rtf");
}

std::string WithExtension(const std::string& path, const char* extension) {
    // The last dot counts only when no backslash or colon follows it: "c:\my.dir\readme" gains the
    // extension at its end, while "a.b.doc" becomes "a.b.rtf".
    size_t dot = path.find_last_of(".\\:");
    std::string base = dot != std::string::npos && path[dot] == '.' ? path.substr(0, dot) : path;
    return base + extension;
}

bool Exists(const std::string& path, bool* directory = nullptr) {
    CFileStatus status;
    if (!TfxGetFileInfo(path.c_str(), &status)) return false;
    if (directory) *directory = (status.m_attribute & 0x10) != 0;
    return true;
}

std::string Load(UINT id) {
    char text[512] = {};
    LoadString(AfxGetInstanceHandle(), id, text, sizeof text);
    return text;
}

}  // namespace

CProjectFilesDlg::CProjectFilesDlg(CQvDoc* document, LPCSTR title, LPCSTR label, CWnd* parent)
    : CFileDialog(TRUE, ".doc", nullptr,
                  OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, parent),
      m_pDoc(document),
      m_strTitle(title ? title : ""),
      m_strLabel(label ? label : "") {
    m_strFilter = Filter(document);
    // The common dialog expects strings separated by nulls and ended by two; the last pair's bar
    // and the final one become those two. m_ofn stores just the pointer, so the string has to stay
    // unchanged while the dialog runs.
    std::replace(m_strFilter.begin(), m_strFilter.end(), '|', '\0');
    m_ofn.lpstrFilter = m_strFilter.c_str();
    m_ofn.lpTemplateName = MAKEINTRESOURCE(static_cast<WORD>(IDD_PROJECT_FILES));
    m_strInitialDir = std::string(document->GetProjectDir(FALSE)) + "\\source";
    m_ofn.lpstrInitialDir = m_strInitialDir.c_str();
}

CProjectFilesDlg::~CProjectFilesDlg() {
    // The name is empty when no backup was made or when OnCancel has moved it back.
    if (!m_strBackup.empty()) crt::remove(m_strBackup.c_str());
}

const MessageMap& CProjectFilesDlg::GetMessageMap() const {
    static const MessageMap map(
        CFileDialog::GetMessageMap(),
        {
            OnCommand(IDC_PF_ADD, &CProjectFilesDlg::OnAdd),
            OnCommand(IDC_PF_ADD_ALL, &CProjectFilesDlg::OnAddAll),
            OnCommand(IDC_PF_REMOVE, &CProjectFilesDlg::OnRemove),
            OnCommand(IDC_PF_CLOSE, &CProjectFilesDlg::OnClose),
            OnCommand(IDC_PF_ALL_TO_DOC, &CProjectFilesDlg::OnAllToDoc),
            OnCommand(IDC_PF_ALL_TO_RTF, &CProjectFilesDlg::OnAllToRtf),
            OnNotify(IDC_PF_LIST, LBN_SELCHANGE, &CProjectFilesDlg::OnListSelChange),
            OnNotify(lst1, LBN_DBLCLK, &CProjectFilesDlg::OnFileListDblClk),
        });
    return map;
}

int CProjectFilesDlg::DoModal() {
    // OnClose ends the window with IDCANCEL even on success, so the base class result is ignored
    // and m_nResult carries the outcome. If it is still -1, Close was never completed and the
    // caller gets IDCANCEL.
    m_nResult = -1;
    CFileDialog::DoModal();
    return m_nResult == -1 ? IDCANCEL : m_nResult;
}

// Gives null when there is no application or main view, so callers test the result before using
// it.
CBuildProcess* CProjectFilesDlg::Build() const {
    CQvApp* app = QvGetApp();
    CQvView* view = app ? app->GetMainView() : nullptr;
    return view ? view->GetBuildProcess() : nullptr;
}

BOOL CProjectFilesDlg::OnInitDialog() {
    m_bDocumentsChanged = m_bCompiledChanged = m_bCommonWordChanged = FALSE;
    BOOL result = CFileDialog::OnInitDialog();
    SetDialogFont(this);
    RestorePlace();
    m_nIDHelp = GetDialogHelpId(kKey);
    SetWindowText(m_strTitle.c_str());
    SetDlgItemText(IDC_PF_LABEL, m_strLabel);
    // The list must be attached to its control before SetDocument and Fill, because filling sends
    // messages to that window.
    m_list.SubclassDlgItem(IDC_PF_LIST, this);
    std::string dir = m_pDoc->GetProjectString("__PROJECTDIR__", 0);
    if (!dir.empty()) {
        m_list.SetDocument(m_pDoc, CProjectFileListBox::Display::Relative, dir.c_str());
        m_list.Fill();
    } else {
        m_list.SetDocument(m_pDoc, CProjectFileListBox::Display::Relative);
    }
    if (CBuildProcess* build = Build()) {
        std::string stamps = build->GetProjectIniPath(), backup;
        if (!stamps.empty() && TfxMakeTempFile("QVF", &backup)) {
            // The backup's name is recorded only after the copy succeeded; otherwise OnCancel
            // could move an incomplete file over the time stamps.
            if (TfxCopyFile(stamps.c_str(), backup.c_str()))
                m_strBackup = backup;
            else
                crt::remove(backup.c_str());
        }
    }
    UpdateRemove();
    return result;
}

void CProjectFilesDlg::RestorePlace() {
    RestoreWindowPosition(this, kKey, FALSE);
}

void CProjectFilesDlg::SavePlace() {
    SaveWindowPosition(this, kKey, FALSE);
}

// Also called after selections made in code, because a list box sends no LBN_SELCHANGE for those.
void CProjectFilesDlg::UpdateRemove() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PF_REMOVE), m_list.GetSelCount() > 0);
}

void CProjectFilesDlg::OnListSelChange() {
    UpdateRemove();
}

// Returns the directory shown by the common dialog, ready to have a file name appended:
// "C:\Proj\Source" gives "c:\proj\source\", and the root "C:\" gets no second backslash.
std::string CProjectFilesDlg::CurrentDirectory() {
    std::string dir;
    GetDlgItemText(stc1, dir);
    dir = AnsiLowerString(dir);
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

// Lets the common dialog handle its own OK, which applies a typed pattern or opens a typed
// directory.
void CProjectFilesDlg::PressOk() {
    SendMessage(WM_COMMAND, IDOK, 0);
}

void CProjectFilesDlg::ClearScanTime(const std::string& path) {
    if (CBuildProcess* build = Build()) build->SetSourceTimeStamp(path.c_str(), TRUE);
}

// Finds the category by extension, ignoring case. When several listed categories share an
// extension, the first in table order wins; -1 means that none accepts the file.
int CProjectFilesDlg::CategoryOf(const std::string& path) const {
    std::string ext = ExtensionOf(path);
    for (int i = 0; i < m_pDoc->GetCategoryCount(); ++i) {
        if (!IsListedCategory(m_pDoc, i)) continue;
        for (int j = 0; j < m_pDoc->GetCategoryExtensionCount(i); ++j)
            if (AnsiEqualNoCase(ext, m_pDoc->GetCategoryExtension(i, j))) return i;
    }
    return -1;
}

int CProjectFilesDlg::DocumentCategory() const {
    // The name is made up and no such file need exist; CategoryOf looks at the extension alone.
    return CategoryOf("x.rtf");
}

CProjectFilesDlg::Insert CProjectFilesDlg::InsertFile(const std::string& path) {
    const int category = CategoryOf(path);
    if (category < 0) return Insert::NoCategory;
    const std::string title = TitleOf(path);
    int at = 0;
    // Walks up from the end to the first item that must precede the new one. With categories 0, 0,
    // 2, a file of category 1 passes the last item, stops at index 1 and goes in at 2. Within a
    // category, adding "beta" to "alpha" and "delta" passes "delta" and lands after "alpha". If
    // nothing precedes it, it goes in at 0. The early stop counts on titles being in lstrcmpi
    // order.
    for (int i = m_list.GetCount() - 1; i >= 0; --i) {
        int other = m_list.GetCategory(i);
        if (other < category) {
            at = i + 1;
            break;
        }
        if (other > category) continue;
        std::string existing = m_list.GetPath(i);
        int order = lstrcmpi(TitleOf(existing).c_str(), title.c_str());
        // The same title under another path is a conflict, while the same path is merely selected,
        // so adding a file twice makes no duplicate.
        if (order == 0) {
            if (!AnsiEqualNoCase(existing, path)) return Insert::Conflict;
            m_list.SetSel(i, TRUE);
            return Insert::Selected;
        }
        // Tested after the title, so adding the category's present file again selects it instead
        // of bringing up this message.
        if (m_pDoc->GetCategoryFlags(category) & kCategorySingleFile) {
            AfxMessageBox(Load(3053).c_str(), MB_OK | MB_ICONINFORMATION);
            return Insert::SingleFile;
        }
        if (order < 0) {
            at = i + 1;
            break;
        }
    }
    // Every inserted file is scanned afresh, the one at the top as well.
    ClearScanTime(path);
    int index = m_list.InsertFile(at, path, category);
    m_list.SetSel(index, TRUE);
    return Insert::Added;
}

void CProjectFilesDlg::OnAdd() {
    std::string text;
    GetDlgItemText(edt1, text);
    // A pattern names no file, so it has to be caught before the existence test below would reject
    // it.
    if (text.find('*') != std::string::npos) return PressOk();
    std::string path = CurrentDirectory() + text;
    bool directory = false;
    if (text.empty() || !Exists(path, &directory)) {
        AfxMessageBox(Load(3052).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (directory) return PressOk();
    // Index -1 addresses all items, so afterwards only the file just added or found is selected.
    m_list.SetSel(-1, FALSE);
    // InsertFile has already reported a refused second file in a single-file category; a file
    // without a category is passed over silently.
    if (InsertFile(path) == Insert::Conflict) AfxMessageBox(Load(3050).c_str(), MB_OK);
    UpdateRemove();
}

void CProjectFilesDlg::OnFileListDblClk() {
    OnAdd();
}

void CProjectFilesDlg::OnAddAll() {
    HWND files = ::GetDlgItem(m_hWnd, lst1);
    int n = static_cast<int>(::SendMessage(files, LB_GETCOUNT, 0, 0));
    std::string dir = CurrentDirectory();
    m_list.SetSel(-1, FALSE);
    bool conflict = false;
    for (int i = 0; i < n; ++i) {
        char name[129] = {};
        // The buffer takes 128 characters and the closing null; longer names are skipped.
        if (::SendMessage(files, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) > 128) continue;
        ::SendMessage(files, LB_GETTEXT, static_cast<WPARAM>(i), name);
        // InsertFile stands left of the || so that it runs for every name, even after an earlier
        // conflict. Conflicts are gathered into one message after the loop.
        conflict = InsertFile(dir + AnsiLowerString(name)) == Insert::Conflict || conflict;
    }
    if (conflict) AfxMessageBox(Load(3051).c_str(), MB_OK | MB_ICONINFORMATION);
    UpdateRemove();
}

void CProjectFilesDlg::OnRemove() {
    std::vector<int> selected = m_list.GetSelItems();
    if (selected.empty()) return;
    // Deleting from the highest index down keeps the remaining indexes valid: with 1 and 3
    // selected, removing 1 first would shift the other file to 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        std::string path = m_list.GetPath(*it);
        int category = m_list.GetCategory(*it);
        if (IsSourceDocument(path)) {
            m_bDocumentsChanged = TRUE;
        } else if (m_pDoc->GetCategoryFlags(category) & kCategoryCompiled) {
            m_bCompiledChanged = TRUE;
            ClearScanTime(path);
        }
        if (category == 5) m_bCommonWordChanged = TRUE;
        m_list.DeleteString(static_cast<UINT>(*it));
    }
    // Selects the item that moved into the first gap, or the new last one: removing 1 and 3 of
    // five items selects 1, removing 4 selects 3. An emptied list gives -1 and no selection.
    int next = std::min(selected.front(), m_list.GetCount() - 1);
    if (next >= 0) {
        m_list.SetSel(next, TRUE);
        m_list.SetCaretIndex(next);
    }
    UpdateRemove();
}

BOOL CProjectFilesDlg::AddEntry(LPCSTR key, LPCSTR value) {
    return QVLNKADDENTRY(m_pDoc->GetLinkHandle(), kProject, key, value);
}

// Works in three passes: save the stored values, clear the keys, add the list box's items in their
// order. Categories without a key take no part. Returns IDOK, or 3 after a failed write, which
// OnClose passes on as the dialog's result.
int CProjectFilesDlg::WriteLists() {
    QVLNKHANDLE h = m_pDoc->GetLinkHandle();
    // What the project holds now, so that a failed write can put every list back.
    struct Saved {
        int category;
        std::vector<std::string> values;
    };
    std::vector<Saved> saved;
    for (int i = 0; i < m_pDoc->GetCategoryCount(); ++i) {
        if (!IsListedCategory(m_pDoc, i) || !m_pDoc->GetCategoryKey(i)) continue;
        Saved s{i, {}};
        LONG n = QVLNKNUMENTRIES(h, kProject, m_pDoc->GetCategoryKey(i));
        for (LONG k = 0; k < n; ++k) {
            std::string v;
            QVLNKGETENTRY(h, kProject, m_pDoc->GetCategoryKey(i), k, v);
            s.values.push_back(v);
        }
        saved.push_back(std::move(s));
    }
    auto putBack = [&] {
        for (const Saved& s : saved) {
            LPCSTR key = m_pDoc->GetCategoryKey(s.category);
            // The failed pass may have stored some new values already, so each key is cleared
            // again before its old values return.
            QVLNKCLEARENTRIES(h, kProject, key);
            for (const std::string& v : s.values) QVLNKADDENTRY(h, kProject, key, v.c_str());
        }
    };
    for (const Saved& s : saved) QVLNKCLEARENTRIES(h, kProject, m_pDoc->GetCategoryKey(s.category));
    for (int i = 0; i < m_list.GetCount(); ++i) {
        LPCSTR key = m_pDoc->GetCategoryKey(m_list.GetCategory(i));
        if (!key) continue;
        if (!AddEntry(key, m_list.GetPath(i).c_str())) {
            // The error is read from the handle before putBack makes further library calls on it.
            SetProblemFromLibrary(kProblemLinkDatabase, h);
            putBack();
            ShowProblem();
            return 3;
        }
    }
    return IDOK;
}

void CProjectFilesDlg::OnClose() {
    CWaitCursor wait;
    // The documents and rule files before the write.
    std::vector<std::string> oldDocuments;
    for (int k = 0; k < m_pDoc->GetTextFileCount(); ++k)
        oldDocuments.push_back(m_pDoc->GetTextFile(k));
    std::vector<std::string> hyperlinkRules, structureRules;
    for (int k = 0; k < m_pDoc->GetHyperlinkRuleFileCount(); ++k)
        hyperlinkRules.push_back(m_pDoc->GetHyperlinkRuleFileEntry(k));
    for (int k = 0; k < m_pDoc->GetStructureRuleFileCount(); ++k)
        structureRules.push_back(m_pDoc->GetStructureRuleFileEntry(k));

    int result = WriteLists();
    // After a failed write the old lists are back in place, so the follow-up work on outputs,
    // rules and time stamps is left out.
    if (result != IDOK) {
        m_nResult = result;
        ::EndDialog(m_hWnd, IDCANCEL);
        return;
    }
    std::vector<std::string> listed;
    for (int i = 0; i < m_list.GetCount(); ++i) listed.push_back(m_list.GetPath(i));
    auto in = [](const std::vector<std::string>& list, const std::string& path) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string& p) { return AnsiEqualNoCase(p, path); });
    };
    for (const std::string& path : listed) {
        if (!IsSourceDocument(path) || in(oldDocuments, path)) continue;
        // Compiled output already present under a newly listed document's name is deleted, so that
        // the text is compiled again.
        if (LPCSTR compiled = m_pDoc->GetDocumentOutputFile(path.c_str())) crt::remove(compiled);
        m_pDoc->SetDBOutOfDate(1);
    }
    for (const std::string& old : oldDocuments) {
        if (in(listed, old)) continue;
        // A document replaced by one with the same title keeps its rule assignments, for instance
        // when "intro.doc" is removed from one directory and added from another.
        bool sameTitle = std::any_of(listed.begin(), listed.end(), [&](const std::string& p) {
            return IsSourceDocument(p) && AnsiEqualNoCase(TitleOf(p), TitleOf(old));
        });
        if (!sameTitle) {
            m_pDoc->ClearStructureRuleFile(old.c_str());
            m_pDoc->ClearHyperlinkRuleFiles(old.c_str());
        }
    }
    // Rule files are matched by full path, so one that was moved to another directory counts as
    // removed.
    for (const std::string& rule : hyperlinkRules)
        if (!in(listed, rule)) m_pDoc->RemoveHyperlinkRuleFile(rule.c_str());
    for (const std::string& rule : structureRules)
        if (!in(listed, rule)) m_pDoc->RemoveStructureRuleFile(rule.c_str());
    m_pDoc->SetModifiedFlag(TRUE);
    // A removed document triggers both this and the next step; a compiled file by itself marks
    // only the database, a category 5 file by itself touches only the full-text files.
    if (m_bDocumentsChanged || m_bCompiledChanged) m_pDoc->SetDBOutOfDate(1);
    if ((m_bDocumentsChanged || m_bCommonWordChanged) && Build()) Build()->TouchFullTextFiles();
    SavePlace();
    m_nResult = IDOK;
    ::EndDialog(m_hWnd, IDCANCEL);
}

void CProjectFilesDlg::OnCancel() {
    // The project already names the converted documents: leaving without Close would keep lists
    // that name files no longer on disk.
    if (m_bConverted) return;
    CFileDialog::OnCancel();
    if (!m_strBackup.empty() && Build()) {
        std::string stamps = Build()->GetProjectIniPath();
        // Clearing the name tells the destructor that nothing is left to delete; if the move
        // fails, the destructor still removes the backup.
        if (TfxMoveFile(m_strBackup.c_str(), stamps.c_str())) m_strBackup.clear();
    }
}

// Converts one listed document beside the original and swaps its entry in the list box and in the
// project. FALSE means that a message was already shown and ConvertAll should stop.
BOOL CProjectFilesDlg::ConvertOne(int index, bool toRtf) {
    std::string path = m_list.GetPath(index);
    std::string target = WithExtension(path, toRtf ? ".rtf" : ".doc");
    if (Exists(target)) {
        AfxMessageBox(("The file \"" + target + "\" already exists and was not replaced.").c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    BOOL done = toRtf ? m_pDoc->WordDocToRtf(path.c_str(), target.c_str(), FALSE)
                      : m_pDoc->WordDocFromRtf(path.c_str(), target.c_str());
    if (!done) {
        ShowProblem();
        return FALSE;
    }
    // The original is deleted only once the conversion has succeeded.
    if (crt::remove(path.c_str()) != 0) {
        TfxReportErrno(errno, path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    // The project names the new file at once, as Close does for a new document: its compiled
    // text is made again, and the Save that follows stores what is on disk.
    int category = m_list.GetCategory(index);
    m_list.DeleteString(static_cast<UINT>(index));
    // The new name takes the same index, so the count and positions that ConvertAll loops over do
    // not shift.
    m_list.InsertFile(index, target, category);
    QVLNKHANDLE h = m_pDoc->GetLinkHandle();
    LPCSTR key = m_pDoc->GetCategoryKey(category);
    // Not RemoveCategoryFile: the document keeps its rule assignments under its new name.
    QVLNKREMOVEENTRY(h, kProject, key, path.c_str());
    m_pDoc->AddCategoryFile(category, target.c_str());
    if (LPCSTR compiled = m_pDoc->GetDocumentOutputFile(target.c_str())) crt::remove(compiled);
    m_pDoc->SetDBOutOfDate(1);
    m_bConverted = TRUE;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), FALSE);
    return TRUE;
}

void CProjectFilesDlg::ConvertAll(bool toRtf) {
    // The question comes first because the run ends by saving the project, including changes that
    // have nothing to do with the conversion.
    if (m_pDoc->IsModified() &&
        AfxMessageBox("This will save your project, do you want to continue?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_list.GetCount() == 0) return;
    if (AfxMessageBox(Load(toRtf ? 3054 : 3055).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        CConversionProgressDialog progress(this);
        CTfxProgress model;
        const int n = m_list.GetCount();
        // Skipped files weigh as much as converted ones, so the bar moves one equal step per list
        // item.
        for (int i = 0; i < n; ++i) model.SetStepWeight(i, 1);
        model.Start();
        const int documents = DocumentCategory();
        bool complete = true;
        for (int i = 0; i < n && complete; ++i) {
            // Cancelling is noticed between files, so a document already begun is finished and
            // entered in the project.
            if (progress.IsCancelled()) {
                complete = false;
                break;
            }
            std::string path = m_list.GetPath(i);
            bool isRtf = AnsiEqualNoCase(ExtensionOf(path), ".rtf");
            // Going to RTF, "a.doc" is converted and "b.rtf" skipped; going to DOC it is the other
            // way round. Files of other categories are skipped in both directions.
            if (m_list.GetCategory(i) == documents && isRtf != toRtf) {
                progress.SetText(("Converting " + path + (toRtf ? "..." : " ...")).c_str());
                if (!ConvertOne(i, toRtf)) complete = false;
            } else {
                progress.SetText("Skipping...");
            }
            model.NextStep();
            progress.SetPos(model);
        }
        progress.DestroyWindow();
        if (complete) AfxMessageBox("Conversion complete.", MB_OK | MB_ICONINFORMATION);
    }
    // Reached after a cancelled or failed run as well: documents converted before the stop have
    // lost their old files, so the saved project must name the new ones.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
}
