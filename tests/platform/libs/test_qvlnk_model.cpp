// The link database against a plain model of its header's rules, on seeded random operations:
// nodes, hotword links and reference links added and removed in any order, with names that differ
// only by case. After every operation the results must agree, and at intervals every list the
// calls hand out by position (nodes, hotwords, hotwords linking to each node, sources referring
// to each node, all categories) must be the model's, in its order; a save and an open midway must
// keep them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/testing/sandbox_drives.h"

namespace {

using Strings = std::vector<std::string>;

// Every name comparison in the model goes through this fold, and the folded name is the map key,
// so map order is also the order expected of the lists.
std::string Up(const std::string& s) {
    return AnsiUpperString(s);
}

// Written straight from qvlnk.h, with plain maps and linear searches.
struct Model {
    // The map key has the folded id; id keeps the spelling to be handed back.
    struct NodeRec {
        std::string id, name;
        WORD flags;
    };
    struct HotwordRec {
        std::string id;
        BYTE type;
        std::string target;
        WORD flags;
    };
    // Categories and their nodes stay in the order they were added, while the sources themselves
    // are ordered by the map key.
    struct Source {
        std::string name;
        std::vector<std::pair<std::string, Strings>> categories;
    };
    std::map<std::string, NodeRec> nodes;
    std::map<std::string, HotwordRec> hotwords;
    // Keyed by kind and folded name, so a source of kind 0 and one of kind 1 may share a name
    // without touching each other.
    std::map<std::pair<int, std::string>, Source> refs;

    // Only these types make a target count as a node in LinksTo. A hotword of type 4 or 5 may hold
    // the same text and is not listed.
    static bool NodeLink(BYTE t) { return t == 1 || t == 2 || t == 3 || t == 6; }

    bool AddNode(const std::string& id, const std::string& name, WORD flags) {
        // try_emplace leaves a present record alone, so adding "Beta" and then "BETA" keeps the id
        // "Beta" while the name and flags become those of the second call.
        auto [it, added] = nodes.try_emplace(Up(id), NodeRec{id, "", 0});
        it->second.name = name;
        it->second.flags = flags;
        return true;
    }
    // Nothing else is touched: hotwords and references that point to the node stay, and are still
    // found by its name.
    bool RemoveNode(const std::string& id) { return nodes.erase(Up(id)) > 0; }
    bool AddHotword(BYTE type, const std::string& hw, const std::string& target, WORD flags) {
        auto it = hotwords.find(Up(hw));
        // Type 0 without a target leaves a known hotword entirely as it was, flags included, and
        // still succeeds. For an unknown one it falls through and creates the record.
        if (it != hotwords.end() && type == 0 && target.empty()) return true;
        if (it == hotwords.end()) it = hotwords.emplace(Up(hw), HotwordRec{hw, 0, "", 0}).first;
        it->second.type = type;
        it->second.target = target;
        it->second.flags = flags;
        return true;
    }
    bool RemoveHotword(const std::string& hw) {
        // A removed hotword takes its references of kind 0 along; those of kind 1 under the same
        // name stay. An unknown hotword returns before any reference is touched.
        if (!hotwords.erase(Up(hw))) return false;
        refs.erase({0, Up(hw)});
        return true;
    }
    bool AddReference(int kind, const std::string& source, const std::string& category,
                      const std::string& node) {
        // A source of kind 0 is a hotword, so one is created with type 5 if none exists, and type
        // 0 is raised to 5. Another type stays: a hotword of type 1 gains references and still
        // links to its node.
        if (kind == 0) {
            auto it = hotwords.find(Up(source));
            if (it == hotwords.end())
                hotwords.emplace(Up(source), HotwordRec{source, 5, "", 0});
            else if (it->second.type == 0)
                it->second.type = 5;
        }
        Source& s = refs[{kind, Up(source)}];
        // No categories means the source was made by the line above, so the first spelling is the
        // one kept. This holds because RemoveReference erases a source once its last category
        // goes.
        if (s.categories.empty()) s.name = source;
        auto c = std::find_if(s.categories.begin(), s.categories.end(),
                              [&](auto& x) { return Up(x.first) == Up(category); });
        if (c == s.categories.end()) {
            s.categories.push_back({category, {}});
            // push_back may move the vector's storage, so the iterator has to be taken afresh.
            c = s.categories.end() - 1;
        }
        // A node already there in any case is not added twice, and the call still succeeds.
        if (std::none_of(c->second.begin(), c->second.end(),
                         [&](auto& n) { return Up(n) == Up(node); }))
            c->second.push_back(node);
        return true;
    }
    bool RemoveReference(int kind, const std::string& source, const char* category,
                         const char* node) {
        auto it = refs.find({kind, Up(source)});
        // Clearing a whole source that is not there succeeds, but asking for a certain category or
        // node fails, since nothing was removed.
        if (it == refs.end()) return !category && !node;
        if (!category && !node) {
            refs.erase(it);
            return true;
        }
        bool removed = false;
        auto& cats = it->second.categories;
        for (auto c = cats.begin(); c != cats.end();) {
            // A null category matches every category, and below a null node matches every node in
            // those that match.
            if (category && Up(c->first) != Up(category)) {
                ++c;
                continue;
            }
            size_t before = c->second.size();
            std::erase_if(c->second, [&](auto& n) { return !node || Up(n) == Up(node); });
            removed = removed || before != c->second.size();
            // Emptied categories go at once, so none is ever listed without nodes. erase returns
            // the next position, so the loop must not step again.
            c = c->second.empty() ? cats.erase(c) : c + 1;
        }
        // The source must go with its last category, or AddReference would later find an old empty
        // record.
        if (cats.empty()) refs.erase(it);
        return removed;
    }

