// The Blowfish block cipher that encrypts the text of a published library, and the 32-byte
// password verifier stored in the library file from which a reader checks a typed password and
// recovers the password as the author typed it. One key schedule is current for the whole
// program at a time: making a key replaces the previous one.
#pragma once

#include "platform/core/wintypes.h"

// Size of a password verifier, and the longest password it holds (the rest of the 32 bytes is
// the terminating zero and random fill).
constexpr int kPasswordVerifierSize = 32;
constexpr int kMaxPasswordLength = 31;

// Makes the key schedule from a zero-terminated key, its bytes used in turn and again from the
// first after the last; each byte counts as a signed 8-bit value, so for keys of 7-bit
// characters this is the published schedule. An empty (or null) key leaves the P-array as the
// initial constants before the schedule's encryptions.
void BlowfishSetKey(LPCSTR key);
void BlowfishInit(LPCSTR key);

// One block in place under the current key: the two 32-bit halves of the published cipher.
void BlowfishEncryptBlock(DWORD& left, DWORD& right);
void BlowfishDecryptBlock(DWORD& left, DWORD& right);

// Pads the buffer with zero bytes to the next multiple of 8 (the buffer must have room for that)
// and enciphers each 8-byte block in place on its own; a block holds its left half in bytes 0 to
// 3 and its right half in bytes 4 to 7, each little-endian. Returns the padded length.
DWORD BlowfishEncryptBuffer(BYTE* buffer, DWORD length);

// Fills out (32 bytes) with the verifier of the password: the password, a zero byte and random
// fill, enciphered as four blocks under the key made from the password with a to z in capitals.
// Only the first 31 characters of a longer password are used. Returns 32. Leaves that key
// current.
int MakePasswordVerifier(LPCSTR password, BYTE* out);

// Deciphers the 32-byte verifier into out under the key made from the typed password with a to z
// in capitals, and answers TRUE when the deciphered zero-terminated string equals the typed
// password without regard to case; out then holds the password in the author's letter case.
// A deciphered text without a terminating zero in its 32 bytes never matches.
BOOL CheckPasswordVerifier(LPCSTR typed, const BYTE* verifier, BYTE* out);
