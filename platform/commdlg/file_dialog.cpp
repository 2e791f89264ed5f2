// The file dialog made from the caller's template: a modal dialog of the layer whose procedure
// fills and runs the standard controls the template holds (the file-name edit edt1, the file list
// lst1, the directory list lst2 and its label stc1, the file-type combo cmb1, the drives combo
// cmb2, OK and Cancel), and offers every message to the caller's hook first. As in the Windows
// dialog, moving between directories moves the process's current directory (put back at the end
// with OFN_NOCHANGEDIR). OK with a pattern in the edit applies it, with a directory opens it, and
// with a file name checks it against the flags and ends the dialog.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/commdlg/commdlg_internal.h"
#include "platform/commdlg/dlgs.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/memory.h"
#include "platform/res/resource.h"
#include "platform/res/template_codec.h"
#include "platform/res/templates.h"
#include "platform/user/dialog.h"

namespace commdlg_internal {
namespace {

// Runs a file dialog on a template and keeps its controls, the process's current directory and the
// caller's structure in step. RunTemplateFileDialog registers a FileDlg and starts the modal loop;
// FileDlgProc finds that FileDlg through Of, lets OnInitDialog fill the controls, and afterwards
// offers messages to the hook before OnCommand acts on them. The shown directory and pattern
// decide what the lists hold: ChangeDirectory refreshes both lists, a new pattern only the files.
// End records the answer, which RunTemplateFileDialog returns once it has unregistered the dialog
// and, if asked, put the directories back.
struct Filter {
    std::string description, pattern;
};

// Lives on the stack of RunTemplateFileDialog, while running and pending hold bare pointers to it,
// so both must let go of it before that function returns.
struct FileDlg {
    // The caller's structure, written while the dialog runs: nFilterIndex follows the type combo
    // even if the user then cancels.
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    HWND hwnd = nullptr;
    std::vector<Filter> filters;
    std::string dir;      // the directory shown: lower case, no trailing backslash but at a root
    std::string pattern;  // the file pattern; several separated by ';'
    // Tells an end through End apart from an EndDialog made by the caller's code, whose value is
    // then the answer.
    bool ended = false;   // ended by the dialog itself, with result
    BOOL result = FALSE;
    std::map<char, std::string> changedDirs;  // each drive's current directory before the dialog
};

// The dialogs running, innermost last, and the one being created (its first messages come
// before WM_INITDIALOG tells the procedure which it is).
std::vector<FileDlg*> running;
FileDlg* pending = nullptr;

// An unknown window claims the pending dialog with its first message, and pending is cleared at
// once so that no second window can claim it. A null result means the window belongs to none of
// these dialogs.
FileDlg* Of(HWND h) {
    for (FileDlg* d : running)
        if (d->hwnd == h) return d;
    if (pending) {
        FileDlg* d = pending;
        pending = nullptr;
        d->hwnd = h;
        return d;
    }
    return nullptr;
}

UINT CallHook(FileDlg* d, UINT msg, WPARAM wParam, LPARAM lParam) {
    // 0 stands for "not handled", so a dialog without a hook goes on to its own processing.
    if (!(d->ofn->Flags & OFN_ENABLEHOOK) || !d->ofn->lpfnHook) return 0;
    return d->ofn->lpfnHook(d->hwnd, msg, wParam, lParam);
}

std::string TextOf(HWND h) {
    // The extra character is room for the terminator that GetWindowText writes; the string is then
    // cut to the length actually copied.
    std::string s(static_cast<std::size_t>(GetWindowTextLength(h)) + 1, '\0');
    s.resize(static_cast<std::size_t>(GetWindowText(h, s.data(), static_cast<int>(s.size()))));
    return s;
}

std::string ListText(HWND list, int index) {
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // An index that names no item, such as -1 for no selection, gives an empty string.
    if (n == LB_ERR) return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), s.data());
    s.resize(static_cast<std::size_t>(n));
    return s;
}

std::vector<Filter> ParseFilters(LPCSTR p) {
    std::vector<Filter> out;
    // An empty description ends the list, so "Text\0*.txt\0All\0*.*\0\0" gives two filters; a null
    // list gives none. Each description must have its pattern after it, because both are read
    // before the next test.
    while (p && *p) {
        Filter f;
        f.description = p;
        p += f.description.size() + 1;
        f.pattern = p;
        p += f.pattern.size() + 1;
        out.push_back(std::move(f));
    }
    return out;
}

