// The Link Properties dialog (see link_properties_dlg.h).
#include "app/link_properties_dlg.h"

#include <new>

#include "app/link_drawing.h"
#include "app/link_ids.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "foundation/dialog_help.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/core/codepage.h"
#include "platform/user/button.h"
#include "platform/user/edit.h"

namespace {

// Lets the author view and change what one hotword links to: a node, a macro, a reference link or
// a web address. LoadLink reads the stored link into a kind, a text for that kind and a behaviour.
// Edits then run through EvaluateTarget and UpdateBehaviourControls, which fit the controls and
// icon to the target node's flags and mark the link modified, and StoreLink writes it back.
// Endings through OK, Cancel, Close and Fail go through Finish, which releases the Node Browser
// before a modeless window is destroyed and its object deleted.
constexpr UINT kDestroyLater = WM_USER + 100;
constexpr int kTargetBuffer = 254;
// A node with one of these flags shows its own icon; for other nodes the icon follows the link's
// behaviour.
constexpr WORD kNodeKindFlags =
    QVLNK_NODE_VIDEO | QVLNK_NODE_SOUND | QVLNK_NODE_MIDI | QVLNK_NODE_INDEX | QVLNK_NODE_PICTURE;

// The stored form of a link: type and flags by kind and behaviour.
struct StoredLink {
    BYTE type;
    // StoreLink ORs this with 1 when the link is isolated, so bit 1 must stay free here.
    WORD extraFlags;
};

// Full screen and sound only have no link type of their own: both are stored as popup links, told
// apart by flag 2 or 4. An isolated sound link becomes QVLNK_LINK_POPUP with flags 1 | 4 = 5.
// LoadLink reverses this and must be changed together with it.
StoredLink NodeLink(int behaviour) {
    switch (behaviour) {
        case CLinkPropertiesDlg::kJump:
            return {QVLNK_LINK_JUMP, 0};
        case CLinkPropertiesDlg::kPopup:
            return {QVLNK_LINK_POPUP, 0};
        case CLinkPropertiesDlg::kFloating:
            return {QVLNK_LINK_FLOATING, 0};
        case CLinkPropertiesDlg::kFullScreen:
            return {QVLNK_LINK_POPUP, 2};
        case CLinkPropertiesDlg::kSoundOnly:
            return {QVLNK_LINK_POPUP, 4};
        default:
            return {QVLNK_LINK_FLIP, 0};
    }
}

}  // namespace

CLinkPropertiesDlg::CLinkPropertiesDlg(CQvDoc* document, LPCSTR hotword, BOOL createMode,
                                       CWnd* parent)
    : CQvDialog(IDD_LINK_PROPERTIES, parent, "LinkProperties"),
      m_pDoc(document),
      m_hLink(document ? document->GetLinkHandle() : 0),
      m_bCreate(createMode),
      m_strInitialHotword(hotword ? hotword : ""),
      m_bInitialCreate(createMode) {}

// Covers an ending that did not pass through Finish. Clearing m_bClientPushed before the pop keeps
// the two places from popping the client twice.
CLinkPropertiesDlg::~CLinkPropertiesDlg() {
    if (m_bClientPushed) {
        m_bClientPushed = FALSE;
        if (CQvView* view = View()) view->PopNodeBrowserClient();
    }
}

// The behaviour buttons share one handler, which works from the control id, so ids 337 to 342 must
// stay consecutive.
const MessageMap& CLinkPropertiesDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_HOTWORD_ID, EN_CHANGE, &CLinkPropertiesDlg::OnHotwordChange),
            OnNotify(IDC_LINKED_TO, EN_CHANGE, &CLinkPropertiesDlg::OnTargetChange),
            OnCommand(IDC_KIND_NODE, &CLinkPropertiesDlg::OnKindNode),
            OnCommand(IDC_KIND_MACRO, &CLinkPropertiesDlg::OnKindMacro),
            OnCommand(IDC_KIND_REFERENCE, &CLinkPropertiesDlg::OnKindReference),
            OnCommand(IDC_KIND_WEB, &CLinkPropertiesDlg::OnKindWeb),
            OnCommandRange(IDC_BEHAVIOUR_JUMP, IDC_BEHAVIOUR_SOUND,
                           &CLinkPropertiesDlg::OnBehaviour),
            OnCommand(IDC_ISOLATED, &CLinkPropertiesDlg::OnIsolated),
            OnCommand(IDC_EDIT_TARGET, &CLinkPropertiesDlg::OnEditTarget),
            OnMessage(WM_PAINT, &CLinkPropertiesDlg::OnPaintDialog),
            OnMessage(WM_ACTIVATE, &CLinkPropertiesDlg::OnActivateDialog),
            OnMessage(kDestroyLater, &CLinkPropertiesDlg::OnDestroyLater),
        });
    return map;
}