    Strings NodeIds() const {
        Strings out;
        for (auto& [f, n] : nodes) out.push_back(n.id);
        return out;
    }
    Strings HotwordIds() const {
        Strings out;
        for (auto& [f, h] : hotwords) out.push_back(h.id);
        return out;
    }
    Strings LinksTo(const std::string& node) const {
        Strings out;
        for (auto& [f, h] : hotwords)
            if (NodeLink(h.type) && Up(h.target) == Up(node)) out.push_back(h.id);
        return out;
    }
    Strings ReferencesTo(int kind, const std::string& node) const {
        Strings out;
        for (auto& [key, s] : refs) {
            if (key.first != kind) continue;
            // The flag is gathered over all categories, so a source that names the node under both
            // "see" and "also" is listed once.
            bool has = false;
            for (auto& c : s.categories)
                for (auto& n : c.second) has = has || Up(n) == Up(node);
            if (has) out.push_back(s.name);
        }
        return out;
    }
    Strings Categories() const {
        std::map<std::string, std::string> byFold;
        // emplace keeps the first spelling met, and kind 0 is walked before kind 1. With "See"
        // under a kind 0 source and "SEE" under a kind 1 source, the list holds "See" once.
        for (auto& [key, s] : refs)
            for (auto& c : s.categories) byFold.emplace(Up(c.first), c.first);
        Strings out;
        for (auto& [f, name] : byFold) out.push_back(name);
        return out;
    }
};

// A list the calls hand out: its count, then each item by position; the one past the end fails.
template <typename Count, typename Get>
Strings Read(Count count, Get get) {
    Strings out;
    LONG n = count();
    for (LONG i = 0; i < n; ++i) {
        std::string s;
        EXPECT_TRUE(get(i, s));
        out.push_back(s);
    }
    std::string past;
    // With an empty list n is 0, so this checks that even the first position is refused.
    EXPECT_FALSE(get(n, past));
    return out;
}

// The parameter is the random seed. The long-list test is a plain TEST_F on the same fixture and
// has no parameter, so SetUp and the helpers must not call GetParam.
class QvlnkModel : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        ASSERT_EQ(_dos_mkdir("C:\\PROJ"), 0u);
        h_ = QVLNKREGISTER();
    }
    void TearDown() override { QVLNKDEREGISTER(h_); }

    void ExpectSame(const Model& m, const Strings& names, int step) {
        SCOPED_TRACE("after operation " + std::to_string(step));
        QVLNKHANDLE h = h_;
        EXPECT_EQ(Read([&] { return QVLNKNUMNODES(h); },
                       [&](LONG i, std::string& s) { return QVLNKGETNODEID(h, i, s); }),
                  m.NodeIds());
        EXPECT_EQ(Read([&] { return QVLNKNUMHOTWORDS(h); },
                       [&](LONG i, std::string& s) { return QVLNKGETHOTWORDID(h, i, s); }),
                  m.HotwordIds());
        EXPECT_EQ(Read([&] { return QVLNKNUMCATEGORIES(h); },
                       [&](LONG i, std::string& s) { return QVLNKGETCATEGORYNAME(h, i, s); }),
                  m.Categories());
        // The names asked for need not exist as nodes, because links and references to a missing
        // node are listed too.
        for (const std::string& name : names) {
            const char* node = name.c_str();
            EXPECT_EQ(Read([&] { return QVLNKNUMHOTWORDLINKSTONODE(h, node); },
                           [&](LONG i, std::string& s) {
                               return QVLNKGETHOTWORDLINKTONODE(h, node, i, s);
                           }),
                      m.LinksTo(name))
                << "links to " << name;
            for (int kind : {0, 1})
                EXPECT_EQ(Read([&] { return QVLNKNUMREFERENCELINKSTONODE(h, kind, node); },
                               [&](LONG i, std::string& s) {
                                   return QVLNKGETREFERENCELINKTONODE(h, kind, node, i, s);
                               }),
                          m.ReferencesTo(kind, name))
                    << "references of kind " << kind << " to " << name;
        }
        // Looks up by the upper-case key, whatever the case of the stored id, and expects the
        // index of that key in map order.
        for (auto& [fold, n] : m.nodes)
            EXPECT_EQ(QVLNKNODEPOS(h, fold.c_str()),
                      static_cast<LONG>(std::distance(m.nodes.begin(), m.nodes.find(fold))));
    }

    QVLNKHANDLE h_ = 0;
    qvtest::SandboxDrives drives_;
};

