// The encoder's match finder (see lzh_match_finder.h). Invariants: every node carries the most
// recent position in its subtree (an insertion sets it on the whole path of the new position, so
// that the node where a search ends names the most recent of the longest matches); an internal
// node has two or more children (a deletion that leaves one merges it into its parent); the
// leaves are the positions of the last 8192 (a position 8193 back is deleted before the next is
// entered), except those replaced by a newer leaf whose 256 bytes they share.
#include "setupkit/lzh_match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace {

constexpr unsigned kMaxMatch = 256;
constexpr std::uint32_t kWindow = 8192;

// Length of the common prefix of a and b, known to be at least len, up to limit.
inline unsigned MatchLength(const BYTE* a, const BYTE* b, unsigned len, unsigned limit) {
    while (len + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (const std::uint64_t d = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return len + static_cast<unsigned>(__builtin_ctzll(d) >> 3);
            else
                return len + static_cast<unsigned>(__builtin_clzll(d) >> 3);
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

}  // namespace

LzhMatchFinder::LzhMatchFinder() {
    Reset();
}

void LzhMatchFinder::Reset() {
    std::fill(std::begin(parent_), std::end(parent_), 0);
    std::fill(std::begin(branchParent_), std::end(branchParent_), 0);
    std::fill(std::begin(bucket_), std::end(bucket_), 0);
    std::fill(std::begin(replacedBy_), std::end(replacedBy_), 0);
    for (unsigned b = 0; b < 256; ++b) {
        level_[kRoot + b] = 1;
        children_[kRoot + b] = 0;
    }
    freeCount_ = 0;
    for (unsigned n = kInternal; n >= 1; --n)
        freeList_[freeCount_++] = static_cast<std::uint16_t>(n);
    started_ = false;
    previousLength_ = 0;
}

unsigned LzhMatchFinder::Child(unsigned node, BYTE b) const {
    for (unsigned c = bucket_[Bucket(node, b)]; c; c = next_[c])
        if (parent_[c] == node) return c;
    return 0;
}

void LzhMatchFinder::Link(unsigned child, unsigned parent, BYTE b) {
    const unsigned h = Bucket(parent, b);
    const unsigned first = bucket_[h];
    next_[child] = static_cast<std::uint16_t>(first);
    prev_[child] = 0;
    if (first) prev_[first] = static_cast<std::uint16_t>(child);
    bucket_[h] = static_cast<std::uint16_t>(child);
    SetParent(child, parent);
    key_[child] = b;
}

void LzhMatchFinder::Unlink(unsigned child) {
    const unsigned before = prev_[child];
    const unsigned after = next_[child];
    if (before)
        next_[before] = static_cast<std::uint16_t>(after);
    else
        bucket_[Bucket(parent_[child], key_[child])] = static_cast<std::uint16_t>(after);
    if (after) prev_[after] = static_cast<std::uint16_t>(before);
}

void LzhMatchFinder::Substitute(unsigned old, unsigned child) {
    const unsigned before = prev_[old];
    const unsigned after = next_[old];
    next_[child] = static_cast<std::uint16_t>(after);
    prev_[child] = static_cast<std::uint16_t>(before);
    if (before)
        next_[before] = static_cast<std::uint16_t>(child);
    else
        bucket_[Bucket(parent_[old], key_[old])] = static_cast<std::uint16_t>(child);
    if (after) prev_[after] = static_cast<std::uint16_t>(child);
    SetParent(child, parent_[old]);
    key_[child] = key_[old];
}

void LzhMatchFinder::Delete(std::uint32_t position) {
    const unsigned leaf = kLeaf + (position & (kLeaves - 1));
    const unsigned node = parent_[leaf];
    if (!node) return;  // replaced by a newer leaf
    Unlink(leaf);
    parent_[leaf] = 0;
    if (node >= kRoot) {
        --children_[node];
        return;
    }
    if (--children_[node] > 1) return;
    // One child is left: it takes the node's place. Its byte after the node's level is that of
    // the node's most recent position, which lies below it.
    const unsigned child = Child(node, TextOf(position_[node])[level_[node]]);
    Unlink(child);
    Substitute(node, child);
    freeList_[freeCount_++] = static_cast<std::uint16_t>(node);
}

void LzhMatchFinder::Insert(const BYTE* text, std::uint32_t base, std::uint32_t cur, unsigned limit,
                            unsigned* length, std::uint32_t* position) {
    text_ = text;
    base_ = base;
    cur_ = cur;
    if (!started_) {
        first_ = cur;
        started_ = true;
    }
    if (cur - first_ > kWindow) Delete(cur - kWindow - 1);
    const unsigned leaf = kLeaf + (cur & (kLeaves - 1));
    replacedBy_[leaf - kLeaf] = 0;
    parent_[leaf] = 0;
    const BYTE* curText = TextOf(cur);

    // The answer: the first node below which every position shares limit bytes with the new one,
    // or where the new position's path leaves the trie.
    unsigned bestLength = 0;
    std::uint32_t bestPosition = 0;
    bool settled = false;
    auto settle = [&](unsigned n, std::uint32_t at) {
        if (settled) return;
        settled = true;
        bestLength = std::min(n, limit);
        bestPosition = at;
    };

    unsigned q = 0;
    unsigned r = 0;
    unsigned matched = 0;
    if (previousLength_ >= 4) {
        // The previous position's match, one byte on: its leaf (or the leaf that replaced it)
        // shares all but one of the match's bytes with the new position.
        matched = previousLength_ - 1;
        r = kLeaf + ((previousPosition_ + 1) & (kLeaves - 1));
        while (r && !parent_[r]) r = replacedBy_[r - kLeaf];
    }
    bool done = false;
    if (r) {
        q = parent_[r];
        while (level_[q] >= matched) {
            r = q;
            q = branchParent_[q];
        }
        for (unsigned t = q; t; t = branchParent_[t]) position_[t] = cur;
    } else {
        q = kRoot + curText[0];
        position_[q] = cur;
        r = Child(q, curText[1]);
        if (!r) {
            Link(leaf, q, curText[1]);
            ++children_[q];
            done = true;
        }
        matched = 2;
    }

    while (!done) {
        const bool isLeaf = r >= kLeaf;
        const unsigned edgeEnd = isLeaf ? kMaxMatch : level_[r];
        const std::uint32_t candidate = isLeaf ? LeafPosition(r) : position_[r];
        const BYTE* candidateText = TextOf(candidate);
        const unsigned n = MatchLength(candidateText, curText, matched, edgeEnd);
        if (n >= limit) settle(limit, candidate);
        if (n < edgeEnd) {
            // The paths part inside the edge into r: a new node there, with r and the new leaf.
            const unsigned node = freeList_[--freeCount_];
            level_[node] = static_cast<std::uint16_t>(n);
            position_[node] = cur;
            children_[node] = 2;
            Substitute(r, node);
            Link(r, node, candidateText[n]);
            Link(leaf, node, curText[n]);
            settle(n, candidate);
            break;
        }
        if (isLeaf) {
            // 256 bytes alike: the new leaf takes the old one's place.
            Substitute(r, leaf);
            parent_[r] = 0;
            replacedBy_[r - kLeaf] = static_cast<std::uint16_t>(leaf);
            settle(n, candidate);
            break;
        }
        position_[r] = cur;
        q = r;
        const BYTE b = curText[edgeEnd];
        r = Child(q, b);
        if (!r) {
            Link(leaf, q, b);
            ++children_[q];
            settle(edgeEnd, candidate);
            break;
        }
        matched = edgeEnd + 1;
    }
    if (bestLength < 3) bestLength = 0;
    previousLength_ = bestLength;
    previousPosition_ = bestPosition;
    *length = bestLength;
    *position = bestPosition;
}
