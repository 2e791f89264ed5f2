// Windows-1252 text services over the generated tables: case, classes, collation, OEM
// conversion, the Windows string helpers, wsprintf and UTF-8 at the host boundary.
#include "platform/core/codepage.h"

#include <cstdarg>
#include <cstring>

#include "platform/core/codepage_tables.h"

using namespace qv_codepage;

// Maps single bytes through constant tables for case, character class, OEM and Unicode, and builds
// the string services on those lookups. Comparison goes from lstrcmp and lstrcmpi into
// CompareLevels, which weighs letters with PrimaryWeight and breaks ties in later passes. The two
// formatting calls share VFormat and differ in where the text goes and whether it is capped. UTF-8
// conversion passes through the same Unicode table in both directions. No function here changes
// shared state.
BYTE AnsiUpperChar(BYTE c) {
    return kUpper[c];
}
BYTE AnsiLowerChar(BYTE c) {
    return kLower[c];
}

LPSTR AnsiUpper(LPSTR s) {
    // The cast to BYTE matters wherever char is signed: 0xE9 would otherwise index the table at a
    // negative position.
    for (char* p = s; *p; ++p) *p = static_cast<char>(kUpper[static_cast<BYTE>(*p)]);
    return s;
}
LPSTR AnsiLower(LPSTR s) {
    for (char* p = s; *p; ++p) *p = static_cast<char>(kLower[static_cast<BYTE>(*p)]);
    return s;
}
// Converts exactly length bytes, zeros included, and needs no terminator.
UINT AnsiUpperBuff(LPSTR s, UINT length) {
    for (UINT i = 0; i < length; ++i) s[i] = static_cast<char>(kUpper[static_cast<BYTE>(s[i])]);
    return length;
}
UINT AnsiLowerBuff(LPSTR s, UINT length) {
    for (UINT i = 0; i < length; ++i) s[i] = static_cast<char>(kLower[static_cast<BYTE>(s[i])]);
    return length;
}
std::string AnsiUpperString(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(kUpper[static_cast<BYTE>(c)]);
    return r;
}
std::string AnsiLowerString(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(kLower[static_cast<BYTE>(c)]);
    return r;
}

BOOL IsCharAlpha(char c) {
    // In these class bytes 1 marks a letter, 4 upper case and 8 lower case; the alphanumeric test
    // adds bit 2 through its mask of 3.
    return (kClass[static_cast<BYTE>(c)] & 1) != 0;
}
BOOL IsCharAlphaNumeric(char c) {
    return (kClass[static_cast<BYTE>(c)] & 3) != 0;
}
BOOL IsCharUpper(char c) {
    return (kClass[static_cast<BYTE>(c)] & 4) != 0;
}
BOOL IsCharLower(char c) {
    return (kClass[static_cast<BYTE>(c)] & 8) != 0;
}

// The terminator is converted and written as well, so dst needs as many bytes as src with its
// zero. When both are the same buffer, the loop test reads the byte just written.
void AnsiToOem(LPCSTR src, LPSTR dst) {
    do {
        *dst++ = static_cast<char>(kAnsiToOem[static_cast<BYTE>(*src)]);
    } while (*src++);
}
void OemToAnsi(LPCSTR src, LPSTR dst) {
    do {
        *dst++ = static_cast<char>(kOemToAnsi[static_cast<BYTE>(*src)]);
    } while (*src++);
}
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length) {
    for (UINT i = 0; i < length; ++i)
        dst[i] = static_cast<char>(kAnsiToOem[static_cast<BYTE>(src[i])]);
}
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length) {
    for (UINT i = 0; i < length; ++i)
        dst[i] = static_cast<char>(kOemToAnsi[static_cast<BYTE>(src[i])]);
}
std::string AnsiToOemString(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(kAnsiToOem[static_cast<BYTE>(c)]);
    return r;
}
std::string OemToAnsiString(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(kOemToAnsi[static_cast<BYTE>(c)]);
    return r;
}

