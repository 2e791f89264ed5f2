// The contract of the link database that the rest of the system relies on: entries, nodes,
// hotword links and reference links (a table of cases per family), caller buffers and length
// limits, the last error, and the project file (save and reopen, nothing written before a save,
// a failed save keeping the old file, non-project files refused with 128, outside text stored
// verbatim).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Every case table's rows print as their name.
template <typename Case>
concept NamedCase = requires(const Case& c) {
    // A type with both a name and a list of operations counts as a case table row; other types
    // keep GoogleTest's own printing.
    c.name;
    c.ops;
};
// GoogleTest finds PrintTo through the namespace of the printed type, so it has to stay in the
// same namespace as the case structs. Without it a failing row would be shown as raw bytes.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The mixed case matters: the tests that list the directory expect the file under exactly this
// spelling.
const char kProject[] = "C:\\PROJ\\Book.qvj";

// Gives each test its own sandbox drive and one registered handle. The helpers below read through
// the member h, so a test that wants to look at another handle's content swaps that handle into h
// first.
class Qvlnk : public ::testing::Test {
protected:
    // The directory must exist before a test saves to kProject. If an assertion fails here,
    // GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        ASSERT_EQ(_dos_mkdir("C:\\PROJ"), 0u);
        h = QVLNKREGISTER();
        ASSERT_NE(h, 0u);
    }
    // Releases whichever handle h holds at the end, so a test that swaps handles has to release
    // the other one itself.
    void TearDown() override { QVLNKDEREGISTER(h); }

    // Reads the file from the host side, without the library, to see what really reached the disk.
    // A file that cannot be opened gives an empty string.
    std::string Bytes(const char* dos) const {
        std::ifstream in(drives.Host(dos), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Binary mode keeps line ends and zero bytes as given, and an existing file is replaced. The
    // stream closes before the function returns.
    void Put(const char* dos, const std::string& bytes) const {
        std::ofstream(drives.Host(dos), std::ios::binary) << bytes;
    }
    std::string LastMessage() const {
        std::string text;
        QVLNKLASTERRORMSG(h, text);
        return text;
    }
    // Reads the values by index in their stored order and then checks that the index just past the
    // last one fails with the range error. That last call leaves QVLNK_ERR_RANGE on the handle, so
    // a test has to look at the error code of its own call before using this.
    Strings Entries(const char* section, const char* key) const {
        Strings out;
        LONG n = QVLNKNUMENTRIES(h, section, key);
        for (LONG i = 0; i < n; ++i) {
            std::string v;
            EXPECT_TRUE(QVLNKGETENTRY(h, section, key, i, v));
            out.push_back(v);
        }
        std::string past;
        EXPECT_FALSE(QVLNKGETENTRY(h, section, key, n, past));
        EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_RANGE);
        return out;
    }
    // Any list the library hands out as a count and an indexed getter.
    Strings List(const std::function<LONG()>& count,
                 const std::function<BOOL(LONG, std::string&)>& get) const {
        Strings out;
        // A count of -1, the answer for a bad kind or handle, makes the loop run zero times.
        LONG n = count();
        for (LONG i = 0; i < n; ++i) {
            std::string v;
            EXPECT_TRUE(get(i, v));
            out.push_back(v);
        }
        std::string past;
        // Index n is the first invalid one. With an empty list this asks for index 0, so the empty
        // case is probed too.
        EXPECT_FALSE(get(n, past)) << "an index past the end must fail";
        return out;
    }
    Strings Nodes() const {
        return List([&] { return QVLNKNUMNODES(h); },
                    [&](LONG i, std::string& s) { return QVLNKGETNODEID(h, i, s); });
    }
    Strings Hotwords() const {
        return List([&] { return QVLNKNUMHOTWORDS(h); },
                    [&](LONG i, std::string& s) { return QVLNKGETHOTWORDID(h, i, s); });
    }
    // The categories of one source, in the order in which they were first used.
    Strings Categories(int kind, const char* source) const {
        return List([&] { return QVLNKNUMREFERENCECATEGORIES(h, kind, source); },
                    [&](LONG i, std::string& s) {
                        return QVLNKGETREFERENCECATEGORY(h, kind, source, i, s);
                    });
    }
    Strings RefNodes(int kind, const char* source, const char* category) const {
        return List([&] { return QVLNKNUMREFERENCENODES(h, kind, source, category); },
                    [&](LONG i, std::string& s) {
                        return QVLNKGETREFERENCENODE(h, kind, source, category, i, s);
                    });
    }
    // The categories in use across both kinds and all sources, unlike Categories, which looks at a
    // single source.
    Strings AllCategories() const {
        return List([&] { return QVLNKNUMCATEGORIES(h); },
                    [&](LONG i, std::string& s) { return QVLNKGETCATEGORYNAME(h, i, s); });
    }
    // The reverse direction: the sources of the given kind whose reference links lead to the node.
    Strings SourcesTo(int kind, const char* node) const {
        return List([&] { return QVLNKNUMREFERENCELINKSTONODE(h, kind, node); },
                    [&](LONG i, std::string& s) {
                        return QVLNKGETREFERENCELINKTONODE(h, kind, node, i, s);
                    });
    }
    Strings HotwordsTo(const char* node) const {
        return List(
            [&] { return QVLNKNUMHOTWORDLINKSTONODE(h, node); },
            [&](LONG i, std::string& s) { return QVLNKGETHOTWORDLINKTONODE(h, node, i, s); });
    }

    // Outlives TearDown, so the drives are still there when the handle is released.
    qvtest::SandboxDrives drives;
    QVLNKHANDLE h = 0;
};

// Entries.

struct EntryOp {
    // Clear takes no value; its rows pass null there.
    enum Kind { Add, Remove, Clear } kind;
    const char* section;
    const char* key;
    const char* value;
    // Whether the call must succeed; the last error is checked against it as well.
    bool ok;
};

// The operations run in order, then the list under section and key is compared. That final look-up
// may be spelled differently from the operations, which is how the rows about case work.
struct EntryCase {
    const char* name;
    std::vector<EntryOp> ops;
    const char* section;
    const char* key;
    // Order counts, and so do duplicates.
    Strings expected;
};

