// The header tables of an RTF document: the style sheet, the font table and the colour table,
// read into the source document's lists when the opening reader meets them, and the lookup of a
// colour's lowest index. Names are cut to the longest a table name keeps.
#include "engine/rtf_tables.h"

#include <string>

#include "engine/rtf_scan.h"
#include "platform/core/codepage.h"

namespace {

// Reads a table name up to ';' (not kept), at most 31 characters kept; line ends skipped, \'xx
// giving its byte, nested groups skipped, other control words ignored. Stops in front of a '}'.
std::string ReadTableName(BufferedStream* input, BYTE first) {
    std::string name;
    auto keep = [&](BYTE c) {
        if (name.size() < static_cast<size_t>(kMaxTableNameLength)) name += static_cast<char>(c);
    };
    BYTE c = first;
    for (;;) {
        if (c == 0 && StreamEnded(input)) break;
        if (c == ';') break;
        if (c == '}') {
            UnreadStreamChar(input, c);
            break;
        }
        if (c == '{') {
            SkipGroupBytes(input, 1);
        } else if (c == '\\') {
            char word[kControlWordBufferSize];
            if (ReadControlWord(input, word)) {
                ControlWord cw = ParseControlWord(word);
                if (EndedBySpace(input)) ReadStreamChar(input);
                if (cw.name == "bin" && cw.hasParameter) SkipBytes(input, cw.parameter);
            } else if (word[0] == '\'') {
                int value = HexByte(word + 1);
                if (value > 0) keep(static_cast<BYTE>(value));
            } else if (word[0] == '{' || word[0] == '}' || word[0] == '\\') {
                keep(static_cast<BYTE>(word[0]));
            } else if (word[0] == 0) {
                break;
            }
        } else if (c != '\r' && c != '\n' && c != 0) {
            keep(c);
        }
        c = ReadStreamChar(input);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

void ReadStyleSheet(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    bool inEntry = false, dropped = false, named = false;
    WORD number = 0;
    for (;;) {
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) return;
            continue;
        }
        if (c == '{') {
            if (depth == 1) {
                inEntry = true;
                dropped = named = false;
                number = 0;
                ++depth;
            } else {
                SkipGroupBytes(input, 1);  // a nested group inside an entry
            }
            continue;
        }
        if (c == '}') {
            if (depth == 1) {
                UnreadStreamChar(input, c);
                return;
            }
            --depth;
            inEntry = false;
            continue;
        }
        if (!inEntry || c == ' ' || c == '\r' || c == '\n') continue;
        if (c == '\\') {
            char word[kControlWordBufferSize];
            if (ReadControlWord(input, word)) {
                ControlWord cw = ParseControlWord(word);
                if (EndedBySpace(input)) ReadStreamChar(input);
                bool styleWord =
                    cw.name == "s" || cw.name == "cs" || cw.name == "ts" || cw.name == "ds";
                if (styleWord && cw.hasParameter && cw.parameter >= 0 && cw.parameter < 65535 &&
                    cw.parameter > document->highestStyleNumber)
                    document->highestStyleNumber = static_cast<WORD>(cw.parameter);
                if (cw.name == "s")
                    number = ToWord(cw.hasParameter ? cw.parameter : 0);
                else if (styleWord)
                    dropped = true;
                else if (cw.name == "bin" && cw.hasParameter)
                    SkipBytes(input, cw.parameter);
                continue;
            }
            if (word[0] == '*') {
                dropped = true;
                continue;
            }
            if (word[0] != '\'' && word[0] != '{' && word[0] != '}' && word[0] != '\\') continue;
            // An escaped character starts the name: hand it over as the first byte.
            BYTE first =
                word[0] == '\'' ? static_cast<BYTE>(HexByte(word + 1)) : static_cast<BYTE>(word[0]);
            std::string name = ReadTableName(input, 0);
            if (first) name.insert(name.begin(), static_cast<char>(first));
            if (name.size() > static_cast<size_t>(kMaxTableNameLength))
                name.resize(kMaxTableNameLength);
            if (!dropped && !named) document->styles.push_back({number, name});
            named = true;
            SkipGroupBytes(input, 1);
            --depth;
            inEntry = false;
            continue;
        }
        if (named) continue;
        std::string name = ReadTableName(input, c);
        if (!dropped) document->styles.push_back({number, name});
        named = true;
        SkipGroupBytes(input, 1);  // the rest of the entry, its closing brace included
        --depth;
        inEntry = false;
    }
}

void ReadColourTable(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    WORD red = 0, green = 0, blue = 0, index = 0;
    for (;;) {
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) return;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                UnreadStreamChar(input, c);
                return;
            }
        } else if (c == ';') {
            document->colours.push_back({index++, red, green, blue});
            red = green = blue = 0;
        } else if (c == '\\') {
            char word[kControlWordBufferSize];
            if (!ReadControlWord(input, word)) continue;
            ControlWord cw = ParseControlWord(word);
            if (cw.name == "red")
                red = ToWord(cw.parameter);
            else if (cw.name == "green")
                green = ToWord(cw.parameter);
            else if (cw.name == "blue")
                blue = ToWord(cw.parameter);
        }
    }
}

