// The prefix-tree builder (see prefix_tree.h). Words are kept in one pool and sorted at the end
// by first character into 256 lists, each sorted stably, so that of words equal without case the
// one added first stays. A range of sorted keys becomes a node of K keys taken at even steps
// through it, each moved back to the first key of its run of keys that share as much with the
// previous chosen key; the keys between two chosen keys form the first one's child. K is every
// key when fewer than 64 fit one node, else the largest number (2 to 128) whose node fits 512
// bytes, found by halving. The whole tree is laid out in memory, so that each child's offset is
// known when it is filled in, and then written in one piece.
#include "tfx/prefix_tree.h"

#include <algorithm>
#include <new>

#include "tfx/byte_order.h"
namespace {

DWORD Width(DWORD largest) {
    return largest < 0x100 ? 1 : largest < 0x10000 ? 2 : 4;
}

struct Key {
    std::string_view text;
    DWORD value;
};

// One node's choice of keys and their stored lengths.
struct Node {
    DWORD gathered = 0;  // the prefix length of the node, counting the nodes above
    std::vector<size_t> chosen;
    std::vector<DWORD> stored;  // bytes of each chosen key beyond the gathered prefix
    DWORD size = 0;
    DWORD lengthWidth = 1, valueWidth = 1;
};

class Layout {
public:
    Layout(const std::vector<Key>& keys, std::string& out, DWORD base)
        : keys_(keys), out_(out), base_(base) {}

    bool Failed() const { return failed_; }

    // Lays out the node of keys [first, first + n) and its children and answers the node's
    // offset; the layout fails when the tree outgrows 32-bit offsets.
    DWORD Build(size_t first, size_t n, DWORD inherited, const Key* parentKey, DWORD parent) {
        const DWORD gathered = static_cast<DWORD>(std::max<size_t>(
            inherited, TfxTreeCommonLength(keys_[first].text, keys_[first + n - 1].text)));
        Node node;
        bool all = false;
        if (n < 64) {
            Choose(first, n, n, inherited, gathered, parentKey, node);
            all = node.size <= kTfxTreeNodeLimit;
        }
        if (!all) {
            size_t low = 2, high = std::min<size_t>(n + 1, kTfxTreeMaxKeys + 1);
            while (high - low > 1) {
                const size_t mid = (low + high) / 2;
                Choose(first, n, mid, inherited, gathered, parentKey, node);
                if (node.size <= kTfxTreeNodeLimit)
                    low = mid;
                else
                    high = mid;
            }
            Choose(first, n, std::min(low, n), inherited, gathered, parentKey, node);
        }

        const unsigned long long offset = static_cast<unsigned long long>(base_) + out_.size();
        if (offset + node.size > 0xFFFFFFFFull) {
            failed_ = true;
            return 0;
        }
        const DWORD self = static_cast<DWORD>(offset);
        const std::string_view firstKey = keys_[first].text;
        TfxAppendLE(out_, parent, 4);
        out_ += static_cast<char>((node.lengthWidth - 1) * 16 + (node.valueWidth - 1));
        TfxAppendLE(out_, gathered - inherited, node.lengthWidth);
        out_.append(firstKey.substr(inherited, gathered - inherited));
        out_ += static_cast<char>(node.chosen.size());
        std::vector<size_t> childFields;
        for (size_t j = 0; j < node.chosen.size(); ++j) {
            const Key& key = keys_[node.chosen[j]];
            TfxAppendLE(out_, node.stored[j], node.lengthWidth);
            out_.append(key.text.substr(gathered, node.stored[j]));
            childFields.push_back(out_.size());
            TfxAppendLE(out_, 0, 4);
            TfxAppendLE(out_, key.value, node.valueWidth);
        }
        for (size_t j = 0; j < node.chosen.size(); ++j) {
            const size_t from = node.chosen[j] + 1;
            const size_t to = j + 1 < node.chosen.size() ? node.chosen[j + 1] : first + n;
            if (from >= to) continue;
            const DWORD child = Build(from, to - from, gathered, &keys_[node.chosen[j]], self);
            if (failed_) return 0;
            TfxPutU32At(out_, childFields[j], child);
        }
        return self;
    }

private:
    // Chooses k keys of [first, first + n) for a node and works out its size.
    void Choose(size_t first, size_t n, size_t k, DWORD inherited, DWORD gathered,
                const Key* parentKey, Node& node) const {
        node.gathered = gathered;
        node.chosen.clear();
        node.stored.clear();
        for (size_t j = 0; j < k; ++j) {
            size_t p = first + static_cast<size_t>(static_cast<unsigned long long>(j) * n / k);
            if (j > 0) {
                const std::string_view prev = keys_[node.chosen.back()].text;
                const size_t shared = TfxTreeCommonLength(prev, keys_[p].text);
                while (p - 1 > node.chosen.back() &&
                       TfxTreeCommonLength(prev, keys_[p - 1].text) == shared)
                    --p;
            }
            node.chosen.push_back(p);
        }
        const DWORD prefix = gathered - inherited;
        DWORD largestLength = prefix, largestValue = 0;
        unsigned long long keyBytes = 0;
        for (size_t j = 0; j < k; ++j) {
            const std::string_view key = keys_[node.chosen[j]].text;
            size_t start;  // the characters of the key its node keeps, prefix included
            if (j > 0) {
                // The shortest start that tells the key from the one before it.
                start = TfxTreeCommonLength(keys_[node.chosen[j - 1]].text, key) + 1;
            } else if (parentKey) {
                // The shortest start beyond the prefix that is greater than the key the node
                // hangs under, so that a search for that key never takes this one for it.
                start =
                    std::max<size_t>(gathered + 1, TfxTreeCommonLength(parentKey->text, key) + 1);
            } else {
                start = gathered + 1;
            }
            start = std::min(start, key.size());
            const DWORD stored = static_cast<DWORD>(start - gathered);
            node.stored.push_back(stored);
            largestLength = std::max(largestLength, stored);
            largestValue = std::max(largestValue, keys_[node.chosen[j]].value);
            keyBytes += stored;
        }
        node.lengthWidth = Width(largestLength);
        node.valueWidth = Width(largestValue);
        const unsigned long long size =
            4 + 1 + node.lengthWidth + prefix + 1 + keyBytes +
            static_cast<unsigned long long>(k) * (node.lengthWidth + 4 + node.valueWidth);
        node.size = size > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(size);
    }