CQvView* CLinkPropertiesDlg::View() const {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainView() : nullptr;
}

// The flag is set before the window exists because OnInitDialog can already fail, and Finish needs
// to know how to end the dialog.
BOOL CLinkPropertiesDlg::Create() {
    m_bModeless = TRUE;
    return CQvDialog::Create();
}

// A modeless dialog owns itself and is deleted here; a modal one belongs to its caller. The view's
// pointer is cleared only if it still names this object, since Finish may have released it earlier
// and another dialog may have taken its place.
void CLinkPropertiesDlg::PostNcDestroy() {
    if (!m_bModeless) return;
    if (CQvView* view = View(); view && view->m_pLinkProperties == this)
        view->m_pLinkProperties = nullptr;
    delete this;
}

BOOL CLinkPropertiesDlg::OnInitDialog() {
    const BOOL result = CQvDialog::OnInitDialog();
    m_strTexts[kReference] = "<reference link>";
    m_strTexts[kWeb] = "http://";
    m_wNodeFlags = 0;
    m_nBitmap = 0;
    m_strHotword.clear();  // so that the constructor's hotword always loads
    SetHotword(m_strInitialHotword.c_str(), m_bInitialCreate);
    // After a failed load of a modeless dialog, Finish has already run and would not pop a client
    // pushed now.
    if (!m_bEnded) {
        if (CQvView* view = View()) {
            view->PushNodeBrowserClient(this);
            m_bClientPushed = TRUE;
        }
    }
    return result;
}

// Sets a control's text while m_nSetting is above zero, so that the change handlers ignore the
// notification. Callers run the evaluation themselves, once.
void CLinkPropertiesDlg::SetEditText(int id, const std::string& text) {
    ++m_nSetting;
    SetDlgItemText(id, text);
    --m_nSetting;
}

// Switches the dialog to another hotword, first offering to save the present one. Loading marks
// the link modified along the way, so the flag is cleared at the end.
void CLinkPropertiesDlg::SetHotword(LPCSTR hotword, BOOL createMode) {
    const std::string next = hotword ? hotword : "";
    if (m_bEnded) return;
    // The comparison ignores case: with "Apple" shown, a request for "APPLE" changes nothing, not
    // even the create mode. An empty current hotword does not stop the load.
    if (m_hWnd && !m_strHotword.empty() && lstrcmpi(next.c_str(), m_strHotword.c_str()) == 0)
        return;
    // The question names m_strHotword and a yes stores under it, so this must come before the new
    // name is set. m_bEnded is tested as well because the save itself can fail and end the dialog.
    if (AskToSave() == IDCANCEL || m_bEnded) return;
    m_nKind = kNode;
    m_nBehaviour = kFlip;
    // Off during the load so that the stored behaviour is kept where the node allows it; on
    // afterwards, so that a newly chosen node brings its own default.
    m_bBehaviourFromNode = FALSE;
    m_strHotword = next;
    SetEditText(IDC_HOTWORD_ID, m_strHotword);
    OnHotwordChange();
    if (m_bEnded) return;
    m_bBehaviourFromNode = TRUE;
    m_bCreate = createMode;
    if (CWnd* edit = GetDlgItem(IDC_HOTWORD_ID)) edit->EnableWindow(m_bCreate);
    SetWindowText(m_bCreate ? "Create Hotword Link" : "Link Properties");
    m_nIDHelp = GetDialogHelpId(m_bCreate ? "CreateHotwordLink" : "LinkProperties");
    m_bModified = FALSE;
    SetDlgItemText(IDCANCEL, "Cancel");
}

// Runs when the author types a hotword in create mode and, called directly, from SetHotword. A
// name that already has a link shows that link; an empty name disables OK and loads nothing.
void CLinkPropertiesDlg::OnHotwordChange() {
    if (m_bEnded || m_nSetting) return;
    GetDlgItemText(IDC_HOTWORD_ID, m_strHotword);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!m_strHotword.empty());
    if (!m_strHotword.empty() && !LoadLink()) return;
    m_bModified = TRUE;
}

