// The GIF writer of gif_writer.h: colour compaction of the DIB, the file's blocks, the interlaced
// pixel order, the LZW string table (5021 slots probed by double hashing, so nothing is allocated
// per string) and the bit packing into sub-blocks. The file goes through a buffered stream.
#include "web/gif_writer.h"

#include <cstring>
#include <string>

#include "platform/kernel/crt.h"
#include "platform/kernel/memory.h"

namespace {

// At most 3803 strings (codes 258 to 4060) are in the table before it is cleared, so a probe
// always meets an empty slot and the search ends. The prime size lets any step from 1 to 5020
// reach every slot.
constexpr int kTableSize = 5021;  // a prime
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
// Clearing here keeps the codes below 4096, the limit of 12 bits.
constexpr int kLastCodeBeforeClear = 4060;
constexpr int kMaxCodeSize = 12;

// 40 bytes of header and 256 colours of 4 bytes give the 1064 of kGifDibPixelOffset.
constexpr DWORD kDibHeaderSize = 40;
constexpr DWORD kDibColourCount = 256;

struct LzwSlot {
    SHORT code;  // -1 when empty
    SHORT prefix;
    BYTE suffix;
};

LzwSlot g_table[kTableSize];
// Code of the string matched so far but not yet written; a single pixel's code is its own value.
int g_prefix = 0;
int g_codeSize = 9;
int g_nextCode = kFirstFreeCode;
// g_codeSize grows once g_nextCode passes this value.
int g_limit = 512;

BYTE g_block[255];
int g_blockCount = 0;

LONG ReadLong(const BYTE* p) {
    return static_cast<LONG>(static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
                             static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24);
}

void PutWord(std::FILE* file, unsigned value) {
    std::fputc(static_cast<int>(value & 0xFF), file);
    std::fputc(static_cast<int>((value >> 8) & 0xFF), file);
}

// The string the decoder adds for a code it reads, counted as the encoder counts its own, so that
// the code size grows at the same code on both sides.
void CountCode() {
    // The encoder is one string ahead of the decoder, hence > and not >=: assigning code 512 makes
    // g_nextCode 513, and the codes after the one just written take 10 bits.
    if (g_nextCode > g_limit && g_codeSize < kMaxCodeSize) {
        ++g_codeSize;
        g_limit *= 2;
    }
}

}  // namespace

GifBitWriter* GifBitWriterCreate(std::FILE* file) {
    g_blockCount = 0;
    return new GifBitWriter{file, 1, 0};
}

// A code may straddle bytes: the clear code 256 in 9 bits gives a byte 0x00 and leaves a 1 in the
// lowest bit of the next.
void GifPutCode(GifBitWriter* writer, int code, int bits) {
    for (int i = 0; i < bits; ++i) {
        if (code & (1 << i)) writer->byte = static_cast<BYTE>(writer->byte | writer->mask);
        if (writer->mask == 0x80) {
            GifPutByte(writer, writer->byte);
            writer->byte = 0;
            writer->mask = 1;
        } else {
            writer->mask = static_cast<BYTE>(writer->mask << 1);
        }
    }
}

void GifPutByte(GifBitWriter* writer, BYTE value) {
    // A full block waits for the next byte or the finish; its length must fit one byte.
    if (g_blockCount == 255) GifFlushBlock(writer);
    g_block[g_blockCount++] = value;
}

void GifFlushBlock(GifBitWriter* writer) {
    if (g_blockCount == 0) return;
    std::fputc(g_blockCount, writer->file);
    std::fwrite(g_block, 1, static_cast<std::size_t>(g_blockCount), writer->file);
    g_blockCount = 0;
}

void GifBitWriterFinish(GifBitWriter* writer) {
    // A mask of 1 means that no bits are pending, so no extra byte is written.
    if (writer->mask != 1) GifPutByte(writer, writer->byte);
    GifFlushBlock(writer);
    std::fputc(0, writer->file);
    delete writer;
}

void LzwResetTable() {
    for (LzwSlot& slot : g_table) slot.code = -1;
    g_codeSize = 9;
    g_nextCode = kFirstFreeCode;
    g_limit = 512;
}

