// Tests of the prefix tree: trees built from tables of word sets (shared prefixes, case variants,
// bytes 0x80-0xFF, long words, every size around the node limits) and read back through the page
// reader find every word with its value; nodes of short keys stay within 512 bytes, children lie
// after their node, and of words equal without A-Z case the first added is kept. Random sets over
// a two-letter alphabet, where one word begins many others, check that a word whose child node
// starts close to it is still found.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/dos_namespace.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/index_support/index_fixtures.h"
#include "tfx/page_reader.h"
#include "tfx/prefix_tree.h"

namespace {

constexpr DWORD kBase = 100;  // the tree is written after some other bytes, as in a real file

class MemorySink : public TfxTreeSink {
public:
    std::string bytes = std::string(kBase, '\0');
    DWORD Position() override { return static_cast<DWORD>(bytes.size()); }
    BOOL Write(const void* data, DWORD length) override {
        bytes.append(static_cast<const char*>(data), length);
        return TRUE;
    }
};

struct Node {
    DWORD offset, size;
    std::vector<DWORD> children;
};

// Walks the nodes written one after another from kBase.
std::vector<Node> Nodes(const std::string& bytes) {
    std::vector<Node> nodes;
    auto number = [&](size_t at, DWORD w) {
        DWORD v = 0;
        for (DWORD i = 0; i < w; ++i)
            v |= static_cast<DWORD>(static_cast<BYTE>(bytes[at + i])) << (8 * i);
        return v;
    };
    for (size_t at = kBase; at < bytes.size();) {
        Node n{static_cast<DWORD>(at), 0, {}};
        const BYTE flag = static_cast<BYTE>(bytes[at + 4]);
        const DWORD lw = (flag >> 4) + 1u, vw = (flag & 15) + 1u;
        size_t p = at + 5;
        p += lw + number(p, lw);
        const DWORD keys = static_cast<BYTE>(bytes[p++]);
        for (DWORD k = 0; k < keys; ++k) {
            p += lw + number(p, lw);
            if (DWORD child = number(p, 4)) n.children.push_back(child);
            p += 4 + vw;
        }
        n.size = static_cast<DWORD>(p - at);
        nodes.push_back(n);
        at = p;
    }
    return nodes;
}

class PrefixTreeTest : public testing::Test {
protected:
    // Builds the tree of words (value = position in words), checks its shape and finds every
    // word; returns the tree's root.
    DWORD Check(const std::vector<std::string>& words, bool shortKeys) {
        CTfxPrefixTreeBuilder builder;
        builder.Begin();
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_TRUE(builder.Add(words[i], static_cast<DWORD>(i)));
        MemorySink sink;
        DWORD root = 0;
        EXPECT_EQ(builder.End(sink, &root), 0);
        EXPECT_EQ(builder.Count(), 0u) << "End forgets the words";
        std::set<std::string> distinct;
        for (const std::string& w : words) {
            std::string f;
            for (char c : w) f += static_cast<char>(TfxTreeFold(static_cast<BYTE>(c)));
            distinct.insert(f);
        }
        if (distinct.size() < 2) {
            EXPECT_EQ(root, 0u);
            EXPECT_EQ(sink.bytes.size(), kBase) << "nothing is written for fewer than two words";
            return root;
        }
        EXPECT_EQ(root, kBase);
        for (const Node& n : Nodes(sink.bytes)) {
            if (shortKeys) {
                EXPECT_LE(n.size, kTfxTreeNodeLimit) << "node at " << n.offset;
            }
            for (DWORD c : n.children) EXPECT_GT(c, n.offset) << "a child lies after its node";
        }
        idxtest::WriteHostFile(sandbox_.Host("C:\\TREE.BIN"), sink.bytes);
        CTfxPageReader reader;
        EXPECT_EQ(reader.OpenTree("C:\\TREE.BIN", 4, 0), TFX_PAGE_OK);
        for (size_t i = 0; i < words.size(); ++i) {
            // Of words equal without A-Z case the first added is the one kept.
            size_t first = i;
            for (size_t j = 0; j < i; ++j)
                if (TfxTreeCompare(words[j], words[i]) == 0) {
                    first = j;
                    break;
                }
            DWORD value = 0xFFFF;
            EXPECT_EQ(reader.FindInTree(root, words[i], &value), TFX_PAGE_OK);
            if (value != first) {
                ADD_FAILURE() << "word " << idxtest::Hex(words[i]) << " gave " << value << ", not "
                              << first;
                return root;
            }
        }
        return root;
    }

