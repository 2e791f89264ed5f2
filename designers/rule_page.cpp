// The rule pages' shared mechanics (see rule_page.h).
#include "designers/rule_page.h"

#include <new>

#include "designers/expression_popup.h"
#include "designers/list_editor.h"
#include "designers/separated_list.h"
#include "tfx/tfx_error.h"

// Turns field text into numbers and moves text, checks and lists between a page's controls and its
// callers. Filling runs through Reload, which sets m_bLoading around Load so that MarkModified
// ignores the changes this causes. ShowList, ListPieces and EditList all take the separator from
// the sheet, so a list is joined and split by the same character.
SHORT ParseRuleNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at each digit keeps long input from overflowing. 32768 rather than 32767 lets
        // -32768 through: "-40000" gives -32768, while "40000" is cut to 32767 below.
        if (value > 32768) value = 32768;
    }
    if (negative) value = -value;
    if (value > 32767) value = 32767;
    return static_cast<SHORT>(value);
}

CRulePage::CRulePage(LPCSTR key, UINT templateId, CRulePageHost* sheet)
    : CQvPropertyPage(key, templateId), m_pRuleSheet(sheet) {}

BOOL CRulePage::Exists() const {
    return m_hWnd && ::IsWindow(m_hWnd);
}

void CRulePage::Reload() {
    if (!Exists()) return;
    m_bLoading = TRUE;
    Load();
    m_bLoading = FALSE;
    // Cleared last, so a page just filled counts as unchanged even if it was modified before.
    SetModified(FALSE);
}

BOOL CRulePage::OnInitDialog() {
    // The base call comes first, as Load needs the controls ready.
    CQvPropertyPage::OnInitDialog();
    Reload();
    return TRUE;
}

void CRulePage::MarkModified() {
    if (!m_bLoading) SetModified(TRUE);
}

std::string CRulePage::GetText(int id) const {
    std::string text;
    GetDlgItemText(id, text);
    return text;
}

void CRulePage::SetText(int id, const std::string& text) {
    SetDlgItemText(id, text);
}

BOOL CRulePage::IsChecked(int id) const {
    return IsDlgButtonChecked(id) != 0;
}

void CRulePage::SetCheck(int id, BOOL checked) {
    CheckDlgButton(id, checked ? 1 : 0);
}

void CRulePage::ShowList(int id, const std::vector<std::string>& entries) {
    SetText(id, JoinSeparatedList(entries, m_pRuleSheet->GetListSeparator()));
}

std::vector<std::string> CRulePage::ListPieces(int id) const {
    return SplitSeparatedList(GetText(id), m_pRuleSheet->GetListSeparator());
}

BOOL CRulePage::EditList(int id, WORD mode, LPCSTR title) {
    CListEditorDlg* editor = new (std::nothrow) CListEditorDlg(
        mode, title, GetText(id).c_str(), this, m_pRuleSheet->GetListSeparator(),
        m_pRuleSheet->GetPopupOwner(), m_pRuleSheet->GetPopupState(), m_pRuleSheet->GetDocument());
    if (!editor) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    if (editor->DoModal() == IDOK) {
        // Only OK writes back; after any other result the field and the modified mark stay as they
        // were.
        SetText(id, editor->GetResult());
        MarkModified();
    }
    delete editor;
    return TRUE;
}

void CRulePage::ShowPatterns(int id, int button) {
    CExpressionPopup* state = m_pRuleSheet->GetPopupState();
    // Without a header there is no menu state, and the button does nothing.
    if (!state) return;
    ShowPatternMenu(m_pRuleSheet->GetPopupOwner(), ::GetDlgItem(m_hWnd, id),
                    ::GetDlgItem(m_hWnd, button), state);
}
