// Tests of the read-only compound-file reader through the lock-bytes path the system uses: every
// stream of the root storage of the corpus's LibreOffice documents and of files written from the
// format's tables (4096-byte sectors, an allocation table listed in an extension sector) is read
// and compared with what python3-olefile reads; damaged copies fail with a code, never a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/ole/storage/storage.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// Binary mode keeps each byte as stored. A file that cannot be opened comes back as an empty
// string, so callers that need data have to notice the emptiness themselves.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes two digits at a time, so "4269" gives "Bi". The bound i + 1 < size drops an odd last digit
// and holds for an empty string, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a byte such as 0xE9 held in a signed char would be negative and
    // index before the digit table. As unsigned it gives 14 and 9, hence "e9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The caller owns the returned handle. A moveable block has to be locked to get a pointer to its
// bytes, and the lock is given back before the handle is handed on.
HGLOBAL Block(const std::string& data) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(data.size()));
    if (auto* p = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(p, data.data(), data.size());
        GlobalUnlock(block);
    }
    return block;
}

// Opens the data as the system does (lock bytes on a block, the storage, the stream) and reads
// the stream whole in uneven pieces, with a relative seek of 0 between them; the first failure.
HRESULT ReadStream(const std::string& data, const std::string& name, std::string* out) {
    // The tests reuse one string for several reads and the loop below appends, so old content has
    // to go first. A failed open therefore leaves it empty.
    out->clear();
    HGLOBAL block = Block(data);
    ILockBytes* bytes = nullptr;
    // FALSE leaves the block with this function, which is why GlobalFree is called at the end.
    HRESULT hr = CreateILockBytesOnHGlobal(block, FALSE, &bytes);
    IStorage* storage = nullptr;
    // Each step runs only if the one before succeeded, so hr keeps the first failure and the
    // pointers not reached stay null for the releases below.
    if (SUCCEEDED(hr))
        hr = StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                                        0, &storage);
    IStream* stream = nullptr;
    if (SUCCEEDED(hr))
        hr = storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                 &stream);
    // The sizes run 1, 38, 75 and so on up to 704, then go on from 704 % 700 + 37 = 41. The
    // largest possible is 699 + 37 = 736, which fits the buffer of 800, and none is 0, so a read
    // of 0 bytes can only mean the end.
    for (ULONG piece = 1; SUCCEEDED(hr); piece = piece % 700 + 37) {
        char buffer[800];
        ULONG got = 0;
        hr = stream->Read(buffer, piece, &got);
        // At the end of the stream hr still holds the success of the last Read, and that is what
        // the caller gets.
        if (FAILED(hr) || got == 0) break;
        out->append(buffer, got);
        ULARGE_INTEGER at = 0;
        hr = stream->Seek(0, STREAM_SEEK_CUR, &at);
        // The position the stream reports has to equal the bytes collected so far. A difference
        // becomes a code that no test expects, so it shows up as a failure.
        if (SUCCEEDED(hr) && at != out->size()) hr = E_UNEXPECTED;
    }
    // Released in the order Part of the system uses: stream, storage, lock bytes.
    if (stream) stream->Release();
    if (storage) storage->Release();
    if (bytes) bytes->Release();
    // Comes after the releases because the lock bytes work on this block.
    GlobalFree(block);
    return hr;
}

// What python3-olefile reads: stream name to bytes.
std::map<std::string, std::string> OlefileStreams(const std::string& file, const std::string& dir) {
    // The same directory serves one document after another, so the dump of the previous one is
    // removed first.
    std::filesystem::remove_all(dir);
    const std::string command =
        "/usr/bin/python3 " QV_OLE_TEST_SCRIPTS "/olefile_dump.py '" + file + "' '" + dir + "'";
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. If the script leaves no list, the map stays empty and ExpectSameAsOlefile stops on
    // that.
    EXPECT_EQ(std::system(command.c_str()), 0) << command << " (python3-olefile installed?)";
    std::map<std::string, std::string> streams;
    std::ifstream list(dir + "/list");
    std::string hex;
    std::size_t size = 0;
    // Each entry is a stream name in hex and its size, and the stream's bytes are in a file named
    // by the same hex. The encoding keeps names with blanks whole, since >> splits at white space.
    while (list >> hex >> size) {
        streams[Unhex(hex)] = ReadFile(dir + "/" + hex);
        // Catches a dump file that is missing or cut short, which ReadFile alone would pass on as
        // shorter data.
        EXPECT_EQ(streams[Unhex(hex)].size(), size);
    }
    return streams;
}

