// Building a Paragraph from the reader's work arrays: the visible characters are copied out, note
// marks, pictures and the list-text end are translated to visible positions, and the hidden runs
// are parsed for markers, hotword tags, HTML tags, backgrounds and frame sets.
#include "engine/paragraph.h"

#include <algorithm>
#include <cstring>

#include "engine/source_document.h"
#include "platform/core/codepage.h"
#include "platform/kernel/memory.h"

// Null handles tell the destructor that nothing is held yet. The two scales start at 100, unlike
// the other numbers, which start at 0.
Picture::Picture()
    : objectData(nullptr),
      objectSize(0),
      metafileData(nullptr),
      metafileSize(0),
      position(0),
      goalWidth(0),
      goalHeight(0),
      width(0),
      height(0),
      scaleX(100),
      scaleY(100) {}

// A picture owns both global memory blocks and frees whichever it holds, so no other owner may
// free them.
Picture::~Picture() {
    if (objectData) GlobalFree(objectData);
    if (metafileData) GlobalFree(metafileData);
}

// Takes over the blocks instead of copying them. Being noexcept, it lets a std::vector move its
// pictures when it grows.
Picture::Picture(Picture&& other) noexcept
    : className(std::move(other.className)),
      objectData(other.objectData),
      objectSize(other.objectSize),
      metafileData(other.metafileData),
      metafileSize(other.metafileSize),
      position(other.position),
      goalWidth(other.goalWidth),
      goalHeight(other.goalHeight),
      width(other.width),
      height(other.height),
      scaleX(other.scaleX),
      scaleY(other.scaleY) {
    // Without this the moved-from picture's destructor would free the blocks its successor now
    // holds.
    other.objectData = nullptr;
    other.metafileData = nullptr;
}

Picture& Picture::operator=(Picture&& other) noexcept {
    // A self-move would otherwise free the blocks and then keep the dead handles.
    if (this != &other) {
        // What this picture held is freed first, since its handles are about to be overwritten.
        if (objectData) GlobalFree(objectData);
        if (metafileData) GlobalFree(metafileData);
        className = std::move(other.className);
        objectData = other.objectData;
        objectSize = other.objectSize;
        metafileData = other.metafileData;
        metafileSize = other.metafileSize;
        position = other.position;
        goalWidth = other.goalWidth;
        goalHeight = other.goalHeight;
        width = other.width;
        height = other.height;
        scaleX = other.scaleX;
        scaleY = other.scaleY;
        other.objectData = nullptr;
        other.metafileData = nullptr;
    }
    return *this;
}

// The list is this paragraph's own copy, made by CopyStringList in BuildParagraph, so freeing it
// leaves the document's open nodes alone.
Paragraph::~Paragraph() {
    FreeStringList(enclosingNodes);
}

namespace {

// An unnamed node is not opened, and a name already open is not pushed a second time.
void AddOpenNode(SourceDocument* document, const std::string& name) {
    if (name.empty() || HasOpenNode(document, name.c_str())) return;
    PushOpenNode(document, name.c_str());
}

// A hidden run of the work array, read as markup.
class MarkupRun {
public:
    // Every index passed to the methods is a position in the whole work array, not an offset from
    // the start of the run. The array is held by reference and must outlive this object.
    MarkupRun(const std::vector<RawCharacter>& work, LONG begin, LONG end)
        : work_(work), end_(end) {
        (void)begin;
    }

    // Reads 0 at or past the run's end, so looking ahead needs no bounds test of its own. Nothing
    // guards against a negative index.
    BYTE At(LONG i) const { return i < end_ ? work_[i].character : 0; }
    LONG End() const { return end_; }

