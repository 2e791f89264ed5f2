// The Edit Reference Link dialog and the Macro Editor (see link_editors.h).
#include "app/link_editors.h"

#include <algorithm>

#include "app/link_drawing.h"
#include "app/link_ids.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ctrl.h"
#include "platform/user/combobox.h"
#include "platform/user/edit.h"
#include "platform/user/listbox.h"

namespace {

constexpr int kNameBuffer = 254;
// Indexed by the line's kind. DrawLinkLine puts the text 20 pixels further right, so the three
// levels start at 20, 39 and 58.
constexpr int kIndents[] = {0, 19, 38};

// Null when there is no application object, and callers also test for a missing view before using
// the result.
CQvView* MainView() {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainView() : nullptr;
}

}  // namespace

// --- Edit Reference Link -------------------------------------------------------------------------

CReferenceEditorDlg::CReferenceEditorDlg(CQvDoc* document, LPCSTR source, int kind, CWnd* parent)
    : CQvDialog(IDD_REFERENCE_EDITOR, parent, "ReferenceEditor"),
      m_pDoc(document),
      m_hLink(document ? document->GetLinkHandle() : 0),
      m_strSource(source ? source : ""),
      m_nKind(kind) {}

// OnStore and OnCancel pop the client themselves and clear the flag, so this pop is for a dialog
// destroyed by another route. Pushes and pops must balance.
CReferenceEditorDlg::~CReferenceEditorDlg() {
    if (m_bClientPushed)
        if (CQvView* view = View()) view->PopNodeBrowserClient();
}

const MessageMap& CReferenceEditorDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_REFERENCE_LIST, LBN_SELCHANGE, &CReferenceEditorDlg::OnSelChange),
            OnCommand(IDC_MOVE_UP, &CReferenceEditorDlg::OnMoveUp),
            OnCommand(IDC_MOVE_DOWN, &CReferenceEditorDlg::OnMoveDown),
            OnCommand(IDC_DELETE, &CReferenceEditorDlg::OnDeleteLine),
            OnCommand(IDC_ADD_NODE, &CReferenceEditorDlg::OnAddNode),
            OnCommand(IDC_ADD_CATEGORY, &CReferenceEditorDlg::OnAddCategory),
            OnNotify(IDC_CATEGORY, CBN_EDITCHANGE, &CReferenceEditorDlg::OnCategoryEdit),
            OnNotify(IDC_CATEGORY, CBN_SELCHANGE, &CReferenceEditorDlg::OnCategoryPick),
            // Enter sends IDOK, which no button has: it adds the typed category.
            OnCommand(IDOK, &CReferenceEditorDlg::OnEnter),
            OnCommand(IDC_REFERENCE_OK, &CReferenceEditorDlg::OnStore),
            OnMessage(WM_DRAWITEM, &CReferenceEditorDlg::OnDrawItem),
            OnMessage(WM_MEASUREITEM, &CReferenceEditorDlg::OnMeasureItem),
        });
    return map;
}

CQvView* CReferenceEditorDlg::View() const {
    return MainView();
}

void CReferenceEditorDlg::EnableControl(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

int CReferenceEditorDlg::LineCount() const {
    return static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_REFERENCE_LIST, LB_GETCOUNT, 0, 0));
}

// The text and the kind come from the list box itself, which holds the only working copy of the
// link while it is edited. An index that is not in the list yields an empty line of kind kSource.
// The buffer has one byte more than the length for the terminator, which the resize then drops.
CReferenceEditorDlg::Line CReferenceEditorDlg::GetLine(int index) const {
    Line line{kSource, ""};
    HWND list = ::GetDlgItem(m_hWnd, IDC_REFERENCE_LIST);
    const LRESULT length = ::SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return line;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), LParamOf(text.data()));
    text.resize(static_cast<size_t>(length));
    line.text = text;
    line.kind =
        static_cast<int>(::SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    return line;
}

