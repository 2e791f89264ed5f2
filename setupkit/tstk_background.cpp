// The setup background window (see tstk_background.h).
#include "setupkit/tstk_background.h"

#include <algorithm>
#include <new>

#include "platform/res/resource.h"
#include "platform/user/cursor.h"
#include "platform/user/icon.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_ids.h"
#include "tfx/tfx_error.h"

namespace {

// The share is a single-precision constant, taken as it is (0.03f is 0.029999999329447746) in a
// product of full precision.
int ShadowOffset(int height, float share) {
    // The product is a double, then truncated: a height of 200 gives 5.9999999 and so 5 for 0.03f,
    // where a float product would round to 6. For 0.01f the same height gives 1.
    const int offset = static_cast<int>(static_cast<double>(height) * static_cast<double>(share));
    return std::max(offset, 1);
}

}  // namespace

void TstkShadowOffsets(int textHeight, int* dx, int* dy) {
    *dx = ShadowOffset(textHeight, 0.03f);
    *dy = ShadowOffset(textHeight, 0.01f);
}

CTstkBackgroundWnd::~CTstkBackgroundWnd() {
    if (m_icon) DestroyIcon(m_icon);
    if (m_hWnd) DestroyWindow();
}

const MessageMap& CTstkBackgroundWnd::GetMessageMap() const {
    static const MessageMap map(
        CWnd::GetMessageMap(),
        {
            OnMessage(WM_PAINT, &CTstkBackgroundWnd::OnPaint),
            OnMessage(WM_PALETTECHANGED, &CTstkBackgroundWnd::OnPaletteChanged),
        });
    return map;
}

// Only opens the bitmap file; its format is first checked when OnPaint asks for the palette. A
// failure leaves the object partly set up, and TstkCreateBackground deletes it.
BOOL CTstkBackgroundWnd::Create(const TstkBackgroundSettings& settings, LPCSTR title) {
    if (settings.bitmapPath) {
        m_hasBitmap = TRUE;
        if (!m_bitmap.Open(settings.bitmapPath, 0x20)) return FALSE;
        m_placement = settings.placement <= 2 ? settings.placement : 0;
    }
    // With either the text or the font missing, m_text stays empty and no banner is drawn. Both
    // are copied, so the settings record need not outlive the call.
    if (settings.bannerText && settings.bannerFont) {
        m_text = settings.bannerText;
        m_font = *settings.bannerFont;
        m_textColour = settings.text;
        m_shadowColour = settings.shadow;
    }
    m_background = settings.background;
    m_icon = LoadIcon(GetProgramInstance(), MAKEINTRESOURCE(IDI_TSTK_SETUP));
    LPCSTR windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_NOCLOSE,
                                             LoadCursor(nullptr, IDC_ARROW), nullptr, m_icon);
    // The members that painting uses are set by now, because a window created visible can be asked
    // to paint at once. Its class has no background brush; OnPaint fills the client area itself.
    return CreateEx(0, windowClass, title ? title : "",
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                        WS_MAXIMIZEBOX | WS_VISIBLE,
                    20, 20, 600, 400, nullptr, nullptr);
}

