// The Link Browser (see link_browser.h).
#include "app/link_browser.h"

#include <algorithm>

#include "app/link_ids.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_view.h"
#include "foundation/problem.h"
#include "foundation/window_position.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_exception.h"
#include "platform/afx/afx_ids.h"
#include "platform/libs/qvlib/qvlib_vlist.h"
#include "platform/user/button.h"
#include "platform/user/edit.h"
#include "platform/user/listbox.h"

namespace {

// Shows the link database in three property pages of a modeless sheet. The lists are virtual:
// CLinksListSource computes the rows of the links list from database counts, while the other lists
// are attached to the document. Typing selects a list item and selecting fills the edit, with
// m_nSetting keeping one from setting off the other. A successful deletion marks the document out
// of date, and the page then updates its list or buttons. The sheet hides instead of closing, so
// its pages live until it is destroyed, and Refresh brings them up to date.
constexpr char kSection[] = "LinkBrowser";
constexpr int kNameBuffer = 254;

// Gives an empty string for no selection (a negative index) and for a failed read, so callers may
// pass GetCurSel straight in.
std::string ListText(const CVListBox& list, LONG item) {
    char text[VLB_TEXTSIZE] = "";
    if (item < 0 || list.GetText(item, text) == LB_ERR) return "";
    return text;
}

// Re-reads a list keeping its top line and, where it still exists, its selection (else the last
// item).
void Reread(CVListBox& list, LONG select) {
    // Taken before the reset, which may lose it. Both positions are then cut to the new count:
    // with 30 items left, a top line of 40 becomes 29.
    const LONG top = list.GetTopIndex();
    list.ResetContent();
    const LONG count = list.GetCount();
    if (top > 0) list.SetTopIndex(std::min(top, count - 1));
    if (select >= 0 && count > 0) list.SetCurSel(std::min(select, count - 1));
}

}  // namespace

// --- The links list's source ---------------------------------------------------------------------

QVLNKHANDLE CLinksListSource::Handle() const {
    return m_pDoc ? m_pDoc->GetLinkHandle() : 0;
}

// Counts the rows and stores the three part counts that GetKind and GetItemText work with, so it
// must run after SetNode and before either of them. The rows are a header, hotword links, hotword
// references, a second header and node references. With 3, 2 and 4 of them the result is 2 + 9 =
// 11.
LONG CLinksListSource::GetCount() {
    const QVLNKHANDLE h = Handle();
    if (m_strNode.empty()) {
        m_nHotwords = m_nHotwordReferences = m_nNodeReferences = 0;
        // The two headers show even when no node is set.
        return 2;
    }
    const char* node = m_strNode.c_str();
    m_nHotwords = QVLNKNUMHOTWORDLINKSTONODE(h, node);
    m_nHotwordReferences = QVLNKNUMREFERENCELINKSTONODE(h, QVLNK_KIND_HOTWORD, node);
    m_nNodeReferences = QVLNKNUMREFERENCELINKSTONODE(h, QVLNK_KIND_NODE, node);
    // A negative count reports a failure. It is raised to 0 after Fail, since a negative part
    // would shift the row limits in GetKind.
    if (m_nHotwords < 0 || m_nHotwordReferences < 0 || m_nNodeReferences < 0) {
        Fail(h);
        m_nHotwords = std::max<LONG>(m_nHotwords, 0);
        m_nHotwordReferences = std::max<LONG>(m_nHotwordReferences, 0);
        m_nNodeReferences = std::max<LONG>(m_nNodeReferences, 0);
    }
    return 2 + m_nHotwords + m_nHotwordReferences + m_nNodeReferences;
}

// Finds the part a row falls in from the stored counts. With 3 hotword links, 2 hotword references
// and 4 node references, row 0 is a header, 1 to 3 are links, 4 and 5 hotword references, 6 the
// second header and 7 to 10 node references.
int CLinksListSource::GetKind(LONG index) const {
    if (index == 0) return kHeader;
    if (index <= m_nHotwords) return kHotwordLink;
    if (index <= m_nHotwords + m_nHotwordReferences) return kHotwordReference;
    if (index == m_nHotwords + m_nHotwordReferences + 1) return kHeader;
    return kNodeReference;
}

