// The GIF writer: every picture of the Web output ends as a GIF file written here from an 8-bit
// packed DIB in global memory. The writer keeps only the colours the picture uses, can mark one
// of them transparent (and then writes a GIF89a file with a graphic control extension; GIF87a
// otherwise), and writes one interlaced image compressed with the GIF variant of LZW. It also reads
// the size of an existing GIF for the picture cache. The string table and the pending sub-block
// live at module level, so one GIF is written at a time.
#pragma once

#include <cstdio>

#include "engine/context/rule_context.h"
#include "platform/core/wintypes.h"

// Where the pixels of the DIBs this writer takes begin: a 40-byte header and 256 colours.
constexpr DWORD kGifDibPixelOffset = 1064;

// Writes the DIB as a GIF at the DOS path. transparent is a colour index of the DIB, or -1 for
// none (an index no pixel uses counts as none). The DIB's colour table is compacted and its pixels
// rewritten to the new indices. 1 when the file was written; 0 after storing the reason in the
// handle with code 128 (a DIB the writer cannot read, a file that does not open, a failed write).
BOOL WriteGifFile(RuleContext* handle, HGLOBAL dib, LPCSTR path, int transparent);

// Reads the logical screen size of the GIF "directory\name". 1 with the size; 0 when the file does
// not open (a pipe, device or directory never opens), is too short to hold it, or does not begin
// with the signature GIF87a or GIF89a.
BOOL ReadGifSize(LPCSTR directory, LPCSTR name, int* width, int* height);

// The code output: codes are packed from their least significant bit upwards into bytes, which
// are gathered into sub-blocks of up to 255 bytes.
struct GifBitWriter {
    std::FILE* file;
    BYTE mask;  // the bit of `byte` the next code bit goes to, 1 to 0x80
    BYTE byte;
};

GifBitWriter* GifBitWriterCreate(std::FILE* file);
void GifPutCode(GifBitWriter* writer, int code, int bits);
void GifPutByte(GifBitWriter* writer, BYTE value);
// Writes the pending sub-block (its length byte and its bytes), if it holds any.
void GifFlushBlock(GifBitWriter* writer);
// Writes the partly filled byte and the pending sub-block, then the block terminator; frees the
// writer.
void GifBitWriterFinish(GifBitWriter* writer);

// LZW with 8-bit pixels: clear code 256, end code 257, codes of 9 to 12 bits, the table cleared
// after code 4060.
void LzwResetTable();
void LzwBegin(GifBitWriter* writer, BYTE firstPixel);
void LzwAddByte(GifBitWriter* writer, BYTE pixel);
void LzwEnd(GifBitWriter* writer);
// The slot of the string (prefix, c) in the table, or the empty slot where it belongs.
int LzwHashFind(int prefix, BYTE c);
