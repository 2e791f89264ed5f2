// The source document: a pull reader over a Word document saved as RTF. OpenSourceDocument reads
// the header (style sheet, font table, colour table) and stops at the start of the body; each
// ReadParagraph then reads up to the next paragraph end and hands out one Paragraph record
// (engine/paragraph.h) with the visible text, per-character formats, point sizes, fonts, colours
// and source ranges, and the markers, hotword tags, pictures and notes found in it. The reader
// follows a subset of RTF: it keeps a stack of group states, skips headers, footers and unknown
// destinations, and ignores other control words. The same record carries the state of the
// marked-document writer (engine/writer.h), which copies the source behind the reader.
//
// Reading a whole file:
//
//     RuleContext* context = CreateRuleContext();
//     SourceDocument* document = OpenSourceDocument(context, "C:\\DOCS\\GUIDE.RTF", nullptr,
//                                                   nullptr, nullptr, nullptr, nullptr,
//                                                   nullptr, nullptr);
//     if (!document) { /* GetRuleErrorText(context, nullptr, 0) says why */ }
//     Paragraph* paragraph = nullptr;
//     BOOL ok = TRUE;
//     while ((ok = ReadParagraph(document, &paragraph)) && paragraph) {
//         ... paragraph->text, paragraph->formats[i], paragraph->markers ...
//         ... with a marked copy, edits go in before the release (engine/writer.h):
//             AddStartMarker(paragraph, "Intro", 0, 1); AddHotword(paragraph, 0, 4, "id", 0, 0);
//         ReleaseParagraph(document, paragraph);  // exactly once; it may be freed at once
//     }
//     // ok == FALSE: the file is damaged or could not be read; the context holds the message.
//     CloseSourceDocument(document, TRUE);  // also after a failure
//     DestroyRuleContext(context);
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/context/rule_context.h"
#include "engine/context/string_list.h"
#include "engine/paragraph.h"
#include "engine/stream.h"
#include "platform/core/wintypes.h"

// Messages of the reader (code 128 in the context).
constexpr const char* kErrorCantOpenSource = "Couldn't open the source document.";
constexpr const char* kErrorParsingSource = "Error parsing the source document.";
constexpr const char* kErrorUnexpectedEnd = "Unexpected end of file.";
constexpr const char* kErrorReadingSource = "Error reading the source document.";
constexpr const char* kErrorWritingLogs = "Error writing the export list or the logs.";
constexpr const char* kErrorCantCreateCopy = "Couldn't create the marked document.";
constexpr const char* kErrorCopyIsSource =
    "The marked document can't be written over the source document.";

constexpr const char* kMarkerStyleName = "zQVMarkerStyle";
constexpr int kMaxTableNameLength = 31;  // style and font names are cut here
// Groups a document may nest; a deeper one is refused as damaged rather than misread.
constexpr DWORD kMaxGroupDepth = 10000;
constexpr int kMaxTabStops = 64;

// Callbacks the structure expert hands in, stored and passed on unread.
using SourceDocumentCallback = void (*)();

struct StyleEntry {
    WORD number;
    std::string name;
};
struct FontEntry {
    std::string name;
    WORD number;
    WORD family;  // 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech, 0 none
};
struct ColourEntry {
    WORD index;
    WORD red, green, blue;
};

// The current character and paragraph state, saved and restored by groups.
struct CharacterState {
    WORD formats;
    WORD style;
    WORD alignment;
    WORD pointSize;
    WORD font;
    WORD colour;
    SHORT firstIndent, leftIndent, rightIndent, spaceBefore, spaceAfter;
};

using GroupEndFunction = void (*)(SourceDocument* document, WORD value);
struct GroupEndCallback {
    GroupEndFunction function;
    WORD value;
};

struct GroupState {
    CharacterState state;
    WORD characterSet;
    WORD unicodeSkip;                         // \ucN: fallback characters after each \uN
    std::vector<GroupEndCallback> callbacks;  // called newest first
    std::vector<TabStop> tabs;
};

// One collected character of the paragraph being read, hidden ones included.
struct RawCharacter {
    BYTE character;
    WORD format;
    WORD pointSize;
    WORD font;
    WORD colour;
    LONG offset;
    DWORD length;
};

// A node the structure expert opened and has not closed yet.
struct OpenNodeEntry {
    WORD level;
    std::string name;
    WORD view;
};
constexpr int kMaxExportDepth = 32;  // levels the export-depth stack holds

struct SourceDocument {
    WORD forcedFlush = 0;
    RuleContext* context = nullptr;
    BufferedStream* input = nullptr;
    LONG documentSize = 0;
    BufferedStream* markedCopy = nullptr;
    WORD separatorPending = 0;
    DWORD depth = 0;  // open braces, the document's outer group counted

    std::vector<StyleEntry> styles;
    WORD markerStyle = 0;
    WORD markerStyleAdded = 0;
    LONG styleSheetEnd = -1;      // offset of the style sheet's closing brace; -1 without one
    WORD highestStyleNumber = 0;  // over every kind of style (\s, \cs, \ts, \ds)
    std::vector<FontEntry> fonts;
    WORD markerFont = 0;
    WORD markerFontMissing = 0;
    LONG fontTableEnd = -1;  // offset of the font table's closing brace; -1 without one
    std::vector<ColourEntry> colours;
    LONG colourTableEnd = -1;         // offset of the colour table's closing brace; -1 without one
    LONG bodyStart = 0;               // where the body begins
    WORD generatedHotwordColour = 1;  // (128,128,0)
    WORD generatedMarkerColour = 1;   // (128,0,128)
    WORD authorColour = 1;            // (0,0,255)
    WORD defaultFont = 0;
    WORD characterSet = 0;
    WORD unicodeSkip = 1;

