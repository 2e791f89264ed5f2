// The common dialogs over the User: see commdlg.h. The User gives a raw choice; this file checks it
// against the flags, re-asks after a warning box where the dialog would stay open, and fills the
// caller's structure, recording the reason for a FALSE result for CommDlgExtendedError.
#include "platform/commdlg/commdlg.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/commdlg/commdlg_internal.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/res/resource.h"

namespace {

// Checks the caller's structure, puts the question to the User in force and writes the answer
// back. GetFileName passes each typed name through AcceptFile, which the templated dialog also
// uses, and asks again while the outcome is Stay; ChooseFont loops likewise over a missing face or
// a size out of range. This one value is shared by the calls: each clears it on entry and Fail
// sets it, so a cancelled question returns FALSE with 0 left here, and that is how a caller tells
// cancelling from failure.
DWORD lastError = 0;

using commdlg_internal::Fail;

// Hooks and templates must be there when the flags name them.
DWORD CheckHookAndTemplate(DWORD flags, DWORD hookFlag, bool hasHook, DWORD templateFlag,
                           HINSTANCE inst, LPCSTR templateName) {
    // The first failing check decides the error: hook, then template name, then instance, then the
    // resource itself. 0 means nothing is wrong.
    if ((flags & hookFlag) && !hasHook) return CDERR_NOHOOK;
    if (flags & templateFlag) {
        if (!templateName) return CDERR_NOTEMPLATE;
        if (!inst) return CDERR_NOHINSTANCE;
        if (!FindResource(inst, templateName, RT_DIALOG)) return CDERR_FINDRESFAILURE;
    }
    return 0;
}

// A name as typed, made absolute: a relative name is taken in the initial directory.
std::string Qualify(const std::string& typed, LPCSTR initialDir) {
    // A drive letter or a leading backslash is enough to bypass the initial directory. Otherwise
    // "a.txt" with the initial directory "c:\docs" becomes "c:\docs\a.txt".
    bool absolute = (typed.size() >= 2 && typed[1] == ':') || (!typed.empty() && typed[0] == '\\');
    if (absolute || !initialDir || !*initialDir) return dosns::FullPath(typed.c_str());
    std::string dir = initialDir;
    if (dir.back() != '\\') dir += '\\';
    return dosns::FullPath((dir + typed).c_str());
}

void CopyTruncated(LPSTR dest, DWORD size, const std::string& text) {
    // Size counts the terminator, so size - 1 would wrap at 0. With a size of 7, "report.txt" is
    // stored as "report".
    if (!dest || size == 0) return;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

BOOL GetFileName(OPENFILENAME* ofn, bool save) {
    using commdlg_internal::Outcome;
    lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return Fail(CDERR_NOHOOK);
    // A length equal to nMaxFile means there is no terminator within the buffer, so it cannot be
    // read as a string.
    if (strnlen(ofn->lpstrFile, ofn->nMaxFile) == ofn->nMaxFile) return Fail(FNERR_INVALIDFILENAME);
    // A template handle is considered before a named template, so it wins when both flags are set.
    if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
        if (!ofn->hInstance) return Fail(CDERR_NOHINSTANCE);
        return commdlg_internal::RunTemplateFileDialog(ofn, save);
    }
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        // The hook was checked above, hence the constant true: only the template can fail here.
        if (DWORD e = CheckHookAndTemplate(ofn->Flags, OFN_ENABLEHOOK, true, OFN_ENABLETEMPLATE,
                                           ofn->hInstance, ofn->lpTemplateName))
            return Fail(e);
        return commdlg_internal::RunTemplateFileDialog(ofn, save);
    }

    // A person at the windows gets the layer's own file dialog.
    if (GetUser()->WorksWindows())
        return commdlg_internal::RunTemplateFileDialog(ofn, save,
                                                       &commdlg_internal::StandardFileTemplate());

    // Kept outside the loop so that a refused answer is still there when the question is put
    // again.
    std::string typed(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    for (;;) {
        if (!GetUser()->AskOpenFile(*ofn, save, typed)) return FALSE;  // cancelled: no error
        if (typed.empty()) continue;
        switch (commdlg_internal::AcceptFile(ofn, save, Qualify(typed, ofn->lpstrInitialDir),
                                             ofn->hwndOwner)) {
            case Outcome::Accepted:
                return TRUE;
            case Outcome::Failed:
                return FALSE;
            // This leaves only the switch; the loop then asks again.
            case Outcome::Stay:
                break;
        }
    }
}

}  // namespace

