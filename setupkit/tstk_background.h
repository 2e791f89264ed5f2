// The setup background window: a large window behind the setup's dialogs filled with a colour,
// with an optional banner text and its drop shadow and an optional DIB bitmap drawn through a
// palette that also holds the background colour. Made and destroyed through the client interface
// (TstkCreateBackground, TstkDestroyBackground), from a settings record its caller builds.
#pragma once

#include <string>

#include "platform/afx/afx_wnd.h"
#include "platform/gdi/gdi.h"
#include "setupkit/tstk_bitmap_file.h"

class CTstkClient;

// The background settings record: colours are RGB values, pointers may be null.
struct TstkBackgroundSettings {
    COLORREF background = 0;
    LPCSTR bitmapPath = nullptr;
    WORD placement = 0;  // 0 top left beside the text, 1 top left below it, 2 centred
    LPCSTR bannerText = nullptr;
    const LOGFONT* bannerFont = nullptr;
    COLORREF shadow = 0;
    COLORREF text = 0;
};

class CTstkBackgroundWnd : public CWnd {
public:
    CTstkBackgroundWnd() = default;
    // Frees the icon and destroys the window.
    ~CTstkBackgroundWnd() override;

    // TRUE when the window exists; FALSE when the bitmap file cannot be opened (its error
    // raised) or the window cannot be made.
    BOOL Create(const TstkBackgroundSettings& settings, LPCSTR title);
    const MessageMap& GetMessageMap() const override;

    CTstkBitmapFile& Bitmap() { return m_bitmap; }

private:
    void OnPaint();
    LRESULT OnPaletteChanged(WPARAM wParam, LPARAM lParam);

    HICON m_icon = nullptr;
    BOOL m_hasBitmap = FALSE;
    CTstkBitmapFile m_bitmap;
    WORD m_placement = 0;
    std::string m_text;
    LOGFONT m_font{};
    COLORREF m_textColour = 0;
    COLORREF m_shadowColour = 0;
    COLORREF m_background = 0;
};

// The banner's shadow offsets for a text of that height: trunc(0.03 h) across and trunc(0.01 h)
// down, each at least 1, with the constants in single precision (a text 100 high gives 2 and 1).
void TstkShadowOffsets(int textHeight, int* dx, int* dy);

// The client's background window from the settings, titled title: its handle, or 0 when it
// cannot be made (the client keeps none) and for a bad client.
HWND TstkCreateBackground(CTstkClient* client, LPCSTR title,
                          const TstkBackgroundSettings* settings);
// Destroys the client's background window, when it has one.
void TstkDestroyBackground(CTstkClient* client, HWND window);
