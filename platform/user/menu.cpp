// Menus (menu.h): the menu objects and their items, the menu bars of windows, their layout and
// painting, and the modal choosing of an item. Menu handles are 16-bit values of their own
// counter; a pop-up inside another menu is the same object as its handle.
#include "platform/user/menu.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/res/templates.h"
#include "platform/user/dialog_draw.h"
#include "platform/user/user.h"

namespace {

// Keeps menus in a table by 16-bit handle, and links windows to their menu bars and system menus
// by handle too. A click, mnemonic or key on a bar leads through OpenBarItem to RunPopup, which
// reads input from NextMenuInput, calls itself for nested pop-ups and returns a command id; Finish
// then sends the closing messages to the owner. Messages sent on the way let the owner change or
// destroy menus, so the loops look their menu up again by handle. The same layout functions serve
// painting and hit testing, which keeps the two in agreement.
struct Item {
    UINT flags = 0;  // MF_ state and kind bits
    UINT id = 0;
    WORD popup = 0;
    std::string text;
};

struct Menu {
    std::vector<Item> items;
};

// bars and systems hold plain handles, and an entry can outlast the menu it names, so readers
// check it with Get before use.
struct Menus {
    std::unordered_map<WORD, Menu> menus;
    std::unordered_map<WORD, WORD> bars;     // window -> menu bar
    std::unordered_map<WORD, WORD> systems;  // window -> system menu
    // Starts at 1, because 0 is the null handle.
    WORD next = 1;
};

Menus& M() {
    static Menus m;
    return m;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK |
                            MF_HELP | MF_SEPARATOR | MF_POPUP | MF_BITMAP | MF_OWNERDRAW |
                            MF_HILITE;
// Input a modal menu loop reads at most before it gives up: guards against a message that
// regenerates itself forever.
constexpr int kMaxLoopMessages = 10000;

// The pointer stays good while other menus are added, but not once this menu is destroyed.
// Pointers to its items end sooner, whenever the item vector is changed.
Menu* Get(HMENU h) {
    auto found = M().menus.find(WordFromHandle(h));
    return found == M().menus.end() ? nullptr : &found->second;
}
HMENU H(WORD w) {
    return HandleFromWord<HMENU>(w);
}

HMENU NewMenu() {
    // The 16-bit counter wraps after 65535, so 0 and handles still in use are stepped over before
    // one is taken.
    Menus& m = M();
    while (m.menus.count(m.next) || m.next == 0) ++m.next;
    WORD h = m.next++;
    m.menus.emplace(h, Menu{});
    return H(h);
}

// The item at position (MF_BYPOSITION) or with the command (searched into pop-ups); the menu
// holding it comes back in owner.
Item* FindItem(HMENU menu, UINT item, UINT flags, Menu** owner, int depth = 0) {
    Menu* m = Get(menu);
    // The depth limit ends the search if pop-ups refer back to a menu that contains them.
    if (!m || depth > 16) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        return &m->items[item];
    }
    // Commands of this menu are tried before any pop-up is entered, so when an id occurs twice the
    // one in the outer menu is found.
    for (auto& it : m->items) {
        // Pop-ups and separators carry id 0, so they are left out lest a search for command 0 stop
        // at one of them.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner) *owner = m;
            return &it;
        }
    }
    for (auto& it : m->items) {
        if (it.flags & MF_POPUP) {
            if (Item* found = FindItem(H(it.popup), item, flags, owner, depth + 1)) return found;
        }
    }
    return nullptr;
}

// newItem is a pop-up's handle with MF_POPUP and a command id otherwise. The mask drops bits such
// as MF_BYPOSITION, which tell how to find an item and are not part of its state.
Item MakeItem(UINT flags, UINT newItem, LPCSTR text) {
    Item it;
    it.flags = flags & kStateBits;
    if (flags & MF_POPUP) {
        it.popup = static_cast<WORD>(newItem);
    } else {
        it.id = newItem;
    }
    // For separators, bitmaps and owner-drawn items the last argument need not point to a string,
    // so it is not read.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
    if (flags & MF_SEPARATOR) it.id = 0;
    return it;
}

void DestroyTree(WORD h, int depth) {
    auto found = M().menus.find(h);
    if (found == M().menus.end() || depth > 16) return;
    // The pop-up handles are copied out first, since erasing the menu destroys its items.
    std::vector<WORD> popups;
    for (const auto& it : found->second.items) {
        if (it.flags & MF_POPUP) popups.push_back(it.popup);
    }
    // Erasing before the recursion means a pop-up that refers back to this menu finds it gone and
    // stops there.
    M().menus.erase(found);
    for (WORD p : popups) DestroyTree(p, depth + 1);
}

