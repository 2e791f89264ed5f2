// The hyperlink rule sheet and its header (see hyperlink_properties.h).
#include "designers/hyperlink_properties.h"

#include <new>

#include "designers/designer_ids.h"
#include "designers/hyperlink_designer.h"
#include "designers/list_editor.h"
#include "designers/list_separator.h"
#include "designers/rule_sheet_layout.h"
#include "foundation/window_position.h"
#include "platform/afx/afx_app.h"
#include "platform/libs/ctl3d/ctl3d.h"
#include "tfx/tfx_error.h"

// Edits one hotword definition in a modeless sheet: a header for the search pattern and hotword
// ID, and tabs for the rest. Edits stay in the controls until StoreRule collects them, writes them
// to the model and tells the designer to refill its list; OK, Apply and a Yes to the save question
// go through it. Retargeting saves first, then switches the definition and reloads header and
// pages. The designer's list head is held by address because inserting a rule replaces it.
// Destroying the window frees the sheet, so it must live on the heap.
CHyperLinkRuleHeader::CHyperLinkRuleHeader(CHyperLinkProperties* sheet) : m_pSheet(sheet) {
    m_chSeparator = sheet->GetListSeparator();
}

BOOL CHyperLinkRuleHeader::Create(CHyperLinkProperties* sheet) {
    m_pSheet = sheet;
    if (!CQvDialogBar::Create(sheet, IDD_HYPERLINK_RULE_HEADER, WS_VISIBLE | CBRS_NOALIGN,
                              IDD_HYPERLINK_RULE_HEADER))
        return FALSE;
    SubclassChildrenIn3d(this);
    Load();
    return TRUE;
}

void CHyperLinkRuleHeader::Load() {
    LPCSTR search = nullptr;
    LPCSTR id = nullptr;
    if (const HotwordDefinition* d = m_pSheet->GetDefinition()) {
        GetHotwordDefinitionFields(d, &search, &id, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    }
    // Setting the text of an edit sends EN_CHANGE at once, and OnChange would take that for
    // typing. The flag keeps a freshly loaded rule from being marked modified.
    m_bLoading = TRUE;
    SetDlgItemText(IDC_SEARCH_TERM, search ? search : "");
    SetDlgItemText(IDC_HEADER_HOTWORD_ID, id ? id : "");
    m_bLoading = FALSE;
}

LRESULT CHyperLinkRuleHeader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        OnPopupCommand(message, LOWORD(wParam), this);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    return CQvDialogBar::WindowProc(message, wParam, lParam);
}

const MessageMap& CHyperLinkRuleHeader::GetMessageMap() const {
    static const MessageMap map(
        CQvDialogBar::GetMessageMap(),
        {
            OnNotify(IDC_SEARCH_TERM, EN_CHANGE, &CHyperLinkRuleHeader::OnChange),
            OnNotify(IDC_HEADER_HOTWORD_ID, EN_CHANGE, &CHyperLinkRuleHeader::OnChange),
            OnNotify(IDC_SEARCH_PATTERN_BUTTON, BN_CLICKED, &CHyperLinkRuleHeader::OnPatternMenu),
            OnNotify(IDC_HOTWORD_SUBSTITUTIONS, BN_CLICKED, &CHyperLinkRuleHeader::OnSubstitutions),
        });
    return map;
}

void CHyperLinkRuleHeader::OnChange() {
    // The header is no page and has no modified mark of its own, so it borrows the General page's;
    // SaveModified then finds header edits in its loop over the pages.
    if (!m_bLoading) m_pSheet->GetGeneralPage()->SetModified(TRUE);
}

void CHyperLinkRuleHeader::OnPatternMenu() {
    ShowPatternMenu(this, ::GetDlgItem(m_hWnd, IDC_SEARCH_TERM),
                    ::GetDlgItem(m_hWnd, IDC_SEARCH_PATTERN_BUTTON), this);
}

void CHyperLinkRuleHeader::OnSubstitutions() {
    ShowSubstitutionsMenu(this, ::GetDlgItem(m_hWnd, IDC_HEADER_HOTWORD_ID),
                          ::GetDlgItem(m_hWnd, IDC_HOTWORD_SUBSTITUTIONS), this);
}

