// The marked-document writer. A flush takes the released paragraphs at the head of the buffer one
// at a time, turns the edits queued on each into a sorted list of insertions and a list of cut
// ranges over source offsets, and copies the source from where the last flush stopped up to the
// paragraph's end, applying them. The input is moved back behind the reader through the stream's
// look-behind slot and returned to the reader's position afterwards.
#include "engine/writer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"

namespace {

struct Insertion {
    LONG position;
    std::string text;
    WORD quoted;  // 1: a name, written with quoting
};
struct Deletion {
    LONG position;
    LONG length;
};

// The edits of the paragraph being flushed, sorted by position.
struct Edits {
    std::vector<Insertion> insertions;
    std::vector<Deletion> deletions;

    // After every insertion already at the position, once sorted: a paragraph with thousands
    // of hotwords must not pay for a sorted insertion each.
    void Insert(LONG position, std::string text, WORD quoted = 0) {
        insertions.push_back(Insertion{position, std::move(text), quoted});
    }
    void SortInsertions() {
        std::stable_sort(
            insertions.begin(), insertions.end(),
            [](const Insertion& a, const Insertion& b) { return a.position < b.position; });
    }
    void Cut(LONG position, LONG length) {
        if (length <= 0) return;
        for (Deletion& d : deletions) {
            if (d.position + d.length == position) {
                d.length += length;
                return;
            }
            if (position + length == d.position) {
                d.position = position;
                d.length += length;
                return;
            }
        }
        auto at = std::upper_bound(deletions.begin(), deletions.end(), position,
                                   [](LONG p, const Deletion& d) { return p < d.position; });
        deletions.insert(at, Deletion{position, length});
    }
};

// Letters of the markup: generated forms upper case, the author's lower case.
const char* MarkerWord(WORD kind, WORD author) {
    switch (kind) {
        case kMarkerStart:
            return author ? "<start \"" : "<START \"";
        case kMarkerEnd:
            return author ? "<end \"" : "<END \"";
        default:
            return author ? "<view \"" : "<VIEW \"";
    }
}

std::string MarkerHeader(const SourceDocument* d, WORD kind, WORD author) {
    WORD colour = author ? d->authorColour : d->generatedMarkerColour;
    return "{\\pard\\plain\\s" + std::to_string(d->markerStyle) + "\\f" +
           std::to_string(d->markerFont) + "\\fs16\\v\\cf" + std::to_string(colour) + " " +
           MarkerWord(kind, author);
}
constexpr const char* kMarkerTrailer = "\">\\par}";

std::string HotwordHeader(const SourceDocument* d, WORD author) {
    WORD colour = author ? d->authorColour : d->generatedHotwordColour;
    return "{\\plain\\f" + std::to_string(d->markerFont) + "\\fs16\\v\\cf" +
           std::to_string(colour) + (author ? " <hotword \"" : " <HOTWORD \"");
}

// A character whose source range is not its own (a placeholder the reader made up): no edit is
// ever anchored to it.
bool IsSynthetic(const Paragraph* p, LONG i) {
    return p->sourceLengths[i] == 0 || p->sourceOffsets[i] < p->document->bodyStart;
}

// Wraps the visible characters [start, start + length) in runs of contiguous source bytes.
void WrapRuns(Edits* edits, const Paragraph* p, LONG start, LONG length, const std::string& open) {
    LONG end = std::min<LONG>(start + length, static_cast<LONG>(p->length));
    LONG runEnd = -1;
    for (LONG i = std::max<LONG>(start, 0); i < end; ++i) {
        if (IsSynthetic(p, i)) continue;
        LONG offset = p->sourceOffsets[i];
        if (runEnd < 0) {
            edits->Insert(offset, open);
        } else if (offset != runEnd) {
            edits->Insert(runEnd, "}");
            edits->Insert(offset, open);
        }
        runEnd = offset + static_cast<LONG>(p->sourceLengths[i]);
    }
    if (runEnd >= 0) edits->Insert(runEnd, "}");
}

// The first real source offset among the visible characters [start, start + length); -1 none.
LONG FirstOffset(const Paragraph* p, LONG start, LONG length) {
    LONG end = std::min<LONG>(start + length, static_cast<LONG>(p->length));
    for (LONG i = std::max<LONG>(start, 0); i < end; ++i)
        if (!IsSynthetic(p, i)) return p->sourceOffsets[i];
    return -1;
}

bool InsideAnyHotword(const Paragraph* p, LONG i) {
    for (const Hotword& h : p->hotwords)
        if (i >= h.start && i < h.start + h.length) return true;
    return false;
}

// The colour of the nearest visible character outside every hotword, left side first.
WORD NeighbourColour(const Paragraph* p, const Hotword& h) {
    LONG n = static_cast<LONG>(p->length);
    for (LONG k = 1;; ++k) {
        LONG left = h.start - k, right = h.start + h.length - 1 + k;
        if (left < 0 && right >= n) return 0;
        if (left >= 0 && !InsideAnyHotword(p, left)) return p->colours[left];
        if (right < n && !InsideAnyHotword(p, right)) return p->colours[right];
    }
}

bool IsDigits(const BYTE* b, LONG size, LONG* i) {
    if (*i < size && b[*i] == '-') ++*i;
    LONG first = *i;
    while (*i < size && b[*i] >= '0' && b[*i] <= '9') ++*i;
    return *i > first;
}

bool Literal(const BYTE* b, LONG size, LONG* i, const char* text) {
    for (; *text; ++text, ++*i)
        if (*i >= size || b[*i] != static_cast<BYTE>(*text)) return false;
    return true;
}

// The marker paragraph group around a marker, when it has exactly the form the writer makes:
// [*from, *to] inclusive.
bool FindMarkerParagraph(SourceDocument* document, const Marker& marker, LONG* from, LONG* to) {
    if (marker.ranges.empty()) return false;
    int handle = document->input->handle;
    LONG first = marker.ranges.front().offset;
    LONG begin = std::max<LONG>(first - 48, 0);
    std::vector<BYTE> bytes(1024);
    long saved = 0, at = 0;
    unsigned got = 0;
    if (_dos_seek(handle, 0, DOS_SEEK_CUR, &saved) != 0) return false;
    bool read = _dos_seek(handle, begin, DOS_SEEK_SET, &at) == 0 &&
                _dos_read(handle, bytes.data(), static_cast<unsigned>(bytes.size()), &got) == 0;
    _dos_seek(handle, saved, DOS_SEEK_SET, &at);
    if (!read) return false;
    LONG size = static_cast<LONG>(got);
    LONG mark = first - begin;
    LONG brace = -1;
    for (LONG i = std::min(mark, size - 1); i > 0; --i) {
        if (bytes[i] == '{') {
            brace = i;
            break;
        }
    }
    if (brace < 0) return false;
    const BYTE* b = bytes.data();
    LONG i = brace + 1;
    if (!Literal(b, size, &i, "\\pard\\plain\\s") || !IsDigits(b, size, &i) ||
        !Literal(b, size, &i, "\\f") || !IsDigits(b, size, &i) ||
        !Literal(b, size, &i, "\\fs16\\v\\cf") || !IsDigits(b, size, &i))
        return false;
    const SourceRange& last = marker.ranges.back();
    LONG close = last.offset + static_cast<LONG>(last.length) - begin;
    if (close < 0 || close >= size || b[close] != '}') return false;
    *from = begin + brace;
    *to = begin + close;
    return true;
}

bool Write(SourceDocument* document, const std::string& text) {
    if (document->failed) return false;
    if (!WriteStreamText(document->markedCopy, text.c_str())) document->failed = TRUE;
    return !document->failed;
}

// A name inside the markup's quotes: quotes doubled, the RTF specials escaped, control characters
// left out.
bool WriteName(SourceDocument* document, const std::string& name) {
    std::string out;
    for (char ch : name) {
        BYTE c = static_cast<BYTE>(ch);
        if (c < 32) continue;
        if (c == '"')
            out += '"';
        else if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += ch;
    }
    return Write(document, out);
}

void NoteReadFailure(SourceDocument* document) {
    if (document->input->readFailed) {
        if (document->context) SetRuleError(document->context, kRuleErrorCode, kErrorReadingSource);
        document->failed = TRUE;
    }
}

void CopyWithEdits(SourceDocument* document, Edits* edits, LONG end) {
    BufferedStream* input = document->input;
    edits->SortInsertions();
    const auto& ins = edits->insertions;
    const auto& del = edits->deletions;
    std::size_t nextInsertion = 0, nextDeletion = 0;
    // Writes the insertions up to position; false after a failed write.
    auto insertUpTo = [&](LONG position) {
        while (nextInsertion < ins.size() && ins[nextInsertion].position <= position) {
            const Insertion& i = ins[nextInsertion++];
            bool ok;
            if (i.quoted) {
                ok = WriteName(document, i.text);
            } else {
                ok = !(document->separatorPending && (i.text.empty() || i.text[0] != '{')) ||
                     Write(document, "{}");
                document->separatorPending = 0;
                ok = ok && Write(document, i.text);
            }
            if (!ok) return false;
        }
        return true;
    };
    while (!document->failed && input->filePosition < end) {
        LONG before = input->filePosition;
        std::size_t insertionsBefore = nextInsertion, deletionsBefore = nextDeletion;
        if (!insertUpTo(input->filePosition)) return;
        if (nextDeletion < del.size() && del[nextDeletion].position <= input->filePosition) {
            Deletion d = del[nextDeletion++];
            if (d.position == input->filePosition) {
                for (LONG k = 0; k < d.length && !StreamEnded(input); ++k) ReadStreamChar(input);
                NoteReadFailure(document);
                if (d.length > 1) document->separatorPending = 1;
            }
        }
        LONG next = end;
        if (nextInsertion < ins.size()) next = std::min(next, ins[nextInsertion].position);
        if (nextDeletion < del.size()) next = std::min(next, del[nextDeletion].position);
        if (next > input->filePosition) {
            if (document->separatorPending) {
                document->separatorPending = 0;
                if (!Write(document, "{}")) return;
            }
            if (!CopyStreamBytes(document->markedCopy, input, next - input->filePosition))
                document->failed = TRUE;
            NoteReadFailure(document);
        }
        // The source ended before the paragraph did (it changed under us): stop.
        if (input->filePosition == before && nextInsertion == insertionsBefore &&
            nextDeletion == deletionsBefore)
            break;
    }
    // What goes in at the very end, as the closing brace of a wrap around the last characters
    // before the document's own closing brace, where the copy stops.
    if (!document->failed && input->filePosition == end && !insertUpTo(end)) return;
    edits->insertions.clear();
    edits->deletions.clear();
}

// Queues the edits of one paragraph.
void CollectEdits(SourceDocument* d, Paragraph* p, Edits* edits) {
    if (d->markedCopy->filePosition == 0) {
        if (d->markerFontMissing) {
            std::string font = "{\\f" + std::to_string(d->markerFont) + "\\fswiss Arial;}";
            if (d->fontTableEnd >= 0)
                edits->Insert(d->fontTableEnd, font);
            else
                edits->Insert(d->bodyStart, "{\\fonttbl" + font + "}");
        }
        if (d->markerStyleAdded) {
            std::string style = "{\\s" + std::to_string(d->markerStyle) + "\\f" +
                                std::to_string(d->markerFont) + "\\fs16\\v\\cf" +
                                std::to_string(d->generatedMarkerColour) + " " + kMarkerStyleName +
                                ";}";
            // Without a style sheet a whole one goes where it belongs, after the colour table
            // (or the font table, or the header's start of body).
            if (d->styleSheetEnd >= 0)
                edits->Insert(d->styleSheetEnd, style);
            else if (d->colourTableEnd >= 0)
                edits->Insert(d->colourTableEnd + 1, "{\\stylesheet" + style + "}");
            else if (d->fontTableEnd >= 0)
                edits->Insert(d->fontTableEnd + 1, "{\\stylesheet" + style + "}");
            else
                edits->Insert(d->bodyStart, "{\\stylesheet" + style + "}");
        }
    }
    for (const NewMarker& m : p->queuedMarkers) {
        edits->Insert(p->startPosition, MarkerHeader(d, m.kind, m.author));
        edits->Insert(p->startPosition, m.name, 1);
        edits->Insert(p->startPosition, kMarkerTrailer);
    }
    for (const Hotword& h : p->hotwords) {
        if (!h.removal) continue;
        std::string open = "{\\ul0\\cf" + std::to_string(NeighbourColour(p, h)) + " ";
        for (const SourceRange& r : h.ranges) edits->Cut(r.offset, static_cast<LONG>(r.length));
        WrapRuns(edits, p, h.start, h.length, open);
    }
    for (const Marker& m : p->markers) {
        if (m.removal) {
            LONG from = 0, to = 0;
            if (FindMarkerParagraph(d, m, &from, &to))
                edits->Cut(from, to - from + 1);
            else
                for (const SourceRange& r : m.ranges)
                    edits->Cut(r.offset, static_cast<LONG>(r.length));
            if (m.view) d->viewRemoved = 1;
        } else {
            d->viewRemoved = 0;
        }
    }
    if (d->viewRemoved) {
        for (const SourceRange& r : p->backgroundRanges)
            edits->Cut(r.offset, static_cast<LONG>(r.length));
        for (const SourceRange& r : p->framesRanges)
            edits->Cut(r.offset, static_cast<LONG>(r.length));
    }
    for (const auto& [start, h] : p->queuedHotwords) {
        if (h.suppress) continue;
        LONG at = FirstOffset(p, h.start, h.length);
        if (at < 0) continue;  // nothing of it has a place in the source
        edits->Insert(at, HotwordHeader(d, h.author));
        edits->Insert(at, h.id, 1);
        edits->Insert(at, "\">}");
        WrapRuns(edits, p, h.start, h.length, "{\\uldb ");
    }
}

void Unlink(SourceDocument* document) {
    Paragraph* head = document->bufferHead;
    document->bufferHead = head->next;
    if (!document->bufferHead) document->bufferTail = nullptr;
    if (document->lastHandedOut == head) {
        document->lastHandedOut = nullptr;
        document->nextToHandOut = head->next;
    } else if (document->nextToHandOut == head) {
        document->nextToHandOut = head->next;
    }
}

void FlushHead(SourceDocument* document) {
    Paragraph* head = document->bufferHead;
    Unlink(document);
    BufferedStream* input = document->input;
    LONG reader = input->filePosition;
    SeekInputStream(input, document->copiedUpTo);
    if (document->markedCopy && !document->failed) {
        // The document's closing brace stays behind, so that closing END paragraphs written
        // after the last paragraph land inside the document.
        LONG end = head->inputPosition;
        if (head->endKind == kEndDocument) end = std::min(end, head->endPosition);
        Edits edits;
        CollectEdits(document, head, &edits);
        CopyWithEdits(document, &edits, end);
        document->copiedUpTo = std::max(document->copiedUpTo, input->filePosition);
    }
    SeekInputStream(input, reader);
    delete head;
}

void ChangeNodes(SourceDocument* document, Paragraph* from, LPCSTR name, bool open) {
    auto change = [&](StringListNode* list) {
        return open ? PushStringList(list, name) : RemoveStringListItem(list, name);
    };
    if (open)
        PushOpenNode(document, name);
    else
        RemoveOpenNode(document, name);
    for (Paragraph* p = from; p; p = p->next) p->enclosingNodes = change(p->enclosingNodes);
}

BOOL AddMarker(Paragraph* paragraph, LPCSTR name, WORD author, WORD queue, WORD kind) {
    if (!paragraph || !paragraph->document || !name) return 0;
    SourceDocument* document = paragraph->document;
    Paragraph* found = FindBufferedParagraph(document, paragraph->startPosition);
    if (!found || found->startPosition != paragraph->startPosition) return 0;  // written out
    if (queue) found->queuedMarkers.push_back(NewMarker{kind, author, name});
    ChangeNodes(document, found, name, kind != kMarkerEnd);
    return 1;
}

bool Overlaps(LONG s1, LONG n1, LONG s2, LONG n2) {
    return s1 < s2 + n2 && s2 < s1 + n1;
}

}  // namespace

