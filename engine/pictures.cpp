// Pictures, embedded objects, field instructions, footnotes, annotations and list text: the RTF
// groups of a paragraph that are not plain text. Picture and object bytes are collected in a
// growing buffer and handed over in exactly sized moveable global memory.
#include "engine/pictures.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/rtf_scan.h"
#include "platform/kernel/memory.h"

namespace {

// A copy of the bytes in a new moveable block; null when the block cannot be had.
HGLOBAL ToGlobal(const std::vector<BYTE>& bytes) {
    // An empty vector returns before any allocation, so an object without data gets a null handle,
    // which ReadObject pairs with size 0.
    if (bytes.empty()) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    if (!block) return nullptr;
    // A moveable block is only a handle until it is locked. If the lock fails, the block is freed
    // here, because the caller sees just null and could not release it.
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Hexadecimal digit pairs, first digit the high half; other characters do not break a pair.
class HexCollector {
public:
    // For example '4', a line end and 'd': 4 waits in high_, the line end returns early, and 'd'
    // appends 4 * 16 + 13 = 77.
    void Add(BYTE c) {
        int digit = HexDigit(c);
        if (digit < 0) return;
        if (high_ < 0) {
            high_ = digit;
        } else {
            bytes.push_back(static_cast<BYTE>(high_ * 16 + digit));
            high_ = -1;
        }
    }
    // Public because the readers pass its address to NextToken, so that binary data lands in the
    // same buffer as the decoded hex digits.
    std::vector<BYTE> bytes;  // grows geometrically

private:
    // -1 means no first digit is waiting. A lone digit left over at the end of the data is
    // dropped.
    int high_ = -1;
};

// Only text is folded to lower case, so prefix must be given in lower case: "ask " matches "ASK
// name", but "ASK " would match nothing.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

// Consumes the group's closing brace but leaves document->depth and the saved group states alone.
// The caller has to account for the closed group itself.
bool ReadPicture(SourceDocument* document, Picture* picture) {
    BufferedStream* input = document->input;
    bool metafile = false;
    HexCollector hex;
    *picture = Picture();
    RtfToken t;
    for (bool ended = false; !ended;) {
        // The buffer is offered only once \wmetafile has been seen, so binary data of a picture in
        // another format is not collected.
        switch (NextToken(input, &t, metafile ? &hex.bytes : nullptr)) {
            case kTokenEnd:
            case kTokenGroupClose:
                ended = true;
                break;
            case kTokenGroupOpen:
                // A nested group ({\*\blipuid ...}, {\*\picprop ...}) holds no picture data.
                SkipGroupBytes(input, 1);
                break;
            case kTokenCharacter:
                if (metafile) hex.Add(t.character);
                break;
            case kTokenWord: {
                std::string_view name = t.Name();
                // A prefix match, tested before hasParameter, so the word switches collection on
                // with or without a number. The size words below count only with a parameter.
                if (name.compare(0, 9, "wmetafile") == 0)
                    metafile = true;
                else if (!t.hasParameter)
                    break;
                else if (name == "picwgoal")
                    picture->goalWidth = t.parameter;
                else if (name == "pichgoal")
                    picture->goalHeight = t.parameter;
                else if (name == "picw")
                    picture->width = static_cast<SHORT>(t.parameter);
                else if (name == "pich")
                    picture->height = static_cast<SHORT>(t.parameter);
                else if (name == "picscalex")
                    picture->scaleX = static_cast<SHORT>(t.parameter);
                else if (name == "picscaley")
                    picture->scaleY = static_cast<SHORT>(t.parameter);
                break;
            }
            default:  // symbols (\'xx is no picture data) and \bin data, collected above
                break;
        }
    }
    // Nothing has been added to the work array at this point, so a picture without metafile data
    // leaves no mark in the text.
    if (!metafile || hex.bytes.empty()) return false;
    picture->metafileData = ToGlobal(hex.bytes);
    if (!picture->metafileData) return false;
    picture->metafileSize = static_cast<DWORD>(hex.bytes.size());
    // Taken before the placeholder is added, so it is the placeholder's own index: with 5
    // characters already read it is 5.
    picture->position = static_cast<LONG>(document->work.size());  // raw index until built
    // The source range is still unknown here. DispatchWord writes it into the last work character
    // after this returns.
    AddCharacter(document, kPicturePlaceholder, 0, 0);
    return true;
}

// Keeps its own depth, starting at 1 for the object's brace already read. Other text in the group
// is not added to the paragraph, so the placeholder is the object's one character there.
bool ReadObject(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    bool inData = false, inClass = false, havePicture = false;
    std::string className;
    HexCollector data;
    Picture picture;
    RtfToken t;
    while (depth > 0) {
        RtfTokenKind kind = NextToken(input, &t, inData ? &data.bytes : nullptr);
        if (kind == kTokenEnd) break;
        switch (kind) {
            case kTokenGroupOpen:
                ++depth;
                break;
            case kTokenGroupClose:
                // Data and class name each end with the first closing brace after their word.
                inData = inClass = false;
                --depth;
                break;
            case kTokenWord:
                if (t.Name() == "objdata") {
                    inData = true;
                } else if (t.Name() == "objclass") {
                    inClass = true;
                } else if (t.Name() == "pict") {
                    // ReadPicture resets the result on entry, so when one \pict yields nothing the
                    // next one in the object is tried.
                    if (!havePicture)
                        havePicture = ReadPicture(document, &picture);
                    else
                        SkipGroupBytes(input, 1);  // one result picture per object
                    // Either branch has consumed the picture group's closing brace, which this
                    // loop therefore never sees. Without this step the loop would read on past the
                    // object's end.
                    --depth;
                }
                break;
            case kTokenCharacter: {
                BYTE c = t.character;
                // Blanks and line ends are dropped from the class name as well as from the data.
                if (c == ' ' || c == '\r' || c == '\n') break;
                if (inClass) {
                    if (className.size() < 63) className += static_cast<char>(c);
                } else if (inData) {
                    data.Add(c);
                }
                break;
            }
            default:
                break;
        }
    }
    // An object without a usable result picture leaves neither a placeholder nor a record, and the
    // data collected for it is discarded.
    if (!havePicture) return false;
    picture.className = className;
    picture.objectData = ToGlobal(data.bytes);
    // The size follows the handle: when the block could not be had it is 0, and the object is
    // still kept for its picture.
    picture.objectSize = picture.objectData ? static_cast<DWORD>(data.bytes.size()) : 0;
    document->pendingPictures.push_back(std::move(picture));
    return true;
}

BOOL ReadIgnorableDestination(SourceDocument* document) {
    BufferedStream* input = document->input;
    RtfToken t;
    RtfTokenKind kind = NextToken(input, &t);
    // Blanks and line ends may stand between the \* and the destination's name.
    while (kind == kTokenCharacter &&
           (t.character == '\r' || t.character == '\n' || t.character == ' '))
        kind = NextToken(input, &t);
    if (kind == kTokenWord) {
        if (t.Name() == "fldinst") return ReadFieldInstruction(document);
        if (t.Name() == "annotation") {
            // Incremented before use, so the first annotation is number 1. Returning 0 lets
            // ReadParagraph read the annotation's text inline.
            WORD number = ++document->annotationCounter;
            document->pendingNotes.push_back(
                {kNoteAnnotation, static_cast<LONG>(document->work.size()), number, 0});
            RegisterGroupEndCallback(document, NoteEndCallback, number);
            return 0;
        }
        if (t.Name() == "footnote") {  // the form pandoc writes
            BeginFootnote(document);
            return 0;
        }
    } else if (kind == kTokenGroupOpen || kind == kTokenGroupClose) {
        // The brace was read only to look at it. Put back, it is counted by SkipRestOfGroup, which
        // then stops at the right closing brace.
        UnreadStreamChar(input, kind == kTokenGroupOpen ? '{' : '}');  // counted by the skip
    }
    SkipRestOfGroup(document);
    return 0;
}

// Gathers the instruction across nested groups, ignoring control words, and closes the group
// itself. Escaped backslashes and braces count as text.
BOOL ReadFieldInstruction(SourceDocument* document) {
    BufferedStream* input = document->input;
    std::string instruction;
    int depth = 1;
    RtfToken t;
    while (depth > 0) {
        RtfTokenKind kind = NextToken(input, &t);
        if (kind == kTokenEnd) break;
        BYTE c = 0;
        if (kind == kTokenGroupOpen) {
            ++depth;
        } else if (kind == kTokenGroupClose) {
            --depth;
        } else if (kind == kTokenCharacter && t.character != '\r' && t.character != '\n') {
            c = t.character;
        } else if (kind == kTokenSymbol &&
                   (t.character == '\\' || t.character == '{' || t.character == '}')) {
            c = t.character;
        }
        // Beyond 255 characters the text is dropped but still read, so that the group's end is
        // found.
        if (c && instruction.size() < 255) instruction += static_cast<char>(c);
    }
    size_t first = instruction.find_first_not_of(" \t");
    std::string text = first == std::string::npos ? std::string() : instruction.substr(first);
    if (StartsWithNoCase(text, "symbol ")) {
        // Remembers the asterisk's index. ReadParagraph gives it its real source range at the next
        // closing brace it meets.
        document->pendingSymbol = static_cast<LONG>(document->work.size());
        AddCharacter(document, '*', 0, 1);
    }
    // The loop has consumed the closing brace, so the group's state and depth are undone here and
    // not by ReadParagraph.
    PopGroupState(document);
    if (document->depth > 0) --document->depth;
    return StartsWithNoCase(text, "ask ") ? 1 : 0;
}

void BeginFootnote(SourceDocument* document) {
    WORD number = ++document->footnoteCounter;
    document->pendingNotes.push_back(
        {kNoteFootnote, static_cast<LONG>(document->work.size()), number, 0});
    RegisterGroupEndCallback(document, NoteEndCallback, number);
}

void BeginListText(SourceDocument* document) {
    RegisterGroupEndCallback(document, ListTextEndCallback, 0);
}

// Runs from PopGroupState. A note that began at index 10 and added 4 characters gets its end mark
// at 14, one past its last character.
void NoteEndCallback(SourceDocument* document, WORD number) {
    document->pendingNotes.push_back(
        {kNoteEnd, static_cast<LONG>(document->work.size()), number, 0});
}

void ListTextEndCallback(SourceDocument* document, WORD) {
    // After a list text of "1." and a tab at the start of a paragraph this is 3, the index of the
    // first character behind it.
    document->listTextEnd = static_cast<LONG>(document->work.size());
}
