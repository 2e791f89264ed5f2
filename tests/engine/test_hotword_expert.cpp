// Tests of the hotword expert: proximity within and across paragraphs and documents, id templates
// with captures and variables, context rules and their 128-character window, the paragraph
// filters, list numbers, zero-length hits and the approve callback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "engine/hotword_expert.h"
#include "engine/matcher.h"
#include "engine/rule_variables.h"
#include "platform/testing/work_bounds.h"
#include "tests/engine/test_reader_fixture.h"

namespace {

using Lists = std::vector<std::string>;

// AppendStringList returns the head, so the list must be reassigned on each step. An empty Lists
// gives null, which is how the tables below say that a definition has no rules of a kind.
StringListNode* MakeList(const Lists& texts) {
    StringListNode* list = nullptr;
    for (const std::string& t : texts) list = AppendStringList(list, t.c_str());
    return list;
}

// Passed to the approve callback as its data pointer. It must outlive the call that searches the
// paragraph, so the tests keep it on the stack beside that call.
struct Seen {
    std::vector<std::string> candidates;  // "start+length:id"
    LONG rejectAt = -1;                   // a hit starting here is rejected
};

// The return value decides the hit: 0 rejects it, 1 accepts it. The candidate is noted before the
// decision, so rejected hits appear in candidates too.
WORD Record(Paragraph*, HotwordCandidate* c, LPVOID data) {
    Seen* seen = static_cast<Seen*>(data);
    seen->candidates.push_back(std::to_string(c->start) + "+" + std::to_string(c->length) + ":" +
                               c->id);
    // A hit cannot start below 0, so the default rejectAt of -1 accepts everything.
    return LONG(c->start) == seen->rejectAt ? 0 : 1;
}

// Definitions collect in one list until the end of a test, even when a loop makes one per row.
// ApplyTo runs only the definition it is given, so those of earlier rows do not disturb later
// ones.
class HotwordExpertTest : public ReaderTest {
protected:
    void TearDown() override {
        FreeAllHotwordDefinitions(definitions_);
        ReaderTest::TearDown();
    }

    // A definition appended to the test's list.
    HotwordDefinition* Define(LPCSTR pattern, LPCSTR idTemplate, LONG proximity = 0) {
        HotwordDefinition* d = NewHotwordDefinition();
        ReplaceRuleString(&d->searchPattern, pattern);
        ReplaceRuleString(&d->idTemplate, idTemplate);
        d->proximity = proximity;
        // The walk holds the address of a link rather than a node, so an empty list needs no
        // special case: the first definition is stored in definitions_ itself.
        HotwordDefinition** tail = &definitions_;
        while (*tail) tail = &(*tail)->next;
        *tail = d;
        return d;
    }

    // The paragraphs of a body read with the given header.
    std::vector<Paragraph*> Read(const std::string& body, const std::string& header = "") {
        EXPECT_TRUE(Open("{\\rtf1\\ansi" + header + body + "}")) << Error();
        // ReadAll needs an open document. When Open has failed, the expectation above has already
        // reported it, and the size check in the caller ends the test.
        if (document_) {
            EXPECT_TRUE(ReadAll()) << Error();
        }
        return paragraphs_;
    }

    // The hotwords queued on a paragraph in text order: "start+length:id", with " (s)" for a
    // suppressed entry.
    static std::string Queued(const Paragraph* p) {
        std::string out;
        for (const auto& [start, h] : p->queuedHotwords) {
            if (!out.empty()) out += " ";
            out += std::to_string(h.start) + "+" + std::to_string(h.length) + ":" + h.id;
            if (h.suppress) out += " (s)";
            // Every entry queued in these tests must have author 0, so each comparison of a queue
            // checks this as well.
            EXPECT_EQ(h.author, 0);
        }
        return out;
    }

    // Returns the whole queue of the paragraph, including what earlier calls left there. Tests
    // that apply several definitions to one paragraph therefore clear queuedHotwords in between.
    // Without a Seen no callback is passed, and no hit is put to approval.
    std::string ApplyTo(Paragraph* p, HotwordDefinition* d, Seen* seen = nullptr) {
        EXPECT_TRUE(
            ApplyHotwordDefinition(p, d, p->documentPosition, seen ? Record : nullptr, seen));
        return Queued(p);
    }