    CharacterState state{};
    std::vector<GroupState> groups;
    std::vector<Picture> pendingPictures;
    std::vector<NoteMark> pendingNotes;

    FILE* exportList = nullptr;
    FILE* nodeLog = nullptr;
    FILE* linkLog = nullptr;
    SourceDocumentCallback nodeCallback = nullptr;
    SourceDocumentCallback linkCallback = nullptr;
    LPVOID callbackData = nullptr;

    WORD footnoteCounter = 0;
    WORD annotationCounter = 0;
    LONG nextDocumentPosition = 1;

    std::vector<RawCharacter> work;  // the paragraph being read
    LONG listTextEnd = -1;           // raw index where list text ended; -1 when none
    LONG lastGroupStart = 0;
    LONG pendingSymbol = -1;  // raw index of a SYMBOL placeholder awaiting its range

    WORD pendingTabKind = 0;
    std::vector<TabStop> tabs;

    WORD paragraphMark = 0;
    LONG paragraphMarkOffset = 0;
    DWORD paragraphMarkLength = 0;
    WORD paragraphMarkFormat = 0;

    WORD inTable = 0;
    WORD cellIndex = 0;
    std::vector<TableCell> cells;
    WORD pendingBorders = 0;
    SHORT pendingShading = -1;
    WORD pendingBackground = 0;
    WORD pendingForeground = 0;

    LONG startPosition = 0;
    LONG endPosition = 0;
    std::string documentName;
    StringListNode* openNodes = nullptr;  // changed only through the open-node calls below
    std::unordered_map<std::string, int> openNodeCounts;  // of its names, by upper-case form

    // The structure expert's state for this document.
    DWORD autoNumber = 0;                  // numbering restarts in every document
    std::vector<OpenNodeEntry> nodeStack;  // the nodes the expert opened, newest last
    WORD exportDepths[kMaxExportDepth] = {};
    WORD exportDepthCount = 0;
    WORD smallCapsToUpper = 1;

    Paragraph* bufferHead = nullptr;
    Paragraph* bufferTail = nullptr;
    LONG copiedUpTo = 0;
    Paragraph* lastHandedOut = nullptr;  // by ApiReadParagraph
    Paragraph* nextToHandOut = nullptr;  // successor of a handed-out paragraph already freed
    WORD viewRemoved = 0;
    BOOL failed = FALSE;           // a write failed: nothing more is written
    LPCSTR readFailure = nullptr;  // the message of a failed read: no read succeeds after it

    SourceDocument() = default;
    ~SourceDocument();
    SourceDocument(const SourceDocument&) = delete;
    SourceDocument& operator=(const SourceDocument&) = delete;
};

// A new document positioned at the start of its body, or null with the context's message set.
// A marked copy that is the source file itself, under any name or link, is refused.
// Every path but the source may be null or empty.
SourceDocument* OpenSourceDocument(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                                   LPCSTR exportListPath, LPCSTR nodeLogPath, LPCSTR linkLogPath,
                                   SourceDocumentCallback nodeCallback,
                                   SourceDocumentCallback linkCallback, LPVOID callbackData);
// 1 and the next paragraph (appended to the paragraph buffer); 1 and null at the end of the
// document; 0 on failure, the message in the context.
BOOL ReadParagraph(SourceDocument* document, Paragraph** paragraph);
// Marks the paragraph done; released paragraphs at the head of the buffer are written to the
// marked copy (when there is one) and freed. 0 after a failed write.
BOOL ReleaseParagraph(SourceDocument* document, Paragraph* paragraph);
// Releases whatever is still buffered, with copyRest copies the rest of the source into the
// marked copy, closes every file and frees the document. 1 when every write succeeded.
BOOL CloseSourceDocument(SourceDocument* document, BOOL copyRest);

// The open-node list (newest first) and its index, so that asking whether a name is open never
// searches the list: names compare without regard to case, and two names the list takes for the
// same have the same upper-case form.
void PushOpenNode(SourceDocument* document, LPCSTR name);
// Takes out the newest entry of the name, when there is one.
void RemoveOpenNode(SourceDocument* document, LPCSTR name);
void ClearOpenNodes(SourceDocument* document);
bool HasOpenNode(const SourceDocument* document, LPCSTR name);

// Group states (used by the picture, field and note readers).
void PushGroupState(SourceDocument* document);
void PopGroupState(SourceDocument* document);
// Attaches a callback to the innermost open group; nothing when no group is open.
void RegisterGroupEndCallback(SourceDocument* document, GroupEndFunction function, WORD value);
// Adds one character to the paragraph being read, with the current state.
void AddCharacter(SourceDocument* document, BYTE character, LONG offset, DWORD length);
// Reads away the rest of the current group (its closing brace included), escapes taken as
// escapes and \binN data skipped; pops its group state and lowers the depth.
void SkipRestOfGroup(SourceDocument* document);
