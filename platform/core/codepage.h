// The Windows-1252 code page the system's text lives in: case mapping and character classes
// (AnsiUpper, AnsiLower, IsCharAlpha ...), comparison (lstrcmp, lstrcmpi), the OEM conversions
// (code page 437 on the OEM side), the Windows string helpers and wsprintf, and conversion to and
// from UTF-8 for the host boundary. Nothing here depends on the C locale.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/wintypes.h"

// Case mapping of one Windows-1252 byte.
BYTE AnsiUpperChar(BYTE c);
BYTE AnsiLowerChar(BYTE c);

// In-place case mapping of a NUL-terminated string; returns the string.
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
// In-place case mapping of a buffer of the given length; returns the length.
UINT AnsiUpperBuff(LPSTR s, UINT length);
UINT AnsiLowerBuff(LPSTR s, UINT length);
// Copies mapped by case, for code that holds std::string.
std::string AnsiUpperString(std::string_view s);
std::string AnsiLowerString(std::string_view s);

BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);

// ANSI (Windows-1252) to OEM (code page 437) and back. Source and destination may be the same.
void AnsiToOem(LPCSTR src, LPSTR dst);
void OemToAnsi(LPCSTR src, LPSTR dst);
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length);
std::string AnsiToOemString(std::string_view s);
std::string OemToAnsiString(std::string_view s);

// Comparison by the code page's collation: letters compare by their base letter first (accented
// letters sort beside their plain forms), then by accent; lstrcmpi ignores case, lstrcmp orders a
// lower-case letter before its upper-case form only when the strings are otherwise equal.
// Results are negative, zero or positive.
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
// Byte-exact case-insensitive equality by the code page, for names and keys.
bool AnsiEqualNoCase(std::string_view a, std::string_view b);

int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
// Copies at most max-1 characters and always terminates (for max > 0); returns dst.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int max);
LPSTR lstrcat(LPSTR dst, LPCSTR src);

// The Windows formatter: %s %c %d %i %u %x %X with the flags - 0 and #, a width and (for %s) a
// precision; the l prefix takes a 32-bit value, and without it the value is cut to 16 bits as
// the 16-bit formatter read it. Writes at most 1024 bytes including the NUL; returns the length.
int wsprintf(LPSTR out, LPCSTR format, ...);
// The same formatter into a string, without the 1024-byte limit.
std::string FormatWindows(LPCSTR format, ...);

// Host boundary. Characters outside Windows-1252 become '?' (and *lossless is cleared when given).
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8, bool* lossless = nullptr);
// The Unicode code point of one Windows-1252 byte, and the byte of a code point (0 when none).
char32_t AnsiToUnicode(BYTE c);
BYTE UnicodeToAnsi(char32_t u);
