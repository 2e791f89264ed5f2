// The text and resource helpers of tfx_string.h. Numbers go through the Windows formatter, as
// every number the program writes does; resources are read through the platform's lookup.
#include "tfx/tfx_string.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/codepage.h"
#include "platform/res/resource.h"
#include "tfx/tfx_error.h"

// Converts between raw values and text, and fetches text from the program's resources. The
// hexadecimal functions mirror each other, high nibble first, and so do the two escaping
// functions, which build a new string and then put it in place of the argument. The resource
// loaders return FALSE and raise a keyed error when nothing is found or memory runs out. Number
// formatting writes the clamped width into the format itself, so a width of 5 makes "%05ld" and 42
// becomes "00042".
std::string TfxFormatNumber(LONG value, int width) {
    char format[] = "%00ld";
    format[2] = static_cast<char>('0' + std::clamp(width, 0, 9));
    char buffer[16];
    wsprintf(buffer, format, value);
    return buffer;
}

std::string TfxHexByte(BYTE value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 15]};
}

// The bytes 0F and A0 give "0FA0"; a count of 0 or less gives an empty string.
std::string TfxHexEncode(const BYTE* bytes, int count) {
    std::string hex;
    for (int i = 0; i < count; ++i) hex += TfxHexByte(bytes[i]);
    return hex;
}

namespace {

// 'A' has code 65, and 65 - 55 = 10. Going through BYTE keeps codes above 127 from turning
// negative where char is signed.
unsigned HexDigitValue(char c) {
    unsigned code = static_cast<BYTE>(c);
    return (c >= '0' && c <= '9') ? code - '0' : code - 55;
}

}  // namespace

void TfxHexDecode(BYTE* out, int count, LPCSTR digits) {
    if (!digits) return;
    for (int i = 0; i < count; ++i) {
        char high = digits[2 * i];
        if (high == '\0') return;
        // Checked apart from the high digit, so that an odd number of digits neither reads past
        // the NUL nor stores half a byte: "0FA" fills one byte only.
        char low = digits[2 * i + 1];
        if (low == '\0') return;
        out[i] = static_cast<BYTE>((HexDigitValue(high) << 4) + HexDigitValue(low));
    }
}

void TfxEscape(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            // The backslash must be escaped too; otherwise a backslash followed by n in the
            // original text would come back as a line feed.
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
                break;
        }
    }
    text = std::move(out);
}

void TfxUnescape(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 == text.size()) break;  // a backslash at the very end is dropped
        // Steps over the second character, so a pair is consumed as a whole. Two backslashes
        // followed by n give one backslash and a plain n, not a line feed.
        char next = text[++i];
        switch (next) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            // An unknown pair keeps both characters, so text that was never escaped, such as
            // "C:\dir", passes unchanged.
            default:
                out += '\\';
                out += next;
                break;
        }
    }
    text = std::move(out);
}

int TfxStrLenOrZero(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

BOOL TfxLoadString(UINT id, std::string& text) {
    try {
        // LoadString cuts at the buffer; grow it until the string fits with room to spare.
        std::string buffer(256, '\0');
        for (;;) {
            int length = LoadString(nullptr, id, buffer.data(), static_cast<int>(buffer.size()));
            // A length of 0 counts as no string, so an empty entry is reported like a missing one.
            if (length == 0) {
                text.clear();
                TfxErrorCtx("ERR_TFXRESSTRING", nullptr, nullptr, nullptr, nullptr);
                return FALSE;
            }
            // A result that fills the buffer may have been cut. With 256 bytes at most 255
            // characters fit, so a length of 255 is tried again with 512, and 254 is accepted.
            if (static_cast<std::size_t>(length) < buffer.size() - 1) {
                text.assign(buffer.data(), static_cast<std::size_t>(length));
                return TRUE;
            }
            buffer.assign(buffer.size() * 2, '\0');
        }
    } catch (const std::bad_alloc&) {
        TfxErrorCtx("ERR_TFXOUTOFMEMORY", nullptr, nullptr, nullptr, nullptr);
        return FALSE;
    }
}

BOOL TfxLoadResourceText(LPCSTR name, std::string& text) {
    try {
        // Each lookup depends on the one before, so a failure at any stage, or a null name, ends
        // as a null data pointer and is handled once below.
        HRSRC res = name ? FindResource(nullptr, name, RT_RCDATA) : nullptr;
        HGLOBAL mem = res ? LoadResource(nullptr, res) : nullptr;
        const char* data = mem ? static_cast<const char*>(LockResource(mem)) : nullptr;
        if (!data) {
            text.clear();
            // The error handler loads its templates through this function, so raising
            // ERR_TFXRESDATA while that very template is missing would recurse without end.
            if (!name || !AnsiEqualNoCase(name, "ERR_TFXRESDATA")) {
                TfxErrorCtx("ERR_TFXRESDATA", nullptr, nullptr, nullptr, nullptr);
            }
            return FALSE;
        }
        DWORD size = SizeofResource(nullptr, res);
        // Raw data need not end in a NUL, so the search is bounded by the resource size, which
        // becomes the length when none is found.
        const void* nul = std::memchr(data, '\0', size);
        std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size;
        // The text is copied while the resource is still locked, as data points into it.
        text.assign(data, length);
        UnlockResource(mem);
        FreeResource(mem);
        return TRUE;
    } catch (const std::bad_alloc&) {
        TfxErrorCtx("ERR_TFXOUTOFMEMORY", nullptr, nullptr, nullptr, nullptr);
        return FALSE;
    }
}
