// The -lh5- encoder. Matches come from the match finder (lzh_match_finder.h): for every position
// the longest match of at most 256 bytes within the last 8192 bytes and, among equally long ones,
// the most recent. The lazy parse, the block layout and the Huffman construction follow the LHA
// method, so the output is a standard -lh5- stream.
//
// The frequency tables are sized 2n - 1 per alphabet (1019, 27 and 37 counters) because the tree
// builder keeps the sums of its internal nodes after the symbols, and the code-length alphabet
// has counters of its own; the heap and the tree links are sized for 510 symbols.

#include "setupkit/lzh_encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "setupkit/crc16.h"
#include "setupkit/lzh_match_finder.h"

namespace {

using namespace lzh;

constexpr UINT kTextSize = 2 * kDictionarySize + kMaxMatch;  // 16640
constexpr int kMaxSymbols = kCharCodes;
constexpr int kMaxNodes = 2 * kMaxSymbols - 1;

// Scratch of the Huffman builder.
struct TreeScratch {
    int heap[kMaxSymbols + 1];
    int left[kMaxNodes];
    int right[kMaxNodes];
    int depth[kMaxNodes];
    int order[kMaxSymbols];
};

void DownHeap(TreeScratch& s, const DWORD* freq, int heapSize, int i) {
    const int k = s.heap[i];
    int j;
    while ((j = 2 * i) <= heapSize) {
        if (j < heapSize && freq[s.heap[j]] > freq[s.heap[j + 1]]) ++j;
        if (freq[k] <= freq[s.heap[j]]) break;
        s.heap[i] = s.heap[j];
        i = j;
    }
    s.heap[i] = k;
}

// Builds the Huffman code of n symbols from freq (which must hold 2n - 1 entries: the sums of
// the internal nodes go after the symbols). Answers the root: a value below n means fewer than
// two symbols occur, and then that symbol (or 0) is the only one and all lengths are 0.
int MakeTree(TreeScratch& s, int n, DWORD* freq, BYTE* len, WORD* code) {
    int heapSize = 0;
    s.heap[1] = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i]) s.heap[++heapSize] = i;
    }
    if (heapSize < 2) {
        code[s.heap[1]] = 0;
        return s.heap[1];
    }
    for (int i = heapSize / 2; i >= 1; --i) DownHeap(s, freq, heapSize, i);

    int leaves = 0;
    int avail = n;
    int k = 0;
    do {
        const int i = s.heap[1];
        if (i < n) s.order[leaves++] = i;
        s.heap[1] = s.heap[heapSize--];
        DownHeap(s, freq, heapSize, 1);
        const int j = s.heap[1];
        if (j < n) s.order[leaves++] = j;
        k = avail++;
        freq[k] = freq[i] + freq[j];
        s.heap[1] = k;
        DownHeap(s, freq, heapSize, 1);
        s.left[k] = i;
        s.right[k] = j;
    } while (heapSize > 1);
    const int root = k;

    // Depths: children always have smaller numbers than their parent.
    int lenCount[kMaxCodeBits + 1] = {};
    s.depth[root] = 0;
    for (int node = root; node >= n; --node) {
        s.depth[s.left[node]] = s.depth[node] + 1;
        s.depth[s.right[node]] = s.depth[node] + 1;
    }
    for (int i = 0; i < leaves; ++i) ++lenCount[std::min(s.depth[s.order[i]], kMaxCodeBits)];

    // Capping the depth at 16 can over-fill the code; deepen shorter codes until it is complete.
    std::uint32_t cum = 0;
    for (int d = 1; d <= kMaxCodeBits; ++d)
        cum += static_cast<std::uint32_t>(lenCount[d]) << (kMaxCodeBits - d);
    while (cum != (1u << kMaxCodeBits)) {
        --lenCount[kMaxCodeBits];
        for (int d = kMaxCodeBits - 1; d > 0; --d) {
            if (lenCount[d] != 0) {
                --lenCount[d];
                lenCount[d + 1] += 2;
                break;
            }
        }
        --cum;
    }

    // The least frequent symbols left the heap first and get the longest codes.
    int next = 0;
    for (int d = kMaxCodeBits; d > 0; --d)
        for (int c = 0; c < lenCount[d]; ++c) len[s.order[next++]] = static_cast<BYTE>(d);

    std::uint32_t start[kMaxCodeBits + 2];
    start[1] = 0;
    for (int d = 1; d <= kMaxCodeBits; ++d) start[d + 1] = (start[d] + lenCount[d]) << 1;
    for (int i = 0; i < n; ++i)
        if (len[i]) code[i] = static_cast<WORD>(start[len[i]]++);
    return root;
}