// An index of -1 appends. The kind goes into the item data at the position the list box reports,
// and is not set when the insertion failed.
void CReferenceEditorDlg::InsertLine(int index, int kind, const std::string& text) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_REFERENCE_LIST);
    const LRESULT at =
        ::SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(index), LParamOf(text.c_str()));
    if (at >= 0) ::SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), kind);
}

int CReferenceEditorDlg::Selection() const {
    return static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_REFERENCE_LIST, LB_GETCURSEL, 0, 0));
}

void CReferenceEditorDlg::Select(int index) {
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The category box is filled first, then the lines, and last the dialog registers as the node
// browser's client. The flag records the push so that exactly one pop answers it. A failed
// category count is treated as none.
BOOL CReferenceEditorDlg::OnInitDialog() {
    const BOOL result = CQvDialog::OnInitDialog();
    LONG categories = QVLNKNUMCATEGORIES(m_hLink);
    if (categories < 0) categories = 0;
    for (LONG i = 0; i < categories; ++i) {
        char name[kNameBuffer] = "";
        if (QVLNKGETCATEGORYNAME(m_hLink, i, name, kNameBuffer))
            SendDlgItemMessage(IDC_CATEGORY, CB_ADDSTRING, 0, LParamOf(name));
    }
    // OnMeasureItem answers with a fixed 14; this replaces it with the height taken from the font.
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_SETITEMHEIGHT, 0,
                       MAKELPARAM(static_cast<WORD>(LinkLineHeight(m_hWnd)), 0));
    Fill();
    if (CQvView* view = View()) {
        view->PushNodeBrowserClient(this);
        m_bClientPushed = TRUE;
    }
    return result;
}

// Flattens the stored link into lines, each category followed by its nodes. With X and Y under A
// and Z under B the lines are 0 source, 1 A, 2 X, 3 Y, 4 B, 5 Z. OnStore reads the same order
// back, so a node belongs to the nearest category above it. The first failure ends the reading and
// is recorded as the problem.
void CReferenceEditorDlg::Fill() {
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_RESETCONTENT);
    InsertLine(0, kSource, m_strSource);
    const char* source = m_strSource.c_str();
    const LONG categories = QVLNKNUMREFERENCECATEGORIES(m_hLink, m_nKind, source);
    bool failed = categories < 0;
    for (LONG c = 0; !failed && c < categories; ++c) {
        char category[kNameBuffer] = "";
        if (!QVLNKGETREFERENCECATEGORY(m_hLink, m_nKind, source, c, category, kNameBuffer)) {
            failed = true;
            break;
        }
        InsertLine(-1, kCategory, category);
        const LONG nodes = QVLNKNUMREFERENCENODES(m_hLink, m_nKind, source, category);
        failed = nodes < 0;
        for (LONG n = 0; !failed && n < nodes; ++n) {
            char node[kNameBuffer] = "";
            failed =
                !QVLNKGETREFERENCENODE(m_hLink, m_nKind, source, category, n, node, kNameBuffer);
            if (!failed) InsertLine(-1, kNode, node);
        }
    }
    if (failed) SetProblemFromLibrary(kProblemLinkDatabase, m_hLink);
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_SETTOPINDEX, 0, 0);
    Select(0);
    UpdateButtons();
}

void CReferenceEditorDlg::UpdateButtons() {
    const int s = Selection();
    GetDlgItemText(IDC_CATEGORY, m_strCategory);
    if (s < 0) {
        for (int id : {IDC_MOVE_UP, IDC_MOVE_DOWN, IDC_DELETE, IDC_ADD_NODE, IDC_ADD_CATEGORY})
            EnableControl(id, FALSE);
    } else {
        const int n = LineCount();
        const int k = GetLine(s).kind;
        const bool line2Category = n > 2 && GetLine(2).kind == kCategory;
        EnableControl(IDC_MOVE_UP, s > 2 || (k == kCategory && s > 1));
        EnableControl(IDC_MOVE_DOWN,
                      s > 0 && s < n - 1 &&
                          (k == kNode || (1 < s && s < n - 2) || (s == 1 && line2Category)));
        EnableControl(IDC_DELETE, s > 0 && (k == kNode || s > 1 || n == 2));
        EnableControl(IDC_ADD_NODE, s > 0);
        EnableControl(IDC_ADD_CATEGORY, !m_strCategory.empty());
        if (k == kCategory) {
            // The category's name into the box, without renaming anything.
            m_bRename = FALSE;
            // While the flag is FALSE, RenameSelectedCategory replaces no line, so a notification
            // caused by this text leaves the list alone.
            SetDlgItemText(IDC_CATEGORY, GetLine(s).text);
            m_bRename = TRUE;
            m_strCategory = GetLine(s).text;
            EnableControl(IDC_ADD_CATEGORY, !m_strCategory.empty());
        }
    }
    // GetBrowserStatusText depends on whether Add Node is enabled, so the view is told only after
    // the buttons are set.
    if (CQvView* view = View()) view->UpdateNodeBrowserClient();
}

