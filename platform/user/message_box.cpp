// The message box as a dialog of the layer (RunMessageBoxDialog in user.h). The dialog is made
// from an empty template and laid out in pixels when it starts: the icon at the left, the text
// beside it wrapped to at most five eighths of the screen's width, and the buttons of the style
// in one centred row under both, each the width of the widest label or 40 dialog units.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/res/resource.h"
#include "platform/res/templates.h"
#include "platform/user/dialog.h"
#include "platform/user/icon.h"
#include "platform/user/user.h"

namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0xFFFE;

struct BoxSpec {
    std::string text;
    UINT type;
};

const char* ButtonLabel(int id) {
    switch (id) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDABORT:
            return "&Abort";
        case IDRETRY:
            return "&Retry";
        case IDIGNORE:
            return "&Ignore";
        case IDYES:
            return "&Yes";
        case IDNO:
            return "&No";
    }
    return "";
}

std::vector<int> ButtonsOf(UINT type) {
    std::vector<int> ids;
    for (int id : {IDOK, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDCANCEL})
        if (MessageBoxHasButton(type, id)) ids.push_back(id);
    // Retry comes before Cancel, and Yes, No before Cancel: the order above already gives the
    // Windows order for every style.
    return ids;
}

SIZE TextSize(HDC hdc, const std::string& text, int maxWidth, UINT format) {
    RECT r{0, 0, maxWidth, 0};
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void LayOut(HWND dialog, const BoxSpec& spec) {
    LONG base = GetDialogBaseUnits();
    int bx = LOWORD(static_cast<DWORD>(base)), by = HIWORD(static_cast<DWORD>(base));
    int margin = bx * 2, gap = by / 2;
    HDC hdc = GetDC(dialog);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    const UINT textFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    SIZE text = TextSize(hdc, spec.text, GetSystemMetrics(SM_CXSCREEN) * 5 / 8, textFormat);
    std::vector<int> buttons = ButtonsOf(spec.type);
    int buttonWidth = 40 * bx / 4, buttonHeight = 14 * by / 8;
    for (int id : buttons)
        buttonWidth = std::max<int>(
            buttonWidth, TextSize(hdc, ButtonLabel(id), 0x7FFF, DT_SINGLELINE).cx + 2 * bx);
    SelectObject(hdc, oldFont);
    ReleaseDC(dialog, hdc);

    HICON icon = MessageBoxIcon(spec.type);
    int iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
    int textLeft = margin + (icon ? iconSize + margin : 0);
    int top = margin;
    int bodyHeight = std::max<int>(text.cy, iconSize);
    int textTop = top + (bodyHeight - text.cy) / 2;
    int rowWidth = static_cast<int>(buttons.size()) * buttonWidth +
                   static_cast<int>(buttons.size() > 0 ? buttons.size() - 1 : 0) * margin;
    int clientWidth = std::max(textLeft + text.cx + margin, rowWidth + 2 * margin);
    int buttonTop = top + bodyHeight + margin;
    int clientHeight = buttonTop + buttonHeight + gap + margin / 2;

    HINSTANCE inst = GetProgramInstance();
    if (icon) {
        HWND i = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin,
                              top + (bodyHeight - iconSize) / 2, iconSize, iconSize, dialog,
                              HandleFromWord<HMENU>(kIconId), inst, nullptr);
        SendMessage(i, STM_SETICON, WordFromHandle(icon), 0);
    }
    CreateWindow("STATIC", spec.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                 textLeft, textTop, text.cx, text.cy, dialog, HandleFromWord<HMENU>(kTextId), inst,
                 nullptr);
    int defaultId = MessageBoxDefaultButton(spec.type);
    int x = (clientWidth - rowWidth) / 2;
    HWND focus = nullptr;
    for (int id : buttons) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == buttons.front() ? WS_GROUP : 0) |
                      (id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b =
            CreateWindow("BUTTON", ButtonLabel(id), style, x, buttonTop, buttonWidth, buttonHeight,
                         dialog, HandleFromWord<HMENU>(static_cast<WORD>(id)), inst, nullptr);
        if (id == defaultId) focus = b;
        x += buttonWidth + margin;
    }

    // The frame around that client area, centred on the screen.
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(dialog, GWL_EXSTYLE)));
    int cx = frame.right - frame.left, cy = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - cx) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - cy) / 2, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (focus) {
        SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
        SetFocus(focus);
    }
}

BOOL BoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            const auto* spec = LParamToPtr<const BoxSpec>(lParam);
            SetWindowLong(dialog, DWL_USER, static_cast<LONG>(spec->type));
            LayOut(dialog, *spec);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND: {
            UINT type = static_cast<UINT>(GetWindowLong(dialog, DWL_USER));
            int id = static_cast<int>(wParam);
            if (id == IDCANCEL && !MessageBoxHasButton(type, IDCANCEL)) {
                // Escape and Close: OK for a box with only OK, nothing for the others.
                if ((type & MB_TYPEMASK) != MB_OK) return TRUE;
                id = IDOK;
            }
            if (MessageBoxHasButton(type, id)) EndDialog(dialog, id);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

int RunMessageBoxDialog(HWND owner, const std::string& text, const std::string& caption,
                        UINT type) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = caption;
    t.cx = 100;
    t.cy = 40;
    BoxSpec spec{text, type};
    LParamOf token(&spec);
    int result = DialogBoxIndirectParam(GetProgramInstance(), &t, owner, BoxProc,
                                        static_cast<LPARAM>(token));
    return result < 0 ? MessageBoxDefaultButton(type) : result;
}
