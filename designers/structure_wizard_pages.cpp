// The Structure Wizard's pages (see structure_wizard.h): what each one shows when it is made or
// entered, what its controls switch, and what it checks before the wizard leaves it.
#include <string>
#include <vector>

#include "app/build_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "designers/structure_wizard.h"
#include "foundation/index_file.h"
#include "foundation/ini_file.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/qvstl/qvstl.h"
#include "platform/user/combobox.h"
#include "platform/user/listbox.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace {

// Runs the Structure Wizard's pages, which collect choices step by step and hand over to
// CStructureWizard::BuildFiles. InitPage sets a page's defaults, message-map handlers keep its
// members in step with its controls, and OnWizardNext stops the wizard by returning FALSE. The
// file page holds the rule file's path, and the apply page owns the document list that the styles
// page and the order page read through GetFiles when they are entered. The build starts from the
// index page when the index is skipped, otherwise from the order page. List boxes carry an index
// into a path vector as item data, so displayed text is not parsed back into a path.
LRESULT Send(CWnd* page, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessage(page->m_hWnd, id, msg, wParam, lParam);
}

// Hands the text over as a string pointer, which spares callers a cast to LPARAM.
LRESULT SendText(CWnd* page, int id, UINT msg, WPARAM wParam, LPCSTR text) {
    return ::SendDlgItemMessage(page->m_hWnd, id, msg, wParam, text);
}