// The answer points into m_strText and holds until the next call; null means the database read
// failed.
LPCSTR CLinksListSource::GetItemText(LONG index) {
    const QVLNKHANDLE h = Handle();
    const char* node = m_strNode.c_str();
    char name[kNameBuffer] = "";
    BOOL read = TRUE;
    switch (GetKind(index)) {
        case kHeader:
            m_strText = index == 0 ? "<Hotwords>" : "<Nodes>";
            return m_strText.c_str();
        case kHotwordLink:
            read = QVLNKGETHOTWORDLINKTONODE(h, node, index - 1, name, kNameBuffer);
            break;
        case kHotwordReference:
            // Takes off the header and the hotword links: with 3 links, row 4 is reference 0.
            read = QVLNKGETREFERENCELINKTONODE(h, QVLNK_KIND_HOTWORD, node, index - 1 - m_nHotwords,
                                               name, kNameBuffer);
            break;
        default:
            // Takes off both headers and the two parts before: with 3 links and 2 hotword
            // references, row 7 is 7 - 2 - 3 - 2 = 0.
            read = QVLNKGETREFERENCELINKTONODE(h, QVLNK_KIND_NODE, node,
                                               index - 2 - m_nHotwords - m_nHotwordReferences, name,
                                               kNameBuffer);
            break;
    }
    if (!read) {
        Fail(h);
        return nullptr;
    }
    m_strText = name;
    return m_strText.c_str();
}

WORD CLinksListSource::GetItemBitmap(LONG index) {
    const int kind = GetKind(index);
    if (kind == kHeader) return 202;
    LPCSTR text = GetItemText(index);
    if (!text) return 0;
    // A copy, because text points into m_strText, which another GetItemText would overwrite.
    const std::string name = text;
    if (kind == kNodeReference) {
        // Starts at 0 so that the bitmap choice has a defined value if the call leaves it unset.
        WORD flags = 0;
        QVLNKGETNODEINFO(Handle(), name.c_str(), nullptr, 0, &flags);
        return CQvDoc::GetNodeBitmap(flags);
    }
    return CQvDoc::GetHotwordBitmap(QVLNKGETHOTWORDLINKTYPE(Handle(), name.c_str()));
}

// --- The pages' common part ----------------------------------------------------------------------

CLinkBrowserPage::CLinkBrowserPage(CQvDoc* document, LPCSTR key, UINT templateId)
    : CVListOwner<CQvPropertyPage>(key, templateId), m_pDoc(document) {}

// Asked for anew at each use and may be null, so callers test it.
CQvView* CLinkBrowserPage::View() const {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainView() : nullptr;
}

// Windows opened from a page are owned by the sheet's owner, not by the sheet, which can be hidden
// at any time. The main window stands in when there is none.
CWnd* CLinkBrowserPage::Owner() const {
    CWnd* sheet = GetParent();
    CWnd* owner = sheet ? sheet->GetOwner() : nullptr;
    return owner ? owner : AfxGetMainWnd();
}

