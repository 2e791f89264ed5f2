// The RTF tokenizer's slow path (braces, backslashes, NUL runs, buffer refills) and the group
// skipping built on it.
#include "engine/rtf_scan.h"

namespace {

bool IsLetter(BYTE c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(BYTE c) {
    return c >= '0' && c <= '9';
}

// Reads a control word whose first letter is c; the character after it is the next one read.
void ReadWord(BufferedStream* input, RtfToken* token, BYTE c) {
    int length = 0;
    while (IsLetter(c)) {
        if (length < kMaxControlWordName)
            token->name[length++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        c = ReadStreamChar(input);
    }
    token->name[length] = 0;
    token->nameLength = length;
    bool negative = c == '-';
    if (negative) c = ReadStreamChar(input);
    long value = 0;
    token->hasParameter = IsDigit(c);
    for (; IsDigit(c); c = ReadStreamChar(input))
        if (value < 100000000) value = value * 10 + (c - '0');
    token->parameter = negative ? -value : value;
    // The delimiter: a blank belongs to the word, a NUL byte is dropped, anything else is the
    // start of the next token. It came from the buffer (at least two characters were read
    // before it in this call), so stepping back over it is exact.
    if (c != ' ' && c != 0) StepBackStreamChar(input);
}

}  // namespace

RtfTokenKind ReadToken(BufferedStream* input, RtfToken* token, std::vector<BYTE>* binaryData) {
    if (input->damaged) return token->kind = kTokenEnd;
    long nuls = 0;
    for (;;) {
        token->offset = input->filePosition;
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) return token->kind = kTokenEnd;
            if (++nuls > kMaxNulRun) {
                input->damaged = TRUE;
                return token->kind = kTokenEnd;
            }
            continue;
        }
        if (c == '{') return token->kind = kTokenGroupOpen;
        if (c == '}') return token->kind = kTokenGroupClose;
        if (c != '\\') {
            token->character = c;
            return token->kind = kTokenCharacter;
        }
        break;
    }
    BYTE c = ReadStreamChar(input);
    if (!IsLetter(c)) {
        if (c == 0 && StreamEnded(input)) return token->kind = kTokenEnd;
        token->character = c;
        token->hexValue = -1;
        if (c == '\'') {
            BYTE high = ReadStreamChar(input);
            BYTE low = high ? ReadStreamChar(input) : 0;
            int h = HexDigit(high), l = HexDigit(low);
            if (h >= 0 && l >= 0) token->hexValue = h * 16 + l;
        }
        return token->kind = kTokenSymbol;
    }
    ReadWord(input, token, c);
    if (!token->hasParameter || token->Name() != "bin") return token->kind = kTokenWord;
    for (long count = token->parameter; count > 0; --count) {
        BYTE b = ReadStreamChar(input);
        if (b == 0 && StreamEnded(input)) break;
        if (binaryData) binaryData->push_back(b);
    }
    return token->kind = kTokenBinary;
}

void SkipGroupBytes(BufferedStream* input, int depth) {
    RtfToken token;
    while (depth > 0) {
        switch (NextToken(input, &token)) {
            case kTokenEnd:
                return;
            case kTokenGroupOpen:
                ++depth;
                break;
            case kTokenGroupClose:
                --depth;
                break;
            default:
                break;
        }
    }
}