BOOL CLinkPropertiesDlg::LoadLink() {
    // Outside create mode the hotword is first entered with no link; an existing link is kept by
    // this call. In create mode nothing is written until the link is stored.
    if (!m_bCreate && !QVLNKADDHOTWORDLINK(m_hLink, QVLNK_LINK_NONE, m_strHotword.c_str(), "", 0)) {
        Fail();
        return FALSE;
    }
    const LONG type = QVLNKGETHOTWORDLINKTYPE(m_hLink, m_strHotword.c_str());
    // Both -1 and QVLNK_LINK_NONE are accepted as "no link yet" and reach the default case below;
    // values outside the range count as a database failure.
    if (type < -1 || type > QVLNK_LINK_WEB) {
        Fail();
        return FALSE;
    }
    char target[kTargetBuffer] = "";
    WORD flags = 0;
    if (type > QVLNK_LINK_NONE &&
        !QVLNKGETHOTWORDLINKINFO(m_hLink, m_strHotword.c_str(), target, kTargetBuffer, &flags)) {
        Fail();
        return FALSE;
    }
    int kind = kNode;
    switch (type) {
        case QVLNK_LINK_JUMP:
        case QVLNK_LINK_FLIP:
        case QVLNK_LINK_POPUP:
        case QVLNK_LINK_FLOATING:
            m_strTexts[kNode] = target;
            CheckDlgButton(IDC_ISOLATED, (flags & 1) ? BST_CHECKED : BST_UNCHECKED);
            // The flags are tested before the type, because full screen and sound only are stored
            // with the popup type: popup with flags 5 loads as sound only, isolated.
            if (flags & 2)
                m_nBehaviour = kFullScreen;
            else if (flags & 4)
                m_nBehaviour = kSoundOnly;
            else
                m_nBehaviour = type == QVLNK_LINK_JUMP    ? kJump
                               : type == QVLNK_LINK_FLIP  ? kFlip
                               : type == QVLNK_LINK_POPUP ? kPopup
                                                          : kFloating;
            break;
        case QVLNK_LINK_MACRO:
            kind = kMacro;
            m_strTexts[kMacro] = target;
            break;
        case QVLNK_LINK_REFERENCE:
            // No text is taken over: the category and node list is kept apart from the hotword's
            // link and is edited in the Reference Editor.
            kind = kReference;
            break;
        case QVLNK_LINK_WEB:
            kind = kWeb;
            m_strTexts[kWeb] = target;
            break;
        default:  // no link yet: a flip link to a node still to be named
            m_strTexts[kNode].clear();
            m_nBehaviour = kFlip;
            CheckDlgButton(IDC_ISOLATED, BST_UNCHECKED);
            break;
    }
    ShowKind(kind);
    // Must follow ShowKind, whose evaluation ends by setting the flag.
    m_bModified = FALSE;
    return TRUE;
}

// The kind is added to the first radio button's id, so the kind values must keep the order of ids
// 234 to 237. m_nKind is set first because the browser texts and the evaluation depend on it.
void CLinkPropertiesDlg::ShowKind(int kind) {
    m_nKind = kind;
    CheckRadioButton(IDC_KIND_NODE, IDC_KIND_WEB, IDC_KIND_NODE + kind);
    SetEditText(IDC_LINKED_TO, m_strTexts[kind]);
    if (CWnd* edit = GetDlgItem(IDC_LINKED_TO)) edit->EnableWindow(kind != kReference);
    if (CWnd* button = GetDlgItem(IDC_EDIT_TARGET)) button->EnableWindow(kind != kWeb);
    if (CQvView* view = View()) view->UpdateNodeBrowserClient();
    EvaluateTarget();
}

void CLinkPropertiesDlg::OnTargetChange() {
    if (m_nSetting || m_bEnded) return;
    EvaluateTarget();
}

