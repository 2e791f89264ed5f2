// The main view's part of the rule designers (see rule_designers.h): it opens the one HyperLink
// Designer and the one Structure Designer, routes their menu commands to them, keeps the one rule
// sheet of each (retargeting an open sheet instead of opening a second), asks the designers to
// close before a project or the program closes, and destroys them, sheets first, with itself.
// Each designer and each sheet clears its own pointer here when its window goes, and deletes
// itself.
#include <new>

#include "app/made_by.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "tfx/tfx_error.h"

namespace {

bool Exists(const CWnd* window) {
    return window && window->m_hWnd && ::IsWindow(window->m_hWnd);
}

// Makes the designer's window and shows it. A designer whose window could not be made is
// deleted here, unless its window came and went (it then deleted itself and cleared slot).
int CreateDesigner(CRuleDesigner* designer, CRuleDesigner*& slot) {
    slot = designer;
    if (!designer->Create()) {
        if (slot == designer) delete designer;
        slot = nullptr;
        TfxError("ERR_TFXOUTOFMEMORY");
        return 3;
    }
    designer->ShowWindow(SW_SHOW);
    return 1;
}

// The same for a sheet.
int CreateSheet(CRulePropertySheet* sheet, CRulePropertySheet*& slot, CWnd* parent) {
    if (!sheet->HasAllPages()) {
        delete sheet;
        slot = nullptr;
        TfxError("ERR_TFXOUTOFMEMORY");
        ShowProblem();
        return 3;
    }
    slot = sheet;
    if (!sheet->CreateSheet(parent)) {
        if (slot == sheet) delete sheet;
        slot = nullptr;
        return 3;
    }
    sheet->ShowWindow(SW_SHOW);
    return 1;
}

int Load(CRuleDesigner* designer, LPCSTR ruleFile) {
    if (!ruleFile) return 1;
    return designer->LoadRuleFile(ruleFile) ? 1 : 3;
}

}  // namespace

int CQvView::OpenHyperLinkDesigner(CWnd* parent, LPCSTR ruleFile) {
    if (Exists(m_pHyperLinkDesigner)) {
        m_pHyperLinkDesigner->ShowWindow(SW_SHOW);
        m_pHyperLinkDesigner->SetFocus();
        return Load(m_pHyperLinkDesigner, ruleFile);
    }
    RuleDesignerFactories* factories = GetRuleDesignerFactories();
    if (!factories) return 2;
    CRuleDesigner* designer = MadeBy<CRuleDesigner>(factories, [&](RuleDesignerFactories& f) {
        return f.NewHyperLinkDesigner(GetQvDoc(), parent);
    });
    if (!designer) return OutOfMemory();
    if (const int created = CreateDesigner(designer, m_pHyperLinkDesigner); created != 1)
        return created;
    return Load(m_pHyperLinkDesigner, ruleFile);
}

int CQvView::OpenStructureDesigner(CWnd* parent, LPCSTR ruleFile) {
    if (Exists(m_pStructureDesigner)) {
        if (!m_pStructureDesigner->IsWindowEnabled()) {
            AfxMessageBox(
                "The Structure Designer is currently busy editing a multi-paragraph rule.  "
                "Please close the rule properties before trying again.",
                MB_OK | MB_ICONINFORMATION);
            return 2;
        }
        m_pStructureDesigner->ShowWindow(SW_SHOW);
        m_pStructureDesigner->SetFocus();
        return Load(m_pStructureDesigner, ruleFile);
    }
    RuleDesignerFactories* factories = GetRuleDesignerFactories();
    if (!factories) return 2;
    CRuleDesigner* designer = MadeBy<CRuleDesigner>(factories, [&](RuleDesignerFactories& f) {
        return f.NewStructureDesigner(GetQvDoc(), parent);
    });
    if (!designer) return OutOfMemory();
    if (const int created = CreateDesigner(designer, m_pStructureDesigner); created != 1)
        return created;
    return Load(m_pStructureDesigner, ruleFile);
}

