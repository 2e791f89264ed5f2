// The Structure Wizard (see structure_wizard.h): its pages and their order, and the files it
// builds from the answers.
#include "designers/structure_wizard.h"

#include "app/build_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_view.h"
#include "designers/structure_wizard_build.h"
#include "engine/context/rule_context.h"
#include "foundation/dialog_help.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"

namespace {

// Positions in the order DoModal adds the pages. GetNextPage compares the current index with these
// values and returns them as targets, so a page that is moved or inserted has to change in both
// places.
enum Page { kFile = 0, kApply, kStyles, kNodeId, kIndex, kIndexOrder, kFinish };

constexpr UINT kProblemNoMemory = 2001;
constexpr DWORD kHelpContextBase = 0x20000;

}  // namespace

// Makes no pages; DoModal creates them for each run. GetNextPage and the build methods dereference
// the page pointers unchecked, so they may be called only while DoModal is running.
CStructureWizard::CStructureWizard(CQvDoc* document, CWnd* parent)
    : CWizard("StructureWizard", "Structure Wizard", IDB_STRUCTURE_WIZARD, parent),
      m_pDocument(document) {}

// DoModal destroys the context and nulls the pointer on its normal way out, so this covers only a
// run that was left early, for instance by an exception.
CStructureWizard::~CStructureWizard() {
    if (m_pContext) DestroyRuleContext(m_pContext);
}

const MessageMap& CStructureWizard::GetMessageMap() const {
    // Built once, on the first call, and chained to the base wizard's map so that messages not
    // listed here still reach its handlers.
    static const MessageMap map(CWizard::GetMessageMap(),
                                {
                                    OnMessage(WM_COMMANDHELP, &CStructureWizard::OnCommandHelp),
                                });
    return map;
}

CBuildProcess* CStructureWizard::GetBuildProcess() const {
    CQvApp* app = QvGetApp();
    CQvView* view = app ? app->GetMainView() : nullptr;
    return view ? view->GetBuildProcess() : nullptr;
}

int CStructureWizard::DoModal() {
    // The apply page has to exist before the styles page and the order page, since both keep a
    // pointer to it and take their documents from it.
    m_pFilePage = std::make_unique<CStructureFilePage>(m_pDocument);
    m_pApplyPage = std::make_unique<CStructureApplyPage>(m_pDocument);
    m_pStylesPage = std::make_unique<CStructureStylesPage>(m_pDocument, m_pApplyPage.get());
    m_pNodeIdPage = std::make_unique<CStructureNodeIdPage>();
    m_pIndexPage = std::make_unique<CStructureIndexPage>(m_pDocument);
    m_pOrderPage = std::make_unique<CStructureIndexOrderPage>(m_pApplyPage.get());
    m_pFinishPage = std::make_unique<CStructureFinishPage>();
    // Stays 3 unless the wizard really runs. Both refusals below fall through to the same page
    // cleanup as a finished run.
    int result = 3;
    if (!m_pDocument->HasFilesOfExtension(".rtf")) {
        AfxMessageBox(
            "You must have at least one text file in your project before running the Structure "
            "Wizard.",
            MB_OK | MB_ICONINFORMATION);
    } else if ((m_pContext = CreateRuleContext()) == nullptr) {
        ReportProblem(kProblemNoMemory);
    } else {
        // The list only borrows the pages, which the unique_ptr members own. It is emptied again
        // after the run, before those members free the pages.
        m_pages.clear();
        for (CWizardPage* page : std::initializer_list<CWizardPage*>{
                 m_pFilePage.get(), m_pApplyPage.get(), m_pStylesPage.get(), m_pNodeIdPage.get(),
                 m_pIndexPage.get(), m_pOrderPage.get(), m_pFinishPage.get()})
            AddPage(page);
        m_nHelpId = GetDialogHelpId("StructureWizard");
        result = CWizard::DoModal();
        m_pages.clear();
        // The rule context lives exactly as long as the dialog. BuildStructureFile needs it while
        // the pages are shown, and nulling the pointer keeps the destructor from destroying it
        // twice.
        DestroyRuleContext(m_pContext);
        m_pContext = nullptr;
    }
    m_pFilePage.reset();
    m_pApplyPage.reset();
    m_pStylesPage.reset();
    m_pNodeIdPage.reset();
    m_pIndexPage.reset();
    m_pOrderPage.reset();
    m_pFinishPage.reset();
    return result;
}