TEST_P(QvlnkModel, AgreesWithThePlainModelOnRandomOperations) {
    std::mt19937 random(GetParam());
    // Few names, so that links meet, and each in random case, so that folding matters.
    Strings base = {"alpha", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta", "iota"};
    auto pick = [&](const Strings& from) {
        // One draw picks the name and one more per letter decides its case, so "beta" may come out
        // as "BeTa". The arithmetic holds only for lower-case letters, which is all that the lists
        // passed in contain.
        std::string s = from[random() % from.size()];
        for (char& c : s)
            if (random() % 3 == 0) c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    Strings categories = {"see", "also", "more"};
    Model m;
    const int steps = 2500;
    for (int step = 0; step < steps; ++step) {
        std::string a = pick(base), b = pick(base);
        bool got = false, want = false;
        // Of ten equal chances, two add a node, one removes one, two add a hotword, one removes
        // one, two add a reference and the last two, by default, remove references.
        switch (random() % 10) {
            case 0:
            case 1: {
                WORD flags = static_cast<WORD>(random() % 0x400);
                got = QVLNKADDNODE(h_, a.c_str(), b.c_str(), flags);
                want = m.AddNode(a, b, flags);
                break;
            }
            case 2:
                got = QVLNKREMOVENODE(h_, a.c_str());
                want = m.RemoveNode(a);
                break;
            case 3:
            case 4: {
                BYTE type = static_cast<BYTE>(random() % 8);
                // One target in five is empty, so that type 0 with no target, the case that
                // changes nothing on a known hotword, does come up.
                std::string target = random() % 5 == 0 ? std::string() : b;
                got = QVLNKADDHOTWORDLINK(h_, type, ("h" + a).c_str(), target.c_str(), 0);
                want = m.AddHotword(type, "h" + a, target, 0);
                break;
            }
            case 5:
                got = QVLNKREMOVEHOTWORDLINK(h_, ("h" + a).c_str());
                want = m.RemoveHotword("h" + a);
                break;
            case 6:
            case 7: {
                int kind = static_cast<int>(random() % 2);
                // Sources of kind 0 take the same "h" prefix as the hotwords, so that the two meet
                // and the rules that tie them together are exercised.
                std::string source = kind ? a : "h" + a, category = pick(categories);
                got = QVLNKADDREFERENCELINK(h_, kind, source.c_str(), category.c_str(), b.c_str());
                want = m.AddReference(kind, source, category, b);
                break;
            }
            default: {
                int kind = static_cast<int>(random() % 2);
                std::string source = kind ? a : "h" + a, category = pick(categories);
                // Two bits choose what is given: 0 neither, which clears the source, 1 the
                // category alone, 2 the node alone, 3 both.
                unsigned shape = random() % 4;
                const char* c = shape & 1 ? category.c_str() : nullptr;
                const char* n = shape & 2 ? b.c_str() : nullptr;
                got = QVLNKREMOVEREFERENCELINK(h_, kind, source.c_str(), c, n);
                want = m.RemoveReference(kind, source, c, n);
                break;
            }
        }
        ASSERT_EQ(got != FALSE, want) << "operation " << step;
        // Runs after steps 99, 199 and so on up to 2499, while the return values are compared
        // after each step.
        if (step % 100 == 99) ExpectSame(m, base, step);
        // At step 1250 the content goes through a file and the same handle carries on. The model
        // is not touched, so this comparison and all later ones show what the file kept, spellings
        // and order included.
        if (step == steps / 2) {
            ASSERT_TRUE(QVLNKSAVE(h_, "C:\\PROJ\\MODEL.QVJ"));
            ASSERT_TRUE(QVLNKCLOSE(h_));
            ASSERT_TRUE(QVLNKOPEN(h_, "C:\\PROJ\\MODEL.QVJ"));
            ExpectSame(m, base, step);
        }
        // Once the two sides differ, each later step would only repeat the failure, so the run
        // stops at the first.
        if (HasFailure()) return;
    }
    ExpectSame(m, base, steps);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QvlnkModel, ::testing::Values(1u, 17u, 2026u));

// Lists long enough to be held in many chunks: thousands of nodes, and of hotwords linking to one
// node, added and removed in random order, keep every position and every look-up.
TEST_F(QvlnkModel, LongListsKeepTheirOrderThroughAddsAndRemovesInAnyOrder) {
    std::mt19937 random(7);
    Model m;
    std::vector<int> ids(6000);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    std::shuffle(ids.begin(), ids.end(), random);
    // 10007 is prime and i stays below it, so no two ids get the same name, and neighbours land
    // far apart: 1 gives n7919 and 2 gives n5831. The largest product, 5999 * 7919, fits an int.
    auto name = [](int i) { return "n" + std::to_string(i * 7919 % 10007); };
    for (int i : ids) {
        ASSERT_TRUE(QVLNKADDNODE(h_, name(i).c_str(), "", 0));
        m.AddNode(name(i), "", 0);
        std::string hw = "w" + std::to_string(i);
        // The target alternates in case but must count as one node, so the model simply stores
        // "top" each time.
        ASSERT_TRUE(QVLNKADDHOTWORDLINK(h_, 1, hw.c_str(), i % 2 ? "TOP" : "top", 0));
        m.AddHotword(1, hw, "top", 0);
    }
    std::shuffle(ids.begin(), ids.end(), random);
    // Every second id of the new order is taken, so 3000 of the 6000 nodes go.
    for (size_t k = 0; k < ids.size(); k += 2) {
        ASSERT_TRUE(QVLNKREMOVENODE(h_, name(ids[k]).c_str()));
        m.RemoveNode(name(ids[k]));
        std::string hw = "w" + std::to_string(ids[k]);
        // Half the hotwords leave the node by a new link, the other half go.
        if (k % 4 == 0) {
            // Type 4 is not a node link, so the hotword leaves the list for "top" but stays in the
            // list of hotwords. In all 1500 change this way and 1500 are removed, leaving 4500
            // hotwords, 3000 of them linking to "top".
            ASSERT_TRUE(QVLNKADDHOTWORDLINK(h_, 4, hw.c_str(), "macro()", 0));
            m.AddHotword(4, hw, "macro()", 0);
        } else {
            ASSERT_TRUE(QVLNKREMOVEHOTWORDLINK(h_, hw.c_str()));
            m.RemoveHotword(hw);
        }
    }
    // No node named "top" was ever added; its links are listed all the same.
    ExpectSame(m, {"top"}, 0);
}

}  // namespace
