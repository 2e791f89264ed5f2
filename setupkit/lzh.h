// Shared ground of the -lh5- codec (LZSS over an 8192-byte sliding dictionary followed by static
// Huffman coding in blocks, the method of the LHA archive format): the constants of the method,
// the small interfaces through which the encoder and decoder meet their input, their output and
// their owner's progress report, and the codec's error codes. The text compressor and the setup
// archive both bind the same encoder and decoder through these interfaces.
#pragma once

#include "platform/core/wintypes.h"

namespace lzh {

constexpr int kDictionaryBits = 13;
constexpr UINT kDictionarySize = 1u << kDictionaryBits;  // 8192
constexpr UINT kMaxMatch = 256;
constexpr UINT kMinMatch = 3;
constexpr int kCharCodes = 256 + kMaxMatch + 1 - kMinMatch;  // 510: literals, then lengths 3..256
constexpr int kPositionCodes = kDictionaryBits + 1;          // 14
constexpr int kCodeLengthCodes = 19;
constexpr int kCharCountBits = 9;
constexpr int kPositionCountBits = 4;
constexpr int kCodeLengthCountBits = 5;
constexpr int kMaxCodeBits = 16;

// Sizes of the encoder's input pieces: the first read fills the look-ahead as well.
constexpr UINT kFirstReadSize = kDictionarySize + kMaxMatch;  // 8448
constexpr UINT kReadSize = kDictionarySize;                   // 8192
// The encoder's block buffer: the standard size and the smallest it will work with.
constexpr UINT kBlockBufferSize = 16384;
constexpr UINT kMinBlockBufferSize = 4096;
// The encoder hands its output over in pieces of at most this many bytes.
constexpr UINT kOutputBufferSize = 1024;

}  // namespace lzh

enum class LzhError {
    kNone,
    kNoMemory,        // working storage could not be allocated
    kReadFailed,      // the input failed, or ended before the compressed size said
    kWriteFailed,     // the output took fewer bytes than it was given
    kStopped,         // the progress callback asked to stop
    kBadTable,        // a table count or single-symbol value out of range
    kIncompleteCode,  // code lengths that do not form a complete prefix code
    kBadCodeLength,   // a code length above 16 bits or a zero run past the table's end
    kBadDistance,     // a match reaching back before the start of the stream
    kBadBlock,        // a block of no items where plain bytes are still owed
    kTruncated,       // the stream ended before the plain bytes asked for
};

// A short English description of an error, for messages and test output.
const char* LzhErrorText(LzhError error);

// Where the encoder reads plain bytes and the decoder reads compressed bytes.
class LzhSource {
public:
    virtual ~LzhSource() = default;
    // Places up to maximum bytes at destination; answers how many (0 at the end of the input)
    // or -1 when the read failed. A short answer is not the end: the codec asks again.
    virtual LONG Read(BYTE* destination, UINT maximum) = 0;
};

// Where the encoder delivers the compressed stream, in pieces of at most 1024 bytes.
class LzhSink {
public:
    virtual ~LzhSink() = default;
    // Takes count bytes; answers FALSE when they could not all be taken.
    virtual BOOL Write(const BYTE* source, UINT count) = 0;
};

// Told of every piece of input the encoder has read, with its size in bytes (it is already in
// the running sizes and CRC); answering FALSE stops the encoding with kStopped.
class LzhProgress {
public:
    virtual ~LzhProgress() = default;
    virtual BOOL PieceRead(UINT bytes) = 0;
};
