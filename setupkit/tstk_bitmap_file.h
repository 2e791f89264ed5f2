// A Windows DIB file (.bmp) as the setup background window draws it: its information header with
// the colour table, its pixel rows and a palette made from its colours, each read once and kept.
// Every field is checked against the file before anything is sized from it: the header must be
// one of the sizes of the Windows headers (40, 108 or 124 bytes; the 12-byte core header is
// refused), width and height positive, the bit count 1, 4, 8 or 24 without compression (what the
// layer's SetDIBits draws), the colours used within the bit count's, and the colour table and the
// rows inside the file. The colour table follows the header of its stated size and the rows start
// at the file header's offset of the bits (right after the colour table when that offset points
// before it). The information handed out is always a 40-byte header followed by the colour table.
// A file that breaks any of this gives ERR_TFXRESBITMAP.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "tfx/tfx_file.h"

class CTstkBitmapFile : public CTfxStdioFile {
public:
    CTstkBitmapFile() = default;
    // Frees the information, the rows and the palette and closes the file.
    ~CTstkBitmapFile() override;

    // The 40-byte header and the colour table; FALSE with the error raised.
    BOOL GetInfo(BITMAPINFO** info);
    // The pixel rows (image size bytes of locked global memory).
    BOOL GetBits(void** bits);
    LONG GetWidth();
    LONG GetHeight();
    // A palette of the colour table's colours and, unless extra is -1, that colour as a last
    // entry; FALSE with ERR_TFXGDIPALETTE (or ERR_TFXOUTOFMEMORY) raised.
    BOOL GetPalette(HPALETTE* palette, LONG extra);
    // Bytes of the colour table.
    DWORD GetColourTableSize();
    DWORD GetImageSize() const { return m_imageSize; }

private:
    BOOL ReadInfo();
    BOOL Invalid();
    static DWORD ColoursOf(WORD bitCount);

    BYTE* m_info = nullptr;  // the 40-byte header and the colour table
    HGLOBAL m_bitsMemory = nullptr;
    void* m_bits = nullptr;
    HPALETTE m_palette = nullptr;
    LONG m_paletteExtra = -2;
    DWORD m_tableSize = 0;
    DWORD m_bitsOffset = 0;
    DWORD m_imageSize = 0;
};
