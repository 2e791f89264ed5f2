// Tests of the Blowfish cipher and the password verifier. A reference model written here from the
// published description of the cipher checks the initial tables against the published test
// vectors with byte-array keys; the model's variant with signed key bytes then gives the expected
// results for keys with bytes of 0x80 and above, where the cipher's schedule departs from the
// published one.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "publish/blowfish.h"
#include "publish/blowfish_tables.h"

namespace {

// --- Reference model -------------------------------------------------------------------------

class ReferenceBlowfish {
public:
    // keySigned: each key byte of 0x80 or more fills the upper bits of the word being built.
    ReferenceBlowfish(const std::vector<BYTE>& key, bool keySigned) {
        for (int i = 0; i < 18; ++i) p_[i] = kBlowfishInitialP[i];
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 256; ++i) s_[b][i] = kBlowfishInitialS[b][i];
        // The position runs on from word to word, so a short key wraps round: abc fills the words
        // with abca, bcab, cabc and so on. An empty key skips the loop, which leaves the table as
        // it was and avoids a modulo by zero.
        std::size_t next = 0;
        for (int i = 0; i < 18 && !key.empty(); ++i) {
            std::uint32_t word = 0;
            for (int k = 0; k < 4; ++k) {
                const BYTE b = key[next];
                next = (next + 1) % key.size();
                word <<= 8;
                // The shift comes first, so the upper ones of a sign-extended byte overwrite the
                // bytes already in the word. For 41 90 42 43 the word goes 00000041, FFFFFF90,
                // FFFF9042, FF904243, and the 41 is lost.
                word |= (keySigned && b >= 0x80) ? (0xFFFFFF00u | b) : b;
            }
            p_[i] ^= word;
        }
        // The block starts as zeros and is never reset: each result replaces two table entries and
        // is the input of the next encryption. Because Encrypt reads the tables while they are
        // being replaced, the order of the slots is part of the algorithm.
        std::uint32_t l = 0, r = 0;
        // The 18 words of p_ come first, then the four boxes in turn: 18 + 1024 = 1042 entries, or
        // 521 encryptions. The count is even, so slot i + 1 always exists, and the pointers stay
        // valid because the arrays never move.
        std::vector<std::uint32_t*> slots;
        for (auto& w : p_) slots.push_back(&w);
        for (auto& box : s_)
            for (auto& w : box) slots.push_back(&w);
        for (std::size_t i = 0; i < slots.size(); i += 2) {
            Encrypt(l, r);
            *slots[i] = l;
            *slots[i + 1] = r;
        }
    }

    // The published data encryption, round by round with the swap.
    void Encrypt(std::uint32_t& xl, std::uint32_t& xr) const {
        for (int i = 0; i < 16; ++i) {
            xl ^= p_[i];
            xr ^= F(xl);
            std::swap(xl, xr);
        }
        // The loop swaps after the last round too. This undoes it, so that the two remaining words
        // of p_ go to the right halves.
        std::swap(xl, xr);
        xr ^= p_[16];
        xl ^= p_[17];
    }

private:
    // The top byte selects from the first box and the lowest from the last. The additions wrap
    // modulo 2^32, which unsigned arithmetic guarantees, and the mix of sum, xor and sum must keep
    // this order.
    std::uint32_t F(std::uint32_t x) const {
        const BYTE a = static_cast<BYTE>(x >> 24), b = static_cast<BYTE>(x >> 16),
                   c = static_cast<BYTE>(x >> 8), d = static_cast<BYTE>(x);
        return ((s_[0][a] + s_[1][b]) ^ s_[2][c]) + s_[3][d];
    }

    // Sixteen words serve the rounds and the last two the final step.
    std::array<std::uint32_t, 18> p_{};
    std::array<std::array<std::uint32_t, 256>, 4> s_{};
};

