// Cursors, WM_SETCURSOR and the CBT hook's questions (cursor.h).
#include "platform/user/cursor.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "platform/core/codepage.h"
#include "platform/res/resource.h"
#include "platform/user/window_internal.h"

namespace {

// Hands out cursor handles as plain numbers, remembers which one is current, and answers
// WM_SETCURSOR by hit-test code. LoadCursor gives the same handle each time for the same module
// and name, and DefSetCursor relies on that by loading its shape anew on every call. A child
// window's parent is asked first, and only if it declines does the child's class cursor or a
// border shape apply.
struct Cursors {
    std::map<std::pair<WORD, std::string>, WORD> loaded;
    WORD next = 0x7C01;
    WORD current = 0;
    int shown = 0;
};

Cursors& C() {
    static Cursors c;
    return c;
}

// The predefined ids lie in two separate runs; ids between them, such as 32600, are refused.
bool IsStockCursor(WORD id) {
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32645);
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
    if (!name) return nullptr;
    // A name like "#123" means the number 123, so both spellings end up with the same key and the
    // same handle.
    if (!IS_INTRESOURCE(name) && name[0] == '#')
        name = MAKEINTRESOURCE(static_cast<WORD>(std::atoi(name + 1)));
    // Text names are upper-cased so that case makes no difference.
    std::string key = IS_INTRESOURCE(name)
                          ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                          : AnsiUpperString(name);
    auto at = std::make_pair(WordFromHandle(inst), key);
    auto found = C().loaded.find(at);
    if (found != C().loaded.end()) return HandleFromWord<HCURSOR>(found->second);
    // Without a module only predefined ids exist. Failures return before the map is written, so a
    // later call looks again.
    if (!inst) {
        if (!IS_INTRESOURCE(name) ||
            !IsStockCursor(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name))))
            return nullptr;
    } else if (!FindResource(inst, name, RT_CURSOR)) {
        return nullptr;
    }
    WORD h = C().next++;
    C().loaded[at] = h;
    return HandleFromWord<HCURSOR>(h);
}

HCURSOR SetCursor(HCURSOR cursor) {
    WORD old = C().current;
    C().current = WordFromHandle(cursor);
    return HandleFromWord<HCURSOR>(old);
}

HCURSOR GetCursor() {
    return HandleFromWord<HCURSOR>(C().current);
}

int ShowCursor(BOOL show) {
    // Counts from 0 and returns the new count: hiding once gives -1, and showing again gives 0.
    return show ? ++C().shown : --C().shown;
}

namespace user_internal {

void SendSetCursor(WORD target, int hit, UINT mouseMessage) {
    if (Wnd* w = Find(target))
        Send(w, WM_SETCURSOR, target,
             MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(mouseMessage)));
}

LRESULT DefSetCursor(Wnd* w, WPARAM wParam, LPARAM lParam) {
    if ((w->style & WS_CHILD) && Find(w->parent) && w->parent != S().desktop) {
        // The parent gets the child's message unchanged, and TRUE from it ends the matter.
        if (SendMessage(H(w->parent), WM_SETCURSOR, wParam, lParam)) return TRUE;
    }
    // Hit codes can be negative: a low word of 0xFFFE has to become -2 to match HTERROR.
    SHORT hit = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
    if (hit == HTCLIENT) {
        // A class without a cursor answers FALSE and leaves the current cursor as it is.
        if (w->cls && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        return FALSE;
    }
    if (hit == HTERROR || hit == HTNOWHERE) return FALSE;
    // The arrow serves all parts that are not a sizing border, such as the caption.
    LPCSTR shape = IDC_ARROW;
    switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            shape = IDC_SIZEWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            shape = IDC_SIZENS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            shape = IDC_SIZENWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            shape = IDC_SIZENESW;
            break;
    }
    SetCursor(LoadCursor(nullptr, shape));
    return TRUE;
}

bool CbtRefuses(int code, WPARAM wParam, LPARAM lParam) {
    // Without a CBT hook nothing is refused; with one, a nonzero answer means no.
    return HasHooks(WH_CBT) && CallHooks(WH_CBT, code, wParam, lParam) != 0;
}

}  // namespace user_internal