// Builds live menus from a template, working from the inside out: AppendMenu refuses a pop-up
// handle that is not in the table, so the nested menu is made first.
HMENU FromTemplate(const std::vector<MenuItemTemplate>& items, bool popup) {
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const auto& t : items) {
        UINT flags = (t.checked ? MF_CHECKED : 0) | (t.grayed ? MF_GRAYED : 0) |
                     (t.inactive ? MF_DISABLED : 0) | (t.menuBreak ? MF_MENUBREAK : 0) |
                     (t.help ? MF_HELP : 0);
        if (t.separator) {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else if (t.isPopup) {
            HMENU sub = FromTemplate(t.popup, true);
            AppendMenu(menu, flags | MF_POPUP, WordFromHandle(sub), t.text.c_str());
        } else {
            AppendMenu(menu, flags, t.id, t.text.c_str());
        }
    }
    return menu;
}

// The text as drawn: without the & marks, up to a tab.
std::string Shown(const std::string& text) {
    // &Open followed by a tab and a key name gives Open, and A&&B gives A&B, because the character
    // after a mark is copied as it is. A lone & at the very end stays.
    std::string out;
    for (std::size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The character after the first single &, or 0 if there is none. A doubled & is skipped as a pair,
// so Save && E&xit gives x.
char Mnemonic(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') return text[i + 1];
            ++i;
        }
    }
    return 0;
}

// Measures in the system font, the one PaintPopup and PaintMenuBar draw with, so the laid out
// widths fit the drawn text.
int TextWidth(const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    std::string shown = Shown(text);
    int width = LOWORD(GetTextExtent(dc, shown.c_str(), static_cast<int>(shown.size())));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return width;
}

// A bar item's width: its text with a character's room on each side.
constexpr int kBarItemPadding = 8;

// Lays out the bar: each item's rectangle relative to the bar's top-left.
std::vector<RECT> LayOutBar(const Menu& m, int width) {
    // Places items from left to right and wraps to a new row when one does not fit. With three
    // items 46 wide and a width of 100, the third would end at 138 and starts the second row.
    std::vector<RECT> rects;
    int line = GetSystemMetrics(SM_CYMENU);
    int x = 0, y = 0;
    for (const auto& it : m.items) {
        int w = TextWidth(it.text) + 2 * kBarItemPadding;
        // A break flag on the first item is ignored, as it would leave an empty row above it.
        bool breakBefore = (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) && !rects.empty();
        // The test on x lets an item wider than the bar stand alone on a row instead of wrapping
        // again.
        if (breakBefore || (x > 0 && x + w > width)) {
            x = 0;
            y += line;
        }
        rects.push_back(RECT{x, y, x + w, y + line});
        x += w;
    }
    return rects;
}

// The bar's top-left in window coordinates: inside the frame, under the caption.
POINT BarOrigin(HWND hwnd) {
    // Adjusting an empty rectangle yields the frame's thickness as negative left and top: -4 and
    // -23 give the origin (4, 23). FALSE leaves the menu out, since its own height must not move
    // its origin.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
    return POINT{-r.left, -r.top};
}

int BarWidth(HWND hwnd) {
    RECT w;
    GetWindowRect(hwnd, &w);
    // The adjusted empty rectangle is as wide as both side borders together, so a window of 300
    // with borders of 4 leaves 292.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
    return (w.right - w.left) - (r.right - r.left);
}

void SendSelect(HWND owner, HMENU menu, const Item* it, UINT extra) {
    if (!it) {
        // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed.
        SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
        return;
    }
    // wParam names a pop-up by its handle and a command by its id; the flags in lParam tell the
    // receiver which one it has.
    WPARAM w = (it->flags & MF_POPUP) ? it->popup : it->id;
    SendMessage(owner, WM_MENUSELECT, w,
                MAKELPARAM(static_cast<WORD>((it->flags & kStateBits) | MF_HILITE | extra),
                           WordFromHandle(menu)));
}

bool Choosable(const Item& it) {
    return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// Steps from item to item with wrap-around and passes over separators alone; greyed items can be
// highlighted but not chosen. Starting at -1 with step 1 gives item 0 first. Returns -1 if there
// are only separators or no items.
int NextSelectable(const Menu& m, int from, int step) {
    int n = static_cast<int>(m.items.size());
    for (int k = 1; k <= n; ++k) {
        // The second modulo handles negative remainders: from 0 with step -1 and 4 items, -1
        // becomes 3.
        int i = ((from + step * k) % n + n) % n;
        if (!(m.items[i].flags & MF_SEPARATOR)) return i;
    }
    return -1;
}

// The first item with a matching mnemonic wins, ignoring case. Greyed items match too, and the
// caller's Choosable test turns them down.
int ByMnemonic(const Menu& m, char ch) {
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        char c = Mnemonic(m.items[i].text);
        if (c && AnsiEqualNoCase(std::string(1, c), std::string(1, ch))) return static_cast<int>(i);
    }
    return -1;
}

// Rectangles of a pop-up's items at (x, y) in screen coordinates.
std::vector<RECT> LayOutPopup(const Menu& m, int x, int y) {
    // Gives one rectangle per item in item order, so an index into the result is an item index.
    // The width is that of the widest text plus 32, and separators take half a line.
    int width = 0;
    for (const auto& it : m.items) width = std::max(width, TextWidth(it.text));
    width += 4 * kBarItemPadding;
    int line = GetSystemMetrics(SM_CYMENU);
    std::vector<RECT> rects;
    for (const auto& it : m.items) {
        int h = (it.flags & MF_SEPARATOR) ? line / 2 : line;
        rects.push_back(RECT{x, y, x + width, y + h});
        y += h;
    }
    return rects;
}

