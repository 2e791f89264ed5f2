// The graphics device interface the system draws through: device contexts over 32-bit rasters
// (surface DCs of windows, memory DCs with a selected bitmap, information contexts), bitmaps, DIBs
// and DIB sections, palettes, pens, brushes, fonts, rectangular regions, clipping, drawing and
// text. The display it models is a 640x480 true-colour screen at 96 dpi: colours are exact, never
// dithered. Text is rendered monochrome (no anti-aliasing) through FreeType with the DejaVu faces
// of fonts-dejavu-core, so pixels are the same on every machine with that package. Only MM_TEXT
// is supported; fonts are not rotated; DIBs are uncompressed (BI_RGB) with 1, 4, 8 or 24 bits.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

QV_DECLARE_HANDLE(HGDIOBJ)
QV_DECLARE_HANDLE(HBITMAP)
QV_DECLARE_HANDLE(HPEN)
QV_DECLARE_HANDLE(HBRUSH)
QV_DECLARE_HANDLE(HFONT)
QV_DECLARE_HANDLE(HRGN)
QV_DECLARE_HANDLE(HPALETTE)

using COLORREF = DWORD;  // 0x00BBGGRR; 0x01 in the high byte: a palette index; 0x02: palette RGB

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
constexpr COLORREF PALETTEINDEX(WORD i) {
    return 0x01000000u | i;
}
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) {
    return 0x02000000u | RGB(r, g, b);
}

#define GDI_ERROR 0xFFFFFFFFu
#define CLR_INVALID 0xFFFFFFFFu

// --- Device contexts ---------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc);  // a memory DC holding the stock 1x1 monochrome bitmap
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);  // "DISPLAY" only
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);                 // the new save level, 0 on failure
BOOL RestoreDC(HDC hdc, int saved);  // a level from SaveDC, or -n for the n-th last

// GetDeviceCaps indexes.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define DT_RASDISPLAY 1
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000
int GetDeviceCaps(HDC hdc, int index);
// The screen the display's DCs describe (HORZRES, VERTRES, BITSPIXEL, HORZSIZE, VERTSIZE): set by
// the display driver from the host's screen; 0 restores the 640x480 24-bit default.
void SetScreenDeviceCaps(int width, int height, int bitsPixel);

#define MM_TEXT 1
int SetMapMode(HDC hdc, int mode);  // MM_TEXT only; answers the previous mode, 0 otherwise
int GetMapMode(HDC hdc);
DWORD SetViewportOrg(HDC hdc, int x, int y);  // previous origin as MAKELONG(x, y)
DWORD SetWindowOrg(HDC hdc, int x, int y);
DWORD GetViewportOrg(HDC hdc);
DWORD GetWindowOrg(HDC hdc);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);
DWORD SetBrushOrg(HDC hdc, int x, int y);  // device coordinates; previous as MAKELONG(x, y)

// --- Objects -----------------------------------------------------------------------------------

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
HGDIOBJ GetStockObject(int index);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);  // previous object of the kind; a region: complexity
BOOL DeleteObject(HGDIOBJ obj);  // FALSE for stock objects and objects selected into a DC
int GetObject(HGDIOBJ obj, int size, void* out);  // bytes copied (or needed when out is null)
DWORD GetObjectType(HGDIOBJ obj);                 // OBJ_*, 0 when not a live object
BOOL UnrealizeObject(HGDIOBJ obj);

// The typed handles convert to HGDIOBJ through these, so calls read as the system writes them.
inline HGDIOBJ ToGdiObj(HPEN h) {
    return HandleFromWord<HGDIOBJ>(WordFromHandle(h));
}
inline HGDIOBJ ToGdiObj(HBRUSH h) {
    return HandleFromWord<HGDIOBJ>(WordFromHandle(h));
}
inline HGDIOBJ ToGdiObj(HFONT h) {
    return HandleFromWord<HGDIOBJ>(WordFromHandle(h));
}
inline HGDIOBJ ToGdiObj(HBITMAP h) {
    return HandleFromWord<HGDIOBJ>(WordFromHandle(h));
}
inline HGDIOBJ ToGdiObj(HRGN h) {
    return HandleFromWord<HGDIOBJ>(WordFromHandle(h));
}
inline HGDIOBJ ToGdiObj(HPALETTE h) {
    return HandleFromWord<HGDIOBJ>(WordFromHandle(h));
}
template <typename H>
inline H SelectTyped(HDC hdc, H h) {
    return HandleFromWord<H>(WordFromHandle(SelectObject(hdc, ToGdiObj(h))));
}
inline HPEN SelectObject(HDC hdc, HPEN h) {
    return SelectTyped(hdc, h);
}
inline HBRUSH SelectObject(HDC hdc, HBRUSH h) {
    return SelectTyped(hdc, h);
}
inline HFONT SelectObject(HDC hdc, HFONT h) {
    return SelectTyped(hdc, h);
}
inline HBITMAP SelectObject(HDC hdc, HBITMAP h) {
    return SelectTyped(hdc, h);
}
int SelectObject(HDC hdc, HRGN h);  // as SelectClipRgn
template <typename H>
inline BOOL DeleteObject(H h) {
    return DeleteObject(ToGdiObj(h));
}
template <typename H>
inline int GetObject(H h, int size, void* out) {
    return GetObject(ToGdiObj(h), size, out);
}

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // x is the width
    COLORREF lopnColor;
};
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    SHORT lbHatch;  // hatch style; for BS_PATTERN the bitmap's handle value
};
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int style, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);  // the bitmap's top-left 8x8 pixels, copied
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// System colours: the Windows 3.1 default scheme.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_ENDCOLORS COLOR_BTNHIGHLIGHT
COLORREF GetSysColor(int index);     // 0 for an unknown index
HBRUSH GetSysColorBrush(int index);  // a shared brush that is never deleted; null when unknown
// Changes system colours; GetSysColor and the shared brushes follow at once. The window layer's
// SetSysColors calls it and then tells the windows. ResetSysColors restores the defaults.
void SetSysColorValues(int count, const int* indexes, const COLORREF* colours);
void ResetSysColors();

