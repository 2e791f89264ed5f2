// An index of a pass's hotword definitions by the literal text their search patterns must begin
// with, so that a paragraph tries only the definitions whose beginning it holds somewhere (letters
// compared without case, which a case-sensitive definition needs as well): a glossary of
// thousands of terms costs little more per paragraph than the terms the paragraph could hold. A
// definition whose pattern begins with anything but a literal character (a wildcard, a set, an
// escape, a repetition) is tried on every paragraph. Trying fewer definitions changes nothing: a
// definition without a hit leaves no trace (engine/hotword_expert.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/paragraph.h"
#include "engine/rule_model.h"

class DefinitionIndex {
public:
    explicit DefinitionIndex(HotwordDefinition* definitions);

    // The definitions that may hit the paragraph, in list order.
    const std::vector<HotwordDefinition*>& Candidates(const Paragraph& paragraph);

private:
    // A trie of the prefixes: walking a paragraph's text from each position along it finds every
    // prefix standing there, however many definitions share their first characters.
    struct Node {
        std::vector<std::pair<unsigned char, std::uint32_t>> children;
        std::vector<std::size_t> ends;  // the definitions whose prefix ends here
    };

    std::uint32_t Child(std::uint32_t node, unsigned char c) const;

    std::vector<HotwordDefinition*> definitions_;
    std::vector<std::size_t> everywhere_;   // indexes of the definitions without a prefix
    std::vector<Node> nodes_;               // nodes_[0] is the root
    std::uint32_t rootChildren_[256] = {};  // the root's children by character; 0 for none
    std::vector<char> marked_;
    std::vector<std::size_t> found_;
    std::string folded_;
    std::vector<HotwordDefinition*> candidates_;
};