    HotwordDefinition* definitions_ = nullptr;
};

TEST_F(HotwordExpertTest, Proximity_HitsTooNearTheLastAcceptedWriteNoTag) {
    // KEY at document positions 100, 300 and 700.
    std::string text = std::string(99, '.') + "KEY" + std::string(197, '.') + "KEY" +
                       std::string(397, '.') + "KEY";
    // A hit is suppressed when its distance from the last accepted hit is at most the proximity.
    // The second KEY is 300 - 100 = 200 away, so 199 keeps it and 200 suppresses it. With 500 the
    // third is kept although it is only 400 from the second, because the second was not accepted:
    // the distance counts from the first, 700 - 100 = 600. Only a proximity of 600 suppresses it
    // too.
    const struct {
        LONG proximity;
        const char* queued;
    } cases[] = {
        {0, "99+3:k 299+3:k 699+3:k"},       {199, "99+3:k 299+3:k 699+3:k"},
        {200, "99+3:k 299+3:k (s) 699+3:k"}, {500, "99+3:k 299+3:k (s) 699+3:k"},
        {599, "99+3:k 299+3:k (s) 699+3:k"}, {600, "99+3:k 299+3:k (s) 699+3:k (s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proximity);
        ASSERT_EQ(Read("\\pard " + text + "\\par").size(), 1u);
        Paragraph* p = paragraphs_[0];
        // The expected positions of 100, 300 and 700 are the text offsets 99, 299 and 699 plus
        // this 1.
        ASSERT_EQ(p->documentPosition, 1);
        // A new definition for each row starts without a last hit, so the row before cannot
        // suppress the first KEY.
        HotwordDefinition* d = Define("KEY", "k", c.proximity);
        EXPECT_TRUE(ApplyHotwordDefinition(p, d, 1, nullptr, nullptr));
        EXPECT_EQ(Queued(p), c.queued);
        CloseSourceDocument(document_, FALSE);
        // The pointer is cleared because the document it named has just been closed, and the next
        // row opens another.
        document_ = nullptr;
    }
}

TEST_F(HotwordExpertTest, Proximity_SpansParagraphsRestartsInANewDocumentAndOnReset) {
    HotwordDefinition* d = Define("KEY", "k", 1000);
    ASSERT_EQ(Read("\\pard KEY one\\par\\pard KEY two\\par").size(), 2u);
    EXPECT_EQ(ApplyTo(paragraphs_[0], d), "0+3:k");
    EXPECT_EQ(ApplyTo(paragraphs_[1], d), "0+3:k (s)");
    // A suppressed hit does not become the last hit, so the position is still that of the first
    // paragraph.
    EXPECT_EQ(d->lastHitPosition, DWORD(paragraphs_[0]->documentPosition));

    ResetHotwordProximity(definitions_);
    EXPECT_EQ(d->lastHitPosition, 0u);
    // Without this the suppressed entry from the earlier call would still be in the queue that is
    // compared.
    paragraphs_[1]->queuedHotwords.clear();
    EXPECT_EQ(ApplyTo(paragraphs_[1], d), "0+3:k");

    // Another document: its first hit lies before the last one, but in a different document.
    WriteFile("C:\\OTHER.RTF", "{\\rtf1\\ansi\\pard KEY\\par}");
    SourceDocument* other = OpenSourceDocument(context_, "C:\\OTHER.RTF", nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    Paragraph* p = nullptr;
    ASSERT_TRUE(ReadParagraph(other, &p));
    ASSERT_NE(p, nullptr);
    // The new hit must lie before the last one, so that only the change of document, not a large
    // distance, can explain why it is accepted.
    ASSERT_LT(p->documentPosition, paragraphs_[1]->documentPosition);
    EXPECT_EQ(ApplyTo(p, d), "0+3:k");
    // Documents are told apart by the serial of their input, which is stored along with the
    // position of the last hit.
    EXPECT_EQ(d->lastHitDocument, other->input->serial);
    EXPECT_NE(d->lastHitDocument, document_->input->serial);
    CloseSourceDocument(other, FALSE);
}

TEST_F(HotwordExpertTest, Ids_ExpandCapturesVariablesAndEscapes) {
    const std::string longId(300, 'x');
    // The pattern captures "Intro" as \1 and "text" as \2. A variable that is not set expands to
    // nothing, which leaves "Intro-", and variable names ignore case. An escaped brace stays a
    // plain character. An id of 300 characters is cut to 255.
    const struct {
        const char* idTemplate;
        const char* variable;  // "Chapter" set to 2 when given
        std::string id;
    } cases[] = {
        {"\\1-{Chapter}", "Chapter", "Intro-2"},
        {"\\1-{Chapter}", nullptr, "Intro-"},
        {"\\2/\\1", nullptr, "text/Intro"},
        {"{CHAPTER}", "chapter", "2"},
        {"a\\{b", nullptr, "a{b"},
        {"plain", nullptr, "plain"},
        {"\xE9t\xE9", nullptr, "\xE9t\xE9"},
        {longId.c_str(), nullptr, std::string(255, 'x')},
    };
    ASSERT_EQ(Read("\\pard Intro text\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idTemplate);
        // Variables live in the context that all rows share. Without clearing them, the 2 set by
        // the first row would turn the second row's "Intro-" into "Intro-2".
        ClearRuleVariables(context_);
        if (c.variable) SetContextVariable(context_, c.variable, "2");
        p->queuedHotwords.clear();
        Seen seen;
        EXPECT_EQ(ApplyTo(p, Define("(*) (*)", c.idTemplate), &seen), "0+10:" + c.id);
        EXPECT_EQ(seen.candidates, std::vector<std::string>{"0+10:" + c.id});
    }
}

TEST_F(HotwordExpertTest, Ids_AnEmptyIdQueuesNothingAndCallsNoCallback) {
    ASSERT_EQ(Read("\\pard Intro text\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    // Four ways to an empty id: no template, an empty one, a capture number beyond the two the
    // pattern has, and a variable that is not set.
    for (const char* idTemplate : {static_cast<const char*>(nullptr), "", "\\3", "{Missing}"}) {
        SCOPED_TRACE(idTemplate ? idTemplate : "(none)");
        Seen seen;
        HotwordDefinition* d = Define("(*) (*)", idTemplate);
        EXPECT_EQ(ApplyTo(p, d, &seen), "");
        EXPECT_TRUE(seen.candidates.empty());
        // The hit still counts for proximity although it has no id: it moves the last hit to the
        // start of the paragraph.
        EXPECT_EQ(d->lastHitPosition, DWORD(p->documentPosition));
    }
}

TEST_F(HotwordExpertTest, Variables_AreSetFromAcceptedHitsInListOrder) {
    ASSERT_EQ(Read("\\pard Intro text\\par").size(), 1u);
    HotwordDefinition* d = Define("(*) (*)", "id");
    InsertDefinitionVariable(d, 0, "First", "\\2", nullptr);
    // This value reads the variable set just before it by the same hit, under a name in different
    // case. It gives "text+Intro" only because the variables are set in list order.
    InsertDefinitionVariable(d, 1, "Both", "{first}+\\1", nullptr);
    EXPECT_EQ(ApplyTo(paragraphs_[0], d), "0+10:id");
    EXPECT_STREQ(FindContextVariable(context_, "First"), "text");
    EXPECT_STREQ(FindContextVariable(context_, "Both"), "text+Intro");

    // A rejected hit sets nothing.
    ClearRuleVariables(context_);
    Seen seen;
    seen.rejectAt = 0;
    paragraphs_[0]->queuedHotwords.clear();
    EXPECT_EQ(ApplyTo(paragraphs_[0], d, &seen), "");
    EXPECT_EQ(FindContextVariable(context_, "First"), nullptr);
}

TEST_F(HotwordExpertTest, ContextRuleMatches_NeedsAnOverlappingOccurrenceInTheWindow) {
    const std::string x120(120, 'x'), x140(140, 'x');
    // The hit is "Chapter", offsets 4 to 10, in the first five rows. "see" lies wholly before it
    // and fails, while "ter 5" covers 8 to 12 and overlaps. "SEE chap" matches regardless of case,
    // but not with ^c1 in front. In "ab ab ab" the first occurrence misses the hit at 3, so the
    // search has to go on to the next.
    const struct {
        std::string text;
        const char* rule;
        LONG hitStart, hitLength;
        BOOL matches;
    } cases[] = {
        {"see Chapter 5 now", "see", 4, 7, 0},
        {"see Chapter 5 now", "ter 5", 4, 7, 1},
        {"see Chapter 5 now", "SEE chap", 4, 7, 1},
        {"see Chapter 5 now", "^c1SEE chap", 4, 7, 0},
        {"see Chapter 5 now see", "see", 4, 7, 0},
        {"ab ab ab", "ab", 3, 2, 1},
        // An overlapping occurrence that begins more than 128 characters before the hit.
        {"Q" + x120 + "KEY", "Q*", 121, 3, 1},
        {"Q" + x140 + "KEY", "Q*", 141, 3, 0},
        // The text is seen only up to 128 characters after the hit.
        {"KEY " + std::string(100, 'x') + " END", "KEY * END", 0, 3, 1},
        {"KEY " + std::string(200, 'x') + " END", "KEY * END", 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        SCOPED_TRACE(c.text.substr(0, 30));
        // The last argument below is the number of captures already held. The count is set to the
        // same 0, so that no row starts with captures from the one before.
        context_->captureCount = 0;
        EXPECT_EQ(ContextRuleMatches(context_, c.text.c_str(), LONG(c.text.size()), c.rule,
                                     c.hitStart, c.hitLength, 0),
                  c.matches);
    }
}

TEST_F(HotwordExpertTest, ContextRuleMatches_AppendsCapturesIntoTheCallersText) {
    const std::string text = "see Chapter 5 now";
    LONG position = 0, length = 0;
    ASSERT_TRUE(FindPatternInText(context_, text.c_str(), "(Chap)ter", 0, FALSE, FALSE, FALSE,
                                  &position, &length));
    ASSERT_EQ(context_->captureCount, 1);
    // The final 1 says that one capture is already held, so the rule adds its own as the second
    // instead of overwriting "Chap".
    ASSERT_TRUE(ContextRuleMatches(context_, text.c_str(), LONG(text.size()), "ter (#)", position,
                                   length, 1));
    ASSERT_EQ(context_->captureCount, 2);
    EXPECT_EQ(context_->captureStart[0], text.c_str() + 4);
    // Offset 12 is the "5". Comparing pointers, not text, shows that the capture refers to the
    // caller's string and not to a copy of the window.
    EXPECT_EQ(context_->captureStart[1], text.c_str() + 12);
    EXPECT_EQ(context_->captureLength[1], 1);
    // A failed rule leaves the given count.
    EXPECT_FALSE(ContextRuleMatches(context_, text.c_str(), LONG(text.size()), "(no)w", position,
                                    length, 1));
    EXPECT_EQ(context_->captureCount, 1);
}

TEST_F(HotwordExpertTest, Rules_InclusionExclusionAndNearExclusion) {
    // One matching inclusion rule is enough: "see" misses the hit but "Chapter #" covers it.
    // Inclusion and exclusion rules must overlap the hit, so excluding "now" has no effect. A
    // near-exclusion rule needs no overlap, so "NOW" anywhere in the paragraph drops the hit. In
    // the fourth row the failed "(see)" leaves no capture behind, so \1 is the 5 from "ter (#)".
    const struct {
        const char* idTemplate;
        Lists inclusions, exclusions, nearExclusions;
        const char* queued;
    } cases[] = {
        {"c", {}, {}, {}, "4+7:c"},
        {"c", {"see"}, {}, {}, ""},
        {"c", {"see", "Chapter #"}, {}, {}, "4+7:c"},
        {"c\\1", {"(see)", "ter (#)", "(Chap)"}, {}, {}, "4+7:c5"},
        {"c", {}, {"ter 5"}, {}, ""},
        {"c", {}, {"now"}, {}, "4+7:c"},
        {"c", {}, {}, {"NOW"}, ""},
        {"c", {}, {}, {"absent"}, "4+7:c"},
        // Rules that fail after recording a capture leave the inclusion rule's captures alone.
        {"c\\1\\2", {"ter (#)"}, {"(Chapter) 6"}, {"(see) x"}, "4+7:c5"},
    };
    ASSERT_EQ(Read("\\pard see Chapter 5 now\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        HotwordDefinition* d = Define("Chapter", c.idTemplate);
        d->inclusionRules = MakeList(c.inclusions);
        d->exclusionRules = MakeList(c.exclusions);
        d->nearExclusionRules = MakeList(c.nearExclusions);
        p->queuedHotwords.clear();
        EXPECT_EQ(ApplyTo(p, d), c.queued);
    }
}

TEST_F(HotwordExpertTest, Filters_ParagraphAndSearchSwitches) {
    // The style filters compare names, so the document needs a stylesheet. A paragraph without \s
    // counts as Normal here, as the style rows show.
    const std::string header = "{\\stylesheet{\\fs20 Normal;}{\\s1\\fs28 Heading 1;}}";
    using Setup = std::function<void(HotwordDefinition*, SourceDocument*)>;
    // Most bodies hold a plain "key" at 0 and a bold "KEY" at 4. A filter on the paragraph keeps
    // or drops both, while a filter on the hit itself, such as case or bold, keeps only the
    // second.
    const struct {
        const char* name;
        const char* body;
        Setup setup;
        const char* queued;
    } cases[] = {
        {"left mask, centred", "\\pard\\qc key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->alignMask = kAlignLeftBit; }, ""},
        {"left mask, left", "\\pard\\ql key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->alignMask = kAlignLeftBit; },
         "0+3:k 4+3:k"},
        {"not centred, centred", "\\pard\\qc key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->notAlignMask = kAlignCentreBit; }, ""},
        {"style normal", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->styleInclusions = MakeList({"normal"}); },
         "0+3:k 4+3:k"},
        {"style heading", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) {
             d->styleInclusions = MakeList({"heading 1"});
         },
         ""},
        {"style heading, heading", "\\pard\\s1 key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) {
             d->styleInclusions = MakeList({"HEADING 1"});
         },
         "0+3:k 4+3:k"},
        {"style excluded", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->styleExclusions = MakeList({"NORMAL"}); },
         ""},
        {"open node", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument* doc) {
             doc->openNodes = PushStringList(doc->openNodes, "Intro");
             // One name from the list is enough, and case is ignored: "other" is not open, but
             // "intro" matches the open node "Intro".
             d->nodeInclusions = MakeList({"other", "intro"});
         },
         "0+3:k 4+3:k"},
        {"no such node", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument* doc) {
             doc->openNodes = PushStringList(doc->openNodes, "Intro");
             d->nodeInclusions = MakeList({"other"});
         },
         ""},
        {"document name", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument* doc) {
             std::string name = doc->documentName;
             // The name of the document counts as a node even when none is open. Lowering it
             // checks that the comparison ignores case. The cast is needed because tolower is
             // undefined for negative char values.
             for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
             d->nodeInclusions = MakeList({name});
         },
         "0+3:k 4+3:k"},
        {"node excluded", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument* doc) {
             doc->openNodes = PushStringList(doc->openNodes, "Intro");
             d->nodeExclusions = MakeList({"INTRO"});
         },
         ""},
        {"match case", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->matchCase = 1; }, "4+3:k"},
        {"bold only", "\\pard key {\\b KEY}\\par",
         [](HotwordDefinition* d, SourceDocument*) {
             d->format.requiredFlags = CharacterFormat::Bold;
         },
         "4+3:k"},
        {"whole word", "\\pard keys key\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->matchWhole = 1; }, "5+3:k"},
        {"mark whole", "\\pard keys\\par",
         [](HotwordDefinition* d, SourceDocument*) { d->markWhole = 1; }, "0+4:k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Read(c.body, header).size(), 1u);
        HotwordDefinition* d = Define("KEY", "k");
        // The setup runs after the document is read, since some rows push open nodes onto it or
        // take its name.
        c.setup(d, document_);
        EXPECT_EQ(ApplyTo(paragraphs_[0], d), c.queued);
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

TEST_F(HotwordExpertTest, ListNumber_HitsStartAtTheListTextEnd) {
    ASSERT_EQ(Read("\\pard 12. Key item\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    // The end of the list text is set by hand: "12. " fills offsets 0 to 3, so the item's own text
    // starts at 4.
    p->listTextEnd = 4;
    // The part of a hit inside the list text is cut off before queueing. "2. Key" covers 1 to 6
    // and is queued as 4+3. "12." ends before 4, so nothing of it is left to queue. The last hit
    // still takes the uncut start, 1 and 0 here.
    const struct {
        const char* pattern;
        const char* queued;
        LONG lastHit;  // start of the hit that became the last hit
    } cases[] = {
        {"2. Key", "4+3:n", 1},
        {"12.", "", 0},
        {"Key", "4+3:n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        p->queuedHotwords.clear();
        Seen seen;
        HotwordDefinition* d = Define(c.pattern, "n");
        EXPECT_EQ(ApplyTo(p, d, &seen), c.queued);
        ASSERT_EQ(seen.candidates.size(), 1u);  // the candidate shows the whole hit
        // Two characters are enough to compare, because each start is a single digit followed by
        // the plus sign.
        EXPECT_EQ(seen.candidates[0].substr(0, 2), std::to_string(p->text.find(c.pattern)) + "+");
        EXPECT_EQ(d->lastHitPosition, DWORD(p->documentPosition + c.lastHit));
    }
}

TEST_F(HotwordExpertTest, Search_ZeroLengthHitsAdvanceAndTheParagraphMarkIsCut) {
    ASSERT_EQ(Read("\\pard a  b\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    // Hits of no length reach the callback but are not queued, so the first row has candidates and
    // an empty queue. "b^p" takes in the paragraph mark, which is cut off, leaving only the "b" at
    // 3.
    const struct {
        const char* pattern;
        const char* queued;
    } cases[] = {
        {"^b", ""},
        {"^w", "1+2:w"},
        {"b^p", "3+1:w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        p->queuedHotwords.clear();
        Seen seen;
        EXPECT_EQ(ApplyTo(p, Define(c.pattern, "w"), &seen), c.queued);
        EXPECT_FALSE(seen.candidates.empty());
        // A search that failed to move on after an empty hit would report the same place again.
        // The bound allows one candidate for each character and one for the end of the text.
        EXPECT_LE(seen.candidates.size(), p->text.size() + 1);
    }
}

TEST_F(HotwordExpertTest, Approve_RejectedHitsAreNotQueuedNorTheLastHit) {
    ASSERT_EQ(Read("\\pard KEY and KEY\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    Seen seen;
    seen.rejectAt = 0;
    // The second KEY is only 8 characters from the first, far inside the proximity of 1000. It is
    // queued without suppression because the rejected first hit never became the last hit.
    HotwordDefinition* d = Define("KEY", "k", 1000);
    EXPECT_EQ(ApplyTo(p, d, &seen), "8+3:k");
    EXPECT_EQ(seen.candidates, (std::vector<std::string>{"0+3:k", "8+3:k"}));
}

TEST_F(HotwordExpertTest, Approve_SeesPositionsAndCapturesBeyond65535) {
    // A paragraph of 70,000 characters and more: the hotword lies past 65,535, and a capture
    // spans more than 65,535 characters.
    const std::string run(70000, 'x');
    ASSERT_EQ(Read("\\pard " + run + " and KEY\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    Seen seen;
    // The offset is 70,000 for the run plus 5 for " and ". Kept in 16 bits it would wrap to 70,005
    // - 65,536 = 4,469.
    EXPECT_EQ(ApplyTo(p, Define("KEY", "k"), &seen), "70005+3:k");
    EXPECT_EQ(seen.candidates, (std::vector<std::string>{"70005+3:k"}));

    LONG position = 0, length = 0;
    ASSERT_TRUE(FindPatternInText(context_, p->text.c_str(), "(x@) and (KEY)", 0, FALSE, FALSE,
                                  FALSE, &position, &length));
    ASSERT_EQ(context_->captureCount, 2);
    EXPECT_EQ(context_->captureLength[0], 70000u);
    EXPECT_EQ(context_->captureStart[1], p->text.c_str() + 70005);
    EXPECT_EQ(context_->captureLength[1], 3u);
}

TEST_F(HotwordExpertTest, Lists_ApplyEveryDefinitionAndQueueExpandedHotwords) {
    ASSERT_EQ(Read("\\pard one two three\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    Define("one", "1");
    Define("three", "3");
    EXPECT_TRUE(ApplyHotwordDefinitions(p, definitions_, nullptr, nullptr));
    EXPECT_EQ(Queued(p), "0+3:1 8+5:3");
    // A null paragraph is accepted and reported as success.
    EXPECT_TRUE(ApplyHotwordDefinitions(nullptr, definitions_, nullptr, nullptr));

    SetContextVariable(context_, "Name", "Two");
    QueueExpandedHotword(p, 4, 3, "t-{name}");
    // The variable is not set, so the id is empty and nothing is queued. The entry already at the
    // same start keeps its id.
    QueueExpandedHotword(p, 4, 3, "{nothing}");
    // The entry at 4 was queued last but appears between the others, as the queue is kept in order
    // of start and not of arrival.
    EXPECT_EQ(Queued(p), "0+3:1 4+3:t-Two 8+5:3");
}

// A hit of nothing at a word's end, marked whole, is the word before it and ends where the
// search began: the search goes on past it instead of finding it for ever.
TEST_F(HotwordExpertTest, AHitExtendedBackToWhereTheSearchBeganIsNotFoundAgain) {
    ASSERT_EQ(Read("\\pard abc def\\par").size(), 1u);
    Paragraph* p = paragraphs_[0];
    HotwordDefinition* d = Define("()", "w");
    d->markWhole = 1;
    // The trial run ends its process with _exit, so it has to run in a process other than the
    // test's own. For the same reason its queue cannot be examined here, and the definition is
    // applied again below.
    ASSERT_TRUE(qvtest::EndsWithin(20, [&] {
        ApplyHotwordDefinition(p, d, 1, nullptr, nullptr);
        ::_exit(0);
    })) << "the definition's search never ended";
    // After "abc" the search stands at 3. An empty hit there widens back to 0+3, which ends at 3
    // again, so the search must step past it to reach "def" at 4.
    EXPECT_EQ(ApplyTo(p, d), "0+3:w 4+3:w");
}

// The context rules of a hit are searched within its window, without a copy of the text before
// it, and the near-exclusion rules once per paragraph: ten times the paragraph, with ten times
// the hits, costs about ten times as much.
TEST(HotwordExpertGrowth, ContextRulesCostNoMoreThanTheirWindowPerHit) {
    RuleContext* context = CreateRuleContext();
    SourceDocument document;
    document.context = context;
    // Each row isolates one cost. The inclusion rule matches at every hit, while the "b" and "zz"
    // rules match nowhere and so have to search all the text open to them. The last row has no
    // rules, only a format filter.
    const struct {
        const char* what;
        Lists inclusion, exclusion, nearExclusion;
        WORD requiredFlags;
    } cases[] = {
        {"inclusion rules", {"a"}, {}, {}, 0},
        {"exclusion rules", {}, {"b"}, {}, 0},
        {"near-exclusion rules", {}, {}, {"zz"}, 0},
        {"a format filter over one long run", {}, {}, {}, CharacterFormat::Bold},
    };
    for (const auto& c : cases) {
        HotwordDefinition* d = NewHotwordDefinition();
        ReplaceRuleString(&d->searchPattern, "a");
        d->inclusionRules = MakeList(c.inclusion);
        d->exclusionRules = MakeList(c.exclusion);
        d->nearExclusionRules = MakeList(c.nearExclusion);
        d->format.requiredFlags = c.requiredFlags;
        Paragraph paragraph;
        // A hit every hundred characters, so that the text before each hit outweighs the hit.
        const double growth = qvtest::TenfoldGrowth(20000, [&](int n) {
            paragraph.document = &document;
            paragraph.text.clear();
            for (int i = 0; i < n / 100; ++i) paragraph.text += "a" + std::string(99, 'x');
            paragraph.length = DWORD(paragraph.text.size());
            // The arrays hold one entry for each character and must match the text in length.
            // Making every entry bold forms the single long run that the format filter has to deal
            // with.
            paragraph.formats.assign(paragraph.text.size(), CharacterFormat::Bold);
            paragraph.pointSizes.assign(paragraph.text.size(), 20);
            return std::function<void()>(
                [&] { ApplyHotwordDefinition(&paragraph, d, 1, nullptr, nullptr); });
        });
        EXPECT_LT(growth, qvtest::kNearLinearGrowth) << c.what;
        // This test has no fixture to free its definitions, so each row frees its own.
        FreeHotwordDefinition(d);
    }
    DestroyRuleContext(context);
}

}  // namespace