WORD CHyperLinkRuleHeader::FillExpressions(CMenu* menu) {
    std::string text;
    GetDlgItemText(IDC_SEARCH_TERM, text);
    return AddExpressionItems(text.c_str(), menu, 0);
}

WORD CHyperLinkRuleHeader::FillVariables(CMenu* menu) {
    return AddVariableItems(m_pSheet->GetVariablesPage(), menu);
}

CHyperLinkProperties::CHyperLinkProperties(CQvDoc* document, HotwordDefinition** listHead,
                                           SHORT index, CWnd* parent, CHyperLinkDesigner* designer)
    : CRulePropertySheet("HyperLinkProperties", "HyperLink Rule Properties", parent),
      m_ppListHead(listHead),
      m_nIndex(index),
      m_chSeparator(ReadListSeparator(document, kHyperLinkDesignerSettings)),
      m_pDocument(document),
      m_pDesigner(designer) {
    // A negative index means a new rule: no definition exists until StoreRule inserts one.
    m_pDefinition = index < 0 ? nullptr : GetHotwordDefinition(*listHead, index);
    m_pGeneral = new (std::nothrow) CGeneralHDPage(this);
    m_pContexts = new (std::nothrow) CContextsHDPage(this);
    m_pNodes = new (std::nothrow) CNodesHDPage(this);
    m_pStyles = new (std::nothrow) CStylesHDPage(this);
    m_pVariables = new (std::nothrow) CVariablesHDPage(this);
    m_pFont = new (std::nothrow) CFontHDPage(this);
    m_pFormat = new (std::nothrow) CFormatHDPage(this);
    m_bComplete =
        m_pGeneral && m_pContexts && m_pNodes && m_pStyles && m_pVariables && m_pFont && m_pFormat;
    // With a page missing none is added, and HasAllPages tells the caller not to show the sheet.
    // Otherwise the calls below set the tab order, which differs from the order of allocation.
    if (!m_bComplete) return;
    AddPage(m_pGeneral);
    AddPage(m_pContexts);
    AddPage(m_pNodes);
    AddPage(m_pStyles);
    AddPage(m_pFormat);
    AddPage(m_pFont);
    AddPage(m_pVariables);
}

CHyperLinkProperties::~CHyperLinkProperties() {
    delete m_pHeader;
    delete m_pGeneral;
    delete m_pContexts;
    delete m_pNodes;
    delete m_pStyles;
    delete m_pVariables;
    delete m_pFont;
    delete m_pFormat;
}

const MessageMap& CHyperLinkProperties::GetMessageMap() const {
    static const MessageMap map(CQvPropertySheet::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CHyperLinkProperties::OnCreateSheet),
                                    OnMessage(WM_DESTROY, &CHyperLinkProperties::OnDestroySheet),
                                });
    return map;
}

BOOL CHyperLinkProperties::CreateSheet(CWnd* parent) {
    return Create(parent, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_VISIBLE);
}

LRESULT CHyperLinkProperties::OnCreateSheet(WPARAM wParam, LPARAM lParam) {
    // Returning -1 from WM_CREATE makes window creation fail. The header is made here and not in
    // the constructor because it needs the sheet's window as its parent.
    if (CQvPropertySheet::OnCreate(wParam, lParam) == -1) return -1;
    m_pHeader = new (std::nothrow) CHyperLinkRuleHeader(this);
    if (!m_pHeader || !m_pHeader->Create(this)) return -1;
    PlaceHeaderAndButtons(this, m_pHeader);
    RestorePosition();
    SetDialogFont(this);
    if (CWnd* search = m_pHeader->GetDlgItem(IDC_SEARCH_TERM)) search->SetFocus();
    return 0;
}

void CHyperLinkProperties::OnDestroySheet() {
    // The default handling runs first, while the object is still alive. The view's pointer is
    // cleared only if it names this sheet, so one that already points elsewhere is kept. Nothing
    // may touch a member after the delete.
    Default();
    CQvView* view = GetDesignersView();
    if (view && view->m_pHyperlinkRuleSheet == this) view->m_pHyperlinkRuleSheet = nullptr;
    delete this;
}

void CHyperLinkProperties::ClearModified() {
    for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->SetModified(FALSE);
}