// Copies the edit into the current kind's own text, so switching kinds and back loses nothing,
// then derives the permitted behaviours from the target node. A reference link is skipped, since
// its text is a fixed label.
void CLinkPropertiesDlg::EvaluateTarget() {
    if (m_nKind != kReference) GetDlgItemText(IDC_LINKED_TO, m_strTexts[m_nKind]);
    const bool node = m_nKind == kNode;
    for (int id : {IDC_BEHAVIOUR_GROUP, IDC_BEHAVIOUR_JUMP, IDC_BEHAVIOUR_FLIP, IDC_BEHAVIOUR_POPUP,
                   IDC_BEHAVIOUR_FLOATING})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(node);
    CWnd* fullScreen = GetDlgItem(IDC_BEHAVIOUR_FULL_SCREEN);
    CWnd* sound = GetDlgItem(IDC_BEHAVIOUR_SOUND);
    if (!node) {
        for (int id : {IDC_BEHAVIOUR_FULL_SCREEN, IDC_BEHAVIOUR_SOUND, IDC_ISOLATED})
            if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
        UpdateBehaviourControls();
        return;
    }
    // Starting from 0 means that a node for which no flags are returned is treated as plain and
    // gets a flip link by default.
    WORD flags = 0;
    QVLNKGETNODEINFO(m_hLink, m_strTexts[kNode].c_str(), nullptr, 0, &flags);
    const bool soundAllowed = (flags & (QVLNK_NODE_SOUND | QVLNK_NODE_MIDI)) != 0;
    const bool fullScreenAllowed = (flags & QVLNK_NODE_VIDEO) != 0;
    if (sound) sound->EnableWindow(soundAllowed);
    if (fullScreen) fullScreen->EnableWindow(fullScreenAllowed);
    // A stored behaviour the node does not support gives way to the node's default: sound only on
    // a video node without sound or MIDI flags becomes popup.
    if (!m_bBehaviourFromNode && ((m_nBehaviour == kSoundOnly && !soundAllowed) ||
                                  (m_nBehaviour == kFullScreen && !fullScreenAllowed))) {
        CheckDlgButton(IDC_BEHAVIOUR_JUMP + m_nBehaviour, BST_UNCHECKED);
        m_bBehaviourFromNode = TRUE;
    }
    if (m_bBehaviourFromNode) {
        // Video is tested first, so a node flagged both video and sound defaults to popup.
        if (flags & QVLNK_NODE_VIDEO)
            m_nBehaviour = kPopup;
        else if (flags & (QVLNK_NODE_SOUND | QVLNK_NODE_MIDI))
            m_nBehaviour = kSoundOnly;
        else if (flags & (QVLNK_NODE_INDEX | QVLNK_NODE_PICTURE))
            m_nBehaviour = kFloating;
        else
            m_nBehaviour = kFlip;
    }
    m_wNodeFlags = flags;
    UpdateBehaviourControls();
}

// Brings the isolated box, radio buttons and icon in line with the kind, behaviour and node flags.
// It always sets m_bModified, so code that merely loads a link has to clear the flag afterwards.
void CLinkPropertiesDlg::UpdateBehaviourControls() {
    const bool node = m_nKind == kNode;
    CWnd* isolated = GetDlgItem(IDC_ISOLATED);
    // A popup link, or any link to an isolated node, is isolated by necessity: the box is ticked
    // and locked.
    if (node && ((m_wNodeFlags & QVLNK_NODE_ISOLATED) || m_nBehaviour == kPopup)) {
        CheckDlgButton(IDC_ISOLATED, BST_CHECKED);
        if (isolated) isolated->EnableWindow(FALSE);
    } else if (isolated) {
        isolated->EnableWindow(node);
    }
    // Holds only what the link itself must store. When the node is isolated the box is ticked, yet
    // flag 1 is left out of the link.
    m_bIsolated = IsDlgButtonChecked(IDC_ISOLATED) && !(m_wNodeFlags & QVLNK_NODE_ISOLATED);
    CheckRadioButton(IDC_BEHAVIOUR_JUMP, IDC_BEHAVIOUR_SOUND, IDC_BEHAVIOUR_JUMP + m_nBehaviour);
    if (m_nKind == kMacro)
        m_nBitmap = 194;
    else if (m_nKind == kReference)
        m_nBitmap = 195;
    else if (m_nKind == kWeb)
        m_nBitmap = 201;
    else if (m_wNodeFlags & kNodeKindFlags)
        m_nBitmap = LinkNodeBitmap(m_wNodeFlags);
    else
        m_nBitmap = m_nBehaviour == kJump       ? 197
                    : m_nBehaviour == kPopup    ? 196
                    : m_nBehaviour == kFloating ? 200
                                                : 198;
    // The icon is painted by OnPaintDialog on the dialog itself, so the frame's area of the dialog
    // is invalidated, in client coordinates.
    if (CWnd* frame = GetDlgItem(IDC_LINK_BITMAP)) {
        RECT r{};
        frame->GetWindowRect(&r);
        ScreenToClient(&r);
        InvalidateRect(&r, TRUE);
    }
    m_bModified = TRUE;
}