int CStructureWizard::GetNextPage() {
    // Only the branching steps are decided here. The style list is visited only when the author
    // chose to pick styles, so with heading styles the apply page leads straight to the node id
    // page; pages without a case take the base class's answer.
    switch (GetCurrentIndex()) {
        case kApply:
            return m_pFilePage->m_bSpecifyStyles ? kStyles : kNodeId;
        case kIndex:
            // Leaving the page without an index has built the files already.
            return m_pIndexPage->m_bSkip ? kFinish : kIndexOrder;
        case kIndexOrder:
            return kFinish;
        default:
            return CWizard::GetNextPage();
    }
}

BOOL CStructureWizard::BuildFiles() {
    // The rule file comes first, and the index is tried only when that succeeded and an index is
    // wanted. When the index fails, the rule file has already been written, added and assigned,
    // and another attempt goes through BuildStructureFile again.
    if (!BuildStructureFile() || (!m_pIndexPage->m_bSkip && !BuildIndexTemplate())) {
        ShowProblem();
        return FALSE;
    }
    return TRUE;
}

BOOL CStructureWizard::BuildStructureFile() {
    // The position in this list becomes the level number. With m_nLevels at 3 it holds "heading
    // 1", "heading 2" and "heading 3"; picked styles keep the order the author gave them.
    std::vector<std::string> styles;
    if (m_pFilePage->m_bSpecifyStyles)
        styles = m_pStylesPage->GetStyles();
    else
        for (int n = 1; n <= m_pFilePage->m_nLevels; ++n)
            styles.push_back("heading " + std::to_string(n));
    const std::string& path = m_pFilePage->m_strPath;
    if (!WriteStructureWizardRules(m_pContext, path.c_str(), styles,
                                   m_pNodeIdPage->m_bAllHigherLevels, m_pNodeIdPage->GetTopLevels(),
                                   m_pNodeIdPage->GetSeparator()))
        return FALSE;
    // The project learns of the file only after it was written, and documents are assigned to it
    // only after it was added, so a failure in either step leaves the assignments alone.
    if (!m_pDocument->AddCategoryFile(m_pDocument->FindFileCategory(".qvd", 1, 0), path.c_str()))
        return FALSE;
    // Without a main view there is no build process to tell; the step is skipped and the documents
    // are still assigned.
    if (CBuildProcess* build = GetBuildProcess()) build->SetApplyStructureDefault(1);
    if (m_pApplyPage->m_bAllFiles) {
        const int count = m_pDocument->GetTextFileCount();
        // The names are copied out before the first assignment, so the document's list is not
        // being read while the second loop changes the document.
        std::vector<std::string> files;
        for (int n = 0; n < count; ++n) files.emplace_back(m_pDocument->GetTextFile(n));
        for (const std::string& file : files)
            m_pDocument->SetStructureRuleFile(file.c_str(), path.c_str());
    } else {
        // The removal names only the rule file, so it has to come before the assignments, which
        // use the same path.
        m_pDocument->RemoveStructureRuleFile(path.c_str());
        for (const std::string& file : m_pApplyPage->GetFiles())
            m_pDocument->SetStructureRuleFile(file.c_str(), path.c_str());
    }
    return TRUE;
}

BOOL CStructureWizard::BuildIndexTemplate() {
    const std::string& path = m_pIndexPage->m_strIndexPath;
    // The index file joins the project only once it is written.
    return WriteStructureWizardIndex(path.c_str(), m_pIndexPage->GetIndexName().c_str(),
                                     m_pOrderPage->GetFiles()) &&
           m_pDocument->AddCategoryFile(m_pDocument->FindFileCategory(".qvx", 1, 0), path.c_str());
}

LRESULT CStructureWizard::OnCommandHelp(WPARAM, LPARAM lParam) {
    CWinApp* app = AfxGetApp();
    if (!app) return FALSE;
    // A help context sent with the message wins. Otherwise the wizard's own id, set in DoModal, is
    // added to the base: id 5 opens context 0x20005. With neither, FALSE reports that no help was
    // shown.
    if (lParam)
        app->WinHelp(static_cast<DWORD>(lParam));
    else if (m_nHelpId)
        app->WinHelp(kHelpContextBase + m_nHelpId);
    else
        return FALSE;
    return TRUE;
}
