// Little-endian numbers in the bytes of the product's files: read from a buffer, written into
// one, or appended to a growing image.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/wintypes.h"

inline WORD TfxGetU16(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

inline void TfxPutU16(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

inline DWORD TfxGetU32(const BYTE* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
}

inline void TfxPutU32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Appends the low width bytes of v (1, 2 or 4).
inline void TfxAppendLE(std::string& out, DWORD v, DWORD width) {
    for (DWORD i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i));
}

inline void TfxAppendU16(std::string& out, DWORD v) {
    TfxAppendLE(out, v, 2);
}

inline void TfxAppendU32(std::string& out, DWORD v) {
    TfxAppendLE(out, v, 4);
}

// Writes v over the four bytes at offset at of out.
inline void TfxPutU32At(std::string& out, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}
