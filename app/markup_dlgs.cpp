// The mark-up dialogs and their tags (see markup_dlgs.h).
#include "app/markup_dlgs.h"

#include <cstdlib>

#include "app/link_ids.h"
#include "app/qv_doc.h"
#include "foundation/dialog_help.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/commdlg/commdlg.h"
#include "platform/core/codepage.h"
#include "platform/user/button.h"
#include "platform/user/combobox.h"
#include "platform/user/edit.h"

namespace {

// The dialogs collect their control texts and hand one result to EndWith; for the two tags, plain
// field structs go through BuildPictureTag and BuildRuleTag, which touch no window. CMarkupDlg
// switches OK on and off by m_nRequired, the id of one edit or 0 for none. The picture dialog's
// message map is chained to the CMarkupDlg map, which keeps that working beside its own commands.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out + "\"";
}

// Text that does not start with a number gives 0, so an empty field and "<default>" both count as
// not set, while "50%" gives 50.
int LeadingNumber(const std::string& text) {
    return std::atoi(text.c_str());
}

std::string Limited(const std::string& text) {
    return text.substr(0, 31);
}

}  // namespace

std::string BuildPictureTag(const PictureFields& f) {
    std::string tag = "<!--Web Picture--><img src=" + Quoted(f.file);
    if (!f.alt.empty()) tag += " alt=" + Quoted(f.alt);
    if (!f.lowsrc.empty()) tag += " lowsrc=" + Quoted(f.lowsrc);
    const std::string alignment = Limited(f.alignment);
    if (lstrcmpi(alignment.c_str(), "none") != 0) tag += " align=" + alignment;
    // The number only decides whether the attribute is written; the text goes in unchanged. "50%"
    // gives width=50%, while "0" and "auto" give no width.
    if (LeadingNumber(f.width) != 0) tag += " width=" + f.width;
    if (LeadingNumber(f.height) != 0) tag += " height=" + f.height;
    if (LeadingNumber(f.vspace) != 0) tag += " vspace=" + f.vspace;
    if (LeadingNumber(f.hspace) != 0) tag += " hspace=" + f.hspace;
    // With the border off an explicit 0 is written, not left out.
    tag += f.showBorder ? " border=" + Limited(f.border) : std::string(" border=0");
    return tag + ">";
}

std::string BuildRuleTag(const RuleFields& f) {
    std::string tag = "<!--Horizontal Rule--><hr";
    if (LeadingNumber(f.thickness) != 0) tag += " size=" + f.thickness;
    const size_t percent = f.width.find('%');
    const bool percentage = percent != std::string::npos;
    int width = LeadingNumber(percentage ? f.width.substr(0, percent) : f.width);
    // The limit holds for percentages only: "150%" and "-5%" become 100%, while a plain "300"
    // stays 300.
    if (percentage && (width < 0 || width > 100)) width = 100;
    if (width != 0) tag += " width=" + std::to_string(width) + (percentage ? "%" : "");
    const std::string alignment = Limited(f.alignment);
    // "50%" with right gives width=50% align=right; "100%" or a plain "300" gives no align.
    if (percentage && width != 100 && lstrcmpi(alignment.c_str(), "<default>") != 0)
        tag += " align=" + alignment;
    if (f.noShade) tag += " noshade";
    return tag + ">";
}

// --- The common part -----------------------------------------------------------------------------

CMarkupDlg::CMarkupDlg(UINT templateId, CWnd* parent, LPCSTR key, int requiredEdit)
    : CQvDialog(templateId, parent, key), m_nRequired(requiredEdit) {}

const MessageMap& CMarkupDlg::GetMessageMap() const {
    // Each dialog has one of these edits.
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_NODE_ID, EN_CHANGE, &CMarkupDlg::OnRequiredChange),
            OnNotify(IDC_RAW_HTML, EN_CHANGE, &CMarkupDlg::OnRequiredChange),
            OnNotify(IDC_PICTURE_FILE, EN_CHANGE, &CMarkupDlg::OnRequiredChange),
        });
    return map;
}

BOOL CMarkupDlg::OnInitDialog() {
    const BOOL result = CQvDialog::OnInitDialog();
    m_nIDHelp = GetDialogHelpId(m_strKey.c_str());
    // Called by hand because an edit that starts empty sends no EN_CHANGE, and OK would stay
    // enabled until the first key.
    OnRequiredChange();
    return result;
}

void CMarkupDlg::OnRequiredChange() {
    // Horizontal Rule passes 0, which leaves OK alone.
    if (!m_nRequired) return;
    std::string text;
    GetDlgItemText(m_nRequired, text);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!text.empty());
}

// The result is stored before the dialog closes, so it is there when the modal run returns. The
// base class is named because a virtual OnOK call would enter the derived one, which calls EndWith
// again without end.
void CMarkupDlg::EndWith(const std::string& result) {
    m_strResult = result;
    CQvDialog::OnOK();
}

CCreateNodeDlg::CCreateNodeDlg(CWnd* parent)
    : CMarkupDlg(IDD_CREATE_NODE, parent, "CreateNode", IDC_NODE_ID) {}

void CCreateNodeDlg::OnOK() {
    std::string id;
    GetDlgItemText(IDC_NODE_ID, id);
    EndWith(id);
}

CRawHtmlDlg::CRawHtmlDlg(CQvDoc*, CWnd* parent)
    : CMarkupDlg(IDD_RAW_HTML, parent, "InsertHTML", IDC_RAW_HTML) {}