// Holds the helpers the tests share: one has the sample files written, one reads their layouts,
// and one compares a whole file stream by stream.
class StorageTest : public testing::Test {
protected:
    // The files written from the format's tables, with their layouts.
    std::string Generated() {
        const std::string dir = drives_.Root() + "/generated";
        // The presence of small.cfb stands for the whole set, so the script runs only when that
        // file is not there yet.
        if (!std::filesystem::exists(dir + "/small.cfb")) {
            const std::string command =
                "/usr/bin/python3 " QV_OLE_TEST_SCRIPTS "/make_compound.py '" + dir + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        return dir;
    }
    std::map<std::string, std::string> Layout(const std::string& file) {
        std::map<std::string, std::string> layout;
        std::ifstream in(file + ".layout");
        for (std::string line; std::getline(in, line);) {
            // Splits at the last blank because keys contain blanks themselves: "first 426967 5"
            // gives the key "first 426967" and the value "5".
            auto blank = line.rfind(' ');
            layout[line.substr(0, blank)] = line.substr(blank + 1);
        }
        return layout;
    }
    // Opens the data afresh for each stream. The ASSERTs leave only this function, so a caller
    // that loops over files still goes on to the next one.
    void ExpectSameAsOlefile(const std::string& file) {
        SCOPED_TRACE(file);
        const auto expected = OlefileStreams(file, drives_.Root() + "/olefile");
        // With no expected streams the loop below would compare nothing and pass.
        ASSERT_FALSE(expected.empty());
        const std::string data = ReadFile(file);
        for (const auto& [name, bytes] : expected) {
            // Names may hold bytes that do not print, so the trace shows them in hex.
            SCOPED_TRACE(Hex(name));
            std::string got;
            ASSERT_EQ(ReadStream(data, name, &got), S_OK);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both streams in full;
            // the two sizes are reported instead.
            EXPECT_TRUE(got == bytes)
                << got.size() << " bytes read, " << bytes.size() << " expected";
        }
    }

    // Its root holds both "generated" and "olefile". The two names must stay different, because
    // OlefileStreams deletes its directory on each call.
    qvtest::SandboxDrives drives_;
};

TEST_F(StorageTest, EveryRootStreamOfTheCorpusDocumentsReadsAsOlefileReadsIt) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QV_TEST_DATA_DIR "/ole")) {
        if (entry.path().extension() != ".doc") continue;
        ExpectSameAsOlefile(entry.path().string());
        ++files;
    }
    // Pins the number of documents, so an empty or incomplete folder cannot pass unnoticed. Adding
    // or removing a .doc means changing this number.
    EXPECT_EQ(files, 11);
}

TEST_F(StorageTest, LargeSectorsAndAnExtendedTableReadAsOlefileReadsThem) {
    const std::string dir = Generated();
    for (const char* name : {"small.cfb", "wide.cfb", "listed.cfb"})
        ExpectSameAsOlefile(dir + "/" + name);
}

TEST_F(StorageTest, NamesCompareWithoutCaseAndAStreamNotThereIsNotFound) {
    const std::string data = ReadFile(Generated() + "/small.cfb");
    std::string a, b;
    ASSERT_EQ(ReadStream(data, "Contents", &a), S_OK);
    ASSERT_EQ(ReadStream(data, "cONTENTS", &b), S_OK);
    EXPECT_EQ(a, b);
    // The literal is split because B and E are hex digits and would otherwise be read as part of
    // the \xFC escape. The case of both accented letters differs from the stored name, so folding
    // has to cover bytes above 0x7F too.
    ASSERT_EQ(ReadStream(data,
                         "\xFC"
                         "BERSICHT\xC9",
                         &b),
              S_OK);  // Übersichté
    EXPECT_EQ(b.size(), 64u);
    // A mere prefix of "Contents" must not match, and on the next line the root's own entry must
    // not open as a stream.
    EXPECT_EQ(ReadStream(data, "Content", &b), STG_E_FILENOTFOUND);
    EXPECT_EQ(ReadStream(data, "Root Entry", &b), STG_E_FILENOTFOUND);
    // The format's name field has room for 31 characters and a terminator, so 32 is refused as a
    // bad name before the question of whether it exists.
    EXPECT_EQ(ReadStream(data, std::string(32, 'x'), &b), STG_E_INVALIDNAME);
    ASSERT_EQ(ReadStream(data, "Empty", &b), S_OK);
    EXPECT_TRUE(b.empty());
}