// Traced example: a, b, a with "A" removed leaves b, a, because the first match goes and the later
// one stays. In the code page row, E9 and C9 are the small and capital forms of one accented
// letter in Windows-1252, as are E6 and C6, so folding just A to Z would not find the entry.
// Removing a missing value fails, yet clearing a missing key succeeds.
const EntryCase kEntryCases[] = {
    {"MissingKeyHasNoEntries", {}, "Files", "Doc", {}},
    {"AddAppendsInOrder",
     {{EntryOp::Add, "Files", "Doc", "b", true},
      {EntryOp::Add, "Files", "Doc", "a", true},
      {EntryOp::Add, "Files", "Doc", "c", true}},
     "Files",
     "Doc",
     {"b", "a", "c"}},
    {"DuplicatesAreKept",
     {{EntryOp::Add, "S", "K", "x", true}, {EntryOp::Add, "S", "K", "x", true}},
     "S",
     "K",
     {"x", "x"}},
    {"SectionAndKeyIgnoreCase",
     {{EntryOp::Add, "Files", "Doc", "1", true}, {EntryOp::Add, "FILES", "doc", "2", true}},
     "fIlEs",
     "DOC",
     {"1", "2"}},
    {"CaseFoldingFollowsTheCodePage",
     {{EntryOp::Add, "Caf\xE9", "\xC6on", "v", true}},
     "CAF\xC9",
     "\xE6ON",
     {"v"}},
    {"KeysAreSeparate",
     {{EntryOp::Add, "S", "K1", "a", true}, {EntryOp::Add, "S", "K2", "b", true}},
     "S",
     "K2",
     {"b"}},
    {"RemoveTakesTheFirstMatchWithoutCase",
     {{EntryOp::Add, "S", "K", "a", true},
      {EntryOp::Add, "S", "K", "b", true},
      {EntryOp::Add, "S", "K", "a", true},
      {EntryOp::Remove, "S", "K", "A", true}},
     "S",
     "K",
     {"b", "a"}},
    {"RemoveOfAMissingValueFailsAndKeepsTheList",
     {{EntryOp::Add, "S", "K", "a", true}, {EntryOp::Remove, "S", "K", "z", false}},
     "S",
     "K",
     {"a"}},
    {"RemovingTheLastValueLeavesNone",
     {{EntryOp::Add, "S", "K", "a", true}, {EntryOp::Remove, "S", "K", "a", true}},
     "S",
     "K",
     {}},
    {"ClearRemovesEveryValue",
     {{EntryOp::Add, "S", "K", "a", true},
      {EntryOp::Add, "S", "K", "b", true},
      {EntryOp::Clear, "s", "k", nullptr, true},
      {EntryOp::Add, "S", "K", "c", true}},
     "S",
     "K",
     {"c"}},
    {"ClearOfAMissingKeySucceeds", {{EntryOp::Clear, "S", "K", nullptr, true}}, "S", "K", {}},
    {"NullValueIsRefused", {{EntryOp::Add, "S", "K", nullptr, false}}, "S", "K", {}},
    {"EmptyValueIsAValue", {{EntryOp::Add, "S", "K", "", true}}, "S", "K", {""}},
};

// Joins the fixture with the row as parameter, so each row runs with its own handle and drive and
// cannot see what another stored.
class QvlnkEntries : public Qvlnk, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(QvlnkEntries, Behave) {
    for (const EntryOp& op : GetParam().ops) {
        BOOL ok = op.kind == EntryOp::Add      ? QVLNKADDENTRY(h, op.section, op.key, op.value)
                  : op.kind == EntryOp::Remove ? QVLNKREMOVEENTRY(h, op.section, op.key, op.value)
                                               : QVLNKCLEARENTRIES(h, op.section, op.key);
        // The library returns a BOOL, where any non-zero value means true, so it is turned into a
        // bool before the comparison.
        EXPECT_EQ(ok != 0, op.ok) << op.section << "/" << op.key;
        // Checked in both directions: a failure must set a code, and a success must leave
        // QVLNK_OK.
        EXPECT_EQ(QVLNKLASTERRORCODE(h) == QVLNK_OK, op.ok);
    }
    EXPECT_EQ(Entries(GetParam().section, GetParam().key), GetParam().expected);
}

// The row's name becomes part of the test's name, so names must be unique within a table and use
// just letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, QvlnkEntries, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nodes.

struct NodeOp {
    // False means remove; name and flags are then ignored.
    bool add;
    const char* id;
    const char* name;
    WORD flags;
    bool ok;
};

// After the operations, order is the whole list of ids as stored, and query is one id whose
// details are looked up.
struct NodeCase {
    const char* name;
    std::vector<NodeOp> ops;
    Strings order;
    const char* query;
    // False when the query must find nothing.
    bool known;
    const char* queryName;
    // Must be 0 in rows whose query is unknown, because a failed look-up is expected to set the
    // flags to 0.
    WORD queryFlags;
};

// In the replacing row, "Intro" with flags 1 is followed by "INTRO" with 0x204: one node remains,
// spelled "Intro", with the new name and the new flags. The accented row does the same with
// letters above 0x7F. A null name is stored as an empty one, but an empty id is refused.
const NodeCase kNodeCases[] = {
    {"ListIsSortedWithoutCase",
     {{true, "beta", "B", 0, true}, {true, "Alpha", "A", 0, true}, {true, "GAMMA", "G", 0, true}},
     {"Alpha", "beta", "GAMMA"},
     "ALPHA",
     true,
     "A",
     0},
    {"AddReplacesAndKeepsTheFirstSpelling",
     {{true, "Intro", "Old", 1, true}, {true, "INTRO", "New", 0x204, true}},
     {"Intro"},
     "intro",
     true,
     "New",
     0x204},
    {"NullNameStoresEmpty", {{true, "N", nullptr, 0x10, true}}, {"N"}, "n", true, "", 0x10},
    {"RemoveTakesTheNodeAway",
     {{true, "a", "", 0, true}, {true, "b", "", 0, true}, {false, "A", nullptr, 0, true}},
     {"b"},
     "a",
     false,
     "",
     0},
    {"RemoveOfAnUnknownNodeFails", {{false, "none", nullptr, 0, false}}, {}, "none", false, "", 0},
    {"EmptyIdIsRefused", {{true, "", "x", 0, false}}, {}, "", false, "", 0},
    {"AccentedIdsFoldByTheCodePage",
     {{true, "\xC9t\xE9", "e", 4, true}, {true, "\xE9T\xC9", "E", 4, true}},
     {"\xC9t\xE9"},
     "\xC9T\xC9",
     true,
     "E",
     4},
};

