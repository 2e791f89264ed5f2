// The font dialog as the layer's own window (RunFontDialog in commdlg.h): the faces the layer's
// text knows, the four styles, the sizes (within the caller's limits with CF_LIMITSIZE), the
// strikeout and underline effects with CF_EFFECTS, and a sample drawn in the font as chosen so
// far. The initial font is selected where the caller gives one (CF_INITTOLOGFONTSTRUCT).
#include <cstring>
#include <string>

#include "platform/commdlg/commdlg.h"
#include "platform/core/codepage.h"
#include "platform/res/resource.h"
#include "platform/res/templates.h"
#include "platform/user/dialog.h"

namespace {

// Builds a modal dialog from a template made in memory, runs it and hands back the font the user
// chose. RunFontDialog keeps a FontRun on its stack and passes it as a token to FontProc, which
// fills the controls from it at WM_INITDIALOG and writes the result into it on OK. In between, the
// controls themselves hold the choice: FontOf reads them afresh for the sample and for the result,
// so the two agree. The sample's window class has to be registered before the dialog is created,
// since the template names it.
#define WC_FONTSAMPLE "QvFontSample"
constexpr WORD kFaces = 1136, kStyles = 1137, kSizes = 1138, kStrikeout = 1040, kUnderline = 1041,
               kSample = 1092;
// FontOf turns points into pixels with this value and FontProc turns pixels back into points, so
// both must use the same one or a size would change on reopening.
constexpr int kPixelsPerInch = 96;

const char* const kFaceList[] = {"Arial",  "Courier New", "MS Sans Serif",  "MS Serif",
                                 "Symbol", "System",      "Times New Roman"};
// FontOf searches these texts for "Bold" and "Italic", and FontProc composes the same texts from a
// LOGFONT, so a new spelling has to be made in all three places.
const char* const kStyleList[] = {"Regular", "Italic", "Bold", "Bold Italic"};
const int kSizeList[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Lives for one modal run. The font member starts as the caller's initial font and is replaced
// only on OK.
struct FontRun {
    const CHOOSEFONT* cf;
    LOGFONT font;
};

std::string Selected(HWND list) {
    LRESULT i = SendMessage(list, LB_GETCURSEL, 0, 0);
    // With nothing selected the result is empty, which FontOf turns into an empty face, normal
    // weight or size 0.
    if (i == LB_ERR) return {};
    // One byte more than the text, for the terminator that LB_GETTEXT writes; the resize below
    // takes it off again.
    std::string s(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), s.data());
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The font the controls show.
LOGFONT FontOf(HWND dialog) {
    LOGFONT lf{};
    std::string face = Selected(GetDlgItem(dialog, kFaces));
    // The struct was zeroed above, so copying at most LF_FACESIZE - 1 bytes leaves the name
    // terminated even when it is cut.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    std::string style = Selected(GetDlgItem(dialog, kStyles));
    lf.lfWeight = style.find("Bold") != std::string::npos ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style.find("Italic") != std::string::npos ? 1 : 0;
    int points = std::atoi(Selected(GetDlgItem(dialog, kSizes)).c_str());
    // Adding 36, half of 72, rounds to the nearest pixel: 10 points give 996 / 72 = 13, stored as
    // -13. The negative sign asks for character height rather than cell height. An empty size
    // gives -36 / 72, which truncates to 0.
    lf.lfHeight = static_cast<SHORT>(-(points * kPixelsPerInch + 36) / 72);
    lf.lfUnderline = IsDlgButtonChecked(dialog, kUnderline) ? 1 : 0;
    lf.lfStrikeOut = IsDlgButtonChecked(dialog, kStrikeout) ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    return lf;
}

LRESULT SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The sample keeps no font of its own; each paint asks the parent dialog's controls, so
        // invalidating the window is enough to update it.
        LOGFONT lf = FontOf(GetParent(hwnd));
        HFONT font = CreateFontIndirect(&lf);
        HFONT old = SelectObject(hdc, font);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        DrawText(hdc, "AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The font must be out of the device context before it is deleted.
        SelectObject(hdc, old);
        DeleteObject(font);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Selects the first entry equal to the text, ignoring case, and falls back to the first entry, so
// a face or size that is not listed still leaves a selection in a list that has entries.
void SelectString(HWND list, const std::string& text) {
    for (int i = 0; i < static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
        std::string s(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), s.data());
        if (AnsiEqualNoCase(s.c_str(), text.c_str())) {
            SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    SendMessage(list, LB_SETCURSEL, 0, 0);
}

BOOL FontProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            auto* run = LParamToPtr<FontRun>(lParam);
            // Later messages do not carry the token, so it is kept in the dialog's user slot for
            // the OK branch.
            SetWindowLong(dialog, DWL_USER, static_cast<LONG>(lParam));
            const CHOOSEFONT& cf = *run->cf;
            HWND faces = GetDlgItem(dialog, kFaces), styles = GetDlgItem(dialog, kStyles),
                 sizes = GetDlgItem(dialog, kSizes);
            for (const char* f : kFaceList) SendMessage(faces, LB_ADDSTRING, 0, f);
            for (const char* s : kStyleList) SendMessage(styles, LB_ADDSTRING, 0, s);
            for (int size : kSizeList) {
                // Both limits are inclusive: with 10 to 12, the list holds 10, 11 and 12.
                if ((cf.Flags & CF_LIMITSIZE) && (size < cf.nSizeMin || size > cf.nSizeMax))
                    continue;
                SendMessage(sizes, LB_ADDSTRING, 0, std::to_string(size).c_str());
            }
            const LOGFONT& lf = run->font;
            SelectString(faces, lf.lfFaceName[0] ? lf.lfFaceName : "Arial");
            // The pieces join into one entry of kStyleList: weight 700 with italic gives "Bold", "
            // " and "Italic". A weight below FW_BOLD, such as 600, shows as Regular and comes back
            // from FontOf as FW_NORMAL.
            SelectString(styles, std::string(lf.lfWeight >= FW_BOLD ? "Bold" : "") +
                                     (lf.lfWeight >= FW_BOLD && lf.lfItalic ? " " : "") +
                                     (lf.lfItalic ? "Italic" : "") +
                                     (lf.lfWeight < FW_BOLD && !lf.lfItalic ? "Regular" : ""));
            // The sign is dropped, so cell heights and character heights are treated alike.
            int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
            SelectString(
                sizes,
                std::to_string(height ? (height * 72 + kPixelsPerInch / 2) / kPixelsPerInch : 10));
            CheckDlgButton(dialog, kUnderline, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, kStrikeout, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
            // The boxes are hidden after they are set, so FontOf still reads them and the initial
            // font's effects pass through unchanged.
            if (!(cf.Flags & CF_EFFECTS)) {
                ShowWindow(GetDlgItem(dialog, kUnderline), SW_HIDE);
                ShowWindow(GetDlgItem(dialog, kStrikeout), SW_HIDE);
            }
            return TRUE;
        }
        case WM_COMMAND:
            // The result is stored before EndDialog, while the controls can still be read.
            if (wParam == IDOK) {
                LParamToPtr<FontRun>(GetWindowLong(dialog, DWL_USER))->font = FontOf(dialog);
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            // Any change of a list or an effect shows in the sample.
            InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
            return FALSE;
    }
    return FALSE;
}

}  // namespace

BOOL RunFontDialog(const CHOOSEFONT& cf, LOGFONT& font) {
    WNDCLASS wc{};
    // A global class can be found by windows of another instance, which lets the dialog create the
    // sample by name.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = SampleProc;
    wc.lpszClassName = WC_FONTSAMPLE;
    RegisterClass(&wc);  // once a run of the window manager; again after a reset
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Font";
    t.cx = 252;
    t.cy = 140;
    // There is no LBS_SORT, so entries keep the order in which they were added; sorted as text,
    // size 10 would come before 8.
    const DWORD list = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
    t.items.push_back(DialogItem("STATIC", "&Font:", 0xFFFF, SS_LEFT, 6, 4, 80, 9));
    t.items.push_back(DialogItem("LISTBOX", "", kFaces, list | WS_GROUP, 6, 14, 88, 76));
    t.items.push_back(DialogItem("STATIC", "Font St&yle:", 0xFFFF, SS_LEFT, 100, 4, 60, 9));
    t.items.push_back(DialogItem("LISTBOX", "", kStyles, list | WS_GROUP, 100, 14, 60, 76));
    t.items.push_back(DialogItem("STATIC", "&Size:", 0xFFFF, SS_LEFT, 166, 4, 30, 9));
    t.items.push_back(DialogItem("LISTBOX", "", kSizes, list | WS_GROUP, 166, 14, 30, 76));
    t.items.push_back(DialogItem("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                                 204, 14, 42, 14));
    t.items.push_back(DialogItem("BUTTON", "Cancel", IDCANCEL,
                                 BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 204, 32, 42, 14));
    t.items.push_back(DialogItem("BUTTON", "Stri&keout", kStrikeout,
                                 BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 6, 96, 60, 10));
    // Without WS_GROUP this box stays in Strikeout's group, so the arrow keys move between the
    // two.
    t.items.push_back(DialogItem("BUTTON", "&Underline", kUnderline, BS_AUTOCHECKBOX | WS_TABSTOP,
                                 6, 110, 60, 10));
    t.items.push_back(DialogItem(WC_FONTSAMPLE, "", kSample, 0, 100, 96, 146, 38));
    FontRun run{&cf, font};
    LParamOf token(&run);
    // Anything but OK, a failure to create the dialog included, leaves the caller's font
    // untouched.
    if (DialogBoxIndirectParam(GetProgramInstance(), &t, cf.hwndOwner, FontProc,
                               static_cast<LPARAM>(token)) != IDOK)
        return FALSE;
    font = run.font;
    return TRUE;
}
