// Accelerator tables (accel.h). A table handle is the template's place in a list of the tables
// loaded; loading one table twice gives the same handle, and the tables live for the run.
#include "platform/user/accel.h"

#include <vector>

#include "platform/res/templates.h"
#include "platform/user/menu.h"

namespace {

// Keeps the loaded tables in one list and turns key messages into commands. LoadAccelerators hands
// out the place in the list plus one, which keeps the null handle free, and Get reverses that;
// TranslateAccelerator then sends the command of the first entry that Matches accepts.
std::vector<const AcceleratorTemplate*>& Tables() {
    static std::vector<const AcceleratorTemplate*> tables;
    return tables;
}

const AcceleratorTemplate* Get(HACCEL h) {
    WORD w = WordFromHandle(h);
    return w >= 1 && w <= Tables().size() ? Tables()[w - 1] : nullptr;
}

bool Down(int vk) {
    // The high bit tells that the key is down; the low bit is its toggle state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool Matches(const AcceleratorEntry& e, const MSG& msg) {
    bool alt = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR;
    if (e.alt != alt) return false;
    if (e.virtKey) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
        // Shift and Ctrl must agree exactly, so an entry for Ctrl+S does not fire on Ctrl+Shift+S.
        // Character entries skip this test, as the character already reflects those keys.
        return msg.wParam == e.key && e.shift == Down(VK_SHIFT) && e.control == Down(VK_CONTROL);
    }
    if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
    return msg.wParam == e.key;
}

}  // namespace

HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR nameOrId) {
    const AcceleratorTemplate* t = LoadAcceleratorTemplate(inst, nameOrId);
    if (!t) return nullptr;
    auto& tables = Tables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Tables are compared by address: after loading A and B as 1 and 2, loading A again gives
        // 1.
        if (tables[i] == t) return HandleFromWord<HACCEL>(static_cast<WORD>(i + 1));
    }
    tables.push_back(t);
    return HandleFromWord<HACCEL>(static_cast<WORD>(tables.size()));
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
    const AcceleratorTemplate* t = Get(accel);
    if (!t || !msg || !IsWindow(hwnd)) return FALSE;
    for (const auto& e : t->entries) {
        if (!Matches(e, *msg)) continue;
        if (HMENU menu = GetMenu(hwnd)) {
            UINT state = GetMenuState(menu, e.cmd, MF_BYCOMMAND);
            if (state != MENU_NOITEM) {
                SendMessage(hwnd, WM_INITMENU, WordFromHandle(menu), 0);
                // Read again because the window may enable or gray items while handling
                // WM_INITMENU.
                state = GetMenuState(menu, e.cmd, MF_BYCOMMAND);
                // The key still counts as handled, so it is not dispatched as ordinary input.
                if (state != MENU_NOITEM && (state & (MF_GRAYED | MF_DISABLED))) return TRUE;
            }
        }
        SendMessage(hwnd, WM_COMMAND, e.cmd, MAKELPARAM(0, 1));
        return TRUE;
    }
    return FALSE;
}
