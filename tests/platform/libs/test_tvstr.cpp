// The contract of the keyed store: values by key in the order recorded, retrieval into caller
// buffers, removal, keys in byte order, key length, the last errors, texts stored verbatim
// (quotes and SQL among them), the file written only by a save or by closing a store opened for
// change (and nothing of it when that fails, or when the process dies first), and Python's
// sqlite3 reading a store as SCHEMA.md says.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/dosfile.h"
#include "platform/libs/tvstr/tvstr.h"
#include "platform/testing/sandbox_drives.h"

namespace {

using Strings = std::vector<std::string>;
// The store tests save to this path and reopen it from there, and Bytes reads the same file from
// the host side.
constexpr char kPath[] = "C:\\DATA\\STORE.QVX";

// gtest builds a new fixture for each test, so each starts with its own sandbox and one store
// handle. A test may open and close that handle several times; TearDown destroys it. sandbox_ is a
// member, so the drives exist before SetUp makes the directory and outlast TearDown.
class Tvstr : public testing::Test {
protected:
    void SetUp() override {
        _dos_mkdir("C:\\DATA");
        store_ = STORECREATE();
        // A fatal failure here skips the test body, but gtest still runs TearDown.
        ASSERT_NE(store_, 0);
    }
    // Several tests end with the store still open, so this call also has to end an open store.
    void TearDown() override { STOREDESTROY(store_); }
    // Reads the host file directly in binary mode, past the DOS layer and its sharing rules, so a
    // test can compare it while a store or another handle has it open. A file that cannot be
    // opened gives an empty string.
    std::string Bytes() {
        std::ifstream in(sandbox_.Host(kPath), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Collects a key's values by counting the index up until found stays FALSE. For the values b
    // and a, indexes 0 and 1 are found and index 2 ends the loop. A missing key gives an empty
    // list.
    Strings Values(HSTORETABLE table, const std::string& key) {
        Strings out;
        for (DWORD i = 0;; ++i) {
            char buffer[256];
            // size is the capacity on the way in and the length on the way out, so it must be set
            // again for each value; otherwise a short value would cut the next one.
            DWORD size = sizeof buffer;
            BOOL found = FALSE;
            EXPECT_TRUE(STORERETRIEVE(store_, table, key.c_str(), i, buffer, &size, &found));
            if (!found) return out;
            // Uses the reported length instead of the terminator, so a wrong length shows up in
            // the comparison.
            out.emplace_back(buffer, size);
        }
    }
    Strings Keys(HSTORETABLE table) {
        Strings out;
        DWORD count = 0;
        EXPECT_TRUE(STOREKEYCOUNT(store_, table, &count));
        for (DWORD i = 0; i < count; ++i) {
            // Exactly enough for the longest key, 127 bytes, and its terminator.
            char key[128];
            EXPECT_TRUE(STOREKEYITEM(store_, table, i, key, sizeof key));
            out.push_back(key);
        }
        return out;
    }
    // A saved store of one table "t" with the given values of key "k".
    void Save(const Strings& values) {
        // A failed ASSERT leaves this helper but not the test that called it. On success the store
        // is closed while its handle stays valid, ready for STOREOPENEX.
        ASSERT_TRUE(STORENEW(store_));
        HSTORETABLE t = STORECREATETABLE(store_, "t", 10);
        for (const std::string& v : values)
            ASSERT_TRUE(STORERECORDSTRING(store_, t, "k", v.c_str()));
        ASSERT_TRUE(STORESAVE(store_, kPath));
        ASSERT_TRUE(STORECLOSE(store_));
    }
    qvtest::SandboxDrives sandbox_;
    HSTORE store_ = 0;
};

TEST_F(Tvstr, ValuesKeepTheirOrderAcrossASaveAndReopen) {
    ASSERT_TRUE(STORENEW(store_));
    HSTORETABLE a = STORECREATETABLE(store_, "Alpha", 10),
                b = STORECREATETABLE(store_, "Beta", 100);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(STORECREATETABLE(store_, "Alpha", 10), 0) << "a name is one table";
    // Neither sorted nor free of duplicates, so a store that sorted or merged values would fail
    // the comparison after the reopen.
    for (const char* v : {"3", "1", "2", "1"}) ASSERT_TRUE(STORERECORDSTRING(store_, a, "key", v));
    ASSERT_TRUE(STORERECORDSTRING(store_, b, "key", "other"));
    ASSERT_TRUE(STORESAVE(store_, kPath));
    ASSERT_TRUE(STORECLOSE(store_));
    ASSERT_TRUE(STOREOPENEX(store_, kPath, STORE_MODE_READ));
    // The table handles are looked up again by name, since the earlier ones were given out before
    // the close.
    a = STOREGETTABLEHANDLE(store_, "Alpha");
    b = STOREGETTABLEHANDLE(store_, "Beta");
    EXPECT_EQ(STOREGETTABLEHANDLE(store_, "alpha"), 0) << "names compare byte for byte";
    EXPECT_EQ(Values(a, "key"), (Strings{"3", "1", "2", "1"}));
    EXPECT_EQ(Values(b, "key"), Strings{"other"});
    // Starts at 9 so that a call which leaves the count unset is noticed. A key that does not
    // exist is a success with count 0, not an error.
    DWORD count = 9;
    ASSERT_TRUE(STORENUMENTRIES(store_, a, "KEY", &count));
    EXPECT_EQ(count, 0u) << "keys compare byte for byte";
    EXPECT_TRUE(STORECLOSE(store_));
}

TEST_F(Tvstr, RetrieveCopiesAtMostTheCapacityLessOne) {
    ASSERT_TRUE(STORENEW(store_));
    HSTORETABLE t = STORECREATETABLE(store_, "t", 10);
    ASSERT_TRUE(STORERECORDSTRING(store_, t, "k", "abcdefgh"));
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    // With capacity 5, four characters go to indexes 0 to 3 and the terminator to index 4. The
    // size comes back as 4, and the X at index 5 must survive.
    DWORD size = 5;
    BOOL found = FALSE;
    ASSERT_TRUE(STORERETRIEVE(store_, t, "k", 0, buffer, &size, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'X') << "nothing written past the capacity";
    size = sizeof buffer;
    // Index 1 is past the single value. The call still succeeds and reports the absence through
    // found, as it does for a missing key below.
    ASSERT_TRUE(STORERETRIEVE(store_, t, "k", 1, buffer, &size, &found));
    EXPECT_FALSE(found);
    size = sizeof buffer;
    ASSERT_TRUE(STORERETRIEVE(store_, t, "missing", 0, buffer, &size, &found));
    EXPECT_FALSE(found);
}

TEST_F(Tvstr, RemovingValuesAndKeys) {
    ASSERT_TRUE(STORENEW(store_));
    HSTORETABLE t = STORECREATETABLE(store_, "t", 10);
    for (const char* v : {"a", "b", "a"}) ASSERT_TRUE(STORERECORDSTRING(store_, t, "k", v));
    ASSERT_TRUE(STORERECORDSTRING(store_, t, "other", "x"));
    // Taking the first a out of a, b, a leaves b, a. Removing the last would leave a, b, and
    // removing both would leave b alone.
    ASSERT_TRUE(STOREREMOVESTRING(store_, t, "k", "a"));
    EXPECT_EQ(Values(t, "k"), (Strings{"b", "a"})) << "the first equal value goes";
    EXPECT_FALSE(STOREREMOVESTRING(store_, t, "k", "zz"));
    ASSERT_TRUE(STOREREMOVESTRING(store_, t, "k", "b"));
    ASSERT_TRUE(STOREREMOVESTRING(store_, t, "k", "a"));
    EXPECT_EQ(Keys(t), Strings{"other"}) << "a key without values does not exist";
    ASSERT_TRUE(STOREREMOVEALLOBJECTS(store_, t, "other"));
    // Clearing a key that was never there succeeds, whereas STOREREMOVESTRING fails when it finds
    // no equal value.
    ASSERT_TRUE(STOREREMOVEALLOBJECTS(store_, t, "never there"));
    EXPECT_TRUE(Keys(t).empty());
}

TEST_F(Tvstr, KeysAreNumberedInByteOrderAndLimitedTo127Bytes) {
    ASSERT_TRUE(STORENEW(store_));
    HSTORETABLE t = STORECREATETABLE(store_, "t", 10);
    // Recorded out of order. The byte 0xE9 must sort as 233, after b (98); compared as a signed
    // char it would come before the digits. The empty key is valid and sorts first.
    for (const char* k : {"b", "\xe9t\xe9", "B", "a", "00001", "00001N", "Z", ""})
        ASSERT_TRUE(STORERECORDSTRING(store_, t, k, "v"));
    EXPECT_EQ(Keys(t), (Strings{"", "00001", "00001N", "B", "Z", "a", "b", "\xe9t\xe9"}));
    const std::string longest(127, 'k'), tooLong(128, 'k');
    EXPECT_TRUE(STORERECORDSTRING(store_, t, longest.c_str(), "v"));
    EXPECT_FALSE(STORERECORDSTRING(store_, t, tooLong.c_str(), "v"));
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_FATAL);
    char key[128];
    // The sorted keys before it fill indexes 0 to 6, so the 127-byte key is at 7 and the one
    // starting with 0xE9 at 8. Index 9 fails because the 128-byte key was refused and took no
    // place.
    ASSERT_TRUE(STOREKEYITEM(store_, t, 7, key, sizeof key));
    EXPECT_EQ(std::string(key), longest);
    ASSERT_TRUE(STOREKEYITEM(store_, t, 8, key, 3));
    EXPECT_STREQ(key, "\xe9t") << "cut to the buffer";
    EXPECT_FALSE(STOREKEYITEM(store_, t, 9, key, sizeof key));
}

TEST_F(Tvstr, TheLastErrors) {
    EXPECT_FALSE(STOREOPENEX(store_, "C:\\DATA\\NONE.QVX", STORE_MODE_READ));
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_NOFILE);
    // The explicit length 23 keeps the zero byte inside the third text: 15 characters, the zero,
    // and 7 of garbage. It begins like an SQLite file but is not a usable one.
    for (const std::string& foreign :
         {std::string("plain text"), std::string(), std::string("SQLite format 3\0garbage", 23)}) {
        std::ofstream(sandbox_.Host(kPath), std::ios::binary | std::ios::trunc) << foreign;
        EXPECT_FALSE(STOREOPENEX(store_, kPath, STORE_MODE_READ));
        EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_NOTSTORE);
    }
    // An SQLite database that is not ours.
    const std::string other = sandbox_.Host("C:\\DATA\\OTHER.DB");
    // Python makes a valid SQLite database here, so the open has to refuse it for lacking the
    // store's own marks and not for a broken format.
    ASSERT_EQ(std::system(("python3 -c \"import sqlite3; d = sqlite3.connect('" + other +
                           "'); d.execute('create table x(y)'); d.commit()\"")
                              .c_str()),
              0);
    EXPECT_FALSE(STOREOPENEX(store_, "C:\\DATA\\OTHER.DB", STORE_MODE_READ));
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_NOTSTORE);