    const std::vector<Key>& keys_;
    std::string& out_;
    DWORD base_;
    bool failed_ = false;
};

}  // namespace

int TfxTreeCompare(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const BYTE x = TfxTreeFold(static_cast<BYTE>(a[i])),
                   y = TfxTreeFold(static_cast<BYTE>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

size_t TfxTreeCommonLength(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && TfxTreeFold(static_cast<BYTE>(a[i])) == TfxTreeFold(static_cast<BYTE>(b[i])))
        ++i;
    return i;
}

void CTfxPrefixTreeBuilder::Begin() {
    m_pool.clear();
    m_pool.shrink_to_fit();
    for (auto& bucket : m_buckets) {
        bucket.clear();
        bucket.shrink_to_fit();
    }
}

BOOL CTfxPrefixTreeBuilder::Add(std::string_view word, DWORD value) {
    if (word.size() > 0xFFFFFFFFu) return FALSE;
    const BYTE first = word.empty() ? 0 : TfxTreeFold(static_cast<BYTE>(word[0]));
    try {
        m_buckets[first].push_back(Word{m_pool.size(), static_cast<DWORD>(word.size()), value});
        m_pool.append(word);
    } catch (const std::bad_alloc&) {
        if (!m_buckets[first].empty() && m_buckets[first].back().offset == m_pool.size())
            m_buckets[first].pop_back();
        return FALSE;
    }
    return TRUE;
}

size_t CTfxPrefixTreeBuilder::Count() const {
    size_t n = 0;
    for (const auto& bucket : m_buckets) n += bucket.size();
    return n;
}

WORD CTfxPrefixTreeBuilder::End(TfxTreeSink& sink, DWORD* root) {
    *root = 0;
    WORD result = 0;
    try {
        std::vector<Key> keys;
        keys.reserve(Count());
        for (auto& bucket : m_buckets) {
            std::vector<Key> sorted;
            sorted.reserve(bucket.size());
            for (const Word& w : bucket)
                sorted.push_back(Key{std::string_view(m_pool).substr(w.offset, w.length), w.value});
            std::stable_sort(sorted.begin(), sorted.end(), [](const Key& a, const Key& b) {
                return TfxTreeCompare(a.text, b.text) < 0;
            });
            for (const Key& k : sorted)
                if (keys.empty() || TfxTreeCompare(keys.back().text, k.text) != 0)
                    keys.push_back(k);
        }
        if (keys.size() >= 2) {
            std::string out;
            const DWORD base = sink.Position();
            Layout layout(keys, out, base);
            const DWORD top = layout.Build(0, keys.size(), 0, nullptr, 0);
            if (layout.Failed() || out.size() > 0xFFFFFFFFu)
                result = 2;
            else if (!sink.Write(out.data(), static_cast<DWORD>(out.size())))
                result = 1;
            else
                *root = top;
        }
    } catch (const std::bad_alloc&) {
        result = 4;
    }
    Begin();
    return result;
}

namespace {
CTfxPrefixTreeBuilder& WriterTree() {
    static CTfxPrefixTreeBuilder builder;
    return builder;
}
}  // namespace

void WordIndexBegin() {
    WriterTree().Begin();
}

BOOL WordIndexAdd(LPCSTR word, DWORD value) {
    return word ? WriterTree().Add(word, value) : FALSE;
}

WORD WordIndexEnd(TfxTreeSink& sink, DWORD* root) {
    return WriterTree().End(sink, root);
}