class QvlnkNodes : public Qvlnk, public ::testing::WithParamInterface<NodeCase> {};

// Checks the list, the position of each id and one look-up by id against the same row, so that the
// three ways of reading the nodes have to agree.
TEST_P(QvlnkNodes, Behave) {
    const NodeCase& c = GetParam();
    for (const NodeOp& op : c.ops) {
        BOOL ok = op.add ? QVLNKADDNODE(h, op.id, op.name, op.flags) : QVLNKREMOVENODE(h, op.id);
        EXPECT_EQ(ok != 0, op.ok) << op.id;
    }
    EXPECT_EQ(Nodes(), c.order);
    // The position is asked for in lower case, folded by the code page, and must still equal the
    // index in the sorted list.
    for (size_t i = 0; i < c.order.size(); ++i)
        EXPECT_EQ(QVLNKNODEPOS(h, AnsiLowerString(c.order[i]).c_str()), static_cast<LONG>(i));
    // Both variables start with values the library would not give back, to tell an untouched
    // output from a written one.
    std::string name = "untouched";
    WORD flags = 0xFFFF;
    EXPECT_EQ(QVLNKGETNODEINFO(h, c.query, name, &flags) != 0, c.known);
    // A failed look-up leaves the name as it was but, as the next check shows, clears the flags.
    EXPECT_EQ(name, c.known ? std::string(c.queryName) : "untouched");
    EXPECT_EQ(flags, c.queryFlags);
    if (!c.known) {
        EXPECT_EQ(QVLNKNODEPOS(h, c.query), -1);
        // Asking about an unknown node must not create it.
        EXPECT_EQ(QVLNKNUMNODES(h), static_cast<LONG>(c.order.size())) << "no side effects";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QvlnkNodes, ::testing::ValuesIn(kNodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Qvlnk, NodeInfoWithoutNameBufferGivesFlagsOnly) {
    ASSERT_TRUE(QVLNKADDNODE(h, "N", "Name", 0x40));
    WORD flags = 0;
    // A null buffer with length 0 means the name is not wanted, and the call succeeds. A real
    // buffer with length 0 is an argument error, as the test of the C-style buffers checks.
    EXPECT_TRUE(QVLNKGETNODEINFO(h, "n", nullptr, 0, &flags));
    EXPECT_EQ(flags, 0x40);
}

// Hotword links.

struct HotwordOp {
    // Reference adds a reference link with the hotword as its source; the test supplies fixed
    // category and node names, and type, target and flags go unused. Remove uses the hotword
    // alone.
    enum Kind { Link, Remove, Reference } kind;
    const char* hotword;
    BYTE type;
    const char* target;
    WORD flags;
};

struct HotwordCase {
    const char* name;
    std::vector<HotwordOp> ops;
    const char* query;
    // Wider than the BYTE in the operations because -1 stands for an unknown hotword.
    LONG type;
    const char* target;
    // For an unknown hotword this must be 0, since the failed look-up clears the flags.
    WORD flags;
    Strings order;
};

// Type 0 has two meanings. With a null or empty target it just registers the word and leaves an
// existing link alone: "Word" linked to Node1 with type 1 stays so after two such calls. With a
// target it is a link like others and replaces the old one, so "w" goes from type 3 to type 0 with
// target "T". A reference link gives type 5 to a word that is new or merely registered, but does
// not touch an existing link.
const HotwordCase kHotwordCases[] = {
    {"UnknownHotwordHasTypeMinusOne", {}, "word", -1, "", 0, {}},
    {"TypeZeroRegistersANewHotword",
     {{HotwordOp::Link, "Word", 0, nullptr, 0}},
     "WORD",
     0,
     "",
     0,
     {"Word"}},
    {"TypeZeroWithoutTargetKeepsTheLink",
     {{HotwordOp::Link, "Word", 1, "Node1", 1},
      {HotwordOp::Link, "word", 0, nullptr, 0},
      {HotwordOp::Link, "WORD", 0, "", 0}},
     "Word",
     1,
     "Node1",
     1,
     {"Word"}},
    {"AnotherLinkReplacesTheFirst",
     {{HotwordOp::Link, "Word", 1, "Node1", 1}, {HotwordOp::Link, "WORD", 7, "http://x/", 0}},
     "word",
     7,
     "http://x/",
     0,
     {"Word"}},
    {"TypeZeroWithATargetIsStored",
     {{HotwordOp::Link, "w", 3, "N", 1}, {HotwordOp::Link, "w", 0, "T", 2}},
     "w",
     0,
     "T",
     2,
     {"w"}},
    {"ListIsSortedWithoutCase",
     {{HotwordOp::Link, "zebra", 1, "n", 0},
      {HotwordOp::Link, "Apple", 2, "n", 0},
      {HotwordOp::Link, "mango", 0, nullptr, 0}},
     "apple",
     2,
     "n",
     0,
     {"Apple", "mango", "zebra"}},
    {"RemoveTakesTheHotwordAway",
     {{HotwordOp::Link, "a", 1, "n", 0},
      {HotwordOp::Link, "b", 1, "n", 0},
      {HotwordOp::Remove, "A", 0, nullptr, 0}},
     "a",
     -1,
     "",
     0,
     {"b"}},
    {"ReferenceLinkMakesAnUnknownHotwordTypeFive",
     {{HotwordOp::Reference, "See", 0, nullptr, 0}},
     "see",
     5,
     "",
     0,
     {"See"}},
    {"ReferenceLinkMakesARegisteredHotwordTypeFive",
     {{HotwordOp::Link, "See", 0, nullptr, 0}, {HotwordOp::Reference, "SEE", 0, nullptr, 0}},
     "see",
     5,
     "",
     0,
     {"See"}},
    {"ReferenceLinkKeepsAnExistingLink",
     {{HotwordOp::Link, "See", 2, "Target", 1}, {HotwordOp::Reference, "see", 0, nullptr, 0}},
     "see",
     2,
     "Target",
     1,
     {"See"}},
};

class QvlnkHotwords : public Qvlnk, public ::testing::WithParamInterface<HotwordCase> {};

TEST_P(QvlnkHotwords, Behave) {
    const HotwordCase& c = GetParam();
    for (const HotwordOp& op : c.ops) {
        BOOL ok = op.kind == HotwordOp::Link
                      ? QVLNKADDHOTWORDLINK(h, op.type, op.hotword, op.target, op.flags)
                  : op.kind == HotwordOp::Remove
                      ? QVLNKREMOVEHOTWORDLINK(h, op.hotword)
                      : QVLNKADDREFERENCELINK(h, QVLNK_KIND_HOTWORD, op.hotword, "Cat", "Node");
        // No row expects an operation to fail, so there is no ok field and the library's message
        // is printed instead.
        EXPECT_TRUE(ok) << op.hotword << ": " << LastMessage();
    }
    EXPECT_EQ(QVLNKGETHOTWORDLINKTYPE(h, c.query), c.type);
    std::string target = "untouched";
    WORD flags = 0xFFFF;
    // A word that is merely registered, type 0 without a target, counts as known: the call
    // succeeds and gives an empty target.
    EXPECT_EQ(QVLNKGETHOTWORDLINKINFO(h, c.query, target, &flags) != 0, c.type != -1);
    EXPECT_EQ(target, c.type != -1 ? std::string(c.target) : "untouched");
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(Hotwords(), c.order);
    // Position and list index must agree, as for the nodes.
    for (size_t i = 0; i < c.order.size(); ++i)
        EXPECT_EQ(QVLNKHOTWORDPOS(h, c.order[i].c_str()), static_cast<LONG>(i));
    if (c.type == -1) {
        EXPECT_EQ(QVLNKHOTWORDPOS(h, c.query), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QvlnkHotwords, ::testing::ValuesIn(kHotwordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Qvlnk, HotwordsLeadingToANodeAreThoseWithNodeLinks) {
    // Types 1, 2, 3 and 6 count as links to a node. Types 4 and 7 carry the same target text
    // "Goal" but must not be listed, because their target is not a node. The last two rows have
    // another target and none.
    const struct {
        const char* hotword;
        BYTE type;
        const char* target;
    } links[] = {{"jump", 1, "Goal"},       {"Flip", 2, "GOAL"},  {"pop", 3, "goal"},
                 {"float", 6, "Goal"},      {"macro", 4, "Goal"}, {"web", 7, "Goal"},
                 {"other", 1, "Elsewhere"}, {"plain", 0, nullptr}};
    for (const auto& l : links) ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, l.type, l.hotword, l.target, 0));
    // Sorted without regard to case, so "Flip" comes before "float". The inner parentheses keep
    // the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(HotwordsTo("goal"), (Strings{"Flip", "float", "jump", "pop"}));
    EXPECT_EQ(HotwordsTo("Nowhere"), Strings{});
}

TEST_F(Qvlnk, RemovingAHotwordRemovesItsReferenceLinks) {
    // This creates the hotword "See" as well, which is why it can be removed in the next line
    // without having been linked before.
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, QVLNK_KIND_HOTWORD, "See", "Cat", "Node"));
    ASSERT_TRUE(QVLNKREMOVEHOTWORDLINK(h, "see"));
    // Zero rather than -1: the kind is valid, there is just nothing left.
    EXPECT_EQ(QVLNKNUMREFERENCECATEGORIES(h, QVLNK_KIND_HOTWORD, "See"), 0);
    // The category existed through that one link and goes with it.
    EXPECT_EQ(AllCategories(), Strings{});
    EXPECT_FALSE(QVLNKREMOVEHOTWORDLINK(h, "see"));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_NOTFOUND);
}

