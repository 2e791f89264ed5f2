// The -lh5- encoder's match finder: for every position it is given, in order, the longest match
// of at most 256 bytes (and no further than the input's end) that starts in the last 8192
// positions, and among equally long ones the most recent. It keeps those positions in a trie of
// their strings (a Patricia trie: internal nodes only where strings branch), every node carrying
// the most recent position below it, so that the answer is where the new position's path leaves
// the trie. A position inside a match is entered from the previous position's match (its
// successor shares all but one byte), without descending from the root: the long matches of
// repetitive text cost what they skip. Children are found through a hash of (node, byte); every
// store is a fixed array, so the finder allocates nothing while it runs.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

class LzhMatchFinder {
public:
    LzhMatchFinder();
    LzhMatchFinder(const LzhMatchFinder&) = delete;
    LzhMatchFinder& operator=(const LzhMatchFinder&) = delete;

    // Forgets every position (a new member).
    void Reset();
    // Enters position cur (absolute: positions count from the member's start plus 8192 and wrap
    // at 2^32), whose bytes lie at text + (cur - base) with 256 bytes readable after it, as do the
    // bytes of every position still in the window. limit is the most the match may take (256, or
    // what is left of the input). Answers the match: its length (0 when shorter than 3) and its
    // absolute position.
    void Insert(const BYTE* text, std::uint32_t base, std::uint32_t cur, unsigned limit,
                unsigned* length, std::uint32_t* position);

private:
    // Node numbers: 0 none; 1..kInternal internal nodes; kRoot + b the root of first byte b;
    // kLeaf + (position mod 16384) the leaves.
    static constexpr unsigned kInternal = 8200;
    static constexpr unsigned kRoot = kInternal + 1;
    static constexpr unsigned kLeaf = kRoot + 256;
    static constexpr unsigned kLeaves = 16384;
    static constexpr unsigned kNodes = kLeaf + kLeaves;
    static constexpr unsigned kBranchNodes = kLeaf;  // internal nodes and roots
    static constexpr unsigned kBuckets = kLeaf + (255u << 4) + 1;

    static unsigned Bucket(unsigned node, BYTE b) { return node + (static_cast<unsigned>(b) << 4); }
    unsigned Child(unsigned node, BYTE b) const;
    void Link(unsigned child, unsigned parent, BYTE b);
    void Unlink(unsigned child);
    // child takes old's place in its parent's hash chain (same parent, same byte).
    void Substitute(unsigned old, unsigned child);
    std::uint32_t LeafPosition(unsigned leaf) const {
        return cur_ - ((cur_ - (leaf - kLeaf)) & (kLeaves - 1));
    }
    const BYTE* TextOf(std::uint32_t position) const { return text_ + (position - base_); }
    void Delete(std::uint32_t position);

    const BYTE* text_ = nullptr;
    std::uint32_t base_ = 0;
    std::uint32_t cur_ = 0;
    std::uint32_t first_ = 0;  // the first position entered since the reset
    bool started_ = false;
    unsigned previousLength_ = 0;
    std::uint32_t previousPosition_ = 0;

    void SetParent(unsigned node, unsigned parent) {
        parent_[node] = static_cast<std::uint16_t>(parent);
        if (node < kBranchNodes) branchParent_[node] = static_cast<std::uint16_t>(parent);
    }

    std::uint16_t parent_[kNodes];
    // The parents of the internal nodes and roots again, in a small array of their own: an
    // insertion walks them up to the root.
    std::uint16_t branchParent_[kBranchNodes];
    std::uint16_t next_[kNodes];  // hash chains, both ways
    std::uint16_t prev_[kNodes];
    BYTE key_[kNodes];                   // the byte under which each node hangs from its parent
    std::uint16_t bucket_[kBuckets];     // first node of each hash chain
    std::uint16_t replacedBy_[kLeaves];  // a leaf taken out for a newer one with its 256 bytes
    std::uint16_t level_[kBranchNodes];  // bytes every position below shares
    std::uint16_t children_[kBranchNodes];
    std::uint32_t position_[kBranchNodes];  // the most recent position below
    std::uint16_t freeList_[kInternal];
    unsigned freeCount_ = 0;
};