void CRawHtmlDlg::OnOK() {
    std::string html;
    GetDlgItemText(IDC_RAW_HTML, html);
    EndWith(html);
}

// --- Web Picture ---------------------------------------------------------------------------------

CIncludePictureDlg::CIncludePictureDlg(CQvDoc* document, CWnd* parent)
    : CMarkupDlg(IDD_INCLUDE_PICTURE, parent, "IncludePicture", IDC_PICTURE_FILE),
      m_pDoc(document) {}

const MessageMap& CIncludePictureDlg::GetMessageMap() const {
    static const MessageMap map(
        CMarkupDlg::GetMessageMap(),
        {
            OnCommand(IDC_CHOOSE_PICTURE, &CIncludePictureDlg::OnChoosePicture),
            OnCommand(IDC_CHOOSE_LOWSRC, &CIncludePictureDlg::OnChooseLowsrc),
            OnCommand(IDC_SHOW_BORDER, &CIncludePictureDlg::OnShowBorder),
        });
    return map;
}

BOOL CIncludePictureDlg::OnInitDialog() {
    CMarkupDlg::OnInitDialog();
    CheckDlgButton(IDC_SHOW_BORDER, BST_CHECKED);
    // The -1 makes the search cover the whole list. It selects the first item that begins with the
    // text, so an item "10" placed before "1" would be chosen instead.
    SendDlgItemMessage(IDC_BORDER_THICKNESS, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       LParamOf("1"));
    SendDlgItemMessage(IDC_ALIGNMENT, CB_SELECTSTRING, static_cast<WPARAM>(-1), LParamOf("left"));
    // Setting the check mark from code sends no click, so the thickness box is brought into line
    // here.
    OnShowBorder();
    if (CWnd* file = GetDlgItem(IDC_PICTURE_FILE)) GotoDlgCtrl(file);
    return FALSE;  // the focus is set
}

// The disabled box keeps its text, which BuildPictureTag ignores while showBorder is false.
void CIncludePictureDlg::OnShowBorder() {
    if (CWnd* combo = GetDlgItem(IDC_BORDER_THICKNESS))
        combo->EnableWindow(IsDlgButtonChecked(IDC_SHOW_BORDER));
}

void CIncludePictureDlg::ChooseInto(int edit) {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_SHOWHELP,
                       "Picture Files (*.jpg,*.gif)|*.jpg;*.gif|All Files (*.*)|*.*||", this);
    // m_ofn holds only a pointer to the text, so this string must live until DoModal has returned.
    const std::string directory = m_pDoc ? m_pDoc->GetProjectDir(FALSE) : "";
    dialog.m_ofn.lpstrInitialDir = directory.c_str();
    dialog.m_ofn.lpstrTitle = "Choose Picture File";
    // Filters count from 1, so this is the picture filter.
    dialog.m_ofn.nFilterIndex = 1;
    dialog.m_nIDHelp = GetDialogHelpId("IncludePicture");
    // Cancelling leaves the edit as it was.
    if (dialog.DoModal() != IDOK) return;
    std::string path = dialog.GetPathName();
    AnsiLower(path.data());
    // For the picture file's edit this also raises EN_CHANGE, and OnRequiredChange then enables
    // OK.
    SetDlgItemText(edit, path);
}

void CIncludePictureDlg::OnOK() {
    PictureFields f;
    GetDlgItemText(IDC_PICTURE_FILE, f.file);
    GetDlgItemText(IDC_PICTURE_ALT, f.alt);
    GetDlgItemText(IDC_PICTURE_LOWSRC, f.lowsrc);
    GetDlgItemText(IDC_PICTURE_WIDTH, f.width);
    GetDlgItemText(IDC_PICTURE_HEIGHT, f.height);
    GetDlgItemText(IDC_PICTURE_VSPACE, f.vspace);
    GetDlgItemText(IDC_PICTURE_HSPACE, f.hspace);
    GetDlgItemText(IDC_ALIGNMENT, f.alignment);
    GetDlgItemText(IDC_BORDER_THICKNESS, f.border);
    f.showBorder = IsDlgButtonChecked(IDC_SHOW_BORDER) != 0;
    EndWith(BuildPictureTag(f));
}

// --- Horizontal Rule -----------------------------------------------------------------------------

CHorizontalRuleDlg::CHorizontalRuleDlg(CWnd* parent)
    : CMarkupDlg(IDD_HORIZONTAL_RULE, parent, "HorizontalRule", 0) {}

BOOL CHorizontalRuleDlg::OnInitDialog() {
    const BOOL result = CMarkupDlg::OnInitDialog();
    // Neither start text begins with a number, so fields left untouched write no size and no
    // width. Any new wording must keep to that, since BuildRuleTag reads a leading number as a
    // setting.
    SetDlgItemText(IDC_RULE_THICKNESS, "<default>");
    SetDlgItemText(IDC_PICTURE_WIDTH, "<default> (100%)");
    SendDlgItemMessage(IDC_ALIGNMENT, CB_SELECTSTRING, static_cast<WPARAM>(-1), LParamOf("center"));
    return result;
}

void CHorizontalRuleDlg::OnOK() {
    RuleFields f;
    GetDlgItemText(IDC_RULE_THICKNESS, f.thickness);
    GetDlgItemText(IDC_PICTURE_WIDTH, f.width);
    GetDlgItemText(IDC_ALIGNMENT, f.alignment);
    f.noShade = IsDlgButtonChecked(IDC_NON_SHADED) != 0;
    // The texts go over unchecked; BuildRuleTag alone decides what is left out or limited.
    EndWith(BuildRuleTag(f));
}
