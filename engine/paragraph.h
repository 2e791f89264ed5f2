// The paragraph record: what the RTF reader hands to every user of a source document. It holds
// the visible text with per-character attributes and the exact source bytes of every character,
// the paragraph's layout, and what was found in its hidden text: markers delimiting nodes and
// views, hotword tags, HTML tags, a background and a frame set; and the pictures, objects and
// note marks met while reading it. Positions and lengths inside a paragraph are 32-bit, so a
// paragraph of any length reaches its users whole. Every text and array is owned by the record.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/context/string_list.h"
#include "platform/core/wintypes.h"

struct SourceDocument;

// CharacterFormat: 16 bits per character.
namespace CharacterFormat {
constexpr WORD Bold = 0x0001;
constexpr WORD Italic = 0x0002;
constexpr WORD Underline = 0x0004;
constexpr WORD DoubleUnderline = 0x0008;  // hotword text
constexpr WORD Hidden = 0x0010;
constexpr WORD SmallCaps = 0x0020;
constexpr WORD Caps = 0x0040;
constexpr WORD Strike = 0x0080;
constexpr WORD Superscript = 0x0100;
constexpr WORD Subscript = 0x0200;
constexpr WORD Outline = 0x0400;
constexpr WORD Shadow = 0x0800;
constexpr WORD DottedUnderline = 0x1000;
}  // namespace CharacterFormat

// Alignment values.
constexpr WORD kAlignLeft = 1, kAlignRight = 2, kAlignJustified = 3, kAlignCentred = 4;
// End kinds: what ended a paragraph.
constexpr WORD kEndDocument = 0, kEndPar = 1, kEndCell = 2, kEndSect = 3, kEndPage = 4,
               kEndColumn = 5;
// The character that stands in the text for a picture or an object.
constexpr BYTE kPicturePlaceholder = 128;

struct SourceRange {
    LONG offset;   // file offset of the first byte
    DWORD length;  // bytes
};

struct TableCell {
    LONG rightBoundary;
    WORD borders;            // left 1, top 2, right 4, bottom 8
    SHORT shading;           // percent, -1 for none
    WORD backgroundPattern;  // colour index
    WORD foregroundPattern;  // colour index
};

struct TabStop {
    WORD kind;       // 0 left, 1 right, 2 centred, 3 decimal
    SHORT position;  // twips
};

// A START marker has neither the view nor the end flag.
struct Marker {
    std::vector<SourceRange> ranges;  // the marker's hidden characters (and hidden paragraph mark)
    std::string name;
    WORD view;
    WORD end;
    WORD generated;  // 1 for the upper-case form the rules write
    WORD removal;    // set when the writer is to cut it
};

struct Hotword {
    LONG start;   // visible index of the first character
    LONG length;  // visible characters
    std::string id;
    std::vector<SourceRange> ranges;  // the tag's hidden characters
    WORD generated;
    WORD removal;
};

struct HtmlTag {
    std::string text;
    LONG position;  // visible index at which the hidden run stood
};

// Note marks: kind 1 footnote begins, 2 annotation begins, 0 the note ends.
constexpr WORD kNoteEnd = 0, kNoteFootnote = 1, kNoteAnnotation = 2;
struct NoteMark {
    WORD kind;
    LONG position;  // raw index while pending, visible index in a built paragraph
    WORD number;    // from 1, per kind
    WORD translated;
};

// A picture, or an object with its result picture. Owns its two global memory blocks (a
// holder that takes one over sets the handle to null).
struct Picture {
    std::string className;  // empty for a plain picture or an object without a class
    HGLOBAL objectData;     // null for a plain picture
    DWORD objectSize;
    HGLOBAL metafileData;  // moveable, exactly sized
    DWORD metafileSize;
    LONG position;               // visible index of its placeholder character
    LONG goalWidth, goalHeight;  // picwgoal, pichgoal; 0 when absent
    SHORT width, height;         // picw, pich; 0 when absent
    SHORT scaleX, scaleY;        // picscalex, picscaley; 100 when absent

    Picture();
    ~Picture();
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

// Edits the experts queue on a paragraph for the marked-document writer.
struct NewHotword {
    LONG start;
    LONG length;
    std::string id;
    WORD author;    // 1 writes the author's lower-case form
    WORD suppress;  // 1 only blocks overlapping hotwords
};
struct NewMarker {
    WORD kind;  // 1 START, 2 END, 3 VIEW
    WORD author;
    std::string name;
};

struct Paragraph {
    Paragraph* next = nullptr;  // the following paragraph in the document's paragraph buffer
    WORD released = 0;
    SourceDocument* document = nullptr;
    LONG documentPosition = 0;  // of the first visible character, over the document from 1

    std::string text;           // the visible characters (c_str() is NUL-terminated)
    std::vector<WORD> formats;  // CharacterFormat flags, one per visible character
    std::vector<WORD> pointSizes;
    std::vector<WORD> fonts;
    std::vector<WORD> colours;
    std::vector<LONG> sourceOffsets;   // file offset of each character's first source byte
    std::vector<DWORD> sourceLengths;  // source bytes each character came from
    DWORD length = 0;                  // visible characters
    LONG listTextEnd = 0;              // visible index where the text after a list number begins

    WORD inTable = 0;
    WORD cellIndex = 0;  // 1 for the first cell of a row
    WORD cellCount = 0;
    std::vector<TableCell> cells;

    LONG inputPosition = 0;  // input position just after the paragraph's end
    std::string styleName;   // "Normal" when the style is not in the style sheet
    WORD alignment = kAlignLeft;
    std::vector<TabStop> tabs;
    std::string documentName;                  // "_" and the file name, or the last view's name
    StringListNode* enclosingNodes = nullptr;  // names of the open nodes, innermost first
    SHORT firstIndent = 0, leftIndent = 0, rightIndent = 0, spaceBefore = 0, spaceAfter = 0;
    LONG startPosition = 0;  // where a marker paragraph placed before this one is inserted
    LONG endPosition = 0;    // after the ending control word and its blank
    WORD endKind = kEndPar;

    std::vector<Marker> markers;                // the last one found first
    std::vector<Hotword> hotwords;              // in the order found
    std::map<LONG, NewHotword> queuedHotwords;  // by start; they never overlap one another
    std::vector<NewMarker> queuedMarkers;
    std::vector<Picture> pictures;  // in document order
    std::vector<HtmlTag> htmlTags;  // the last one found first
    std::vector<NoteMark> notes;    // in document order
    std::optional<std::string> background;
    std::vector<SourceRange> backgroundRanges;
    std::optional<std::string> frames;
    std::vector<SourceRange> framesRanges;

    Paragraph() = default;
    ~Paragraph();
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;
};

// Builds a paragraph from the document's work arrays at a paragraph end, parsing the markup of
// its hidden runs, and appends it to the document's paragraph buffer.
Paragraph* BuildParagraph(SourceDocument* document, WORD endKind);