// The chain of pop-ups from menu down to the one holding the choosable command id, each with its
// position in its parent; empty when no such item is there.
bool PathTo(HMENU menu, UINT id, std::vector<std::pair<WORD, int>>& path, int depth = 0) {
    Menu* m = Get(menu);
    if (!m || depth > 16) return false;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.flags & MF_POPUP) {
            // A greyed pop-up cannot be opened, so commands below it count as unreachable.
            if (it.flags & (MF_GRAYED | MF_DISABLED)) continue;
            // Added before the descent and taken off again when it fails, so on success path holds
            // just the chain that leads to the item.
            path.emplace_back(it.popup, static_cast<int>(i));
            if (PathTo(H(it.popup), id, path, depth + 1)) return true;
            path.pop_back();
        } else if (it.id == id && Choosable(it)) {
            return true;
        }
    }
    return false;
}

// A pop-up a person works (User::WorksWindows) is a window of the layer's menu class, shown at
// the pop-up's place with its items drawn and the current one highlighted; it never takes the
// activation, and it holds the mouse capture while it is the innermost one open.
#define WC_MENU "#32768"

struct ShownPopup {
    HMENU menu = nullptr;
    POINT at{};  // where LayOutPopup places the items (screen coordinates)
    int current = -1;
};

controls::StateTable<ShownPopup>& ShownPopups() {
    static controls::StateTable<ShownPopup> table;
    return table;
}

