// The definition index: each definition's literal prefix, worked out from the rule language as
// the matcher reads it, kept in a trie, and a walk over a paragraph's text that marks the
// definitions whose prefix stands at some position.
#include "engine/definition_index.h"

#include <algorithm>
#include <cstring>

namespace {

using Byte = unsigned char;

Byte Fold(Byte c) {
    return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 32) : c;
}

// The characters every hit of the pattern begins with, upper-cased. The matcher takes a plain
// character as itself (without regard to case unless asked), `(` and `)` take nothing, and
// anything else (`?`, `*`, `#`, a set, an escape, a repetition) ends what is fixed; a character
// that `@` repeats is the last fixed one.
std::string LiteralPrefix(const char* pattern) {
    std::string prefix;
    for (const Byte* p = reinterpret_cast<const Byte*>(pattern); p && *p;) {
        Byte c = *p;
        if (c == '(' || c == ')') {
            ++p;
            continue;
        }
        if (std::strchr("?*#[^{@", c)) break;
        prefix += static_cast<char>(Fold(c));
        if (*++p == '@') break;
    }
    return prefix;
}

}  // namespace

DefinitionIndex::DefinitionIndex(HotwordDefinition* definitions) : nodes_(1) {
    for (HotwordDefinition* d = definitions; d; d = d->next) {
        const std::size_t index = definitions_.size();
        definitions_.push_back(d);
        const std::string prefix = d->searchPattern ? LiteralPrefix(d->searchPattern) : "";
        if (prefix.empty()) {
            everywhere_.push_back(index);
            continue;
        }
        std::uint32_t node = 0;
        for (char ch : prefix) {
            const Byte c = static_cast<Byte>(ch);
            std::uint32_t next = Child(node, c);
            if (!next) {
                next = static_cast<std::uint32_t>(nodes_.size());
                nodes_.emplace_back();
                if (node == 0)
                    rootChildren_[c] = next;
                else
                    nodes_[node].children.push_back({c, next});
            }
            node = next;
        }
        nodes_[node].ends.push_back(index);
    }
    marked_.assign(definitions_.size(), 0);
}

std::uint32_t DefinitionIndex::Child(std::uint32_t node, unsigned char c) const {
    if (node == 0) return rootChildren_[c];
    for (const auto& [character, child] : nodes_[node].children)
        if (character == c) return child;
    return 0;
}

const std::vector<HotwordDefinition*>& DefinitionIndex::Candidates(const Paragraph& paragraph) {
    const std::size_t n = std::min<std::size_t>(paragraph.length, paragraph.text.size());
    folded_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        folded_[i] = static_cast<char>(Fold(static_cast<Byte>(paragraph.text[i])));
    found_.clear();
    if (nodes_.size() > 1) {
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t node = rootChildren_[static_cast<Byte>(folded_[i])];
            for (std::size_t j = i + 1; node; ++j) {
                for (std::size_t index : nodes_[node].ends) {
                    if (marked_[index]) continue;
                    marked_[index] = 1;
                    found_.push_back(index);
                }
                if (j >= n) break;
                node = Child(node, static_cast<Byte>(folded_[j]));
            }
        }
    }
    std::sort(found_.begin(), found_.end());
    candidates_.clear();
    std::size_t everywhere = 0;
    for (std::size_t index : found_) {
        while (everywhere < everywhere_.size() && everywhere_[everywhere] < index)
            candidates_.push_back(definitions_[everywhere_[everywhere++]]);
        candidates_.push_back(definitions_[index]);
        marked_[index] = 0;
    }
    while (everywhere < everywhere_.size())
        candidates_.push_back(definitions_[everywhere_[everywhere++]]);
    return candidates_;
}
