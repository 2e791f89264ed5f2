// The RTF tokenizer that every reader of RTF uses (the opening and paragraph readers, the header
// tables, the pictures, objects, fields and notes): NextToken splits the input into characters,
// group braces, control words with their parameter, control symbols and \binN data, so that no
// reader scans bytes of its own. Also the skipping of groups, hexadecimal digits and the
// clamping of parameters into 16-bit fields.
#pragma once

#include <string_view>
#include <vector>

#include "engine/paragraph.h"
#include "engine/stream.h"

// The letters of a control word's name that are kept; the rest of a longer name is read away.
constexpr int kMaxControlWordName = 126;
// NUL bytes in a row that a document may hold between two tokens: no writer of RTF puts any
// there, and a longer run (an endless source of them) reads as a damaged document.
constexpr long kMaxNulRun = 65536;

enum RtfTokenKind : BYTE {
    kTokenEnd,        // the end of the input, a read failure or a damaged input (see below)
    kTokenCharacter,  // one byte of text: anything but a brace, a backslash or a NUL byte
    kTokenGroupOpen,
    kTokenGroupClose,
    kTokenWord,    // a control word, its optional parameter and the blank that ends it
    kTokenSymbol,  // a backslash and one other character; \'xx with its two hexadecimal digits
    kTokenBinary,  // \binN with a parameter, its blank and its N bytes of data
};

struct RtfToken {
    RtfTokenKind kind;
    LONG offset;        // input position of the token's first byte
    BYTE character;     // kTokenCharacter: the byte; kTokenSymbol: the character after '\'
    int hexValue;       // kTokenSymbol \': the byte of the two digits; -1 when not both hex
    bool hasParameter;  // kTokenWord
    long parameter;     // kTokenWord: 0 when absent; kTokenBinary: the byte count
    int nameLength;
    char name[kMaxControlWordName + 1];  // kTokenWord: the letters, lower-cased, NUL-ended

    std::string_view Name() const { return {name, static_cast<size_t>(nameLength)}; }
    bool IsWord(std::string_view word) const { return kind == kTokenWord && Name() == word; }
};

// The slow path of NextToken: everything but a plain character waiting in the buffer.
RtfTokenKind ReadToken(BufferedStream* input, RtfToken* token, std::vector<BYTE>* binaryData);

// Reads the next token into *token and answers its kind. NUL bytes between tokens are passed
// over; more than kMaxNulRun of them in a row mark the input damaged, and from then on every
// call answers kTokenEnd (StreamDamaged tells it from the end of the file). A control word's
// parameter is an optional minus sign and digits (a minus sign without digits is read away);
// values from 100000000 up stop growing. A backslash before the end of the input is the end.
// The data of \binN goes to *binaryData when given (appended), else it is read away.
inline RtfTokenKind NextToken(BufferedStream* input, RtfToken* token,
                              std::vector<BYTE>* binaryData = nullptr) {
    if (!input->pushedBack && input->bufferPosition < input->bufferFill) {
        BYTE c = input->buffer[input->bufferPosition];
        if (c != '\\' && c != '{' && c != '}' && c != 0) {
            ++input->bufferPosition;
            token->offset = input->filePosition++;
            token->character = c;
            return token->kind = kTokenCharacter;
        }
    }
    return ReadToken(input, token, binaryData);
}

// 1 when the tokenizer gave up on a run of NUL bytes.
inline BOOL StreamDamaged(const BufferedStream* input) {
    return input->damaged;
}

// The value of one hexadecimal digit, -1 for anything else.
inline int HexDigit(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads until the group that is depth levels deep closes (its closing brace consumed), or to the
// end of the input.
void SkipGroupBytes(BufferedStream* input, int depth);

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
