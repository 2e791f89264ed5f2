// The framework's GDI classes: thin objects over the layer's GDI handles. A CGdiObject (CPen,
// CBrush, CFont, CBitmap, CPalette, CRgn) owns the object it created or was given by Attach and
// deletes it when destroyed; FromHandle gives the owning object of a handle, or a temporary one
// that wraps it without owning it and goes at the next idle time. CDC wraps a device context the
// same way; CPaintDC, CClientDC and CWindowDC begin and end painting, or get and release a DC,
// for their scope. They add no behaviour beyond the layer's calls.
#pragma once

#include <string>

#include "platform/afx/afx_object.h"
#include "platform/afx/afx_types.h"
#include "platform/gdi/gdi.h"
#include "platform/user/icon.h"

class CWnd;

// An object is empty (null m_hObject), owns its handle, or wraps one with temporary_ set. The
// Create functions of the derived classes hand their new handle to Attach, which refuses it while
// another is held, so an object that is reused needs DeleteObject or Detach before the next
// Create.
class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override;
    // Not copyable: two owners would delete the same handle twice, and the handle map has room for
    // one permanent object per handle.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Attach and Detach change this together with the map entry; writing it directly leaves the
    // two out of step.
    HGDIOBJ m_hObject = nullptr;
    // Tests this as well, so that a call through a null pointer gives a null handle.
    HGDIOBJ GetSafeHandle() const { return AfxIsNullObject(this) ? nullptr : m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }

    BOOL Attach(HGDIOBJ obj);  // takes ownership; FALSE when this object already holds one
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* out) const { return ::GetObject(m_hObject, size, out); }
    BOOL CreateStockObject(int index);

    // A wrapper returned here lives only until DeleteTempMap, so keep the handle rather than the
    // pointer when it is needed for longer.
    static CGdiObject* FromHandle(HGDIOBJ obj);
    static void DeleteTempMap();

protected:
    // The object owning obj, or a temporary one of class T for it.
    template <typename T>
    static T* FromHandleOf(HGDIOBJ obj);
    // Set for the wrappers of FromHandle and for stock objects; it keeps the destructor from
    // deleting the handle.
    bool temporary_ = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot report failure; when the pen could not be made, m_hObject stays null.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) {
        return Attach(ToGdiObj(::CreatePen(style, width, color)));
    }
    BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(ToGdiObj(::CreatePenIndirect(pen))); }
    // m_hObject has the general GDI type, so the typed handle is rebuilt from its handle word.
    // Nothing here checks that the object is really a pen.
    operator HPEN() const { return HandleFromWord<HPEN>(WordFromHandle(m_hObject)); }
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit, so that a plain colour value is not silently turned into a brush.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(ToGdiObj(::CreateSolidBrush(color))); }
    BOOL CreateHatchBrush(int style, COLORREF color) {
        return Attach(ToGdiObj(::CreateHatchBrush(style, color)));
    }
    // Only the new brush is attached; this object does not take over the bitmap.
    BOOL CreatePatternBrush(HBITMAP bitmap) {
        return Attach(ToGdiObj(::CreatePatternBrush(bitmap)));
    }
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) {
        return Attach(ToGdiObj(::CreateBrushIndirect(brush)));
    }
    operator HBRUSH() const { return HandleFromWord<HBRUSH>(WordFromHandle(m_hObject)); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* font) {
        return Attach(ToGdiObj(::CreateFontIndirect(font)));
    }
    // A positive height asks for the height of the character cell, a negative one for that of the
    // characters without internal leading, and 0 for a default size.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
        return Attach(ToGdiObj(::CreateFont(height, width, escapement, orientation, weight, italic,
                                            underline, strikeOut, charSet, outPrecision,
                                            clipPrecision, quality, pitchAndFamily, face)));
    }
    // Gives the description the font was created from, which need not be the face the mapper
    // picks; the result is the number of bytes copied, 0 on failure.
    int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
    operator HFONT() const { return HandleFromWord<HFONT>(WordFromHandle(m_hObject)); }
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
public:
    // A bitmap object loaded from the program's bitmap resource.
    BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(static_cast<WORD>(id))); }
    BOOL LoadBitmap(LPCSTR name);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
        return Attach(ToGdiObj(::CreateBitmap(width, height, planes, bitsPerPixel, bits)));
    }
    // The bitmap takes the colour format of what is selected in hdc. A new memory DC holds a
    // monochrome bitmap, so pass the window's or screen's DC to get a colour one.
    BOOL CreateCompatibleBitmap(HDC hdc, int width, int height) {
        return Attach(ToGdiObj(::CreateCompatibleBitmap(hdc, width, height)));
    }
    int GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
    operator HBITMAP() const { return HandleFromWord<HBITMAP>(WordFromHandle(m_hObject)); }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* palette) {
        return Attach(ToGdiObj(::CreatePalette(palette)));
    }
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const;
    // Changes the logical palette only; the new colours reach the display when the palette is next
    // realized in a DC.
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* in);
    UINT GetNearestPaletteIndex(COLORREF color) const;
    operator HPALETTE() const { return HandleFromWord<HPALETTE>(WordFromHandle(m_hObject)); }
    static CPalette* FromHandle(HPALETTE palette);
};