namespace commdlg_internal {

BOOL Fail(DWORD error) {
    lastError = error;
    return FALSE;
}

void ClearError() {
    lastError = 0;
}

Kind Lookup(const std::string& dosPath) {
    std::string host;
    // A name that cannot be resolved and one that stat refuses both count as Missing. Whatever
    // exists and is not a directory counts as File.
    if (dosns::ToHost(dosPath.c_str(), dosns::Resolve::Existing, host) != 0) return Kind::Missing;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return Kind::Missing;
    return S_ISDIR(st.st_mode) ? Kind::Directory : Kind::File;
}

std::string TitleOf(const OPENFILENAME& ofn, bool save) {
    return ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
}

// Apart from the size reported for a short buffer, the caller's structure is not written until
// every check has passed. full is a copy because the default extension may be added to it.
Outcome AcceptFile(OPENFILENAME* ofn, bool save, std::string full, HWND owner) {
    const std::string title = TitleOf(*ofn, save);
    const bool fileMustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
    const bool pathMustExist = fileMustExist || (ofn->Flags & OFN_PATHMUSTEXIST) != 0;
    // Finds where the name starts: 8 in "c:\docs\a.txt", 2 in "c:a.txt", and 0 with neither a
    // backslash nor a colon.
    std::size_t nameAt = full.rfind('\\');
    nameAt = nameAt == std::string::npos
                 ? (full.find(':') == std::string::npos ? 0 : full.find(':') + 1)
                 : nameAt + 1;
    if (nameAt >= full.size()) return Outcome::Stay;  // a directory, not a file name
    // The dot is sought from the name onward, so "c:\v1.0\read" still gets the extension, while
    // "notes." already has its dot and is left alone. At most three characters are added: "html"
    // gives ".htm".
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && full.find('.', nameAt) == std::string::npos) {
        full += '.';
        full.append(ofn->lpstrDefExt, strnlen(ofn->lpstrDefExt, 3));
    }
    const std::string name = full.substr(nameAt);
    if (pathMustExist && Lookup(full.substr(0, nameAt)) != Kind::Directory) {
        MessageBox(
            owner,
            (full + "\nPath does not exist.\nPlease verify the correct path was given.").c_str(),
            title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return Outcome::Stay;
    }
    // Looked up after the default extension is added, so the checks below judge the name that will
    // be returned.
    const Kind kind = Lookup(full);
    if (kind == Kind::Directory)
        return Outcome::Stay;  // the dialog opens a directory rather than returning it
    if (fileMustExist && kind == Kind::Missing) {
        MessageBox(
            owner,
            (name + "\nFile not found.\nPlease verify the correct filename was given.").c_str(),
            title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return Outcome::Stay;
    }
    // The question comes last in the condition, so it is asked only when a file would be replaced.
    // Any answer but Yes refuses the name.
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && kind == Kind::File &&
        MessageBox(owner, (full + " already exists.\nDo you want to replace it?").c_str(),
                   title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return Outcome::Stay;
    }
    // The terminator counts: "c:\docs\a.txt" has 13 characters and needs an nMaxFile of 14.
    if (full.size() + 1 > ofn->nMaxFile) {
        // The caller learns the size it needs from the buffer's first two bytes.
        if (ofn->nMaxFile >= 2) {
            WORD needed = static_cast<WORD>(full.size() + 1);
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        Fail(FNERR_BUFFERTOOSMALL);
        return Outcome::Failed;
    }
    std::memcpy(ofn->lpstrFile, full.c_str(), full.size() + 1);
    ofn->nFileOffset = static_cast<UINT>(nameAt);
    // For "c:\docs\a.txt" the extension offset is 10. A name without a dot gets the offset of the
    // terminator, and one ending in a dot gets 0. A dot in a directory name is ignored.
    std::size_t dot = full.rfind('.');
    if (dot == std::string::npos || dot < nameAt)
        ofn->nFileExtension = static_cast<UINT>(full.size());
    else if (dot + 1 == full.size())
        ofn->nFileExtension = 0;
    else
        ofn->nFileExtension = static_cast<UINT>(dot + 1);
    CopyTruncated(ofn->lpstrFileTitle, ofn->nMaxFileTitle, name);
    return Outcome::Accepted;
}

}  // namespace commdlg_internal

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return GetFileName(ofn, false);
}

BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return GetFileName(ofn, true);
}