// Reference links.

struct RefOp {
    // False means remove. In a remove, a null category or node matches any, so both null takes
    // away all links of the source.
    bool add;
    // A link of kind 0 makes its source a hotword, so kind 0 is the hotword kind; 1 is for nodes
    // as sources.
    int kind;
    const char* source;
    const char* category;
    const char* node;
    bool ok;
};

// Kind and source choose whose links are compared; the operations may also touch other sources and
// kinds.
struct RefCase {
    const char* name;
    std::vector<RefOp> ops;
    int kind;
    const char* source;
    // In the order of first use, not sorted, in contrast to the list of categories in use.
    Strings categories;
    std::vector<Strings> nodes;  // per category
    Strings all;                 // every category in use
};

// Traced example: Zeta/n2, Alpha/n9, Zeta/n1 gives the source the categories Zeta, Alpha with the
// nodes n2, n1 and n9, while the overall list is sorted as Alpha, Zeta. Removing n1 from A(n1, n2)
// and B(N1) leaves A with n2, and B vanishes because it became empty. Removing everything of a
// source without links succeeds, but removing one particular missing link fails.
const RefCase kRefCases[] = {
    {"NoLinksNoCategories", {}, 0, "src", {}, {}, {}},
    {"CategoriesAndNodesKeepInsertionOrder",
     {{true, 0, "src", "Zeta", "n2", true},
      {true, 0, "src", "Alpha", "n9", true},
      {true, 0, "src", "Zeta", "n1", true}},
     0,
     "SRC",
     {"Zeta", "Alpha"},
     {{"n2", "n1"}, {"n9"}},
     {"Alpha", "Zeta"}},
    {"AnEqualLinkIsStoredOnce",
     {{true, 1, "Node", "See also", "Other", true}, {true, 1, "NODE", "SEE ALSO", "other", true}},
     1,
     "node",
     {"See also"},
     {{"Other"}},
     {"See also"}},
    {"KindsAreSeparate",
     {{true, 0, "x", "C0", "n", true}, {true, 1, "x", "C1", "n", true}},
     1,
     "x",
     {"C1"},
     {{"n"}},
     {"C0", "C1"}},
    {"RemovingWithNeitherCategoryNorNodeRemovesAll",
     {{true, 0, "src", "A", "n1", true},
      {true, 0, "src", "B", "n2", true},
      {false, 0, "Src", nullptr, nullptr, true}},
     0,
     "src",
     {},
     {},
     {}},
    {"RemovingAllOfASourceWithoutLinksSucceeds",
     {{false, 0, "src", nullptr, nullptr, true}},
     0,
     "src",
     {},
     {},
     {}},
    {"RemovingACategoryKeepsTheOthers",
     {{true, 0, "src", "A", "n1", true},
      {true, 0, "src", "B", "n2", true},
      {false, 0, "src", "a", nullptr, true}},
     0,
     "src",
     {"B"},
     {{"n2"}},
     {"B"}},
    {"RemovingANodeFromEveryCategory",
     {{true, 0, "src", "A", "n1", true},
      {true, 0, "src", "A", "n2", true},
      {true, 0, "src", "B", "N1", true},
      {false, 0, "src", nullptr, "n1", true}},
     0,
     "src",
     {"A"},
     {{"n2"}},
     {"A"}},
    {"RemovingOneLink",
     {{true, 0, "src", "A", "n1", true},
      {true, 0, "src", "A", "n2", true},
      {false, 0, "src", "A", "N2", true}},
     0,
     "src",
     {"A"},
     {{"n1"}},
     {"A"}},
    {"RemovingAMissingLinkFails",
     {{true, 0, "src", "A", "n1", true}, {false, 0, "src", "A", "n9", false}},
     0,
     "src",
     {"A"},
     {{"n1"}},
     {"A"}},
    {"CategoriesInUseAreListedOnce",
     {{true, 0, "h1", "Topic", "n", true},
      {true, 1, "node", "TOPIC", "n", true},
      {true, 0, "h2", "Index", "n", true}},
     0,
     "h1",
     {"Topic"},
     {{"n"}},
     {"Index", "Topic"}},
    {"BadKindIsRefused", {{true, 2, "src", "A", "n", false}}, 0, "src", {}, {}, {}},
    {"EmptyCategoryIsRefused", {{true, 0, "src", "", "n", false}}, 0, "src", {}, {}, {}},
};