// Asks for the length first, then reserves one byte more, because LB_GETTEXT also writes the
// terminating zero: a 5-character item needs 6 bytes and is cut back to 5. A bad index makes the
// length LB_ERR (-1) and gives an empty string.
std::string ItemText(CWnd* page, int id, int index) {
    const auto length = Send(page, id, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::SendDlgItemMessage(page->m_hWnd, id, LB_GETTEXT, static_cast<WPARAM>(index), text.data());
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void Enable(CWnd* page, std::initializer_list<int> ids, BOOL enable) {
    for (int id : ids) ::EnableWindow(::GetDlgItem(page->m_hWnd, id), enable);
}

void FillCombo(CWnd* page, int id, std::initializer_list<const char*> items) {
    for (const char* item : items) SendText(page, id, CB_ADDSTRING, 0, item);
}

BOOL FileExists(const std::string& path) {
    CFileStatus status;
    return TfxGetFileInfo(path.c_str(), &status);
}

// Returning FALSE lets OnWizardNext show the message and keep the page in a single return
// statement.
BOOL Refuse(LPCSTR text) {
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

// The selected items of a multiple-selection list, in order.
std::vector<int> Selected(CWnd* page, int id) {
    std::vector<int> items;
    const int count = static_cast<int>(Send(page, id, LB_GETCOUNT));
    // LB_GETSEL answers above 0 for a selected item, 0 for an unselected one and LB_ERR below 0,
    // so an error counts as not selected. A failed LB_GETCOUNT (-1) skips the loop.
    for (int i = 0; i < count; ++i)
        if (Send(page, id, LB_GETSEL, static_cast<WPARAM>(i)) > 0) items.push_back(i);
    return items;
}

}  // namespace

// --- Page 0 --------------------------------------------------------------------------------------

CStructureFilePage::CStructureFilePage(CQvDoc* document)
    : CWizardPage(IDD_STRUCTURE_FILE_PAGE), m_pDocument(document) {}

// The map is built on the first call and shared by later ones. Messages without an entry here go
// on to the base page's map.
const MessageMap& CStructureFilePage::GetMessageMap() const {
    static const MessageMap map(
        CWizardPage::GetMessageMap(),
        {
            OnCommand(IDC_USE_HEADINGS, &CStructureFilePage::OnHeadings),
            OnCommand(IDC_CHOOSE_STYLES, &CStructureFilePage::OnChooseStyles),
            OnNotify(IDC_HEADING_LEVELS, CBN_SELCHANGE, &CStructureFilePage::OnLevels),
            OnCommand(IDC_STRUCTURE_BROWSE, &CStructureFilePage::OnBrowse),
        });
    return map;
}

void CStructureFilePage::InitPage() {
    CWizardPage::InitPage();
    FillCombo(this, IDC_HEADING_LEVELS, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    CheckRadioButton(IDC_USE_HEADINGS, IDC_CHOOSE_STYLES, IDC_USE_HEADINGS);
    // Index 2 is the entry "3". CB_SETCURSEL sends no CBN_SELCHANGE, so OnLevels does not run and
    // m_nLevels has to be set by hand to match.
    Send(this, IDC_HEADING_LEVELS, CB_SETCURSEL, 2);
    m_nLevels = 3;
    EnableLevels(TRUE);
    // The document answers both from one buffer: each is copied before the next call.
    const std::string directory = m_pDocument->GetProjectDir(TRUE);
    const LPCSTR id = m_pDocument->GetProjectId();
    // A null project id leaves only the extension after the directory.
    const std::string path = AnsiLowerString(directory + (id ? id : "") + ".qvd");
    SetDlgItemText(IDC_STRUCTURE_PATH, path);
    Send(this, IDC_STRUCTURE_PATH, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_STRUCTURE_PATH));
}

void CStructureFilePage::EnableLevels(BOOL enable) {
    Enable(this, {IDC_HEADING_LEVELS, IDC_HEADING_LEVELS_TEXT, IDC_HEADING_LEVELS_TAIL}, enable);
}

void CStructureFilePage::OnHeadings() {
    EnableLevels(TRUE);
    m_bSpecifyStyles = FALSE;
}

// Only the controls are disabled: m_nLevels keeps its number, so going back to headings restores
// the earlier choice.
void CStructureFilePage::OnChooseStyles() {
    EnableLevels(FALSE);
    m_bSpecifyStyles = TRUE;
}

// The list starts at "1", so index 0 means 1 level and index 8 means 9. With no selection (CB_ERR)
// the previous number stays.
void CStructureFilePage::OnLevels() {
    const auto index = Send(this, IDC_HEADING_LEVELS, CB_GETCURSEL);
    if (index >= 0) m_nLevels = static_cast<int>(index) + 1;
}

// Only fills in the path field. The dialog gets no OFN_OVERWRITEPROMPT, because OnWizardNext asks
// about an existing file, whether its path was typed or browsed.
void CStructureFilePage::OnBrowse() {
    std::string name;
    GetDlgItemText(IDC_STRUCTURE_PATH, name);
    CFileDialog dialog(FALSE, nullptr, name.c_str(), OFN_HIDEREADONLY,
                       "Structure Rule File(*.qvd)|*.qvd||", GetWizard());
    dialog.m_ofn.lpstrTitle = "Save Structure File As";
    // lpstrInitialDir is a bare pointer, so this copy must live until DoModal has returned.
    const std::string directory = m_pDocument->GetProjectDir(FALSE);
    dialog.m_ofn.lpstrInitialDir = directory.c_str();
    if (dialog.DoModal() == IDOK) SetDlgItemText(IDC_STRUCTURE_PATH, dialog.GetPathName());
}

// Stores the path before asking. After a No the page stays, and the next attempt reads the field
// again.
BOOL CStructureFilePage::OnWizardNext() {
    GetDlgItemText(IDC_STRUCTURE_PATH, m_strPath);
    if (FileExists(m_strPath) &&
        AfxMessageBox(
            ("Are you sure you want to overwrite the existing " + m_strPath + "?").c_str(),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    return TRUE;
}

// --- Page 1 --------------------------------------------------------------------------------------

CStructureApplyPage::CStructureApplyPage(CQvDoc* document)
    : CWizardPage(IDD_STRUCTURE_APPLY_PAGE), m_pDocument(document) {}

const MessageMap& CStructureApplyPage::GetMessageMap() const {
    static const MessageMap map(CWizardPage::GetMessageMap(),
                                {
                                    OnCommand(IDC_APPLY_ALL, &CStructureApplyPage::OnAll),
                                    OnCommand(IDC_APPLY_CHOSEN, &CStructureApplyPage::OnChosen),
                                });
    return map;
}

// Gives the list text for a path: directory "docs" and name "a.rtf" become "docs\a.rtf", an empty
// directory leaves "a.rtf". The order page uses it too, so both lists look alike.
std::string CStructureApplyPage::Shown(const std::string& path) const {
    const std::string directory = m_pDocument->GetRelativeDirectory(path.c_str());
    const std::string name = CTfxFileName(path).GetFileName();
    return directory.empty() ? name : directory + "\\" + name;
}

void CStructureApplyPage::InitPage() {
    CWizardPage::InitPage();
    // The item data set below are positions in this vector, so it must not change while the list
    // is in use.
    m_paths.clear();
    const int count = m_pDocument->GetTextFileCount();
    for (int n = 0; n < count; ++n) m_paths.emplace_back(m_pDocument->GetTextFile(n));
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        const auto item =
            SendText(this, IDC_WIZARD_FILES, LB_ADDSTRING, 0, Shown(m_paths[i]).c_str());
        // Ties the item to its path. The position returned by LB_ADDSTRING is used instead of i,
        // because a sorting list box may insert the text elsewhere.
        Send(this, IDC_WIZARD_FILES, LB_SETITEMDATA, static_cast<WPARAM>(item),
             static_cast<LPARAM>(i));
    }
    CheckRadioButton(IDC_APPLY_ALL, IDC_APPLY_CHOSEN, IDC_APPLY_ALL);
    // CheckRadioButton sends no click to the page, so the flag and the list's state are set here
    // as OnAll would set them.
    m_bAllFiles = TRUE;
    Enable(this, {IDC_WIZARD_FILES}, FALSE);
}

void CStructureApplyPage::OnAll() {
    m_bAllFiles = TRUE;
    Enable(this, {IDC_WIZARD_FILES}, FALSE);
}

void CStructureApplyPage::OnChosen() {
    m_bAllFiles = FALSE;
    Enable(this, {IDC_WIZARD_FILES}, TRUE);
}

// With the first radio button the result is the whole vector in the document's order. Otherwise it
// holds the selected items, looked up through their item data. The casts are needed because Send
// takes a non-const window; nothing is changed.
std::vector<std::string> CStructureApplyPage::GetFiles() const {
    if (m_bAllFiles) return m_paths;
    std::vector<std::string> files;
    for (int item : Selected(const_cast<CStructureApplyPage*>(this), IDC_WIZARD_FILES)) {
        const auto data = Send(const_cast<CStructureApplyPage*>(this), IDC_WIZARD_FILES,
                               LB_GETITEMDATA, static_cast<WPARAM>(item));
        // Drops LB_ERR and positions outside the vector.
        if (data >= 0 && static_cast<std::size_t>(data) < m_paths.size())
            files.push_back(m_paths[static_cast<std::size_t>(data)]);
    }
    return files;
}

// The selection matters only while the list is enabled; a selection left in a disabled list is
// ignored here and in GetFiles.
BOOL CStructureApplyPage::OnWizardNext() {
    if (!m_bAllFiles && Selected(this, IDC_WIZARD_FILES).empty())
        return Refuse("Please make sure you have selected at least one file before continuing.");
    return TRUE;
}

// --- Moving list items ---------------------------------------------------------------------------

void CMovableList::Bind(CWizardPage* page, int listId, BOOL multiple) {
    m_pPage = page;
    m_nList = listId;
    m_bMultiple = multiple;
}

// A multiple-selection list has no single current selection, so the item with the caret stands in
// for it. The caret index can be 0 in an empty list, hence the check against the count. -1 means
// there is nothing to move.
int CMovableList::Current() const {
    const auto count = Send(m_pPage, m_nList, LB_GETCOUNT);
    const auto current = Send(m_pPage, m_nList, m_bMultiple ? LB_GETCARETINDEX : LB_GETCURSEL);
    return count > 0 && current >= 0 && current < count ? static_cast<int>(current) : -1;
}

// Moves the current item by deleting it and inserting it again at its new position. With 4 items,
// moving item 1 by +1 gives 2: after the delete the old item 2 sits at 1, and inserting at 2 lands
// behind it. The highest target, 3, equals the shortened list's length and so appends.
void CMovableList::Move(int delta) {
    const int from = Current();
    const int count = static_cast<int>(Send(m_pPage, m_nList, LB_GETCOUNT));
    const int to = from + delta;
    if (from < 0 || to < 0 || to >= count) return;
    // Text, item data and selection state are read before the delete, which discards them.
    const std::string text = ItemText(m_pPage, m_nList, from);
    const auto data = Send(m_pPage, m_nList, LB_GETITEMDATA, static_cast<WPARAM>(from));
    const bool selected =
        m_bMultiple && Send(m_pPage, m_nList, LB_GETSEL, static_cast<WPARAM>(from)) > 0;
    Send(m_pPage, m_nList, LB_DELETESTRING, static_cast<WPARAM>(from));
    // LB_INSERTSTRING puts the text at the given position even in a sorting list, which
    // LB_ADDSTRING would not.
    SendText(m_pPage, m_nList, LB_INSERTSTRING, static_cast<WPARAM>(to), text.c_str());
    Send(m_pPage, m_nList, LB_SETITEMDATA, static_cast<WPARAM>(to), data);
    // The two kinds of list box need different messages: LB_SETCURSEL works only with single
    // selection. Putting the caret or selection on the moved item lets repeated clicks carry it
    // further.
    if (m_bMultiple) {
        Send(m_pPage, m_nList, LB_SETSEL, selected, static_cast<LPARAM>(to));
        Send(m_pPage, m_nList, LB_SETCARETINDEX, static_cast<WPARAM>(to));
    } else {
        Send(m_pPage, m_nList, LB_SETCURSEL, static_cast<WPARAM>(to));
    }
    // The messages above raise no LBN_SELCHANGE, so the buttons are brought up to date here.
    UpdateButtons();
}

// With 3 items, item 0 can only go down, item 2 only up and item 1 both ways. With a single item
// or none, both buttons are off.
void CMovableList::UpdateButtons() {
    const int current = Current();
    const int count = static_cast<int>(Send(m_pPage, m_nList, LB_GETCOUNT));
    Enable(m_pPage, {IDC_MOVE_UP}, current > 0);
    Enable(m_pPage, {IDC_MOVE_DOWN}, current >= 0 && current < count - 1);
}

// --- Page 2 --------------------------------------------------------------------------------------

CStructureStylesPage::CStructureStylesPage(CQvDoc* document, CStructureApplyPage* files)
    : CWizardPage(IDD_STRUCTURE_STYLES_PAGE), m_pDocument(document), m_pFiles(files) {}

const MessageMap& CStructureStylesPage::GetMessageMap() const {
    static const MessageMap map(
        CWizardPage::GetMessageMap(),
        {
            OnCommand(IDC_MOVE_UP, &CStructureStylesPage::OnMoveUp),
            OnCommand(IDC_MOVE_DOWN, &CStructureStylesPage::OnMoveDown),
            OnNotify(IDC_WIZARD_STYLES, LBN_SELCHANGE, &CStructureStylesPage::OnSelChange),
        });
    return map;
}

void CStructureStylesPage::InitPage() {
    CWizardPage::InitPage();
    m_list.Bind(this, IDC_WIZARD_STYLES, TRUE);
    m_list.UpdateButtons();
}

// Adds the styles of the chosen documents each time the page is entered. The list is not cleared
// first, so styles found earlier keep their order and selection. An empty file list or a failed
// scan returns FALSE.
BOOL CStructureStylesPage::OnSetActive() {
    const std::vector<std::string> files = m_pFiles->GetFiles();
    if (files.empty()) return FALSE;
    // Only the first and last files are scanned: of a, b and c, a and c are read and b is not. If
    // both ends name the same file, ignoring case, it is scanned once.
    std::vector<std::string> scanned{files.front()};
    if (files.size() > 1 && !AnsiEqualNoCase(files.back(), files.front()))
        scanned.push_back(files.back());
    SetStatusText("Scanning for document styles");
    BOOL ok = TRUE;
    {
        // The block ends the wait cursor before a problem is shown. After a failure the remaining
        // file is not scanned.
        CWaitCursor wait;
        for (const std::string& path : scanned)
            if (ok) ok = Scan(path);
    }
    SetStatusText("");
    if (!ok) {
        ShowProblem();
        return FALSE;
    }
    m_list.UpdateButtons();
    return TRUE;
}

// Collects one document's paragraph styles: the build prepares RTF from it, the QVSTL library
// writes that RTF's styles to a temporary file, and the keys of its "ParagraphStyles" section go
// into the list. There is no early return, so failures also reach the cleanup at the end.
BOOL CStructureStylesPage::Scan(const std::string& path) {
    CWnd* wizard = GetWizard();
    // Keeps the user from pressing the wizard's buttons during the scan. It must be matched by the
    // enabling call at the end, or the wizard would stay locked.
    if (wizard) wizard->EnableWindow(FALSE);
    std::string rtf, styleFile;
    BOOL temporary = FALSE;
    DWORD handle = 0;
    BOOL ok = FALSE;
    auto* structureWizard = dynamic_cast<CStructureWizard*>(wizard);
    CBuildProcess* build = structureWizard ? structureWizard->GetBuildProcess() : nullptr;
    if (build && build->PrepareRtfForCompile(path.c_str(), rtf, temporary, FALSE, TRUE)) {
        handle = QVSTLREGISTER();
        if (!handle)
            SetProblemFromLibrary(kProblemStyleFile, handle);
        else if (TfxMakeTempFile("~sty", &styleFile)) {
            if (!QVSTLCREATESTYLEFILE(handle, rtf.c_str(), styleFile.c_str())) {
                SetProblemFromLibrary(kProblemStyleFile, handle);
            } else {
                CIniFile ini;
                ini.SetPath(styleFile.c_str());
                const int count = ini.GetKeyCount("ParagraphStyles");
                for (int i = 0; i < count; ++i) {
                    LPCSTR style = ini.GetKey("ParagraphStyles", i);
                    // Starting at -1 searches the whole list, and the search ignores case, so a
                    // style that both documents use appears once.
                    if (style && SendText(this, IDC_WIZARD_STYLES, LB_FINDSTRINGEXACT,
                                          static_cast<WPARAM>(-1), style) < 0)
                        SendText(this, IDC_WIZARD_STYLES, LB_ADDSTRING, 0, style);
                }
                // Reached only when every step has worked; a section without keys still counts as
                // success.
                ok = TRUE;
            }
        }
    }
    // The style file is removed if one was made, the RTF only if PrepareRtfForCompile marked it
    // temporary; otherwise it is left in place. A failed delete is reported but does not change
    // the result.
    for (const std::string* file : {&styleFile, temporary ? &rtf : nullptr}) {
        if (!file || file->empty()) continue;
        if (const unsigned code = _dos_unlink(file->c_str()))
            TfxReportDosError(code, file->c_str(), nullptr, nullptr, nullptr);
    }
    QVSTLDEREGISTER(handle);
    if (wizard) wizard->EnableWindow(TRUE);
    return ok;
}

// Returns the selected styles in list order, so the order made with the move buttons reaches the
// caller.
std::vector<std::string> CStructureStylesPage::GetStyles() const {
    std::vector<std::string> styles;
    auto* self = const_cast<CStructureStylesPage*>(this);
    for (int item : Selected(self, IDC_WIZARD_STYLES))
        styles.push_back(ItemText(self, IDC_WIZARD_STYLES, item));
    return styles;
}

BOOL CStructureStylesPage::OnWizardNext() {
    if (Selected(this, IDC_WIZARD_STYLES).empty())
        return Refuse("Please select at least one style before continuing.");
    return TRUE;
}

// --- Page 3 --------------------------------------------------------------------------------------

const MessageMap& CStructureNodeIdPage::GetMessageMap() const {
    static const MessageMap map(
        CWizardPage::GetMessageMap(),
        {
            OnCommand(IDC_ALL_HIGHER_LEVELS, &CStructureNodeIdPage::OnAllHigher),
            OnCommand(IDC_TOP_LEVELS, &CStructureNodeIdPage::OnTopLevels),
        });
    return map;
}

void CStructureNodeIdPage::InitPage() {
    CWizardPage::InitPage();
    FillCombo(this, IDC_TOP_LEVEL_COUNT, {"0", "1", "2", "3", "4", "5", "6", "7", "8"});
    FillCombo(this, IDC_LEVEL_SEPARATOR, {" - ", ":", " ", ", ", ","});
    CheckRadioButton(IDC_ALL_HIGHER_LEVELS, IDC_TOP_LEVELS, IDC_TOP_LEVELS);
    // This list starts at "0", so index 2 is the entry "2", unlike the level list on page 0, where
    // index 2 is "3".
    Send(this, IDC_TOP_LEVEL_COUNT, CB_SETCURSEL, 2);
    Enable(this, {IDC_TOP_LEVEL_COUNT, IDC_TOP_LEVELS_TAIL}, TRUE);
    Send(this, IDC_LEVEL_SEPARATOR, CB_SETCURSEL, 0);
    Send(this, IDC_LEVEL_SEPARATOR, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_LEVEL_SEPARATOR));
}

void CStructureNodeIdPage::OnAllHigher() {
    Enable(this, {IDC_TOP_LEVEL_COUNT, IDC_TOP_LEVELS_TAIL}, FALSE);
    m_bAllHigherLevels = TRUE;
}

void CStructureNodeIdPage::OnTopLevels() {
    Enable(this, {IDC_TOP_LEVEL_COUNT, IDC_TOP_LEVELS_TAIL}, TRUE);
    m_bAllHigherLevels = FALSE;
}

// Index and number are the same because the list starts at "0"; no selection gives 0. The number
// is returned even when m_bAllHigherLevels is set, so a caller has to look at that flag as well.
int CStructureNodeIdPage::GetTopLevels() const {
    const auto index = ::SendDlgItemMessage(m_hWnd, IDC_TOP_LEVEL_COUNT, CB_GETCURSEL, 0, 0);
    return index < 0 ? 0 : static_cast<int>(index);
}

// Takes the field's text, not a list index, so a typed separator works too. Spaces are kept, as
// they are part of entries such as " - ".
std::string CStructureNodeIdPage::GetSeparator() const {
    std::string text;
    GetDlgItemText(IDC_LEVEL_SEPARATOR, text);
    return text;
}

// --- Page 4 --------------------------------------------------------------------------------------

CStructureIndexPage::CStructureIndexPage(CQvDoc* document)
    : CWizardPage(IDD_STRUCTURE_INDEX_PAGE), m_pDocument(document) {}

const MessageMap& CStructureIndexPage::GetMessageMap() const {
    static const MessageMap map(CWizardPage::GetMessageMap(),
                                {
                                    OnCommand(IDC_SKIP_INDEX, &CStructureIndexPage::OnSkip),
                                    OnCommand(IDC_MAKE_INDEX, &CStructureIndexPage::OnMake),
                                });
    return map;
}

void CStructureIndexPage::InitPage() {
    CWizardPage::InitPage();
    CheckRadioButton(IDC_SKIP_INDEX, IDC_MAKE_INDEX, IDC_MAKE_INDEX);
    m_bSkip = FALSE;
    EnableIndex(TRUE);
    SetDlgItemText(IDC_INDEX_NAME, "Table of Contents");
    const int count = m_pDocument->GetIndexFileCount();
    for (int n = 0; n < count; ++n)
        SendText(this, IDC_INDEX_FILE, CB_ADDSTRING, 0,
                 CTfxFileName(m_pDocument->GetIndexFile(n)).GetFileName().c_str());
    // An existing index file is offered first. Without one, the project id supplies a name:
    // "MANUAL" gives "manual.qvx".
    if (count > 0) {
        Send(this, IDC_INDEX_FILE, CB_SETCURSEL, 0);
    } else {
        const LPCSTR id = m_pDocument->GetProjectId();
        SetDlgItemText(IDC_INDEX_FILE, AnsiLowerString(std::string(id ? id : "") + ".qvx"));
        Send(this, IDC_INDEX_FILE, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
}

void CStructureIndexPage::EnableIndex(BOOL enable) {
    Enable(this, {IDC_INDEX_NAME, IDC_INDEX_FILE_TEXT, IDC_INDEX_FILE}, enable);
}

void CStructureIndexPage::OnSkip() {
    EnableIndex(FALSE);
    m_bSkip = TRUE;
}

void CStructureIndexPage::OnMake() {
    EnableIndex(TRUE);
    m_bSkip = FALSE;
}

std::string CStructureIndexPage::GetIndexName() const {
    std::string name;
    GetDlgItemText(IDC_INDEX_NAME, name);
    return name;
}

// Settles the index file's path and asks before overwriting. When the index is skipped there is no
// order to choose, so the build runs from here and its result decides whether the wizard goes on.
BOOL CStructureIndexPage::OnWizardNext() {
    auto* wizard = dynamic_cast<CStructureWizard*>(GetWizard());
    if (m_bSkip) return wizard && wizard->BuildFiles();
    std::string text;
    GetDlgItemText(IDC_INDEX_FILE, text);
    CTfxFileName name(text);
    std::string base = name.GetName();
    // Limits the base name to 8 characters: "contents_main" becomes "contents". This comes before
    // the comparison below, which therefore works with the shortened name.
    if (base.size() > 8) base.resize(8);
    const std::string fileName = base + name.GetExtension();
    std::string path = std::string(m_pDocument->GetProjectDir(TRUE)) + fileName;
    const int count = m_pDocument->GetIndexFileCount();
    // If the project already has an index file of this name, ignoring case, its own path replaces
    // the one in the project directory.
    for (int n = 0; n < count; ++n) {
        const std::string index = m_pDocument->GetIndexFile(n);
        if (AnsiEqualNoCase(CTfxFileName(index).GetFileName(), fileName)) {
            path = index;
            break;
        }
    }
    // Stored before the question, so it is set even when the answer is No; the next attempt works
    // it out again.
    m_strIndexPath = AnsiLowerString(path);
    if (!FileExists(m_strIndexPath)) return TRUE;
    // Gathers the names of the indexes in the file for the question, for example "Contents,Tasks".
    // If the file cannot be opened or yields no names, the plain overwrite question is asked.
    std::string names;
    if (IndexFile* file = IndexOpen(m_strIndexPath.c_str())) {
        char buffer[256];
        for (DWORD n = 0; IndexGetName(file, n, buffer, sizeof buffer); ++n)
            names += (names.empty() ? "" : ",") + std::string(buffer);
        IndexClose(file);
    }
    const std::string question =
        names.empty() ? "Are you sure you want to overwrite the existing " + m_strIndexPath + "?"
                      : "Are you sure you want to overwrite all indexes (" + names + ") in " +
                            m_strIndexPath + "?";
    return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONSTOP) == IDYES;
}

// --- Page 5 --------------------------------------------------------------------------------------

CStructureIndexOrderPage::CStructureIndexOrderPage(CStructureApplyPage* files)
    : CWizardPage(IDD_STRUCTURE_ORDER_PAGE), m_pFiles(files) {}

const MessageMap& CStructureIndexOrderPage::GetMessageMap() const {
    static const MessageMap map(
        CWizardPage::GetMessageMap(),
        {
            OnCommand(IDC_MOVE_UP, &CStructureIndexOrderPage::OnMoveUp),
            OnCommand(IDC_MOVE_DOWN, &CStructureIndexOrderPage::OnMoveDown),
            OnNotify(IDC_WIZARD_FILES, LBN_SELCHANGE, &CStructureIndexOrderPage::OnSelChange),
        });
    return map;
}

void CStructureIndexOrderPage::InitPage() {
    CWizardPage::InitPage();
    m_list.Bind(this, IDC_WIZARD_FILES, FALSE);
}

// Rebuilds the list on each entry, because the choice on the apply page may have changed. An order
// arranged earlier is lost by this.
BOOL CStructureIndexOrderPage::OnSetActive() {
    // A copy of its own: the item data here index this vector, not the apply page's, which may
    // hold more files.
    m_paths = m_pFiles->GetFiles();
    Send(this, IDC_WIZARD_FILES, LB_RESETCONTENT);
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        const auto item =
            SendText(this, IDC_WIZARD_FILES, LB_ADDSTRING, 0, m_pFiles->Shown(m_paths[i]).c_str());
        Send(this, IDC_WIZARD_FILES, LB_SETITEMDATA, static_cast<WPARAM>(item),
             static_cast<LPARAM>(i));
    }
    // The refilled list has no selection, so both buttons are off until the user picks a file.
    m_list.UpdateButtons();
    return TRUE;
}

// Walks the items from top to bottom and maps their data back to paths. CMovableList::Move carries
// the data along with the text, so the result follows the order the user arranged.
std::vector<std::string> CStructureIndexOrderPage::GetFiles() const {
    std::vector<std::string> files;
    const int count =
        static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_WIZARD_FILES, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto data = ::SendDlgItemMessage(m_hWnd, IDC_WIZARD_FILES, LB_GETITEMDATA,
                                               static_cast<WPARAM>(i), 0);
        if (data >= 0 && static_cast<std::size_t>(data) < m_paths.size())
            files.push_back(m_paths[static_cast<std::size_t>(data)]);
    }
    return files;
}

// Starts the build once the order is settled; if it fails, FALSE keeps the wizard on this page.
BOOL CStructureIndexOrderPage::OnWizardNext() {
    auto* wizard = dynamic_cast<CStructureWizard*>(GetWizard());
    return wizard && wizard->BuildFiles();
}
