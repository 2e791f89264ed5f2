// The -lh5- encoder: a one-step lazy LZSS parse over an 8192-byte window, whose literals and
// matches are gathered into blocks and sent with static Huffman codes built per block. It reads
// its input from an LzhSource, hands the stream to an LzhSink in pieces of at most 1024 bytes,
// tells an optional LzhProgress of every piece read, and keeps the sizes and the CRC-16 of the
// member it encoded. The text compressor and the setup archive are its two users.
#pragma once

#include <memory>

#include "platform/core/wintypes.h"
#include "setupkit/lzh.h"

// Told of every item of the parse as it goes into a block: a literal (code below 256, position 0)
// or a match (code = length + 253, position = distance - 1). For tests of the parse.
class LzhItemObserver {
public:
    virtual ~LzhItemObserver() = default;
    virtual void Item(unsigned code, unsigned position) = 0;
};

struct LzhEncodeOptions {
    // Give up as soon as the stream would reach the size of the input read so far: the byte
    // that would reach it is dropped, NoGain() turns true and the encoding ends with success,
    // leaving the caller to store the data instead.
    bool stopWithoutGain = false;
    // Bytes of the block buffer: 4096 to 16384 (more is taken as 16384; less fails with
    // kNoMemory). Smaller buffers send more, shorter blocks.
    UINT blockBufferSize = lzh::kBlockBufferSize;
    LzhProgress* progress = nullptr;
    LzhItemObserver* items = nullptr;
};

class LzhEncoder {
public:
    LzhEncoder();
    ~LzhEncoder();
    LzhEncoder(const LzhEncoder&) = delete;
    LzhEncoder& operator=(const LzhEncoder&) = delete;

    // Allocates the working storage unless it exists; FALSE when the allocation failed.
    BOOL Allocate();
    void Free();
    bool IsAllocated() const { return work_ != nullptr; }

    // Encodes everything the source supplies (allocating the storage first when needed). The
    // sizes, CRC and no-gain flag start at 0. Answers TRUE on success, also when it gave up
    // for lack of gain; FALSE on a failed read or write, a stop asked by the progress, or a
    // lack of memory, with Error() saying which.
    BOOL Encode(LzhSource& source, LzhSink& sink, const LzhEncodeOptions& options = {});

    DWORD CompressedSize() const { return compressedSize_; }
    DWORD UncompressedSize() const { return uncompressedSize_; }
    WORD Crc() const { return crc_; }
    bool NoGain() const { return noGain_; }
    LzhError Error() const { return error_; }

private:
    struct Work;

    bool Fill(BYTE* destination, UINT want, UINT& got);
    bool Advance();
    void Insert();
    void OutputItem(unsigned code, unsigned position);
    void SendBlock();
    void CountCodeLengthFrequencies();
    void WriteCodeLengths(const BYTE* lengths, int count, int countBits, int specialAfter);
    void WriteCharLengths();
    void PutBits(int n, unsigned value);
    void EmitByte(BYTE b);
    void FlushOutput();
    bool Stopped() const { return noGain_ || error_ != LzhError::kNone; }
    void Fail(LzhError e) {
        if (error_ == LzhError::kNone) error_ = e;
    }

    std::unique_ptr<Work> work_;
    std::unique_ptr<BYTE[]> block_;
    UINT blockSize_ = 0;

    LzhSource* source_ = nullptr;
    LzhSink* sink_ = nullptr;
    LzhProgress* progress_ = nullptr;
    LzhItemObserver* items_ = nullptr;
    bool stopWithoutGain_ = false;
    bool endOfInput_ = false;

    DWORD compressedSize_ = 0;
    DWORD uncompressedSize_ = 0;
    WORD crc_ = 0;
    bool noGain_ = false;
    LzhError error_ = LzhError::kNone;
};