    // An unknown store handle has no store to keep an error in, so the answer is the handle error
    // itself. A bad table handle, as with 7 below, gives the same code.
    EXPECT_EQ(STOREGETLASTERROR(0xFFFE), STORE_ERR_HANDLE);
    ASSERT_TRUE(STORENEW(store_));
    DWORD count = 0;
    EXPECT_FALSE(STORENUMENTRIES(store_, 7, "k", &count));
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_HANDLE);
    EXPECT_FALSE(STORESAVE(store_, ""));
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_UNTITLED);
    EXPECT_FALSE(STORESAVE(store_, nullptr));
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_UNTITLED);
    // kPath still holds the last foreign text, yet the error is STORE_ERR_FATAL and not
    // STORE_ERR_NOTSTORE, so the file's contents are not what is refused.
    EXPECT_FALSE(STOREOPENEX(store_, kPath, 3));
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_FATAL);
}

TEST_F(Tvstr, QuotesAndSqlAreStoredVerbatim) {
    const std::string nasty = "'); DROP TABLE store_value; --\"\\%_\x01\xff";
    ASSERT_TRUE(STORENEW(store_));
    HSTORETABLE t = STORECREATETABLE(store_, nasty.c_str(), 10);
    // The text has 36 bytes, so substr(0, 40) returns all of it, and the table name, the key and
    // the value are the same string.
    ASSERT_TRUE(STORERECORDSTRING(store_, t, nasty.substr(0, 40).c_str(), nasty.c_str()));
    ASSERT_TRUE(STORESAVE(store_, kPath));
    ASSERT_TRUE(STORECLOSE(store_));
    ASSERT_TRUE(STOREOPENEX(store_, kPath, STORE_MODE_READ));
    t = STOREGETTABLEHANDLE(store_, nasty.c_str());
    ASSERT_NE(t, 0);
    EXPECT_EQ(Values(t, nasty.substr(0, 40)), Strings{nasty});
}