void CReferenceEditorDlg::OnSelChange() {
    UpdateButtons();
}

// Moves one line only. A category does not take its nodes along; the nodes it passes change
// category instead. Deleting the line also discards its item data, so the kind is saved and
// inserted again with the text.
void CReferenceEditorDlg::OnMoveUp() {
    const int s = Selection();
    if (s < 1) return;
    const Line line = GetLine(s);
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_DELETESTRING, static_cast<WPARAM>(s), 0);
    InsertLine(s - 1, line.kind, line.text);
    Select(s - 1);
    UpdateButtons();
}

void CReferenceEditorDlg::OnMoveDown() {
    const int s = Selection();
    if (s < 1 || s >= LineCount() - 1) return;
    const Line line = GetLine(s);
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_DELETESTRING, static_cast<WPARAM>(s), 0);
    InsertLine(s + 1, line.kind, line.text);
    Select(s + 1);
    UpdateButtons();
}

// Deleting a category leaves its nodes in the list, where they pass to the category above.
void CReferenceEditorDlg::OnDeleteLine() {
    const int s = Selection();
    if (s < 1) return;
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_DELETESTRING, static_cast<WPARAM>(s), 0);
    Select(std::min(s, LineCount() - 1));
    UpdateButtons();
}

// Nothing is inserted here. The line is added in OnBrowserNode, when the browser hands over a
// node.
void CReferenceEditorDlg::OnAddNode() {
    if (CQvView* view = View()) view->ShowNode("");
}

void CReferenceEditorDlg::OnBrowserNode(LPCSTR nodeId) {
    const int s = Selection();
    if (s < 1 || !nodeId) return;  // the source line takes no node before it: no category yet
    InsertLine(s + 1, kNode, nodeId);
    Select(s + 1);
    UpdateButtons();
}

