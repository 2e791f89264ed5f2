// Tests of the definition index of the hyperlink pass: on seeded random paragraphs, every
// definition it leaves out has no hit there (the matcher, run with the definition's own switches,
// is the judge), the candidates keep the list's order, and a glossary with thousands of terms
// that do not occur hands a paragraph only those that do.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/definition_index.h"
#include "engine/matcher.h"
#include "engine/rule_model.h"
#include "tests/engine/test_reader_fixture.h"

namespace {

class DefinitionIndexTest : public ReaderTest {
protected:
    void TearDown() override {
        FreeAllHotwordDefinitions(definitions_);
        ReaderTest::TearDown();
    }
    HotwordDefinition* Define(const std::string& pattern, WORD matchCase = 0, WORD whole = 0) {
        HotwordDefinition* d = NewHotwordDefinition();
        ReplaceRuleString(&d->searchPattern, pattern.c_str());
        ReplaceRuleString(&d->idTemplate, "id");
        d->matchCase = matchCase;
        d->matchWhole = whole;
        *tail_ = d;
        tail_ = &d->next;
        return d;
    }
    // The paragraphs of a body of plain paragraphs.
    std::vector<Paragraph*> Read(const std::vector<std::string>& texts) {
        std::string body;
        for (const std::string& t : texts) body += "\\pard " + t + "\\par\n";
        EXPECT_TRUE(Open("{\\rtf1\\ansi" + body + "}")) << Error();
        EXPECT_TRUE(ReadAll()) << Error();
        return paragraphs_;
    }

    HotwordDefinition* definitions_ = nullptr;
    HotwordDefinition** tail_ = &definitions_;
};

TEST_F(DefinitionIndexTest, DefinitionsLeftOutHaveNoHit) {
    // Patterns of every kind the index must read: literals, captures, repetitions, wildcards,
    // sets, escapes and case switches; short enough to hit the random texts often.
    const char* const patterns[] = {
        "ab",   "Ba",   "(ab)c", "a(b)@", "ab@c",  "(a)(b)", "c{2}", "{0,2}ab", "a?b", "a*",
        "#a",   "[ab]", "a[!c]", "^zb",   "^c1Ab", "^c0ab",  "a^wb", "b^p",     "c)",  "abcab",
        "()ba", "a-b",  "AB",    "a@",    "@a",    "cc",     "a.b",  "b a",     "",    "cab",
    };
    for (const char* pattern : patterns) {
        Define(pattern);
        Define(pattern, 1);
        Define(pattern, 0, 1);
    }
    std::mt19937 random(7);
    const std::string alphabet = "abcABC -.1";
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (int k = static_cast<int>(random() % 12); k > 0; --k)
            text += alphabet[random() % alphabet.size()];
        if (text.find_first_not_of(' ') == std::string::npos) text = "x" + text;
        texts.push_back(text);
    }
    DefinitionIndex index(definitions_);
    int skipped = 0, tried = 0;
    for (Paragraph* p : Read(texts)) {
        const std::vector<HotwordDefinition*>& candidates = index.Candidates(*p);
        std::size_t next = 0;
        for (HotwordDefinition* d = definitions_; d; d = d->next) {
            if (next < candidates.size() && candidates[next] == d) {
                ++next;
                ++tried;
                continue;
            }
            ++skipped;
            LONG position = 0, length = 0;
            EXPECT_FALSE(FindPatternInFormat(p, d->searchPattern, 0, d->matchWhole, d->markWhole,
                                             d->matchCase, &position, &length, &d->format))
                << "\"" << d->searchPattern << "\" left out of \"" << p->text << "\"";
        }
        EXPECT_EQ(next, candidates.size()) << "candidates out of the list's order";
    }
    EXPECT_GT(skipped, 1000);
    EXPECT_GT(tried, 1000);
}

TEST_F(DefinitionIndexTest, AParagraphIsHandedOnlyTheTermsItHolds) {
    for (int k = 0; k < 3000; ++k) Define("term" + std::to_string(k) + "x", 0, 1);
    HotwordDefinition* everywhere = Define("?@x");
    Define("Orchard", 0, 1);
    std::vector<Paragraph*> read = Read({"the orchard and term12x", "nothing here"});
    ASSERT_EQ(read.size(), 2u);
    DefinitionIndex index(definitions_);
    std::vector<std::string> first;
    for (HotwordDefinition* d : index.Candidates(*read[0])) first.push_back(d->searchPattern);
    EXPECT_EQ(first, (std::vector<std::string>{"term12x", "?@x", "Orchard"}));
    EXPECT_EQ(index.Candidates(*read[1]), std::vector<HotwordDefinition*>{everywhere});
}

}  // namespace
