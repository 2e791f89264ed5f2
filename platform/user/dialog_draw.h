// Drawing and notification helpers of the standard controls (never included outside
// platform/user): the classic 3-D frames, the control's font, WM_CTLCOLOR and WM_COMMAND to the
// parent, and a per-window state table that frees the state at WM_NCDESTROY.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/user/dialog_common.h"

namespace controls {

// WM_COMMAND(id, MAKELPARAM(hwnd, code)) to the parent, returned before the caller goes on.
void Notify(HWND hwnd, WORD code);
// Asks the parent for the control's colours (WM_CTLCOLOR); answers the brush to erase with.
HBRUSH ControlColor(HWND hwnd, HDC hdc, WORD kind);
// The font a control draws with: WM_SETFONT's, else the system font.
HFONT FontOf(HFONT set);
// Lines of one pixel.
void HLine(HDC hdc, int x1, int x2, int y, COLORREF color);
void VLine(HDC hdc, int x, int y1, int y2, COLORREF color);
void FillSolid(HDC hdc, const RECT& r, COLORREF color);
void Frame(HDC hdc, const RECT& r, COLORREF color);
// A raised (or sunken) bevel of the given depth inside r.
void Bevel(HDC hdc, const RECT& r, int depth, bool sunken);
// Registers a layer class (kept across ResetWindowManager).
void RegisterLayerClass(LPCSTR name, WNDPROC proc, UINT style, int windowExtra = 0);

// Per-window state of a control class.
template <typename T>
class StateTable {
public:
    T* Get(HWND h) {
        auto it = map_.find(WordFromHwnd(h));
        return it == map_.end() ? nullptr : it->second.get();
    }
    T* Create(HWND h) { return (map_[WordFromHwnd(h)] = std::make_unique<T>()).get(); }
    void Erase(HWND h) { map_.erase(WordFromHwnd(h)); }

private:
    std::unordered_map<WORD, std::unique_ptr<T>> map_;
};

}  // namespace controls
