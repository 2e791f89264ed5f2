// Helpers of the codec tests (see the header).

#include "tests/setupkit/lzh_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "setupkit/lzh_decoder.h"
#include "tests/support/lhasa_decoder.h"

extern "C" {}

namespace lzhtest {

// The standard fixes the output of mt19937, so a seed gives the same bytes everywhere; each byte
// is the top eight bits of one draw.
Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (auto& x : b) x = static_cast<BYTE>(rng() >> 24);
    return b;
}

Bytes Run(std::size_t size, BYTE value) {
    return Bytes(size, value);
}

// The text depends on the number and order of the draws, so adding, removing or moving one changes
// the output for existing seeds.
Bytes PseudoText(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {
        "the",       "library",     "node",     "of",     "a",         "and",
        "text",      "viewer",      "compiled", "window", "publish",   "setup",
        "archive",   "to",          "in",       "is",     "with",      "file",
        "index",     "link",        "topic",    "screen", "hyperlink", "structure",
        "document",  "concordance", "for",      "by",     "rule",      "style",
        "paragraph", "table",       "picture",  "format", "TOLVANE",   "Contents"};
    std::mt19937 rng(seed);
    Bytes b;
    // One pass adds at most 20 bytes (an 11-letter word, a space with five digits, and the line
    // end), so the overshoot fits in the extra 32.
    b.reserve(size + 32);
    int column = 0;
    while (b.size() < size) {
        const char* w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        b.insert(b.end(), w, w + std::strlen(w));
        // Counts the word and the space after it; inserted numbers are not counted, so lines with
        // them run longer.
        column += static_cast<int>(std::strlen(w)) + 1;
        if (rng() % 13 == 0) {
            const unsigned n = rng() % 100000;
            const std::string s = " " + std::to_string(n);
            b.insert(b.end(), s.begin(), s.end());
        }
        // The limit is drawn anew on each pass, from 60 to 74, which makes the line lengths
        // uneven.
        if (column > 60 + static_cast<int>(rng() % 15)) {
            b.push_back('.');
            b.push_back('\r');
            b.push_back('\n');
            column = 0;
        } else {
            b.push_back(' ');
        }
    }
    // Cuts the overshoot, possibly in the middle of a word or line end, to give exactly the size
    // asked for.
    b.resize(size);
    return b;
}

LONG MemorySource::Read(BYTE* destination, UINT maximum) {
    requests.push_back(maximum);
    // at_ never passes the end, so the subtraction cannot wrap. At the end n is 0, which is also
    // the answer.
    const std::size_t n = std::min<std::size_t>({maximum, maxPiece_, data_.size() - at_});
    if (n) std::memcpy(destination, data_.data() + at_, n);
    at_ += n;
    return static_cast<LONG>(n);
}

BOOL MemorySink::Write(const BYTE* source, UINT count) {
    data.insert(data.end(), source, source + count);
    pieces.push_back(count);
    return TRUE;
}

Bytes Encode(const Bytes& input, const LzhEncodeOptions& options) {
    LzhEncoder encoder;
    MemorySource source(input);
    MemorySink sink;
    const BOOL ok = encoder.Encode(source, sink, options);
    // A failed expectation does not return, so the caller still gets whatever reached the sink.
    EXPECT_TRUE(ok) << LzhErrorText(encoder.Error());
    EXPECT_EQ(encoder.CompressedSize(), sink.data.size());
    return sink.data;
}

// The list of pieces must not be empty, since its size is a divisor, and a piece of 0 would make
// no progress. With {3, 5} and 10 plain bytes the requests are 3, 5 and 2.
bool Decode(const Bytes& stream, std::size_t plainSize, Bytes& out, LzhError& error,
            const std::vector<UINT>& pieces) {
    auto decoder = std::make_unique<LzhDecoder>();
    MemorySource source(stream);
    decoder->Start(source, static_cast<DWORD>(stream.size()));
    out.assign(plainSize, 0);
    std::size_t done = 0;
    std::size_t k = 0;
    while (done < plainSize) {
        const UINT piece =
            static_cast<UINT>(std::min<std::size_t>(pieces[k++ % pieces.size()], plainSize - done));
        if (!decoder->Decode(piece, out.data() + done)) {
            error = decoder->Error();
            // Keeps only the pieces that were decoded completely; bytes of the failed one are
            // dropped.
            out.resize(done);
            return false;
        }
        done += piece;
    }
    error = decoder->Error();
    return true;
}