// Compares prefix and suffix, not just the hash, so colliding strings stay apart. For prefix 65
// and pixel 66 the first slot is 1056 ^ 65 = 1121, the step 3900, and the next slot 1121 - 3900 +
// 5021 = 2242.
int LzwHashFind(int prefix, BYTE c) {
    int h = ((static_cast<int>(c) << 4) ^ prefix) & 0xFFF;
    // Slot 0 needs its own step, as 5021 would lead back to the same slot.
    const int step = h == 0 ? 1 : kTableSize - h;
    while (g_table[h].code != -1 && (g_table[h].prefix != prefix || g_table[h].suffix != c)) {
        h -= step;
        if (h < 0) h += kTableSize;
    }
    return h;
}

void LzwBegin(GifBitWriter* writer, BYTE firstPixel) {
    LzwResetTable();
    GifPutCode(writer, kClearCode, g_codeSize);
    g_prefix = firstPixel;
}

// Extends the current string while the table knows it; otherwise stores the longer string, writes
// the code of the known part and starts again from this pixel. Pixels 7, 7, 7 store (7, 7) as 258
// and write 7, then 258 from LzwEnd.
void LzwAddByte(GifBitWriter* writer, BYTE pixel) {
    const int slot = LzwHashFind(g_prefix, pixel);
    if (g_table[slot].code != -1) {
        g_prefix = g_table[slot].code;
        return;
    }
    g_table[slot].code = static_cast<SHORT>(g_nextCode++);
    g_table[slot].prefix = static_cast<SHORT>(g_prefix);
    g_table[slot].suffix = pixel;
    GifPutCode(writer, g_prefix, g_codeSize);
    g_prefix = pixel;
    if (g_nextCode > kLastCodeBeforeClear) {
        // The clear code goes out before the reset, in the width the decoder still uses. g_prefix
        // survives the reset, being a plain pixel value here.
        GifPutCode(writer, kClearCode, g_codeSize);
        LzwResetTable();
    } else {
        CountCode();
    }
}

void LzwEnd(GifBitWriter* writer) {
    GifPutCode(writer, g_prefix, g_codeSize);
    // The decoder adds a string for this last code too and may widen its codes before it reads
    // the end code; the end code must come in the width it reads.
    ++g_nextCode;
    CountCode();
    GifPutCode(writer, kEndCode, g_codeSize);
}