SHORT CHyperLinkProperties::SaveModified() {
    SHORT answer = 1;
    // The first modified page triggers the one question and the break ends the loop: with General
    // and Styles both changed, the author is asked once. With no modified page the answer is 1
    // without a question; No also gives 1 and leaves the edits unstored.
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!GetPage(i)->IsModified()) continue;
        const int choice =
            AfxMessageBox("Save changes to this hotword rule?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (choice == IDCANCEL) {
            answer = 2;
        } else if (choice == IDYES && !StoreRule()) {
            // The rule could not be stored (the reason was shown): the sheet keeps the author's
            // edits and the caller stops.
            answer = 2;
        }
        break;
    }
    SavePosition();
    return answer;
}

BOOL CHyperLinkProperties::StoreRule() {
    std::string search;
    std::string id;
    m_pHeader->GetDlgItemText(IDC_SEARCH_TERM, search);
    m_pHeader->GetDlgItemText(IDC_HEADER_HOTWORD_ID, id);
    if (search.empty() || id.empty()) {
        AfxMessageBox("Please enter a search term and some hotword ID text before continuing.",
                      MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    BOOL isNew = FALSE;
    // An empty list also counts as new, since a definition still held here cannot belong to it.
    // The rule is inserted before the pages store, because their lists need a definition to go
    // into; it becomes index 0.
    if (!m_pDefinition || !*m_ppListHead) {
        HotwordDefinition* inserted = nullptr;
        *m_ppListHead = InsertHotwordDefinition(*m_ppListHead, 0, search.c_str(), id.c_str(), 0, 0,
                                                0, 0, 0, &inserted);
        if (!inserted) {
            TfxError("ERR_TFXOUTOFMEMORY");
            return FALSE;
        }
        m_nIndex = 0;
        m_pDefinition = inserted;
        isNew = TRUE;
    }
    const WORD requiredAlign = m_pFormat->GetRequiredAlignments();
    const WORD excludedAlign = m_pFormat->GetExcludedAlignments();
    const WORD requiredFlags = m_pFont->GetRequiredFormats();
    const WORD forbiddenFlags = m_pFont->GetForbiddenFormats();
    // The page getters run before the model is written, so a General page without a window passes
    // back what is stored: a separation of 5 is read as 5 and written as 5.
    SetHotwordDefinitionFields(m_pDefinition, search.c_str(), id.c_str(), requiredAlign,
                               excludedAlign, m_pGeneral->GetSeparation(), requiredFlags,
                               forbiddenFlags, m_pGeneral->GetMatchWhole(),
                               m_pGeneral->GetMarkWhole(), m_pGeneral->GetMatchCase());
    m_pGeneral->Store(m_pDefinition);
    m_pContexts->Store(m_pDefinition);
    m_pFormat->Store(m_pDefinition);
    m_pNodes->Store(m_pDefinition);
    m_pStyles->Store(m_pDefinition);
    m_pVariables->StoreVariables(m_pDefinition);
    m_pDesigner->SetModified();
    m_pDesigner->RefreshRuleList();
    if (isNew) m_pDesigner->SelectRule(0);
    return TRUE;
}

void CHyperLinkProperties::ReloadAll() {
    if (m_pHeader) m_pHeader->Load();
    m_pGeneral->Reload();
    m_pContexts->Reload();
    m_pFont->Reload();
    m_pVariables->Reload();
    m_pFormat->Reload();
    m_pStyles->Reload();
    m_pNodes->Reload();
}

SHORT CHyperLinkProperties::SelectRule(HotwordDefinition** listHead, SHORT index) {
    // The save must come first because it writes to the old definition. On 2 the sheet keeps its
    // target; after No the reload overwrites the dropped edits.
    if (SaveModified() == 2) return 2;
    m_ppListHead = listHead;
    m_nIndex = index;
    m_pDefinition = index < 0 ? nullptr : GetHotwordDefinition(*listHead, index);
    ReloadAll();
    return 1;
}

void CHyperLinkProperties::OnOK() {
    if (!StoreRule()) return;
    CQvPropertySheet::OnOK();
}

void CHyperLinkProperties::OnCancel() {
    // Leads to OnDestroySheet and so to the delete there: no member may be used after it. Unsaved
    // edits go without a question.
    DestroyWindow();
}

void CHyperLinkProperties::OnApplyNow() {
    // The marks stay set when storing fails, so a later SaveModified still asks.
    if (StoreRule()) ClearModified();
}
