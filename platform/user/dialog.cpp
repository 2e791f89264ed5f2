// The dialog manager. A dialog is a window of the dialog class (or a template's own class whose
// procedure calls DefDlgProc) whose window words hold DWL_MSGRESULT, DWL_DLGPROC and DWL_USER; its
// controls are created in template order and kept in that Z order, which is the Tab order.
#include "platform/user/dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/res/resource.h"
#include "platform/res/templates.h"
#include "platform/user/dialog_draw.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"

namespace {

using namespace controls;

// Create adds this entry once CreateWindowEx has returned, and WM_NCDESTROY erases it. Messages
// outside that span find no state, so callers test for null and fetch it again after running code
// that may destroy the dialog.
struct DlgState {
    // Set by EndDialog. The window lives on, hidden, until the modal loop notices and RunModal
    // destroys it.
    bool ended = false;
    int result = 0;
    WORD defId = 0;  // 0: none set by DM_SETDEFID, the template's BS_DEFPUSHBUTTON counts
    // Needed beside defId because DM_SETDEFID may set 0, which means no default button rather than
    // a search for one.
    bool defIdSet = false;
    HFONT font = nullptr;
    // True when Create made a font from the template; only then does WM_NCDESTROY delete the font.
    bool ownFont = false;
    // Average character width and height of the dialog's font in pixels: 4 horizontal dialog units
    // make one width, 8 vertical units one height.
    int baseX = 0, baseY = 0;
    // The control that had the focus when the dialog was deactivated, to get it back on
    // activation.
    HWND savedFocus = nullptr;
    // The owner to enable again when the dialog ends; null when there is none to enable, so an
    // owner that was already disabled stays so.
    HWND disabledOwner = nullptr;
    WORD templateId = 0;  // the template the dialog was made from, when named
    std::string templateName;
};

StateTable<DlgState>& Table() {
    static StateTable<DlgState> t;
    return t;
}

// DWL_DLGPROC holds a dialog procedure as a 32-bit value, as GWL_WNDPROC holds a window's.
constexpr LONG kDlgProcBase = 0x00D10000;

// Entries are only appended. Their positions are part of the values held in window words, so
// removing or reordering them would make those values name other procedures.
std::vector<DLGPROC>& DlgProcs() {
    static std::vector<DLGPROC> procs;
    return procs;
}

// The same procedure gives the same value: the third distinct one gives 0x00D10002 each time. Null
// gives 0, which DlgProcFromLong turns back into null.
LONG DlgProcToLong(DLGPROC proc) {
    if (!proc) return 0;
    auto& t = DlgProcs();
    auto it = std::find(t.begin(), t.end(), proc);
    if (it == t.end()) it = t.insert(t.end(), proc);
    return kDlgProcBase | static_cast<LONG>(it - t.begin());
}

DLGPROC DlgProcFromLong(LONG value) {
    auto& t = DlgProcs();
    // A number without the marker in its high word was not made by DlgProcToLong and gives null
    // instead of being used as an index.
    if ((value & ~0xFFFF) != kDlgProcBase) return nullptr;
    std::size_t i = static_cast<std::size_t>(value & 0xFFFF);
    return i < t.size() ? t[i] : nullptr;
}

DLGPROC ProcOf(HWND h) {
    return DlgProcFromLong(GetWindowLong(h, DWL_DLGPROC));
}

// An information context is enough for measuring. The old font is selected back before the context
// goes, so that the measured font is free to be deleted by its owner.
void BaseUnitsOf(HFONT font, int* x, int* y) {
    HDC hdc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ old = SelectObject(hdc, ToGdiObj(FontOf(font)));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    *x = tm.tmAveCharWidth;
    *y = tm.tmHeight;
}

LONG Style(HWND h) {
    return GetWindowLong(h, GWL_STYLE);
}

// Looks at the control's own bits only, so the controls of a dialog that is still hidden count as
// usable. Create depends on this when it picks the first focus before showing the dialog.
bool Usable(HWND c) {
    LONG s = Style(c);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// Passing the message along lets a control answer for that particular key; without it the answer
// describes the control in general.
UINT CodeOf(HWND c, MSG* m = nullptr) {
    return static_cast<UINT>(m ? SendMessage(c, WM_GETDLGCODE, 0, m)
                               : SendMessage(c, WM_GETDLGCODE, 0, 0));
}

// The child of the dialog that contains control (control itself, or the control a focused
// window inside a child belongs to).
HWND DirectChild(HWND dialog, HWND hwnd) {
    // The climb ends with null at a window that is not a child, so the dialog itself and popups
    // give null.
    while (hwnd && GetParent(hwnd) != dialog)
        hwnd = (Style(hwnd) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    return hwnd;
}

HWND FindDefaultButton(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (CodeOf(c) & DLGC_DEFPUSHBUTTON) return c;
    return nullptr;
}

WORD DefId(HWND dialog, DlgState& st) {
    // An id from DM_SETDEFID wins, even 0; otherwise the children are asked for the one that shows
    // as the default.
    if (st.defIdSet) return st.defId;
    HWND b = FindDefaultButton(dialog);
    return b ? static_cast<WORD>(GetDlgCtrlID(b)) : 0;
}

// The look of the default push button follows the focus: a focused push button shows as the
// default; otherwise the dialog's default button does.
void ShowDefault(HWND dialog, HWND focus) {
    DlgState* st = Table().Get(dialog);
    if (!st) return;
    HWND def = GetDlgItem(dialog, DefId(dialog, *st));
    HWND want =
        (focus && (CodeOf(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) ? focus : def;
    // Each button's code is read once before either change, and buttons that already look right
    // get no message. When want is null, the default look is taken from every button that has it.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        UINT code = CodeOf(c);
        if ((code & DLGC_DEFPUSHBUTTON) && c != want)
            SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if ((code & DLGC_UNDEFPUSHBUTTON) && c == want)
            SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

void FocusControl(HWND dialog, HWND c) {
    if (!c) return;
    // Moving to an edit control selects its whole text, from 0 to the largest end position, so
    // that typing replaces it.
    if (CodeOf(c) & DLGC_HASSETSEL) SendMessage(c, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    ShowDefault(dialog, c);
    SetFocus(c);
}

HWND FirstTabStop(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((Style(c) & WS_TABSTOP) && Usable(c)) return c;
    return nullptr;
}

// The mnemonic of a text: the character after a single '&', upper-cased; 0 when none.
BYTE Mnemonic(const std::string& text) {
    // The bound skips a '&' at the very end, and "&&" is stepped over as a pair: "Save && E&xit"
    // gives 'X'.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return AnsiUpperChar(static_cast<BYTE>(text[i + 1]));
    }
    return 0;
}

std::string TextOf(HWND h) {
    // One extra byte leaves room for the terminator that GetWindowText writes; the string is then
    // cut to the count really copied.
    std::string s(static_cast<std::size_t>(GetWindowTextLength(h)) + 1, '\0');
    s.resize(static_cast<std::size_t>(GetWindowText(h, s.data(), static_cast<int>(s.size()))));
    return s;
}

void PressButton(HWND dialog, HWND button) {
    UINT code = CodeOf(button);
    // A push button has no state to change, so its command goes straight to the dialog. Check
    // boxes and radio buttons get a press of the space bar instead, so that they update themselves
    // and notify in their own way.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(button)),
                    MAKELPARAM(WordFromHwnd(button), BN_CLICKED));
    } else {
        SendMessage(button, WM_KEYDOWN, VK_SPACE, 0);
        SendMessage(button, WM_KEYUP, VK_SPACE, 0);
    }
}

// Starting after the focused control lets repeated presses of one letter step through the controls
// that share it. The search wraps at the end of the Z order and gives false after a full round
// without a match.
bool DoMnemonic(HWND dialog, BYTE ch) {
    BYTE want = AnsiUpperChar(ch);
    HWND focus = DirectChild(dialog, GetFocus());
    // Search from the control after the focus, round to it.
    HWND start = focus ? GetWindow(focus, GW_HWNDNEXT) : nullptr;
    if (!start) start = GetWindow(dialog, GW_CHILD);
    HWND c = start;
    do {
        if (!c) break;
        UINT code = CodeOf(c);
        bool isStatic = (code & DLGC_STATIC) != 0;
        // SS_NOPREFIX is tested for statics only, since the same bit in a button's style has no
        // such meaning.
        if ((isStatic || (code & DLGC_BUTTON)) && !(Style(c) & SS_NOPREFIX && isStatic) &&
            Mnemonic(TextOf(c)) == want && IsWindowEnabled(c)) {
            // A label cannot take the focus, so it hands it to the next usable tab stop after it.
            // The key counts as handled even when there is none.
            if (isStatic) {
                HWND next = GetWindow(c, GW_HWNDNEXT);
                while (next && !((Style(next) & WS_TABSTOP) && Usable(next)))
                    next = GetWindow(next, GW_HWNDNEXT);
                if (next) FocusControl(dialog, next);
            } else {
                FocusControl(dialog, c);
                PressButton(dialog, c);
            }
            return true;
        }
        c = GetWindow(c, GW_HWNDNEXT);
        if (!c) c = GetWindow(dialog, GW_CHILD);
    } while (c != start);
    return false;
}

LRESULT DialogClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(h, msg, wParam, lParam);
}

// The default handling of a message the dialog procedure did not take.
LRESULT DialogDefault(HWND h, DlgState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND: {
            HDC hdc = HandleFromWord<HDC>(static_cast<WORD>(wParam));
            RECT rc;
            GetClientRect(h, &rc);
            // The dialog asks itself for its colours, which lets the dialog procedure supply the
            // brush; without one the window colour is used.
            LRESULT r =
                SendMessage(h, WM_CTLCOLOR, wParam, MAKELPARAM(WordFromHwnd(h), CTLCOLOR_DLG));
            HBRUSH brush = HandleFromWord<HBRUSH>(static_cast<WORD>(r));
            FillRect(hdc, &rc, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
            return 1;
        }
        case WM_CLOSE: {
            // Closing acts like the Cancel button rather than destroying the window, so a disabled
            // Cancel blocks it. A dialog without such a button still gets the command.
            HWND cancel = GetDlgItem(h, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) return 0;
            PostMessage(h, WM_COMMAND, IDCANCEL, MAKELPARAM(WordFromHwnd(cancel), BN_CLICKED));
            return 0;
        }
        case WM_ACTIVATE:
            // A focus outside the dialog is not remembered. On activation the saved control must
            // still exist, otherwise the first tab stop is taken; plain SetFocus leaves an edit
            // control's selection as it was.
            if (st && wParam == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && IsChild(h, f)) st->savedFocus = f;
            } else if (st && wParam != WA_INACTIVE) {
                HWND f =
                    st->savedFocus && IsWindow(st->savedFocus) ? st->savedFocus : FirstTabStop(h);
                if (f) SetFocus(f);
            }
            return 0;
        // The dialog window does not keep the focus itself. FocusControl passes it on, so the text
        // selection and the default button's look are brought up to date too.
        case WM_SETFOCUS: {
            HWND f =
                st && st->savedFocus && IsWindow(st->savedFocus) ? st->savedFocus : FirstTabStop(h);
            if (f) FocusControl(h, f);
            return 0;
        }
        case WM_SETFONT:
            if (st) st->font = HandleFromWord<HFONT>(static_cast<WORD>(wParam));
            return 0;
        case WM_GETFONT:
            return st ? WordFromHandle(st->font) : 0;
        case DM_GETDEFID: {
            if (!st) return 0;
            WORD id = DefId(h, *st);
            // The high word tells a real answer from none: id 5 gives MAKELONG(5, DC_HASDEFID),
            // while no default gives 0.
            return id ? MAKELONG(id, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID:
            if (!st) return FALSE;
            st->defId = static_cast<WORD>(wParam);
            st->defIdSet = true;
            ShowDefault(h, GetFocus());
            return TRUE;
        case WM_NEXTDLGCTL: {
            HWND target;
            // With a nonzero low word in lParam, wParam is the handle of the control to go to;
            // otherwise it is a direction, nonzero meaning backwards.
            if (LOWORD(static_cast<DWORD>(lParam)))
                target = HwndFromWord(static_cast<WORD>(wParam));
            else
                target = GetNextDlgTabItem(h, DirectChild(h, GetFocus()), wParam != 0);
            FocusControl(h, target);
            return 0;
        }
        case WM_GETDLGCODE:
            return 0;
        case WM_NCDESTROY:
            // The controls that drew with the font are gone by now. After Erase, st must not be
            // used.
            if (st && st->ownFont && st->font) DeleteObject(st->font);
            Table().Erase(h);
            return DefWindowProc(h, msg, wParam, lParam);
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

// Messages whose answer is the dialog procedure's own return value, not DWL_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
    return msg == WM_CTLCOLOR || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
           msg == WM_CHARTOITEM || msg == WM_INITDIALOG;
}

void RegisterDialogClass() {
    // DLGWINDOWEXTRA reserves the window bytes in which the DWL_ values are kept.
    RegisterLayerClass(WC_DIALOG, DialogClassProc, CS_SAVEBITS, DLGWINDOWEXTRA);
}

// The font a template's FONT option asks for; null when it has none (the system font).
HFONT TemplateFont(const DialogTemplate* t) {
    if (!t->pointSize) return nullptr;
    // Points become pixels at 96 to the inch, and the 36 rounds to the nearest: 8 points give 804
    // / 72, so -11. A negative height asks for character height rather than cell height. The
    // caller must delete the font.
    int height = -(t->pointSize * 96 + 36) / 72;
    return CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                      VARIABLE_PITCH | FF_SWISS, t->faceName.c_str());
}

// The dialog procedure is attached after the window exists, so it does not see the creation
// messages. Controls, their fonts and their items follow, then WM_INITDIALOG, and only then is the
// dialog shown. Null means failure, or that the dialog was destroyed on the way.
HWND Create(HINSTANCE inst, const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param) {
    RegisterStandardControls();
    if (!t) return nullptr;
    HFONT font = TemplateFont(t);
    int bx, by;
    BaseUnitsOf(font, &bx, &by);
    // Visibility is held back so that the dialog appears complete, with whatever WM_INITDIALOG
    // changed.
    DWORD style = t->style & ~WS_VISIBLE;
    if (!(style & WS_CHILD)) style |= WS_POPUP;
    // A top-level dialog's MENU option: the menu is loaded and becomes its menu bar, below which
    // the client area keeps the template's size.
    HMENU menu = nullptr;
    if (!t->menu.IsNone() && !(style & WS_CHILD))
        menu = LoadMenu(inst, t->menu.IsId() ? MAKEINTRESOURCE(t->menu.id) : t->menu.name.c_str());
    // With base units 8 and 16, a template size of 160 by 100 becomes 320 by 200 pixels. That is
    // the client area; the adjustment adds the frame and makes left and top zero or negative,
    // which is why they are added to the position below.
    RECT r{0, 0, t->cx * bx / 4, t->cy * by / 8};
    AdjustWindowRectEx(&r, style, menu != nullptr,
                       (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    POINT at{t->x * bx / 4, t->y * by / 8};
    // The template's position is relative to the parent's client area unless DS_ABSALIGN is set. A
    // child dialog's position is already in those coordinates.
    if (parent && !(t->style & DS_ABSALIGN) && !(style & WS_CHILD)) ClientToScreen(parent, &at);
    const char* cls = t->className.empty() ? WC_DIALOG : t->className.c_str();
    HWND h = CreateWindowEx((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0, cls,
                            t->caption.c_str(), style, at.x + r.left, at.y + r.top,
                            r.right - r.left, r.bottom - r.top, parent, menu, inst, nullptr);
    // No window has taken over the menu or the font yet, so they are released here. Once the state
    // is filled in, destroying the window takes care of the font.
    if (!h) {
        if (menu) DestroyMenu(menu);
        if (font) DeleteObject(font);
        return nullptr;
    }
    DlgState* st = Table().Create(h);
    st->font = font;
    st->ownFont = font != nullptr;
    st->baseX = bx;
    st->baseY = by;
    SetWindowLong(h, DWL_DLGPROC, DlgProcToLong(proc));
    SetWindowLong(h, DWL_MSGRESULT, 0);
    for (const DialogItemTemplate& item : t->items) {
        std::string text = item.text;
        DWORD cs = item.style | WS_CHILD;
        HWND c = CreateWindowEx(WS_EX_NOPARENTNOTIFY, item.className.c_str(), text.c_str(), cs,
                                item.x * bx / 4, item.y * by / 8, item.cx * bx / 4,
                                item.cy * by / 8, h, HandleFromWord<HMENU>(item.id), inst, nullptr);
        // One control that cannot be made fails the whole dialog; destroying it takes the earlier
        // controls along and frees the state through WM_NCDESTROY.
        if (!c) {
            DestroyWindow(h);
            return nullptr;
        }
        // Each new control goes beneath the ones before it, so a walk by GW_HWNDNEXT meets them in
        // template order.
        SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (font) SendMessage(c, WM_SETFONT, WordFromHandle(font), 0);
        bool list = AnsiEqualNoCase(item.className, "LISTBOX");
        for (const std::string& s : item.items)
            SendMessage(c, list ? LB_ADDSTRING : CB_ADDSTRING, 0, s.c_str());
    }
    // Window surfaces are composed opaquely, so a group box, which Windows leaves unpainted inside,
    // goes beneath its siblings to leave the controls it frames visible. The group boxes are
    // found first: moving one while walking the list would meet it again, and two would swap for
    // ever.
    std::vector<HWND> groups;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // A longer class name is cut to fit, which cannot make it equal to "BUTTON".
        char cls[16];
        GetClassName(c, cls, sizeof cls);
        if (AnsiEqualNoCase(cls, "BUTTON") && (Style(c) & BS_TYPEMASK) == BS_GROUPBOX)
            groups.push_back(c);
    }
    // Moving them to the bottom in the order found keeps the group boxes in order among
    // themselves.
    for (HWND c : groups)
        SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (font) SendMessage(h, WM_SETFONT, WordFromHandle(font), 0);
    HWND first = FirstTabStop(h);
    // A nonzero answer asks for the first tab stop to get the focus; zero means the procedure has
    // placed it. The procedure may also have destroyed the dialog or the control, hence the checks
    // here and below.
    if (SendMessage(h, WM_INITDIALOG, WordFromHwnd(first), param)) {
        if (IsWindow(h) && first && IsWindow(first)) FocusControl(h, first);
    }
    if (!IsWindow(h)) return nullptr;
    // The template's own style is asked, since WS_VISIBLE was taken out of the local copy.
    if (t->style & WS_VISIBLE) ShowWindow(h, SW_SHOWNORMAL);
    return h;
}

const DialogTemplate* Load(HINSTANCE inst, LPCSTR name) {
    return LoadDialogTemplate(inst, name);
}

// An integer name fills templateId and a string fills templateName; a null name leaves both at
// their defaults. The caption is read from the window, so a title set during WM_INITDIALOG is the
// one reported.
DialogStart StartOf(LPCSTR name, HWND h) {
    DialogStart s;
    if (name && IS_INTRESOURCE(name))
        s.templateId = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    else if (name)
        s.templateName = name;
    s.caption = TextOf(h);
    return s;
}

// The dialog manager remembers the template each dialog was made from.
void Remember(HWND h, LPCSTR name) {
    // Runs after Create, so the template is not yet recorded while WM_INITDIALOG is handled. A
    // failed creation passes null and is ignored.
    DlgState* st = h ? Table().Get(h) : nullptr;
    if (!st || !name) return;
    if (IS_INTRESOURCE(name))
        st->templateId = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    else
        st->templateName = name;
}

int RunModal(HWND h, HWND owner, const DialogStart& start) {
    DlgState* st = Table().Get(h);
    // WM_INITDIALOG may already have called EndDialog; then the owner is left alone and the dialog
    // is not shown. Only an enabled owner is disabled and noted, so that one disabled by other
    // code is not enabled at the end.
    if (owner && IsWindowEnabled(owner) && !st->ended) {
        EnableWindow(owner, FALSE);
        st->disabledOwner = owner;
    }
    if (!st->ended) {
        ShowWindow(h, SW_SHOWNORMAL);
        SetActiveWindow(h);
    }
    GetUser()->OnDialog(h, start);
    bool ok = RunModalLoop(
        h, h, MSGF_DIALOGBOX,
        [h] {
            // The state is looked up by handle each time, because a message may have destroyed the
            // dialog; missing state ends the loop as well.
            DlgState* s = Table().Get(h);
            return !s || s->ended;
        },
        [h](MSG& m) { return IsDialogMessage(h, &m) != FALSE; });
    st = Table().Get(h);
    // A dialog destroyed without EndDialog, or a loop that reports failure, counts as cancelled.
    int result = st && st->ended && ok ? st->result : IDCANCEL;
    // The owner must be enabled before the dialog is destroyed, or the activation would pass to
    // some other window. After EndDialog this has normally been done and disabledOwner is null.
    if (st && st->disabledOwner && IsWindow(st->disabledOwner))
        EnableWindow(st->disabledOwner, TRUE);
    if (st) st->disabledOwner = nullptr;
    if (IsWindow(h)) DestroyWindow(h);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

// A child window cannot own a popup, so the climb ends at its first ancestor that is not a child.
// Null stays null.
HWND OwnerFor(HWND parent) {
    HWND owner = parent;
    while (owner && (Style(owner) & WS_CHILD)) owner = GetParent(owner);
    return owner;
}

}  // namespace

void RegisterStandardControls() {
    static bool done = false;
    if (done) return;
    // Create calls this for each dialog; the flag makes every call after the first return at once.
    done = true;
    RegisterButtonClass();
    RegisterEditClass();
    RegisterStaticClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterScrollBarClass();
    RegisterDialogClass();
}

// The dialog procedure sees a message first, and DialogDefault handles what it declines with 0.
// Without state or procedure, as during window creation, the default handling runs alone.
LRESULT DefDlgProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    DlgState* st = Table().Get(h);
    DLGPROC proc = st ? ProcOf(h) : nullptr;
    if (proc) {
        // Cleared before each call so that the result of an earlier message is not returned for
        // this one.
        SetWindowLong(h, DWL_MSGRESULT, 0);
        BOOL r = proc(h, msg, wParam, lParam);
        // The procedure may have destroyed the window, and the window words read next would be
        // gone with it.
        if (!IsWindow(h)) return 0;
        if (r) return ReturnsDirectly(msg) ? r : GetWindowLong(h, DWL_MSGRESULT);
        // The refusal must reach Create unchanged, as it means the procedure has set the focus.
        // Without a procedure the answer is TRUE and Create sets it.
        if (msg == WM_INITDIALOG) return FALSE;
        // Fetched again, as the procedure may have created or destroyed dialogs in the meantime.
        st = Table().Get(h);
    }
    if (msg == WM_INITDIALOG) return TRUE;
    return DialogDefault(h, st, msg, wParam, lParam);
}

HWND CreateDialogIndirectParam(HINSTANCE inst, const DialogTemplate* tmpl, HWND parent,
                               DLGPROC proc, LPARAM param) {
    return Create(inst, tmpl, parent, proc, param);
}

HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    // A template that is not found arrives in Create as null and comes back as a null window.
    HWND h = Create(inst, Load(inst, name), parent, proc, param);
    Remember(h, name);
    return h;
}

HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc) {
    return CreateDialogParam(inst, name, parent, proc, 0);
}

int DialogBoxIndirectParam(HINSTANCE inst, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                           LPARAM param) {
    HWND owner = OwnerFor(parent);
    // The style is changed on a copy, so the caller's template stays as it was. RunModal shows the
    // dialog itself, after WM_INITDIALOG and the disabling of the owner. A result of -1 means that
    // no dialog could be made.
    DialogTemplate t = tmpl ? *tmpl : DialogTemplate{};
    t.style &= ~WS_VISIBLE;
    HWND h = tmpl ? Create(inst, &t, owner, proc, param) : nullptr;
    if (!h) return -1;
    return RunModal(h, owner, StartOf(nullptr, h));
}

int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    const DialogTemplate* tmpl = Load(inst, name);
    if (!tmpl) return -1;
    HWND owner = OwnerFor(parent);
    // Copied because the loaded template is const and may be used again; WS_VISIBLE is left to
    // RunModal.
    DialogTemplate t = *tmpl;
    t.style &= ~WS_VISIBLE;
    HWND h = Create(inst, &t, owner, proc, param);
    if (!h) return -1;
    Remember(h, name);
    return RunModal(h, owner, StartOf(name, h));
}

int DialogBox(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc) {
    return DialogBoxParam(inst, name, parent, proc, 0);
}

// For a caller that runs its own message loop: it reports the dialog as RunModal does and notes
// the owner the caller disabled, so that EndDialog enables it. The caller then polls
// IsDialogEnded. A dialog that has already ended does not take the owner on.
void BeginModalDialogRun(HWND h, HWND disabledOwner) {
    if (!IsWindow(h)) return;
    DialogStart start;
    start.caption = TextOf(h);
    if (DlgState* st = Table().Get(h)) {
        if (disabledOwner && !st->ended) st->disabledOwner = disabledOwner;
        start.templateId = st->templateId;
        start.templateName = st->templateName;
    }
    GetUser()->OnDialog(h, start);
}

BOOL IsDialogEnded(HWND h, int* result) {
    // A destroyed dialog has no state and also gives FALSE, so a loop must check for the window
    // too. The result is written only once the dialog has ended.
    DlgState* st = Table().Get(h);
    if (!st || !st->ended) return FALSE;
    if (result) *result = st->result;
    return TRUE;
}

// Only marks and hides the dialog, so a dialog procedure may go on using its window after the
// call. It may be called as early as WM_INITDIALOG. A second call replaces the result.
void EndDialog(HWND h, int result) {
    DlgState* st = Table().Get(h);
    if (!st) return;
    st->ended = true;
    st->result = result;
    // The owner is enabled before the dialog is hidden, so that it can take the activation.
    if (st->disabledOwner && IsWindow(st->disabledOwner)) EnableWindow(st->disabledOwner, TRUE);
    st->disabledOwner = nullptr;
    ShowWindow(h, SW_HIDE);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> order;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((Style(c) & WS_TABSTOP) && Usable(c)) order.push_back(c);
    // With no usable tab stop there is nowhere to go, and the control comes back unchanged.
    if (order.empty()) return control;
    auto it = std::find(order.begin(), order.end(), control);
    if (it == order.end()) {
        // From a control that is no tab stop: the next tab stop after it in Z order.
        if (control) {
            for (HWND c = previous ? GetWindow(control, GW_HWNDPREV)
                                   : GetWindow(control, GW_HWNDNEXT);
                 c; c = previous ? GetWindow(c, GW_HWNDPREV) : GetWindow(c, GW_HWNDNEXT))
                if (std::find(order.begin(), order.end(), c) != order.end()) return c;
        }
        // Nothing lies further on in that direction, or there was no starting control, so the
        // order begins again from its other end.
        return previous ? order.back() : order.front();
    }
    std::size_t i = static_cast<std::size_t>(it - order.begin());
    std::size_t n = order.size();
    // Adding n before subtracting keeps the unsigned index from going below zero: in an order of
    // 3, the one before index 0 is (0 + 3 - 1) % 3 = 2.
    return order[previous ? (i + n - 1) % n : (i + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!control) return nullptr;
    // The group: from the WS_GROUP control at or before control to the one before the next
    // WS_GROUP.
    HWND first = control;
    // If no control before it has WS_GROUP, the group starts at the top of the Z order.
    while (!(Style(first) & WS_GROUP)) {
        HWND p = GetWindow(first, GW_HWNDPREV);
        if (!p) break;
        first = p;
    }
    std::vector<HWND> group;
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        // The first control usually carries WS_GROUP itself and must not end its own group.
        if (c != first && (Style(c) & WS_GROUP)) break;
        if (GetParent(c) == dialog) group.push_back(c);
    }
    auto it = std::find(group.begin(), group.end(), control);
    if (it == group.end()) return control;
    std::size_t n = group.size(), i = static_cast<std::size_t>(it - group.begin());
    // Visits each other member once, nearest first. In a group of 3 from index 0, going back tries
    // 2 and then 1. Hidden and disabled members are passed over, while WS_TABSTOP is not required.
    for (std::size_t k = 1; k < n; ++k) {
        HWND c = group[previous ? (i + n - k) % n : (i + k) % n];
        if (Usable(c)) return c;
    }
    return control;
}

// TRUE means the message has been used up or dispatched here, so the caller must not dispatch it
// again. FALSE is given for a null message, a missing dialog or a message for a window outside it.
BOOL IsDialogMessage(HWND dialog, MSG* m) {
    if (!m || !dialog || !IsWindow(dialog)) return FALSE;
    if (m->hwnd != dialog && !IsChild(dialog, m->hwnd)) return FALSE;
    HWND focusCtl = m->hwnd;
    UINT code = CodeOf(focusCtl, m);
    bool wantsAll = (code & DLGC_WANTMESSAGE) != 0;
    if (m->message == WM_KEYDOWN && !wantsAll) {
        switch (m->wParam) {
            case VK_TAB:
                // Leaving the switch sends the key on to the control through the dispatch at the
                // end.
                if (code & DLGC_WANTTAB) break;
                SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if (code & DLGC_WANTARROWS) break;
                HWND child = DirectChild(dialog, focusCtl);
                HWND next =
                    GetNextDlgGroupItem(dialog, child, m->wParam == VK_LEFT || m->wParam == VK_UP);
                // Getting the same control back means the group has no other usable member. The
                // key is consumed all the same.
                if (next && next != child) {
                    FocusControl(dialog, next);
                    // Arrowing onto an automatic radio button selects it as well; other controls
                    // just get the focus.
                    if ((CodeOf(next) & DLGC_RADIOBUTTON) &&
                        (Style(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                        PressButton(dialog, next);
                }
                return TRUE;
            }
            case VK_RETURN: {
                HWND child = DirectChild(dialog, focusCtl);
                WORD id;
                // A focused push button takes Enter for itself; otherwise the dialog's default
                // does, and IDOK when there is none.
                if (child && (CodeOf(child) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                    id = static_cast<WORD>(GetDlgCtrlID(child));
                } else {
                    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
                    id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID
                             ? LOWORD(static_cast<DWORD>(def))
                             : IDOK;
                }
                HWND button = GetDlgItem(dialog, id);
                // A disabled button swallows the key. If no control has the id, the command is
                // still sent, with a null handle.
                if (button && !IsWindowEnabled(button)) return TRUE;
                SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(WordFromHwnd(button), BN_CLICKED));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND cancel = GetDlgItem(dialog, IDCANCEL);
                if (cancel && !IsWindowEnabled(cancel)) return TRUE;
                SendMessage(dialog, WM_COMMAND, IDCANCEL,
                            MAKELPARAM(WordFromHwnd(cancel), BN_CLICKED));
                return TRUE;
            }
        }
    }
    if (m->message == WM_CHAR && !wantsAll) {
        BYTE ch = static_cast<BYTE>(m->wParam);
        if (ch == '\t' || ch == '\r' || ch == 0x1B) {
            // The key press has been dealt with above, so its character is dropped here. Enter
            // alone goes through, to a control that asks for characters.
            if (!(code & DLGC_WANTCHARS) || ch == 0x1B || ch == '\t') return TRUE;
        }
        // A letter without Alt works as a mnemonic only where the focused control does not take
        // characters; elsewhere Alt is needed, which arrives as WM_SYSCHAR.
        if (!(code & DLGC_WANTCHARS) && DoMnemonic(dialog, ch)) return TRUE;
    }
    if (m->message == WM_SYSCHAR && DoMnemonic(dialog, static_cast<BYTE>(m->wParam))) return TRUE;
    TranslateMessage(m);
    DispatchMessage(m);
    return TRUE;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int max) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, max);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The value is cut to 16 bits first: 65535 is written as "-1" when signed and as "65535"
    // otherwise.
    std::string s = isSigned ? std::to_string(static_cast<SHORT>(value))
                             : std::to_string(static_cast<WORD>(value));
    SetDlgItemText(dialog, id, s.c_str());
}

// Accepts spaces, a minus sign if signed, digits and spaces again. Failure gives 0, which only
// translated tells from a real zero. The result is a 16-bit pattern, so -5 comes back as 65531.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    std::string s = TextOf(c);
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (isSigned && i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return 0;
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        // Checked at each digit, so a long row of digits cannot overflow v.
        if (v > 65535) return 0;
        ++i;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    // Anything left over fails the whole text: "12a" does not give 12.
    if (i != s.size()) return 0;
    if (negative) v = -v;
    // The sign is applied first because the limits are uneven: signed -32768 passes, but 32768
    // does not.
    if (isSigned ? (v < -32768 || v > 32767) : v > 65535) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(static_cast<WORD>(v));
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

void CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Both ends are included and ids without a control are skipped. A check outside the range
    // clears the whole set.
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dialog, id)) SendMessage(c, BM_SETCHECK, id == check ? 1 : 0, 0);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

// Converts in place with the units measured when the dialog was made; with a width of 8, a left of
// 10 becomes 20. A window without dialog state uses the units of the null font.
void MapDialogRect(HWND dialog, RECT* r) {
    if (!r) return;
    int bx, by;
    DlgState* st = Table().Get(dialog);
    if (st) {
        bx = st->baseX;
        by = st->baseY;
    } else {
        BaseUnitsOf(nullptr, &bx, &by);
    }
    r->left = r->left * bx / 4;
    r->right = r->right * bx / 4;
    r->top = r->top * by / 8;
    r->bottom = r->bottom * by / 8;
}

void MapDialogTemplateRect(const DialogTemplate* tmpl, RECT* r) {
    if (!tmpl || !r) return;
    // Gives the pixel size before a dialog exists. The font is made just for measuring and deleted
    // at once.
    HFONT font = TemplateFont(tmpl);
    int bx, by;
    BaseUnitsOf(font, &bx, &by);
    if (font) DeleteObject(font);
    r->left = r->left * bx / 4;
    r->right = r->right * bx / 4;
    r->top = r->top * by / 8;
    r->bottom = r->bottom * by / 8;
}

LONG GetDialogBaseUnits() {
    int bx, by;
    BaseUnitsOf(nullptr, &bx, &by);
    // The low word is the horizontal unit and the high word the vertical one.
    return MAKELONG(static_cast<WORD>(bx), static_cast<WORD>(by));
}

void ClickDlgButton(HWND dialog, int id) {
    HWND b = GetDlgItem(dialog, id);
    if (!b || !IsWindowEnabled(b)) return;
    // A press and a release just inside the corner take the button through its own mouse handling,
    // so its state and notification come about as with a real click.
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
}
