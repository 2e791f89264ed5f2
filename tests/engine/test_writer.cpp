// Tests of the marked-document writer: with no edits the copy is the source plus the marker
// definitions it lacked, on every corpus document; queued markers and hotwords read back through
// the reader exactly; removals, batching, the closing brace, and refusing to write over the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "engine/api_writer.h"
#include "engine/engine_api.h"
#include "engine/writer.h"
#include "tests/engine/test_reader_fixture.h"

namespace {

// Takes a host path, not a DOS path, and reads in binary mode, since copies are compared byte for
// byte. A missing file gives an empty string.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The header of the edit tests: Arial, the three markup colours and the marker style are there,
// so that a copy without edits is the source itself.
const std::string kHeader =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green0\\blue128;\\red128\\green128\\blue0;"
    "\\red0\\green0\\blue255;}\n"
    "{\\stylesheet{\\fs20 Normal;}{\\s1\\f1\\fs16\\v\\cf2 zQVMarkerStyle;}}\n";
// Neither this nor the header closes the outer group, so each test adds the last brace itself. The
// bold group in the second paragraph lets edits cross a group border.
const std::string kBody =
    "\\pard\\plain First paragraph\\par\n"
    "\\pard\\plain Second {\\b bold} words\\par\n"
    "\\pard\\plain Third one\\par\n";

using Edit = std::function<void(SourceDocument*, std::vector<Paragraph*>&)>;

class WriterTest : public ReaderTest {
protected:
    // Opens the source with a marked copy, reads every paragraph, runs edit, releases them all,
    // runs after (with the buffer written out) and closes. The marked copy's bytes.
    std::string Mark(const std::string& rtf, const Edit& edit, const Edit& after = nullptr) {
        EXPECT_TRUE(Open(rtf, "C:\\MARKED.RTF")) << Error();
        // An EXPECT does not leave the function, so a failed open has to return here before the
        // document is used.
        if (!document_) return "";
        EXPECT_TRUE(ReadAll()) << Error();
        if (edit) edit(document_, paragraphs_);
        // All paragraphs are still in memory while edit runs, so an edit may touch any of them.
        // They are released in document order, which is the order they are written in.
        for (Paragraph* p : paragraphs_) EXPECT_TRUE(ReleaseParagraph(document_, p));
        // The writer holds back the last released paragraphs. This sends them out, and bufferHead
        // becomes null, so anything after adds goes behind all the text.
        EXPECT_TRUE(FlushFirstParagraph(document_));
        EXPECT_EQ(document_->bufferHead, nullptr);
        // The paragraphs are gone by now, so after gets an empty list and can work on the document
        // only.
        std::vector<Paragraph*> none;
        if (after) after(document_, none);
        EXPECT_TRUE(CloseSourceDocument(document_, TRUE));
        // Both refer to what the close has ended. Clearing them also lets one test call Mark
        // repeatedly, as the corpus test does.
        document_ = nullptr;
        paragraphs_.clear();
        return ReadHostFile(drives_.Host("C:\\MARKED.RTF"));
    }

