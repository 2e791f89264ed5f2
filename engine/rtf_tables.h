// Readers of the header tables of an RTF document (style sheet, font table, colour table), which
// the opening reader (engine/rtf_reader.cpp) calls after each table's control word. Each reads
// up to and including the table's closing brace and answers that brace's offset, or -1 when the
// input ended first.
#pragma once

#include "engine/source_document.h"

// The style sheet. Each group at the sheet's own level is one entry; character, table and
// section styles make no entry, but every style number counts for the highest number in use.
LONG ReadStyleSheet(SourceDocument* document);
// The font table; sets the marker font (Arial, or the number after the highest when missing).
LONG ReadFontTable(SourceDocument* document);
LONG ReadColourTable(SourceDocument* document);
// The lowest index of the colour in the colour table, 1 when it has none.
WORD LowestColourIndex(const SourceDocument* document, WORD red, WORD green, WORD blue);