class QvlnkReferences : public Qvlnk, public ::testing::WithParamInterface<RefCase> {};

TEST_P(QvlnkReferences, Behave) {
    const RefCase& c = GetParam();
    for (const RefOp& op : c.ops) {
        BOOL ok = op.add ? QVLNKADDREFERENCELINK(h, op.kind, op.source, op.category, op.node)
                         : QVLNKREMOVEREFERENCELINK(h, op.kind, op.source, op.category, op.node);
        EXPECT_EQ(ok != 0, op.ok) << op.source << ": " << LastMessage();
    }
    // The names read back are used for the node look-ups below, so those use the stored spelling.
    Strings categories = Categories(c.kind, c.source);
    EXPECT_EQ(categories, c.categories);
    // Bounded by both lists: when the number of categories is wrong, that has been reported above,
    // and the loop must not index past the shorter list.
    for (size_t i = 0; i < categories.size() && i < c.nodes.size(); ++i)
        EXPECT_EQ(RefNodes(c.kind, c.source, categories[i].c_str()), c.nodes[i]);
    // Spans kinds and sources. A category used twice in different case appears once, in its first
    // spelling: "Topic" for "Topic" and "TOPIC".
    EXPECT_EQ(AllCategories(), c.all);
}

INSTANTIATE_TEST_SUITE_P(Table, QvlnkReferences, ::testing::ValuesIn(kRefCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The links name the target in three spellings, which must count as the same node. No node has
// been added, so links may point to nodes the database does not hold.
TEST_F(Qvlnk, SourcesOfANodeAreListedByKindInSortedOrder) {
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "zulu", "C", "Target"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "Alpha", "D", "TARGET"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "mike", "C", "other"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 1, "NodeSrc", "C", "target"));
    EXPECT_EQ(SourcesTo(0, "target"), (Strings{"Alpha", "zulu"}));
    EXPECT_EQ(SourcesTo(1, "Target"), Strings{"NodeSrc"});
    // A kind that does not exist gives -1, to be told apart from 0 for a node without links.
    EXPECT_EQ(QVLNKNUMREFERENCELINKSTONODE(h, 5, "target"), -1);
}

// Buffers, lengths and errors.