class CRgn : public CGdiObject {
public:
    // The right and bottom edges lie outside the region: CreateRectRgn(0, 0, 10, 10) contains the
    // point (9, 9) but not (10, 10).
    BOOL CreateRectRgn(int l, int t, int r, int b) {
        return Attach(ToGdiObj(::CreateRectRgn(l, t, r, b)));
    }
    BOOL CreateRectRgnIndirect(const RECT* r) {
        return Attach(ToGdiObj(::CreateRectRgnIndirect(r)));
    }
    // This object receives the result, so it must already hold a region, for example an empty one
    // from CreateRectRgn(0, 0, 0, 0). b may be null for RGN_COPY, which reads only a; a is
    // dereferenced and must not be null.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return ::CombineRgn(*this, *a, b ? static_cast<HRGN>(*b) : nullptr, mode);
    }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    int GetRgnBox(RECT* box) const { return ::GetRgnBox(*this, box); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    operator HRGN() const { return HandleFromWord<HRGN>(WordFromHandle(m_hObject)); }
    static CRgn* FromHandle(HRGN rgn);
};

// m_hDC is filled by Attach, which sets owned_, by FromHandle, which sets temporary_, or by the
// scoped classes, which set neither and give the DC back in their own destructors. The drawing
// members pass m_hDC straight to the layer without checking it.
class CDC : public CObject {
public:
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return AfxIsNullObject(this) ? nullptr : m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL Attach(HDC hdc);  // owned: DeleteDC when destroyed
    HDC Detach();
    // A null dc asks for a DC compatible with the screen. The new DC starts with a 1 by 1
    // monochrome bitmap, so a bitmap of the wanted size has to be selected before drawing.
    BOOL CreateCompatibleDC(CDC* dc) {
        return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
    }
    BOOL DeleteDC();
    static CDC* FromHandle(HDC hdc);
    static void DeleteTempMap();