BOOL WriteGifFile(RuleContext* handle, HGLOBAL dib, LPCSTR path, int transparent) {
    BYTE* block = static_cast<BYTE*>(GlobalLock(dib));
    if (!block) {
        SetRuleError(handle, kRuleErrorCode, "Invalid picture for GIF");
        return FALSE;
    }
    const DWORD blockSize = GlobalSize(dib);
    const LONG width = blockSize >= kDibHeaderSize ? ReadLong(block + 4) : 0;
    const LONG height = blockSize >= kDibHeaderSize ? ReadLong(block + 8) : 0;
    const DWORD stride = (static_cast<DWORD>(width) + 3) & ~3u;
    // The order matters: the width test guards the division against a stride of 0, and the size
    // test keeps the subtraction from wrapping. Negative heights, which mark top-down DIBs, are
    // refused.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        blockSize < kGifDibPixelOffset ||
        (blockSize - kGifDibPixelOffset) / stride < static_cast<DWORD>(height)) {
        GlobalUnlock(dib);
        SetRuleError(handle, kRuleErrorCode, "Invalid picture for GIF");
        return FALSE;
    }

    // Opened only after the checks, so a refused picture leaves an existing file untouched.
    std::FILE* file = crt::fopen(path, "wb");
    if (!file) {
        GlobalUnlock(dib);
        SetRuleError(handle, kRuleErrorCode, "Unable to open output file for GIF");
        return FALSE;
    }

    BYTE* colours = block + kDibHeaderSize;
    BYTE* pixels = block + kGifDibPixelOffset;
    const DWORD w = static_cast<DWORD>(width);
    const DWORD h = static_cast<DWORD>(height);
    // DIB rows are stored bottom-up and padded to 4 bytes; y counts from the top.
    auto row = [&](DWORD y) { return pixels + (h - 1 - y) * stride; };

    bool used[kDibColourCount] = {};
    for (DWORD y = 0; y < h; ++y) {
        const BYTE* r = row(y);
        for (DWORD x = 0; x < w; ++x) used[r[x]] = true;
    }
    // The range test must come before the lookup in used.
    if (transparent >= 0 && (transparent > 255 || !used[transparent])) transparent = -1;

    BYTE newIndex[kDibColourCount] = {};
    int count = 0;
    for (int i = 0; i < static_cast<int>(kDibColourCount); ++i) {
        if (!used[i]) continue;
        // count never exceeds i, so the move overwrites no colour still to be read. With only
        // colours 3 and 7 used, they become 0 and 1.
        if (count != i) std::memcpy(colours + 4 * count, colours + 4 * i, 4);
        newIndex[i] = static_cast<BYTE>(count++);
    }
    for (DWORD y = 0; y < h; ++y) {
        BYTE* r = row(y);
        for (DWORD x = 0; x < w; ++x) r[x] = newIndex[r[x]];
    }
    if (transparent >= 0) transparent = newIndex[transparent];

    // GIF colour tables hold a power of two, from 2 up, and the header stores the exponent less
    // one: 5 colours give a table of 8 and n = 2. Entries past count are leftovers no pixel uses.
    int tableSize = 2;
    int n = 0;
    while (tableSize < count) {
        tableSize *= 2;
        ++n;
    }

    std::fputs(transparent >= 0 ? "GIF89a" : "GIF87a", file);
    PutWord(file, w);
    PutWord(file, h);
    std::fputc(0xF0 + n, file);
    std::fputc(0, file);
    std::fputc(0, file);
    for (int i = 0; i < tableSize; ++i) {
        // DIB colours are stored blue, green, red; GIF wants red first.
        std::fputc(colours[4 * i + 2], file);
        std::fputc(colours[4 * i + 1], file);
        std::fputc(colours[4 * i + 0], file);
    }
    if (transparent >= 0) {
        const BYTE extension[8] = {
            0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, static_cast<BYTE>(transparent), 0x00};
        std::fwrite(extension, 1, sizeof extension, file);
    }
    std::fputc(0x2C, file);
    PutWord(file, 0);
    PutWord(file, 0);
    PutWord(file, w);
    PutWord(file, h);
    std::fputc(0x40, file);
    // Stays 8 even for a small colour table, to match the clear code 256 and the 9-bit first
    // codes.
    std::fputc(8, file);

    GifBitWriter* writer = GifBitWriterCreate(file);
    LzwBegin(writer, row(0)[0]);
    bool first = true;
    // Interlaced order: a height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static const struct { DWORD start, step; } kPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : kPasses) {
        for (DWORD y = pass.start; y < h; y += pass.step) {
            const BYTE* r = row(y);
            // LzwBegin already took the first pixel of row 0.
            for (DWORD x = first ? 1 : 0; x < w; ++x) LzwAddByte(writer, r[x]);
            first = false;
        }
    }
    LzwEnd(writer);
    GifBitWriterFinish(writer);
    std::fputc(0x3B, file);

    // Must be asked before the close, which ends the stream; the close itself can fail while
    // flushing buffered data.
    const bool failed = std::ferror(file) != 0;
    const bool closeFailed = crt::fclose(file) != 0;
    GlobalUnlock(dib);
    if (failed || closeFailed) {
        SetRuleError(handle, kRuleErrorCode, "Error while writing (Out of disk space?)");
        return FALSE;
    }
    return TRUE;
}

BOOL ReadGifSize(LPCSTR directory, LPCSTR name, int* width, int* height) {
    const std::string path = std::string(directory) + "\\" + name;
    std::FILE* file = crt::fopen(path.c_str(), "rb");
    if (!file) return FALSE;
    // Six signature bytes, then width and height, low byte first: 0x40, 0x01 is 320. The outputs
    // are set only on success.
    BYTE head[10];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    crt::fclose(file);
    if (got != sizeof head) return FALSE;
    if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0) return FALSE;
    *width = head[6] | head[7] << 8;
    *height = head[8] | head[9] << 8;
    return TRUE;
}