BOOL ChooseColor(CHOOSECOLOR* cc) {
    lastError = 0;
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLOR)) return Fail(CDERR_STRUCTSIZE);
    // RunColorDialog copies sixteen colours from this pointer without testing it.
    if (!cc->lpCustColors) return Fail(CDERR_INITIALIZATION);
    if (DWORD e = CheckHookAndTemplate(
            cc->Flags, CC_ENABLEHOOK, cc->lpfnHook != nullptr, CC_ENABLETEMPLATE,
            reinterpret_cast<HINSTANCE>(cc->hInstance), cc->lpTemplateName)) {
        return Fail(e);
    }
    // Without CC_RGBINIT the question starts from black and rgbResult is ignored.
    DWORD colour = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0);
    if (!GetUser()->AskColor(*cc, colour)) return FALSE;
    cc->rgbResult = colour & 0x00FFFFFF;  // the dialog picks plain RGB colours
    return TRUE;
}

BOOL ChooseFont(CHOOSEFONT* cf) {
    lastError = 0;
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONT)) return Fail(CDERR_STRUCTSIZE);
    if (!cf->lpLogFont) return Fail(CDERR_INITIALIZATION);
    if (DWORD e = CheckHookAndTemplate(cf->Flags, CF_ENABLEHOOK, cf->lpfnHook != nullptr,
                                       CF_ENABLETEMPLATE, cf->hInstance, cf->lpTemplateName)) {
        return Fail(e);
    }
    // At least one of the screen and printer flags must be set.
    if (!(cf->Flags & CF_BOTH)) return Fail(CFERR_NOFONTS);
    const bool limit = (cf->Flags & CF_LIMITSIZE) != 0;
    if (limit && cf->nSizeMax < cf->nSizeMin) return Fail(CFERR_MAXLESSTHANMIN);

    LOGFONT font{};
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) font = *cf->lpLogFont;
    constexpr int kPixelsPerInch = 96;  // the screen's LOGPIXELSY
    for (;;) {
        if (!GetUser()->AskFont(*cf, font)) return FALSE;
        // Ensures a terminator whatever the answer or the caller's structure held, before the name
        // is used as a string.
        font.lfFaceName[LF_FACESIZE - 1] = '\0';
        if (!font.lfFaceName[0]) continue;  // no face chosen: the dialog stays open
        int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
        // There are 720 tenths of a point to an inch, and half the divisor rounds to nearest: 13
        // pixels give (9360 + 48) / 96 = 98, or 9.8 points.
        int tenths = (height * 720 + kPixelsPerInch / 2) / kPixelsPerInch;
        // Compared in tenths, so 9.8 points fails a minimum of 10 (98 < 100). The refused font
        // stays in place for the next question.
        if (limit && (tenths < cf->nSizeMin * 10 || tenths > cf->nSizeMax * 10)) {
            std::string text = "Size must be between " + std::to_string(cf->nSizeMin) + " and " +
                               std::to_string(cf->nSizeMax) + " points.";
            MessageBox(cf->hwndOwner, text.c_str(), "Font", MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // Effects are dropped even when they came from the caller's own LOGFONT.
        if (!(cf->Flags & CF_EFFECTS)) {
            font.lfUnderline = 0;
            font.lfStrikeOut = 0;
        }
        *cf->lpLogFont = font;
        cf->iPointSize = static_cast<SHORT>(tenths);
        // With both flags set the font is reported as a screen font. A weight below FW_BOLD
        // without italic counts as regular.
        UINT type = (cf->Flags & CF_SCREENFONTS) ? SCREEN_FONTTYPE : PRINTER_FONTTYPE;
        if (font.lfWeight >= FW_BOLD) type |= BOLD_FONTTYPE;
        if (font.lfItalic) type |= ITALIC_FONTTYPE;
        if (font.lfWeight < FW_BOLD && !font.lfItalic) type |= REGULAR_FONTTYPE;
        cf->nFontType = type;
        return TRUE;
    }
}

DWORD CommDlgExtendedError() {
    // Reading does not clear the value; the next dialog call does.
    return lastError;
}
