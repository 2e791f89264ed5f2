// The header tables of an RTF document: the style sheet, the font table and the colour table,
// read token by token into the source document's lists when the opening reader meets them, and
// the lookup of a colour's lowest index. Names are cut to the longest a table name keeps.
#include "engine/rtf_tables.h"

#include <string>

#include "engine/rtf_scan.h"
#include "platform/core/codepage.h"

namespace {

// Reads a table name up to ';' (read away, not kept) or up to a closing brace (read away, its
// offset in *closeAt; -1 otherwise), starting with first unless it is 0. At most 31 characters
// are kept; line ends are skipped, \'xx gives its byte, \{ \} \\ their character, nested groups
// are skipped and other control words ignored; a backslash before a NUL byte ends the name.
// Trailing blanks are cut.
std::string ReadTableName(BufferedStream* input, BYTE first, LONG* closeAt) {
    *closeAt = -1;
    std::string name;
    auto keep = [&](BYTE c) {
        if (name.size() < static_cast<size_t>(kMaxTableNameLength)) name += static_cast<char>(c);
    };
    bool ended = first == ';';
    if (!ended && first != 0) keep(first);
    RtfToken t;
    while (!ended) {
        switch (NextToken(input, &t)) {
            case kTokenEnd:
                ended = true;
                break;
            case kTokenCharacter:
                if (t.character == ';')
                    ended = true;
                else if (t.character != '\r' && t.character != '\n')
                    keep(t.character);
                break;
            case kTokenGroupOpen:
                SkipGroupBytes(input, 1);
                break;
            case kTokenGroupClose:
                *closeAt = t.offset;
                ended = true;
                break;
            case kTokenSymbol:
                if (t.character == '\'') {
                    if (t.hexValue > 0) keep(static_cast<BYTE>(t.hexValue));
                } else if (t.character == '{' || t.character == '}' || t.character == '\\') {
                    keep(t.character);
                } else if (t.character == 0) {
                    ended = true;
                }
                break;
            default:  // control words and \bin data
                break;
        }
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// A name that began with an escaped character: the escape's byte (an invalid \'xx gives 0xFF,
// a \'00 nothing) in front of the rest.
std::string ReadEscapedTableName(BufferedStream* input, const RtfToken& escape, LONG* closeAt) {
    BYTE first = escape.character == '\'' ? static_cast<BYTE>(escape.hexValue) : escape.character;
    std::string name = ReadTableName(input, 0, closeAt);
    if (first) name.insert(name.begin(), static_cast<char>(first));
    if (name.size() > static_cast<size_t>(kMaxTableNameLength)) name.resize(kMaxTableNameLength);
    return name;
}

}  // namespace

LONG ReadStyleSheet(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    bool inEntry = false, dropped = false, named = false;
    WORD number = 0;
    RtfToken t;
    // After an entry's name, the rest of the entry up to its closing brace.
    auto endEntry = [&](LONG closeAt) {
        if (closeAt < 0) SkipGroupBytes(input, 1);
        --depth;
        inEntry = false;
    };
    for (;;) {
        switch (NextToken(input, &t)) {
            case kTokenEnd:
                return -1;
            case kTokenGroupOpen:
                if (depth == 1) {
                    inEntry = true;
                    dropped = named = false;
                    number = 0;
                    ++depth;
                } else {
                    SkipGroupBytes(input, 1);  // a nested group inside an entry
                }
                break;
            case kTokenGroupClose:
                if (depth == 1) return t.offset;
                --depth;
                inEntry = false;
                break;
            case kTokenWord: {
                if (!inEntry) break;
                std::string_view name = t.Name();
                bool styleWord = name == "s" || name == "cs" || name == "ts" || name == "ds";
                if (styleWord && t.hasParameter && t.parameter >= 0 && t.parameter < 65535 &&
                    t.parameter > document->highestStyleNumber)
                    document->highestStyleNumber = static_cast<WORD>(t.parameter);
                if (name == "s")
                    number = ToWord(t.hasParameter ? t.parameter : 0);
                else if (styleWord)
                    dropped = true;
                break;
            }
            case kTokenSymbol: {
                if (!inEntry) break;
                if (t.character == '*') {
                    dropped = true;
                    break;
                }
                if (t.character != '\'' && t.character != '{' && t.character != '}' &&
                    t.character != '\\')
                    break;
                LONG closeAt = -1;
                std::string name = ReadEscapedTableName(input, t, &closeAt);
                if (!dropped && !named) document->styles.push_back({number, name});
                named = true;
                endEntry(closeAt);
                break;
            }
            case kTokenCharacter: {
                BYTE c = t.character;
                if (!inEntry || c == ' ' || c == '\r' || c == '\n' || named) break;
                LONG closeAt = -1;
                std::string name = ReadTableName(input, c, &closeAt);
                if (!dropped) document->styles.push_back({number, name});
                named = true;
                endEntry(closeAt);
                break;
            }
            case kTokenBinary:
                break;
        }
    }
}

LONG ReadColourTable(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    WORD red = 0, green = 0, blue = 0, index = 0;
    RtfToken t;
    for (;;) {
        switch (NextToken(input, &t)) {
            case kTokenEnd:
                return -1;
            case kTokenGroupOpen:
                ++depth;
                break;
            case kTokenGroupClose:
                if (--depth == 0) return t.offset;
                break;
            case kTokenCharacter:
                if (t.character == ';') {
                    document->colours.push_back({index++, red, green, blue});
                    red = green = blue = 0;
                }
                break;
            case kTokenWord:
                if (t.Name() == "red")
                    red = ToWord(t.parameter);
                else if (t.Name() == "green")
                    green = ToWord(t.parameter);
                else if (t.Name() == "blue")
                    blue = ToWord(t.parameter);
                break;
            default:
                break;
        }
    }
}

LONG ReadFontTable(SourceDocument* document) {
    BufferedStream* input = document->input;
    int depth = 1;
    long highest = -1;
    WORD number = 0, family = 0;
    bool arial = false;
    LONG tableEnd = -1;
    RtfToken t;
    // A name that ended at a closing brace closes its entry (or the table) there.
    auto closeGroup = [&](LONG closeAt) {
        if (closeAt >= 0 && --depth == 0) tableEnd = closeAt;
    };
    auto addFont = [&](std::string name) {
        document->fonts.push_back({std::move(name), number, family});
        const FontEntry& font = document->fonts.back();
        if (!arial && AnsiEqualNoCase(font.name, "Arial")) {
            arial = true;
            document->markerFont = font.number;
        }
        if (font.number > highest) highest = font.number;
        family = 0;
    };
    while (tableEnd < 0) {
        RtfTokenKind kind = NextToken(input, &t);
        if (kind == kTokenEnd) break;
        switch (kind) {
            case kTokenGroupOpen:
                if (depth == 1)
                    ++depth;
                else
                    SkipGroupBytes(input, 1);  // {\*\panose ...}, {\*\falt ...} before the name
                break;
            case kTokenGroupClose:
                closeGroup(t.offset);
                break;
            case kTokenWord: {
                static const char* const kFamilies[] = {"froman",  "fswiss", "fmodern",
                                                        "fscript", "fdecor", "ftech"};
                if (t.Name() == "f") number = ToWord(t.parameter);
                for (int k = 0; k < 6; ++k)
                    if (t.Name() == kFamilies[k]) family = static_cast<WORD>(k + 1);
                break;
            }
            case kTokenSymbol: {
                if (t.character != '\'' || t.hexValue <= 0) break;  // \* and other symbols
                LONG closeAt = -1;
                addFont(ReadEscapedTableName(input, t, &closeAt));
                closeGroup(closeAt);
                break;
            }
            case kTokenCharacter: {
                BYTE c = t.character;
                if (c == ' ' || c == '\r' || c == '\n' || c == ';') break;
                LONG closeAt = -1;
                std::string name = ReadTableName(input, c, &closeAt);
                if (family == 0 && name.find("Courier") != std::string::npos) family = 3;
                addFont(std::move(name));
                closeGroup(closeAt);
                break;
            }
            default:
                break;
        }
    }
    if (!arial) {
        document->markerFont = static_cast<WORD>(highest + 1);
        document->markerFontMissing = 1;
    } else {
        document->markerFontMissing = 0;
    }
    return tableEnd;
}

WORD LowestColourIndex(const SourceDocument* document, WORD r, WORD g, WORD b) {
    long best = -1;
    for (const ColourEntry& c : document->colours)
        if (c.red == r && c.green == g && c.blue == b && (best < 0 || c.index < best))
            best = c.index;
    return best < 0 ? 1 : static_cast<WORD>(best);
}