TEST_F(Qvlnk, CStyleBuffersTruncateAndTerminate) {
    ASSERT_TRUE(QVLNKADDNODE(h, "NodeIdent", "Public name", 0));
    ASSERT_TRUE(QVLNKADDENTRY(h, "S", "K", "value text"));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, 1, "hot", "NodeIdent", 0));
    const struct {
        const char* name;
        // Wraps each buffer-filling overload in one shape, so the loop can put the same checks to
        // all four.
        std::function<BOOL(LPSTR, int)> get;
        const char* whole;
    } getters[] = {
        {"node id", [&](LPSTR b, int n) { return QVLNKGETNODEID(h, 0, b, n); }, "NodeIdent"},
        {"node name",
         [&](LPSTR b, int n) { return QVLNKGETNODEINFO(h, "nodeident", b, n, nullptr); },
         "Public name"},
        {"entry", [&](LPSTR b, int n) { return QVLNKGETENTRY(h, "S", "K", 0, b, n); },
         "value text"},
        {"target", [&](LPSTR b, int n) { return QVLNKGETHOTWORDLINKINFO(h, "hot", b, n, nullptr); },
         "NodeIdent"},
    };
    for (const auto& g : getters) {
        char buffer[8];
        // The filling shows how far the getter wrote.
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        // Capacity 5 means four characters and the terminator, so "NodeIdent" becomes "Node" with
        // the zero at index 4. Index 5 must still hold its X. Truncation counts as success.
        EXPECT_TRUE(g.get(buffer, 5)) << g.name;
        EXPECT_EQ(std::string(buffer), std::string(g.whole, 4)) << g.name;
        EXPECT_EQ(buffer[5], 'X') << g.name << ": wrote past the capacity";
        char big[300];
        EXPECT_TRUE(g.get(big, sizeof big));
        EXPECT_STREQ(big, g.whole);
        // With no room even for the terminator the call is refused instead of giving an empty
        // text.
        EXPECT_FALSE(g.get(big, 0)) << g.name;
        EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_ARGUMENT);
    }
    char none[4] = "abc";
    EXPECT_FALSE(QVLNKGETNODEID(h, 0, nullptr, 10));
    EXPECT_FALSE(QVLNKGETENTRY(h, "S", "K", 0, none, 0));
    // A refused call must not put a terminator into the buffer either.
    EXPECT_STREQ(none, "abc");
}

TEST_F(Qvlnk, NamesUpTo255BytesAreStoredWholeAndLongerRefused) {
    // The longest length allowed and one byte more.
    const std::string max(255, 'n'), over(256, 'o');
    ASSERT_TRUE(QVLNKADDNODE(h, max.c_str(), max.c_str(), 0));
    std::string name;
    ASSERT_TRUE(QVLNKGETNODEINFO(h, max.c_str(), name, nullptr));
    EXPECT_EQ(name, max);
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, 1, max.c_str(), max.c_str(), 0));
    std::string target;
    ASSERT_TRUE(QVLNKGETHOTWORDLINKINFO(h, max.c_str(), target, nullptr));
    EXPECT_EQ(target, max);
    // A link of kind 0, so its source "s" becomes a hotword; the list near the end of this test
    // counts on that.
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "s", max.c_str(), max.c_str()));
    EXPECT_EQ(RefNodes(0, "s", max.c_str()), Strings{max});

    // Each row has one text that is too long and is otherwise valid, so the length alone is what
    // can cause the refusal.
    const struct {
        const char* name;
        std::function<BOOL()> call;
    } refused[] = {
        {"node id", [&] { return QVLNKADDNODE(h, over.c_str(), "n", 0); }},
        {"node name", [&] { return QVLNKADDNODE(h, "id", over.c_str(), 0); }},
        {"hotword", [&] { return QVLNKADDHOTWORDLINK(h, 1, over.c_str(), "t", 0); }},
        {"target", [&] { return QVLNKADDHOTWORDLINK(h, 1, "hw", over.c_str(), 0); }},
        {"source", [&] { return QVLNKADDREFERENCELINK(h, 0, over.c_str(), "c", "n"); }},
        {"category", [&] { return QVLNKADDREFERENCELINK(h, 0, "s2", over.c_str(), "n"); }},
        {"ref node", [&] { return QVLNKADDREFERENCELINK(h, 0, "s2", "c", over.c_str()); }},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r.call()) << r.name;
        // Read directly after the call, because the next successful call on the handle would clear
        // it.
        EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_TOOLONG) << r.name;
        EXPECT_FALSE(LastMessage().empty());
    }
    EXPECT_EQ(QVLNKNUMNODES(h), 1) << "nothing refused was stored";
    // Neither "hw" nor "s2" appears: a call refused for its target, category or node must not
    // leave its hotword or source registered.
    EXPECT_EQ(Hotwords(), (Strings{max, "s"}));
    EXPECT_EQ(QVLNKNUMREFERENCECATEGORIES(h, 0, "s2"), 0);
}

TEST_F(Qvlnk, EveryFailureHasACodeAndAText) {
    EXPECT_FALSE(QVLNKREMOVENODE(h, "none"));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_NOTFOUND);
    char text[512];
    ASSERT_TRUE(QVLNKLASTERRORMSG(h, text, sizeof text));
    // The message must name the id that was not found.
    EXPECT_NE(std::string(text).find("none"), std::string::npos) << text;
    EXPECT_TRUE(QVLNKADDNODE(h, "n", nullptr, 0));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_OK) << "a success clears the last error";

    // A value that was not handed out as a handle in this test.
    const QVLNKHANDLE bogus = h + 1000;
    EXPECT_EQ(QVLNKNUMNODES(bogus), -1);
    // The error functions accept an unknown handle and say what is wrong with it, though the other
    // calls fail.
    EXPECT_EQ(QVLNKLASTERRORCODE(bogus), QVLNK_ERR_HANDLE);
    ASSERT_TRUE(QVLNKLASTERRORMSG(bogus, text, sizeof text));
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_OK) << "other handles keep their own error";
}

TEST_F(Qvlnk, DeregisteredHandleIsInvalid) {
    QVLNKHANDLE other = QVLNKREGISTER();
    // Two handles must be live at once here, or the check for separate content would prove
    // nothing.
    ASSERT_NE(other, h);
    ASSERT_TRUE(QVLNKADDNODE(other, "n", nullptr, 0));
    EXPECT_EQ(QVLNKNUMNODES(h), 0) << "handles do not share content";
    ASSERT_TRUE(QVLNKDEREGISTER(other));
    // The node went in through this handle before, so the release alone explains the refusal.
    EXPECT_FALSE(QVLNKADDNODE(other, "n", nullptr, 0));
    EXPECT_EQ(QVLNKLASTERRORCODE(other), QVLNK_ERR_HANDLE);
}

// The project file.