TEST_F(StorageTest, SeekMovesFromTheStartTheCurrentPositionAndTheEnd) {
    const std::string data = ReadFile(Generated() + "/small.cfb");
    std::string whole;
    ASSERT_EQ(ReadStream(data, "Big", &whole), S_OK);
    HGLOBAL block = Block(data);
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    IStream* stream = nullptr;
    // With TRUE the block belongs to the lock bytes, so this test has no GlobalFree.
    ASSERT_EQ(CreateILockBytesOnHGlobal(block, TRUE, &bytes), S_OK);  // freed with the lock bytes
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                                         0, &storage),
              S_OK);
    bytes->Release();  // the storage holds it
    ASSERT_EQ(storage->OpenStream("Big", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream),
              S_OK);
    storage->Release();  // the stream holds it
    char buf[600];
    ULONG got = 0;
    ULARGE_INTEGER at = 0;
    // Position 1000 and then 10 back gives 990; the read that follows covers bytes 990 to 1589.
    ASSERT_EQ(stream->Seek(1000, STREAM_SEEK_SET, &at), S_OK);
    ASSERT_EQ(stream->Seek(-10, STREAM_SEEK_CUR, &at), S_OK);
    EXPECT_EQ(at, 990u);
    ASSERT_EQ(stream->Read(buf, 600, &got), S_OK);  // across a sector boundary
    EXPECT_EQ(std::string(buf, got), whole.substr(990, 600));
    ASSERT_EQ(stream->Seek(-5, STREAM_SEEK_END, &at), S_OK);
    // Asks for 600 bytes with 5 left: a short read is a success and got tells the real count.
    ASSERT_EQ(stream->Read(buf, 600, &got), S_OK);
    EXPECT_EQ(std::string(buf, got), whole.substr(whole.size() - 5));
    // Moving past the end is allowed; only the read there comes back with 0 bytes, still as a
    // success.
    ASSERT_EQ(stream->Seek(100, STREAM_SEEK_END, &at), S_OK);
    ASSERT_EQ(stream->Read(buf, 600, &got), S_OK);
    EXPECT_EQ(got, 0u);
    // A position before the start is refused, and so is an origin that is none of the three known
    // ones.
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_SET, &at), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(0, 7, &at), STG_E_INVALIDFUNCTION);
    // The last reference in the chain: the stream lets go of the storage, that of the lock bytes,
    // and those free the block.
    stream->Release();
}

TEST_F(StorageTest, WritingAndOtherModesAreRefused) {
    const std::string data = ReadFile(Generated() + "/small.cfb");
    HGLOBAL block = Block(data);
    ILockBytes* bytes = nullptr;
    ASSERT_EQ(CreateILockBytesOnHGlobal(block, FALSE, &bytes), S_OK);
    IStorage* storage = nullptr;
    // The refused open must not spoil the lock bytes, as the same object is opened for reading
    // right after.
    EXPECT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                         nullptr, 0, &storage),
              STG_E_ACCESSDENIED);
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                                         0, &storage),
              S_OK);
    IStream* stream = nullptr;
    EXPECT_EQ(
        storage->OpenStream("Contents", nullptr, STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, &stream),
        STG_E_ACCESSDENIED);
    // Reading alone is not enough: a stream has to be opened with exclusive sharing, and the mode
    // that suits the storage is an invalid flag here.
    EXPECT_EQ(
        storage->OpenStream("Contents", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, 0, &stream),
        STG_E_INVALIDFLAG);
    EXPECT_EQ(stream, nullptr);
    storage->Release();
    bytes->Release();
    GlobalFree(block);
}

