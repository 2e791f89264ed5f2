// Separated lists: one table of texts through splitting and joining (";" and ",", carets before a
// separator and elsewhere, empty pieces in the middle, at the start and at the end, "<blank>" and
// emptied entries, name=value items with an escaped "="), and the separator a ListSeparator value
// names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designers/separated_list.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(SeparatedLists, SplittingStopsAtTheFirstEmptyPieceAndKeepsEscapedSeparators) {
    const struct {
        const char* text;
        char separator;
        Pieces pieces;
    } cases[] = {
        {"a;b;c", ';', {"a", "b", "c"}},
        {"a,b;c", ',', {"a", "b;c"}},
        {"a^;b;c", ';', {"a^;b", "c"}},
        {"a^,b,c", ',', {"a^,b", "c"}},
        {"^a;b^", ';', {"^a", "b^"}},
        {"a;;b", ';', {"a"}},
        {";a", ';', {}},
        {"a;", ';', {"a"}},
        {"", ';', {}},
        {"^;", ';', {"^;"}},
        {"x=1;y^=z=\\1", ';', {"x=1", "y^=z=\\1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitSeparatedList(c.text, c.separator), c.pieces) << c.text;
        std::string scan = c.text;
        Pieces taken;
        for (std::string p = TakeListPiece(scan, c.separator); !p.empty();
             p = TakeListPiece(scan, c.separator))
            taken.push_back(p);
        EXPECT_EQ(taken, c.pieces) << "piece by piece: " << c.text;
    }
}

TEST(SeparatedLists, JoiningLeavesOutEmptyAndBlankEntriesAndEscapesNothing) {
    const struct {
        Pieces entries;
        char separator;
        const char* joined;
    } cases[] = {
        {{"a", "b"}, ';', "a;b"},
        {{"a", "b"}, ',', "a,b"},
        {{"", "a", "<blank>", "<BLANK>", "b", ""}, ';', "a;b"},
        {{"a;b", "c"}, ';', "a;b;c"},
        {{"<blank>"}, ';', ""},
        {{}, ';', ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinSeparatedList(c.entries, c.separator), c.joined);
    // What splitting gives joins back to the same text when it had no empty piece.
    for (const char* text : {"a^;b;c", "x=1;y^=2", "one"})
        EXPECT_EQ(JoinSeparatedList(SplitSeparatedList(text, ';'), ';'), text);
}

TEST(SeparatedLists, TheNameOfAVariableEndsAtTheFirstUnescapedEquals) {
    EXPECT_EQ(FindUnescaped("a^=b=c", '='), 4u);
    EXPECT_EQ(FindUnescaped("=x", '='), 0u);
    EXPECT_EQ(FindUnescaped("a^=b", '='), std::string::npos);
}

TEST(SeparatedLists, TheSeparatorIsTheValuesFirstCharacterOrASemicolon) {
    EXPECT_EQ(ListSeparatorFromValue(","), ',');
    EXPECT_EQ(ListSeparatorFromValue("|x"), '|');
    EXPECT_EQ(ListSeparatorFromValue(""), ';');
}

}  // namespace
