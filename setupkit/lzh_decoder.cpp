// The -lh5- decoder. Each block starts with its item count and three code-length tables; codes
// of up to 12 (characters and lengths) or 8 bits (positions, code lengths) are resolved by one
// look-up in a direct table, longer ones continue through a small tree. The plain bytes pass
// through the decoder's own 8192-byte dictionary, so callers may ask for pieces of any size.

#include "setupkit/lzh_decoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
using namespace lzh;
}  // namespace

// Turns a compressed member back into plain bytes on demand. Start binds a source and resets the
// stream state; each Decode call then resumes where the last one stopped, even in the middle of a
// match. When a block's items run out, ReadBlockHeader loads three code tables, and DecodeSymbol
// uses them to read literals, lengths and distances from a shared bit buffer that NextByte
// supplies. The first error stays in error_ and stops decoding until the next Start.
LzhDecoder::LzhDecoder() {
    std::memset(dictionary_, 0, sizeof dictionary_);
}

// The dictionary is not cleared between members; setting produced_ to 0 is what makes matches into
// the old contents be refused.
void LzhDecoder::Start(LzhSource& source, DWORD compressedSize) {
    source_ = &source;
    compressedLeft_ = compressedSize;
    inputPos_ = inputLen_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    // Widened before the multiplication, since a size of 512 MB or more has a bit count beyond 32
    // bits.
    bitsLeft_ = static_cast<std::int64_t>(compressedSize) * 8;
    itemsLeft_ = 0;
    copyLeft_ = 0;
    copyFrom_ = 0;
    outIndex_ = 0;
    produced_ = 0;
    error_ = LzhError::kNone;
}

// Answers 0 once the input is used up or has failed, so the bit buffer can still be filled;
// callers find the end through PastEnd and error_.
BYTE LzhDecoder::NextByte() {
    if (inputPos_ < inputLen_) return input_[inputPos_++];
    if (compressedLeft_ == 0 || error_ != LzhError::kNone || !source_) return 0;
    // Never asks for more than the member still has, so the source is not read into whatever
    // follows it.
    const UINT want = static_cast<UINT>(std::min<DWORD>(compressedLeft_, sizeof input_));
    const LONG n = source_->Read(input_, want);
    // Even an answer of 0 is a failure here, because compressed bytes are still owed.
    if (n <= 0 || static_cast<DWORD>(n) > want) {
        Fail(LzhError::kReadFailed);
        return 0;
    }
    compressedLeft_ -= static_cast<DWORD>(n);
    inputLen_ = static_cast<UINT>(n);
    inputPos_ = 1;
    return input_[0];
}

// Fills the direct table (and the tree for longer codes) of a canonical code. The lengths must
// describe a complete prefix code; anything else is refused, which also bounds the tree.
bool LzhDecoder::MakeTable(int symbols, const BYTE* lengths, int tableBits, std::uint16_t* table,
                           std::uint16_t* left, std::uint16_t* right, int nodeLimit) {
    // Lengths index this array directly, so they must not exceed 16; both length readers ensure
    // that.
    unsigned count[kMaxCodeBits + 1] = {};
    for (int i = 0; i < symbols; ++i) ++count[lengths[i]];
    std::uint32_t start[kMaxCodeBits + 2];
    start[1] = 0;
    // Gives each length its first code, left-aligned in 16 bits. For lengths 1, 2, 2, start[2] is
    // 0x8000 and the sum ends at 0x10000, which is a complete code.
    for (int len = 1; len <= kMaxCodeBits; ++len)
        start[len + 1] = start[len] + (count[len] << (kMaxCodeBits - len));
    if (start[kMaxCodeBits + 1] != (1u << kMaxCodeBits)) {
        Fail(LzhError::kIncompleteCode);
        return false;
    }
    const int jut = kMaxCodeBits - tableBits;
    std::uint32_t weight[kMaxCodeBits + 1];
    for (int len = 1; len <= tableBits; ++len) {
        // Up to tableBits, codes become table indexes and weights become slot counts. In an 8-bit
        // table, a code of length 2 fills 64 slots, the first such code here starting at 0x80 >> 8
        // of its aligned value's high byte.
        start[len] >>= jut;
        weight[len] = 1u << (tableBits - len);
    }
    for (int len = tableBits + 1; len <= kMaxCodeBits; ++len)
        weight[len] = 1u << (kMaxCodeBits - len);
    std::fill(table, table + (1 << tableBits), 0);

    // Tree nodes are numbered from symbols upwards, so one comparison tells a symbol from a node.
    int avail = symbols;
    const std::uint32_t mask = 1u << (kMaxCodeBits - 1 - tableBits);
    for (int ch = 0; ch < symbols; ++ch) {
        const int len = lengths[ch];
        if (len == 0) continue;
        std::uint32_t code = start[len];
        const std::uint32_t next = code + weight[len];
        if (len <= tableBits) {
            for (std::uint32_t i = code; i < next; ++i) table[i] = static_cast<std::uint16_t>(ch);
        } else {
            std::uint16_t* p = &table[code >> jut];
            for (int i = len - tableBits; i > 0; --i) {
                // Zero marks a free link. It is not mistaken for symbol 0, because a complete
                // code's ranges don't overlap and no longer code passes through that symbol's
                // slot.
                if (*p == 0) {
                    if (avail >= nodeLimit) {
                        Fail(LzhError::kIncompleteCode);
                        return false;
                    }
                    left[avail] = right[avail] = 0;
                    *p = static_cast<std::uint16_t>(avail++);
                } else if (*p < symbols) {  // a shorter code is a prefix of this one
                    Fail(LzhError::kIncompleteCode);
                    return false;
                }
                // Follows the bit after those used as the index; shifting code brings the next bit
                // under the same mask.
                p = (code & mask) ? &right[*p] : &left[*p];
                code <<= 1;
            }
            *p = static_cast<std::uint16_t>(ch);
        }
        // The next symbol of this length takes the following code, so codes rise in symbol order.
        start[len] = next;
    }
    return true;
}

