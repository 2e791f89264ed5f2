// The marked-document writer: the edits the experts queue on buffered paragraphs (marker
// paragraphs, hotword tags, removals) and the flush that copies the source byte for byte into the
// marked copy behind the reader, applying the edits of each paragraph as it goes. Names and ids
// are written inside double quotes with quotes doubled and the RTF specials \ { } escaped, so that
// no name can break the copy's group structure; control characters are left out.
#pragma once

#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "platform/core/wintypes.h"

// Marker kinds of a queued marker paragraph.
constexpr WORD kMarkerStart = 1, kMarkerEnd = 2, kMarkerView = 3;

// Queues a hotword over visible characters [start, start + length) of the paragraph. A longer or
// equally long hotword already there (or queued) wins; shorter ones are removed or dropped. With
// suppress the entry writes nothing and only keeps later overlapping hotwords out.
void AddHotword(Paragraph* paragraph, LONG start, LONG length, LPCSTR id, WORD author,
                WORD suppress);
// Queue (with queue on) a marker paragraph before the paragraph, or before its table row, and
// open (START, VIEW) or close (END) the node in the enclosing-node lists from there on. 0 when
// the paragraph has already been written out.
BOOL AddStartMarker(Paragraph* paragraph, LPCSTR name, WORD author, WORD queue);
BOOL AddEndMarker(Paragraph* paragraph, LPCSTR name, WORD author, WORD queue);
BOOL AddViewMarker(Paragraph* paragraph, LPCSTR name, WORD author, WORD queue);
// Takes the name out of the open nodes and the enclosing lists from the paragraph on.
void RemoveEnclosingNode(Paragraph* paragraph, LPCSTR name);
// Marks an existing marker of the paragraph to be cut from the copy.
void DeleteMarker(Paragraph* paragraph, Marker* marker);
// Appends a generated END marker paragraph at the current end of the marked copy (which, after
// the last paragraph, is still inside the document's outer group). 0 after a failed write.
BOOL WriteEndMarkerParagraph(SourceDocument* document, LPCSTR name);
// The first buffered paragraph whose input position lies after position; null when none.
Paragraph* FindBufferedParagraph(SourceDocument* document, LONG position);
// Writes out every released paragraph at the head of the buffer, releasing the head first.
BOOL FlushFirstParagraph(SourceDocument* document);
// Writes out and frees released paragraphs at the head of the buffer: in batches of 8 unless the
// document's forced-flush flag is set. 0 once a write has failed.
BOOL FlushParagraphs(SourceDocument* document);
// Copies the rest of the source after the last flushed paragraph into the marked copy.
BOOL CopyRestOfSource(SourceDocument* document);