// The conversion to BYTE keeps the bit pattern, so a char of 0xE9 arrives as 0xE9 even where char
// is signed.
std::vector<BYTE> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<BYTE> FromHex(const char* hex) {
    std::vector<BYTE> out;
    // The first test guards the second, so nothing is read past the terminator. An odd last digit
    // is ignored.
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<BYTE>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

struct Block {
    DWORD left, right;
    bool operator==(const Block&) const = default;
};

// A published block: eight bytes, each half big-endian.
Block BlockFromHex(const char* hex) {
    // Needs sixteen hex digits, since the two halves index bytes 0 to 7 without a check.
    const auto b = FromHex(hex);
    auto word = [&](int at) {
        return (DWORD{b[at]} << 24) | (DWORD{b[at + 1]} << 16) | (DWORD{b[at + 2]} << 8) |
               b[at + 3];
    };
    return {word(0), word(4)};
}

Block ModelEncrypt(const ReferenceBlowfish& m, Block in) {
    std::uint32_t l = in.left, r = in.right;
    m.Encrypt(l, r);
    return {l, r};
}

Block LibraryEncrypt(Block in) {
    // The library works on the two halves in place, and the by-value parameter gives it a copy to
    // change. The key is not passed: the result depends on whichever call set the library's key
    // last, unlike the model, which carries its own tables.
    BlowfishEncryptBlock(in.left, in.right);
    return in;
}

Block LibraryDecrypt(Block in) {
    BlowfishDecryptBlock(in.left, in.right);
    return in;
}

// Gives the library a terminated string. A zero byte inside the key would end it early, so such
// keys have to be filtered out before.
std::string Zstr(const std::vector<BYTE>& key) {
    return {key.begin(), key.end()};
}

// --- Published vectors -----------------------------------------------------------------------

struct Vector {
    std::vector<BYTE> key;
    const char* plain;
    const char* cipher;
};

// The published ECB table (keys as byte arrays), the two string-key vectors from the cipher's
// author and a vector with high key bytes.
std::vector<Vector> PublishedVectors() {
    // Columns are key, plain block and cipher block.
    const char* table[][3] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"41796EA052616EE4", "FEDCBA9876543210", "E113F4102CFCCE43"},
    };
    std::vector<Vector> out;
    for (const auto& row : table) out.push_back({FromHex(row[0]), row[1], row[2]});
    out.push_back({Bytes("abcdefghijklmnopqrstuvwxyz"), "424C4F5746495348", "324ED0FEF413A203"});
    out.push_back({Bytes("Who is John Galt?"), "FEDCBA9876543210", "CC91732B8022F684"});
    return out;
}

// Only keys that pass this test mean the same to the library as to the published cipher: a zero
// byte would end the C string, and a byte of 0x80 or more would be sign-extended.
bool SevenBitNonZero(const std::vector<BYTE>& key) {
    for (BYTE b : key)
        if (b == 0 || b >= 0x80) return false;
    return true;
}

TEST(BlowfishModel, MatchesEveryPublishedVector) {
    for (const auto& v : PublishedVectors()) {
        // Unsigned key bytes, as published. The later tests take their expected values from this
        // model, so this one is what gives them a footing.
        const ReferenceBlowfish model(v.key, false);
        EXPECT_EQ(ModelEncrypt(model, BlockFromHex(v.plain)), BlockFromHex(v.cipher))
            << "plain " << v.plain;
    }
}

TEST(Blowfish, SevenBitKeysGiveThePublishedCipher) {
    int checked = 0;
    for (const auto& v : PublishedVectors()) {
        if (!SevenBitNonZero(v.key)) continue;
        BlowfishSetKey(Zstr(v.key).c_str());
        EXPECT_EQ(LibraryEncrypt(BlockFromHex(v.plain)), BlockFromHex(v.cipher))
            << "plain " << v.plain;
        EXPECT_EQ(LibraryDecrypt(BlockFromHex(v.cipher)), BlockFromHex(v.plain))
            << "plain " << v.plain;
        ++checked;
    }
    // Guards against a filter that skips everything. Five entries qualify: the two with the key
    // 1111111111111111, the one with 0101010101010101 and the two string keys.
    EXPECT_GE(checked, 5);
}

// --- Keys with bytes of 0x80 and above -------------------------------------------------------