    // What the reader finds in a document, one line per paragraph: its markers in the order
    // they stand, its text, its hotwords ("HOTWORD" generated, "hotword" the author's).
    std::string Transcript(const std::string& rtf) {
        // Uses a file and a document of its own, so document_ and the marked copy are left alone.
        WriteFile("C:\\BACK.RTF", rtf);
        SourceDocument* d = OpenSourceDocument(context_, "C:\\BACK.RTF", nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
        // Returns a text instead of failing, so the comparison in the caller fails and shows the
        // reason.
        if (!d) return "unreadable: " + Error();
        std::string out;
        Paragraph* p = nullptr;
        while (ReadParagraph(d, &p) && p) {
            std::string line;
            // The reader keeps the marker nearest to the text first, so walking backwards gives
            // the order in which they stand in the document.
            for (auto m = p->markers.rbegin(); m != p->markers.rend(); ++m) {
                std::string kind = m->view ? "VIEW" : m->end ? "END" : "START";
                // Lower case marks the author's own entries, so a transcript shows whether the
                // generated state survived: "start:Mine" against "START:Second".
                if (!m->generated)
                    for (char& ch : kind) ch = static_cast<char>(std::tolower(ch));
                line += kind + ":" + m->name + " ";
            }
            line += "|" + p->text + "|";
            // Written as id@start+length, counted in characters of the paragraph's text: "R@5+3"
            // covers "red" in "Last red".
            for (const Hotword& h : p->hotwords)
                line += std::string(h.generated ? " HOTWORD:" : " hotword:") + h.id + "@" +
                        std::to_string(h.start) + "+" + std::to_string(h.length);
            out += line + "\n";
            ReleaseParagraph(d, p);
        }
        CloseSourceDocument(d, FALSE);
        return out;
    }
};

// ---- No edits ----

struct Definitions {
    // True when the document lacks the marker style or the marker font, so that the writer must
    // add it.
    bool style, font;
    // Byte offsets in the source. styleAt is negative when there is no style sheet at all; the
    // other table offsets point at the closing brace of their table.
    LONG styleAt, fontAt, colourEnd, bodyStart;
    WORD styleNumber, fontNumber, colour;
};

// The source with the marker definitions the document lacked, where they belong.
std::string WithDefinitions(std::string source, const Definitions& d) {
    // Collected first and applied later, because each insertion moves all the text behind it.
    std::vector<std::pair<LONG, std::string>> inserts;
    std::string font = "{\\f" + std::to_string(d.fontNumber) + "\\fswiss Arial;}";
    std::string style = "{\\s" + std::to_string(d.styleNumber) + "\\f" +
                        std::to_string(d.fontNumber) + "\\fs16\\v\\cf" + std::to_string(d.colour) +
                        " zQVMarkerStyle;}";
    if (d.font) inserts.push_back({d.fontAt, font});
    // With a style sheet, the style goes in before its closing brace. Without one, a whole new
    // style sheet is placed directly behind the colour table's closing brace.
    if (d.style) {
        if (d.styleAt >= 0)
            inserts.push_back({d.styleAt, style});
        else
            inserts.push_back({d.colourEnd + 1, "{\\stylesheet" + style + "}"});
    }
    // Sorted from the back to the front, so the offsets still to come stay right. With a font at
    // 40 and a style at 100, the style goes in first, and the font at 40 does not disturb it.
    std::sort(inserts.begin(), inserts.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, text] : inserts) source.insert(static_cast<size_t>(at), text);
    return source;
}

TEST_F(WriterTest, EveryCorpusDocumentIsCopiedWithOnlyTheMissingDefinitionsAdded) {
    const std::string folder = std::string(QV_TEST_DATA_DIR) + "/corpus";
    int documents = 0, unchanged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rtf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++documents;
        std::string source = ReadHostFile(entry.path().string());
        ASSERT_TRUE(Open(source, "C:\\MARKED.RTF")) << Error();
        // Copied now, because the document is closed before the comparison. The values are given
        // in the order of the struct's fields, so both must change together.
        Definitions d{document_->markerStyleAdded != 0, document_->markerFontMissing != 0,
                      document_->styleSheetEnd,         document_->fontTableEnd,
                      document_->colourTableEnd,        document_->bodyStart,
                      document_->markerStyle,           document_->markerFont,
                      document_->generatedMarkerColour};
        // The places the definitions go are the tables' closing braces.
        if (d.font) {
            ASSERT_EQ(source.at(static_cast<size_t>(d.fontAt)), '}');
        }
        if (d.style && d.styleAt >= 0) {
            ASSERT_EQ(source.at(static_cast<size_t>(d.styleAt)), '}');
        }
        // Without a style sheet the definition hangs on the colour table, which must therefore
        // exist and end before the body begins.
        if (d.style && d.styleAt < 0) {
            ASSERT_GE(d.colourEnd, 0);
            ASSERT_EQ(source.at(static_cast<size_t>(d.colourEnd)), '}');
            ASSERT_LT(d.colourEnd, d.bodyStart);
        }
        Paragraph* p = nullptr;
        BOOL ok;
        // The read gives both a result and a pointer: a null pointer with success is the end of
        // the document, and ok tells that apart from a failure once the loop is over.
        while ((ok = ReadParagraph(document_, &p)) && p)
            ASSERT_TRUE(ReleaseParagraph(document_, p));
        ASSERT_TRUE(ok) << Error();
        ASSERT_TRUE(CloseSourceDocument(document_, TRUE)) << Error();
        document_ = nullptr;
        std::string copy = ReadHostFile(drives_.Host("C:\\MARKED.RTF"));
        EXPECT_EQ(copy, WithDefinitions(source, d));
        // With nothing to add, the copy must equal the source byte for byte. The count is checked
        // at the end, so that this branch cannot go untested.
        if (!d.style && !d.font) {
            ++unchanged;
            EXPECT_EQ(copy, source);
        }
        // The copy holds everything it needs: marking it again changes nothing.
        EXPECT_EQ(Mark(copy, nullptr), copy);
    }
    // Guards against a wrong folder or a shrunken corpus, with which the loop would pass without
    // testing much.
    EXPECT_GE(documents, 13);
    EXPECT_GE(unchanged, 2);  // the documents that already have both
}