void ReadFontTable(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    long highest = -1;
    WORD number = 0, family = 0;
    bool arial = false;
    for (;;) {
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) break;
            continue;
        }
        if (c == '{') {
            if (depth == 1)
                ++depth;
            else
                SkipGroupBytes(input, 1);  // {\*\panose ...}, {\*\falt ...} before the name
            continue;
        }
        if (c == '}') {
            if (--depth == 0) {
                UnreadStreamChar(input, c);
                break;
            }
            continue;
        }
        if (c == ' ' || c == '\r' || c == '\n' || c == ';') continue;
        BYTE first = c;
        if (c == '\\') {
            char word[kControlWordBufferSize];
            if (ReadControlWord(input, word)) {
                ControlWord cw = ParseControlWord(word);
                if (EndedBySpace(input)) ReadStreamChar(input);
                static const char* const kFamilies[] = {"froman",  "fswiss", "fmodern",
                                                        "fscript", "fdecor", "ftech"};
                if (cw.name == "f")
                    number = ToWord(cw.parameter);
                else if (cw.name == "bin" && cw.hasParameter)
                    SkipBytes(input, cw.parameter);
                for (int k = 0; k < 6; ++k)
                    if (cw.name == kFamilies[k]) family = static_cast<WORD>(k + 1);
                continue;
            }
            if (word[0] != '\'') continue;  // \* and other symbols
            int value = HexByte(word + 1);
            if (value <= 0) continue;
            first = static_cast<BYTE>(value);
            std::string name = ReadTableName(input, 0);
            name.insert(name.begin(), static_cast<char>(first));
            if (name.size() > static_cast<size_t>(kMaxTableNameLength))
                name.resize(kMaxTableNameLength);
            document->fonts.push_back({name, number, family});
        } else {
            std::string name = ReadTableName(input, first);
            if (family == 0 && name.find("Courier") != std::string::npos) family = 3;
            document->fonts.push_back({name, number, family});
        }
        const FontEntry& font = document->fonts.back();
        if (!arial && AnsiEqualNoCase(font.name, "Arial")) {
            arial = true;
            document->markerFont = font.number;
        }
        if (font.number > highest) highest = font.number;
        family = 0;
    }
    if (!arial) {
        document->markerFont = static_cast<WORD>(highest + 1);
        document->markerFontMissing = 1;
    } else {
        document->markerFontMissing = 0;
    }
}

WORD LowestColourIndex(const SourceDocument* document, WORD r, WORD g, WORD b) {
    long best = -1;
    for (const ColourEntry& c : document->colours)
        if (c.red == r && c.green == g && c.blue == b && (best < 0 || c.index < best))
            best = c.index;
    return best < 0 ? 1 : static_cast<WORD>(best);
}
