// The LHA CRC-16 table and its byte-wise update: crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF].

#include "setupkit/crc16.h"

#include <array>

// Computes a running CRC-16 by table, so a stream may be fed in pieces by passing each result into
// the next call.
const WORD* MakeCrc16Table() {
    static const std::array<WORD, 256> table = [] {
        std::array<WORD, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned r = i;
            // Eight steps, one per bit: index 0x80 shifts down to 1, then becomes 0xA001.
            for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
            t[i] = static_cast<WORD>(r);
        }
        return t;
    }();
    return table.data();
}

WORD UpdateCrc16(WORD crc, const BYTE* data, DWORD size) {
    const WORD* table = MakeCrc16Table();
    unsigned r = crc;
    for (DWORD i = 0; i < size; ++i) r = (r >> 8) ^ table[(r ^ data[i]) & 0xFF];
    return static_cast<WORD>(r);
}