TEST_F(WriterTest, NothingIsWrittenUntilEightParagraphsAreReleased) {
    std::string body;
    for (int i = 0; i < 10; ++i) body += "\\pard P" + std::to_string(i) + "\\par\n";
    ASSERT_TRUE(Open(kHeader + body + "}", "C:\\MARKED.RTF"));
    std::vector<Paragraph*> read;
    // Reads nine of the ten paragraphs: eight to release, and a ninth that stays unreleased behind
    // them.
    for (int i = 0; i < 9; ++i) {
        Paragraph* p = nullptr;
        ASSERT_TRUE(ReadParagraph(document_, &p));
        read.push_back(p);
    }
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(ReleaseParagraph(document_, read[i]));
    // Seven released paragraphs are all still in the buffer, and not even the header has been
    // written.
    EXPECT_EQ(document_->markedCopy->filePosition, 0);
    ASSERT_TRUE(ReleaseParagraph(document_, read[7]));
    EXPECT_GT(document_->markedCopy->filePosition, 0);
    // The eighth stays until the ninth, which may put a marker paragraph at its end, is done.
    EXPECT_EQ(document_->bufferHead, read[7]);
}

// ---- Edits read back ----

struct EditCase {
    const char* name;
    std::string body;
    // Runs while all paragraphs are in memory; null means no edits.
    Edit edit;
    std::string expected;  // the transcript of the marked copy
    // Runs after the buffer is written out and before the close, for calls that append to the
    // document.
    Edit after = nullptr;
};