    // The result is the level to give to RestoreDC, which brings back the selected objects,
    // colours, origins and clipping of that moment.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Selection: the previous object of the kind, as a framework object.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Unlike the other overloads this returns the kind of the resulting clip region, not the
    // previous object. A null rgn removes the clip region.
    int SelectObject(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? HRGN(*rgn) : nullptr); }
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    // Maps the palette chosen by SelectPalette to the device's colours; selecting alone does not
    // do this.
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    // Returns the previous origin, so that a second call can put it back.
    CPoint SetViewportOrg(int x, int y) { return CPoint(::SetViewportOrg(m_hDC, x, y)); }
    CPoint SetWindowOrg(int x, int y) { return CPoint(::SetWindowOrg(m_hDC, x, y)); }
    // Converts the points in place; for an array, give its length, as the default covers a single
    // point.
    BOOL LPtoDP(POINT* p, int count = 1) const { return ::LPtoDP(m_hDC, p, count); }
    BOOL DPtoLP(POINT* p, int count = 1) const { return ::DPtoLP(m_hDC, p, count); }

    CPoint MoveTo(int x, int y) { return CPoint(::MoveTo(m_hDC, x, y)); }
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Draws from the current position with the selected pen, leaves out the end point itself and
    // makes it the new current position.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* p, int count) { return ::Polyline(m_hDC, p, count); }
    BOOL Polygon(const POINT* p, int count) { return ::Polygon(m_hDC, p, count); }
    // The right and bottom edges are excluded: with one unit per pixel, Rectangle(0, 0, 10, 10)
    // covers 0 to 9 both ways.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    void FillRect(const RECT* r, CBrush* brush) { ::FillRect(m_hDC, r, *brush); }
    void FrameRect(const RECT* r, CBrush* brush) { ::FrameRect(m_hDC, r, *brush); }
    // Inverting the same rectangle a second time restores the pixels.
    void InvertRect(const RECT* r) { ::InvertRect(m_hDC, r); }
    // Drawn by XOR, so a second call with the same rectangle erases it.
    void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
    void FillSolidRect(const RECT* r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    // A one-pixel frame: topLeft along the left and top edges, bottomRight along the others.
    void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
    BOOL FillRgn(CRgn* rgn, CBrush* brush) { return ::FillRgn(m_hDC, *rgn, *brush); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

    // src may be null for a raster operation that reads no source, such as PATCOPY or BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs,
                    DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

    // Clipping can only shrink this way; bracket it with SaveDC and RestoreDC, or select a null
    // region, to widen it again.
    int IntersectClipRect(int l, int t, int r, int b) {
        return ::IntersectClipRect(m_hDC, l, t, r, b);
    }
    int IntersectClipRect(const RECT* r) {
        return IntersectClipRect(r->left, r->top, r->right, r->bottom);
    }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int SelectClipRgn(CRgn* rgn) { return SelectObject(rgn); }
    int GetClipBox(RECT* r) const { return ::GetClipBox(m_hDC, r); }
    BOOL RectVisible(const RECT* r) const { return ::RectVisible(m_hDC, r); }

    BOOL TextOut(int x, int y, LPCSTR text, int length) {
        return ::TextOut(m_hDC, x, y, text, length);
    }
    BOOL TextOut(int x, int y, const std::string& text) {
        return TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
    }
    // r is used only as options say: ETO_OPAQUE fills it with the background colour, ETO_CLIPPED
    // cuts the text to it. A null dx keeps the font's own character spacing.
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, LPCSTR text, UINT length,
                    const int* dx = nullptr) {
        return ::ExtTextOut(m_hDC, x, y, options, r, text, length, dx);
    }
    // A length of -1 means text ends at its terminator. With DT_CALCRECT nothing is drawn and r is
    // changed to the size the text needs, which is why r is not const.
    int DrawText(LPCSTR text, int length, RECT* r, UINT format) {
        return ::DrawText(m_hDC, text, length, r, format);
    }
    int DrawText(const std::string& text, RECT* r, UINT format) {
        return DrawText(text.c_str(), static_cast<int>(text.size()), r, format);
    }
    // Measures with the font selected at the time, so select the font before measuring.
    CSize GetTextExtent(LPCSTR text, int length) const;
    CSize GetTextExtent(const std::string& text) const {
        return GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }

protected:
    // Detach clears it, so a DC that has been handed back to the caller is not deleted here.
    bool owned_ = false;      // Attach / CreateCompatibleDC: DeleteDC at destruction
    bool temporary_ = false;  // made by FromHandle
};

// BeginPaint and EndPaint for the scope of the object.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // Filled by BeginPaint, with the area to repaint in rcPaint; EndPaint needs the same
    // structure, so it must stay as it is while the object lives.
    PAINTSTRUCT m_ps{};

protected:
    // The handle is kept rather than the CWnd, so the destructor does not touch the window object
    // again.
    HWND m_hWnd;
};

// GetDC (the client area) and ReleaseDC for the scope of the object; null: the screen.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    // ReleaseDC must be given the same window as GetDC, null included.
    HWND m_hWnd;
};

// GetWindowDC (the whole window) and ReleaseDC for the scope of the object.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};
