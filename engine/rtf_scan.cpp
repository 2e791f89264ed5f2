// Control-word splitting, character escapes and group skipping for the RTF readers.
#include "engine/rtf_scan.h"

#include <cstdlib>

ControlWord ParseControlWord(const char* word) {
    ControlWord cw{{}, false, 0};
    const char* p = word;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        char c = *p++;
        cw.name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p >= '0' && *p <= '9') {
        long value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (value < 100000000) value = value * 10 + (*p - '0');
        cw.hasParameter = true;
        cw.parameter = negative ? -value : value;
    }
    return cw;
}

int HexDigit(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int HexByte(const char* digits) {
    int high = HexDigit(static_cast<BYTE>(digits[0]));
    if (high < 0) return -1;
    int low = HexDigit(static_cast<BYTE>(digits[1]));
    if (low < 0) return -1;
    return high * 16 + low;
}

void SkipBytes(BufferedStream* input, long count) {
    for (; count > 0; --count)
        if (ReadStreamChar(input) == 0 && StreamEnded(input)) return;
}

void SkipGroupBytes(BufferedStream* input, int depth) {
    while (depth > 0) {
        BYTE c = ReadStreamChar(input);
        if (c == 0) {
            if (StreamEnded(input)) return;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '\\') {
            char word[kControlWordBufferSize];
            if (ReadControlWord(input, word)) {
                ControlWord cw = ParseControlWord(word);
                if (cw.name == "bin" && cw.hasParameter) {
                    if (EndedBySpace(input)) ReadStreamChar(input);
                    SkipBytes(input, cw.parameter);
                }
            }
            // A control symbol (\{ \} \\ \'xx) has been consumed whole.
        }
    }
}