// Paints from the back forward: colour, shadow, text, then bitmap, so the bitmap covers the text
// where they meet. If the palette cannot be had nothing is drawn, but BeginPaint and EndPaint
// still run; without them the area would stay invalid and WM_PAINT would keep coming.
void CTstkBackgroundWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    HPALETTE palette = nullptr;
    HPALETTE previous = nullptr;
    COLORREF brushColour = m_background;
    bool paint = true;
    if (m_hasBitmap) {
        if (m_bitmap.GetPalette(&palette, static_cast<LONG>(m_background))) {
            previous = SelectPalette(dc, palette, TRUE);
            RealizePalette(dc);
            // PALETTERGB is matched against the selected palette, to which GetPalette added this
            // very colour.
            brushColour = PALETTERGB(GetRValue(m_background), GetGValue(m_background),
                                     GetBValue(m_background));
        } else {
            paint = false;
        }
    }
    if (paint) {
        RECT client;
        GetClientRect(&client);
        HBRUSH brush = CreateSolidBrush(brushColour);
        FillRect(dc, &client, brush);
        DeleteObject(brush);

        RECT shadow{0, 0, 0, 0};
        const bool hasText = !m_text.empty();
        if (hasText) {
            // Placement 0 puts the text beside the bitmap: a bitmap 200 wide starts it at 201.
            const int left = m_hasBitmap && m_placement == 0 && m_bitmap.GetWidth() > 0
                                 ? m_bitmap.GetWidth() + 1
                                 : 0;
            HFONT font = CreateFontIndirect(&m_font);
            HFONT oldFont = font ? SelectObject(dc, font) : nullptr;
            RECT measured{left, 0, left, 0};
            const int length = static_cast<int>(m_text.size());
            DrawText(dc, m_text.c_str(), length, &measured,
                     DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            const int h = measured.bottom - measured.top;
            int dx = 1, dy = 1;
            TstkShadowOffsets(h, &dx, &dy);
            shadow = {measured.left + dx, measured.top + dy, measured.right + dx,
                      measured.bottom + dy};
            // The shadow pass paints its own background; the text pass has to be transparent, or
            // it would wipe out the shadow beneath it.
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, GetNearestColor(dc, m_background));
            SetTextColor(dc, GetNearestColor(dc, m_shadowColour));
            RECT s = shadow;
            DrawText(dc, m_text.c_str(), length, &s, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetNearestColor(dc, m_textColour));
            RECT t = measured;
            DrawText(dc, m_text.c_str(), length, &t, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            if (oldFont) SelectObject(dc, oldFont);
            if (font) DeleteObject(font);
        }
        BITMAPINFO* info = nullptr;
        void* bits = nullptr;
        if (m_hasBitmap && m_bitmap.GetInfo(&info) && m_bitmap.GetBits(&bits)) {
            const int width = info->bmiHeader.biWidth;
            const int height = info->bmiHeader.biHeight;
            int x = 0, y = 0;
            if (m_placement == 1 && hasText) y = shadow.bottom + 2;
            if (m_placement == 2) {
                x = (client.right - width) / 2;
                y = (client.bottom - height) / 2;
                // A centred bitmap still keeps below the text: in a client area 400 high a bitmap
                // of 300 starts at 50, but with the shadow ending at 61 it moves down to 63.
                if (hasText && y < shadow.bottom) y = shadow.bottom + 2;
            }
            HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
            if (bitmap) {
                // SetDIBits needs a bitmap that is not selected into a device context, so this
                // comes before SelectObject.
                SetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bits, info, DIB_RGB_COLORS);
                HDC memory = CreateCompatibleDC(dc);
                HBITMAP old = SelectObject(memory, bitmap);
                BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
                SelectObject(memory, old);
                DeleteDC(memory);
                DeleteObject(bitmap);
            }
        }
    }
    // The palette belongs to m_bitmap, which may delete it later, so it must not stay selected.
    if (previous) SelectPalette(dc, previous, TRUE);
    EndPaint(m_hWnd, &ps);
}

LRESULT CTstkBackgroundWnd::OnPaletteChanged(WPARAM, LPARAM) {
    if (!m_hasBitmap) return 0;
    HPALETTE palette = nullptr;
    if (!m_bitmap.GetPalette(&palette, static_cast<LONG>(m_background))) return 0;
    HDC dc = ::GetDC(m_hWnd);
    HPALETTE previous = SelectPalette(dc, palette, TRUE);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, previous, TRUE);
    ::ReleaseDC(m_hWnd, dc);
    // A count of 0 means that no entry was mapped anew, so what is on the screen still holds. No
    // erase is asked for, since OnPaint fills the client area.
    if (changed) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    return 0;
}

HWND TstkCreateBackground(CTstkClient* client, LPCSTR title,
                          const TstkBackgroundSettings* settings) {
    CTstkCallFrame frame(client);
    if (!frame.Valid() || !settings) return nullptr;
    auto* window = new (std::nothrow) CTstkBackgroundWnd;
    if (!window) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return nullptr;
    }
    // The client holds the window before Create runs; on failure it is set back to null, so that
    // it keeps no pointer to a deleted window.
    client->SetBackground(window);
    if (!window->Create(*settings, title)) {
        delete window;
        client->SetBackground(nullptr);
        return nullptr;
    }
    return window->m_hWnd;
}

// The handle is not looked at: the window destroyed is the one the client holds, and with none
// held the delete does nothing.
void TstkDestroyBackground(CTstkClient* client, HWND) {
    CTstkCallFrame frame(client);
    if (!frame.Valid()) return;
    delete client->GetBackground();
    client->SetBackground(nullptr);
}
