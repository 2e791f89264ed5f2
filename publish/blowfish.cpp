// Blowfish with one module-wide key schedule, ECB encryption of text buffers, and the password
// verifier of a published library. The key bytes are widened as signed values when the key words
// are built, which the readers of published libraries expect, so keys with bytes of 0x80 and above
// give a schedule of their own; keys of 7-bit characters give the published cipher.

#include "publish/blowfish.h"

#include <cstring>
#include <string>

#include "platform/core/codepage.h"
#include "platform/kernel/crt_misc.h"
#include "publish/blowfish_tables.h"

namespace {

constexpr int kRounds = 16;

struct KeySchedule {
    DWORD p[kRounds + 2];
    DWORD s[4][256];
};

KeySchedule g_key = [] {
    KeySchedule k{};
    std::memcpy(k.p, kBlowfishInitialP, sizeof k.p);
    std::memcpy(k.s, kBlowfishInitialS, sizeof k.s);
    return k;
}();

inline DWORD F(const KeySchedule& k, DWORD x) {
    return ((k.s[0][x >> 24] + k.s[1][(x >> 16) & 0xFF]) ^ k.s[2][(x >> 8) & 0xFF]) +
           k.s[3][x & 0xFF];
}

inline void Encrypt(const KeySchedule& k, DWORD& left, DWORD& right) {
    DWORD l = left;
    DWORD r = right;
    for (int i = 0; i < kRounds; i += 2) {
        l ^= k.p[i];
        r ^= F(k, l);
        r ^= k.p[i + 1];
        l ^= F(k, r);
    }
    left = r ^ k.p[kRounds + 1];
    right = l ^ k.p[kRounds];
}

inline void Decrypt(const KeySchedule& k, DWORD& left, DWORD& right) {
    DWORD l = left;
    DWORD r = right;
    for (int i = kRounds + 1; i > 1; i -= 2) {
        l ^= k.p[i];
        r ^= F(k, l);
        r ^= k.p[i - 1];
        l ^= F(k, r);
    }
    left = r ^ k.p[0];
    right = l ^ k.p[1];
}

inline DWORD LoadLE(const BYTE* b) {
    return static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) |
           (static_cast<DWORD>(b[2]) << 16) | (static_cast<DWORD>(b[3]) << 24);
}

inline void StoreLE(BYTE* b, DWORD v) {
    b[0] = static_cast<BYTE>(v);
    b[1] = static_cast<BYTE>(v >> 8);
    b[2] = static_cast<BYTE>(v >> 16);
    b[3] = static_cast<BYTE>(v >> 24);
}

// Clears memory that held a password in a way the optimiser may not drop.
void WipeBytes(void* p, std::size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// The verifier's key: a to z in capitals, nothing else changed (not the code page's case map,
// which would also fold accented letters and give a different key from the same password).
void CapitaliseAtoZ(char* s) {
    for (; *s; ++s) {
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
    }
}

void CipherVerifier(BYTE* block32, bool decipher) {
    for (int i = 0; i < kPasswordVerifierSize; i += 8) {
        DWORD l = LoadLE(block32 + i);
        DWORD r = LoadLE(block32 + i + 4);
        if (decipher) {
            Decrypt(g_key, l, r);
        } else {
            Encrypt(g_key, l, r);
        }
        StoreLE(block32 + i, l);
        StoreLE(block32 + i + 4, r);
    }
}

// Random fill of the verifier from the run-time's generator, seeded with the time once, on first
// use: seeding at each verifier would give two verifiers made within a second the same fill.
BYTE RandomFillByte() {
    static const bool seeded = [] {
        crt::srand(static_cast<unsigned int>(crt::time(nullptr)));
        return true;
    }();
    (void)seeded;
    return static_cast<BYTE>(crt::rand() & 0xFF);
}

}  // namespace

void BlowfishSetKey(LPCSTR key) {
    std::memcpy(g_key.p, kBlowfishInitialP, sizeof g_key.p);
    std::memcpy(g_key.s, kBlowfishInitialS, sizeof g_key.s);

    const std::size_t length = key ? std::strlen(key) : 0;
    if (length > 0) {
        std::size_t j = 0;
        for (DWORD& p : g_key.p) {
            DWORD word = 0;
            for (int k = 0; k < 4; ++k) {
                const auto widened = static_cast<std::int32_t>(static_cast<signed char>(key[j]));
                word = (word << 8) | static_cast<DWORD>(widened);
                j = (j + 1 == length) ? 0 : j + 1;
            }
            p ^= word;
        }
    }

    DWORD l = 0;
    DWORD r = 0;
    for (int i = 0; i < kRounds + 2; i += 2) {
        Encrypt(g_key, l, r);
        g_key.p[i] = l;
        g_key.p[i + 1] = r;
    }
    for (auto& box : g_key.s) {
        for (int i = 0; i < 256; i += 2) {
            Encrypt(g_key, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void BlowfishInit(LPCSTR key) {
    BlowfishSetKey(key);
}

void BlowfishEncryptBlock(DWORD& left, DWORD& right) {
    Encrypt(g_key, left, right);
}

void BlowfishDecryptBlock(DWORD& left, DWORD& right) {
    Decrypt(g_key, left, right);
}

DWORD BlowfishEncryptBuffer(BYTE* buffer, DWORD length) {
    const DWORD padded = (length + 7) & ~DWORD{7};
    std::memset(buffer + length, 0, padded - length);
    const KeySchedule& k = g_key;
    for (BYTE* b = buffer; b != buffer + padded; b += 8) {
        DWORD l = LoadLE(b);
        DWORD r = LoadLE(b + 4);
        Encrypt(k, l, r);
        StoreLE(b, l);
        StoreLE(b + 4, r);
    }
    return padded;
}

int MakePasswordVerifier(LPCSTR password, BYTE* out) {
    char plain[kMaxPasswordLength + 1] = {};
    if (password) lstrcpyn(plain, password, sizeof plain);

    char key[sizeof plain];
    std::memcpy(key, plain, sizeof key);
    CapitaliseAtoZ(key);
    BlowfishSetKey(key);
    WipeBytes(key, sizeof key);

    for (int i = 0; i < kPasswordVerifierSize; ++i) out[i] = RandomFillByte();
    std::memcpy(out, plain, std::strlen(plain) + 1);
    WipeBytes(plain, sizeof plain);

    CipherVerifier(out, false);
    return kPasswordVerifierSize;
}

BOOL CheckPasswordVerifier(LPCSTR typed, const BYTE* verifier, BYTE* out) {
    std::string key = typed ? typed : "";
    CapitaliseAtoZ(key.data());
    BlowfishSetKey(key.c_str());
    WipeBytes(key.data(), key.size());

    std::memcpy(out, verifier, kPasswordVerifierSize);
    CipherVerifier(out, true);

    const void* end = std::memchr(out, 0, kPasswordVerifierSize);
    if (!end) return FALSE;
    const std::string_view recovered(reinterpret_cast<const char*>(out),
                                     static_cast<const BYTE*>(end) - out);
    return AnsiEqualNoCase(typed ? typed : "", recovered) ? TRUE : FALSE;
}
