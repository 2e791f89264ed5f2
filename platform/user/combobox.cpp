// The COMBOBOX class. A combo box owns an EDIT child (simple and drop-down styles) and a LISTBOX
// child: always shown below the edit for the simple style; for the others hidden until the drop
// button (or CB_SHOWDROPDOWN) shows it, when the box grows to hold it below its field. A
// template's height includes the dropped list. CB_ messages on the list are passed on to it; the
// children's notifications come back as CBN_SELCHANGE, CBN_DBLCLK, CBN_EDITCHANGE and
// CBN_EDITUPDATE, sent to the parent before the action that caused them returns.
#include "platform/user/combobox.h"

#include <string>

#include "platform/user/dialog_draw.h"
#include "platform/user/edit.h"
#include "platform/user/listbox.h"

namespace {

using namespace controls;

// Runs a combo box as a thin parent over its child windows: the list holds the items and the
// selection, and the box keeps only the child handles, sizes and flags. Messages from the program
// go down to the list or edit, and WM_COMMAND brings the children's notifications back up, where
// they are renamed and sent on. WM_CREATE has to succeed first, since the later handlers use the
// list handle without testing it. Whatever changes the selection goes through ShowSelection, so
// that the field follows the list, and opening and closing both go through Drop, which keeps the
// window height and the dropped flag in step.
constexpr WORD kEditId = 1001, kListId = kComboListId;

struct ComboState {
    HWND edit = nullptr, list = nullptr;
    bool dropped = false, focus = false;
    bool settingEdit = false;  // the box's own change of its edit is no CBN_EDITCHANGE
    // Both are set once in Create; listHeight is the exact amount Drop adds to the window and
    // later takes away.
    int fieldHeight = 0, listHeight = 0;
    HFONT font = nullptr;
};

StateTable<ComboState>& Table() {
    static StateTable<ComboState> t;
    return t;
}

// The low two style bits hold the kind as a number, not as separate flags, so it is compared with
// == and not tested bit by bit.
DWORD Kind(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & 0x3;
}

// Returns an empty string when the list reports an error for the index. The buffer has room for
// the terminator that LB_GETTEXT writes, and the last resize removes it.
std::string ListText(HWND list, int i) {
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0) return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), s.data());
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// The field shows the list's selection.
void ShowSelection(HWND h, ComboState& s) {
    int i = static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
    // No selection gives a negative index, which empties the field.
    std::string text = i >= 0 ? ListText(s.list, i) : std::string();
    if (s.edit) {
        // The edit sends its notifications while SetWindowText is still running, so the flag is up
        // just for that call and WM_COMMAND ignores them.
        s.settingEdit = true;
        SetWindowText(s.edit, text.c_str());
        s.settingEdit = false;
        // The selection is packed as start in the low word and end in the high word; 0 to 0xFFFF
        // takes in the whole text.
        SendMessage(s.edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
    // A drop-down list has no edit and draws its text in Paint, so the box itself has to be
    // repainted.
    InvalidateRect(h, nullptr, FALSE);
}

void Drop(HWND h, ComboState& s, bool drop) {
    // A simple box never drops, and asking for the present state does nothing; without that test
    // the height would be added or taken away twice.
    if (Kind(h) == CBS_SIMPLE || s.dropped == drop) return;
    // The flag changes before any message goes out, so a handler that asks for the same state
    // again returns at the test above.
    s.dropped = drop;
    if (drop) {
        // The parent hears of the drop before the list appears, which gives it the chance to fill
        // the list first.
        Notify(h, CBN_DROPDOWN);
        RECT r;
        GetWindowRect(h, &r);
        // The list is a child, so the window must grow before there is room to show it. HWND_TOP
        // lifts the box above the sibling controls that the list will cover.
        SetWindowPos(h, HWND_TOP, 0, 0, r.right - r.left, r.bottom - r.top + s.listHeight,
                     SWP_NOMOVE | SWP_NOACTIVATE);
        // SW_SHOWNA shows the list without activating it.
        ShowWindow(s.list, SW_SHOWNA);
    } else {
        ShowWindow(s.list, SW_HIDE);
        RECT r;
        GetWindowRect(h, &r);
        // Takes off the same height that opening added: a box 22 high with a list of 78 goes to
        // 100 and back to 22.
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - s.listHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Sent when the window already has its closed size again.
        Notify(h, CBN_CLOSEUP);
    }
}

// The height comes from fieldHeight and not from the client area, which includes the list while
// the box is dropped.
RECT ButtonRect(HWND h, const ComboState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    int w = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{rc.right - w, 0, rc.right, s.fieldHeight};
}

void Paint(HWND h, HDC hdc, ComboState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_EDIT);
    FillRect(hdc, &rc, bg);
    // In a simple box the children show everything else, and there is no button.
    if (Kind(h) == CBS_SIMPLE) return;
    RECT b = ButtonRect(h, s);
    Frame(hdc, b, GetSysColor(COLOR_WINDOWFRAME));
    RECT face{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    FillSolid(hdc, face, GetSysColor(COLOR_BTNFACE));
    Bevel(hdc, face, 1, s.dropped);
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2 - 1;
    // Draws the arrow as four lines that each lose a pixel at both ends: 7, 5, 3 and 1 pixels
    // wide.
    for (int i = 0; i < 4; ++i)
        HLine(hdc, cx - 3 + i, cx + 4 - i, cy + i, GetSysColor(COLOR_BTNTEXT));
    // Only this kind draws its own field; the drop-down kind has an edit child in that place.
    if (Kind(h) == CBS_DROPDOWNLIST) {
        RECT field{0, 0, b.left, s.fieldHeight};
        Frame(hdc, field, GetSysColor(COLOR_WINDOWFRAME));
        InflateRect(&field, -2, -2);
        int i = static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
        std::string text = i >= 0 ? ListText(s.list, i) : std::string();
        SelectObject(hdc, FontOf(s.font));
        SetBkMode(hdc, TRANSPARENT);
        // Without the focus, the text keeps the colours that ControlColor left in the DC.
        if (s.focus) {
            FillSolid(hdc, field, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        RECT tr = field;
        tr.left += 1;
        // DT_NOPREFIX shows an ampersand in an item as it is, instead of underlining the next
        // letter.
        DrawText(hdc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (s.focus) DrawFocusRect(hdc, &field);
    }
}

// Builds the children from the size the box was created with, then shrinks a dropping box to its
// field. The list height must be taken before the shrink, because afterwards the full height is
// gone.
void Create(HWND h, ComboState& s, const CREATESTRUCT& cs) {
    HDC hdc = GetDC(h);
    SelectObject(hdc, FontOf(nullptr));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    ReleaseDC(h, hdc);
    // The height follows the default font plus 6 pixels, so 16 gives 22; a later WM_SETFONT does
    // not change it.
    s.fieldHeight = tm.tmHeight + 6;
    DWORD kind = static_cast<DWORD>(cs.style) & 0x3;
    RECT rc;
    GetClientRect(h, &rc);
    int width = rc.right;
    int buttonWidth = kind == CBS_SIMPLE ? 0 : GetSystemMetrics(SM_CXVSCROLL);
    // The box's sort, owner-draw and string styles are translated into the list's own, since the
    // list does the sorting and storing.
    DWORD listStyle = LBS_NOTIFY | WS_BORDER | ((cs.style & CBS_SORT) ? LBS_SORT : 0) |
                      ((cs.style & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0) |
                      ((cs.style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0);
    if (kind != CBS_DROPDOWNLIST) {
        DWORD es =
            WS_CHILD | WS_VISIBLE | WS_BORDER | ((cs.style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        s.edit = CreateWindow("EDIT", "", es, 0, 0, width - buttonWidth, s.fieldHeight, h,
                              HandleFromWord<HMENU>(kEditId), cs.hInstance, nullptr);
    }
    // What the field leaves over goes to the list, but never less than one field height: a client
    // height of 100 with a field of 22 gives 78, while 30 would leave 8 and gives 22.
    s.listHeight = std::max(rc.bottom - s.fieldHeight, s.fieldHeight);
    if (kind == CBS_SIMPLE) {
        s.list =
            CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | listStyle, 0, s.fieldHeight, width,
                         s.listHeight, h, HandleFromWord<HMENU>(kListId), cs.hInstance, nullptr);
    } else {
        // Created without WS_VISIBLE, so it stays hidden until Drop shows it.
        s.list =
            CreateWindow("LISTBOX", "", WS_CHILD | listStyle, 0, s.fieldHeight, width, s.listHeight,
                         h, HandleFromWord<HMENU>(kListId), cs.hInstance, nullptr);
        // The differences between the created size and the client size are the window's borders;
        // adding them makes the client area exactly one field high and leaves the width unchanged.
        SetWindowPos(h, nullptr, 0, 0, rc.right + (cs.cx - rc.right),
                     s.fieldHeight + (cs.cy - rc.bottom),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            Table().Create(h);
            return DefWindowProc(h, msg, wParam, lParam);
        case WM_NCDESTROY:
            Table().Erase(h);
            return DefWindowProc(h, msg, wParam, lParam);
    }
    ComboState* s = Table().Get(h);
    if (!s) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
        case WM_CREATE:
            if (auto* cs = LParamToPtr<CREATESTRUCT>(lParam)) Create(h, *s, *cs);
            // Returning -1 makes the window's creation fail, so a box without a list does not come
            // into being.
            return s->list ? 0 : -1;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT:
            s->font = HandleFromWord<HFONT>(static_cast<WORD>(wParam));
            if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
            if (s->list) SendMessage(s->list, WM_SETFONT, wParam, lParam);
            return 0;
        case WM_GETFONT:
            return WordFromHandle(s->font);
        case WM_SETFOCUS:
            // The edit takes the typing, so the focus is handed on to it.
            if (s->edit) SetFocus(s->edit);
            s->focus = true;
            InvalidateRect(h, nullptr, FALSE);
            Notify(h, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            InvalidateRect(h, nullptr, FALSE);
            // An open list closes with the loss of focus, so the parent gets CBN_CLOSEUP before
            // CBN_KILLFOCUS.
            Drop(h, *s, false);
            Notify(h, CBN_KILLFOCUS);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            Paint(h, hdc, *s);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            if (Kind(h) != CBS_SIMPLE) {
                // Without an edit the box takes the focus itself.
                if (!s->edit) SetFocus(h);
                Drop(h, *s, !s->dropped);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_F4)
                Drop(h, *s, !s->dropped);
            else if (wParam == VK_UP || wParam == VK_DOWN)
                SendMessage(s->list, WM_KEYDOWN, wParam, lParam);
            return 0;
        case WM_COMMAND: {
            // The low word of lParam is the child's handle and the high word its notification
            // code.
            HWND from = HwndFromWord(LOWORD(static_cast<DWORD>(lParam)));
            WORD code = HIWORD(static_cast<DWORD>(lParam));
            if (from == s->list) {
                if (code == LBN_SELCHANGE) {
                    // The field is updated before the parent is told, so a handler that reads the
                    // text gets the new selection.
                    ShowSelection(h, *s);
                    Notify(h, CBN_SELCHANGE);
                } else if (code == LBN_DBLCLK) {
                    Notify(h, CBN_DBLCLK);
                }
            } else if (from == s->edit && !s->settingEdit) {
                if (code == EN_CHANGE)
                    Notify(h, CBN_EDITCHANGE);
                else if (code == EN_UPDATE)
                    Notify(h, CBN_EDITUPDATE);
            }
            return 0;
        }
        case WM_SETTEXT:
            if (s->edit) return SendMessage(s->edit, msg, wParam, lParam);
            return DefWindowProc(h, msg, wParam, lParam);
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            // The edit's text can differ from any item, so it is the box's text when there is one;
            // otherwise the selected item is.
            if (s->edit) return SendMessage(s->edit, msg, wParam, lParam);
            int i = static_cast<int>(SendMessage(s->list, LB_GETCURSEL, 0, 0));
            std::string text = i >= 0 ? ListText(s->list, i) : std::string();
            if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
            char* out = LParamToPtr<char>(lParam);
            if (!out || wParam == 0) return 0;
            // wParam counts the terminator too: with a buffer of 5, "Monday" is cut to "Mond" and
            // the function returns 4.
            std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
            text.copy(out, n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case CB_GETEDITSEL:
            return s->edit ? SendMessage(s->edit, EM_GETSEL, 0, 0) : CB_ERR;
        case CB_SETEDITSEL:
            // The comma drops the edit's own result, so the caller gets TRUE whenever there is an
            // edit.
            return s->edit ? (SendMessage(s->edit, EM_SETSEL, 0, lParam), TRUE) : CB_ERR;
        case CB_LIMITTEXT:
            return s->edit ? (SendMessage(s->edit, EM_LIMITTEXT, wParam, 0), TRUE) : CB_ERR;
        // From here on the list's result goes back unchanged, errors included, as LB_ERR and
        // CB_ERR are both -1.
        case CB_ADDSTRING:
            return SendMessage(s->list, LB_ADDSTRING, wParam, lParam);
        case CB_INSERTSTRING:
            return SendMessage(s->list, LB_INSERTSTRING, wParam, lParam);
        case CB_DELETESTRING:
            return SendMessage(s->list, LB_DELETESTRING, wParam, lParam);
        case CB_RESETCONTENT:
            SendMessage(s->list, LB_RESETCONTENT, 0, 0);
            if (s->edit) SetWindowText(s->edit, "");
            InvalidateRect(h, nullptr, FALSE);
            return CB_OKAY;
        case CB_GETCOUNT:
            return SendMessage(s->list, LB_GETCOUNT, 0, 0);
        case CB_GETCURSEL:
            return SendMessage(s->list, LB_GETCURSEL, 0, 0);
        case CB_GETLBTEXT:
            return SendMessage(s->list, LB_GETTEXT, wParam, lParam);
        case CB_GETLBTEXTLEN:
            return SendMessage(s->list, LB_GETTEXTLEN, wParam, lParam);
        case CB_FINDSTRING:
            return SendMessage(s->list, LB_FINDSTRING, wParam, lParam);
        case CB_FINDSTRINGEXACT:
            return SendMessage(s->list, LB_FINDSTRINGEXACT, wParam, lParam);
        case CB_GETITEMDATA:
            return SendMessage(s->list, LB_GETITEMDATA, wParam, lParam);
        case CB_SETITEMDATA:
            return SendMessage(s->list, LB_SETITEMDATA, wParam, lParam);
        case CB_SETCURSEL: {
            LRESULT r = SendMessage(s->list, LB_SETCURSEL, wParam, lParam);
            // Runs whatever the result, so an index that leaves nothing selected also clears the
            // field.
            ShowSelection(h, *s);
            return r;
        }
        case CB_SELECTSTRING: {
            LRESULT r = SendMessage(s->list, LB_SELECTSTRING, wParam, lParam);
            // When nothing matches, the field keeps its text.
            if (r != LB_ERR) ShowSelection(h, *s);
            return r;
        }
        case CB_SHOWDROPDOWN:
            Drop(h, *s, wParam != 0);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return s->dropped;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// Creating a combo box also creates EDIT and LISTBOX windows, so those classes must be registered
// by then.
void RegisterComboBoxClass() {
    RegisterLayerClass("COMBOBOX", ComboProc, CS_DBLCLKS);
}