// The expected transcripts show a marker as a paragraph of its own in front of the paragraph it
// was queued on, with empty text: "START:Intro ||" and then "|First paragraph|".
std::vector<EditCase> EditCases() {
    return {
        {"NoEdits", kBody, nullptr, "|First paragraph|\n|Second bold words|\n|Third one|\n"},
        {"StartAndEnd", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             EXPECT_TRUE(ApiAddStartMarker(p[0], "Intro"));
             // An end marker also goes in front of its paragraph. Queued on the third, it makes
             // the node cover the first two.
             EXPECT_TRUE(ApiAddEndMarker(p[2], "Intro"));
         },
         "START:Intro ||\n|First paragraph|\n|Second bold words|\nEND:Intro ||\n|Third one|\n"},
        {"ViewAndAuthorMarkers", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             EXPECT_TRUE(ApiAddViewMarker(p[0], "Main"));
             // The third argument makes the marker the author's, which reads back in lower case.
             // The same call with 0 below gives a generated one.
             EXPECT_TRUE(AddStartMarker(p[1], "Mine", 1, 1));
             EXPECT_TRUE(AddStartMarker(p[1], "Second", 0, 1));
         },
         "VIEW:Main ||\n|First paragraph|\nstart:Mine ||\nSTART:Second ||\n"
         "|Second bold words|\n|Third one|\n"},
        {"NamesWithQuotesAndRtfSpecials", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             // Quote, backslash and braces must come back as they were, while the tab is dropped:
             // "}\te" reads back as "}e".
             EXPECT_TRUE(ApiAddStartMarker(p[0], "a\"b\\c{d}\te"));
             ApiAddHotword(p[2], 0, 5, "x}\"{y\\");
         },
         "START:a\"b\\c{d}e ||\n|First paragraph|\n|Second bold words|\n"
         "|Third one| HOTWORD:x}\"{y\\@0+5\n"},
        {"HotwordAcrossAGroup", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) { ApiAddHotword(p[1], 0, 11, "B1"); },
         "|First paragraph|\n|Second bold words| HOTWORD:B1@0+11\n|Third one|\n"},
        {"AuthorHotwordAndGenerated", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             // The last two arguments are the author flag and the suppress flag. Here only the
             // first is set, so the entry is written but not as a generated one.
             AddHotword(p[0], 0, 5, "Own", 1, 0);
             ApiAddHotword(p[0], 6, 9, "Gen");
         },
         "|First paragraph| hotword:Own@0+5 HOTWORD:Gen@6+9\n|Second bold words|\n|Third one|\n"},
        {"HitCountingTheParagraphMarkEndsAtTheText", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) { ApiAddHotword(p[2], 6, 4, "h"); },
         "|First paragraph|\n|Second bold words|\n|Third one| HOTWORD:h@6+3\n"},
        {"LongerQueuedHotwordWins", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             // The longer hotword wins whichever is queued first. Characters 0 to 4 keep out the
             // later 1 to 3, and at 6 the later entry of length 9 replaces the one of length 3.
             ApiAddHotword(p[0], 0, 5, "long");
             ApiAddHotword(p[0], 1, 3, "short");
             ApiAddHotword(p[0], 6, 3, "para");
             ApiAddHotword(p[0], 6, 9, "paragraph");
         },
         "|First paragraph| HOTWORD:long@0+5 HOTWORD:paragraph@6+9\n|Second bold words|\n"
         "|Third one|\n"},
        {"SuppressingEntryWritesNothingAndBlocks", kBody,
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             // The suppress flag is set: the entry reserves characters 0 to 4 without being
             // written, so the overlapping hotword queued next is refused.
             AddHotword(p[0], 0, 5, "block", 0, 1);
             ApiAddHotword(p[0], 0, 3, "kept out");
         },
         "|First paragraph|\n|Second bold words|\n|Third one|\n"},
        {"ExistingHotwordRemoved",
         "\\pard\\plain A {\\plain\\f1\\fs16\\v\\cf3 <HOTWORD \"old\">}{\\uldb word} here\\par\n",
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             ASSERT_EQ(p[0]->hotwords.size(), 1u);
             // Marks the hotword for removal; it is cut when the paragraph is written. The word
             // itself stays, as "|A word here|" shows.
             p[0]->hotwords[0].removal = 1;
         },
         "|A word here|\n"},
        {"ExistingHotwordReplacedByALongerOne",
         "\\pard\\plain A {\\plain\\f1\\fs16\\v\\cf3 <HOTWORD \"old\">}{\\uldb word} here\\par\n",
         [](SourceDocument*, std::vector<Paragraph*>& p) { ApiAddHotword(p[0], 2, 9, "new"); },
         "|A word here| HOTWORD:new@2+9\n"},
        {"WrittenMarkerParagraphRemovedWhole",
         "{\\pard\\plain\\s1\\f1\\fs16\\v\\cf2 <START \"Old\">\\par}\n\\pard\\plain Text\\par\n",
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             ASSERT_EQ(p[0]->markers.size(), 1u);
             // The marker's group holds a whole paragraph with its own \par, so that paragraph
             // goes too and no empty line is left in the transcript.
             DeleteMarker(p[0], &p[0]->markers[0]);
         },
         "|Text|\n"},
        {"AuthorMarkerInTextRemoved",
         "\\pard\\plain Text{\\v <end \"Old\">}\\par\n\\pard\\plain More\\par\n",
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             ASSERT_EQ(p[0]->markers.size(), 1u);
             // Here the marker shares its paragraph with text, so only the marker's group is cut
             // and "|Text|" stays.
             DeleteMarker(p[0], &p[0]->markers[0]);
         },
         "|Text|\n|More|\n"},
        {"MarkerOnATableCellGoesBeforeTheRow",
         "\\pard\\plain Before\\par\n\\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\cell two\\cell"
         "\\row\n\\pard\\plain After\\par\n",
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             ASSERT_GE(p.size(), 3u);
             // p[2] is the second cell, "two". A marker paragraph there would stand inside the
             // row, so it moves in front of the whole row and appears before "one" as well.
             EXPECT_TRUE(ApiAddStartMarker(p[2], "Table"));
         },
         "|Before|\nSTART:Table ||\n|one|\n|two|\n|After|\n"},
        {"ClosingEndMarkersStayInsideTheDocument", "\\pard\\plain Last words",
         [](SourceDocument*, std::vector<Paragraph*>& p) { ApiAddStartMarker(p[0], "Open"); },
         // The first END paragraph closes the unended last paragraph, as Word reads it too.
         "START:Open ||\nEND:Tail |Last words|\nEND:Outer ||\n",
         [](SourceDocument* d, std::vector<Paragraph*>&) {
             // Inner node first. Both paragraphs must land in front of the document's closing
             // brace, which the brace count in the test checks.
             EXPECT_TRUE(WriteEndMarkerParagraph(d, "Tail"));
             EXPECT_TRUE(WriteEndMarkerParagraph(d, "Outer"));
         }},
        {"HotwordEndingAtTheDocumentsClosingBrace", "\\pard\\plain Last red",
         [](SourceDocument*, std::vector<Paragraph*>& p) { ApiAddHotword(p[0], 5, 3, "R"); },
         "|Last red| HOTWORD:R@5+3\n"},
        {"HotwordOnTheFirstWordOfABodyGroup", "{word rest\\par}\n",
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             // The body text begins directly after an opening brace, so the hotword's start lies
             // inside that group and not in front of it.
             ASSERT_EQ(p[0]->text, "word rest");
             ApiAddHotword(p[0], 0, 4, "W");
         },
         "|word rest| HOTWORD:W@0+4\n"},
        {"NoEditAtAMadeUpOffset",
         "\\pard\\plain A{\\field{\\*\\fldinst SYMBOL 65}\\fieldx}B\\par\n",
         [](SourceDocument*, std::vector<Paragraph*>& p) {
             // The symbol field reads as "*", a character with no place of its own in the source
             // where an edit could go.
             ASSERT_EQ(p[0]->text, "A*B");
             // Asked for from 1 with length 2, it would begin on the "*". Its start moves on to
             // the "B", giving 2+1, while the end stays where it was.
             ApiAddHotword(p[0], 1, 2, "sym");
             ApiAddHotword(p[0], 0, 1, "a");
         },
         "|A*B| HOTWORD:a@0+1 HOTWORD:sym@2+1\n"},
    };
}