namespace {

// Primary weight: punctuation and digits by code, before the letters; letters by the plain letter
// they sort with; letters with no plain form after Z.
int PrimaryWeight(BYTE c) {
    // Weights fall into separate bands: plain codes stay below 0x100, letters with a base start at
    // 0x200, and the rest start at 0x300. A base of 'B' gives 0x204 and 'Z' gives 0x264, still
    // below the last band.
    if (kBaseLetter[c]) return 0x200 + (kBaseLetter[c] - 'A') * 4;
    if (kClass[c] & 1) return 0x300 + kUpper[c];
    return c;
}

// Compares in passes over the whole string, so an accent or case difference early on counts only
// when no later letter differs. Returns -1, 0 or 1.
int CompareLevels(LPCSTR a, LPCSTR b, bool withCase) {
    const auto* pa = reinterpret_cast<const BYTE*>(a);
    const auto* pb = reinterpret_cast<const BYTE*>(b);
    size_t i = 0;
    for (;; ++i) {
        if (!pa[i] || !pb[i]) {
            // The string that ends first sorts first, so "ab" comes before "abc"; both ending
            // together leaves the tie to the passes below.
            if (pa[i] != pb[i]) return pa[i] ? 1 : -1;
            break;
        }
        int d = PrimaryWeight(pa[i]) - PrimaryWeight(pb[i]);
        if (d) return d < 0 ? -1 : 1;
    }
    // Same primary weights and length: accents decide, then (for lstrcmp) case.
    for (size_t j = 0; j < i; ++j) {
        // Upper-casing both sides removes case but keeps accents, so only the accent can decide
        // here.
        int d = kUpper[pa[j]] - kUpper[pb[j]];
        if (d) return d < 0 ? -1 : 1;
    }
    if (withCase) {
        for (size_t j = 0; j < i; ++j) {
            bool la = (kClass[pa[j]] & 8) != 0, lb = (kClass[pb[j]] & 8) != 0;
            // Lower case sorts before upper case: "a" against "A" gives -1. The first position
            // that differs decides.
            if (la != lb) return la ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace

int lstrcmp(LPCSTR a, LPCSTR b) {
    // A null pointer compares as an empty string.
    return CompareLevels(a ? a : "", b ? b : "", true);
}
int lstrcmpi(LPCSTR a, LPCSTR b) {
    return CompareLevels(a ? a : "", b ? b : "", false);
}

bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
    // The lengths are compared first, so the loop can index both views with one counter. Zero
    // bytes count as ordinary characters.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (kUpper[static_cast<BYTE>(a[i])] != kUpper[static_cast<BYTE>(b[i])]) return false;
    return true;
}

int lstrlen(LPCSTR s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}
LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    return std::strcpy(dst, src);
}
// The limit counts the terminator: max 5 with "abcdef" stores "abcd" and a zero. A max of 0 or
// less writes nothing, not even the terminator.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int max) {
    if (max <= 0) return dst;
    int i = 0;
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
LPSTR lstrcat(LPSTR dst, LPCSTR src) {
    return std::strcat(dst, src);
}

namespace {

// Walks the format once, building each conversion in field and padding it at the end. Arguments
// are taken in order, so their types must match the format.
std::string VFormat(LPCSTR format, va_list ap) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool left = false, zero = false, alt = false;
        // Flags may come in any order and may repeat; the first other character ends them.
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else if (*p == '#')
                alt = true;
            else
                break;
        }
        // A precision of -1 means none was given, which keeps it apart from an explicit 0 as in
        // "%.0s".
        int width = 0, precision = -1;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
        }
        bool isLong = false;
        if (*p == 'l' || *p == 'L') {
            isLong = true;
            ++p;
        }
        std::string field;
        bool numeric = true;
        switch (*p) {
            case 'd':
            case 'i': {
                long v = va_arg(ap, int);
                // Without the l prefix a number is 16 bits wide, as int was in 16-bit Windows:
                // 40000 prints as -25536. The argument is read as an int either way.
                if (!isLong) v = static_cast<std::int16_t>(v);
                bool neg = v < 0;
                // Negating in unsigned arithmetic avoids overflow for the lowest value, so
                // -2147483648 yields the magnitude 2147483648.
                unsigned long m =
                    neg ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
                field = neg ? '-' + std::to_string(m) : std::to_string(m);
                break;
            }
            case 'u': {
                unsigned long v = va_arg(ap, unsigned int);
                if (!isLong)
                    v &= 0xFFFF;
                else
                    v &= 0xFFFFFFFFUL;
                field = std::to_string(v);
                break;
            }
            case 'x':
            case 'X': {
                unsigned long v = va_arg(ap, unsigned int);
                v &= isLong ? 0xFFFFFFFFUL : 0xFFFFUL;
                const char* digits = *p == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
                // The body runs at least once, so zero prints as "0" rather than as nothing.
                do {
                    field.insert(field.begin(), digits[v & 15]);
                    v >>= 4;
                } while (v);
                if (alt) field = (*p == 'x' ? "0x" : "0X") + field;
                break;
            }
            case 'c':
                field = static_cast<char>(va_arg(ap, int));
                // Not numeric, so a 0 flag pads with spaces, as it does for strings.
                numeric = false;
                break;
            case 's': {
                const char* s = va_arg(ap, const char*);
                if (!s) s = "";
                size_t n = std::strlen(s);
                // Precision only shortens: "%.3s" with "abcdef" gives "abc". The length is
                // measured first, so the string needs a terminator even when it is cut.
                if (precision >= 0 && static_cast<size_t>(precision) < n)
                    n = static_cast<size_t>(precision);
                field.assign(s, n);
                numeric = false;
                break;
            }
            case '%':
                out += '%';
                continue;
            case 0:
                // The format ended inside a conversion; returning here keeps the outer loop from
                // stepping past the terminator.
                return out;
            default:
                // An unknown conversion prints its own letter and takes no argument.
                out += *p;
                continue;
        }
        if (static_cast<int>(field.size()) < width) {
            size_t pad = static_cast<size_t>(width) - field.size();
            if (left)
                field.append(pad, ' ');
            else if (zero && numeric) {
                // Zeros go after a minus sign: "%06d" with -42 gives "-00042". The left flag is
                // tested first and overrides zero padding.
                size_t at = (!field.empty() && field[0] == '-') ? 1 : 0;
                field.insert(at, pad, '0');
            } else
                field.insert(0, pad, ' ');
        }
        out += field;
    }
    return out;
}

}  // namespace

