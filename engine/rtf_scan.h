// Small scanning helpers shared by the RTF reader and the readers of pictures, objects and
// fields: splitting a control word into its name and parameter, character escapes, and skipping
// groups and binary data.
#pragma once

#include <string>

#include "engine/paragraph.h"
#include "engine/stream.h"

struct ControlWord {
    std::string name;  // the letters, lower-cased
    bool hasParameter;
    long parameter;  // 0 when absent
};

ControlWord ParseControlWord(const char* word);
// The byte of two hexadecimal digits, -1 when they are not both hexadecimal.
int HexByte(const char* digits);
// The value of one hexadecimal digit, -1 for anything else.
int HexDigit(BYTE c);
// Reads until the group that is depth levels deep closes (its closing brace consumed). Escaped
// braces and backslashes are not counted; the data of \binN is skipped unread.
void SkipGroupBytes(BufferedStream* input, int depth);
// Reads count bytes away (binary data); stops at the end of the file.
void SkipBytes(BufferedStream* input, long count);

// A control word's parameter clamped into a 16-bit field.
inline SHORT ToShort(long value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<SHORT>(value);
}
inline WORD ToWord(long value) {
    if (value < 0) return 0;
    if (value > 65535) return 65535;
    return static_cast<WORD>(value);
}

constexpr WORD kUnderlineFlags = CharacterFormat::Underline | CharacterFormat::DoubleUnderline |
                                 CharacterFormat::DottedUnderline;