// --- Bitmaps and DIBs --------------------------------------------------------------------------

struct BITMAP {
    SHORT bmType;
    SHORT bmWidth;
    SHORT bmHeight;
    SHORT bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits;
};
// Bitmap bits in device-dependent form: rows from the top, each padded to 16 bits; 1 bit per
// pixel (set = white) for monochrome, 3 bytes per pixel (blue, green, red) for colour.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);  // black

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows from the top
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(RGBQUAD) == 4 &&
              sizeof(BITMAPFILEHEADER) == 14);

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1  // the colour table holds WORD indexes into the DC's palette
#define CBM_INIT 0x04

// The colours a DIB's header says it has (biClrUsed, or 2^bits up to 8 bits), and the bytes of a
// row and of the pixels.
int DibColorCount(const BITMAPINFOHEADER& header);
DWORD DibRowBytes(const BITMAPINFOHEADER& header);
DWORD DibImageBytes(const BITMAPINFOHEADER& header);

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// A bitmap whose pixels live in DIB form in memory the caller reads and writes through *bits;
// drawing into it and reading from it keep the two in step.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scans, const void* bits,
              const BITMAPINFO* info, UINT usage);
// With bits null, fills in the header (biSizeImage, and a colour table for 8 bits or fewer).
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scans, void* bits, BITMAPINFO* info,
              UINT usage);
int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                      UINT startScan, UINT scans, const void* bits, const BITMAPINFO* info,
                      UINT usage);

// Raster operations.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// --- Palettes ----------------------------------------------------------------------------------

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE {
    WORD palVersion;  // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);  // the entries of the selected palette mapped (exactly, here)
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* in);
COLORREF GetNearestColor(HDC hdc, COLORREF color);

// --- Regions and clipping ----------------------------------------------------------------------

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
void SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);  // complexity of dest
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, RECT* box);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);

// Clip regions are in device coordinates; the clip rectangles in logical ones.
int SelectClipRgn(HDC hdc, HRGN rgn);  // a copy; null removes the clip region
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, RECT* box);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);

// --- Drawing -----------------------------------------------------------------------------------

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);

#define TRANSPARENT 1
#define OPAQUE 2
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);

#define ALTERNATE 1
#define WINDING 2
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);

DWORD MoveTo(HDC hdc, int x, int y);  // previous position as MAKELONG(x, y)
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
DWORD GetCurrentPosition(HDC hdc);
BOOL LineTo(HDC hdc, int x, int y);  // the end point is not drawn
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);  // brush may be (HBRUSH)(COLOR_x + 1)
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC hdc, const RECT* rect);
void DrawFocusRect(HDC hdc, const RECT* rect);             // dotted XOR frame: twice restores
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);  // the colour set, or CLR_INVALID
COLORREF GetPixel(HDC hdc, int x, int y);                  // CLR_INVALID outside the clip

// --- Fonts and text ----------------------------------------------------------------------------

#define LF_FACESIZE 32
struct LOGFONT {
    SHORT lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: the default
    SHORT lfWidth;
    SHORT lfEscapement;
    SHORT lfOrientation;
    SHORT lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONT) == 50);
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* font);

struct TEXTMETRIC {
    SHORT tmHeight;
    SHORT tmAscent;
    SHORT tmDescent;
    SHORT tmInternalLeading;
    SHORT tmExternalLeading;
    SHORT tmAveCharWidth;
    SHORT tmMaxCharWidth;
    SHORT tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;  // TMPF_FIXED_PITCH set means variable pitch, as in Windows
    BYTE tmCharSet;
    SHORT tmOverhang;
    SHORT tmDigitizedAspectX;
    SHORT tmDigitizedAspectY;
};
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
int GetTextFace(HDC hdc, int size, LPSTR face);
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths);

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

DWORD GetTextExtent(HDC hdc, LPCSTR text, int length);  // MAKELONG(width, height)
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int length, SIZE* size);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length);

#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// dx, when given, holds each character's advance.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const int* dx);

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000
// length -1: up to the terminating zero. Answers the height of the text (with DT_VCENTER or
// DT_BOTTOM, the offset of its bottom from rect->top).
int DrawText(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format);
