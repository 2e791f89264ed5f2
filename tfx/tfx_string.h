// Small text and resource helpers of the foundation library: zero-padded numbers, hexadecimal
// encoding of bytes, the escaping of control characters in values written to INI files, and the
// loading of string and raw-data resources, which reports a missing resource on the current
// error handler. Each is a free function with no state.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// The value in decimal, padded on the left with zeros to width digits (0 to 9; a wider width
// counts as 9, a negative one as 0). A minus sign takes one of the digits' places.
std::string TfxFormatNumber(LONG value, int width);

// 2 x count upper-case hexadecimal digits, high nibble first.
std::string TfxHexEncode(const BYTE* bytes, int count);
std::string TfxHexByte(BYTE value);
// count bytes from 2 x count digits: 0-9 are their values and any other character its code
// minus 55 (A-F give 10-15; lower case is not hexadecimal here). Decoding stops at the digits'
// NUL; the bytes not reached are left as they were.
void TfxHexDecode(BYTE* out, int count, LPCSTR digits);

// Line feed, tab, carriage return and backslash become \n, \t, \r and \\ (in place).
void TfxEscape(std::string& text);
// The reverse; a backslash before any other character stays, one at the very end is dropped.
void TfxUnescape(std::string& text);

int TfxStrLenOrZero(LPCSTR text);

// String resource id; when there is none, raises ERR_TFXRESSTRING and returns FALSE.
BOOL TfxLoadString(UINT id, std::string& text);
// The text (up to its first NUL) of the RCDATA resource with this name; when there is none,
// raises ERR_TFXRESDATA (except for that name itself) and returns FALSE. The error handler loads
// every message template through it.
BOOL TfxLoadResourceText(LPCSTR name, std::string& text);