TEST_F(Tvstr, ReadingNeverWritesAndChangesReachTheFileOnlyAtClose) {
    Save({"one"});
    const std::string saved = Bytes();
    ASSERT_TRUE(STOREOPENEX(store_, kPath, STORE_MODE_READ));
    HSTORETABLE t = STOREGETTABLEHANDLE(store_, "t");
    // A store opened for reading still accepts changes in memory; closing it drops them and
    // succeeds.
    ASSERT_TRUE(STORERECORDSTRING(store_, t, "k", "two"));
    ASSERT_TRUE(STORECLOSE(store_));
    EXPECT_EQ(Bytes(), saved) << "mode 1 never changes the file";

    ASSERT_TRUE(STOREOPENEX(store_, kPath, STORE_MODE_CHANGE));
    t = STOREGETTABLEHANDLE(store_, "t");
    ASSERT_TRUE(STORERECORDSTRING(store_, t, "k", "two"));
    EXPECT_EQ(Bytes(), saved) << "nothing before the close";
    ASSERT_TRUE(STORECLOSE(store_));
    ASSERT_TRUE(STOREOPENEX(store_, kPath, STORE_MODE_READ));
    EXPECT_EQ(Values(STOREGETTABLEHANDLE(store_, "t"), "k"), (Strings{"one", "two"}));
    ASSERT_TRUE(STORECLOSE(store_));
}

