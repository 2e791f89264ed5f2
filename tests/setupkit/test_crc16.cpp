// Tests of the LHA CRC-16: the published check value of the CRC-16/ARC parameters, the table's
// defining entries, and that a stream's CRC does not depend on how it is split.

#include <gtest/gtest.h>

#include <string>

#include "setupkit/crc16.h"
#include "tests/setupkit/lzh_test_support.h"

namespace {

WORD CrcOf(const std::string& s) {
    return UpdateCrc16(0, reinterpret_cast<const BYTE*>(s.data()), static_cast<DWORD>(s.size()));
}

// Bit-at-a-time reflected CRC with polynomial 0xA001, the definition the table must agree with.
WORD BitwiseCrc(const lzhtest::Bytes& data) {
    unsigned crc = 0;
    for (BYTE b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    }
    return static_cast<WORD>(crc);
}

TEST(Crc16, MatchesPublishedCheckValues) {
    struct Case {
        const char* text;
        WORD crc;
    };
    const Case cases[] = {{"", 0x0000}, {"123456789", 0xBB3D}, {"A", 0x30C0}};
    for (const Case& c : cases) EXPECT_EQ(CrcOf(c.text), c.crc) << '"' << c.text << '"';
}

TEST(Crc16, TableAgreesWithBitwiseDefinition) {
    const WORD* table = MakeCrc16Table();
    EXPECT_EQ(table, MakeCrc16Table());
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[0x80], 0xA001);
    const auto data = lzhtest::RandomBytes(5000, 7);
    EXPECT_EQ(UpdateCrc16(0, data.data(), static_cast<DWORD>(data.size())), BitwiseCrc(data));
}

TEST(Crc16, SplitStreamGivesSameCrc) {
    const auto data = lzhtest::RandomBytes(1000, 3);
    const WORD whole = UpdateCrc16(0, data.data(), 1000);
    for (DWORD split : {0u, 1u, 499u, 999u, 1000u}) {
        const WORD first = UpdateCrc16(0, data.data(), split);
        EXPECT_EQ(UpdateCrc16(first, data.data() + split, 1000 - split), whole) << split;
    }
}

}  // namespace