namespace {

void PutLe(Bytes& b, DWORD v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Does not check bounds: the caller must know that all the bytes lie inside b.
DWORD GetLe(const Bytes& b, std::size_t at, int bytes) {
    DWORD v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

}  // namespace

bool LhasaDecode(const Bytes& stream, std::size_t plainSize, Bytes& out, WORD& crc) {
    return lhasa::Decode(stream, plainSize, out, &crc);
}

Bytes LevelOneArchive(const std::string& name, const std::string& method, const Bytes& data,
                      DWORD plainSize, WORD crc) {
    // h leaves out the size and checksum bytes that come first, so offsets in it are two less than
    // those in ParseFirstMember.
    Bytes h;
    h.insert(h.end(), method.begin(), method.end());
    PutLe(h, static_cast<DWORD>(data.size()), 4);
    PutLe(h, plainSize, 4);
    // The DOS year counts from 1980, hence 45.
    PutLe(h, (45u << 25) | (6u << 21) | (15u << 16) | (12u << 11), 4);  // 15 June 2025, 12:00
    h.push_back(0x20);                                                  // attribute
    h.push_back(1);                                                     // header level
    h.push_back(static_cast<BYTE>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    PutLe(h, crc, 2);
    h.push_back('M');  // MS-DOS
    PutLe(h, 0, 2);    // no extension header
    BYTE sum = 0;
    for (BYTE b : h) sum = static_cast<BYTE>(sum + b);
    // The size byte excludes itself and the checksum. The header is 25 bytes plus the name, so a
    // name may have at most 230 characters to fit.
    Bytes archive{static_cast<BYTE>(h.size()), sum};
    archive.reserve(2 + h.size() + data.size() + 1);
    archive.insert(archive.end(), h.begin(), h.end());
    archive.insert(archive.end(), data.begin(), data.end());
    archive.push_back(0);
    return archive;
}

// On false, m may already hold some of the fields.
bool ParseFirstMember(const Bytes& a, Member& m) {
    if (a.size() < 24) return false;
    const std::size_t headerSize = a[0] + 2u;
    if (headerSize < 24 || a.size() < headerSize) return false;
    m.method.assign(a.begin() + 2, a.begin() + 7);
    DWORD packed = GetLe(a, 7, 4);
    m.plainSize = GetLe(a, 11, 4);
    m.level = a[20];
    const std::size_t nameLen = a[21];
    // The name's length comes from the input, so it is checked before the CRC behind the name is
    // read.
    if (22 + nameLen + 2 > headerSize) return false;
    m.crc = static_cast<WORD>(GetLe(a, 22 + nameLen, 2));
    std::size_t at = headerSize;
    if (m.level == 1) {
        DWORD next = GetLe(a, headerSize - 2, 2);
        while (next != 0) {
            // An extension includes the two-byte size of the next one at its end, so less than 3
            // is malformed. The other tests keep the reads inside the archive and packed from
            // wrapping.
            if (next < 3 || at + next > a.size() || next > packed) return false;
            // At level 1 the packed size includes the extensions: 100 with one extension of 5
            // leaves 95 bytes of data.
            packed -= next;
            at += next;
            next = GetLe(a, at - 2, 2);
        }
    } else if (m.level != 0) {
        return false;
    }
    if (at + packed > a.size()) return false;
    m.data.assign(a.begin() + static_cast<std::ptrdiff_t>(at),
                  a.begin() + static_cast<std::ptrdiff_t>(at + packed));
    return true;
}

ScratchDir::ScratchDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/qv_lzh_XXXXXX";
    const char* p = mkdtemp(pattern);
    EXPECT_NE(p, nullptr);
    if (p) path_ = p;
}

ScratchDir::~ScratchDir() {
    // The path is empty when the directory could not be made, and then there is nothing to remove.
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

bool WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

bool ReadFile(const std::string& path, Bytes& data) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    // A command ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace lzhtest