void CReferenceEditorDlg::OnAddCategory() {
    GetDlgItemText(IDC_CATEGORY, m_strCategory);
    if (m_strCategory.empty()) return;
    const int s = Selection();
    const int at = s < 0 ? 1 : s + 1;
    InsertLine(at, kCategory, m_strCategory);
    Select(at);
    UpdateButtons();
    if (CWnd* combo = GetDlgItem(IDC_CATEGORY)) {
        combo->SetFocus();
        // The range 0 to 0xFFFF selects the whole text, so that typing replaces it.
        SendDlgItemMessage(IDC_CATEGORY, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
}

void CReferenceEditorDlg::OnEnter() {
    CWnd* add = GetDlgItem(IDC_ADD_CATEGORY);
    // The Enter key does not pass through the button, so its enabled state is tested here.
    if (add && add->IsWindowEnabled()) OnAddCategory();
}

// Shared by typing in the box and picking from its list. A list box cannot change an item's text
// in place, so the line is deleted and inserted at the same index. Empty text renames nothing,
// which keeps the old name while the user clears the box. UpdateButtons is not called, because it
// would set the box's text again during typing.
void CReferenceEditorDlg::RenameSelectedCategory(const std::string& text) {
    m_strCategory = text;
    EnableControl(IDC_ADD_CATEGORY, !text.empty());
    const int s = Selection();
    if (!m_bRename || text.empty() || s < 0 || GetLine(s).kind != kCategory) return;
    SendDlgItemMessage(IDC_REFERENCE_LIST, LB_DELETESTRING, static_cast<WPARAM>(s), 0);
    InsertLine(s, kCategory, text);
    Select(s);
}

void CReferenceEditorDlg::OnCategoryEdit() {
    std::string text;
    GetDlgItemText(IDC_CATEGORY, text);
    RenameSelectedCategory(text);
}

// At CBN_SELCHANGE the edit part does not yet show the new choice, so the name is read from the
// box's list instead.
void CReferenceEditorDlg::OnCategoryPick() {
    const LRESULT pick = SendDlgItemMessage(IDC_CATEGORY, CB_GETCURSEL);
    if (pick < 0) return;
    HWND combo = ::GetDlgItem(m_hWnd, IDC_CATEGORY);
    const LRESULT length = ::SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(pick), 0);
    std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(pick), LParamOf(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
    RenameSelectedCategory(text);
}

// Returns the message for the first line that cannot be stored, or an empty string when all can.
// OnStore calls it before touching the database, so a refused list leaves the stored link
// unchanged.
std::string CReferenceEditorDlg::CheckLines() const {
    bool haveCategory = false;
    for (int i = 1; i < LineCount(); ++i) {
        const Line line = GetLine(i);
        const char* what = line.kind == kCategory ? "category" : "node";
        if (line.text.empty()) return std::string("An empty ") + what + " name cannot be stored.";
        if (line.text.size() > static_cast<size_t>(QVLNK_MAX_NAME))
            return "The " + std::string(what) + " \"" + line.text +
                   "\" is too long to be stored (at most 255 characters).";
        // Lines are walked from top to bottom, so one category is enough for all the nodes after
        // it.
        if (line.kind == kCategory) haveCategory = true;
        if (line.kind == kNode && !haveCategory)
            return "The node \"" + line.text + "\" belongs to no category and cannot be stored.";
    }
    return "";
}

// Collects the stored link as (category, node) pairs in stored order, the form from which OnStore
// can put it back. On FALSE the vector may hold only part of the link and must not be used for
// that.
BOOL CReferenceEditorDlg::ReadStored(
    std::vector<std::pair<std::string, std::string>>& links) const {
    const char* source = m_strSource.c_str();
    const LONG categories = QVLNKNUMREFERENCECATEGORIES(m_hLink, m_nKind, source);
    if (categories < 0) return FALSE;
    for (LONG c = 0; c < categories; ++c) {
        std::string category;
        if (!QVLNKGETREFERENCECATEGORY(m_hLink, m_nKind, source, c, category)) return FALSE;
        const LONG nodes = QVLNKNUMREFERENCENODES(m_hLink, m_nKind, source, category.c_str());
        if (nodes < 0) return FALSE;
        for (LONG n = 0; n < nodes; ++n) {
            std::string node;
            if (!QVLNKGETREFERENCENODE(m_hLink, m_nKind, source, category.c_str(), n, node))
                return FALSE;
            links.emplace_back(category, node);
        }
    }
    return TRUE;
}

BOOL CReferenceEditorDlg::AddReference(LPCSTR category, LPCSTR node) {
    return QVLNKADDREFERENCELINK(m_hLink, m_nKind, m_strSource.c_str(), category, node);
}

// Replaces the whole stored link with the list's lines: check, read the old pairs, remove them,
// add the new ones. A refused list keeps the dialog open; after that point the dialog closes
// whether or not the storing succeeds.
void CReferenceEditorDlg::OnStore() {
    const std::string refused = CheckLines();
    if (!refused.empty()) {
        SetProblemText(0, refused.c_str(), FALSE);
        ShowProblem();
        return;
    }
    CWaitCursor wait;
    const char* source = m_strSource.c_str();
    std::vector<std::pair<std::string, std::string>> old;
    // The old pairs must be read before the removal. If the reading fails, the && skips the
    // removal and the database is not changed.
    BOOL stored =
        ReadStored(old) && QVLNKREMOVEREFERENCELINK(m_hLink, m_nKind, source, nullptr, nullptr);
    if (stored) {
        std::string category;
        // A category line only sets the name for the nodes below it, so a category without nodes
        // adds nothing. The loop stops at the first node that cannot be added.
        for (int i = 1; stored && i < LineCount(); ++i) {
            const Line line = GetLine(i);
            if (line.kind == kCategory)
                category = line.text;
            else
                stored = AddReference(category.c_str(), line.text.c_str());
        }
        if (!stored) {
            // The failure is the one shown; the old link goes back as it was.
            SetProblemFromLibrary(kProblemLinkDatabase, m_hLink);
            // Removes the new nodes added before the failure, so that they do not mix with the old
            // ones. If the third of five fails, two are taken out here.
            QVLNKREMOVEREFERENCELINK(m_hLink, m_nKind, source, nullptr, nullptr);
            for (const auto& [oldCategory, node] : old)
                QVLNKADDREFERENCELINK(m_hLink, m_nKind, source, oldCategory.c_str(), node.c_str());
            ShowProblem();
        }
    } else {
        ReportLibraryProblem(kProblemLinkDatabase, m_hLink);
    }
    if (stored && m_pDoc) m_pDoc->SetDBOutOfDate(1);
    SavePosition();
    // The caller gets IDOK only when the link was stored, and 3 after a failed store, which
    // differs from a cancel.
    EndModal(stored ? IDOK : 3);
    if (m_bClientPushed) {
        // Cleared before the pop so that the destructor does not pop a second time.
        m_bClientPushed = FALSE;
        if (CQvView* view = View()) view->PopNodeBrowserClient();
    }
    // Browsers are refreshed only when the source is a node.
    if (stored && m_nKind == QVLNK_KIND_NODE)
        if (CQvView* view = View()) view->RefreshBrowsers(TRUE, FALSE);
}

void CReferenceEditorDlg::OnCancel() {
    CQvDialog::OnCancel();
    if (m_bClientPushed) {
        m_bClientPushed = FALSE;
        if (CQvView* view = View()) view->PopNodeBrowserClient();
    }
}

// Only a first value; OnInitDialog sets the height measured from the font.
LRESULT CReferenceEditorDlg::OnMeasureItem(WPARAM, LPARAM lParam) {
    auto* item = LParamToPtr<MEASUREITEMSTRUCT>(lParam);
    if (item && item->CtlID == IDC_REFERENCE_LIST) item->itemHeight = 14;
    return TRUE;
}

LRESULT CReferenceEditorDlg::OnDrawItem(WPARAM, LPARAM lParam) {
    auto* item = LParamToPtr<DRAWITEMSTRUCT>(lParam);
    if (!item || item->CtlID != IDC_REFERENCE_LIST) return FALSE;
    if (item->itemID == 0xFFFFu) {
        DrawLinkLine(*item, "", 0, 0);
        return TRUE;
    }
    const Line line = GetLine(static_cast<int>(item->itemID));
    // The source line shows 195, the icon LinkTypeBitmap gives a reference link. Categories show
    // 202, and a node's icon depends on its flags, looked up in the database at each drawing.
    WORD bitmap = 195;
    if (line.kind == kCategory) {
        bitmap = 202;
    } else if (line.kind == kNode) {
        WORD flags = 0;
        QVLNKGETNODEINFO(m_hLink, line.text.c_str(), nullptr, 0, &flags);
        bitmap = CQvDoc::GetNodeBitmap(flags);
    }
    // The clamp keeps the index within the table whatever the item data holds; an LB_ERR of -1,
    // for example, gives indent 0.
    DrawLinkLine(*item, line.text, bitmap, kIndents[std::clamp(line.kind, 0, 2)]);
    return TRUE;
}

// Empty when no node can be added now. The window handle is tested first, so the call also works
// while the dialog has no window.
std::string CReferenceEditorDlg::GetBrowserStatusText() {
    CWnd* add = m_hWnd ? GetDlgItem(IDC_ADD_NODE) : nullptr;
    return add && add->IsWindowEnabled() ? "add a node to the reference link" : "";
}

std::string CReferenceEditorDlg::GetBrowserButtonText() {
    return "=> Reference";
}

// --- Macro Editor --------------------------------------------------------------------------------

CMacroEditorDlg::CMacroEditorDlg(std::string& macro, CQvDoc*, CWnd* parent)
    : CQvDialog(IDD_MACRO_EDITOR, parent, "MacroEditor"), m_strMacro(macro) {}

CMacroEditorDlg::~CMacroEditorDlg() {
    PopClient();
}

const MessageMap& CMacroEditorDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_MACRO_COMMANDS, LBN_SELCHANGE, &CMacroEditorDlg::OnCommandSelected),
            OnNotify(IDC_MACRO_COMMANDS, LBN_DBLCLK, &CMacroEditorDlg::OnAdd),
            OnCommand(IDC_MACRO_ADD, &CMacroEditorDlg::OnAdd),
        });
    return map;
}