void Fill(QVLNKHANDLE h, const std::string& odd) {
    // Stores something of each family, with odd used as entry value, section, key, node id, name,
    // hotword, target, category and source. A failing assertion leaves just this function, not the
    // test that called it.
    ASSERT_TRUE(QVLNKADDENTRY(h, "Files", "__TEXTFILES__", "C:\\DOCS\\A.RTF"));
    ASSERT_TRUE(QVLNKADDENTRY(h, "Files", "__TEXTFILES__", odd.c_str()));
    ASSERT_TRUE(QVLNKADDENTRY(h, odd.c_str(), odd.c_str(), ""));
    ASSERT_TRUE(QVLNKADDNODE(h, "Intro", "Introduction", 0x105));
    ASSERT_TRUE(QVLNKADDNODE(h, odd.c_str(), odd.c_str(), 0x200));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, 2, "flip", "Intro", 1));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, 4, odd.c_str(), odd.c_str(), 0xFFFF));
    // Zed comes before Alpha and n2 before n1 on purpose: neither is in sorted order, so a reload
    // that sorted them would be noticed. "see" is not linked first and so becomes a hotword of
    // type 5.
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "see", "Zed", "n2"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "see", "Zed", "n1"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "see", "Alpha", odd.c_str()));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 1, odd.c_str(), odd.c_str(), "Intro"));
}

// Texts that would change a database statement or a format string if they were pasted into it, and
// bytes above 0x7F that must not be converted on the way to the file and back.
const std::string kOddTexts[] = {
    "it's \"quoted\"",      "x'); DROP TABLE node; --", "\" OR 1=1; DELETE FROM entry WHERE '1'='1",
    "%s %d ?1 :name @p $v", "caf\xE9 \x80 \xFF",
};

TEST_F(Qvlnk, SaveAndReopenGiveBackEverythingVerbatim) {
    for (const std::string& odd : kOddTexts) {
        SCOPED_TRACE(odd);
        // Empties the handle left full by the previous round, so that the lists hold just this
        // round's text.
        ASSERT_TRUE(QVLNKNEW(h));
        Fill(h, odd);
        ASSERT_TRUE(QVLNKSAVE(h, kProject)) << LastMessage();
        // A second handle starts empty, so what it shows after the open must have come from the
        // file.
        QVLNKHANDLE r = QVLNKREGISTER();
        ASSERT_TRUE(QVLNKOPEN(r, "c:\\proj\\BOOK.QVJ")) << "opened without regard to case";
        // The helpers read through h, so the reopened copy goes there and the original waits in r.
        std::swap(r, h);
        EXPECT_EQ(Entries("files", "__textfiles__"), (Strings{"C:\\DOCS\\A.RTF", odd}));
        EXPECT_EQ(Entries(odd.c_str(), odd.c_str()), Strings{""});
        std::string name;
        WORD flags = 0;
        ASSERT_TRUE(QVLNKGETNODEINFO(h, odd.c_str(), name, &flags));
        EXPECT_EQ(name, odd);
        EXPECT_EQ(flags, 0x200);
        ASSERT_TRUE(QVLNKGETNODEINFO(h, "INTRO", name, &flags));
        EXPECT_EQ(name, "Introduction");
        EXPECT_EQ(flags, 0x105);
        EXPECT_EQ(QVLNKGETHOTWORDLINKTYPE(h, "FLIP"), 2);
        std::string target;
        ASSERT_TRUE(QVLNKGETHOTWORDLINKINFO(h, odd.c_str(), target, &flags));
        EXPECT_EQ(target, odd);
        EXPECT_EQ(flags, 0xFFFF);
        // The type given by the reference link must survive the reload, although no hotword link
        // was stored for "see".
        EXPECT_EQ(QVLNKGETHOTWORDLINKTYPE(h, "see"), 5);
        // The insertion order has to be kept in the file, both for the categories and for their
        // nodes.
        EXPECT_EQ(Categories(0, "see"), (Strings{"Zed", "Alpha"}));
        EXPECT_EQ(RefNodes(0, "see", "zed"), (Strings{"n2", "n1"}));
        EXPECT_EQ(RefNodes(0, "see", "alpha"), Strings{odd});
        EXPECT_EQ(RefNodes(1, odd.c_str(), odd.c_str()), Strings{"Intro"});
        // Brings the original back for a moment to take its lists, then the next swap returns to
        // the reopened copy for the comparison.
        std::swap(r, h);
        Strings nodesBefore = Nodes(), hotwordsBefore = Hotwords();
        std::swap(r, h);
        EXPECT_EQ(Nodes(), nodesBefore) << "the same order after a reload";
        EXPECT_EQ(Hotwords(), hotwordsBefore);
        // The original must be in h again at the end: r, the reopened handle, is released here and
        // h by TearDown.
        std::swap(r, h);
        QVLNKDEREGISTER(r);
    }
}

TEST_F(Qvlnk, NothingReachesTheFileBeforeSaveAndCloseDiscards) {
    ASSERT_TRUE(QVLNKADDNODE(h, "Kept", nullptr, 0));
    ASSERT_TRUE(QVLNKSAVE(h, kProject));
    const std::string saved = Bytes(kProject);
    // Without this check the later comparison could pass with two unreadable files, as Bytes gives
    // an empty string for both.
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(QVLNKOPEN(h, kProject));
    ASSERT_TRUE(QVLNKADDNODE(h, "Lost", nullptr, 0));
    // Changes of two families, made after the open and not saved.
    ASSERT_TRUE(QVLNKADDENTRY(h, "S", "K", "v"));
    // The file must be unchanged while the changes are pending, not merely after the close.
    EXPECT_EQ(Bytes(kProject), saved);
    ASSERT_TRUE(QVLNKCLOSE(h));
    // The handle stays registered after a close: it answers 0 rather than -1, and can open the
    // file again below.
    EXPECT_EQ(QVLNKNUMNODES(h), 0) << "close leaves nothing behind";
    ASSERT_TRUE(QVLNKOPEN(h, kProject));
    EXPECT_EQ(Nodes(), Strings{"Kept"});
    EXPECT_EQ(QVLNKNUMENTRIES(h, "S", "K"), 0);
}

