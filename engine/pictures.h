// Readers of the RTF groups that are not plain text: pictures and embedded objects (their bytes
// go into global memory and a placeholder character stands in the text), field instructions
// (SYMBOL leaves an asterisk, ASK is dropped), footnotes and annotations (delimited by note
// marks, their text read inline) and the list text of a paragraph.
#pragma once

#include "engine/source_document.h"

// After \pict: reads to the group's closing brace; the new picture (not yet attached) with its
// placeholder character added, or an empty result when it has no metafile data.
bool ReadPicture(SourceDocument* document, Picture* picture);
// After \object: reads the whole object group; its result picture goes to the pending pictures.
// True when it had one.
bool ReadObject(SourceDocument* document);
// After a backslash and an asterisk: 1 when the caller must skip the rest of the enclosing group
// (an ASK field), else 0.
BOOL ReadIgnorableDestination(SourceDocument* document);
// Reads a field instruction group; 1 for an ASK field.
BOOL ReadFieldInstruction(SourceDocument* document);
// A footnote begins at the current character.
void BeginFootnote(SourceDocument* document);
// \pntext or \listtext: the list text ends when the current group closes.
void BeginListText(SourceDocument* document);
void NoteEndCallback(SourceDocument* document, WORD number);
void ListTextEndCallback(SourceDocument* document, WORD value);