void PaintPopup(HWND hwnd, HDC hdc) {
    ShownPopup* p = ShownPopups().Get(hwnd);
    // The menu can be destroyed while its window is open; then the empty box is painted and
    // nothing more.
    Menu* m = p ? Get(p->menu) : nullptr;
    RECT client;
    GetClientRect(hwnd, &client);
    controls::FillSolid(hdc, client, GetSysColor(COLOR_MENU));
    controls::Frame(hdc, client, GetSysColor(COLOR_WINDOWFRAME));
    if (!m) return;
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    // The layout is in screen coordinates, as in the hit test, and each rectangle is then moved by
    // the client origin.
    std::vector<RECT> rects = LayOutPopup(*m, p->at.x, p->at.y);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Item& it = m->items[i];
        RECT r = rects[i];
        OffsetRect(&r, -origin.x, -origin.y);
        if (it.flags & MF_SEPARATOR) {
            int y = (r.top + r.bottom) / 2;
            controls::HLine(hdc, r.left, r.right, y, GetSysColor(COLOR_MENUTEXT));
            continue;
        }
        bool current = static_cast<int>(i) == p->current;
        if (current) controls::FillSolid(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
        // Grey takes precedence over the highlight colour, so a disabled look remains on the
        // current item.
        COLORREF text = (it.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                        : current              ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                               : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(hdc, text);
        std::size_t tab = it.text.find('\t');
        std::string label = it.text.substr(0, tab);
        RECT left = r;
        // The margin of 16 pixels leaves room for the check mark, which starts 3 pixels in.
        left.left += 2 * kBarItemPadding;
        DrawText(hdc, label.c_str(), static_cast<int>(label.size()), &left,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (tab != std::string::npos) {
            // The part after the tab is the shortcut, set flush right. DT_NOPREFIX makes an & in
            // it appear as itself.
            std::string keys = it.text.substr(tab + 1);
            RECT right = r;
            right.right -= kBarItemPadding;
            DrawText(hdc, keys.c_str(), static_cast<int>(keys.size()), &right,
                     DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (it.flags & MF_CHECKED) {
            // A check mark in the left margin.
            int x = r.left + 3, y = (r.top + r.bottom) / 2;
            // Three columns step down and five step up from there, which makes the two strokes of
            // the mark.
            for (int k = 0; k < 3; ++k) controls::VLine(hdc, x + k, y + k - 1, y + k + 1, text);
            for (int k = 0; k < 5; ++k) controls::VLine(hdc, x + 3 + k, y + 1 - k, y + 3 - k, text);
        }
        if (it.flags & MF_POPUP) {
            // The arrow of a cascading pop-up at the right.
            int x = r.right - kBarItemPadding, y = (r.top + r.bottom) / 2;
            // Four columns with spans of 7, 5, 3 and 1 form a triangle that points right.
            for (int k = 0; k < 4; ++k) controls::VLine(hdc, x + k, y - 3 + k, y + 4 - k, text);
        }
    }
    SelectObject(hdc, oldFont);
}

LRESULT MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEACTIVATE:
            // Keeps the owner window active while the pop-up is clicked.
            return MA_NOACTIVATE;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_ERASEBKGND:
            // PaintPopup fills the whole client area, so erasing beforehand would just add
            // flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            PaintPopup(hwnd, hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCDESTROY:
            ShownPopups().Erase(hwnd);
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The window of an open pop-up while a person works it; gone with the pop-up's loop.
class PopupWindow {
public:
    PopupWindow(HWND owner, HMENU menu, POINT at) : owner_(owner), menu_(menu), at_(at) {}
    // Gives up the capture before destroying the window, then returns it to the former holder. For
    // a nested pop-up that is the window of the outer one; the IsWindow test covers a holder
    // destroyed while the menu was open.
    ~PopupWindow() {
        if (hwnd_ && IsWindow(hwnd_)) {
            if (GetCapture() == hwnd_) ReleaseCapture();
            DestroyWindow(hwnd_);
        }
        if (previousCapture_ && IsWindow(previousCapture_)) SetCapture(previousCapture_);
    }
    // Copying is ruled out because the destructor owns the window; two copies would both try to
    // destroy it and restore the capture.
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;

    HWND Hwnd() const { return hwnd_; }
    bool Shown() const { return hwnd_ != nullptr; }

    // Creates the window on the first call and does nothing on later ones, so the loop can call it
    // each time it is about to wait.
    void Show(int current) {
        if (hwnd_) return;
        Menu* m = Get(menu_);
        if (!m) return;
        controls::RegisterLayerClass(WC_MENU, MenuWndProc, CS_SAVEBITS);
        std::vector<RECT> rects = LayOutPopup(*m, at_.x, at_.y);
        int width = rects.empty() ? 2 * kBarItemPadding : rects.front().right - rects.front().left;
        int height = rects.empty() ? 0 : rects.back().bottom - rects.front().top;
        // One pixel larger on each side than the items, for the frame. The window is created
        // hidden, so its state can be filled in before the first paint.
        hwnd_ = CreateWindowEx(WS_EX_TOPMOST, WC_MENU, "", WS_POPUP, at_.x - 1, at_.y - 1,
                               width + 2, height + 2, owner_, nullptr, nullptr, nullptr);
        if (!hwnd_) return;
        ShownPopup* p = ShownPopups().Create(hwnd_);
        p->menu = menu_;
        p->at = at_;
        p->current = current;
        // Shows the window on top without activating it, so the owner keeps the activation.
        SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // Read before SetCapture replaces it, since the destructor needs the former holder.
        previousCapture_ = GetCapture();
        SetCapture(hwnd_);
    }

    // Before the window exists there is nothing to update; Show receives the current item when it
    // is created.
    void Select(int current) {
        ShownPopup* p = hwnd_ ? ShownPopups().Get(hwnd_) : nullptr;
        if (!p || p->current == current) return;
        p->current = current;
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

private:
    HWND owner_;
    HMENU menu_;
    POINT at_;
    HWND hwnd_ = nullptr;
    HWND previousCapture_ = nullptr;
};

// The next input of a menu's loop: what is queued, at most kMaxLoopMessages in a row; when
// nothing is and a person works the windows, the pop-up (if any) is shown and the loop waits for
// the person, the owner hearing WM_ENTERIDLE first. False when the input ran out (or the program
// is quitting: WM_QUIT is posted again for the loop outside).
bool NextMenuInput(MSG& msg, int& taken, HWND owner, PopupWindow* popup, int current) {
    // Counts consecutive queued messages. At the limit the queue is left as it is and the loop
    // falls through to waiting or giving up.
    if (taken < kMaxLoopMessages && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++taken;
        return true;
    }
    // Nobody is there to supply more input, so waiting could block for good; the caller settles
    // the menu instead.
    if (!GetUser()->WorksWindows()) return false;
    // Shown before WM_ENTERIDLE, which passes the pop-up's window handle to the owner.
    if (popup) popup->Show(current);
    SendMessage(owner, WM_ENTERIDLE, MSGF_MENU,
                MAKELPARAM(popup ? WordFromHwnd(popup->Hwnd()) : 0, 0));
    for (;;) {
        // GetMessage returns 0 for WM_QUIT and has removed it from the queue, so it is posted
        // again or the program's main loop would miss it.
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        // A message filter hook that returns nonzero has used up the message, so the next one is
        // fetched.
        if (!CallMsgFilter(&msg, MSGF_MENU)) break;
    }
    // A wait breaks the run of queued messages, so the count starts afresh and a long session at
    // the menu does not reach the limit.
    taken = 0;
    return true;
}

// The queued input left the pop-up open: the person chooses (or closes it). A choice in a
// pop-up below opens that pop-up first, as the person's way to it would.
UINT AskUser(HWND owner, HMENU popup) {
    UINT id = GetUser()->AskMenu(owner, popup);
    if (!id) return 0;
    std::vector<std::pair<WORD, int>> path;
    // The answer counts only if it can be reached through enabled pop-ups and is itself choosable.
    if (!PathTo(popup, id, path)) return 0;
    // Sent from the outermost pop-up inwards, the order in which they would open.
    for (const auto& [sub, position] : path)
        SendMessage(owner, WM_INITMENUPOPUP, sub, MAKELPARAM(static_cast<WORD>(position), FALSE));
    HMENU holder = path.empty() ? popup : H(path.back().first);
    // Looked up after the messages above, since their handlers may have changed or destroyed the
    // menu.
    if (Menu* m = Get(holder)) {
        for (const Item& it : m->items)
            if (!(it.flags & MF_POPUP) && it.id == id) SendSelect(owner, holder, &it, 0);
    }
    return id;
}

// The modal loop of an open pop-up: reads queued input until an item is chosen (its command id),
// the menu is cancelled or the input runs out (0).
UINT RunPopup(HWND owner, HMENU popup, POINT at, bool keyboard, int depth) {
    Menu* m = Get(popup);
    if (!m || depth > 16) return 0;
    int current = -1;
    // Its destructor removes the pop-up window on every return from this function.
    PopupWindow window(owner, popup, at);
    auto select = [&](int i) {
        current = i;
        window.Select(i);
        Menu* mm = Get(popup);
        if (mm && i >= 0) SendSelect(owner, popup, &mm->items[i], 0);
    };
    // A menu opened from the keyboard starts with its first item highlighted; opened with the
    // mouse, it starts with none.
    if (keyboard) {
        int first = NextSelectable(*m, -1, 1);
        if (first >= 0) select(first);
    }
    auto choose = [&](int i) -> UINT {
        Menu* mm = Get(popup);
        if (!mm || i < 0) return 0;
        // A copy, because the WM_INITMENUPOPUP handler below may change the items and leave a
        // reference dangling.
        Item it = mm->items[i];
        if (it.flags & MF_POPUP) {
            if (it.flags & (MF_GRAYED | MF_DISABLED)) return 0;
            // Lets the owner check, grey or add items before the nested pop-up is laid out.
            SendMessage(owner, WM_INITMENUPOPUP, it.popup, MAKELPARAM(static_cast<WORD>(i), FALSE));
            std::vector<RECT> rects = LayOutPopup(*mm, at.x, at.y);
            // Opens at the item's right edge, level with its top. The result is passed on as this
            // loop's own, so cancelling the nested pop-up ends the outer one too.
            return RunPopup(owner, H(it.popup), POINT{rects[i].right, rects[i].top}, true,
                            depth + 1);
        }
        return Choosable(it) ? it.id : 0;
    };
    auto hitAt = [&](POINT pt) {
        std::vector<RECT> rects = LayOutPopup(*Get(popup), at.x, at.y);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (PtInRect(&rects[i], pt)) return static_cast<int>(i);
        }
        return -1;
    };
    MSG msg;
    int taken = 0;
    while (NextMenuInput(msg, taken, owner, &window, current)) {
        // The messages handled in the previous turn may have destroyed the menu, so the old
        // pointer is not reused.
        m = Get(popup);
        if (!m) return 0;
        // A person's pointer moving over the items highlights the one under it.
        if (msg.message == WM_MOUSEMOVE && window.Shown()) {
            // msg.pt is in screen coordinates, like the rectangles it is tested against.
            int hit = hitAt(msg.pt);
            // Moves within the current item are ignored, so the owner does not get WM_MENUSELECT
            // for each pixel.
            if (hit >= 0 && hit != current && !(m->items[hit].flags & MF_SEPARATOR)) select(hit);
            continue;
        }
        switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (msg.wParam == VK_ESCAPE) return 0;
                if (msg.wParam == VK_DOWN || msg.wParam == VK_UP) {
                    int i = NextSelectable(*m, current, msg.wParam == VK_DOWN ? 1 : -1);
                    if (i >= 0) select(i);
                } else if (msg.wParam == VK_RETURN) {
                    // Enter with nothing highlighted closes the menu without a command.
                    if (current < 0) return 0;
                    return choose(current);
                } else {
                    // Turns the key into a character message, which a later turn of the loop
                    // matches against the mnemonics.
                    TranslateMessage(&msg);
                }
                break;
            case WM_CHAR:
            case WM_SYSCHAR: {
                int i = ByMnemonic(*m, static_cast<char>(msg.wParam));
                if (i >= 0) {
                    select(i);
                    return choose(i);
                }
                break;
            }
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONUP: {
                int hit = hitAt(msg.pt);
                if (hit < 0) {
                    // A press outside the items cancels the menu, while a release outside is
                    // ignored, so letting go of the button over the bar after opening leaves the
                    // pop-up open.
                    if (msg.message == WM_LBUTTONDOWN) return 0;
                    break;
                }
                // Pressing highlights and releasing chooses, so the user can still slide to
                // another item in between.
                if (msg.message == WM_LBUTTONDOWN) {
                    select(hit);
                    break;
                }
                select(hit);
                return choose(hit);
            }
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_MOUSEMOVE:
            case WM_RBUTTONDOWN:
                break;
            default:
                // Timers, paints and other messages go to their windows, which keeps the rest of
                // the program alive during the modal loop.
                DispatchMessage(&msg);
        }
    }
    // Reached when no more input came: the choice is asked for through AskUser.
    return AskUser(owner, popup);
}

// Ends a menu: the closing WM_MENUSELECT, then the command (WM_SYSCOMMAND from the system menu).
BOOL Finish(HWND owner, UINT id, bool system = false) {
    SendSelect(owner, nullptr, nullptr, 0);
    // An id of 0 stands for no choice, so no command is sent and the result is FALSE.
    if (id) SendMessage(owner, system ? WM_SYSCOMMAND : WM_COMMAND, id, 0);
    return id != 0;
}

// Opens bar item index of hwnd's menu (after WM_INITMENU) and runs it; selected: the item is
// highlighted already (WM_MENUSELECT sent).
BOOL OpenBarItem(HWND hwnd, HMENU bar, int index, bool keyboard, bool selected = false) {
    Menu* m = Get(bar);
    // Goes through Finish even on a bad index, because callers have sent WM_INITMENU and the owner
    // expects the closing WM_MENUSELECT.
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return Finish(hwnd, 0);
    Item it = m->items[index];
    if (!selected) SendSelect(hwnd, bar, &it, keyboard ? 0 : MF_MOUSESELECT);
    // A plain command on the bar runs at once without a pop-up; a greyed one closes the menu with
    // no command.
    if (!(it.flags & MF_POPUP)) return Finish(hwnd, Choosable(it) ? it.id : 0);
    if (it.flags & (MF_GRAYED | MF_DISABLED)) return Finish(hwnd, 0);
    SendMessage(hwnd, WM_INITMENUPOPUP, it.popup, MAKELPARAM(static_cast<WORD>(index), FALSE));
    RECT r{};
    // Fetched after WM_INITMENUPOPUP, whose handler may have changed the bar. The rectangle is
    // relative to the window, so the window's position is added to place the pop-up under the
    // item.
    GetMenuItemRectInBar(hwnd, index, &r);
    RECT w;
    GetWindowRect(hwnd, &w);
    UINT id = RunPopup(hwnd, H(it.popup), POINT{w.left + r.left, w.top + r.bottom}, keyboard, 0);
    return Finish(hwnd, id);
}

}  // namespace

HMENU CreateMenu() {
    return NewMenu();
}
// The same kind of object as CreateMenu gives; what makes a menu a pop-up is the MF_POPUP flag of
// the item that holds it.
HMENU CreatePopupMenu() {
    return NewMenu();
}

// Takes nested pop-ups along. A window that used the menu as its bar keeps its entry, and GetMenu
// then reports null for it.
BOOL DestroyMenu(HMENU menu) {
    if (!Get(menu)) return FALSE;
    DestroyTree(WordFromHandle(menu), 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return Get(menu) != nullptr;
}

// Builds a new menu on each call, so changing one copy does not touch the template or other
// copies.
HMENU LoadMenu(HINSTANCE inst, LPCSTR nameOrId) {
    const MenuTemplate* t = LoadMenuTemplate(inst, nameOrId);
    return t ? FromTemplate(t->items, false) : nullptr;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT newItem, LPCSTR text) {
    Menu* m = Get(menu);
    // A pop-up must be a live menu before it can be attached, which rules out handles of destroyed
    // ones.
    if (!m || ((flags & MF_POPUP) && !Get(H(static_cast<WORD>(newItem))))) return FALSE;
    m->items.push_back(MakeItem(flags, newItem, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR text) {
    Menu* m = Get(menu);
    if (!m || ((flags & MF_POPUP) && !Get(H(static_cast<WORD>(newItem))))) return FALSE;
    std::size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m->items.size()) at = position;  // past the end (-1 included): appended
    } else {
        Menu* owner = nullptr;
        Item* before = FindItem(menu, position, MF_BYCOMMAND, &owner);
        if (!before) return FALSE;
        // By command, the item may sit in a nested pop-up; the new item then goes in front of it
        // there and not into the menu passed in.
        m = owner;
        at = static_cast<std::size_t>(before - m->items.data());
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at),
                    MakeItem(flags, newItem, text));
    return TRUE;
}

// Replaces the item as a whole, so a check or grey state not repeated in flags is lost.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR text) {
    Item* it = FindItem(menu, position, flags, nullptr);
    if (!it || ((flags & MF_POPUP) && !Get(H(static_cast<WORD>(newItem))))) return FALSE;
    *it = MakeItem(flags, newItem, text);
    return TRUE;
}

// Takes the item out but leaves its pop-up alive for use elsewhere; DeleteMenu destroys the pop-up
// as well.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    Item* it = FindItem(menu, position, flags, &owner);
    if (!it) return FALSE;
    owner->items.erase(owner->items.begin() + (it - owner->items.data()));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Item* it = FindItem(menu, position, flags, nullptr);
    if (!it) return FALSE;
    // Read before RemoveMenu, after which the item pointer is no longer valid.
    WORD popup = (it->flags & MF_POPUP) ? it->popup : 0;
    RemoveMenu(menu, position, flags);
    if (popup) DestroyTree(popup, 0);
    return TRUE;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Item* it = FindItem(menu, item, flags, nullptr);
    if (!it) return MENU_NOITEM;
    UINT previous = it->flags & MF_CHECKED;
    // Replaces the check bit alone, so greying and other flags survive; without MF_CHECKED in
    // flags the mark is cleared.
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Item* it = FindItem(menu, item, flags, nullptr);
    if (!it) return MENU_NOITEM;
    UINT previous = it->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared first, so flags with neither of them enable the item.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Item* it = FindItem(menu, item, flags, nullptr);
    if (!it) return MENU_NOITEM;
    UINT state = it->flags & kStateBits;
    if (it->flags & MF_POPUP) {
        Menu* sub = Get(H(it->popup));
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // For a pop-up the low byte holds its flags and the next one the number of items in it: 5
        // items add 0x0500.
        return static_cast<UINT>((state & 0xFF) | (count << 8));
    }
    return state;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = Get(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return 0xFFFF;
    const Item& it = m->items[position];
    return (it.flags & MF_POPUP) ? 0xFFFF : it.id;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = Get(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = Get(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
    const Item& it = m->items[position];
    return (it.flags & MF_POPUP) ? H(it.popup) : nullptr;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags) {
    Item* it = FindItem(menu, item, flags, nullptr);
    if (!it || !buffer || max <= 0) return 0;
    // Leaves room for the terminator: with max 5, Copy it is cut to Copy and 4 is returned. The
    // text keeps its & marks and tab.
    int n = std::min(static_cast<int>(it->text.size()), max - 1);
    std::memcpy(buffer, it->text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    // A child window has no menu bar, so the call fails for one.
    if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return FALSE;
    if (menu && !Get(menu)) return FALSE;
    if (menu)
        M().bars[WordFromHandle(hwnd)] = WordFromHandle(menu);
    else
        M().bars.erase(WordFromHandle(hwnd));
    // SWP_FRAMECHANGED has the frame calculated again, since adding or removing a bar changes the
    // space left for the client area.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        // Window handles can be reused, so the entry is dropped lest a later window inherit this
        // bar.
        M().bars.erase(WordFromHandle(hwnd));
        return nullptr;
    }
    auto found = M().bars.find(WordFromHandle(hwnd));
    if (found == M().bars.end() || !Get(H(found->second))) return nullptr;
    return H(found->second);
}

// Recalculates the frame as well as repainting it, because changed items can alter the number of
// rows.
void DrawMenuBar(HWND hwnd) {
    if (!GetMenu(hwnd)) return;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Made when first asked for and then kept for the window. With revert set, the old menu is
// destroyed, a standard one takes its place and the result is null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) return nullptr;
    WORD h = WordFromHandle(hwnd);
    auto found = M().systems.find(h);
    if (found != M().systems.end() && Get(H(found->second))) {
        if (!revert) return H(found->second);
        DestroyTree(found->second, 0);
    }
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    M().systems[h] = WordFromHandle(menu);
    return revert ? nullptr : menu;
}

int MenuBarHeight(HMENU menu, int width) {
    Menu* m = Get(menu);
    if (!m) return 0;
    // A bar without items still takes one line; it also has no last rectangle to read below.
    if (m->items.empty()) return GetSystemMetrics(SM_CYMENU);
    // Rows go downwards, so the last item's bottom is the height of the whole bar.
    return LayOutBar(*m, width).back().bottom;
}

int GetMenuBarHeight(HWND hwnd) {
    HMENU menu = GetMenu(hwnd);
    return menu ? MenuBarHeight(menu, BarWidth(hwnd)) : 0;
}

// The result is relative to the window's top-left corner, frame included, not to the client area
// or the screen.
BOOL GetMenuItemRectInBar(HWND hwnd, int position, RECT* rect) {
    Menu* m = Get(GetMenu(hwnd));
    if (!m || !rect || position < 0 || position >= static_cast<int>(m->items.size())) return FALSE;
    RECT r = LayOutBar(*m, BarWidth(hwnd))[position];
    POINT o = BarOrigin(hwnd);
    OffsetRect(&r, o.x, o.y);
    *rect = r;
    return TRUE;
}

// The flags, the reserved value and the rectangle are not used. Nothing is highlighted at first,
// and the result is TRUE only when a command was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*) {
    if (!Get(menu) || !IsWindow(owner)) return FALSE;
    SendMessage(owner, WM_INITMENUPOPUP, WordFromHandle(menu), MAKELPARAM(0, FALSE));
    UINT id = RunPopup(owner, menu, POINT{x, y}, false, 0);
    return Finish(owner, id);
}

BOOL SystemMenuOpen(HWND hwnd) {
    if (!IsWindow(hwnd) || !(GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU)) return FALSE;
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    SendMessage(hwnd, WM_INITMENU, WordFromHandle(sys), 0);
    // TRUE in the high word tells the owner that this is the system menu.
    SendMessage(hwnd, WM_INITMENUPOPUP, WordFromHandle(sys), MAKELPARAM(0, TRUE));
    RECT w;
    GetWindowRect(hwnd, &w);
    RECT frame{0, 0, 0, 0};
    // WS_CAPTION is masked out so that the border alone is measured, and the caption height is
    // added next: a border of 4 and a caption of 20 put the menu 23 pixels below the window's top.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & ~WS_CAPTION,
                       FALSE, static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
    POINT at{w.left - frame.left, w.top - frame.top + GetSystemMetrics(SM_CYCAPTION) - 1};
    UINT id = RunPopup(hwnd, sys, at, true, 0);
    return Finish(hwnd, id, true);
}

// Records the bar without recalculating the frame, which SetMenu does.
void AttachMenuBar(HWND hwnd, HMENU menu) {
    if (Get(menu)) M().bars[WordFromHandle(hwnd)] = WordFromHandle(menu);
}

void ReleaseWindowMenus(HWND hwnd) {
    WORD h = WordFromHandle(hwnd);
    for (auto* table : {&M().bars, &M().systems}) {
        auto found = table->find(h);
        if (found == table->end()) continue;
        // Copied before the entry is erased, as erasing invalidates the iterator.
        WORD menu = found->second;
        table->erase(found);
        // The program may have destroyed the menu itself already, so the handle is checked first.
        if (Get(H(menu))) DestroyMenu(H(menu));
    }
}

BOOL MenuBarClick(HWND hwnd, POINT pt) {
    HMENU bar = GetMenu(hwnd);
    Menu* m = Get(bar);
    if (!m) return FALSE;
    RECT w;
    GetWindowRect(hwnd, &w);
    // The click is in screen coordinates and the item rectangles are relative to the window.
    POINT local{pt.x - w.left, pt.y - w.top};
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
        RECT r;
        if (GetMenuItemRectInBar(hwnd, i, &r) && PtInRect(&r, local)) {
            SendMessage(hwnd, WM_INITMENU, WordFromHandle(bar), 0);
            OpenBarItem(hwnd, bar, i, false);
            // TRUE means the click landed on the bar, whether or not a command came of it.
            return TRUE;
        }
    }
    return FALSE;
}

BOOL MenuBarMnemonic(HWND hwnd, char ch) {
    HMENU bar = GetMenu(hwnd);
    Menu* m = Get(bar);
    if (!m) return FALSE;
    int i = ByMnemonic(*m, ch);
    // No message has been sent yet, so an unknown letter leaves the owner undisturbed.
    if (i < 0) return FALSE;
    SendMessage(hwnd, WM_INITMENU, WordFromHandle(bar), 0);
    OpenBarItem(hwnd, bar, i, true);
    return TRUE;
}

BOOL MenuBarKeyboard(HWND hwnd) {
    HMENU bar = GetMenu(hwnd);
    Menu* m = Get(bar);
    if (!m || m->items.empty()) return FALSE;
    SendMessage(hwnd, WM_INITMENU, WordFromHandle(bar), 0);
    int current = 0;
    SendSelect(hwnd, bar, &m->items[0], 0);
    MSG msg;
    int taken = 0;
    // No pop-up is open in this loop, so none is passed to be shown while waiting.
    while (NextMenuInput(msg, taken, hwnd, nullptr, -1)) {
        m = Get(bar);
        if (!m) break;
        int count = static_cast<int>(m->items.size());
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            if (msg.wParam == VK_ESCAPE) break;
            if (msg.wParam == VK_RIGHT || msg.wParam == VK_LEFT) {
                // Left is a step of count - 1 forward, which avoids a negative remainder: from 0
                // with 4 items it reaches 3.
                current = (current + (msg.wParam == VK_RIGHT ? 1 : count - 1)) % count;
                SendSelect(hwnd, bar, &m->items[current], 0);
            } else if (msg.wParam == VK_RETURN || msg.wParam == VK_DOWN) {
                // The item was announced when it became current, so the last argument keeps
                // OpenBarItem from sending WM_MENUSELECT twice.
                return OpenBarItem(hwnd, bar, current, true, true);
            } else {
                // Produces the character message that the branch below matches against the bar's
                // mnemonics.
                TranslateMessage(&msg);
            }
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            int i = ByMnemonic(*m, static_cast<char>(msg.wParam));
            if (i >= 0) return OpenBarItem(hwnd, bar, i, true);
        } else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP &&
                   msg.message != WM_MOUSEMOVE) {
            DispatchMessage(&msg);
        }
    }
    // Escape, a destroyed menu and exhausted input end here; the owner hears that the menu closed
    // and gets no command.
    Finish(hwnd, 0);
    return TRUE;
}

// Draws in window coordinates, so hdc has to be a DC for the whole window and not for its client
// area.
void PaintMenuBar(HWND hwnd, HDC hdc) {
    Menu* m = Get(GetMenu(hwnd));
    if (!m) return;
    POINT o = BarOrigin(hwnd);
    int height = GetMenuBarHeight(hwnd);
    RECT bar{o.x, o.y, o.x + BarWidth(hwnd), o.y + height};
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(hdc, &bar, back);
    DeleteObject(back);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
        RECT r;
        GetMenuItemRectInBar(hwnd, i, &r);
        const Item& it = m->items[i];
        SetTextColor(hdc, GetSysColor((it.flags & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        // Takes the text with its & marks, which DrawText turns into underlined letters.
        DrawText(hdc, it.text.c_str(), static_cast<int>(it.text.size()), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(hdc, oldFont);
    // The line under the bar, in the window frame colour.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    HPEN oldPen = SelectObject(hdc, pen);
    // Uses the lowest pixel row of the bar itself, so the line stays clear of the client area
    // below.
    MoveTo(hdc, bar.left, bar.bottom - 1);
    LineTo(hdc, bar.right, bar.bottom - 1);
    // The old pen goes back first, because a pen still selected into a DC must not be deleted.
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
}