// Found by GoogleTest through the argument's type; it makes failures show the case's name instead
// of the bytes of the object.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterEditTest : public WriterTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(WriterEditTest, MarkedCopyReadsBackWithExactlyTheQueuedEdits) {
    const EditCase& c = GetParam();
    std::string copy = Mark(kHeader + c.body + "}", c.edit, c.after);
    // Compares what the reader finds, not the bytes, so it covers writing and reading of each edit
    // together. The copy is printed on failure.
    EXPECT_EQ(Transcript(copy), c.expected) << copy;
    // The source's own characters all survive, and the groups still balance.
    long depth = 0;
    // Skips the character after a backslash, so that \{ and \} in names or text do not count as
    // groups.
    for (size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] == '\\') {
            ++i;
        } else if (copy[i] == '{') {
            ++depth;
        } else if (copy[i] == '}' && --depth == 0) {
            // The depth may come back to zero only at the last byte. An earlier return would mean
            // that text, such as a closing END paragraph, stands behind the document.
            EXPECT_EQ(i, copy.size() - 1) << copy;
        }
    }
    EXPECT_EQ(depth, 0);
}

INSTANTIATE_TEST_SUITE_P(Edits, WriterEditTest, ::testing::ValuesIn(EditCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, NoMarkedCopyWhereTheHeaderHasNoSoundEnd) {
    // A damaged start ({\ and a control character before rtf1) is read as body, the real header
    // after it: the tables the copy needs have no sound place, and nothing is written.
    const std::string tail =
        "rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "\\pard Some red text\\par}";
    // Each start replaces the plain "{\" that the tail expects. The tail itself is the same in the
    // good case further down, so only the start makes the difference.
    for (const char* start : {"{\\\x01", "{\\\x7f", "{\\\t"}) {
        SCOPED_TRACE(static_cast<int>(start[2]));
        EXPECT_FALSE(Open(start + tail, "C:\\MARKED.RTF"));
        EXPECT_EQ(Error(), "Couldn't create the marked document.");
        // The refusal must come before the file is made, so that no empty copy is left behind.
        EXPECT_FALSE(std::filesystem::exists(drives_.Host("C:\\MARKED.RTF")));
        // Opened without a copy, the same bytes are readable, so only the writing depends on a
        // sound header.
        ASSERT_TRUE(Open(start + tail)) << Error();  // reading alone is still possible
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
    // With its start whole the document gets its copy, the tables inserted in its header.
    std::string copy = Mark("{\\" + tail, nullptr);
    EXPECT_EQ(Transcript(copy), "|Some red text|\n");
    // The tail has no Arial. It is added as \f1, since \f0 is taken, directly before the font
    // table's closing brace.
    EXPECT_NE(copy.find("Times;}{\\f1\\fswiss Arial;}}"), std::string::npos) << copy;
}

TEST_F(WriterTest, GeneratedStartMarkerIsInsertedExactlyAtTheParagraphStart) {
    std::string source = kHeader + kBody + "}";
    LONG start = 0;
    std::string copy = Mark(source, [&](SourceDocument*, std::vector<Paragraph*>& p) {
        // Taken during the edit, because the paragraph no longer exists when Mark returns. It is
        // an offset in the source, which holds here since the header already has all definitions
        // and nothing else is inserted.
        start = p[1]->startPosition;
        ApiAddStartMarker(p[1], "Two");
    });
    std::string expected = source;
    // The marker is a closed group with its own \par, so its hidden style ends with it and the
    // paragraph behind keeps its own properties.
    expected.insert(static_cast<size_t>(start),
                    "{\\pard\\plain\\s1\\f1\\fs16\\v\\cf2 <START \"Two\">\\par}");
    EXPECT_EQ(copy, expected);
}

TEST_F(WriterTest, CutOfAWholeMarkerParagraphLeavesASeparatorBeforeTheNextWord) {
    const std::string group = "{\\pard\\plain\\s1\\f1\\fs16\\v\\cf2 <VIEW \"Old\">\\par}";
    std::string copy = Mark(
        kHeader + group + "\\pard\\plain Text\\par\n}",
        [](SourceDocument*, std::vector<Paragraph*>& p) { DeleteMarker(p[0], &p[0]->markers[0]); });
    // An empty group takes the place of the one cut. It adds no text, but it keeps a control word
    // that stands before the cut from running into letters behind it.
    EXPECT_EQ(copy, kHeader + "{}\\pard\\plain Text\\par\n}");
}

TEST_F(WriterTest, MarkersOnAWrittenOutParagraphAreRefused) {
    std::string body;
    for (int i = 0; i < 10; ++i) body += "\\pard P" + std::to_string(i) + "\\par\n";
    ASSERT_TRUE(Open(kHeader + body + "}", "C:\\MARKED.RTF"));
    std::vector<Paragraph*> read;
    for (int i = 0; i < 10; ++i) {
        Paragraph* p = nullptr;
        ASSERT_TRUE(ReadParagraph(document_, &p));
        read.push_back(p);
    }
    // Saved before the releases, because read[0] may not be touched once it has been written out.
    LONG firstStart = read[0]->startPosition;
    // The eighth release sends out the first seven paragraphs. read[8] and read[9] are not
    // released and can still take markers.
    for (int i = 0; i < 8; ++i) ReleaseParagraph(document_, read[i]);
    // read[0] is gone: ask with a stand-in that has its start position.
    Paragraph standIn;
    standIn.document = document_;
    standIn.startPosition = firstStart;
    // The paragraph's start lies in front of what is already written, so nothing can be inserted
    // there any more and the call fails.
    EXPECT_FALSE(ApiAddStartMarker(&standIn, "Late"));
    EXPECT_TRUE(ApiAddStartMarker(read[9], "InTime"));
    // Counts the start marker queued just above, although it has not been written yet.
    EXPECT_EQ(ApiCountEnclosingNodes(read[9]), 1);
}

// ---- LibreOffice opens the copy ----

// The element of the named style in a flat ODF document, or empty.
std::string StyleElement(const std::string& xml, const std::string& name) {
    // Returns the text from the opening tag up to the end of the element, without the closing tag.
    size_t at = xml.find("<style:style style:name=\"" + name + "\"");
    if (at == std::string::npos) return "";
    size_t end = xml.find("</style:style>", at);
    size_t selfClosed = xml.find("/>", at);
    // If the first ">" after the name belongs to "/>", the slash lies one place before it and the
    // element has no content. Without this check the search would run on to the end tag of some
    // later style.
    size_t open = xml.find(">", at);
    if (selfClosed != std::string::npos && selfClosed < open) end = selfClosed;
    return xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct OfficeCase {
    const char* name;
    std::string source;
    // Must match the number of marker calls in the test's edit: one view, one start and one end.
    int markers;  // marker paragraphs queued by the edit below
};

void PrintTo(const OfficeCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterOfficeTest : public WriterTest, public ::testing::WithParamInterface<OfficeCase> {};

TEST_P(WriterOfficeTest, LibreOfficeShowsTheMarkerParagraphsHiddenInTheMarkerStyle) {
    const OfficeCase& c = GetParam();
    std::string copy = Mark(c.source, [](SourceDocument*, std::vector<Paragraph*>& p) {
        ASSERT_GE(p.size(), 3u);
        EXPECT_TRUE(ApiAddViewMarker(p[0], "Main"));
        // The braces in the name check that the marker text reaches another RTF reader intact,
        // which the last lookups of the test confirm.
        EXPECT_TRUE(ApiAddStartMarker(p[1], "Chapter {one}"));
        EXPECT_TRUE(ApiAddEndMarker(p[2], "Chapter {one}"));
        ApiAddHotword(p[1], 0, 3, "Hot");
    });
    ASSERT_FALSE(copy.empty());
    const std::string root = drives_.Root();
    const std::string profile = root + "/lo-profile";  // a profile of its own for every run
    std::string command = "soffice -env:UserInstallation=file://" + profile +
                          " --headless --convert-to fodt --outdir " + root + "/lo-out " +
                          drives_.Host("C:\\MARKED.RTF") + " >" + root + "/lo.log 2>&1";
    // A nonzero status means that the conversion could not run or failed; its log is then shown.
    // Mark has closed the copy by now, so the file is complete.
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadHostFile(root + "/lo.log");
    std::string xml = ReadHostFile(root + "/lo-out/MARKED.fodt");
    ASSERT_FALSE(xml.empty()) << ReadHostFile(root + "/lo.log");

    std::string markerStyle = StyleElement(xml, "zQVMarkerStyle");
    ASSERT_FALSE(markerStyle.empty()) << "no marker style";
    // Group 1 is the paragraph's style, group 2 its text and group 3 the marker keyword. In the
    // XML the marks appear as &lt; and &quot;, and [^<]* keeps a match inside one paragraph
    // element.
    std::regex paragraph(
        "<text:p text:style-name=\"([^\"]+)\"[^>]*>([^<]*&lt;(START|END|VIEW) "
        "&quot;[^<]*)</text:p>");
    int found = 0;
    for (std::sregex_iterator m(xml.begin(), xml.end(), paragraph), end; m != end; ++m) {
        SCOPED_TRACE((*m)[2].str());
        ++found;
        std::string style = (*m)[1];
        std::string own = StyleElement(xml, style);
        // The converter may give a paragraph an automatic style of its own. That is accepted as
        // long as its parent is the marker style.
        if (style != "zQVMarkerStyle") {
            EXPECT_NE(own.find("style:parent-style-name=\"zQVMarkerStyle\""), std::string::npos)
                << own;
        }
        // The hidden attribute may stand in the marker style or in the paragraph's own style;
        // either one is enough.
        bool hidden = markerStyle.find("text:display=\"none\"") != std::string::npos ||
                      own.find("text:display=\"none\"") != std::string::npos;
        EXPECT_TRUE(hidden) << own;
    }
    // The loop checks only what it finds, so without this count a copy with no markers at all
    // would pass.
    EXPECT_EQ(found, c.markers);
    EXPECT_NE(xml.find("&lt;START &quot;Chapter {one}&quot;&gt;"), std::string::npos);
    EXPECT_NE(xml.find("&lt;HOTWORD &quot;Hot&quot;&gt;"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Documents, WriterOfficeTest,
                         ::testing::Values(OfficeCase{"WithMarkerStyle", kHeader + kBody + "}", 3},
                                           // No style sheet and no Arial: both are added.
                                           OfficeCase{"Pandoc",
                                                      ReadHostFile(std::string(QV_TEST_DATA_DIR) +
                                                                   "/corpus/pandoc-basic.rtf"),
                                                      3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The copy is never the source ----

struct SameFileCase {
    const char* name;
    // Called inside the test and not when the table is built, because the links need a sandbox in
    // which the source file already exists.
    std::function<std::string(qvtest::SandboxDrives&)> makeCopyPath;  // DOS path of the copy
    bool refused;
};

void PrintTo(const SameFileCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterSameFileTest : public WriterTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(WriterSameFileTest, RefusesToWriteTheCopyOverTheSource) {
    const SameFileCase& c = GetParam();
    const std::string source = kHeader + kBody + "}";
    // Must come before makeCopyPath, since a hard link can only be made to a file that exists.
    WriteFile("C:\\DOC.RTF", source);
    std::string copyPath = c.makeCopyPath(drives_);
    document_ = OpenSourceDocument(context_, "C:\\DOC.RTF", copyPath.c_str(), nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    if (c.refused) {
        EXPECT_EQ(document_, nullptr);
        // The open must fail for this reason; another error would mean that the test never reached
        // the comparison of the two files.
        EXPECT_EQ(Error(), kErrorCopyIsSource);
    } else {
        EXPECT_NE(document_, nullptr) << Error();
    }
    if (document_) CloseSourceDocument(document_, TRUE);
    document_ = nullptr;
    // Checked in the refused cases and in the accepted one: the source keeps its bytes either way.
    EXPECT_EQ(ReadHostFile(drives_.Host("C:\\DOC.RTF")), source);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WriterSameFileTest,
    ::testing::Values(
        SameFileCase{"SamePath", [](qvtest::SandboxDrives&) { return std::string("C:\\DOC.RTF"); },
                     true},
        SameFileCase{"OtherCase", [](qvtest::SandboxDrives&) { return std::string("c:\\doc.rtf"); },
                     true},
        SameFileCase{"HardLink",
                     [](qvtest::SandboxDrives& d) {
                         // A second name for the same file, with no target to follow. Comparing
                         // path names cannot find this, so the refusal has to go by the identity
                         // of the file.
                         std::filesystem::create_hard_link(d.Host("C:\\DOC.RTF"),
                                                           d.Root() + "/LINK.RTF");
                         return std::string("C:\\LINK.RTF");
                     },
                     true},
        SameFileCase{"SymbolicLink",
                     [](qvtest::SandboxDrives& d) {
                         // Here the name leads to the source through the link, so opening it for
                         // writing would empty the source itself.
                         std::filesystem::create_symlink(d.Host("C:\\DOC.RTF"),
                                                         d.Root() + "/SYM.RTF");
                         return std::string("C:\\SYM.RTF");
                     },
                     true},
        SameFileCase{"OtherFile",
                     [](qvtest::SandboxDrives&) { return std::string("C:\\MARKED.RTF"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
