// The prefix tree of the product's index files: the word tree of a compact word index and the
// tree of every level of a .cdx file. Nodes of at most 512 bytes (a node whose keys cannot be
// shared out any further may be larger) hold up to 128 keys in order, each with a value and the
// offset of a child node holding the keys between it and the next; a key is stored only as far
// as it needs to be told from its neighbours, beyond the prefix its node and the nodes above
// share. Keys compare with A-Z folded to a-z and bytes unsigned; a key that begins another sorts
// first.
//
// Node layout (little-endian): parent node offset (u32, 0 for the root); a flag byte
// (L - 1) x 16 + (V - 1), where L is the width of the length fields and V of the values (1, 2 or
// 4 bytes); the node prefix (length in L bytes, then the bytes); the key count (u8); per key its
// length (L bytes), its bytes beyond the prefix, its child's offset (u32, 0 when none) and its
// value (V bytes). Children follow their node, depth first, in key order.
//
// The builder gathers words and writes the tree through a sink at the sink's current end; the
// search (in page_reader.h) reads it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wintypes.h"

constexpr DWORD kTfxTreeNodeLimit = 512;
constexpr DWORD kTfxTreeMaxKeys = 128;

// A-Z folded to a-z; other bytes unchanged.
inline BYTE TfxTreeFold(BYTE c) {
    return c >= 'A' && c <= 'Z' ? static_cast<BYTE>(c + 32) : c;
}
// The order of keys: negative, zero or positive.
int TfxTreeCompare(std::string_view a, std::string_view b);
// The number of leading characters two keys share, A-Z case ignored.
size_t TfxTreeCommonLength(std::string_view a, std::string_view b);

// Where the builder writes: bytes appended at the end of a file.
class TfxTreeSink {
public:
    virtual ~TfxTreeSink() = default;
    // The file offset the next byte will have.
    virtual DWORD Position() = 0;
    virtual BOOL Write(const void* data, DWORD length) = 0;
};

class CTfxPrefixTreeBuilder {
public:
    // Forgets every word.
    void Begin();
    // Adds a word with its value; a word already present (equal without A-Z case) is ignored.
    // FALSE when memory runs out.
    BOOL Add(std::string_view word, DWORD value);
    // Writes the tree at the sink's position and gives its root's offset (0, and nothing
    // written, with fewer than two words); forgets the words. Results: 0, 1 the sink failed,
    // 4 out of memory, 2 the tree would not fit in 32-bit offsets.
    WORD End(TfxTreeSink& sink, DWORD* root);
    size_t Count() const;

private:
    struct Word {
        size_t offset;
        DWORD length;
        DWORD value;
    };
    std::string m_pool;                // every word's bytes, one after the other
    std::vector<Word> m_buckets[256];  // by first character, A-Z folded
};

// The builder of the .cdx writer, which builds one tree at a time: WordIndexBegin empties it,
// WordIndexAdd adds a word (FALSE when memory runs out), WordIndexEnd writes the tree.
void WordIndexBegin();
BOOL WordIndexAdd(LPCSTR word, DWORD value);
WORD WordIndexEnd(TfxTreeSink& sink, DWORD* root);
