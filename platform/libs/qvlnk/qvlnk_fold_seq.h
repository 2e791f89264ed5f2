// FoldSeq, the sorted list the link database keeps its nodes, hotwords and derived lists in: items
// ordered by their `fold` member (the upper-cased key), each key once, held in chunks of a few
// hundred items with the position of each chunk's first item. Finding by key or by position is a
// binary search; inserting or removing moves at most one chunk's items and renumbers the chunks,
// so a list of n items costs about sqrt(n) per change instead of n, whatever order they come in.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qvlnk {

template <typename T>
class FoldSeq {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The item at position i (i < size()).
    const T& at(size_t i) const {
        size_t k = ChunkAt(i);
        return chunks_[k][i - starts_[k]];
    }

    T* find(const std::string& fold) {
        auto [k, it] = Locate(fold);
        return k < chunks_.size() && it != chunks_[k].end() && it->fold == fold ? &*it : nullptr;
    }
    const T* find(const std::string& fold) const { return const_cast<FoldSeq*>(this)->find(fold); }

    // The position of the item with key fold, -1 when there is none.
    long pos(const std::string& fold) const {
        auto [k, it] = const_cast<FoldSeq*>(this)->Locate(fold);
        if (k >= chunks_.size() || it == chunks_[k].end() || it->fold != fold) return -1;
        return static_cast<long>(starts_[k] + static_cast<size_t>(it - chunks_[k].begin()));
    }

    // Inserts value at its place unless its key is there: the item with the key, and whether it
    // is new. The pointer stays valid until the next insert or erase.
    std::pair<T*, bool> insert(T value) {
        if (chunks_.empty()) {
            chunks_.emplace_back();
            starts_.push_back(0);
        }
        auto [k, it] = Locate(value.fold);
        if (it != chunks_[k].end() && it->fold == value.fold) return {&*it, false};
        size_t at = static_cast<size_t>(it - chunks_[k].begin());
        chunks_[k].insert(it, std::move(value));
        ++size_;
        if (chunks_[k].size() > 2 * kChunk) {
            std::vector<T> tail(std::make_move_iterator(chunks_[k].begin() + kChunk),
                                std::make_move_iterator(chunks_[k].end()));
            chunks_[k].resize(kChunk);
            chunks_.insert(chunks_.begin() + static_cast<long>(k) + 1, std::move(tail));
            starts_.insert(starts_.begin() + static_cast<long>(k) + 1, 0);
            if (at >= kChunk) {
                at -= kChunk;
                ++k;
            }
        }
        Renumber(k);
        return {&chunks_[k][at], true};
    }

    // Removes the item with key fold; false when there is none.
    bool erase(const std::string& fold) {
        auto [k, it] = Locate(fold);
        if (k >= chunks_.size() || it == chunks_[k].end() || it->fold != fold) return false;
        chunks_[k].erase(it);
        --size_;
        if (chunks_[k].empty() && chunks_.size() > 1) {
            chunks_.erase(chunks_.begin() + static_cast<long>(k));
            starts_.erase(starts_.begin() + static_cast<long>(k));
            if (k == chunks_.size()) return true;
        }
        Renumber(k);
        return true;
    }

    void clear() {
        chunks_.clear();
        starts_.clear();
        size_ = 0;
    }

    // Replaces the items by sorted ones (keys ascending, each once).
    void assign(std::vector<T> sorted) {
        clear();
        for (size_t from = 0; from < sorted.size(); from += kChunk) {
            size_t to = std::min(sorted.size(), from + kChunk);
            starts_.push_back(from);
            chunks_.emplace_back(std::make_move_iterator(sorted.begin() + static_cast<long>(from)),
                                 std::make_move_iterator(sorted.begin() + static_cast<long>(to)));
        }
        size_ = sorted.size();
    }

    template <typename F>
    void forEach(F&& f) const {
        for (const auto& chunk : chunks_)
            for (const T& item : chunk) f(item);
    }

private:
    static constexpr size_t kChunk = 256;

    // The chunk that holds or would hold fold, and the place in it.
    std::pair<size_t, typename std::vector<T>::iterator> Locate(const std::string& fold) {
        if (chunks_.empty()) return {0, {}};
        auto c = std::lower_bound(chunks_.begin(), chunks_.end(), fold,
                                  [](const std::vector<T>& chunk, const std::string& f) {
                                      return !chunk.empty() && chunk.back().fold < f;
                                  });
        size_t k =
            c == chunks_.end() ? chunks_.size() - 1 : static_cast<size_t>(c - chunks_.begin());
        auto& chunk = chunks_[k];
        auto it = std::lower_bound(chunk.begin(), chunk.end(), fold,
                                   [](const T& a, const std::string& f) { return a.fold < f; });
        return {k, it};
    }

    size_t ChunkAt(size_t i) const {
        return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) -
                                   starts_.begin()) -
               1;
    }

    void Renumber(size_t from) {
        for (size_t k = from; k < chunks_.size(); ++k)
            starts_[k] = k == 0 ? 0 : starts_[k - 1] + chunks_[k - 1].size();
    }

    std::vector<std::vector<T>> chunks_;
    std::vector<size_t> starts_;
    size_t size_ = 0;
};

}  // namespace qvlnk