// A key of 0xFF bytes only builds all-ones words either way, so the published all-ones vector
// holds.
TEST(Blowfish, AllOnesKeyGivesThePublishedAllOnesVector) {
    // The key repeats to fill the schedule, so one byte and eight equal bytes make the same words.
    for (LPCSTR key : {"\xFF", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"}) {
        BlowfishSetKey(key);
        EXPECT_EQ(LibraryEncrypt(BlockFromHex("FFFFFFFFFFFFFFFF")),
                  BlockFromHex("51866FD5B85ECB8A"));
    }
}

const Block kSampleBlocks[] = {{0x00000000, 0x00000000},
                               {0xFFFFFFFF, 0xFFFFFFFF},
                               {0x01234567, 0x89ABCDEF},
                               {0xDEADBEEF, 0x0BADF00D}};

TEST(Blowfish, HighKeyBytesFollowTheSignedSchedule) {
    // A hex escape takes in every hex digit that follows it, so the e after \xDF has to start a
    // new literal or it would become part of the number.
    const std::string keys[] = {
        "\x80",
        "A\xFF",
        "\xE9",
        "caf\xE9",
        "\xC4\xD6\xDC secret",
        "Stra\xDF"
        "e 12",
        "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xB1\xB2\xB3\xB4\xB5"
        "\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE",
    };
    for (const auto& key : keys) {
        const ReferenceBlowfish model(Bytes(key), true);
        const ReferenceBlowfish unsignedModel(Bytes(key), false);
        BlowfishSetKey(key.c_str());
        for (const Block& b : kSampleBlocks) {
            const Block got = LibraryEncrypt(b);
            EXPECT_EQ(got, ModelEncrypt(model, b)) << "key length " << key.size();
            // The unsigned result must differ, or the key would prove nothing about the sign. For
            // A\xFF, the signed schedule begins with FFFFFFFF and the unsigned one with 41FF41FF.
            EXPECT_NE(got, ModelEncrypt(unsignedModel, b)) << "key length " << key.size();
            EXPECT_EQ(LibraryDecrypt(got), b);
        }
    }
}

// The key words of a string key, worked out by hand, as a byte array for the published schedule.
TEST(Blowfish, SignedKeyWordsEqualThePublishedScheduleOnTheirBytes) {
    // A three-byte key lines up with the four-byte words again after twelve bytes, so its
    // expansion takes three words. For E9 61 62 the first word reads E9 61 62 E9, and the last
    // byte's upper ones cover everything before it, leaving FFFFFFE9.
    const struct {
        const char* key;
        const char* words;  // the repeating key words, as published key bytes
    } cases[] = {
        {"\x80", "FFFFFF80"},
        {"\xE9"
         "ab",
         "FFFFFFE9FFFFE961FFE96162"},
        {"ab\xE9", "FFFFE961FFE96162FFFFFFE9"},
        {"A\x90"
         "BC",
         "FF904243"},
        {"AB", "41424142"},
    };
    for (const auto& c : cases) {
        // The unsigned model is given the expanded words, so these expectations do not rest on the
        // model's own sign extension.
        const ReferenceBlowfish model(FromHex(c.words), false);
        BlowfishSetKey(c.key);
        for (const Block& b : kSampleBlocks)
            EXPECT_EQ(LibraryEncrypt(b), ModelEncrypt(model, b)) << "words " << c.words;
    }
}

// --- Key state -------------------------------------------------------------------------------

TEST(Blowfish, EmptyOrNullKeyContributesNoKeyBytes) {
    // With no key bytes the model leaves its first table unmixed but still runs the encryption
    // chain over all the tables. The library has to do the same for both an empty string and a
    // null pointer.
    const ReferenceBlowfish model({}, false);
    for (LPCSTR key : {static_cast<LPCSTR>(""), static_cast<LPCSTR>(nullptr)}) {
        BlowfishSetKey(key);
        for (const Block& b : kSampleBlocks) {
            EXPECT_EQ(LibraryEncrypt(b), ModelEncrypt(model, b));
            EXPECT_EQ(LibraryDecrypt(LibraryEncrypt(b)), b);
        }
    }
}

TEST(Blowfish, EachNewKeyStartsFromTheInitialTables) {
    const ReferenceBlowfish second(Bytes("second key"), false);
    BlowfishSetKey("first key");
    // Anything left over from the first key would show up as a mismatch with the fresh model.
    // BlowfishInit and BlowfishSetKey are held to the same result.
    BlowfishInit("second key");
    for (const Block& b : kSampleBlocks) EXPECT_EQ(LibraryEncrypt(b), ModelEncrypt(second, b));
    // Setting the same key twice catches a schedule that mixes the key into the current tables,
    // because the second pass would then give different ones.
    BlowfishSetKey("second key");
    for (const Block& b : kSampleBlocks) EXPECT_EQ(LibraryEncrypt(b), ModelEncrypt(second, b));
}

// --- Buffers ---------------------------------------------------------------------------------

DWORD LoadLE(const BYTE* b) {
    // Each byte is widened to DWORD before the shift, since moving a promoted int of 0x80 or more
    // up by 24 would reach the sign bit.
    return DWORD{b[0]} | (DWORD{b[1]} << 8) | (DWORD{b[2]} << 16) | (DWORD{b[3]} << 24);
}

TEST(BlowfishBuffer, HalvesAreLittleEndianInEachBlock) {
    BlowfishSetKey("Who is John Galt?");
    // The block is FEDCBA98 76543210 from the published string-key vector, with the bytes of each
    // half reversed. The expected bytes are CC91732B 8022F684 reversed in the same way.
    BYTE buffer[8] = {0x98, 0xBA, 0xDC, 0xFE, 0x10, 0x32, 0x54, 0x76};
    ASSERT_EQ(BlowfishEncryptBuffer(buffer, 8), 8);
    const BYTE expected[8] = {0x2B, 0x73, 0x91, 0xCC, 0x84, 0xF6, 0x22, 0x80};
    EXPECT_EQ(0, std::memcmp(buffer, expected, 8));
}

TEST(BlowfishBuffer, PadsWithZerosToBlocksAndEnciphersEachOnItsOwn) {
    // The length is rounded up to a multiple of 8, so 13 gives 16, while a length of 0 enciphers
    // nothing and gives 0.
    const struct {
        DWORD length, padded;
    } cases[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {13, 16}, {16, 16}, {17, 24}, {64, 64}};
    const ReferenceBlowfish model(Bytes("Buffer key"), false);
    BlowfishSetKey("Buffer key");
    for (const auto& c : cases) {
        // The caller must provide room for the padded length, not just for the data. The extra 8
        // bytes are there to catch a write beyond it.
        std::vector<BYTE> plain(c.padded + 8, 0xEE);  // 0xEE: the unused room and what lies past it
        for (DWORD i = 0; i < c.length; ++i) plain[i] = static_cast<BYTE>(i < 8 ? 0x41 : i * 37);
        std::vector<BYTE> buffer = plain;
        ASSERT_EQ(BlowfishEncryptBuffer(buffer.data(), c.length), c.padded)
            << "length " << c.length;
        // The copy given to the library still had 0xEE in these places, so a match with zeros here
        // proves that the call itself wrote the padding. For a length of 13 these are bytes 13 to
        // 15.
        for (DWORD i = c.length; i < c.padded; ++i) plain[i] = 0;
        for (DWORD at = 0; at < c.padded; at += 8) {
            // Every expected block is computed from its own plain text alone, so any chaining
            // between blocks would fail from the second block on.
            const Block expected =
                ModelEncrypt(model, {LoadLE(&plain[at]), LoadLE(&plain[at + 4])});
            EXPECT_EQ((Block{LoadLE(&buffer[at]), LoadLE(&buffer[at + 4])}), expected)
                << "length " << c.length << " block at " << at;
        }
        for (DWORD i = c.padded; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "length " << c.length;
    }
}

// --- Password verifier -----------------------------------------------------------------------

std::string Recovered(const BYTE* out) {
    // Reads up to the first zero byte, so it may be used only when the check has passed and the
    // buffer is known to hold a terminator.
    return reinterpret_cast<const char*>(out);
}

TEST(PasswordVerifier, HoldsThePasswordAndItsTerminatorUnderTheCapitalisedKey) {
    BYTE verifier[kPasswordVerifierSize];
    ASSERT_EQ(MakePasswordVerifier("Open sesame", verifier), kPasswordVerifierSize);
    // The string is built with an explicit size because enciphered bytes may include zeros, which
    // would otherwise cut the search short.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(verifier), sizeof verifier).find("Open sesame"),
              std::string::npos);

    // The password in capitals is the key, while the text enciphered under it keeps its own case.
    // That is how a password typed in any case can bring back the original spelling.
    BlowfishSetKey("OPEN SESAME");
    BYTE plain[kPasswordVerifierSize];
    for (int at = 0; at < kPasswordVerifierSize; at += 8) {
        Block b{LoadLE(verifier + at), LoadLE(verifier + at + 4)};
        BlowfishDecryptBlock(b.left, b.right);
        for (int i = 0; i < 4; ++i) {
            // The reverse of LoadLE: the lowest byte of each half goes first.
            plain[at + i] = static_cast<BYTE>(b.left >> (8 * i));
            plain[at + 4 + i] = static_cast<BYTE>(b.right >> (8 * i));
        }
    }
    // Eleven characters and the terminator are compared. What follows them is left alone, as it
    // need not be the same from one verifier to the next.
    EXPECT_EQ(0, std::memcmp(plain, "Open sesame", 12));
}

TEST(PasswordVerifier, ChecksTypedPasswords) {
    // Only the first 31 characters are stored. Typing exactly those passes, but typing all 40 does
    // not, because the typed text is not shortened to match.
    const std::string longPassword = "A password of forty characters, too long";
    const struct {
        std::string author, typed;
        bool passes;
    } cases[] = {
        {"Secret", "Secret", true},
        {"Secret", "SECRET", true},
        {"Secret", "sECRET", true},
        {"Pass word 1!", "pass WORD 1!", true},
        {"Secret", "Secret1", false},
        {"Secret", "Secre", false},
        {"Secret", "", false},
        {"", "", true},
        {"", "x", false},
        {"caf\xE9", "CAF\xE9", true},
        {"caf\xE9", "CAF\xC9", false},  // only a to z are capitalised for the key
        {std::string(31, 'q'), std::string(31, 'Q'), true},
        {longPassword, longPassword.substr(0, 31), true},
        {longPassword, longPassword, false},
    };
    for (const auto& c : cases) {
        BYTE verifier[kPasswordVerifierSize];
        BYTE out[kPasswordVerifierSize];
        MakePasswordVerifier(c.author.c_str(), verifier);
        // The typed password supplies the key, and the deciphered text goes to out, where it is
        // compared with what was typed, ignoring the case of a to z.
        const BOOL result = CheckPasswordVerifier(c.typed.c_str(), verifier, out);
        EXPECT_EQ(result, c.passes ? TRUE : FALSE) << "typed " << c.typed;
        if (c.passes) {
            // The recovered text is the author's spelling and not the typed one: SECRET typed
            // against Secret yields Secret. An overlong password comes back cut to the maximum.
            EXPECT_EQ(Recovered(out), c.author.substr(0, kMaxPasswordLength))
                << "typed " << c.typed;
        }
    }
}

TEST(PasswordVerifier, TwoVerifiersOfOnePasswordDifferAndBothPass) {
    BYTE first[kPasswordVerifierSize], second[kPasswordVerifierSize], out[kPasswordVerifierSize];
    MakePasswordVerifier("Repeat", first);
    MakePasswordVerifier("Repeat", second);
    // The key and the text with its terminator are the same both times, so the difference must
    // come from the bytes after the terminator.
    EXPECT_NE(0, std::memcmp(first, second, kPasswordVerifierSize));
    EXPECT_EQ(CheckPasswordVerifier("REPEAT", first, out), TRUE);
    EXPECT_EQ(Recovered(out), "Repeat");
    EXPECT_EQ(CheckPasswordVerifier("repeat", second, out), TRUE);
    EXPECT_EQ(Recovered(out), "Repeat");
}

TEST(PasswordVerifier, DecipheredTextWithoutTerminatorNeverMatches) {
    // Thirty-two letters fill the whole verifier and leave no place for a terminator. They are
    // capitals already, so the check derives this same key from them.
    const std::string typed(32, 'Z');
    BYTE verifier[kPasswordVerifierSize];
    std::memcpy(verifier, typed.data(), kPasswordVerifierSize);
    BlowfishSetKey(typed.c_str());
    ASSERT_EQ(BlowfishEncryptBuffer(verifier, kPasswordVerifierSize), kPasswordVerifierSize);

    BYTE out[kPasswordVerifierSize];
    // Every deciphered byte equals the typed one, yet the answer is FALSE: without a terminator
    // inside the buffer there is no stored password to compare with.
    EXPECT_EQ(CheckPasswordVerifier(typed.c_str(), verifier, out), FALSE);
    EXPECT_EQ(0, std::memcmp(out, typed.data(), kPasswordVerifierSize));  // deciphered all the same
}

// Making a verifier replaces the library's current key with the password in capitals, here MIXED
// CASE, and leaves it set. Code that enciphers under another key has to set that key again
// afterwards.
TEST(PasswordVerifier, LeavesTheVerifierKeyCurrent) {
    BYTE verifier[kPasswordVerifierSize];
    MakePasswordVerifier("Mixed Case", verifier);
    const ReferenceBlowfish model(Bytes("MIXED CASE"), false);
    for (const Block& b : kSampleBlocks) EXPECT_EQ(LibraryEncrypt(b), ModelEncrypt(model, b));
}

}  // namespace
