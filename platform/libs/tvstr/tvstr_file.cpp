// The store file: an SQLite database of the schema in SCHEMA.md. Loading reads the whole file
// through the DOS file services into an in-memory SQLite database (the file is not held open)
// and copies its rows into the content; saving builds a fresh in-memory database from the
// content, serialises it, writes the bytes to a new work file beside the target (exclusive
// creation) and puts that in place with the kernel's one-step replace. Every statement that
// carries data binds it as a parameter; texts are stored as BLOBs, since they are Windows-1252
// bytes rather than UTF-8.
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/tvstr/tvstr.h"
#include "platform/libs/tvstr/tvstr_internal.h"

namespace tvstr {
namespace {

// Turns a store's Content into the bytes of an SQLite database and back; SQLite works on in-memory
// databases only, and the DOS calls do the file work. LoadStoreFile reads the bytes, deserialises
// them, checks the application id and the header row, and lets LoadRows fill a fresh Content that
// is handed over only when complete. SaveStoreFile runs the other way: schema, StoreRows within
// one transaction, serialised image, work file, replace. Both report a STORE_ERR code, or 0 for
// success.
constexpr char kFormatName[] = "TVSTR store";
// Loading demands exactly this number, so raising it turns files with the earlier one into
// STORE_ERR_NOTSTORE.
constexpr sqlite3_int64 kFormatVersion = 1;
constexpr int kApplicationId = 0x54565354;  // "TVST"

constexpr char kSchema[] =
    "PRAGMA application_id = 1414943572;"
    "CREATE TABLE tvstr_header(format TEXT NOT NULL, version INTEGER NOT NULL);"
    "CREATE TABLE store_table(id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE,"
    " size_hint INTEGER NOT NULL);"
    "CREATE TABLE store_value(table_id INTEGER NOT NULL REFERENCES store_table(id),"
    " key BLOB NOT NULL, seq INTEGER NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY(table_id, key, seq));";
// Ties the hexadecimal constant to the decimal form used in the schema text. The digits inside
// that string are not checked by the compiler and must be changed along with both.
static_assert(kApplicationId == 1414943572);

constexpr unsigned kReadPiece = 32768;

// sqlite3_close refuses to close while statements are unfinalised. A Stmt must therefore go before
// its Db, which declaring it after the Db ensures.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Gives null when the SQL does not compile, for instance because a loaded file lacks the table;
// callers test for that before stepping.
Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Stmt(s);
}

// The blob is fetched before its length, the order SQLite advises. A NULL or zero-length value
// yields a null pointer and so an empty string.
std::string ColumnText(sqlite3_stmt* s, int col) {
    const void* p = sqlite3_column_blob(s, col);
    int n = sqlite3_column_bytes(s, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so text need not outlive the call.
bool BindText(sqlite3_stmt* s, int index, const std::string& text) {
    // A zero-length BLOB binds as an empty BLOB only with a non-null pointer.
    return sqlite3_bind_blob(s, index, text.empty() ? "" : text.data(),
                             static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// For statements that return no rows. The reset is needed before the next row's values can be
// bound, and it runs after a failure too.
bool Step(sqlite3_stmt* s) {
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return ok;
}

Db OpenMemory() {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK) {
        // A failed open can still hand back a connection object, which has to be closed.
        sqlite3_close(raw);
        return nullptr;
    }
    return Db(raw);
}

WORD ReadWholeFile(LPCSTR path, std::string& bytes) {
    int handle = -1;
    // Denying writers for the duration of the read keeps the pieces from mixing two states of the
    // file.
    if (unsigned err = _dos_open(path, _O_RDONLY | SH_DENYWR, &handle))
        return err == 2 || err == 3 || err == 15 ? STORE_ERR_NOFILE : STORE_ERR_FATAL;
    WORD result = 0;
    // Running out of memory is caught here rather than in the caller so that the DOS handle still
    // gets closed below.
    try {
        std::string chunk(kReadPiece, '\0');
        for (;;) {
            unsigned got = 0;
            if (_dos_read(handle, chunk.data(), kReadPiece, &got) != 0) {
                result = STORE_ERR_FATAL;
                break;
            }
            // Only a read of 0 bytes ends the loop, not a short one: 40000 bytes arrive as 32768,
            // 7232 and 0.
            if (got == 0) break;
            bytes.append(chunk.data(), got);
        }
    } catch (const std::bad_alloc&) {
        result = STORE_ERR_FATAL;
    }
    _dos_close(handle);
    return result;
}

// False stands for bad rows and SQLite errors alike, and content may then be partly filled, so
// pass one that can be thrown away.
bool LoadRows(sqlite3* db, Content& content) {
    std::map<sqlite3_int64, size_t> byId;
    std::set<std::string> names;
    Stmt s = Prepare(db, "SELECT id, name, size_hint FROM store_table ORDER BY id");
    if (!s) return false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Table table;
        table.name = ColumnText(s.get(), 1);
        sqlite3_int64 hint = sqlite3_column_int64(s.get(), 2);
        // The hint has to fit a DWORD. Names are compared here because a file's own table
        // definition need not enforce uniqueness.
        if (hint < 0 || hint > 0xFFFFFFFF || !names.insert(table.name).second) return false;
        table.sizeHint = static_cast<DWORD>(hint);
        if (content.tables.size() >= 0xFFFF) return false;  // handles are 16-bit
        // Ids in the file may have gaps: ids 3 and 7 become positions 0 and 1, and so handles 1
        // and 2.
        byId[sqlite3_column_int64(s.get(), 0)] = content.tables.size();
        content.tables.push_back(std::move(table));
    }
    if (rc != SQLITE_DONE) return false;

    // The seq column is used for ordering alone; the position in the list replaces it, so gaps do
    // no harm.
    s = Prepare(db, "SELECT table_id, key, value FROM store_value ORDER BY table_id, key, seq");
    if (!s) return false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        auto it = byId.find(sqlite3_column_int64(s.get(), 0));
        std::string key = ColumnText(s.get(), 1);
        // Refuses a value whose table is unknown, and a key longer than STORERECORDSTRING would
        // accept.
        if (it == byId.end() || key.size() > STORE_MAX_KEY) return false;
        content.tables[it->second].keys[key].push_back(ColumnText(s.get(), 2));
    }
    // The loop also stops on an error, such as a damaged page, so only SQLITE_DONE means that all
    // rows were seen.
    return rc == SQLITE_DONE;
}

bool StoreRows(sqlite3* db, const Content& content) {
    Stmt header = Prepare(db, "INSERT INTO tvstr_header(format, version) VALUES(?1, ?2)");
    if (!header ||
        sqlite3_bind_text(header.get(), 1, kFormatName, -1, SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_int64(header.get(), 2, kFormatVersion) != SQLITE_OK || !Step(header.get()))
        return false;
    Stmt table = Prepare(db, "INSERT INTO store_table(id, name, size_hint) VALUES(?1, ?2, ?3)");
    Stmt value =
        Prepare(db, "INSERT INTO store_value(table_id, key, seq, value) VALUES(?1, ?2, ?3, ?4)");
    if (!table || !value) return false;
    for (size_t t = 0; t < content.tables.size(); ++t) {
        const Table& tb = content.tables[t];
        // Equals the table's handle. Since loading orders by id, tables come back with the same
        // handles, including those without keys.
        const sqlite3_int64 id = static_cast<sqlite3_int64>(t + 1);
        if (sqlite3_bind_int64(table.get(), 1, id) != SQLITE_OK ||
            !BindText(table.get(), 2, tb.name) ||
            sqlite3_bind_int64(table.get(), 3, tb.sizeHint) != SQLITE_OK || !Step(table.get()))
            return false;
        for (const auto& [key, values] : tb.keys) {
            // The index becomes seq, part of the primary key, so a value recorded twice under one
            // key is stored as two rows, 0 and 1.
            for (size_t i = 0; i < values.size(); ++i) {
                if (sqlite3_bind_int64(value.get(), 1, id) != SQLITE_OK ||
                    !BindText(value.get(), 2, key) ||
                    sqlite3_bind_int64(value.get(), 3, static_cast<sqlite3_int64>(i)) !=
                        SQLITE_OK ||
                    !BindText(value.get(), 4, values[i]) || !Step(value.get()))
                    return false;
            }
        }
    }
    return true;
}

// Pieces of at most 1 GiB fit the unsigned count of _dos_write: 2.5 GiB goes out as 1, 1 and 0.5.
// DOS reports a full disk as a short write without an error, so the count is compared too.
bool WriteAll(int handle, const unsigned char* data, sqlite3_int64 size) {
    while (size > 0) {
        const unsigned piece = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
        unsigned written = 0;
        if (_dos_write(handle, data, piece, &written) != 0 || written != piece) return false;
        data += piece;
        size -= piece;
    }
    return true;
}

}  // namespace

WORD LoadStoreFile(LPCSTR path, Content& content) {
    std::string bytes;
    if (WORD err = ReadWholeFile(path, bytes)) return err;
    // Without this test the allocation of 0 bytes below would return null and be reported as
    // STORE_ERR_FATAL.
    if (bytes.empty()) return STORE_ERR_NOTSTORE;
    Db db = OpenMemory();
    if (!db) return STORE_ERR_FATAL;
    // SQLITE_DESERIALIZE_FREEONCLOSE makes SQLite free the image, even when the call fails, so it
    // must come from SQLite's allocator and is not freed here.
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (!image) return STORE_ERR_FATAL;
    std::copy(bytes.begin(), bytes.end(), image);
    if (sqlite3_deserialize(db.get(), "main", image, static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK)
        return STORE_ERR_NOTSTORE;
    Stmt id = Prepare(db.get(), "PRAGMA application_id");
    // Deserialising hardly looks at the bytes; a file that is no database shows itself when a
    // statement first reads it, so a failed prepare or step also means STORE_ERR_NOTSTORE.
    if (!id || sqlite3_step(id.get()) != SQLITE_ROW ||
        sqlite3_column_int64(id.get(), 0) != kApplicationId)
        return STORE_ERR_NOTSTORE;
    id.reset();
    Stmt header = Prepare(db.get(), "SELECT format, version FROM tvstr_header");
    if (!header || sqlite3_step(header.get()) != SQLITE_ROW ||
        ColumnText(header.get(), 0) != kFormatName ||
        sqlite3_column_int64(header.get(), 1) != kFormatVersion)
        return STORE_ERR_NOTSTORE;
    header.reset();
    Content loaded;
    try {
        if (!LoadRows(db.get(), loaded)) return STORE_ERR_NOTSTORE;
    } catch (const std::bad_alloc&) {
        return STORE_ERR_FATAL;
    }
    content = std::move(loaded);
    return 0;
}

WORD SaveStoreFile(LPCSTR path, const Content& content) {
    Db db = OpenMemory();
    if (!db) return STORE_ERR_FATAL;
    // The commit must succeed before the image is taken. On failure no rollback is needed, as the
    // in-memory database is simply discarded.
    if (sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        !StoreRows(db.get(), content) ||
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return STORE_ERR_FATAL;
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(db.get(), "main", &size, 0);
    if (!image) return STORE_ERR_FATAL;
    // The image is a separate allocation that SQLite leaves to the caller, to be released with
    // sqlite3_free on each return below.
    std::unique_ptr<unsigned char, void (*)(void*)> owner(image, sqlite3_free);

    std::string work;
    int handle = -1;
    // Created only once the image is complete, so earlier failures touch no file.
    if (CreateWorkFile(path, "~TVS", &work, &handle) != 0) return STORE_ERR_FATAL;
    bool ok = WriteAll(handle, image, size);
    // Closed before the replace and also after a failed write; a close that fails keeps the target
    // from being replaced.
    if (_dos_close(handle) != 0) ok = false;
    if (ok && ReplaceFile(work.c_str(), path) != 0) ok = false;
    if (!ok) {
        _dos_unlink(work.c_str());
        return STORE_ERR_FATAL;
    }
    return 0;
}

}  // namespace tvstr
