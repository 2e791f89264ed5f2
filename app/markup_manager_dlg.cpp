// The Markup Manager (see markup_manager_dlg.h): the dialog's choice, and the passes over each
// chosen document with the project's fix-ups after a commit.
#include "app/markup_manager_dlg.h"

#include <algorithm>

#include "app/build_services.h"
#include "app/qv_doc.h"
#include "app/qv_ids.h"
#include "engine/context/rule_context.h"
#include "engine/expert_runners.h"
#include "foundation/conversion_progress_dialog.h"
#include "foundation/dialog_help.h"
#include "foundation/index_tables.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ddx.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace {

// Fills a dialog from the project's files, copies the choice into members when it is confirmed,
// and carries it out once the dialog has closed. Process holds the rule context and the progress
// window for the run and calls ProcessDocument for each chosen position; that strips and commits
// through work files, replaces the RTF and ends in AfterCommit. The engine reports through
// MarkupProgress to OnProgress, which relies on m_bTwoPasses and m_nPass having been set before a
// pass starts. The first document that fails or is cancelled ends the run.
constexpr char kNone[] = "<none>";
constexpr UINT kProblemFileAccess = 2128;

// The engine calls a plain function, so the dialog travels as the data pointer. The cast is
// unchecked: whoever passes this callback must pass the CMarkupManagerDlg itself with it.
WORD MarkupProgress(DWORD done, DWORD total, LPVOID data) {
    return static_cast<CMarkupManagerDlg*>(data)->OnProgress(done, total);
}

// The file names (name and extension) of a category's files.
std::vector<std::string> CategoryFileNames(CQvDoc* document, LPCSTR extension) {
    std::vector<std::string> names;
    const int category = document->FindFileCategory(extension, 1, 0);
    // A negative category counts as one without files, so the caller gets an empty list and no
    // lookup is made with a bad number.
    const LONG count = category < 0 ? 0 : document->GetCategoryFileCount(category);
    for (LONG n = 0; n < count; ++n)
        names.push_back(CTfxFileName(document->GetCategoryFile(category, n)).GetFileName());
    return names;
}

// Compares name and extension only, without regard to case, so a rule file stored with its folder
// matches the bare name from the combo box. An empty path stands for no assignment and matches
// nothing.
bool SameFileName(const std::string& path, const std::string& name) {
    return !path.empty() && AnsiEqualNoCase(CTfxFileName(path).GetFileName(), name);
}

// Removes a work file; an empty path is none.
void RemoveWorkFile(std::string& path) {
    if (!path.empty()) _dos_unlink(path.c_str());
    // With the path emptied a second call does nothing, so cleanUp can run after a file has
    // already been removed.
    path.clear();
}

}  // namespace

CMarkupManagerDlg::CMarkupManagerDlg(CQvDoc* document, CBuildProcess* build, CWnd* parent)
    : CQvDialog(IDD_MARKUP_MANAGER, parent, "MarkupManager"),
      m_pDocument(document),
      m_pBuild(build) {}

// Process releases both before it returns; this covers a run that was left early, for example by
// an exception.
CMarkupManagerDlg::~CMarkupManagerDlg() {
    m_pProgressDlg.reset();
    if (m_pContext) DestroyRuleContext(m_pContext);
}

const MessageMap& CMarkupManagerDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnCommand(IDC_MARKUP_SELECT_ALL, &CMarkupManagerDlg::OnSelectAll),
            OnCommand(IDC_MARKUP_TOGGLE_ALL, &CMarkupManagerDlg::OnToggleAll),
            OnNotify(IDC_MARKUP_DOCUMENTS, LBN_SELCHANGE, &CMarkupManagerDlg::UpdateProcessButton),
            OnNotify(IDC_MARKUP_SELECT_BY, CBN_SELCHANGE, &CMarkupManagerDlg::OnSelectByRuleFile),
            OnCommandRange(IDC_NODE_NO_CHANGE, IDC_NODE_STRIP_GENERATED,
                           &CMarkupManagerDlg::OnRadio),
            OnCommandRange(IDC_HOTWORD_NO_CHANGE, IDC_HOTWORD_STRIP_GENERATED,
                           &CMarkupManagerDlg::OnRadio),
        });
    return map;
}

void CMarkupManagerDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_MARKUP_DOCUMENTS, m_documents);
    DDX_Control(dx, IDC_MARKUP_SELECT_BY, m_ruleFiles);
}