// Writes the low byte first, as the format stores its numbers: 300 becomes 2C 01 00 00. All four
// bytes must lie inside data, since the index is not checked.
void Put32(std::string& data, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(StorageTest, DamagedCopiesFailCleanly) {
    const std::string dir = Generated();
    // One kind of damage: the file and stream to read, the code expected afterwards, and a
    // function that changes the bytes with the help of the file's layout.
    struct Case {
        const char* what;
        const char* file;
        const char* stream;
        HRESULT expected;
        std::function<void(std::string&, std::map<std::string, std::string>&)> damage;
    };
    // A key missing from the layout throws, which fails the test instead of patching some wrong
    // place.
    auto at = [](std::map<std::string, std::string>& l, const std::string& key) {
        return static_cast<std::size_t>(std::stoull(l.at(key)));
    };
    // Layout keys for the first sector of each stream, such as "first 426967" for Big. A table
    // entry takes 4 bytes, so the entry of sector 10 lies 40 bytes into its table.
    const std::string big = "first " + Hex("Big"), contents = "first " + Hex("Contents");
    // Cases with fixed offsets patch the header, where 30 holds the sector size as a power of two
    // (10 means 1024). The others add an offset from the layout, with 128 bytes to a directory
    // entry.
    const std::vector<Case> cases = {
        {"not a compound file", "small.cfb", "Big", STG_E_INVALIDHEADER,
         [](std::string& d, auto&) { d[0] = 'x'; }},
        {"a bad byte order", "small.cfb", "Big", STG_E_INVALIDHEADER,
         [](std::string& d, auto&) { d[28] = 0; }},
        {"a sector size of 1024", "small.cfb", "Big", STG_E_INVALIDHEADER,
         [](std::string& d, auto&) { d[30] = 10; }},
        {"shorter than a header", "small.cfb", "Big", STG_E_INVALIDHEADER,
         [](std::string& d, auto&) { d.resize(511); }},
        {"a loop in a chain", "small.cfb", "Big", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) { Put32(d, at(l, "fat") + 4 * at(l, big), at(l, big)); }},
        {"a sector out of range", "small.cfb", "Big", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) { Put32(d, at(l, "fat") + 4 * at(l, big), 0x00FFFFFF); }},
        {"a loop in a mini chain", "small.cfb", "Contents", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) {
             // The entry of the first mini sector now names that same sector, so the chain never
             // ends.
             Put32(d, at(l, "minifat") + 4 * at(l, contents), at(l, contents));
         }},
        {"a stream size past the data", "small.cfb", "Big", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) {
             Put32(d, at(l, "dir") + 128 * at(l, "entry " + Hex("Big")) + 120, 0x7FFFFFF0);
         }},
        {"a stream size past its chain", "small.cfb", "Big", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) {
             // 12000 bytes would take 24 sectors of 512, more than the chain has. The size stays
             // above the usual 4096-byte limit for mini streams, so the stream is still looked for
             // in the normal sectors.
             Put32(d, at(l, "dir") + 128 * at(l, "entry " + Hex("Big")) + 120, 12000);
         }},
        {"a mini stream size past its chain", "small.cfb", "Contents", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) {
             // Stays below 4096 so that the mini chain is still the one followed; 4000 bytes would
             // need 63 mini sectors of 64.
             Put32(d, at(l, "dir") + 128 * at(l, "entry " + Hex("Contents")) + 120, 4000);
         }},
        {"a directory link out of range", "small.cfb", "Contents", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) { Put32(d, at(l, "dir") + 76, 999); }},
        {"a loop among siblings", "small.cfb", "Nowhere", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) {
             const std::size_t e = at(l, "entry " + Hex("Contents"));
             // The entry becomes its own sibling. The case asks for a name that is not there, so
             // the search cannot end at a match before it meets the loop.
             Put32(d, at(l, "dir") + 128 * e + 72, static_cast<std::uint32_t>(e));
         }},
        {"no root entry", "small.cfb", "Contents", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) { d[at(l, "dir") + 66] = 1; }},
        {"more table sectors than listed", "listed.cfb", "Big", STG_E_DOCFILECORRUPT,
         [](std::string& d, auto&) { Put32(d, 44, 300); }},
        {"an extension sector out of range", "listed.cfb", "Big", STG_E_DOCFILECORRUPT,
         [](std::string& d, auto&) { Put32(d, 68, 0x00FFFFFF); }},
        {"cut in the middle", "small.cfb", "Big", STG_E_DOCFILECORRUPT,
         [](std::string& d, auto&) { d.resize(d.size() / 2); }},
        {"a wide size past the data", "wide.cfb", "Other", STG_E_DOCFILECORRUPT,
         [&](std::string& d, auto& l) {
             // Offset 124 is the upper half of the 64-bit size, so a 1 there adds 4 GiB.
             Put32(d, at(l, "dir") + 128 * at(l, "entry " + Hex("Other")) + 124, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir + "/" + c.file;
        auto layout = Layout(file);
        std::string data = ReadFile(file);
        std::string got;
        // The undamaged copy has to read first, or a failure afterwards would prove nothing about
        // the damage. "Nowhere" is the exception, being absent from the intact file as well.
        ASSERT_EQ(ReadStream(data, c.stream, &got),
                  c.stream == std::string("Nowhere") ? STG_E_FILENOTFOUND : S_OK);
        // Changes only the copy in memory, so the next case starts from the intact file.
        c.damage(data, layout);
        EXPECT_EQ(ReadStream(data, c.stream, &got), c.expected);
    }
}

}  // namespace
