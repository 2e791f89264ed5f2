// The -lh5- decoder: reads a compressed stream of known length from an LzhSource and hands out
// the plain bytes in pieces of any size, resuming a match that a piece ended in the middle of.
// Every table count, code length, code and distance read from the stream is checked against its
// bounds, so damaged input ends with an error code and never reads or writes outside the
// decoder's own tables and the caller's buffer.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"
#include "setupkit/lzh.h"

class LzhDecoder {
public:
    LzhDecoder();

    // Starts a stream of compressedSize bytes: no more than that is ever read from the source,
    // and zero bits are fed after it. A symbol that takes any of those zero bits ends the decoding
    // with kTruncated: the stream is cut short (looking ahead past a stream's end is no damage,
    // only using what lies there). The source must outlive the decoding.
    void Start(LzhSource& source, DWORD compressedSize);

    // Writes the next count plain bytes into buffer[0..count). Answers FALSE, with Error()
    // saying why, when the source failed or the stream is damaged; after that every call fails.
    BOOL Decode(UINT count, BYTE* buffer);

    LzhError Error() const { return error_; }
    // Bytes of the compressed size not read from the source yet.
    DWORD CompressedLeft() const { return compressedLeft_; }

private:
    static constexpr int kCharTableBits = 12;
    static constexpr int kSmallTableBits = 8;
    static constexpr int kCharNodes = 2 * lzh::kCharCodes - 1;
    static constexpr int kSmallNodes = 2 * lzh::kCodeLengthCodes - 1;

    void Fail(LzhError e) {
        if (error_ == LzhError::kNone) error_ = e;
    }
    // TRUE, with kTruncated as the error (in place of any other), once bits beyond the compressed
    // size have been used.
    bool PastEnd() {
        if (bitsLeft_ >= 0) return false;
        error_ = LzhError::kTruncated;
        return true;
    }
    BYTE NextByte();
    void Refill() {
        while (bitCount_ <= 56) {
            bits_ |= static_cast<std::uint64_t>(NextByte()) << (56 - bitCount_);
            bitCount_ += 8;
        }
    }
    unsigned Peek(int n) const { return n ? static_cast<unsigned>(bits_ >> (64 - n)) : 0; }
    void Consume(int n) {
        bits_ <<= n;
        bitCount_ -= n;
        bitsLeft_ -= n;
    }
    unsigned GetBits(int n) {
        const unsigned v = Peek(n);
        Consume(n);
        return v;
    }
    bool ReadBlockHeader();
    bool ReadSmallLengths(int symbols, int countBits, int specialAfter, BYTE* lengths,
                          std::uint16_t* table, std::uint16_t* left, std::uint16_t* right);
    bool ReadCharLengths();
    bool MakeTable(int symbols, const BYTE* lengths, int tableBits, std::uint16_t* table,
                   std::uint16_t* left, std::uint16_t* right, int nodeLimit);
    unsigned DecodeSymbol(int symbols, const BYTE* lengths, int tableBits,
                          const std::uint16_t* table, const std::uint16_t* left,
                          const std::uint16_t* right);

    LzhSource* source_ = nullptr;
    DWORD compressedLeft_ = 0;
    BYTE input_[4096];
    UINT inputPos_ = 0;
    UINT inputLen_ = 0;
    std::uint64_t bits_ = 0;  // next bits of the stream, most significant first
    int bitCount_ = 0;
    std::int64_t bitsLeft_ = 0;  // bits of the compressed size not yet consumed

    WORD itemsLeft_ = 0;
    UINT copyLeft_ = 0;
    UINT copyFrom_ = 0;
    UINT outIndex_ = 0;   // next write position in the dictionary
    DWORD produced_ = 0;  // plain bytes so far, counted up to the dictionary size
    LzhError error_ = LzhError::kNone;

    BYTE charLen_[lzh::kCharCodes];
    BYTE posLen_[lzh::kPositionCodes];
    BYTE lenLen_[lzh::kCodeLengthCodes];
    std::uint16_t charTable_[1 << kCharTableBits];
    std::uint16_t posTable_[1 << kSmallTableBits];
    std::uint16_t lenTable_[1 << kSmallTableBits];
    std::uint16_t charLeft_[kCharNodes], charRight_[kCharNodes];
    std::uint16_t posLeft_[kSmallNodes], posRight_[kSmallNodes];
    std::uint16_t lenLeft_[kSmallNodes], lenRight_[kSmallNodes];
    BYTE dictionary_[lzh::kDictionarySize];
};