// May be called repeatedly: the flag lets only the first call after a push reach the view. OnOK,
// OnCancel and the destructor all rely on this.
void CMacroEditorDlg::PopClient() {
    if (!m_bClientPushed) return;
    m_bClientPushed = FALSE;
    if (CQvView* view = MainView()) view->PopNodeBrowserClient();
}

BOOL CMacroEditorDlg::OnInitDialog() {
    const BOOL result = CQvDialog::OnInitDialog();
    SetDlgItemText(IDC_MACRO_TEXT, m_strMacro);
    // Both ends of the identifier range are included, and identifiers without text are skipped, so
    // the range may have gaps.
    for (UINT id = IDS_MACRO_FIRST; id <= IDS_MACRO_LAST; ++id) {
        const std::string text = AfxLoadString(id);
        if (!text.empty())
            SendDlgItemMessage(IDC_MACRO_COMMANDS, LB_ADDSTRING, 0, LParamOf(text.c_str()));
    }
    // Called directly to set the Add button's first state, since filling the list sends no
    // selection notification.
    OnCommandSelected();
    if (CQvView* view = MainView()) {
        view->PushNodeBrowserClient(this);
        m_bClientPushed = TRUE;
    }
    return result;
}

void CMacroEditorDlg::OnCommandSelected() {
    const BOOL selected = SendDlgItemMessage(IDC_MACRO_COMMANDS, LB_GETCURSEL) >= 0;
    if (CWnd* add = GetDlgItem(IDC_MACRO_ADD)) add->EnableWindow(selected);
}

