// Building a Paragraph from the reader's work arrays: the visible characters are copied out, note
// marks, pictures and the list-text end are translated to visible positions, and the hidden runs
// are parsed for markers, hotword tags, HTML tags, backgrounds and frame sets.
#include "engine/paragraph.h"

#include <cstring>

#include "engine/source_document.h"
#include "platform/core/codepage.h"
#include "platform/kernel/memory.h"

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

Picture::~Picture() {
    if (objectData) GlobalFree(objectData);
    if (metafileData) GlobalFree(metafileData);
}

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
    other.objectData = nullptr;
    other.metafileData = nullptr;
}

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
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

Paragraph::~Paragraph() {
    FreeStringList(enclosingNodes);
}

namespace {

bool ContainsNoCase(const StringListNode* list, const std::string& name) {
    for (; list; list = list->next)
        if (lstrcmpi(list->text, name.c_str()) == 0) return true;
    return false;
}

void AddOpenNode(SourceDocument* document, const std::string& name) {
    if (name.empty() || ContainsNoCase(document->openNodes, name)) return;
    document->openNodes = PushStringList(document->openNodes, name.c_str());
}

void CloseOpenNode(SourceDocument* document, const std::string& name) {
    document->openNodes = RemoveStringListItem(document->openNodes, name.c_str());
}

void ClearOpenNodes(SourceDocument* document) {
    FreeStringList(document->openNodes);
    document->openNodes = nullptr;
}

// A hidden run of the work array, read as markup.
class MarkupRun {
public:
    MarkupRun(const std::vector<RawCharacter>& work, LONG begin, LONG end)
        : work_(work), end_(end) {
        (void)begin;
    }

    BYTE At(LONG i) const { return i < end_ ? work_[i].character : 0; }
    LONG End() const { return end_; }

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
        if (At(i) == '"') {
            ++i;
            while (i < end_) {
                BYTE c = At(i);
                if (c == '"') {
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
        return i < end_ ? i + 1 : i;
    }

    // Blanks, then the raw text up to the first '>' outside double quotes, quotes kept.
    LONG ReadMarkerValue(LONG i, std::string* value) const {
        value->clear();
        i = SkipBlanks(i);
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

void ParseMarkupRun(SourceDocument* document, Paragraph* paragraph, LONG begin, LONG length,
                    LONG* visible, LONG* next) {
    const std::vector<RawCharacter>& work = document->work;
    LONG end = begin + length;
    *next = end;
    MarkupRun run(work, begin, end);
    LONG p = begin;
    while (p < end && work[p].character != '<') ++p;
    if (p >= end) return;
    bool hiddenMark =
        document->paragraphMark && (document->paragraphMarkFormat & CharacterFormat::Hidden);

    for (;;) {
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
        if (kind == None) break;

        std::string name;
        LONG after = p;
        switch (kind) {
            case Html:
                after = run.ReadQuotedName(p + 5, &name);
                break;
            case Start: {
                LONG q = run.SkipBlanks(p + 6);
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
                after = run.ReadMarkerValue(p + 7, &name);
                break;
            case None:
                break;
        }
        // The item's characters: up to its '>', or to the run's end when nothing but blanks
        // follows it in the run; the hidden paragraph mark goes with the run's last item.
        LONG resume = run.SkipBlanks(after);
        bool last = resume >= end || run.At(resume) != '<' ||
                    !(run.KeywordAt(resume, "<html") || run.KeywordAt(resume, "<start") ||
                      run.KeywordAt(resume, "<end") || run.KeywordAt(resume, "<view") ||
                      run.KeywordAt(resume, "<bkgd") || run.KeywordAt(resume, "<frames"));
        bool toRunEnd = last && (resume >= end || run.At(resume) != '<');
        std::vector<SourceRange> ranges = run.Ranges(p, toRunEnd ? end : after);
        if (last && hiddenMark)
            ranges.push_back({document->paragraphMarkOffset, document->paragraphMarkLength});

        auto pushMarker = [&](WORD view, WORD endFlag, WORD generated) {
            Marker m{ranges, name, view, endFlag, generated, 0};
            paragraph->markers.insert(paragraph->markers.begin(), std::move(m));
        };
        switch (kind) {
            case Html:
                paragraph->htmlTags.insert(paragraph->htmlTags.begin(), HtmlTag{name, *visible});
                break;
            case Start:
                AddOpenNode(document, name);
                pushMarker(0, 0, run.At(p + 4) == 'R');
                break;
            case End:
                CloseOpenNode(document, name);
                pushMarker(0, 1, run.At(p + 2) == 'N');
                break;
            case View:
                document->documentName = name;
                ClearOpenNodes(document);
                document->footnoteCounter = document->annotationCounter = 0;
                pushMarker(1, 0, run.At(p + 4) == 'W');
                break;
            case Background:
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
        while (end + k < n && (work[end + k].format & CharacterFormat::DoubleUnderline) &&
               !(work[end + k].format & CharacterFormat::Hidden))
            ++k;
        if (k > 0) {
            paragraph->hotwords.push_back(
                Hotword{*visible, k, id, run.Ranges(p, end), run.At(p + 4) == 'W', 0});
            *visible += k;
            *next = end + k;
        }
    }
}

}  // namespace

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
    document->nextDocumentPosition += static_cast<LONG>(p->length) + 1;

    p->text.reserve(p->length);
    p->formats.reserve(p->length);
    p->pointSizes.reserve(p->length);
    p->fonts.reserve(p->length);
    p->colours.reserve(p->length);
    p->sourceOffsets.reserve(p->length);
    p->sourceLengths.reserve(p->length);
    p->tabs = document->tabs;
    p->notes = std::move(document->pendingNotes);
    document->pendingNotes.clear();
    p->pictures = std::move(document->pendingPictures);
    document->pendingPictures.clear();
    std::vector<bool> pictureDone(p->pictures.size(), false);

    LONG v = 0;
    for (LONG i = 0; i <= n; ++i) {
        for (NoteMark& note : p->notes) {
            if (!note.translated && note.position == i) {
                note.position = v;
                note.translated = 1;
            }
        }
        for (size_t k = 0; k < p->pictures.size(); ++k) {
            if (!pictureDone[k] && p->pictures[k].position == i) {
                p->pictures[k].position = v;
                pictureDone[k] = true;
            }
        }
        if (i == document->listTextEnd) p->listTextEnd = v;
        if (i == n) break;
        const RawCharacter& c = work[i];
        if (c.format & CharacterFormat::Hidden) continue;
        p->text += static_cast<char>(c.character);
        p->formats.push_back(c.format);
        p->pointSizes.push_back(c.pointSize);
        p->fonts.push_back(c.font);
        p->colours.push_back(c.colour);
        p->sourceOffsets.push_back(c.offset);
        p->sourceLengths.push_back(c.length);
        ++v;
    }
    for (NoteMark& note : p->notes) {  // a position past the text: at its end
        if (!note.translated) {
            note.position = v;
            note.translated = 1;
        }
    }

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
        i = next;
    }

    p->styleName = "Normal";
    for (auto it = document->styles.rbegin(); it != document->styles.rend(); ++it) {
        if (it->number == document->state.style) {
            p->styleName = it->name;
            break;
        }
    }
    p->documentName = document->documentName;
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

    if (document->bufferTail)
        document->bufferTail->next = p;
    else
        document->bufferHead = p;
    document->bufferTail = p;
    return p;
}