void AddHotword(Paragraph* paragraph, LONG start, LONG length, LPCSTR id, WORD author,
                WORD suppress) {
    if (!paragraph || !id || start < 0) return;
    // A hit that counts the paragraph mark ends at the text.
    length = std::min<LONG>(length, static_cast<LONG>(paragraph->length) - start);
    if (length < 1) return;
    // Decide first, change after: a longer hotword anywhere in the way leaves everything as is.
    for (const Hotword& h : paragraph->hotwords)
        if (!h.removal && Overlaps(h.start, h.length, start, length) && h.length >= length) return;
    // Queued hotwords never overlap one another, so those in the way are one run in start order:
    // from the last one starting at or before start to the last one starting before the end.
    auto& queued = paragraph->queuedHotwords;
    auto first = queued.upper_bound(start);
    if (first != queued.begin()) {
        auto previous = std::prev(first);
        if (Overlaps(previous->second.start, previous->second.length, start, length))
            first = previous;
    }
    auto last = queued.lower_bound(start + length);
    for (auto it = first; it != last; ++it)
        if (it->second.length >= length) return;
    for (Hotword& h : paragraph->hotwords)
        if (!h.removal && Overlaps(h.start, h.length, start, length)) h.removal = 1;
    queued.erase(first, last);
    if (!suppress) {
        for (Hotword& h : paragraph->hotwords) {
            if (h.removal && (h.generated != 0) == (author == 0) && h.start == start &&
                h.length == length && lstrcmpi(h.id.c_str(), id) == 0) {
                h.removal = 0;
                return;
            }
        }
    }
    queued.emplace(start, NewHotword{start, length, id, author, suppress});
}