void CLinkBrowserPage::Enable(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// Looks for the typed text from the top of the list and selects the match. Without a match, or
// with an empty edit, the old selection stays. LB_ERR also comes back while SetEditText is
// running, so callers then do nothing.
LONG CLinkBrowserPage::SelectTyped(int edit, CVListBox& list) {
    if (m_nSetting) return LB_ERR;
    std::string text;
    GetDlgItemText(edit, text);
    const LONG found = text.empty() ? LB_ERR : list.FindString(-1, text.c_str());
    if (found != LB_ERR) list.SetCurSel(found);
    return found;
}

void CLinkBrowserPage::BindList(CNodeListBox& list, int id, BOOL hotwords, int edit) {
    // If the control cannot be taken over, no data is attached and the list is not placed under
    // its edit.
    if (!list.SubclassDlgItem(id, this)) return;
    if (hotwords)
        list.AttachHotwords(m_pDoc, 1);
    else
        list.AttachNodes(m_pDoc, 1);
    CVListBox::PlaceUnder(&list, GetDlgItem(edit));
}

// Setting the text sends EN_CHANGE before the call returns. The raised counter makes SelectTyped
// ignore it; otherwise the search could move the selection the text came from. Being a counter, it
// also stands nested calls.
void CLinkBrowserPage::SetEditText(int id, const std::string& text) {
    ++m_nSetting;
    SetDlgItemText(id, text);
    --m_nSetting;
}

// --- Hotwords ------------------------------------------------------------------------------------

CHotwordsPage::CHotwordsPage(CQvDoc* document)
    : CLinkBrowserPage(document, "Hotwords", IDD_HOTWORDS) {}

const MessageMap& CHotwordsPage::GetMessageMap() const {
    static const MessageMap map(
        CVListOwner<CQvPropertyPage>::GetMessageMap(),
        {
            OnNotify(IDC_HOTWORD_ID, EN_CHANGE, &CHotwordsPage::OnTyped),
            OnNotify(IDC_BROWSER_HOTWORD_LIST, LBN_SELCHANGE, &CHotwordsPage::OnSelChange),
            OnNotify(IDC_BROWSER_HOTWORD_LIST, LBN_DBLCLK, &CHotwordsPage::OnEdit),
            OnCommand(IDC_EDIT_LINK, &CHotwordsPage::OnEdit),
            OnCommand(IDC_DELETE, &CHotwordsPage::OnDelete),
            OnCommand(IDC_FIND_IN_FILES, &CHotwordsPage::OnFindInFiles),
            OnCommand(IDC_CLEAN_UP, &CHotwordsPage::OnCleanUp),
        });
    return map;
}

BOOL CHotwordsPage::OnInitDialog() {
    const BOOL result = CVListOwner<CQvPropertyPage>::OnInitDialog();
    BindList(m_list, IDC_BROWSER_HOTWORD_LIST, TRUE, IDC_HOTWORD_ID);
    UpdateButtons();
    return result;
}

void CHotwordsPage::UpdateButtons() {
    // The window test comes first, as the list may not be bound to a control.
    const BOOL selected = m_list.m_hWnd && m_list.GetCurSel() >= 0;
    for (int id : {IDC_DELETE, IDC_EDIT_LINK, IDC_FIND_IN_FILES}) Enable(id, selected);
}

// Without a match m_strHotword keeps its earlier value, and so do the buttons.
void CHotwordsPage::OnTyped() {
    const LONG found = SelectTyped(IDC_HOTWORD_ID, m_list);
    if (found == LB_ERR) return;
    m_strHotword = ListText(m_list, found);
    UpdateButtons();
}

void CHotwordsPage::OnSelChange() {
    UpdateButtons();
    const LONG selected = m_list.GetCurSel();
    if (selected < 0) return;
    m_strHotword = ListText(m_list, selected);
    SetEditText(IDC_HOTWORD_ID, m_strHotword);
    // A visible properties window follows the selection; a hidden one is not brought up by moving
    // through the list. OnEdit calls the same method without this test.
    if (CQvView* view = View(); view && view->IsLinkPropertiesVisible())
        view->ShowLinkProperties(m_strHotword.c_str(), Owner(), FALSE);
}

// Works on m_strHotword, not on the list's selection, so the handlers that move the selection must
// keep the two in step.
void CHotwordsPage::OnEdit() {
    if (m_strHotword.empty()) return;
    if (CQvView* view = View()) view->ShowLinkProperties(m_strHotword.c_str(), Owner(), TRUE);
}

void CHotwordsPage::OnDelete() {
    const LONG selected = m_list.GetCurSel();
    if (selected < 0) return;
    // Read before the removal, while the index still names this hotword.
    const std::string hotword = ListText(m_list, selected);
    const QVLNKHANDLE h = m_pDoc->GetLinkHandle();
    if (!QVLNKREMOVEHOTWORDLINK(h, hotword.c_str())) {
        ReportLibraryProblem(kProblemLinkDatabase, h);
        return;
    }
    m_pDoc->SetDBOutOfDate(1);
    // The old index now falls on the following hotword. After deleting index 4 of 5 items it is
    // cut to 3, the new last one. An emptied list gives -1, and m_strHotword becomes empty.
    Reread(m_list, selected);
    const LONG now = m_list.GetCurSel();
    m_strHotword = ListText(m_list, now);
    UpdateButtons();
}

// Needs both a hotword and a build process; the search itself runs as a validation with the
// hotword set beforehand.
void CHotwordsPage::OnFindInFiles() {
    CQvView* view = View();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    if (m_strHotword.empty() || !build) return;
    build->SetToValidateForSearch(m_strHotword.c_str());
    build->Perform(Owner(), FALSE);
}

void CHotwordsPage::OnCleanUp() {
    CQvView* view = View();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    if (!build) return;
    // The question appears just when EnsureUpToDate answers nonzero. Any answer but Yes leaves the
    // hotword list as it is.
    if (build->EnsureUpToDate(1, FALSE) &&
        AfxMessageBox("The project needs to be validated before cleaning up the hotword list.  Do "
                      "you want to continue?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    build->RemoveUnusedHotwords(Owner());
    // The clean-up may have removed the selected hotword, so the list, m_strHotword and the
    // buttons are read again.
    Refresh();
}

BOOL CHotwordsPage::OnKillActive() {
    UpdateButtons();
    // Takes the edit's text as it stands, which may match no list item. Refresh sets the member
    // from the list again.
    GetDlgItemText(IDC_HOTWORD_ID, m_strHotword);
    return CVListOwner<CQvPropertyPage>::OnKillActive();
}

void CHotwordsPage::Refresh() {
    // The sheet refreshes its pages together, and a page not shown yet may have no list window.
    if (!m_list.m_hWnd) return;
    Reread(m_list, m_list.GetCurSel());
    m_strHotword = ListText(m_list, m_list.GetCurSel());
    UpdateButtons();
}

// Needs the page's window, so ShowItem activates the page first. An unknown hotword leaves the
// selection and the edit unchanged.
void CHotwordsPage::SelectHotword(const std::string& hotword) {
    const LONG found = m_list.FindString(-1, hotword.c_str());
    if (found == LB_ERR) return;
    m_list.SetCurSel(found);
    m_strHotword = ListText(m_list, found);
    SetEditText(IDC_HOTWORD_ID, m_strHotword);
    UpdateButtons();
}

// --- Links to Nodes ------------------------------------------------------------------------------

CLinksToNodesPage::CLinksToNodesPage(CQvDoc* document)
    : CLinkBrowserPage(document, "LinksToNodes", IDD_LINKS_TO_NODES) {
    m_source.Bind(document);
}

const MessageMap& CLinksToNodesPage::GetMessageMap() const {
    static const MessageMap map(
        CVListOwner<CQvPropertyPage>::GetMessageMap(),
        {
            OnNotify(IDC_NODE_ID, EN_CHANGE, &CLinksToNodesPage::OnTyped),
            OnNotify(IDC_BROWSER_NODE_LIST, LBN_SELCHANGE, &CLinksToNodesPage::OnNodeChange),
            OnNotify(IDC_LINKS_LIST, LBN_SELCHANGE, &CLinksToNodesPage::OnLinkChange),
            OnNotify(IDC_LINKS_LIST, LBN_DBLCLK, &CLinksToNodesPage::OnEdit),
            OnCommand(IDC_EDIT_LINK, &CLinksToNodesPage::OnEdit),
            OnCommand(IDC_DELETE, &CLinksToNodesPage::OnDelete),
        });
    return map;
}

BOOL CLinksToNodesPage::OnInitDialog() {
    const BOOL result = CVListOwner<CQvPropertyPage>::OnInitDialog();
    // The node list is bound before BuildLinks, which takes the node from its selection. The links
    // list is attached to m_source, the source BuildLinks fills.
    BindList(m_nodes, IDC_BROWSER_NODE_LIST, FALSE, IDC_NODE_ID);
    if (m_links.SubclassDlgItem(IDC_LINKS_LIST, this)) m_links.AttachSource(&m_source, 1);
    BuildLinks();
    return result;
}

// Shows the links to the selected node. Without a selected node the rows already shown stay, and
// just the buttons are updated.
void CLinksToNodesPage::BuildLinks(LONG select) {
    const LONG node = m_nodes.m_hWnd ? m_nodes.GetCurSel() : -1;
    if (node >= 0 && m_links.m_hWnd) {
        m_strNode = ListText(m_nodes, node);
        // Set before the list is reset, so the count that follows is made for the new node and
        // renews the source's part counts.
        m_source.SetNode(m_strNode);
        m_links.ResetContent();
        const LONG count = m_links.GetCount();
        // Cuts the wanted row to the last one: row 8 of a list that now has 5 rows becomes 4.
        if (count > 0) m_links.SetCurSel(std::min(select, count - 1));
    }
    UpdateButtons();
}

void CLinksToNodesPage::UpdateButtons() {
    const LONG line = m_links.m_hWnd ? m_links.GetCurSel() : -1;
    // A header is a selectable row without a link behind it, so it enables neither button. GetKind
    // needs the counts of the last GetCount, which is why BuildLinks calls this at its end.
    const BOOL link = line >= 0 && !m_source.GetNode().empty() &&
                      m_source.GetKind(line) != CLinksListSource::kHeader;
    Enable(IDC_DELETE, link);
    Enable(IDC_EDIT_LINK, link);
}

// The links are rebuilt on a match; otherwise they still belong to the node selected before.
void CLinksToNodesPage::OnTyped() {
    if (SelectTyped(IDC_NODE_ID, m_nodes) != LB_ERR) BuildLinks();
}

void CLinksToNodesPage::OnNodeChange() {
    const LONG node = m_nodes.GetCurSel();
    // Goes through SetEditText so that the change does not come back as OnTyped.
    if (node >= 0) SetEditText(IDC_NODE_ID, ListText(m_nodes, node));
    BuildLinks();
}

void CLinksToNodesPage::OnEdit() {
    const LONG line = m_links.GetCurSel();
    if (line < 0 || m_source.GetNode().empty()) return;
    const int kind = m_source.GetKind(line);
    if (kind == CLinksListSource::kHeader) return;
    // Read before an editor runs, since the Refresh after it rebuilds the rows.
    const std::string name = ListText(m_links, line);
    CQvView* view = View();
    if (!view) return;
    // A node reference opens the reference editor, and OK there may have changed the links, so the
    // page is read again. Both hotword kinds go to the link properties, with no refresh here.
    if (kind == CLinksListSource::kNodeReference) {
        if (view->RunReferenceEditor(name.c_str(), QVLNK_KIND_NODE, Owner()) == IDOK) Refresh();
    } else {
        view->ShowLinkProperties(name.c_str(), Owner(), TRUE);
    }
}

void CLinksToNodesPage::OnDelete() {
    const LONG line = m_links.GetCurSel();
    if (line < 0 || m_source.GetNode().empty()) return;
    const int kind = m_source.GetKind(line);
    // Headers have no database entry. The kind picks the removal call below: a hotword link goes
    // by its name alone, a reference also by the node it points to.
    if (kind == CLinksListSource::kHeader) return;
    const std::string name = ListText(m_links, line);
    const QVLNKHANDLE h = m_pDoc->GetLinkHandle();
    const char* node = m_source.GetNode().c_str();
    BOOL removed = FALSE;
    if (kind == CLinksListSource::kHotwordLink)
        removed = QVLNKREMOVEHOTWORDLINK(h, name.c_str());
    else  // only this source's reference links to the node, in any category
        removed = QVLNKREMOVEREFERENCELINK(
            h, kind == CLinksListSource::kHotwordReference ? QVLNK_KIND_HOTWORD : QVLNK_KIND_NODE,
            name.c_str(), nullptr, node);
    if (!removed) {
        ReportLibraryProblem(kProblemLinkDatabase, h);
        return;
    }
    // Reached after a successful removal alone; a failed one is reported above and leaves the
    // lists as they are.
    m_pDoc->SetDBOutOfDate(1);
    Refresh();
}

BOOL CLinksToNodesPage::OnKillActive() {
    // Row 0 is the first header, so a selection there, or none, moves to row 1. Example: row 0
    // gives 1 and row 5 stays 5.
    BuildLinks(m_links.m_hWnd ? std::max<LONG>(m_links.GetCurSel(), 1) : 1);
    // Follows BuildLinks, which sets m_strNode from the list; the edit's text is what remains.
    GetDlgItemText(IDC_NODE_ID, m_strNode);
    return CVListOwner<CQvPropertyPage>::OnKillActive();
}

void CLinksToNodesPage::Refresh() {
    if (!m_nodes.m_hWnd) return;
    // Saved first, because BuildLinks resets the links list. Afterwards the same row is selected
    // if it still exists, else the last one.
    const LONG line = m_links.GetCurSel();
    Reread(m_nodes, m_nodes.GetCurSel());
    BuildLinks(line >= 0 ? line : 1);
}

// ShowItem activates the page before this call. The edit gets the list's own text for the found
// node, not the text passed in, and the links are rebuilt for it.
void CLinksToNodesPage::SelectNode(const std::string& node) {
    const LONG found = m_nodes.FindString(-1, node.c_str());
    if (found == LB_ERR) return;
    m_nodes.SetCurSel(found);
    SetEditText(IDC_NODE_ID, ListText(m_nodes, found));
    BuildLinks();
}

// --- Node References -----------------------------------------------------------------------------

CNodeReferencesPage::CNodeReferencesPage(CQvDoc* document)
    : CLinkBrowserPage(document, "NodeReferences", IDD_NODE_REFERENCES) {}

const MessageMap& CNodeReferencesPage::GetMessageMap() const {
    static const MessageMap map(
        CVListOwner<CQvPropertyPage>::GetMessageMap(),
        {
            OnNotify(IDC_NODE_ID, EN_CHANGE, &CNodeReferencesPage::OnTyped),
            OnNotify(IDC_BROWSER_NODE_LIST, LBN_SELCHANGE, &CNodeReferencesPage::OnSelChange),
            OnNotify(IDC_BROWSER_NODE_LIST, LBN_DBLCLK, &CNodeReferencesPage::OnEdit),
            OnCommand(IDC_EDIT_LINK, &CNodeReferencesPage::OnEdit),
            OnCommand(IDC_DELETE, &CNodeReferencesPage::OnDelete),
        });
    return map;
}

BOOL CNodeReferencesPage::OnInitDialog() {
    const BOOL result = CVListOwner<CQvPropertyPage>::OnInitDialog();
    BindList(m_nodes, IDC_BROWSER_NODE_LIST, FALSE, IDC_NODE_ID);
    // Run after the binding, since it reads the list's selection to set the buttons.
    UpdateButtons();
    return result;
}

// Edit needs a selected node; Delete also needs a reference from it. A count of 0 or below leaves
// Delete disabled.
void CNodeReferencesPage::UpdateButtons() {
    const LONG node = m_nodes.m_hWnd ? m_nodes.GetCurSel() : -1;
    Enable(IDC_EDIT_LINK, node >= 0);
    BOOL references = FALSE;
    if (node >= 0) {
        const std::string id = ListText(m_nodes, node);
        references =
            QVLNKNUMREFERENCECATEGORIES(m_pDoc->GetLinkHandle(), QVLNK_KIND_NODE, id.c_str()) > 0;
    }
    Enable(IDC_DELETE, references);
}

void CNodeReferencesPage::OnTyped() {
    if (SelectTyped(IDC_NODE_ID, m_nodes) != LB_ERR) UpdateButtons();
}

void CNodeReferencesPage::OnSelChange() {
    const LONG node = m_nodes.GetCurSel();
    if (node >= 0) SetEditText(IDC_NODE_ID, ListText(m_nodes, node));
    UpdateButtons();
}

// The reference editor can add or remove references, so Delete is checked again after OK. The node
// list itself is not read again.
void CNodeReferencesPage::OnEdit() {
    const LONG node = m_nodes.GetCurSel();
    CQvView* view = View();
    if (node < 0 || !view) return;
    const std::string id = ListText(m_nodes, node);
    if (view->RunReferenceEditor(id.c_str(), QVLNK_KIND_NODE, Owner()) == IDOK) UpdateButtons();
}

void CNodeReferencesPage::OnDelete() {
    const LONG node = m_nodes.GetCurSel();
    if (node < 0) return;
    const std::string id = ListText(m_nodes, node);
    const QVLNKHANDLE h = m_pDoc->GetLinkHandle();
    // Category and target are both null, so the removal is not narrowed to one link. The Links to
    // Nodes page, in contrast, passes the target node.
    if (QVLNKREMOVEREFERENCELINK(h, QVLNK_KIND_NODE, id.c_str(), nullptr, nullptr))
        m_pDoc->SetDBOutOfDate(1);
    else
        ReportLibraryProblem(kProblemLinkDatabase, h);
    // Runs after success and failure alike, asking the database again whether references remain.
    UpdateButtons();
}

void CNodeReferencesPage::Refresh() {
    if (!m_nodes.m_hWnd) return;
    Reread(m_nodes, m_nodes.GetCurSel());
    UpdateButtons();
}

// --- The sheet -----------------------------------------------------------------------------------

CLinkBrowser::CLinkBrowser(CQvDoc* document, CWnd* parent)
    : CQvPropertySheet("LinkBrowser", "Link Browser", parent),
      m_hotwords(document),
      m_linksToNodes(document),
      m_nodeReferences(document) {
    // Registers the list control's window class before any page window that contains such a list
    // is created.
    QvlibRegisterVirtualList();
    AddPage(&m_hotwords);
    AddPage(&m_linksToNodes);
    AddPage(&m_nodeReferences);
    // Creating the sheet here makes it modeless. WM_CREATE arrives during this call, so
    // OnCreateSheet runs with the pages already added. A failure leaves the constructor by
    // exception.
    if (!Create(parent, WS_POPUP | WS_CAPTION | WS_SYSMENU)) AfxThrowResourceException();
}

CLinkBrowser::~CLinkBrowser() {
    // The pages are members and are destroyed before the base class, so the window must go here,
    // while they still exist.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

const MessageMap& CLinkBrowser::GetMessageMap() const {
    static const MessageMap map(CQvPropertySheet::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CLinkBrowser::OnCreateSheet),
                                    OnMessage(WM_CLOSE, &CLinkBrowser::OnCloseSheet),
                                    OnCommand(IDOK, &CLinkBrowser::OnHide),
                                    OnCommand(IDCANCEL, &CLinkBrowser::OnHide),
                                    OnCommand(ID_HELP, &CLinkBrowser::OnHelp),
                                });
    return map;
}

// Adds the Close and Help buttons below the active page and makes the window taller to fit them.
// An answer of -1 makes the window's creation fail.
LRESULT CLinkBrowser::OnCreateSheet(WPARAM wParam, LPARAM lParam) {
    if (CQvPropertySheet::OnCreate(wParam, lParam) == -1) return -1;
    CPropertyPage* page = GetActivePage();
    // Without a page window there is nothing to measure, and the sheet is left without the extra
    // buttons.
    if (!page || !page->m_hWnd) return 0;
    RECT area{};
    page->GetWindowRect(&area);
    // GetWindowRect gives screen coordinates, but child buttons are placed in the sheet's client
    // coordinates.
    ScreenToClient(&area);
    const CSize size = GetButtonSize();
    const int gap = GetButtonGap();
    const int top = area.bottom + gap;
    struct Button {
        CButton* button;
        const char* text;
        UINT id;
        // Close lines up with the page's left edge. Help ends at its right edge: with a right edge
        // of 400 and a width of 75 it starts at 325.
        int x;
    } buttons[] = {{&m_close, "Cl&ose", IDOK, area.left},
                   {&m_help, "&Help", ID_HELP, area.right - size.cx}};
    for (const Button& b : buttons) {
        const RECT r{b.x, top, b.x + size.cx, top + size.cy};
        if (!b.button->Create(b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r, this,
                              b.id))
            return -1;
    }
    RECT window{};
    GetWindowRect(&window);
    // Adds room for the button row with a gap above and below it: a height of 23 and a gap of 6
    // make the window 35 taller.
    SetWindowPos(nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + size.cy + 2 * gap,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RestorePosition();
    SetDialogFont(this);
    return 0;
}

// OK, Cancel and the close box end here. The window survives, so its selections are there when it
// is shown again.
void CLinkBrowser::OnHide() {
    ShowWindow(SW_HIDE);
}

// Answers the message without the base class, whose handling could destroy the window.
LRESULT CLinkBrowser::OnCloseSheet(WPARAM, LPARAM) {
    OnHide();
    return 0;
}

void CLinkBrowser::Refresh() {
    m_hotwords.Refresh();
    m_linksToNodes.Refresh();
    m_nodeReferences.Refresh();
}

// Needs the window, so it must run before the window is destroyed; afterwards the sheet would be
// saved as not visible.
void CLinkBrowser::SaveState() {
    SavePosition();
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSection, "Visible", IsWindowVisible());
}

void CLinkBrowser::RestoreState() {
    RestorePosition();
    CWinApp* app = AfxGetApp();
    // The default of 0 keeps the browser hidden when no state has been stored.
    if (app && app->GetProfileInt(kSection, "Visible", 0) != 0) ShowWindow(SW_SHOW);
    // Comes last and also runs for a hidden sheet, so its lists are current when it is shown
    // later.
    Refresh();
}

// A null or empty name just switches the page. Values other than 0 and 1 do nothing, so the Node
// References page cannot be reached this way. The page is activated before the selection because
// the select methods use its list, and a hidden sheet is not shown here.
void CLinkBrowser::ShowItem(LPCSTR name, int page) {
    const std::string item = name ? name : "";
    if (page == 0) {
        SetActivePage(&m_hotwords);
        if (!item.empty()) m_hotwords.SelectHotword(item);
    } else if (page == 1) {
        SetActivePage(&m_linksToNodes);
        if (!item.empty()) m_linksToNodes.SelectNode(item);
    }
}
