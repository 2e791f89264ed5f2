// Saved window positions and the dialog font (see window_position.h).
#include "foundation/window_position.h"

#include <string>

#include "platform/afx/afx_app.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/profile.h"

namespace {

// Keeps window placement in an INI section and applies it again. Saving writes the current screen
// rectangle entry by entry; restoring reads the same entries with the centred position as default,
// corrects them against the screen and moves the window once. Both must build entry names from the
// key in the same way. Setting the dialog font is independent of this.
constexpr const char* kSection = "Dialog Positions";

int ReadInt(const std::string& entry, int defaultValue) {
    CWinApp* app = AfxGetApp();
    // Uses the application's own INI file, or the system-wide profile when no application object
    // exists.
    return app ? GetPrivateProfileInt(kSection, entry.c_str(), defaultValue, app->m_pszProfileName)
               : GetProfileInt(kSection, entry.c_str(), defaultValue);
}

BOOL WriteInt(const std::string& entry, int value) {
    std::string text = std::to_string(value);
    CWinApp* app = AfxGetApp();
    return app ? WritePrivateProfileString(kSection, entry.c_str(), text.c_str(),
                                           app->m_pszProfileName)
               : WriteProfileString(kSection, entry.c_str(), text.c_str());
}

}  // namespace

BOOL RestoreWindowPosition(CWnd* window, LPCSTR key, BOOL keepSize) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (!ic) return FALSE;
    const int screenWidth = GetDeviceCaps(ic, HORZRES);
    const int screenHeight = GetDeviceCaps(ic, VERTRES);
    DeleteDC(ic);

    RECT r;
    window->GetWindowRect(&r);
    const int windowWidth = r.right - r.left, windowHeight = r.bottom - r.top;
    // A 400 pixel wide window on a 1024 pixel screen gets 312 as its centred left.
    const int cx = (screenWidth - windowWidth) / 2, cy = (screenHeight - windowHeight) / 2;
    const std::string k = key ? key : "";
    int left = ReadInt(k + "Left", cx);
    int top = ReadInt(k + "Top", cy);
    int width = keepSize ? ReadInt(k + "Width", 0) : 0;
    int height = keepSize ? ReadInt(k + "Height", 0) : 0;
    if (left < 0) left = cx;
    if (top < 0) top = cy;
    // Measured with the window's present width, not the saved one: on a 1024 pixel screen with
    // width 400, a left of 700 exceeds 624 and becomes 621.
    if (left > screenWidth - windowWidth) left = screenWidth - windowWidth - 3;
    if (top > screenHeight - windowHeight) top = screenHeight - windowHeight - 3;
    if (keepSize) {
        // Zero stands for a missing entry, so the window keeps its present size.
        if (width == 0) width = windowWidth;
        if (height == 0) height = windowHeight;
        if (width + left > screenWidth) width = windowWidth;
        if (height + top > screenHeight) height = windowHeight;
    }
    window->SetWindowPos(nullptr, left, top, width, height,
                         SWP_NOACTIVATE | SWP_NOZORDER | (keepSize ? 0 : SWP_NOSIZE));
    return TRUE;
}

BOOL SaveWindowPosition(CWnd* window, LPCSTR key, BOOL keepSize) {
    RECT r;
    window->GetWindowRect(&r);
    const std::string k = key ? key : "";
    if (!WriteInt(k + "Left", r.left) || !WriteInt(k + "Top", r.top)) return FALSE;
    if (keepSize &&
        (!WriteInt(k + "Width", r.right - r.left) || !WriteInt(k + "Height", r.bottom - r.top)))
        return FALSE;
    return TRUE;
}

void SetDialogFont(CWnd* window) {
    if (!window || !window->m_hWnd) return;
    // A stock font belongs to the system, so nobody has to keep or delete it.
    WPARAM font = WordFromHandle(GetStockObject(ANSI_VAR_FONT));
    ::SendMessage(window->m_hWnd, WM_SETFONT, font, MAKELPARAM(TRUE, 0));
    for (HWND child = ::GetWindow(window->m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessage(child, WM_SETFONT, font, MAKELPARAM(TRUE, 0));
}