TEST_F(Tvstr, AFailedCloseLeavesTheFileAndARefusedOpenChangesNothing) {
    Save({"one"});
    const std::string saved = Bytes();
    ASSERT_TRUE(STOREOPENEX(store_, kPath, STORE_MODE_CHANGE));
    ASSERT_TRUE(STORERECORDSTRING(store_, STOREGETTABLEHANDLE(store_, "t"), "k", "two"));
    int holder = -1;
    // This second handle denies writing to others, so the close cannot put its changes into the
    // file.
    ASSERT_EQ(_dos_open(kPath, _O_RDONLY | SH_DENYWR, &holder), 0u);
    EXPECT_FALSE(STORECLOSE(store_)) << "the changes could not be written";
    EXPECT_EQ(STOREGETLASTERROR(store_), STORE_ERR_FATAL);
    EXPECT_FALSE(STOREOPENEX(store_, kPath, STORE_MODE_CHANGE)) << "a busy file is refused";
    _dos_close(holder);
    EXPECT_EQ(Bytes(), saved);
    ASSERT_EQ(_dos_setfileattr(kPath, _A_RDONLY), 0u);
    EXPECT_FALSE(STOREOPENEX(store_, kPath, STORE_MODE_CHANGE)) << "a read-only file is refused";
    // The same handle opens again after the failed close and the refused opens, so none of them
    // leaves it unusable.
    EXPECT_TRUE(STOREOPENEX(store_, kPath, STORE_MODE_READ));
    EXPECT_TRUE(STORECLOSE(store_));
    ASSERT_EQ(_dos_setfileattr(kPath, _A_NORMAL), 0u);
    find_t f;
    int files = 0;
    // _A_NORMAL leaves directories out, so the single entry is the store itself; a work file left
    // by the failed close would make it 2.
    for (unsigned r = _dos_findfirst("C:\\DATA\\*.*", _A_NORMAL, &f); r == 0; r = _dos_findnext(&f))
        ++files;
    _dos_findclose(&f);
    EXPECT_EQ(files, 1) << "no work file stays";
}