inline int BitLength(unsigned v) {
    int c = 0;
    while (v) {
        v >>= 1;
        ++c;
    }
    return c;
}

}  // namespace

struct LzhEncoder::Work {
    BYTE text[kTextSize];  // text[0..8192) the dictionary, text[8192..) input and look-ahead
    LzhMatchFinder finder;
    std::uint32_t base = 0;  // position of text[0]
    UINT pos = 0;            // text index of the current position
    UINT remainder = 0;      // bytes from the current position to the end
    UINT matchLength = 0;
    std::uint32_t matchPos = 0;

    UINT blockFill = 0;
    UINT flagPos = 0;
    unsigned outMask = 1;

    DWORD cFreq[2 * kCharCodes - 1];
    DWORD pFreq[2 * kPositionCodes - 1];
    DWORD tFreq[2 * kCodeLengthCodes - 1];
    BYTE cLen[kCharCodes];
    WORD cCode[kCharCodes];
    BYTE pLen[kPositionCodes];
    WORD pCode[kPositionCodes];
    BYTE tLen[kCodeLengthCodes];
    WORD tCode[kCodeLengthCodes];
    TreeScratch scratch;

    unsigned subBits = 0;  // the byte being filled, its free bits below
    int freeBits = 8;
    BYTE out[kOutputBufferSize];
    UINT outFill = 0;
};

LzhEncoder::LzhEncoder() = default;
LzhEncoder::~LzhEncoder() = default;

BOOL LzhEncoder::Allocate() {
    if (!work_) work_.reset(new (std::nothrow) Work);
    return work_ != nullptr;
}

void LzhEncoder::Free() {
    work_.reset();
}

bool LzhEncoder::Fill(BYTE* destination, UINT want, UINT& got) {
    got = 0;
    while (got < want && !endOfInput_) {
        const LONG n = source_->Read(destination + got, want - got);
        if (n < 0 || static_cast<DWORD>(n) > static_cast<DWORD>(want - got)) {
            Fail(LzhError::kReadFailed);
            return false;
        }
        if (n == 0) {
            endOfInput_ = true;
            break;
        }
        const UINT piece = static_cast<UINT>(n);
        crc_ = UpdateCrc16(crc_, destination + got, piece);
        uncompressedSize_ += piece;
        got += piece;
        if (progress_ && !progress_->PieceRead(piece)) {
            Fail(LzhError::kStopped);
            return false;
        }
    }
    return true;
}

bool LzhEncoder::Advance() {
    Work& w = *work_;
    --w.remainder;
    if (++w.pos == 2 * kDictionarySize) {
        std::memmove(w.text, w.text + kDictionarySize, kDictionarySize + kMaxMatch);
        w.base += kDictionarySize;
        w.pos -= kDictionarySize;
        UINT got = 0;
        if (!Fill(w.text + kDictionarySize + kMaxMatch, kReadSize, got)) return false;
        w.remainder += got;
    }
    Insert();
    return true;
}

// Enters the current position into the match finder, which gives its match.
void LzhEncoder::Insert() {
    Work& w = *work_;
    unsigned length = 0;
    std::uint32_t position = 0;
    w.finder.Insert(w.text, w.base, w.base + w.pos, std::min<UINT>(kMaxMatch, w.remainder), &length,
                    &position);
    w.matchLength = static_cast<UINT>(length);
    w.matchPos = position;
}

void LzhEncoder::EmitByte(BYTE b) {
    Work& w = *work_;
    if (stopWithoutGain_ && compressedSize_ >= uncompressedSize_) {
        noGain_ = true;
        return;
    }
    w.out[w.outFill++] = b;
    ++compressedSize_;
    if (w.outFill == kOutputBufferSize) FlushOutput();
}

void LzhEncoder::FlushOutput() {
    Work& w = *work_;
    if (w.outFill == 0) return;
    const UINT n = w.outFill;
    w.outFill = 0;
    if (error_ == LzhError::kNone && !sink_->Write(w.out, n)) Fail(LzhError::kWriteFailed);
}

// Writes the low n bits (n <= 16) of value, most significant first.
void LzhEncoder::PutBits(int n, unsigned value) {
    Work& w = *work_;
    value &= (1u << n) - 1;
    if (n < w.freeBits) {
        w.freeBits -= n;
        w.subBits |= value << w.freeBits;
        return;
    }
    n -= w.freeBits;
    EmitByte(static_cast<BYTE>(w.subBits | (value >> n)));
    if (n < 8) {
        w.freeBits = 8 - n;
    } else {
        EmitByte(static_cast<BYTE>(value >> (n - 8)));
        w.freeBits = 16 - n;
    }
    w.subBits = (value << w.freeBits) & 0xFF;
}