    // Only the text is folded to lower case, so the keyword must be given in lower case. This is a
    // prefix test, and a keyword cut off by the run's end fails on the 0 that At returns there.
    bool KeywordAt(LONG p, const char* keyword) const {
        for (LONG k = 0; keyword[k]; ++k) {
            BYTE c = At(p + k);
            if (c >= 'A' && c <= 'Z') c = static_cast<BYTE>(c - 'A' + 'a');
            if (c != static_cast<BYTE>(keyword[k])) return false;
        }
        return true;
    }

    LONG SkipBlanks(LONG i) const {
        while (i < end_ && (At(i) == ' ' || At(i) == '\t')) ++i;
        return i;
    }

    // Blanks, then a double-quoted name ("" standing for "); everything up to and including the
    // next '>' is passed over. Answers the index after the item.
    LONG ReadQuotedName(LONG i, std::string* name) const {
        name->clear();
        i = SkipBlanks(i);
        // With no opening quote the name stays empty, but the item is still passed over up to its
        // '>'.
        if (At(i) == '"') {
            ++i;
            while (i < end_) {
                BYTE c = At(i);
                if (c == '"') {
                    // A doubled quote adds one quote and reading goes on: "a""b" gives a"b. A name
                    // whose closing quote is missing takes all the rest of the run, any '>'
                    // included.
                    if (At(i + 1) == '"' && i + 1 < end_) {
                        *name += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                *name += static_cast<char>(c);
                ++i;
            }
        }
        while (i < end_ && At(i) != '>') ++i;
        // Without a '>' the answer is the run's end, never beyond it.
        return i < end_ ? i + 1 : i;
    }

    // Blanks, then the raw text up to the first '>' outside double quotes, quotes kept.
    LONG ReadMarkerValue(LONG i, std::string* value) const {
        value->clear();
        i = SkipBlanks(i);
        // Each quote flips the state, so a doubled quote inside a quoted part flips it twice and
        // the part stays quoted.
        bool quoted = false;
        while (i < end_) {
            BYTE c = At(i);
            if (c == '"')
                quoted = !quoted;
            else if (c == '>' && !quoted)
                return i + 1;
            *value += static_cast<char>(c);
            ++i;
        }
        return i;
    }

    // Source ranges of characters [from, to), contiguous ones joined.
    std::vector<SourceRange> Ranges(LONG from, LONG to) const {
        // Characters at offset 10 (length 1), 11 (length 4) and 20 (length 1) give two ranges,
        // {10, 5} and {20, 1}: a range grows only while the next character starts exactly where it
        // ends.
        std::vector<SourceRange> ranges;
        for (LONG i = from; i < to; ++i) {
            const RawCharacter& c = work_[i];
            if (!ranges.empty() &&
                ranges.back().offset + static_cast<LONG>(ranges.back().length) == c.offset)
                ranges.back().length += c.length;
            else
                ranges.push_back({c.offset, c.length});
        }
        return ranges;
    }

private:
    const std::vector<RawCharacter>& work_;
    LONG end_;
};

// On entry *visible is the number of visible characters before the run. Items are read one after
// another, then possibly one hotword tag. *next is where the caller goes on in the work array: the
// run's end, or past the hotword's text, in which case *visible is advanced by the same amount.
void ParseMarkupRun(SourceDocument* document, Paragraph* paragraph, LONG begin, LONG length,
                    LONG* visible, LONG* next) {
    const std::vector<RawCharacter>& work = document->work;
    LONG end = begin + length;
    *next = end;
    MarkupRun run(work, begin, end);
    LONG p = begin;
    while (p < end && work[p].character != '<') ++p;
    // Hidden text without a '<' holds no markup and leaves nothing behind. Text before the first
    // '<' is skipped and belongs to no item's ranges.
    if (p >= end) return;
    // A hidden paragraph mark belongs to the markup only in a paragraph of hidden text alone (a
    // marker paragraph): cutting the markup of a paragraph with text must leave its end.
    bool hiddenMark = document->paragraphMark &&
                      (document->paragraphMarkFormat & CharacterFormat::Hidden) &&
                      paragraph->length == 0;

    for (;;) {
        // Characters left in the run, the '<' included. A keyword with too little after it is not
        // taken as an item.
        LONG r = end - p;
        enum { None, Html, Start, End, View, Background, Frames } kind = None;
        if (r > 6 && run.KeywordAt(p, "<html"))
            kind = Html;
        else if (r > 8 && run.KeywordAt(p, "<start"))
            kind = Start;
        else if (r > 6 && run.KeywordAt(p, "<end"))
            kind = End;
        else if (r >= 8 && run.KeywordAt(p, "<view"))
            kind = View;
        else if (r > 6 && run.KeywordAt(p, "<bkgd"))
            kind = Background;
        else if (r >= 8 && run.KeywordAt(p, "<frames"))
            kind = Frames;
        // Anything else ends the item loop but may still be a hotword tag, which is tested below.
        if (kind == None) break;

        std::string name;
        LONG after = p;
        switch (kind) {
            case Html:
                after = run.ReadQuotedName(p + 5, &name);
                break;
            case Start: {
                LONG q = run.SkipBlanks(p + 6);
                // The word is passed over so that the quoted name after it can be read; it is not
                // recorded.
                if (run.KeywordAt(q, "isolated")) q += 8;
                after = run.ReadQuotedName(q, &name);
                break;
            }
            case End:
                after = run.ReadQuotedName(p + 4, &name);
                break;
            case View:
                after = run.ReadQuotedName(p + 5, &name);
                break;
            case Background:
                after = run.ReadQuotedName(p + 5, &name);
                break;
            case Frames:
                // The value keeps its quotes and may hold a '>' inside them, which ReadQuotedName
                // would not return in this form.
                after = run.ReadMarkerValue(p + 7, &name);
                break;
            case None:
                break;
        }
        // The item's characters: up to its '>', or to the run's end when nothing but blanks
        // follows it in the run; the hidden paragraph mark goes with the run's last item.
        LONG resume = run.SkipBlanks(after);
        // Decides whether another of the six items follows. A hotword tag does not count as one,
        // so the item before it is still the last.
        bool last = resume >= end || run.At(resume) != '<' ||
                    !(run.KeywordAt(resume, "<html") || run.KeywordAt(resume, "<start") ||
                      run.KeywordAt(resume, "<end") || run.KeywordAt(resume, "<view") ||
                      run.KeywordAt(resume, "<bkgd") || run.KeywordAt(resume, "<frames"));
        // Text other than a '<' after the last item also falls to that item: in `<end "a"> xyz`
        // the ranges cover the xyz too. When a '<' follows, as with a hotword tag, they stop at
        // the item's '>'.
        bool toRunEnd = last && (resume >= end || run.At(resume) != '<');
        std::vector<SourceRange> ranges = run.Ranges(p, toRunEnd ? end : after);
        if (last && hiddenMark)
            ranges.push_back({document->paragraphMarkOffset, document->paragraphMarkLength});

        // Kept in the order found here; BuildParagraph turns both lists round once at the end.
        auto pushMarker = [&](WORD view, WORD endFlag, WORD generated) {
            paragraph->markers.push_back(Marker{ranges, name, view, endFlag, generated, 0});
        };
        switch (kind) {
            case Html:
                paragraph->htmlTags.push_back(HtmlTag{name, *visible});
                break;
            case Start:
                AddOpenNode(document, name);
                // Keywords match in either case, and the case of one letter carries the generated
                // flag: `<staRt` sets it, `<start` does not. End, view and hotword tags use one of
                // their letters the same way.
                pushMarker(0, 0, run.At(p + 4) == 'R');
                break;
            case End:
                RemoveOpenNode(document, name.c_str());
                pushMarker(0, 1, run.At(p + 2) == 'N');
                break;
            case View:
                // A view marker starts a new document: nodes still open are dropped and both note
                // counters restart. BuildParagraph copies the name and the open nodes after
                // parsing, so the paragraph holding the marker already gets the new values.
                document->documentName = name;
                ClearOpenNodes(document);
                document->footnoteCounter = document->annotationCounter = 0;
                pushMarker(1, 0, run.At(p + 4) == 'W');
                break;
            case Background:
                // A later item of this kind in the same paragraph replaces the earlier one, ranges
                // included; frames work alike.
                paragraph->background = name;
                paragraph->backgroundRanges = ranges;
                break;
            case Frames:
                paragraph->frames = name;
                paragraph->framesRanges = ranges;
                break;
            case None:
                break;
        }
        // The rest of the run has gone to this item, so no hotword tag is looked for.
        if (toRunEnd) return;
        p = resume;
        if (last) break;
    }

    LONG r = end - p;
    if (r > 10 && run.KeywordAt(p, "<hotword")) {
        std::string id;
        run.ReadQuotedName(p + 8, &id);
        LONG n = static_cast<LONG>(work.size());
        LONG k = 0;
        // The hotword's text is the unbroken stretch of visible, double-underlined characters
        // right after the run; a hidden character ends it.
        while (end + k < n && (work[end + k].format & CharacterFormat::DoubleUnderline) &&
               !(work[end + k].format & CharacterFormat::Hidden))
            ++k;
        if (k > 0) {
            // If the run ends at 20 and characters 20 to 24 are double-underlined, k is 5: the
            // hotword covers five visible characters, *visible grows by 5 and *next becomes 25.
            // With k at 0 the tag is dropped.
            paragraph->hotwords.push_back(
                Hotword{*visible, k, id, run.Ranges(p, end), run.At(p + 4) == 'W', 0});
            *visible += k;
            *next = end + k;
        }
    }
}

}  // namespace

// Works in a fixed order: visible characters are copied and positions translated, then the hidden
// runs are parsed, which may change the document's name and open nodes, and only then is that
// state copied. The new paragraph is also linked into the document's buffer list. The work array
// is not cleared here.
Paragraph* BuildParagraph(SourceDocument* document, WORD endKind) {
    const std::vector<RawCharacter>& work = document->work;
    LONG n = static_cast<LONG>(work.size());
    LONG hidden = 0;
    for (const RawCharacter& c : work)
        if (c.format & CharacterFormat::Hidden) ++hidden;

    auto* p = new Paragraph;
    p->document = document;
    p->length = static_cast<DWORD>(n - hidden);
    p->startPosition = document->startPosition;
    p->endPosition = document->endPosition;
    p->endKind = endKind;
    p->documentPosition = document->nextDocumentPosition;
    // The extra 1 stands for the paragraph's end, so even an empty paragraph advances the
    // position: 10 visible characters at 100 put the next paragraph at 111.
    document->nextDocumentPosition += static_cast<LONG>(p->length) + 1;

    const size_t length = p->length;
    // These arrays run in parallel, all indexed by visible position.
    p->text.resize(length);
    p->formats.resize(length);
    p->pointSizes.resize(length);
    p->fonts.resize(length);
    p->colours.resize(length);
    p->sourceOffsets.resize(length);
    p->sourceLengths.resize(length);
    p->tabs = document->tabs;
    p->notes = std::move(document->pendingNotes);
    // A moved-from vector has no guaranteed content, so it is cleared to let the next paragraph
    // start with no notes.
    document->pendingNotes.clear();
    p->pictures = std::move(document->pendingPictures);
    document->pendingPictures.clear();

    // Note marks and pictures come in the order of their raw positions, as the reader met them:
    // each is translated to its visible position by one cursor that walks with the text.
    auto byPosition = [](const auto& a, const auto& b) { return a.position < b.position; };
    // The cursors below need ascending positions. The stable sort keeps entries at the same
    // position in the order they were met.
    if (!std::is_sorted(p->notes.begin(), p->notes.end(), byPosition))
        std::stable_sort(p->notes.begin(), p->notes.end(), byPosition);
    if (!std::is_sorted(p->pictures.begin(), p->pictures.end(), byPosition))
        std::stable_sort(p->pictures.begin(), p->pictures.end(), byPosition);
    size_t nextNote = 0, nextPicture = 0;
    LONG v = 0;
    // Runs to n inclusive so that a mark or list-text end just behind the last character is
    // translated too.
    for (LONG i = 0; i <= n; ++i) {
        // With one visible character, two hidden ones and another visible one, a note at raw
        // position 3 gets visible position 1, and so does one at raw position 2: a mark among
        // hidden characters moves to the next visible one.
        for (; nextNote < p->notes.size() && p->notes[nextNote].position <= i; ++nextNote) {
            p->notes[nextNote].position = v;
            p->notes[nextNote].translated = 1;
        }
        for (; nextPicture < p->pictures.size() && p->pictures[nextPicture].position <= i;
             ++nextPicture)
            p->pictures[nextPicture].position = v;
        // A value outside 0..n meets no i and leaves the paragraph's own listTextEnd as it was.
        if (i == document->listTextEnd) p->listTextEnd = v;
        if (i == n) break;
        const RawCharacter& c = work[i];
        // Must come after the translation above, or marks on hidden characters would be handled
        // late.
        if (c.format & CharacterFormat::Hidden) continue;
        p->text[v] = static_cast<char>(c.character);
        p->formats[v] = c.format;
        p->pointSizes[v] = c.pointSize;
        p->fonts[v] = c.font;
        p->colours[v] = c.colour;
        p->sourceOffsets[v] = c.offset;
        p->sourceLengths[v] = c.length;
        ++v;
    }
    for (; nextNote < p->notes.size(); ++nextNote) {  // a position past the text: at its end
        p->notes[nextNote].position = v;
        p->notes[nextNote].translated = 1;
    }

    // Counts the visible characters passed, so it equals the index into p->text at which a hidden
    // run stands.
    LONG counter = 0;
    for (LONG i = 0; i < n;) {
        if (!(work[i].format & CharacterFormat::Hidden)) {
            ++i;
            ++counter;
            continue;
        }
        LONG j = i;
        while (j < n && (work[j].format & CharacterFormat::Hidden)) ++j;
        LONG next = j;
        ParseMarkupRun(document, p, i, j - i, &counter, &next);
        // This can lie past j, when a hotword's visible text was taken along and already counted.
        i = next;
    }
    // Both lists hold the last one found first.
    std::reverse(p->markers.begin(), p->markers.end());
    std::reverse(p->htmlTags.begin(), p->htmlTags.end());

    p->styleName = "Normal";
    // Searched from the back, so of several styles with the same number the one added last wins.
    // An unknown number leaves "Normal".
    for (auto it = document->styles.rbegin(); it != document->styles.rend(); ++it) {
        if (it->number == document->state.style) {
            p->styleName = it->name;
            break;
        }
    }
    p->documentName = document->documentName;
    // A copy, because the document's list goes on changing with later paragraphs. Nodes started in
    // this paragraph are in it, nodes ended here are not.
    p->enclosingNodes = CopyStringList(document->openNodes);
    p->alignment = document->state.alignment;
    p->inTable = document->inTable;
    p->cellIndex = document->cellIndex;
    p->cells = document->cells;
    p->cellCount = static_cast<WORD>(p->cells.size());
    p->firstIndent = document->state.firstIndent;
    p->leftIndent = document->state.leftIndent;
    p->rightIndent = document->state.rightIndent;
    p->spaceBefore = document->state.spaceBefore;
    p->spaceAfter = document->state.spaceAfter;

    // No tail means an empty list, and the paragraph then becomes its head as well.
    if (document->bufferTail)
        document->bufferTail->next = p;
    else
        document->bufferHead = p;
    document->bufferTail = p;
    return p;
}
