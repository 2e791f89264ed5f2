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
    if (bytes.empty()) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    if (!block) return nullptr;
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
    std::vector<BYTE> bytes;  // grows geometrically

private:
    int high_ = -1;
};

void ReadBinary(BufferedStream* input, long count, std::vector<BYTE>* into) {
    for (; count > 0; --count) {
        BYTE c = ReadStreamChar(input);
        if (c == 0 && StreamEnded(input)) return;
        if (into) into->push_back(c);
    }
}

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

bool ReadPicture(SourceDocument* document, Picture* picture) {
    BufferedStream* input = document->input;
    bool metafile = false;
    HexCollector hex;
    *picture = Picture();
    for (;;) {
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) break;
            continue;
        }
        if (c == ' ' || c == '\r' || c == '\n') continue;
        if (c == '}') break;
        if (c == '{') {
            // A nested group ({\*\blipuid ...}, {\*\picprop ...}) holds no picture data.
            SkipGroupBytes(input, 1);
            continue;
        }
        if (c == '\\') {
            char word[kControlWordBufferSize];
            if (!ReadControlWord(input, word)) continue;
            if (EndedBySpace(input)) ReadStreamChar(input);
            ControlWord cw = ParseControlWord(word);
            if (cw.name.compare(0, 9, "wmetafile") == 0)
                metafile = true;
            else if (cw.name == "picwgoal" && cw.hasParameter)
                picture->goalWidth = cw.parameter;
            else if (cw.name == "pichgoal" && cw.hasParameter)
                picture->goalHeight = cw.parameter;
            else if (cw.name == "picw" && cw.hasParameter)
                picture->width = static_cast<SHORT>(cw.parameter);
            else if (cw.name == "pich" && cw.hasParameter)
                picture->height = static_cast<SHORT>(cw.parameter);
            else if (cw.name == "picscalex" && cw.hasParameter)
                picture->scaleX = static_cast<SHORT>(cw.parameter);
            else if (cw.name == "picscaley" && cw.hasParameter)
                picture->scaleY = static_cast<SHORT>(cw.parameter);
            else if (cw.name == "bin" && cw.hasParameter)
                ReadBinary(input, cw.parameter, metafile ? &hex.bytes : nullptr);
            continue;
        }
        if (metafile) hex.Add(c);
    }
    if (!metafile || hex.bytes.empty()) return false;
    picture->metafileData = ToGlobal(hex.bytes);
    if (!picture->metafileData) return false;
    picture->metafileSize = static_cast<DWORD>(hex.bytes.size());
    picture->position = static_cast<LONG>(document->work.size());  // raw index until built
    AddCharacter(document, kPicturePlaceholder, 0, 0);
    return true;
}

bool ReadObject(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    bool inData = false, inClass = false, havePicture = false;
    std::string className;
    HexCollector data;
    Picture picture;
    while (depth > 0) {
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) break;
            continue;
        }
        if (c == ' ' || c == '\r' || c == '\n') continue;
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            inData = inClass = false;
            --depth;
            continue;
        }
        if (c == '\\') {
            char word[kControlWordBufferSize];
            if (!ReadControlWord(input, word)) continue;
            if (EndedBySpace(input)) ReadStreamChar(input);
            ControlWord cw = ParseControlWord(word);
            if (cw.name == "objdata") {
                inData = true;
            } else if (cw.name == "objclass") {
                inClass = true;
            } else if (cw.name == "pict") {
                if (!havePicture) {
                    havePicture = ReadPicture(document, &picture);
                } else {
                    SkipGroupBytes(input, 1);  // one result picture per object
                }
                --depth;
            } else if (cw.name == "bin" && cw.hasParameter) {
                ReadBinary(input, cw.parameter, inData ? &data.bytes : nullptr);
            }
            continue;
        }
        if (inClass) {
            if (className.size() < 63) className += static_cast<char>(c);
        } else if (inData) {
            data.Add(c);
        }
    }
    if (!havePicture) return false;
    picture.className = className;
    picture.objectData = ToGlobal(data.bytes);
    picture.objectSize = picture.objectData ? static_cast<DWORD>(data.bytes.size()) : 0;
    document->pendingPictures.push_back(std::move(picture));
    return true;
}

BOOL ReadIgnorableDestination(SourceDocument* document) {
    BufferedStream* input = document->input;
    if (EndedBySpace(input)) ReadStreamChar(input);
    BYTE c = ReadStreamChar(input);
    while (c == '\r' || c == '\n' || c == ' ') c = ReadStreamChar(input);
    if (c == '\\') {
        char word[kControlWordBufferSize];
        if (ReadControlWord(input, word)) {
            ControlWord cw = ParseControlWord(word);
            if (cw.name == "fldinst") return ReadFieldInstruction(document);
            if (EndedBySpace(input)) ReadStreamChar(input);
            if (cw.name == "annotation") {
                WORD number = ++document->annotationCounter;
                document->pendingNotes.push_back(
                    {kNoteAnnotation, static_cast<LONG>(document->work.size()), number, 0});
                RegisterGroupEndCallback(document, NoteEndCallback, number);
                return 0;
            }
            if (cw.name == "footnote") {  // the form pandoc writes
                BeginFootnote(document);
                return 0;
            }
        }
    } else if (c == '{' || c == '}') {
        UnreadStreamChar(input, c);  // counted by the skip below
    }
    SkipRestOfGroup(document);
    return 0;
}

BOOL ReadFieldInstruction(SourceDocument* document) {
    BufferedStream* input = document->input;
    if (EndedBySpace(input)) ReadStreamChar(input);
    std::string instruction;
    int depth = 1;
    for (;;) {
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) break;
            continue;
        }
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (--depth == 0) break;
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        if (c == '\\') {
            char word[kControlWordBufferSize];
            if (ReadControlWord(input, word)) {
                if (EndedBySpace(input)) ReadStreamChar(input);
                ControlWord cw = ParseControlWord(word);
                if (cw.name == "bin" && cw.hasParameter) ReadBinary(input, cw.parameter, nullptr);
                continue;
            }
            if (word[0] == '\\' || word[0] == '{' || word[0] == '}')
                c = static_cast<BYTE>(word[0]);
            else
                continue;
        }
        if (instruction.size() < 255) instruction += static_cast<char>(c);
    }
    size_t first = instruction.find_first_not_of(" \t");
    std::string text = first == std::string::npos ? std::string() : instruction.substr(first);
    if (StartsWithNoCase(text, "symbol ")) {
        document->pendingSymbol = static_cast<LONG>(document->work.size());
        AddCharacter(document, '*', 0, 1);
    }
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

void NoteEndCallback(SourceDocument* document, WORD number) {
    document->pendingNotes.push_back(
        {kNoteEnd, static_cast<LONG>(document->work.size()), number, 0});
}

void ListTextEndCallback(SourceDocument* document, WORD) {
    document->listTextEnd = static_cast<LONG>(document->work.size());
}