TEST_F(Tvstr, AProcessThatDiesWithChangesLeavesTheFileByteForByte) {
    Save({"one"});
    const std::string saved = Bytes();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const HSTORE s = STORECREATE();
        // Exit code 3 tells a failed open apart. Without it the file would also be unchanged and
        // the test would pass without having tested anything.
        if (!STOREOPENEX(s, kPath, STORE_MODE_CHANGE)) _exit(3);
        for (int i = 0; i < 100; ++i) STORERECORDSTRING(s, STOREGETTABLEHANDLE(s, "t"), "k", "new");
        // _exit runs no destructors and no TearDown, so the store is never closed and its 100
        // changes exist only in the child's memory.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes(), saved);
}

TEST_F(Tvstr, PythonReadsTheStoreAsTheSchemaSays) {
    ASSERT_TRUE(STORENEW(store_));
    // Created first, so it gets id 1 although the first value is recorded in the other table. The
    // rows below are sorted by that id.
    HSTORETABLE a = STORECREATETABLE(store_, "000", 10);
    HSTORETABLE h = STORECREATETABLE(store_, "Header Table", 10);
    ASSERT_TRUE(STORERECORDSTRING(store_, h, "Index Tables", "000Caf\xe9"));
    ASSERT_TRUE(STORERECORDSTRING(store_, a, "00000", "00001First"));
    ASSERT_TRUE(STORERECORDSTRING(store_, a, "00000", "00002Second"));
    ASSERT_TRUE(STORESAVE(store_, kPath));
    const std::string out = sandbox_.Host("C:\\DATA\\OUT.TXT");
    // The paths come as arguments, and a failed assert makes Python exit with a nonzero code,
    // which the test checks. The decode calls work on bytes, so names, keys and values must be
    // stored as blobs. seq counts from 0 within a key.
    const std::string script =
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "assert db.execute('PRAGMA application_id').fetchone()[0] == 0x54565354\n"
        "assert db.execute('SELECT format, version FROM tvstr_header').fetchall() == "
        "[('TVSTR store', 1)]\n"
        "rows = db.execute('SELECT t.id, t.name, v.key, v.seq, v.value FROM store_value v JOIN "
        "store_table t ON t.id = v.table_id ORDER BY t.id, v.key, v.seq').fetchall()\n"
        "open(sys.argv[2], 'w').write(repr([(i, n.decode('cp1252'), k.decode('cp1252'), s, "
        "v.decode('cp1252')) for i, n, k, s, v in rows]))\n";
    const std::string scriptPath = sandbox_.Host("C:\\DATA\\READ.PY");
    std::ofstream(scriptPath) << script;
    ASSERT_EQ(
        std::system(("python3 " + scriptPath + " " + sandbox_.Host(kPath) + " " + out).c_str()), 0);
    std::ifstream in(out);
    const std::string rows{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(rows,
              "[(1, '000', '00000', 0, '00001First'), (1, '000', '00000', 1, '00002Second'), "
              "(2, 'Header Table', 'Index Tables', 0, '000Café')]");
}

}  // namespace