BOOL CMarkupManagerDlg::OnInitDialog() {
    CQvDialog::OnInitDialog();
    m_nIDHelp = GetDialogHelpId("MarkupManager");
    CListBox* list = &m_documents;
    // The list's positions must stay equal to those in the document category, because the
    // selection is later used as an index into it. Sorting or filtering here would make Process
    // work on other documents.
    for (const std::string& name : CategoryFileNames(m_pDocument, ".rtf"))
        list->AddString(name.c_str());
    CComboBox* ruleFiles = &m_ruleFiles;
    // Added first, so that position 0 means no rule file, as OnSelectByRuleFile expects.
    ruleFiles->AddString(kNone);
    for (LPCSTR extension : {".qvd", ".qvh"})
        for (const std::string& name : CategoryFileNames(m_pDocument, extension))
            ruleFiles->AddString(name.c_str());
    ruleFiles->SetCurSel(0);
    CheckRadioButton(IDC_HOTWORD_NO_CHANGE, IDC_HOTWORD_STRIP_GENERATED, IDC_HOTWORD_NO_CHANGE);
    CheckRadioButton(IDC_NODE_NO_CHANGE, IDC_NODE_STRIP_GENERATED, IDC_NODE_NO_CHANGE);
    // Comes after the radio buttons are set, because it reads them; with both groups at no change
    // it disables IDOK.
    UpdateProcessButton();
    return TRUE;
}

// The four buttons of a group need consecutive ids in the order of Action, since the action is the
// distance from the first: with the third button checked, checked - first is 2, kStripAll. No
// checked button gives 0 and is read as kNoChange.
CMarkupManagerDlg::Action CMarkupManagerDlg::CheckedAction(int first) const {
    const int checked = GetCheckedRadioButton(first, first + 3);
    return checked ? static_cast<Action>(checked - first) : kNoChange;
}

// IDOK needs a real action in at least one group and at least one selected document. A handler
// that selects items by code has to call this itself, since a list box sends LBN_SELCHANGE only
// for the user's own changes.
void CMarkupManagerDlg::UpdateProcessButton() {
    CListBox* list = &m_documents;
    const BOOL action = CheckedAction(IDC_HOTWORD_NO_CHANGE) != kNoChange ||
                        CheckedAction(IDC_NODE_NO_CHANGE) != kNoChange;
    GetDlgItem(IDOK)->EnableWindow(action && list->GetSelCount() > 0);
}

void CMarkupManagerDlg::OnSelectAll() {
    CListBox* list = &m_documents;
    // Selecting items can scroll the list, so the top position is noted and put back afterwards.
    const int top = list->GetTopIndex();
    // In an empty list the range would end at -1, so it is left alone.
    if (list->GetCount() > 0) list->SelItemRange(TRUE, 0, list->GetCount() - 1);
    list->SetTopIndex(top);
    UpdateProcessButton();
}

void CMarkupManagerDlg::OnToggleAll() {
    CListBox* list = &m_documents;
    const int top = list->GetTopIndex();
    for (int i = 0; i < list->GetCount(); ++i) list->SetSel(i, !list->GetSel(i));
    list->SetTopIndex(top);
    UpdateProcessButton();
}

void CMarkupManagerDlg::OnSelectByRuleFile() {
    CComboBox* ruleFiles = &m_ruleFiles;
    const int chosen = ruleFiles->GetCurSel();
    if (chosen <= 0) return;
    std::string name;
    ruleFiles->GetLBText(chosen, name);
    CWaitCursor wait;
    CListBox* list = &m_documents;
    // The former selection is dropped first, so the result is just the documents that use this
    // rule file, not an addition to what was selected.
    if (list->GetCount() > 0) list->SelItemRange(FALSE, 0, list->GetCount() - 1);
    // The extension decides where to look: a .qvd name is compared with the document's one
    // structure rule file, a .qvh name with each of its hyperlink rule files until one matches.
    const BOOL structure = AnsiEqualNoCase(CTfxFileName(name).GetExtension(), ".qvd");
    const int category = m_pDocument->GetDocumentCategory();
    for (int i = 0; i < list->GetCount(); ++i) {
        const std::string document = m_pDocument->GetCategoryFile(category, i);
        BOOL uses = FALSE;
        std::string ruleFile;
        if (structure) {
            m_pDocument->GetStructureRuleFile(document.c_str(), ruleFile);
            uses = SameFileName(ruleFile, name);
        } else {
            const int count = m_pDocument->GetHyperlinkRuleCount(document.c_str());
            for (int n = 0; n < count && !uses; ++n) {
                m_pDocument->GetHyperlinkRuleFile(document.c_str(), n, ruleFile);
                uses = SameFileName(ruleFile, name);
            }
        }
        if (uses) list->SetSel(i, TRUE);
    }
    UpdateProcessButton();
}

// The controls can be read only while the window exists, so the choice is copied before the base
// class closes it. Process works from these three members and not from the controls.
void CMarkupManagerDlg::OnOK() {
    m_hotwordAction = CheckedAction(IDC_HOTWORD_NO_CHANGE);
    m_nodeAction = CheckedAction(IDC_NODE_NO_CHANGE);
    m_selected = m_documents.GetSelItems();
    CQvDialog::OnOK();
}