// A full disk (the sandbox's seam) fails the save midway: the old file stays, with no
// temporary file beside it.
TEST_F(Qvlnk, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    ASSERT_TRUE(QVLNKADDNODE(h, "Old", nullptr, 0));
    ASSERT_TRUE(QVLNKSAVE(h, kProject));
    const std::string saved = Bytes(kProject);
    ASSERT_TRUE(QVLNKADDNODE(h, "New", nullptr, 0));
    // The drive takes another 100 bytes, fewer than the save needs, so the writing starts and then
    // breaks off.
    drives.FailWritesAfter('C', 100);
    EXPECT_FALSE(QVLNKSAVE(h, kProject));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_WRITE);
    EXPECT_EQ(Bytes(kProject), saved);
    Strings files;
    // Lists the directory on the host; a temporary file left by the broken save would show up as a
    // second name.
    for (const auto& e : fs::directory_iterator(drives.Host("C:\\PROJ")))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, Strings{"Book.qvj"});
    // A budget of -1 lifts the limit. The same handle can then save, so the failure has not
    // damaged the working copy.
    drives.FailWritesAfter('C', -1);
    EXPECT_TRUE(QVLNKSAVE(h, kProject)) << LastMessage();
}

TEST_F(Qvlnk, NewEmptiesTheWorkingCopy) {
    Fill(h, "x");
    ASSERT_TRUE(QVLNKNEW(h));
    // Fill stored something in each family, so the zeros below show that nothing was left over.
    EXPECT_EQ(QVLNKNUMNODES(h), 0);
    EXPECT_EQ(QVLNKNUMHOTWORDS(h), 0);
    EXPECT_EQ(QVLNKNUMCATEGORIES(h), 0);
    EXPECT_EQ(QVLNKNUMENTRIES(h, "Files", "__TEXTFILES__"), 0);
}

TEST_F(Qvlnk, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(QVLNKADDNODE(h, "Old", nullptr, 0));
    ASSERT_TRUE(QVLNKSAVE(h, kProject));
    const std::string saved = Bytes(kProject);
    // The read-only mark makes the save fail on the target file itself, not for lack of room.
    ASSERT_EQ(_dos_setfileattr(kProject, _A_RDONLY), 0u);
    ASSERT_TRUE(QVLNKADDNODE(h, "New", nullptr, 0));
    EXPECT_FALSE(QVLNKSAVE(h, kProject));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_WRITE);
    // The message must name the file that could not be written.
    EXPECT_NE(LastMessage().find("Book.qvj"), std::string::npos) << LastMessage();
    EXPECT_EQ(Bytes(kProject), saved);

    EXPECT_FALSE(QVLNKSAVE(h, "C:\\NODIR\\X.QVJ")) << "a missing directory";
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_WRITE);
    // The path itself is an existing directory, so no file can take that name.
    EXPECT_FALSE(QVLNKSAVE(h, "C:\\PROJ")) << "a directory of that name";

    Strings files;
    for (const auto& e : fs::directory_iterator(drives.Host("C:\\PROJ")))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, Strings{"Book.qvj"});
    // Both Old and New are still in memory after three failed saves.
    EXPECT_EQ(QVLNKNUMNODES(h), 2) << "the working copy survives a failed save";

    // With the mark removed the same content can be saved, and reading it back shows the node
    // added before the failures.
    ASSERT_EQ(_dos_setfileattr(kProject, _A_NORMAL), 0u);
    ASSERT_TRUE(QVLNKSAVE(h, kProject)) << LastMessage();
    ASSERT_TRUE(QVLNKOPEN(h, kProject));
    EXPECT_EQ(Nodes(), (Strings{"New", "Old"}));
}

TEST_F(Qvlnk, FilesThatAreNotProjectFilesGive128) {
    ASSERT_TRUE(QVLNKADDNODE(h, "n", nullptr, 0));
    ASSERT_TRUE(QVLNKSAVE(h, kProject));
    const std::string project = Bytes(kProject);
    // Replaces each occurrence in the saved bytes. The search resumes where the last replacement
    // began, which ends because the new text does not contain the old. Both pairs have equal
    // length (12 and 13 characters), so the rest of the file keeps its offsets and stays a
    // well-formed database.
    auto renamed = [&](const std::string& from, const std::string& to) {
        std::string bytes = project;
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
            bytes.replace(at, from.size(), to);
        return bytes;
    };
    // Goes from files that are no database at all to proper databases that lack our header. The
    // third row gives its length of 16 because the magic includes a zero byte, at which a plain C
    // string would end.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "[Project]\r\nName=Book\r\n"},
        {"empty", ""},
        {"sqlite magic, then junk", std::string("SQLite format 3\0", 16) + std::string(200, 'j')},
        {"cut in half", project.substr(0, project.size() / 2)},
        {"database without our header table", renamed("qvlnk_header", "other_header")},
        {"header of another format", renamed("QVLNK project", "QVLNK prOject")},
    };
    // Rows 4 and 5 are the renamed ones. If the name searched for did not occur in the file, they
    // would be valid projects and the loop would test nothing of interest. The indexes must follow
    // when rows are added or moved.
    ASSERT_NE(cases[4].bytes, project);
    ASSERT_NE(cases[5].bytes, project);
    for (const auto& c : cases) {
        Put("C:\\PROJ\\OTHER.QVJ", c.bytes);
        // Opens the good project before each row, so that there is a working copy for the failed
        // open to leave alone.
        ASSERT_TRUE(QVLNKOPEN(h, kProject));
        EXPECT_FALSE(QVLNKOPEN(h, "C:\\PROJ\\OTHER.QVJ")) << c.name;
        EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_NOPROJECT) << c.name;
        EXPECT_NE(LastMessage().find("OTHER.QVJ"), std::string::npos) << LastMessage();
        EXPECT_EQ(Nodes(), Strings{"n"}) << c.name << ": a failed open keeps the working copy";
    }
    // A missing file and a directory give the same code as a file of the wrong kind.
    EXPECT_FALSE(QVLNKOPEN(h, "C:\\PROJ\\MISSING.QVJ"));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_NOPROJECT);
    EXPECT_FALSE(QVLNKOPEN(h, "C:\\PROJ"));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_NOPROJECT);
}

}  // namespace
