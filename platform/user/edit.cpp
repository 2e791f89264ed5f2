// The EDIT class. Every change of the text (typing, EM_REPLACESEL, WM_SETTEXT, cut, clear, undo)
// sends EN_UPDATE then EN_CHANGE to the parent before the message that made it returns; an
// insertion cut short by the limit sends EN_MAXTEXT. The selection is an anchor and a caret;
// EM_GETSEL answers MAKELONG(start, end) with start <= end. A read-only edit refuses typing and
// cut but still takes EM_REPLACESEL and WM_SETTEXT, as in Windows.
#include "platform/user/edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/user/dialog_draw.h"

namespace {

using namespace controls;

// Implements a text input control, single-line or multi-line, on one plain string per window.
// EditProc creates an EditState at WM_NCCREATE, looks it up for the messages that follow and drops
// it at WM_NCDESTROY. Typing and editing messages become a selection plus a call to Replace, which
// alters the text and reports through Changed; undo swaps whole texts instead. Line positions are
// not stored: LineStarts finds them afresh from the \r\n pairs whenever a line number, a caret
// move or multi-line painting needs them.
constexpr std::size_t kDefaultLimit = 30000;

// Anchor and caret are byte offsets from 0 to text.size(). The caret is the end that moves, the
// anchor may lie on either side of it, and equal values mean no selection. The font is only
// borrowed: nothing here deletes it.
struct EditState {
    std::string text;
    std::size_t anchor = 0, caret = 0;
    std::size_t limit = kDefaultLimit;
    bool modified = false, focus = false, tracking = false;
    char password = 0;
    HFONT font = nullptr;
    // One level of undo: the whole text as it was before the last undoable change, meaningful only
    // while canUndo is set.
    std::string undoText;
    bool canUndo = false;
    int firstLine = 0;
};

// Shared by all edit windows and built on first use. Each state has its own allocation, so a
// pointer from Get stays good while other edits come and go, but not past its own window's
// WM_NCDESTROY.
StateTable<EditState>& Table() {
    static StateTable<EditState> t;
    return t;
}

// Read from the window each time, so a change by EM_SETREADONLY counts at once.
DWORD StyleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
}
bool Multi(HWND h) {
    return (StyleOf(h) & ES_MULTILINE) != 0;
}