// Clearing m_selected keeps an earlier run's choice out of this one. Without a build object the
// dialog closes and no document is touched. The result stays IDOK when Process fails or is
// cancelled, so a caller cannot learn the outcome of the work from it.
int CMarkupManagerDlg::DoModal() {
    m_selected.clear();
    const int result = CQvDialog::DoModal();
    if (result == IDOK && m_pBuild) Process();
    return result;
}

void CMarkupManagerDlg::Process() {
    m_pContext = CreateRuleContext();
    if (!m_pContext) {
        TfxError("ERR_TFXOUTOFMEMORY");
        TfxShowError();
        return;
    }
    m_pProgressDlg = std::make_unique<CConversionProgressDialog>(m_pParentWnd);
    if (!m_pProgressDlg->m_hWnd) {
        m_pProgressDlg.reset();
        TfxError("ERR_TFXOUTOFMEMORY");
        TfxShowError();
    } else {
        m_pProgressDlg->SetWindowText("Markup Manager Progress");
        const int category = m_pDocument->GetDocumentCategory();
        // The paths are copied before any document is processed, so the positions in m_selected
        // keep their meaning throughout the run.
        std::vector<std::string> documents;
        const LONG count = m_pDocument->GetCategoryFileCount(category);
        for (LONG n = 0; n < count; ++n)
            documents.emplace_back(m_pDocument->GetCategoryFile(category, n));
        m_progress.Clear();
        for (int i = 0; i < static_cast<int>(documents.size()); ++i) {
            CFileStatus status;
            const bool chosen =
                std::find(m_selected.begin(), m_selected.end(), i) != m_selected.end();
            // A step weighs as much as its file has bytes: of two chosen files with 300 and 100
            // bytes the first has three quarters of the total weight. A document that is not
            // chosen, or whose size cannot be read, weighs 0 but keeps its step, so step numbers
            // equal positions.
            m_progress.SetStepWeight(
                i, chosen && TfxGetFileInfo(documents[i].c_str(), &status) ? status.m_size : 0);
        }
        m_progress.Start();
        // The comparison relies on the order of Action, where both strip actions come last. Two
        // passes are needed only when one kind is stripped and the other committed, such as
        // hotwords with kStripAll (2) and nodes with kCommit (1).
        const bool strip = m_hotwordAction >= kStripAll || m_nodeAction >= kStripAll;
        const bool commit = m_hotwordAction == kCommit || m_nodeAction == kCommit;
        m_bTwoPasses = strip && commit;
        BOOL ok = TRUE;
        for (int i = 0; ok && i < static_cast<int>(documents.size()); ++i) {
            if (std::find(m_selected.begin(), m_selected.end(), i) != m_selected.end())
                ok = ProcessDocument(documents[i].c_str());
            // Skipped documents count as a step too, which keeps the progress in line with i.
            if (ok) m_progress.NextStep();
        }
        if (ok) AfxMessageBox("Operation is complete.", MB_OK | MB_ICONINFORMATION);
    }
    DestroyRuleContext(m_pContext);
    m_pContext = nullptr;
    m_pProgressDlg.reset();
}