// The behaviour is the distance from the first button: 339 - 337 = 2. The behaviour values must
// therefore follow the button order.
void CLinkPropertiesDlg::OnBehaviour(UINT id) {
    m_nBehaviour = static_cast<int>(id - IDC_BEHAVIOUR_JUMP);
    UpdateBehaviourControls();
}

void CLinkPropertiesDlg::OnIsolated() {
    UpdateBehaviourControls();
}

void CLinkPropertiesDlg::OnEditTarget() {
    CQvView* view = View();
    if (!view) return;
    if (m_nKind == kNode) {
        view->ShowNode(m_strTexts[kNode].c_str());
    } else if (m_nKind == kMacro) {
        // The editor works on a copy, so cancelling it leaves the link's text alone.
        std::string macro = m_strTexts[kMacro];
        if (view->RunMacroEditor(macro, this) == IDOK) {
            m_strTexts[kMacro] = macro;
            // Set without SetEditText, so that the change notification is not ignored and the link
            // is evaluated and marked modified.
            SetDlgItemText(IDC_LINKED_TO, macro);
        }
    } else if (m_nKind == kReference) {
        if (view->RunReferenceEditor(m_strHotword.c_str(), QVLNK_KIND_HOTWORD, this) == IDOK) {
            // The reference links are stored; the hotword's link becomes the reference link
            // they make, so that Close keeps what the author sees.
            if (!StoreLink()) return;
            // Cancel could no longer undo what has been stored, so the button is renamed;
            // SetHotword restores the label for the next hotword.
            SetDlgItemText(IDCANCEL, "Close");
        }
    }
}

// Writes the link shown to the database. On failure it has already reported the problem and called
// Finish, so callers must stop using the dialog and return.
BOOL CLinkPropertiesDlg::StoreLink() {
    const char* hotword = m_strHotword.c_str();
    BOOL stored = FALSE;
    switch (m_nKind) {
        case kNode:
            if (m_strTexts[kNode].empty()) {
                // Type 0 alone would keep an existing link: it goes first.
                const LONG type = QVLNKGETHOTWORDLINKTYPE(m_hLink, hotword);
                stored =
                    (type <= QVLNK_LINK_NONE || QVLNKREMOVEHOTWORDLINK(m_hLink, hotword)) &&
                    QVLNKADDHOTWORDLINK(m_hLink, QVLNK_LINK_NONE, hotword, "", m_bIsolated ? 1 : 0);
            } else {
                const StoredLink link = NodeLink(m_nBehaviour);
                stored =
                    QVLNKADDHOTWORDLINK(m_hLink, link.type, hotword, m_strTexts[kNode].c_str(),
                                        static_cast<WORD>((m_bIsolated ? 1 : 0) | link.extraFlags));
            }
            break;
        case kMacro:
            stored = QVLNKADDHOTWORDLINK(m_hLink, QVLNK_LINK_MACRO, hotword,
                                         m_strTexts[kMacro].c_str(), 0);
            break;
        case kReference:
            stored = QVLNKADDHOTWORDLINK(m_hLink, QVLNK_LINK_REFERENCE, hotword, "", 0);
            break;
        default:
            stored =
                QVLNKADDHOTWORDLINK(m_hLink, QVLNK_LINK_WEB, hotword, m_strTexts[kWeb].c_str(), 0);
            break;
    }
    if (!stored) {
        Fail();
        return FALSE;
    }
    if (m_pDoc) m_pDoc->SetDBOutOfDate(1);
    m_bModified = FALSE;
    if (CQvView* view = View()) view->RefreshBrowsers(FALSE, TRUE);
    return TRUE;
}