std::size_t SelStart(const EditState& s) {
    return std::min(s.anchor, s.caret);
}
std::size_t SelEnd(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

// Line starts: offsets after each "\r\n" (a lone line ends at the text's end).
std::vector<std::size_t> LineStarts(const std::string& t) {
    std::vector<std::size_t> starts{0};
    // Writing i + 1 < size keeps an empty text from wrapping below zero. "ab\r\ncd" gives 0 and 4;
    // a text ending in \r\n gets one more, empty line.
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\r' && t[i + 1] == '\n') starts.push_back(i + 2);
    return starts;
}

// The line break is not counted, and the last line runs to the end of the text.
std::size_t LineLength(const std::string& t, std::size_t start) {
    std::size_t e = t.find("\r\n", start);
    return (e == std::string::npos ? t.size() : e) - start;
}

// Call it only when text, anchor and caret are final: the parent handles both notifications before
// this returns and may query the control meanwhile.
void Changed(HWND h, EditState& s) {
    s.modified = true;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
}

// Replaces the selection with text (limited, filtered by the case styles); answers whether
// anything changed.
bool Replace(HWND h, EditState& s, std::string text, bool canUndo) {
    DWORD style = StyleOf(h);
    if (!(style & ES_MULTILINE)) {
        // A single-line edit takes only what precedes the first line break, so "ab\r\ncd" inserts
        // "ab".
        std::size_t nl = text.find_first_of("\r\n");
        if (nl != std::string::npos) text.resize(nl);
    }
    if (style & ES_UPPERCASE) AnsiUpper(text.data());
    if (style & ES_LOWERCASE) AnsiLower(text.data());
    std::size_t a = SelStart(s), b = SelEnd(s);
    // The selected bytes are about to go, so they count as free: with limit 10, 8 bytes of text
    // and 3 selected, 5 remain and room is 5. The inner min gives 0, not a wrapped value, when the
    // remaining text already exceeds the limit.
    std::size_t room = s.limit - std::min(s.limit, s.text.size() - (b - a));
    bool truncated = text.size() > room;
    if (truncated) text.resize(room);
    // Inserting nothing at a bare caret is no change. Replacing a selection with identical text
    // does count as one.
    bool changed = !(text.empty() && a == b);
    if (changed) {
        if (canUndo) {
            // The copy must be taken before the text is altered below.
            s.undoText = s.text;
            s.canUndo = true;
        }
        s.text.replace(a, b - a, text);
        s.anchor = s.caret = a + text.size();
        Changed(h, s);
    }
    // Sent after the change notifications, and also when there was no room at all and nothing
    // changed.
    if (truncated) Notify(h, EN_MAXTEXT);
    return changed;
}

// Offsets beyond the text are cut to its length and a negative end means the end of the text, so 0
// and -1 select everything. A start greater than end is kept as given, since SelStart and SelEnd
// put them in order.
void SetSel(HWND h, EditState& s, long start, long end) {
    std::size_t n = s.text.size();
    if (start < 0) {  // -1: no selection, the caret stays
        s.anchor = s.caret;
    } else {
        std::size_t a = std::min<std::size_t>(static_cast<std::size_t>(start), n);
        std::size_t b = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
        s.anchor = a;
        s.caret = b;
    }
    InvalidateRect(h, nullptr, FALSE);
}

// Painting and hit testing both go through here, so clicks in a password field are measured on the
// mask characters. from must not lie beyond the text, or substr throws.
std::string Shown(const EditState& s, std::size_t from, std::size_t len) {
    if (s.password) return std::string(len, s.password);
    return s.text.substr(from, len);
}

void PaintLine(HDC hdc, const EditState& s, int x, int y, int height, std::size_t from,
               std::size_t len, bool showSel) {
    std::size_t a = SelStart(s), b = SelEnd(s);
    // Cuts the selection to this line. For a line from 4 to 9 and a selection from 7 to 20, the
    // three parts are 4 to 7, 7 to 9 and an empty rest. A selection elsewhere leaves the middle
    // part empty.
    std::size_t sa = std::clamp(a, from, from + len), sb = std::clamp(b, from, from + len);
    std::string before = Shown(s, from, sa - from), sel = Shown(s, sa, sb - sa),
                after = Shown(s, sb, from + len - sb);
    SIZE sz{};
    TextOut(hdc, x, y, before.c_str(), static_cast<int>(before.size()));
    GetTextExtentPoint(hdc, before.c_str(), static_cast<int>(before.size()), &sz);
    x += sz.cx;
    if (!sel.empty()) {
        GetTextExtentPoint(hdc, sel.c_str(), static_cast<int>(sel.size()), &sz);
        // A hidden selection is still drawn as its own piece, only in the normal colours, and x
        // moves on by the same width.
        if (showSel) {
            FillSolid(hdc, RECT{x, y, x + sz.cx, y + height}, GetSysColor(COLOR_HIGHLIGHT));
            COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOut(hdc, x, y, sel.c_str(), static_cast<int>(sel.size()));
            SetTextColor(hdc, old);
        } else {
            TextOut(hdc, x, y, sel.c_str(), static_cast<int>(sel.size()));
        }
        x += sz.cx;
    }
    TextOut(hdc, x, y, after.c_str(), static_cast<int>(after.size()));
}

void Paint(HWND h, HDC hdc, EditState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    // The parent may set text colours on the DC while it answers, so this comes before the grey
    // for a disabled control, which then wins.
    HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_EDIT);
    FillRect(hdc, &rc, bg);
    SelectObject(hdc, FontOf(s.font));
    // Keeps the text output from painting its own background over the brush or the highlight.
    SetBkMode(hdc, TRANSPARENT);
    if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    bool showSel = s.focus || (StyleOf(h) & ES_NOHIDESEL);
    if (!Multi(h)) {
        // A single line is centred vertically; multi-line text starts at the top.
        int y = (rc.bottom - tm.tmHeight) / 2;
        PaintLine(hdc, s, rc.left + 1, y, tm.tmHeight, 0, s.text.size(), showSel);
        return;
    }
    std::vector<std::size_t> starts = LineStarts(s.text);
    int y = rc.top;
    // Starts at the scrolled position and stops below the client area; a last line that fits only
    // in part is still drawn.
    for (std::size_t i = static_cast<std::size_t>(s.firstLine); i < starts.size() && y < rc.bottom;
         ++i) {
        PaintLine(hdc, s, rc.left + 1, y, tm.tmHeight, starts[i], LineLength(s.text, starts[i]),
                  showSel);
        y += tm.tmHeight;
    }
}