// Decodes one symbol from the next bits (the buffer must hold at least 16).
unsigned LzhDecoder::DecodeSymbol(int symbols, const BYTE* lengths, int tableBits,
                                  const std::uint16_t* table, const std::uint16_t* left,
                                  const std::uint16_t* right) {
    unsigned c = table[Peek(tableBits)];
    if (c >= static_cast<unsigned>(symbols)) {
        // Selects the first bit after the tableBits already looked up, counted from the top of the
        // 64-bit buffer.
        std::uint64_t mask = std::uint64_t{1} << (63 - tableBits);
        for (int i = tableBits; i < kMaxCodeBits && c >= static_cast<unsigned>(symbols); ++i) {
            c = (bits_ & mask) ? right[c] : left[c];
            mask >>= 1;
        }
        if (c >= static_cast<unsigned>(symbols)) {  // cannot happen with a complete code
            Fail(LzhError::kIncompleteCode);
            return 0;
        }
    }
    // Only the symbol's own length is removed, not the bits peeked at. A single-symbol table has
    // length 0 and uses no bits.
    Consume(lengths[c]);
    return c;
}

// Reads the lengths of the code-length or the position code, and builds its table.
bool LzhDecoder::ReadSmallLengths(int symbols, int countBits, int specialAfter, BYTE* lengths,
                                  std::uint16_t* table, std::uint16_t* left, std::uint16_t* right) {
    Refill();
    const int n = static_cast<int>(GetBits(countBits));
    if (n == 0) {
        const unsigned only = GetBits(countBits);
        if (only >= static_cast<unsigned>(symbols)) {
            Fail(LzhError::kBadTable);
            return false;
        }
        std::fill(lengths, lengths + symbols, 0);
        std::fill(table, table + (1 << kSmallTableBits), static_cast<std::uint16_t>(only));
        return true;
    }
    if (n > symbols) {
        Fail(LzhError::kBadTable);
        return false;
    }
    int i = 0;
    while (i < n) {
        Refill();
        unsigned len = GetBits(3);
        // A 7 is extended by one for each following 1 bit up to a 0, so 111 then 110 means 9.
        if (len == 7) {
            while (GetBits(1)) {
                if (++len > kMaxCodeBits) {
                    Fail(LzhError::kBadCodeLength);
                    return false;
                }
            }
        }
        lengths[i++] = static_cast<BYTE>(len);
        // After this many lengths, two bits tell how many zero lengths follow; -1 turns this off.
        if (i == specialAfter) {
            for (unsigned zeros = GetBits(2); zeros > 0 && i < symbols; --zeros) lengths[i++] = 0;
        }
    }
    while (i < symbols) lengths[i++] = 0;
    return MakeTable(symbols, lengths, kSmallTableBits, table, left, right, kSmallNodes);
}

bool LzhDecoder::ReadCharLengths() {
    Refill();
    const int n = static_cast<int>(GetBits(kCharCountBits));
    if (n == 0) {
        const unsigned only = GetBits(kCharCountBits);
        if (only >= static_cast<unsigned>(kCharCodes)) {
            Fail(LzhError::kBadTable);
            return false;
        }
        std::fill(std::begin(charLen_), std::end(charLen_), 0);
        std::fill(std::begin(charTable_), std::end(charTable_), static_cast<std::uint16_t>(only));
        return true;
    }
    if (n > kCharCodes) {
        Fail(LzhError::kBadTable);
        return false;
    }
    int i = 0;
    while (i < n) {
        Refill();
        const unsigned c = DecodeSymbol(kCodeLengthCodes, lenLen_, kSmallTableBits, lenTable_,
                                        lenLeft_, lenRight_);
        if (error_ != LzhError::kNone) return false;
        // Symbol 0 is one zero length, 1 a run of 3 to 18 and 2 a run of 20 to 531; higher symbols
        // are a length plus 2, so 18 gives the maximum of 16.
        if (c <= 2) {
            int zeros = 1;
            if (c == 1)
                zeros = static_cast<int>(GetBits(4)) + 3;
            else if (c == 2)
                zeros = static_cast<int>(GetBits(kCharCountBits)) + 20;
            if (i + zeros > n) {
                Fail(LzhError::kBadCodeLength);
                return false;
            }
            while (zeros-- > 0) charLen_[i++] = 0;
        } else {
            charLen_[i++] = static_cast<BYTE>(c - 2);
        }
    }
    while (i < kCharCodes) charLen_[i++] = 0;
    return MakeTable(kCharCodes, charLen_, kCharTableBits, charTable_, charLeft_, charRight_,
                     kCharNodes);
}