// Answers IDNO at once when nothing changed, and IDCANCEL with the edits kept. IDYES does not tell
// whether the save worked: a failed one ends the dialog, so callers test m_bEnded.
int CLinkPropertiesDlg::AskToSave() {
    if (!m_bModified) return IDNO;
    // A minimised main window is restored and the dialog raised above other windows while the
    // question is shown.
    CWnd* main = AfxGetMainWnd();
    if (main && main->IsIconic()) main->ShowWindow(SW_RESTORE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const std::string question = "Save changes to hotword \"" + m_strHotword + "\"?";
    const int answer = AfxMessageBox(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (answer == IDYES)
        StoreLink();
    else if (answer == IDNO)
        m_bModified = FALSE;
    return answer;
}

// Answers 2 when the author cancels and the dialog stays open, otherwise 1. The object may be gone
// once Finish returns, so no member is used after it.
int CLinkPropertiesDlg::Close() {
    if (AskToSave() == IDCANCEL) return 2;
    if (!m_bEnded) Finish(IDCANCEL);
    return 1;
}

// Asks for delayed destruction, because LoadLink and StoreLink fail with callers on the stack that
// still read members such as m_bEnded.
void CLinkPropertiesDlg::Fail() {
    ReportLibraryProblem(kProblemLinkDatabase, m_hLink);
    Finish(3, TRUE);
}

// Ends the dialog once; later calls return at the first test when modeless. The delay matters only
// for a modeless dialog, whose object is deleted with its window.
void CLinkPropertiesDlg::Finish(int result, BOOL later) {
    if (m_bEnded) return;
    if (m_bClientPushed) {
        m_bClientPushed = FALSE;
        if (CQvView* view = View()) view->PopNodeBrowserClient();
    }
    if (!m_bModeless) {
        EndModal(result);
        return;
    }
    m_bEnded = TRUE;
    if (CQvView* view = View(); view && view->m_pLinkProperties == this)
        view->m_pLinkProperties = nullptr;
    if (!m_hWnd) return;
    if (later) {
        // The failure came from inside a call on the dialog: the window goes once that call
        // has returned; until then it is hidden and no longer the view's.
        ShowWindow(SW_HIDE);
        PostMessage(kDestroyLater);
    } else {
        DestroyWindow();  // which deletes the object
    }
}

LRESULT CLinkPropertiesDlg::OnDestroyLater(WPARAM, LPARAM) {
    DestroyWindow();
    return 0;
}

void CLinkPropertiesDlg::OnOK() {
    if (m_bEnded) return;
    // The position is saved first because Finish may destroy the window and the object.
    SavePosition();
    if (!StoreLink()) return;
    Finish(IDOK);
}

// Drops unsaved changes without asking, unlike Close. A reference link already stored from
// OnEditTarget stays.
void CLinkPropertiesDlg::OnCancel() {
    if (m_bEnded) return;
    SavePosition();
    Finish(IDCANCEL);
}

LRESULT CLinkPropertiesDlg::OnActivateDialog(WPARAM wParam, LPARAM) {
    // The default handling goes first, as it restores the focus to an earlier control; OK then
    // receives it on each activation.
    const LRESULT result = Default();
    if (LOWORD(wParam) != WA_INACTIVE) {
        if (CWnd* ok = GetDlgItem(IDOK)) ok->SetFocus();
    }
    return result;
}

void CLinkPropertiesDlg::OnPaintDialog() {
    // The default handling completes the paint cycle, so the icon is drawn afterwards through a
    // separate device context. For a frame from 10 to 32, the background fills 12 to 30 and the
    // 16-pixel icon covers 13 to 29.
    Default();
    CWnd* frame = GetDlgItem(IDC_LINK_BITMAP);
    if (!frame) return;
    RECT r{};
    frame->GetWindowRect(&r);
    ScreenToClient(&r);
    HDC dc = ::GetDC(m_hWnd);
    const RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    ::FillRect(dc, &inside, GetSysColorBrush(COLOR_WINDOW));
    if (m_nBitmap) DrawLinkIcon(dc, r.left + 3, r.top + 3, m_nBitmap);
    ::ReleaseDC(m_hWnd, dc);
}

std::string CLinkPropertiesDlg::GetBrowserStatusText() {
    return m_nKind == kNode ? "update the hotword link." : "";
}

std::string CLinkPropertiesDlg::GetBrowserButtonText() {
    return m_nKind == kNode ? "=> Link" : "";
}

// Takes the node chosen in the Node Browser as the new target; other kinds ignore it. The text is
// set silently and evaluated once, and a null id clears the target.
void CLinkPropertiesDlg::OnBrowserNode(LPCSTR nodeId) {
    if (m_bEnded || m_nKind != kNode) return;
    SetEditText(IDC_LINKED_TO, nodeId ? nodeId : "");
    EvaluateTarget();
}