// The caret's new position for a movement key.
std::size_t MoveCaret(const EditState& s, UINT vk) {
    std::size_t c = s.caret, n = s.text.size();
    std::vector<std::size_t> starts = LineStarts(s.text);
    std::size_t line = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), c) -
                                                starts.begin()) -
                       1;
    switch (vk) {
        case VK_LEFT:
            if (c == 0) return 0;
            // A \r\n pair is stepped over as one, so the arrow keys do not stop between its bytes:
            // in "ab\r\ncd" Left from 4 goes to 2, and Right from 2 goes to 4.
            return (c >= 2 && s.text.compare(c - 2, 2, "\r\n") == 0) ? c - 2 : c - 1;
        case VK_RIGHT:
            if (c >= n) return n;
            return s.text.compare(c, 2, "\r\n") == 0 ? c + 2 : c + 1;
        case VK_HOME:
            return starts[line];
        case VK_END:
            return starts[line] + LineLength(s.text, starts[line]);
        case VK_UP:
        case VK_DOWN: {
            if (vk == VK_UP && line == 0) return c;
            if (vk == VK_DOWN && line + 1 >= starts.size()) return c;
            std::size_t col = c - starts[line];
            std::size_t to = vk == VK_UP ? line - 1 : line + 1;
            // Keeps the column, counted in characters and not pixels, or takes the end of a
            // shorter line: column 5 above a line of 3 lands at 3.
            return starts[to] + std::min(col, LineLength(s.text, starts[to]));
        }
    }
    return c;
}

void KeyDown(HWND h, EditState& s, UINT vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool readOnly = (StyleOf(h) & ES_READONLY) != 0;
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
        case VK_UP:
        case VK_DOWN:
            // With one line there is nothing above or below, so Up and Down act as Left and Right.
            if ((vk == VK_UP || vk == VK_DOWN) && !Multi(h)) vk = vk == VK_UP ? VK_LEFT : VK_RIGHT;
            s.caret = MoveCaret(s, vk);
            // With Shift the anchor stays put, and the selection stretches to the new caret.
            if (!shift) s.anchor = s.caret;
            InvalidateRect(h, nullptr, FALSE);
            return;
        case VK_DELETE:
            if (readOnly) return;
            // With no selection, the next character is selected first so that Replace removes it,
            // a \r\n pair as a whole. At the end of the text the caret does not move, and Replace
            // finds nothing to do.
            if (s.anchor == s.caret) s.caret = MoveCaret(s, VK_RIGHT);
            Replace(h, s, "", true);
            return;
    }
}

void Char(HWND h, EditState& s, BYTE ch) {
    DWORD style = StyleOf(h);
    if (style & ES_READONLY) return;
    if (ch == VK_BACK) {
        // The mirror of VK_DELETE: selects the character before the caret, and does nothing at
        // offset 0.
        if (s.anchor == s.caret) s.caret = MoveCaret(s, VK_LEFT);
        Replace(h, s, "", true);
        return;
    }
    if (ch == '\r') {
        if (!(style & ES_MULTILINE)) return;
        Replace(h, s, "\r\n", true);
        return;
    }
    // Backspace and Enter were dealt with above; of the other control characters only Tab gets
    // through, and only in a multi-line edit.
    if (ch < 0x20 && ch != '\t') return;
    if (ch == '\t' && !(style & ES_MULTILINE)) return;
    Replace(h, s, std::string(1, static_cast<char>(ch)), true);
}