bool IsWild(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// The root of an absolute path ("c:\", "\\server\share") and the directories below it.
void Split(const std::string& dir, std::string& root, std::vector<std::string>& parts) {
    std::size_t at;
    // The root of "\\srv\pub\x" is "\\srv\pub", leaving the part "x". Without a share name the
    // whole string is the root.
    if (dir.rfind("\\\\", 0) == 0) {
        std::size_t server = dir.find('\\', 2);
        at = server == std::string::npos ? dir.size() : dir.find('\\', server + 1);
        if (at == std::string::npos) at = dir.size();
        root = dir.substr(0, at);
    } else {
        // The drive's root keeps its backslash, since "c:" alone would mean the current directory
        // of that drive. "c:\docs\work" gives "c:\" with the parts "docs" and "work".
        at = std::min<std::size_t>(3, dir.size());
        root = dir.substr(0, at);
    }
    parts.clear();
    while (at < dir.size()) {
        if (dir[at] == '\\') {
            ++at;
            continue;
        }
        std::size_t end = dir.find('\\', at);
        if (end == std::string::npos) end = dir.size();
        parts.push_back(dir.substr(at, end - at));
        at = end;
    }
}

std::string Join(const std::string& dir, const std::string& name) {
    // A root already ends in a backslash, so "c:\" and "docs" give "c:\docs" without doubling it.
    return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// An absolute directory in the form the dialog shows.
std::string Normalised(const std::string& path) {
    // Trailing backslashes are removed only beyond three characters, which leaves "c:\" whole.
    std::string s = AnsiLowerString(dosns::FullPath(path.c_str()));
    while (s.size() > 3 && s.back() == '\\') s.pop_back();
    if (s.size() == 2 && s[1] == ':') s += '\\';
    return s;
}

// A name typed in the dialog, made absolute against its directory.
std::string Qualify(const FileDlg* d, const std::string& typed) {
    bool absolute = (typed.size() >= 2 && typed[1] == ':') || (!typed.empty() && typed[0] == '\\');
    return dosns::FullPath((absolute ? typed : Join(d->dir, typed)).c_str());
}

std::vector<std::string> Find(const std::string& dir, const std::string& pattern,
                              bool directories) {
    std::vector<std::string> names;
    std::size_t at = 0;
    // After the last pattern, at becomes size + 1 and ends the loop. "*.txt;*.doc" is searched as
    // two patterns, and empty ones are skipped.
    while (at <= pattern.size()) {
        std::size_t end = pattern.find(';', at);
        if (end == std::string::npos) end = pattern.size();
        std::string one = pattern.substr(at, end - at);
        at = end + 1;
        if (one.empty()) continue;
        find_t f{};
        // Asking for _A_SUBDIR adds directories to the ordinary files rather than replacing them,
        // so the loop must still filter by attribute.
        for (unsigned e = _dos_findfirst(Join(dir, one).c_str(), directories ? _A_SUBDIR : 0, &f);
             e == 0; e = _dos_findnext(&f)) {
            std::string name = f.name;
            bool isDir = (f.attrib & _A_SUBDIR) != 0;
            if (isDir != directories || name == "." || name == "..") continue;
            names.push_back(AnsiLowerString(name));
        }
        _dos_findclose(&f);
    }
    // A file can match several patterns. Sorting comes first because unique removes only
    // neighbouring duplicates.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void FillFiles(FileDlg* d) {
    HWND files = GetDlgItem(d->hwnd, lst1);
    // A template need not have a file list.
    if (!files) return;
    SendMessage(files, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : Find(d->dir, d->pattern, false))
        SendMessage(files, LB_ADDSTRING, 0, name.c_str());
}

void FillDirectories(FileDlg* d) {
    SetDlgItemText(d->hwnd, stc1, d->dir.c_str());
    if (HWND dirs = GetDlgItem(d->hwnd, lst2)) {
        SendMessage(dirs, LB_RESETCONTENT, 0, 0);
        std::string root;
        std::vector<std::string> parts;
        Split(d->dir, root, parts);
        // Index -1 appends without sorting, even in a sorted list box. DirectoryOfItem depends on
        // this order: root, directories down to the shown one, then its subdirectories.
        SendMessage(dirs, LB_INSERTSTRING, static_cast<WPARAM>(-1), root.c_str());
        for (const std::string& p : parts)
            SendMessage(dirs, LB_INSERTSTRING, static_cast<WPARAM>(-1), p.c_str());
        for (const std::string& sub : Find(d->dir, "*.*", true))
            SendMessage(dirs, LB_INSERTSTRING, static_cast<WPARAM>(-1), sub.c_str());
        // Selects the shown directory: for "c:\docs\work" the root is 0, "docs" 1 and "work" 2,
        // which is the number of parts.
        SendMessage(dirs, LB_SETCURSEL, static_cast<WPARAM>(parts.size()), 0);
    }
    if (HWND drives = GetDlgItem(d->hwnd, cmb2)) {
        SendMessage(drives, CB_RESETCONTENT, 0, 0);
        // Stays -1 when the directory is on no listed drive, as with a network path, and then
        // clears the combo's selection.
        int selected = -1, count = 0;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            if (!dosns::IsDriveMapped(letter)) continue;
            std::string item{static_cast<char>(AnsiLowerChar(static_cast<BYTE>(letter))), ':'};
            SendMessage(drives, CB_ADDSTRING, 0, item.c_str());
            if (d->dir.size() >= 2 && d->dir[1] == ':' &&
                AnsiUpperChar(static_cast<BYTE>(d->dir[0])) == letter)
                selected = count;
            // Counts mapped drives only, to match the combo's indices: with A, C and D mapped, C
            // is 1.
            ++count;
        }
        SendMessage(drives, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
}

// Opens a directory: the lists show it and it becomes the current directory of its drive.
bool ChangeDirectory(FileDlg* d, const std::string& path) {
    std::string dir = Normalised(path);
    // Tested before anything is changed, so a failed move leaves the lists and the current
    // directory as they were.
    if (Lookup(dir) != Kind::Directory) return false;
    d->dir = dir;
    // A network path has no drive letter, so it is shown without changing the current directory.
    if (dir.size() >= 2 && dir[1] == ':') {
        char letter = static_cast<char>(AnsiUpperChar(static_cast<BYTE>(dir[0])));
        // Only the first visit to a drive is recorded; a later one would overwrite the directory
        // from before the dialog with one the user merely passed through.
        if (!d->changedDirs.count(letter)) {
            std::string before;
            if (dosns::GetCurrentDir(letter, before) == 0) d->changedDirs[letter] = before;
        }
        // The current directory keeps the names' own case, as the file system spells them.
        std::string host, spelled;
        // Going to the host path and back recovers the spelling. If either step fails, or the
        // result lies on another drive, the lower-case form is used.
        if (dosns::ToHost(dir.c_str(), dosns::Resolve::Existing, host) != 0 ||
            !dosns::ToDos(host, spelled) || spelled.size() < 2 ||
            AnsiUpperChar(static_cast<BYTE>(spelled[0])) != letter)
            spelled = dir;
        dosns::SetCurrentDrive(letter);
        dosns::SetCurrentDir(spelled.c_str());
    }
    // The edit is not touched here; callers that want the pattern back in it call ShowPattern
    // themselves.
    FillDirectories(d);
    FillFiles(d);
    return true;
}

// The directory an item of lst2 stands for: the root and the directories down to the one shown
// come first, then the directories below it.
std::string DirectoryOfItem(FileDlg* d, int index) {
    std::string root;
    std::vector<std::string> parts;
    Split(d->dir, root, parts);
    // No selection arrives as LB_ERR, which is -1, and means the directory already shown.
    if (index < 0) return d->dir;
    // With "c:\docs\work" shown, item 0 is "c:\", item 1 "c:\docs" and item 2 the shown directory.
    // Later items are subdirectories whose names are read from the list, so the list must still
    // match d->dir.
    if (static_cast<std::size_t>(index) <= parts.size()) {
        std::string path = root;
        for (int i = 0; i < index; ++i) path = Join(path, parts[static_cast<std::size_t>(i)]);
        return path;
    }
    return Join(d->dir, ListText(GetDlgItem(d->hwnd, lst2), index));
}

void ShowPattern(FileDlg* d) {
    SetDlgItemText(d->hwnd, edt1, d->pattern.c_str());
    // Selects the whole text, so that typing replaces the pattern.
    SendDlgItemMessage(d->hwnd, edt1, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void End(FileDlg* d, BOOL result) {
    d->ended = true;
    d->result = result;
    EndDialog(d->hwnd, result ? IDOK : IDCANCEL);
}

// What OK does with the text of the file-name edit.
void OnOk(FileDlg* d) {
    HWND dirs = GetDlgItem(d->hwnd, lst2);
    // Enter while the directory list has the focus opens the selected directory, whatever the edit
    // holds.
    if (dirs && GetFocus() == dirs) {
        ChangeDirectory(
            d, DirectoryOfItem(d, static_cast<int>(SendMessage(dirs, LB_GETCURSEL, 0, 0))));
        return;
    }
    std::string text = TextOf(GetDlgItem(d->hwnd, edt1));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (text.empty()) return;
    const std::string title = TitleOf(*d->ofn, d->save);
    if (IsWild(text)) {
        // "c:\docs\*.txt" is cut into "c:\docs\", which is opened, and "*.txt", which becomes the
        // pattern. If the directory cannot be opened, the old pattern stays.
        std::size_t cut = text.find_last_of("\\:");
        if (cut != std::string::npos) {
            std::string where = text.substr(0, cut + 1);
            if (!ChangeDirectory(d, Qualify(d, where))) {
                MessageBox(
                    d->hwnd,
                    (where + "\nPath does not exist.\nPlease verify the correct path was given.")
                        .c_str(),
                    title.c_str(), MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            text.erase(0, cut + 1);
        }
        d->pattern = text;
        FillFiles(d);
        ShowPattern(d);
        return;
    }
    const std::string full = Qualify(d, text);
    // Directories are caught before AcceptFile, which would only answer Stay and leave the lists
    // unchanged.
    if (Lookup(full) == Kind::Directory) {
        ChangeDirectory(d, full);
        ShowPattern(d);
        return;
    }
    switch (AcceptFile(d->ofn, d->save, full, d->hwnd)) {
        case Outcome::Stay:
            return;
        case Outcome::Failed:
            // AcceptFile has already recorded the error, so it must not be cleared here.
            End(d, FALSE);
            return;
        case Outcome::Accepted:
            break;
    }
    // Without this check box in the template the caller's own OFN_READONLY setting stands.
    if (HWND readOnly = GetDlgItem(d->hwnd, chx1)) {
        if (SendMessage(readOnly, BM_GETCHECK, 0, 0))
            d->ofn->Flags |= OFN_READONLY;
        else
            d->ofn->Flags &= ~static_cast<DWORD>(OFN_READONLY);
    }
    // The hook is asked after the structure has been filled, so it can inspect the final name. If
    // it refuses, the fields keep these values while the dialog stays open.
    LParamOf ofn(d->ofn);
    if (CallHook(d, RegisterWindowMessage(FILEOKSTRING), 0, ofn)) return;  // the hook refuses it
    End(d, TRUE);
}

void NotifySelection(FileDlg* d, int list) {
    LRESULT sel = SendDlgItemMessage(d->hwnd, list, LB_GETCURSEL, 0, 0);
    // With no selection the index and the code are both -1, which reach the hook as 0xFFFF in each
    // half of lParam.
    WORD code = static_cast<WORD>(sel == LB_ERR ? CD_LBSELNOITEMS : CD_LBSELCHANGE);
    CallHook(d, RegisterWindowMessage(LBSELCHSTRING), static_cast<WPARAM>(list),
             MAKELPARAM(static_cast<WORD>(sel), code));
}

void OnCommand(FileDlg* d, WORD id, WORD code) {
    HWND h = d->hwnd;
    switch (id) {
        case IDOK:
            OnOk(d);
            return;
        case IDCANCEL:
            // Another common dialog opened meanwhile, for instance by the hook, may have left an
            // error in the shared value, and cancelling must report 0.
            ClearError();
            End(d, FALSE);
            return;
        case psh15: {
            LParamOf ofn(d->ofn);
            // Help is only a message to the owner, so without an owner the button does nothing.
            if (d->ofn->hwndOwner)
                SendMessage(d->ofn->hwndOwner, RegisterWindowMessage(HELPMSGSTRING),
                            WordFromHwnd(h), ofn);
            return;
        }
        case lst1: {
            LRESULT sel = SendDlgItemMessage(h, lst1, LB_GETCURSEL, 0, 0);
            if (code == LBN_SELCHANGE) {
                if (sel != LB_ERR)
                    SetDlgItemText(h, edt1,
                                   ListText(GetDlgItem(h, lst1), static_cast<int>(sel)).c_str());
                // Sent after the edit is updated, so the hook already sees the new name there.
                NotifySelection(d, lst1);
            } else if (code == LBN_DBLCLK && sel != LB_ERR) {
                SetDlgItemText(h, edt1,
                               ListText(GetDlgItem(h, lst1), static_cast<int>(sel)).c_str());
                OnOk(d);
            }
            return;
        }
        case lst2:
            if (code == LBN_SELCHANGE)
                NotifySelection(d, lst2);
            else if (code == LBN_DBLCLK) {
                ChangeDirectory(d, DirectoryOfItem(d, static_cast<int>(SendDlgItemMessage(
                                                          h, lst2, LB_GETCURSEL, 0, 0))));
                ShowPattern(d);
            }
            return;
        case cmb1: {
            if (code != CBN_SELCHANGE) return;
            LRESULT sel = SendDlgItemMessage(h, cmb1, CB_GETCURSEL, 0, 0);
            // The combo's index is used directly as the filter's, so cmb1 must keep its entries in
            // the order they were added.
            if (sel == CB_ERR || static_cast<std::size_t>(sel) >= d->filters.size()) return;
            d->pattern = d->filters[static_cast<std::size_t>(sel)].pattern;
            d->ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
            FillFiles(d);
            ShowPattern(d);
            return;
        }
        case cmb2: {
            if (code != CBN_SELCHANGE) return;
            HWND drives = GetDlgItem(h, cmb2);
            LRESULT sel = SendMessage(drives, CB_GETCURSEL, 0, 0);
            if (sel == CB_ERR) return;
            char item[8] = "";
            // Eight or more characters would leave no room for the terminator in item; the drives
            // added by FillDirectories have two.
            if (SendMessage(drives, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) >=
                static_cast<LRESULT>(sizeof item))
                return;
            SendMessage(drives, CB_GETLBTEXT, static_cast<WPARAM>(sel), item);
            std::string dir;
            // A drive opens at its own current directory, not at its root.
            if (dosns::GetCurrentDir(static_cast<char>(AnsiUpperChar(static_cast<BYTE>(item[0]))),
                                     dir) == 0)
                ChangeDirectory(d, dir);
            return;
        }
    }
}

BOOL OnInitDialog(FileDlg* d, WPARAM focus) {
    HWND h = d->hwnd;
    OPENFILENAME* ofn = d->ofn;
    // The caller's title comes first, then the template's caption, then the default.
    if (ofn->lpstrTitle)
        SetWindowText(h, ofn->lpstrTitle);
    else if (GetWindowTextLength(h) == 0)
        SetWindowText(h, TitleOf(*ofn, d->save).c_str());
    d->filters = ParseFilters(ofn->lpstrFilter);
    if (HWND types = GetDlgItem(h, cmb1)) {
        for (const Filter& f : d->filters)
            SendMessage(types, CB_ADDSTRING, 0, f.description.c_str());
    }
    // The caller's index is 1-based, so 2 picks filters[1]. Zero or a number past the end picks
    // the first filter.
    std::size_t index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d->filters.size()
                            ? ofn->nFilterIndex - 1
                            : 0;
    if (!d->filters.empty()) {
        SendDlgItemMessage(h, cmb1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ofn->nFilterIndex = static_cast<DWORD>(index + 1);
    }
    d->pattern = d->filters.empty() ? "*.*" : d->filters[index].pattern;
    if (HWND readOnly = GetDlgItem(h, chx1)) {
        SendMessage(readOnly, BM_SETCHECK, (ofn->Flags & OFN_READONLY) ? 1 : 0, 0);
        // Hiding the box does not change its check mark, which OnOk still reads.
        if (ofn->Flags & OFN_HIDEREADONLY) ShowWindow(readOnly, SW_HIDE);
    }
    if (!(ofn->Flags & OFN_SHOWHELP))
        if (HWND help = GetDlgItem(h, psh15)) ShowWindow(help, SW_HIDE);

    std::string initial =
        ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : ".";
    std::string file = ofn->lpstrFile;
    // Only a name with wildcards overrides the initial directory. A plain name stays in the edit
    // as given, path included.
    if (IsWild(file)) {  // an initial name with wildcards is the pattern, its directory the start
        std::size_t cut = file.find_last_of("\\:");
        if (cut != std::string::npos) {
            initial = file.substr(0, cut + 1);
            file.erase(0, cut + 1);
        }
        d->pattern = file;
        file.clear();
    }
    // The pattern must be settled before this call, because it fills the file list. An initial
    // directory that cannot be opened falls back to the current one.
    if (!ChangeDirectory(d, initial)) ChangeDirectory(d, ".");
    if (file.empty())
        ShowPattern(d);
    else
        SetDlgItemText(h, edt1, file.c_str());

    HWND edit = GetDlgItem(h, edt1);
    if (edit && IsWindowVisible(edit)) {
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
    // FALSE says the focus was placed here; TRUE leaves it to the dialog manager when the edit is
    // absent or hidden. With a hook, the hook's answer decides instead.
    if (!(ofn->Flags & OFN_ENABLEHOOK)) return !edit || !IsWindowVisible(edit);
    LParamOf token(ofn);
    return static_cast<BOOL>(CallHook(d, WM_INITDIALOG, focus, token));
}

BOOL FileDlgProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    FileDlg* d = Of(h);
    if (!d) return FALSE;
    // Handled ahead of the general hook call because OnInitDialog calls the hook itself, once the
    // controls are filled.
    if (msg == WM_INITDIALOG) return OnInitDialog(d, wParam);
    if (CallHook(d, msg, wParam, lParam)) return TRUE;
    // The hook may have destroyed the dialog, and then there is nothing left to act on.
    if (!IsWindow(h)) return TRUE;
    if (msg == WM_COMMAND)
        OnCommand(d, static_cast<WORD>(wParam), HIWORD(static_cast<DWORD>(lParam)));
    return msg == WM_COMMAND;
}

}  // namespace

BOOL RunTemplateFileDialog(OPENFILENAME* ofn, bool save, const DialogTemplate* standard) {
    FileDlg d;
    d.ofn = ofn;
    d.save = save;
    DialogTemplate fromHandle;
    // Decoded before the dialog is registered, so the early returns have no registration to undo.
    // With this flag hInstance carries a memory handle, not a module.
    if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
        HGLOBAL mem = HandleFromWord<HGLOBAL>(WordFromHandle(ofn->hInstance));
        const char* bytes = static_cast<const char*>(GlobalLock(mem));
        if (!bytes) return Fail(CDERR_LOCKRESFAILURE);
        bool ok = qvres::DecodeDialog(bytes, GlobalSize(mem), &fromHandle);
        GlobalUnlock(mem);
        if (!ok) return Fail(CDERR_LOCKRESFAILURE);
    }
    const char startDrive = dosns::GetCurrentDrive();
    // Both are set before creation, because messages reach FileDlgProc while the dialog is still
    // being built.
    running.push_back(&d);
    pending = &d;
    int r =
        standard
            ? DialogBoxIndirectParam(GetProgramInstance(), standard, ofn->hwndOwner, FileDlgProc, 0)
        : (ofn->Flags & OFN_ENABLETEMPLATEHANDLE)
            ? DialogBoxIndirectParam(GetProgramInstance(), &fromHandle, ofn->hwndOwner, FileDlgProc,
                                     0)
            : DialogBoxParam(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, FileDlgProc, 0);
    // Still set if creation failed before any message arrived; left so, it would point at a
    // FileDlg that is gone.
    if (pending == &d) pending = nullptr;
    running.erase(std::find(running.begin(), running.end(), &d));
    if (ofn->Flags & OFN_NOCHANGEDIR) {
        // ChangeDirectory may have moved several drives, so each one goes back to its first
        // recorded directory.
        for (const auto& [letter, dir] : d.changedDirs) dosns::SetCurrentDir(dir.c_str());
        dosns::SetCurrentDrive(startDrive);
    }
    // Either creation failed or no message ever tied a window to this dialog.
    if (r == -1 || !d.hwnd) return Fail(CDERR_LOADRESFAILURE);
    if (d.ended) return d.result;
    return r == IDCANCEL ? FALSE : static_cast<BOOL>(r);
}

}  // namespace commdlg_internal