BOOL AddStartMarker(Paragraph* paragraph, LPCSTR name, WORD author, WORD queue) {
    return AddMarker(paragraph, name, author, queue, kMarkerStart);
}
BOOL AddEndMarker(Paragraph* paragraph, LPCSTR name, WORD author, WORD queue) {
    return AddMarker(paragraph, name, author, queue, kMarkerEnd);
}
BOOL AddViewMarker(Paragraph* paragraph, LPCSTR name, WORD author, WORD queue) {
    return AddMarker(paragraph, name, author, queue, kMarkerView);
}

void RemoveEnclosingNode(Paragraph* paragraph, LPCSTR name) {
    if (!paragraph || !paragraph->document || !name) return;
    SourceDocument* document = paragraph->document;
    ChangeNodes(document, FindBufferedParagraph(document, paragraph->startPosition), name, false);
}

void DeleteMarker(Paragraph* paragraph, Marker* marker) {
    if (!paragraph || !marker) return;
    marker->removal = 1;
    if (!marker->end && paragraph->document)
        ChangeNodes(paragraph->document, paragraph, marker->name.c_str(), false);
}

BOOL WriteEndMarkerParagraph(SourceDocument* document, LPCSTR name) {
    if (!document || !document->markedCopy) return 1;
    if (!name) name = "";
    if (document->failed) return 0;
    bool ok = Write(document, MarkerHeader(document, kMarkerEnd, 0)) && WriteName(document, name) &&
              Write(document, kMarkerTrailer);
    document->separatorPending = 0;
    return ok ? 1 : 0;
}