// The character offset under a client point (single line, or the line under y).
std::size_t OffsetAt(HWND h, EditState& s, int x, int y) {
    HDC hdc = GetDC(h);
    SelectObject(hdc, FontOf(s.font));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    std::vector<std::size_t> starts = LineStarts(s.text);
    std::size_t line = 0;
    if (Multi(h) && tm.tmHeight > 0) {
        long l = s.firstLine + y / tm.tmHeight;
        line =
            static_cast<std::size_t>(std::clamp<long>(l, 0, static_cast<long>(starts.size()) - 1));
    }
    // A point beyond the last character keeps this preset, the end of the line.
    std::size_t from = starts[line], len = LineLength(s.text, from), best = from + len;
    for (std::size_t i = 0; i <= len; ++i) {
        std::string part = Shown(s, from, i);
        SIZE sz{};
        GetTextExtentPoint(hdc, part.c_str(), static_cast<int>(part.size()), &sz);
        // The + 1 matches the one-pixel margin PaintLine is given. With characters 8 wide, x = 5
        // fails at i = 0 (1) and passes at i = 1 (9), so the caret goes after the character
        // clicked.
        if (sz.cx + 1 >= x) {
            best = from + i;
            break;
        }
    }
    ReleaseDC(h, hdc);
    return best;
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE: {
            // The state has to exist before any message that uses it; the initial text is stored
            // directly, without notifications or the length limit.
            EditState* s = Table().Create(h);
            auto* cs = LParamToPtr<CREATESTRUCT>(lParam);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->text = cs->lpszName;
            if (cs && (cs->style & ES_PASSWORD)) s->password = '*';
            if (cs && !(cs->style & ES_MULTILINE)) {
                std::size_t nl = s->text.find_first_of("\r\n");
                if (nl != std::string::npos) s->text.resize(nl);
            }
            return DefWindowProc(h, msg, wParam, lParam);
        }
        case WM_NCDESTROY:
            Table().Erase(h);
            return DefWindowProc(h, msg, wParam, lParam);
    }
    EditState* s = Table().Get(h);
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no state and get the
    // default handling.
    if (!s) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
        case WM_GETDLGCODE: {
            // Tab and Escape go to the dialog; Enter too, unless a multi-line edit wants returns.
            LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
            const MSG* m = LParamToPtr<const MSG>(lParam);
            // Enter is 13 both as a virtual key and as a character, so one comparison serves both
            // messages. m is null when the caller asks without a particular message.
            if (m && Multi(h) && (StyleOf(h) & ES_WANTRETURN) && m->wParam == VK_RETURN &&
                (m->message == WM_KEYDOWN || m->message == WM_CHAR))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_SETFONT:
            s->font = HandleFromWord<HFONT>(static_cast<WORD>(wParam));
            if (lParam) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return WordFromHandle(s->font);
        case WM_SETTEXT: {
            LPCSTR text = LParamToPtr<const char>(lParam);
            // Selecting the whole text lets Replace swap it in one step, with the same line and
            // case rules as typing.
            s->anchor = 0;
            s->caret = s->text.size();
            s->canUndo = false;
            std::size_t limit = s->limit;
            // The limit holds for typing and EM_REPLACESEL, not for text set by the program, so it
            // is raised for this one call and then put back.
            s->limit = std::max(limit, std::strlen(text ? text : ""));
            // Replace reports no change when the old and new texts are both empty; the repaint is
            // then asked for here.
            if (!Replace(h, *s, text ? text : "", false)) InvalidateRect(h, nullptr, TRUE);
            s->limit = limit;
            s->anchor = s->caret = 0;
            // Changed has just set the flag, but text set this way does not count as an edit by
            // the user.
            s->modified = false;
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buffer = LParamToPtr<char>(lParam);
            if (!buffer || wParam == 0) return 0;
            // wParam counts the terminator too: a buffer of 10 gets at most 9 characters.
            std::size_t n =
                std::min<std::size_t>(s->text.size(), static_cast<std::size_t>(wParam) - 1);
            std::memcpy(buffer, s->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(s->text.size());
        case WM_ERASEBKGND:
            // Paint fills the whole client area itself, so a separate erase would only add
            // flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            Paint(h, hdc, *s);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_SETFOCUS:
            s->focus = true;
            InvalidateRect(h, nullptr, FALSE);
            Notify(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            InvalidateRect(h, nullptr, FALSE);
            Notify(h, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_KEYDOWN:
            KeyDown(h, *s, static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            Char(h, *s, static_cast<BYTE>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(h);
            // Capture keeps the moves coming while the drag is outside the window. Coordinates can
            // then be negative, which is why they are cast to SHORT.
            SetCapture(h);
            s->tracking = true;
            int x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
            int y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
            s->caret = OffsetAt(h, *s, x, y);
            if (!(wParam & MK_SHIFT)) s->anchor = s->caret;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking) {
                s->caret = OffsetAt(h, *s, static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                                    static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))));
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                // Cleared before the capture is released, so a move that follows no longer extends
                // the selection.
                s->tracking = false;
                ReleaseCapture();
            }
            return 0;
        case EM_GETSEL:
            return MAKELONG(static_cast<WORD>(SelStart(*s)), static_cast<WORD>(SelEnd(*s)));
        case EM_SETSEL:
            // The low word is the start and the high word the end, both signed so that -1 reaches
            // SetSel as a negative number.
            SetSel(h, *s, static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                   static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))));
            return 0;
        case EM_REPLACESEL: {
            LPCSTR text = LParamToPtr<const char>(lParam);
            Replace(h, *s, text ? text : "", true);
            return 0;
        }
        case EM_LIMITTEXT:
            // 0 asks for the largest limit, 0xFFFF. Text already longer is kept; only later
            // insertions are cut.
            s->limit = wParam ? static_cast<std::size_t>(wParam) : 0xFFFF;
            return 0;
        case EM_GETMODIFY:
            return s->modified;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT:
            return Multi(h) ? static_cast<LRESULT>(LineStarts(s->text).size()) : 1;
        case EM_LINEINDEX: {
            std::vector<std::size_t> starts = LineStarts(s->text);
            int line = static_cast<SHORT>(wParam);
            // A negative line number asks for the line that holds the caret.
            if (line < 0) {
                std::size_t c = s->caret;
                return static_cast<LRESULT>(
                    *(std::upper_bound(starts.begin(), starts.end(), c) - 1));
            }
            return static_cast<std::size_t>(line) < starts.size()
                       ? static_cast<LRESULT>(starts[static_cast<std::size_t>(line)])
                       : -1;
        }
        case EM_LINEFROMCHAR: {
            std::vector<std::size_t> starts = LineStarts(s->text);
            int at = static_cast<SHORT>(wParam);
            // A negative offset stands for the start of the selection; one past the end gives the
            // last line.
            std::size_t c = at < 0 ? SelStart(*s) : static_cast<std::size_t>(at);
            return static_cast<LRESULT>(std::upper_bound(starts.begin(), starts.end(), c) -
                                        starts.begin() - 1);
        }
        case EM_LINELENGTH: {
            int at = static_cast<SHORT>(wParam);
            std::vector<std::size_t> starts = LineStarts(s->text);
            std::size_t c =
                at < 0 ? s->caret
                       : std::min<std::size_t>(static_cast<std::size_t>(at), s->text.size());
            // wParam is a character offset, not a line number: in "ab\r\ncdef" offset 5 lies in
            // the line starting at 4, whose length is 4.
            std::size_t from = *(std::upper_bound(starts.begin(), starts.end(), c) - 1);
            return static_cast<LRESULT>(LineLength(s->text, from));
        }
        case EM_GETLINE: {
            // The buffer's first WORD holds its size; the line is copied without a terminator.
            char* buffer = LParamToPtr<char>(lParam);
            std::vector<std::size_t> starts = LineStarts(s->text);
            if (!buffer || wParam >= starts.size()) return 0;
            WORD max;
            // The size must be read before the copy overwrites it; memcpy works whatever the
            // buffer's alignment.
            std::memcpy(&max, buffer, sizeof max);
            std::size_t from = starts[wParam];
            std::size_t n = std::min<std::size_t>(LineLength(s->text, from), max);
            std::memcpy(buffer, s->text.data() + from, n);
            return static_cast<LRESULT>(n);
        }
        case EM_LINESCROLL: {
            int lines = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
            int count = static_cast<int>(LineStarts(s->text).size());
            // Scrolling is relative and stops at the first and last line: with 10 lines, 8 plus 5
            // gives 9.
            s->firstLine = std::clamp(s->firstLine + lines, 0, std::max(0, count - 1));
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case EM_GETFIRSTVISIBLELINE:
            return s->firstLine;
        case EM_CANUNDO:
            return s->canUndo;
        case EM_EMPTYUNDOBUFFER:
            s->canUndo = false;
            return 0;
        case EM_UNDO:
        case WM_UNDO: {
            if (!s->canUndo) return FALSE;
            std::string previous = s->undoText;
            // The two texts change places and canUndo stays set, so a second undo brings the
            // undone change back.
            s->undoText = s->text;
            s->text = previous;
            // The restored text may be shorter than the caret's old offset.
            s->anchor = s->caret = std::min(s->caret, s->text.size());
            Changed(h, *s);
            return TRUE;
        }
        case WM_CLEAR:
            if (!(StyleOf(h) & ES_READONLY)) Replace(h, *s, "", true);
            return 0;
        case EM_SETPASSWORDCHAR:
            // 0 turns masking off, since Shown then returns the real text.
            s->password = static_cast<char>(wParam);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case EM_GETPASSWORDCHAR:
            return static_cast<BYTE>(s->password);
        case EM_SETREADONLY: {
            LONG style = GetWindowLong(h, GWL_STYLE);
            SetWindowLong(h, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
            return TRUE;
        }
        case EM_GETRECT: {
            if (auto* r = LParamToPtr<RECT>(lParam)) GetClientRect(h, r);
            return 0;
        }
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterEditClass() {
    // CS_DBLCLKS makes a quick second press arrive as WM_LBUTTONDBLCLK, which EditProc treats like
    // a first one. No extra window bytes are needed because the state lives in Table.
    RegisterLayerClass("EDIT", EditProc, CS_DBLCLKS);
}