// Serves both the Add button and a double click. A command X is inserted as "[X] ", the space
// separating it from what follows. EM_REPLACESEL replaces the selected text, or inserts at the
// caret when none is selected.
void CMacroEditorDlg::OnAdd() {
    const LRESULT pick = SendDlgItemMessage(IDC_MACRO_COMMANDS, LB_GETCURSEL);
    if (pick < 0) return;
    HWND list = ::GetDlgItem(m_hWnd, IDC_MACRO_COMMANDS);
    char text[256] = "";
    ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(pick), LParamOf(text));
    const std::string insert = std::string("[") + text + "] ";
    SendDlgItemMessage(IDC_MACRO_TEXT, EM_REPLACESEL, 0, LParamOf(insert.c_str()));
}

// The node's name goes in at the caret as it is, without brackets, so it can complete a command
// already in the text.
void CMacroEditorDlg::OnBrowserNode(LPCSTR nodeId) {
    if (!nodeId) return;
    SendDlgItemMessage(IDC_MACRO_TEXT, EM_REPLACESEL, 0, LParamOf(nodeId));
}

// The text is read before the base class ends the dialog, while the edit control still holds it.
void CMacroEditorDlg::OnOK() {
    GetDlgItemText(IDC_MACRO_TEXT, m_strMacro);
    CQvDialog::OnOK();
    PopClient();
}

// The edited text is not read, so m_strMacro keeps the value it had.
void CMacroEditorDlg::OnCancel() {
    CQvDialog::OnCancel();
    PopClient();
}