void LzhEncoder::OutputItem(unsigned code, unsigned position) {
    Work& w = *work_;
    if (items_) items_->Item(code, position);
    if ((w.outMask >>= 1) == 0) {
        w.outMask = 0x80;
        // A group of eight matches takes 25 bytes: start a new block when that may not fit.
        if (w.blockFill >= blockSize_ - 3 * 8) {
            SendBlock();
            if (Stopped()) return;
            w.blockFill = 0;
        }
        w.flagPos = w.blockFill++;
        block_[w.flagPos] = 0;
    }
    block_[w.blockFill++] = static_cast<BYTE>(code);
    ++w.cFreq[code];
    if (code >= 256) {
        block_[w.flagPos] |= static_cast<BYTE>(w.outMask);
        block_[w.blockFill++] = static_cast<BYTE>(position >> 8);
        block_[w.blockFill++] = static_cast<BYTE>(position);
        ++w.pFreq[BitLength(position)];
    }
}

void LzhEncoder::CountCodeLengthFrequencies() {
    Work& w = *work_;
    std::fill(std::begin(w.tFreq), std::end(w.tFreq), 0);
    int n = kCharCodes;
    while (n > 0 && w.cLen[n - 1] == 0) --n;
    int i = 0;
    while (i < n) {
        const int k = w.cLen[i++];
        if (k == 0) {
            int run = 1;
            while (i < n && w.cLen[i] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2) {
                w.tFreq[0] += run;
            } else if (run <= 18) {
                ++w.tFreq[1];
            } else if (run == 19) {
                ++w.tFreq[0];
                ++w.tFreq[1];
            } else {
                ++w.tFreq[2];
            }
        } else {
            ++w.tFreq[k + 2];
        }
    }
}

// Sends a list of code lengths: the count, then 0..6 in three bits and 7 or more in unary; with
// specialAfter set, two bits after that many lengths say how many zero lengths follow (up to 3).
void LzhEncoder::WriteCodeLengths(const BYTE* lengths, int count, int countBits, int specialAfter) {
    while (count > 0 && lengths[count - 1] == 0) --count;
    PutBits(countBits, static_cast<unsigned>(count));
    int i = 0;
    while (i < count) {
        const int k = lengths[i++];
        if (k <= 6)
            PutBits(3, static_cast<unsigned>(k));
        else
            PutBits(k - 3, (1u << (k - 3)) - 2);
        if (i == specialAfter) {
            while (i < 6 && lengths[i] == 0) ++i;
            PutBits(2, static_cast<unsigned>(i - 3));
        }
    }
}

void LzhEncoder::WriteCharLengths() {
    Work& w = *work_;
    int n = kCharCodes;
    while (n > 0 && w.cLen[n - 1] == 0) --n;
    PutBits(kCharCountBits, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = w.cLen[i++];
        if (k == 0) {
            int run = 1;
            while (i < n && w.cLen[i] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2) {
                for (int r = 0; r < run; ++r) PutBits(w.tLen[0], w.tCode[0]);
            } else if (run <= 18) {
                PutBits(w.tLen[1], w.tCode[1]);
                PutBits(4, static_cast<unsigned>(run - 3));
            } else if (run == 19) {
                PutBits(w.tLen[0], w.tCode[0]);
                PutBits(w.tLen[1], w.tCode[1]);
                PutBits(4, 15);
            } else {
                PutBits(w.tLen[2], w.tCode[2]);
                PutBits(kCharCountBits, static_cast<unsigned>(run - 20));
            }
        } else {
            PutBits(w.tLen[k + 2], w.tCode[k + 2]);
        }
    }
}