// Up to ReplaceFile each failing exit calls cleanUp and the source is still untouched. After it
// the RTF has its new content, and a failure in the conversion back or in AfterCommit ends the run
// without undoing that.
BOOL CMarkupManagerDlg::ProcessDocument(LPCSTR path) {
    m_pProgressDlg->SetText(("Processing " + std::string(path) + "...").c_str());
    std::string rtf, between, work;
    BOOL temporary = FALSE;
    auto cleanUp = [&] {
        RemoveWorkFile(between);
        RemoveWorkFile(work);
        // The RTF is deleted only when it was made for this run; otherwise it is the author's own
        // document.
        if (temporary) RemoveWorkFile(rtf);
    };
    if (!m_pBuild->PrepareRtfForCompile(path, rtf, temporary, FALSE, TRUE)) {
        ShowProblem();
        cleanUp();
        return FALSE;
    }
    // The earlier pass's output in the temporary directory, the last one's beside the RTF.
    if (m_bTwoPasses && !TfxMakeTempFile("~hle", &between)) {
        ShowProblem();
        cleanUp();
        return FALSE;
    }
    int handle = -1;
    if (CreateWorkFile(rtf.c_str(), "~hle", &work, &handle) != 0) {
        ReportProblem(kProblemFileAccess, rtf.c_str());
        cleanUp();
        return FALSE;
    }
    // Only the reserved name is needed, as the engine is given a path; the handle must be closed
    // before the file is written and moved.
    _dos_close(handle);

    // Pass 0 strips, pass 1 commits.
    const bool strip = m_hotwordAction >= kStripAll || m_nodeAction >= kStripAll;
    const bool commit = m_hotwordAction == kCommit || m_nodeAction == kCommit;
    std::string input = rtf;
    m_nPass = 0;
    BOOL ok = TRUE;
    if (strip) {
        // With both passes the chain is rtf, between, work; a strip alone goes from rtf straight
        // to work. The last pass has to end in work, because that is the file that replaces the
        // RTF.
        const std::string output = commit ? between : work;
        // Each kind is given by two flags, whether to strip and whether to strip all of it:
        // kStripAll gives true and true, kStripGenerated true and false, kCommit and kNoChange
        // false and false.
        ok = RemoveMarkup(m_pContext, input.c_str(), output.c_str(), m_hotwordAction >= kStripAll,
                          m_hotwordAction == kStripAll, m_nodeAction >= kStripAll,
                          m_nodeAction == kStripAll, MarkupProgress, this);
        input = output;
        m_nPass = 1;
    }
    if (ok && commit)
        ok = AdoptGeneratedMarkup(m_pContext, input.c_str(), work.c_str(),
                                  m_hotwordAction == kCommit, m_nodeAction == kCommit,
                                  MarkupProgress, this);
    if (!ok) {
        // A cancel stops the engine as a failure would; the author asked for it, so no problem.
        if (!m_pProgressDlg->IsCancelled()) ReportLibraryProblem(kProblemRuleContext, *m_pContext);
        cleanUp();
        return FALSE;
    }
    // A cancel may arrive after the engine's last progress call, when the passes have already
    // succeeded, so it is looked at once more before the RTF is replaced.
    if (m_pProgressDlg->IsCancelled()) {
        cleanUp();
        return FALSE;
    }
    if (ReplaceFile(work.c_str(), rtf.c_str()) != 0) {
        ReportProblem(kProblemFileAccess, rtf.c_str());
        cleanUp();
        return FALSE;
    }
    // The work file has become the RTF, so its path is dropped and not deleted.
    work.clear();
    RemoveWorkFile(between);
    if (temporary) {
        // The conversion back removes the temporary RTF, also when it fails.
        const BOOL back = m_pBuild->ConvertRtfBackToDoc(rtf.c_str(), path);
        RemoveWorkFile(rtf);
        temporary = FALSE;
        if (!back) {
            ShowProblem();
            return FALSE;
        }
    }
    return AfterCommit(path);
}

// Stripping alone changes nothing in the project. For a node commit the structure rule assignment
// is cleared last, so a failure with an index or the export list leaves it in place.
BOOL CMarkupManagerDlg::AfterCommit(LPCSTR path) {
    if (m_hotwordAction == kCommit) m_pDocument->ClearHyperlinkRuleFiles(path);
    if (m_nodeAction != kCommit) return TRUE;
    const LPCSTR outputDir = m_pDocument->GetOutputDir();
    const std::string output = outputDir ? outputDir : "";
    const int count = m_pDocument->GetIndexFileCount();
    for (int n = 0; n < count; ++n) {
        const std::string index = m_pDocument->GetIndexFile(n);
        if (!LoadIndexTablesForFile(m_pContext, index.c_str(), path, output.c_str())) {
            ReportLibraryProblem(kProblemRuleContext, *m_pContext);
            return FALSE;
        }
    }
    // The directory is joined as it stands and must bring its own separator: "out\" and a document
    // guide.rtf give out\guide.qvi. Without an output directory the name is relative.
    const std::string exportList = output + CTfxFileName(path).GetName() + ".qvi";
    // A document without an export list is no failure; one that exists and cannot be deleted is.
    if (CFileStatus status; TfxGetFileInfo(exportList.c_str(), &status)) {
        if (const unsigned code = _dos_unlink(exportList.c_str())) {
            TfxReportDosError(code, exportList.c_str(), nullptr, nullptr, nullptr);
            ShowProblem();
            return FALSE;
        }
    }
    m_pDocument->SetStructureRuleFile(path, "");
    return TRUE;
}

// Turns a pass's progress into a percentage of the document's step. With two passes each has half:
// 30 of 120 gives 50 * 30 / 120 = 12 in the first and 62 in the second. A total of 0 counts as a
// finished pass, which also avoids the division, and done is capped at total.
WORD CMarkupManagerDlg::OnProgress(DWORD done, DWORD total) {
    const DWORD share = m_bTwoPasses ? 50 : 100;
    WORD percent = static_cast<WORD>(total == 0 ? share : share * std::min(done, total) / total);
    if (m_bTwoPasses && m_nPass == 1) percent = static_cast<WORD>(percent + 50);
    m_progress.SetStepPercent(percent);
    return m_pProgressDlg->SetPos(m_progress) && !m_pProgressDlg->IsCancelled();
}