int CQvView::ShowHyperlinkRuleProperties(HotwordDefinition** rule, SHORT index, CWnd* parent,
                                         BOOL focus) {
    if (Exists(m_pHyperlinkRuleSheet)) {
        const SHORT answer = m_pHyperlinkRuleSheet->SelectItem(rule, index);
        if (answer == 1 && focus) m_pHyperlinkRuleSheet->SetFocus();
        return answer;
    }
    RuleDesignerFactories* factories = GetRuleDesignerFactories();
    if (!factories) return 2;
    CRulePropertySheet* sheet =
        MadeBy<CRulePropertySheet>(factories, [&](RuleDesignerFactories& f) {
            return f.NewHyperlinkRuleSheet(GetQvDoc(), rule, index, parent, m_pHyperLinkDesigner);
        });
    if (!sheet) return OutOfMemory();
    return CreateSheet(sheet, m_pHyperlinkRuleSheet, parent);
}

int CQvView::ShowStructureProperties(BYTE kind, void* item, SHORT index, CWnd* parent, BOOL focus) {
    if (Exists(m_pStructureSheet) && m_nStructureSheetKind != kind) {
        if (m_pStructureSheet->SaveModified() == 2) return 2;
        m_pStructureSheet->DestroyWindow();
    }
    if (Exists(m_pStructureSheet)) {
        const SHORT answer = m_pStructureSheet->SelectItem(item, index);
        if (answer == 1 && focus) m_pStructureSheet->SetFocus();
        return answer;
    }
    RuleDesignerFactories* factories = GetRuleDesignerFactories();
    if (!factories) return 2;
    CRulePropertySheet* sheet =
        MadeBy<CRulePropertySheet>(factories, [&](RuleDesignerFactories& f) {
            return f.NewStructureSheet(kind, GetQvDoc(), item, index, parent, m_pStructureDesigner);
        });
    if (!sheet) return OutOfMemory();
    const int created = CreateSheet(sheet, m_pStructureSheet, parent);
    if (created == 1) m_nStructureSheetKind = kind;
    return created;
}

void CQvView::RefreshDesignerFileMenus() {
    if (Exists(m_pHyperLinkDesigner)) m_pHyperLinkDesigner->RefreshFileMenu();
    if (Exists(m_pStructureDesigner)) m_pStructureDesigner->RefreshFileMenu();
}

void CQvView::OnHyperLinkDesigner() {
    OpenHyperLinkDesigner(MainFrame(), nullptr);
}

void CQvView::OnStructureDesigner() {
    OpenStructureDesigner(MainFrame(), nullptr);
}

BOOL CQvView::OnHyperLinkDesignerCommand(UINT id) {
    return Exists(m_pHyperLinkDesigner) && m_pHyperLinkDesigner->OnDesignerCommand(id);
}

BOOL CQvView::OnStructureDesignerCommand(UINT id) {
    return Exists(m_pStructureDesigner) && m_pStructureDesigner->OnDesignerCommand(id);
}

void CQvView::OnUpdateRuleDesigner(CCmdUI* ui) {
    ui->Enable(ProjectReady() && GetRuleDesignerFactories());
}

void CQvView::OnUpdateDesignerTest(CCmdUI* ui) {
    ui->Enable(HasBuild());
}

int CQvView::CloseDesigners() {
    if (Exists(m_pHyperLinkDesigner) && m_pHyperLinkDesigner->Close() == 2) return 2;
    if (Exists(m_pStructureDesigner) && m_pStructureDesigner->Close() == 2) return 2;
    return 1;
}

void CQvView::DestroyDesigners() {
    // A sheet goes before its designer; each window deletes its object and clears its pointer.
    for (CRulePropertySheet** sheet : {&m_pHyperlinkRuleSheet, &m_pStructureSheet}) {
        if (Exists(*sheet)) (*sheet)->DestroyWindow();
        *sheet = nullptr;
    }
    for (CRuleDesigner** designer : {&m_pHyperLinkDesigner, &m_pStructureDesigner}) {
        if (Exists(*designer)) (*designer)->DestroyWindow();
        *designer = nullptr;
    }
    m_nStructureSheetKind = 0;
}