void LzhEncoder::SendBlock() {
    Work& w = *work_;
    int root = MakeTree(w.scratch, kCharCodes, w.cFreq, w.cLen, w.cCode);
    const unsigned items = w.cFreq[root];
    PutBits(16, items);
    if (root >= kCharCodes) {
        CountCodeLengthFrequencies();
        root = MakeTree(w.scratch, kCodeLengthCodes, w.tFreq, w.tLen, w.tCode);
        if (root >= kCodeLengthCodes) {
            WriteCodeLengths(w.tLen, kCodeLengthCodes, kCodeLengthCountBits, 3);
        } else {
            PutBits(kCodeLengthCountBits, 0);
            PutBits(kCodeLengthCountBits, static_cast<unsigned>(root));
        }
        WriteCharLengths();
    } else {
        PutBits(kCodeLengthCountBits, 0);
        PutBits(kCodeLengthCountBits, 0);
        PutBits(kCharCountBits, 0);
        PutBits(kCharCountBits, static_cast<unsigned>(root));
    }
    root = MakeTree(w.scratch, kPositionCodes, w.pFreq, w.pLen, w.pCode);
    if (root >= kPositionCodes) {
        WriteCodeLengths(w.pLen, kPositionCodes, kPositionCountBits, -1);
    } else {
        PutBits(kPositionCountBits, 0);
        PutBits(kPositionCountBits, static_cast<unsigned>(root));
    }

    UINT at = 0;
    unsigned flags = 0;
    for (unsigned i = 0; i < items && !Stopped(); ++i) {
        if (i % 8 == 0)
            flags = block_[at++];
        else
            flags <<= 1;
        if (flags & 0x80) {
            const unsigned code = block_[at++] + 256u;
            PutBits(w.cLen[code], w.cCode[code]);
            const unsigned position = (static_cast<unsigned>(block_[at]) << 8) | block_[at + 1];
            at += 2;
            const int j = BitLength(position);
            PutBits(w.pLen[j], w.pCode[j]);
            if (j > 1) PutBits(j - 1, position);
        } else {
            const unsigned code = block_[at++];
            PutBits(w.cLen[code], w.cCode[code]);
        }
    }
    std::fill(std::begin(w.cFreq), std::begin(w.cFreq) + kCharCodes, 0);
    std::fill(std::begin(w.pFreq), std::begin(w.pFreq) + kPositionCodes, 0);
}

BOOL LzhEncoder::Encode(LzhSource& source, LzhSink& sink, const LzhEncodeOptions& options) {
    compressedSize_ = uncompressedSize_ = 0;
    crc_ = 0;
    noGain_ = false;
    error_ = LzhError::kNone;
    endOfInput_ = false;
    source_ = &source;
    sink_ = &sink;
    progress_ = options.progress;
    items_ = options.items;
    stopWithoutGain_ = options.stopWithoutGain;

    blockSize_ = std::min(options.blockBufferSize, kBlockBufferSize);
    if (blockSize_ < kMinBlockBufferSize || !Allocate()) {
        Fail(LzhError::kNoMemory);
        return FALSE;
    }
    block_.reset(new (std::nothrow) BYTE[blockSize_]);
    if (!block_) {
        Fail(LzhError::kNoMemory);
        return FALSE;
    }

    Work& w = *work_;
    w.base = 0;
    w.finder.Reset();
    w.blockFill = 0;
    w.flagPos = 0;
    w.outMask = 1;
    std::fill(std::begin(w.cFreq), std::end(w.cFreq), 0);
    std::fill(std::begin(w.pFreq), std::end(w.pFreq), 0);
    w.subBits = 0;
    w.freeBits = 8;
    w.outFill = 0;

    UINT got = 0;
    if (Fill(w.text + kDictionarySize, kFirstReadSize, got)) {
        w.remainder = got;
        w.pos = kDictionarySize;
        w.matchLength = 0;
        Insert();
        w.matchLength = std::min(w.matchLength, w.remainder);
        while (w.remainder > 0 && !Stopped()) {
            const UINT lastLength = w.matchLength;
            const std::uint32_t lastPos = w.matchPos;
            if (!Advance()) break;
            w.matchLength = std::min(w.matchLength, w.remainder);
            if (w.matchLength > lastLength || lastLength < kMinMatch) {
                OutputItem(w.text[w.pos - 1], 0);
            } else {
                const std::uint32_t cur = w.base + w.pos;
                OutputItem(lastLength + (256 - kMinMatch),
                           static_cast<unsigned>((cur - lastPos - 2) & (kDictionarySize - 1)));
                bool ok = true;
                for (UINT k = 1; k < lastLength && ok; ++k) ok = Advance();
                if (!ok) break;
                w.matchLength = std::min(w.matchLength, w.remainder);
            }
        }
        if (!Stopped()) SendBlock();
        if (!Stopped()) PutBits(7, 0);
        FlushOutput();
    }
    block_.reset();
    source_ = nullptr;
    sink_ = nullptr;
    progress_ = nullptr;
    items_ = nullptr;
    return error_ == LzhError::kNone ? TRUE : FALSE;
}