bool LzhDecoder::ReadBlockHeader() {
    Refill();
    itemsLeft_ = static_cast<WORD>(GetBits(16));
    // A table read from the zero bits beyond a cut stream is wrong in any way; the cut is the
    // damage to report.
    const bool ok = ReadSmallLengths(kCodeLengthCodes, kCodeLengthCountBits, 3, lenLen_, lenTable_,
                                     lenLeft_, lenRight_) &&
                    !PastEnd() && ReadCharLengths() && !PastEnd() &&
                    ReadSmallLengths(kPositionCodes, kPositionCountBits, -1, posLen_, posTable_,
                                     posLeft_, posRight_) &&
                    !PastEnd();
    if (!ok) {
        // The chain stops at a failing reader before the PastEnd that follows it, so the check is
        // made here.
        PastEnd();
        return false;
    }
    // A failed read only supplies zero bits, which may still form valid tables, so the error is
    // tested separately.
    if (error_ != LzhError::kNone) return false;
    if (itemsLeft_ == 0) {
        Fail(LzhError::kBadBlock);
        return false;
    }
    return true;
}

BOOL LzhDecoder::Decode(UINT count, BYTE* buffer) {
    constexpr UINT kMask = kDictionarySize - 1;
    UINT done = 0;
    while (done < count && error_ == LzhError::kNone) {
        // Finishes a pending match first. If 10 bytes are wanted from a match of 256, the other
        // 246 wait for the next call.
        if (copyLeft_ > 0) {
            const UINT n = std::min<UINT>(copyLeft_, count - done);
            // Must go byte by byte, because a match may overlap its own output: distance 0 repeats
            // the last byte.
            for (UINT k = 0; k < n; ++k) {
                const BYTE b = dictionary_[copyFrom_];
                dictionary_[outIndex_] = b;
                buffer[done++] = b;
                copyFrom_ = (copyFrom_ + 1) & kMask;
                outIndex_ = (outIndex_ + 1) & kMask;
            }
            copyLeft_ -= n;
            produced_ = std::min<DWORD>(produced_ + n, kDictionarySize);
            continue;
        }
        if (itemsLeft_ == 0 && !ReadBlockHeader()) break;
        --itemsLeft_;
        // This refill serves the whole item: up to 16 bits for the symbol, 16 for the position
        // code and 12 extra, 44 in all.
        Refill();
        const unsigned c =
            DecodeSymbol(kCharCodes, charLen_, kCharTableBits, charTable_, charLeft_, charRight_);
        if (PastEnd()) break;
        if (c < 256) {
            dictionary_[outIndex_] = static_cast<BYTE>(c);
            outIndex_ = (outIndex_ + 1) & kMask;
            buffer[done++] = static_cast<BYTE>(c);
            if (produced_ < kDictionarySize) ++produced_;
            continue;
        }
        unsigned distance =
            DecodeSymbol(kPositionCodes, posLen_, kSmallTableBits, posTable_, posLeft_, posRight_);
        // Codes 0 and 1 are the distance itself; a higher code gives the top bit and the count of
        // extra bits. Code 5 means 16 plus 4 bits, so 16 to 31.
        if (distance > 1)
            distance = (1u << (distance - 1)) + GetBits(static_cast<int>(distance - 1));
        if (PastEnd()) break;
        // Distances count from 0 for the previous byte, so after 5 bytes only 0 to 4 are valid.
        if (distance >= produced_) {
            Fail(LzhError::kBadDistance);
            break;
        }
        // Symbol 256 gives length 3 and symbol 509 gives 256.
        copyLeft_ = c - (256 - kMinMatch);
        // The mask wraps a start below zero: index 2 with distance 4 gives 8189.
        copyFrom_ = (outIndex_ - distance - 1) & kMask;
    }
    // The bytes owed came (in part) from zero bits past the end: the stream was cut short.
    if (error_ == LzhError::kNone) PastEnd();
    return error_ == LzhError::kNone ? TRUE : FALSE;
}