    qvtest::SandboxDrives sandbox_;
};

std::vector<std::string> Generated(size_t n, unsigned seed, const std::string& letters,
                                   size_t maxLength) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    std::set<std::string> seen;
    while (out.size() < n) {
        std::string w(1 + rng() % maxLength, '\0');
        for (char& c : w) c = letters[rng() % letters.size()];
        std::string f;
        for (char c : w) f += static_cast<char>(TfxTreeFold(static_cast<BYTE>(c)));
        if (seen.insert(f).second) out.push_back(w);
    }
    return out;
}

TEST_F(PrefixTreeTest, EveryWordOfEveryTableIsFoundWithItsValue) {
    const std::string letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xc0\xc9\xe9\xff\x80";
    struct Case {
        const char* what;
        std::vector<std::string> words;
        bool shortKeys;
    };
    std::vector<Case> cases;
    for (size_t n : {0, 1, 2, 63, 64, 65, 127, 128, 129, 2000})
        cases.push_back({"generated", Generated(n, static_cast<unsigned>(n), letters, 9), true});
    cases.push_back({"shared prefixes",
                     {"index", "indexes", "indexing", "indexed", "Index file", "ind", "in", "i"},
                     true});
    cases.push_back(
        {"case variants keep the first", {"Apple", "apple", "APPLE", "apples", "b"}, true});
    cases.push_back({"accented capitals are other words",
                     {"\xc9"
                      "cole",
                      "\xe9"
                      "cole",
                      "ecole", "Ecole"},
                     true});
    std::vector<std::string> longWords = Generated(200, 3, letters, 6);
    for (size_t i = 0; i < longWords.size(); i += 3) longWords[i] += std::string(300 + i * 7, 'q');
    cases.push_back({"long words", longWords, false});
    cases.push_back(
        {"one long shared start",
         {std::string(1500, 'x') + "a", std::string(1500, 'x') + "b", std::string(1500, 'x')},
         false});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(c.words.size()));
        Check(c.words, c.shortKeys);
    }
}

TEST_F(PrefixTreeTest, WordsThatBeginOneAnotherAreFoundThroughChildNodes) {
    // Over two letters nearly every word begins others, so child nodes often start with a word
    // close to the one they hang under: each must still find its own word.
    for (unsigned seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> words = Generated(120 + seed * 7 % 120, seed, "ab", 8);
        const DWORD root = Check(words, true);
        EXPECT_NE(root, 0u);
    }
}

TEST_F(PrefixTreeTest, TheWriterBuilderBuildsOneTreeAtATime) {
    WordIndexBegin();
    EXPECT_TRUE(WordIndexAdd("first", 1));
    WordIndexBegin();
    EXPECT_TRUE(WordIndexAdd("second", 2));
    EXPECT_TRUE(WordIndexAdd("third", 3));
    MemorySink sink;
    DWORD root = 0;
    ASSERT_EQ(WordIndexEnd(sink, &root), 0);
    idxtest::WriteHostFile(sandbox_.Host("C:\\TREE.BIN"), sink.bytes);
    CTfxPageReader reader;
    ASSERT_EQ(reader.OpenTree("C:\\TREE.BIN", 1, 0), TFX_PAGE_OK);
    DWORD value = 0;
    ASSERT_EQ(reader.FindInTree(root, "first", &value), TFX_PAGE_OK);
    EXPECT_NE(value, 1u) << "Begin emptied the builder";
    ASSERT_EQ(reader.FindInTree(root, "THIRD", &value), TFX_PAGE_OK);
    EXPECT_EQ(value, 3u);
}

}  // namespace