int wsprintf(LPSTR out, LPCSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string s = VFormat(format, ap);
    va_end(ap);
    // The text is cut at 1023 bytes, so with its terminator it fills at most 1024 bytes of the
    // caller's buffer.
    if (s.size() > 1023) s.resize(1023);
    // Copied by length, because a "%c" with 0 can put a zero byte inside the text.
    std::memcpy(out, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
}

std::string FormatWindows(LPCSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string s = VFormat(format, ap);
    va_end(ap);
    return s;
}

char32_t AnsiToUnicode(BYTE c) {
    return kAnsiToUnicode[c];
}

BYTE UnicodeToAnsi(char32_t u) {
    if (u < 0x80) return static_cast<BYTE>(u);
    // Codes 0xA0 to 0xFF are the same in Windows-1252 and Unicode; only the 32 bytes from 0x80
    // need the search below.
    if (u >= 0xA0 && u <= 0xFF) return static_cast<BYTE>(u);
    for (int b = 0x80; b < 0xA0; ++b)
        if (kAnsiToUnicode[b] == u) return static_cast<BYTE>(b);
    // Zero also stands for "no such character", so a caller has to handle U+0000 itself, as
    // Utf8ToAnsi does.
    return 0;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        char32_t u = kAnsiToUnicode[static_cast<BYTE>(ch)];
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes are enough for the characters of this code page: the euro sign, U+20AC,
            // becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Decodes one sequence at a time and writes one byte for it. What cannot be decoded or has no
// Windows-1252 form becomes '?' and clears lossless, which may be null.
std::string Utf8ToAnsi(std::string_view utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    if (lossless) *lossless = true;
    size_t i = 0;
    while (i < utf8.size()) {
        BYTE c = static_cast<BYTE>(utf8[i]);
        char32_t u;
        size_t len;
        if (c < 0x80) {
            u = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            u = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            u = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            u = c & 0x07;
            len = 4;
        } else {
            u = 0xFFFD;
            len = 1;
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // input is never read past it.
        bool valid = len == 1 || i + len <= utf8.size();
        for (size_t k = 1; valid && k < len; ++k) {
            BYTE cc = static_cast<BYTE>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80)
                valid = false;
            else
                u = (u << 6) | (cc & 0x3F);
        }
        if (!valid) {
            u = 0xFFFD;
            // Only the lead byte is skipped, so the next byte is decoded afresh: C3 41 gives "?A".
            len = 1;
        }
        // A real zero character is kept as a zero byte and is not counted as a loss.
        BYTE b = u == 0 ? 0 : UnicodeToAnsi(u);
        if (u != 0 && b == 0) {
            out += '?';
            if (lossless) *lossless = false;
        } else {
            out += static_cast<char>(b);
        }
        i += len;
    }
    return out;
}
