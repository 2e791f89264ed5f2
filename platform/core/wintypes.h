// Basic types of the 16-bit Windows platform, with the widths the system's code and files expect:
// handles, UINT, WPARAM and flags are 16 bits, LONG, LPARAM and DWORD 32 bits. Far and huge
// pointers are plain pointers; the keywords remain as empty macros so code reads as written.
#pragma once

#include <cstddef>
#include <cstdint>

#define FAR
#define NEAR
#define HUGE_PTR
#define PASCAL
#define WINAPI
#define CALLBACK
#define EXPORT

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;
using BOOL = std::int16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WPARAM = std::uint16_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using ATOM = std::uint16_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;

// Handles are 16-bit values; each kind is a distinct type so they cannot be mixed up by accident.
#define QV_DECLARE_HANDLE(name) \
    struct name##__ {           \
        WORD value;             \
    };                          \
    using name = name##__*;
// A handle's 16-bit value travels inside a pointer-sized word; these turn one into the other.
template <typename H>
inline H HandleFromWord(WORD w) {
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(w));
}
template <typename H>
inline WORD WordFromHandle(H h) {
    return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(h));
}

QV_DECLARE_HANDLE(HWND)
QV_DECLARE_HANDLE(HINSTANCE)
QV_DECLARE_HANDLE(HGLOBAL)
QV_DECLARE_HANDLE(HRSRC)
QV_DECLARE_HANDLE(HMENU)
QV_DECLARE_HANDLE(HDC)
QV_DECLARE_HANDLE(HTASK)
using HMODULE = HINSTANCE;
using HLOCAL = HGLOBAL;
using HANDLE = HGLOBAL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

constexpr WORD LOWORD(DWORD l) {
    return static_cast<WORD>(l & 0xFFFF);
}
constexpr WORD HIWORD(DWORD l) {
    return static_cast<WORD>((l >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(WORD w) {
    return static_cast<BYTE>(w & 0xFF);
}
constexpr BYTE HIBYTE(WORD w) {
    return static_cast<BYTE>((w >> 8) & 0xFF);
}
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(MAKELONG(lo, hi));
}

// A resource named by a 16-bit id travels in a string pointer whose high part is zero.
inline LPCSTR MAKEINTRESOURCE(WORD id) {
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCSTR p) {
    return reinterpret_cast<std::uintptr_t>(p) <= 0xFFFF;
}

struct RECT {
    int left, top, right, bottom;
};
struct POINT {
    int x, y;
};
struct SIZE {
    int cx, cy;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

static_assert(sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(UINT) == 2 && sizeof(WPARAM) == 2 &&
              sizeof(LPARAM) == 4 && sizeof(BOOL) == 2);