Paragraph* FindBufferedParagraph(SourceDocument* document, LONG position) {
    for (Paragraph* p = document->bufferHead; p; p = p->next)
        if (p->inputPosition > position) return p;
    return nullptr;
}

BOOL FlushFirstParagraph(SourceDocument* document) {
    if (!document->bufferHead) return 1;
    document->forcedFlush = 1;
    BOOL ok = ReleaseParagraph(document, document->bufferHead);
    document->forcedFlush = 0;
    return ok;
}

BOOL FlushParagraphs(SourceDocument* document) {
    if (!document->forcedFlush) {
        int released = 0;
        for (Paragraph* p = document->bufferHead; p && p->released && released < 8; p = p->next)
            ++released;
        if (released < 8) return document->failed ? 0 : 1;
    }
    while (document->bufferHead && document->bufferHead->released) {
        Paragraph* head = document->bufferHead;
        if (!document->forcedFlush) {
            if (head->inputPosition >= document->startPosition) break;
            bool blocked = false;
            for (Paragraph* p = head; p; p = p->next)
                if (!p->released && p->startPosition <= head->inputPosition) blocked = true;
            if (blocked) break;
        }
        FlushHead(document);
    }
    return document->failed ? 0 : 1;
}

BOOL CopyRestOfSource(SourceDocument* document) {
    if (!document->markedCopy || document->failed) return document->failed ? 0 : 1;
    BufferedStream* input = document->input;
    LONG reader = input->filePosition;
    SeekInputStream(input, document->copiedUpTo);
    if (document->separatorPending && input->filePosition < document->documentSize) {
        document->separatorPending = 0;
        BYTE c = ReadStreamChar(input);
        if (!StreamEnded(input)) {
            if (c != '{' && c != '}') Write(document, "{}");
            if (!document->failed && !WriteStreamChar(document->markedCopy, c))
                document->failed = TRUE;
        }
    }
    LONG rest = document->documentSize - input->filePosition;
    if (!document->failed && rest > 0 && !CopyStreamBytes(document->markedCopy, input, rest))
        document->failed = TRUE;
    NoteReadFailure(document);
    document->copiedUpTo = input->filePosition;
    SeekInputStream(input, reader);
    return document->failed ? 0 : 1;
}
