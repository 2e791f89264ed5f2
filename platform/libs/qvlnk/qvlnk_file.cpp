// The project file of the link database: an SQLite database of the schema in SCHEMA.md. Loading
// reads the whole file into an in-memory SQLite database (nothing is written next to it, and the
// file is not held open) and copies its rows into the working copy; saving builds a fresh
// in-memory database from the working copy, serialises it, writes the bytes to a new temporary
// file beside the target (exclusive creation, never through a link) and renames that over the
// target. Every statement that carries data binds it as a parameter; texts are stored as BLOBs,
// since they are Windows-1252 bytes rather than UTF-8.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/libs/qvlnk/qvlnk_internal.h"

namespace qvlnk {
namespace {

constexpr char kFormatName[] = "QVLNK project";
constexpr sqlite3_int64 kFormatVersion = 1;
constexpr int kApplicationId = 0x51564C4E;  // "QVLN"

constexpr char kSchema[] =
    "PRAGMA application_id = 1364610126;"
    "CREATE TABLE qvlnk_header(format TEXT NOT NULL, version INTEGER NOT NULL);"
    "CREATE TABLE entry(section BLOB NOT NULL, key BLOB NOT NULL, seq INTEGER NOT NULL,"
    " value BLOB NOT NULL, PRIMARY KEY(section, key, seq));"
    "CREATE TABLE node(seq INTEGER PRIMARY KEY, id BLOB NOT NULL, name BLOB NOT NULL,"
    " flags INTEGER NOT NULL);"
    "CREATE TABLE hotword(seq INTEGER PRIMARY KEY, id BLOB NOT NULL, type INTEGER NOT NULL,"
    " target BLOB NOT NULL, flags INTEGER NOT NULL);"
    "CREATE TABLE reference_link(kind INTEGER NOT NULL, source BLOB NOT NULL,"
    " category_seq INTEGER NOT NULL, category BLOB NOT NULL, node_seq INTEGER NOT NULL,"
    " node BLOB NOT NULL, PRIMARY KEY(kind, source, category_seq, node_seq));";
static_assert(kApplicationId == 1364610126);

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Stmt(s);
}

std::string ColumnText(sqlite3_stmt* s, int col) {
    const void* p = sqlite3_column_blob(s, col);
    int n = sqlite3_column_bytes(s, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool BindText(sqlite3_stmt* s, int index, const std::string& text) {
    // A zero-length BLOB binds as an empty BLOB only with a non-null pointer.
    return sqlite3_bind_blob(s, index, text.empty() ? "" : text.data(),
                             static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Step(sqlite3_stmt* s) {
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return ok;
}

std::string NotProjectMessage(const std::string& dosPath, const char* why) {
    return "The file \"" + dosPath + "\" is not a project file (" + why + ").";
}

bool ReadWholeFile(const std::string& hostPath, std::string& bytes, int& error) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EISDIR;
        ::close(fd);
        return false;
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Inserts into a list kept sorted by fold; the first spelling of a fold wins.
template <typename T>
void InsertSorted(std::vector<T>& list, T item) {
    auto it = std::lower_bound(list.begin(), list.end(), item.fold,
                               [](const T& a, const std::string& f) { return a.fold < f; });
    if (it == list.end() || it->fold != item.fold) list.insert(it, std::move(item));
}

bool LoadRows(sqlite3* db, Content& c) {
    Stmt s = Prepare(db, "SELECT section, key, value FROM entry ORDER BY section, key, seq");
    if (!s) return false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        std::string section = ColumnText(s.get(), 0), key = ColumnText(s.get(), 1);
        EntryList& list = c.entries[{Fold(section), Fold(key)}];
        if (list.values.empty()) {
            list.section = section;
            list.key = key;
        }
        list.values.push_back(ColumnText(s.get(), 2));
    }
    if (rc != SQLITE_DONE) return false;

    s = Prepare(db, "SELECT id, name, flags FROM node ORDER BY seq");
    if (!s) return false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Node n;
        n.id = ColumnText(s.get(), 0);
        n.name = ColumnText(s.get(), 1);
        sqlite3_int64 flags = sqlite3_column_int64(s.get(), 2);
        if (n.id.empty() || n.id.size() > QVLNK_MAX_NAME || n.name.size() > QVLNK_MAX_NAME ||
            flags < 0 || flags > 0xFFFF)
            return false;
        n.flags = static_cast<WORD>(flags);
        n.fold = Fold(n.id);
        InsertSorted(c.nodes, std::move(n));
    }
    if (rc != SQLITE_DONE) return false;

    s = Prepare(db, "SELECT id, type, target, flags FROM hotword ORDER BY seq");
    if (!s) return false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Hotword hw;
        hw.id = ColumnText(s.get(), 0);
        sqlite3_int64 type = sqlite3_column_int64(s.get(), 1);
        hw.target = ColumnText(s.get(), 2);
        sqlite3_int64 flags = sqlite3_column_int64(s.get(), 3);
        if (hw.id.empty() || hw.id.size() > QVLNK_MAX_NAME || hw.target.size() > QVLNK_MAX_NAME ||
            type < 0 || type > 0xFF || flags < 0 || flags > 0xFFFF)
            return false;
        hw.type = static_cast<BYTE>(type);
        hw.flags = static_cast<WORD>(flags);
        hw.fold = Fold(hw.id);
        InsertSorted(c.hotwords, std::move(hw));
    }
    if (rc != SQLITE_DONE) return false;

    s = Prepare(db,
                "SELECT kind, source, category, node FROM reference_link"
                " ORDER BY kind, source, category_seq, node_seq");
    if (!s) return false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        sqlite3_int64 kind = sqlite3_column_int64(s.get(), 0);
        std::string source = ColumnText(s.get(), 1), category = ColumnText(s.get(), 2),
                    node = ColumnText(s.get(), 3);
        if ((kind != QVLNK_KIND_HOTWORD && kind != QVLNK_KIND_NODE) || source.empty() ||
            category.empty() || node.empty() || source.size() > QVLNK_MAX_NAME ||
            category.size() > QVLNK_MAX_NAME || node.size() > QVLNK_MAX_NAME)
            return false;
        ReferenceSource& rs = c.references[{static_cast<int>(kind), Fold(source)}];
        if (rs.categories.empty()) {
            rs.kind = static_cast<int>(kind);
            rs.source = source;
        }
        std::string cfold = Fold(category);
        auto cat = std::find_if(rs.categories.begin(), rs.categories.end(),
                                [&](const Category& x) { return Fold(x.name) == cfold; });
        if (cat == rs.categories.end()) {
            rs.categories.push_back(Category{category, {}});
            cat = rs.categories.end() - 1;
        }
        std::string nfold = Fold(node);
        if (std::none_of(cat->nodes.begin(), cat->nodes.end(),
                         [&](const std::string& x) { return Fold(x) == nfold; }))
            cat->nodes.push_back(node);
    }
    return rc == SQLITE_DONE;
}

bool StoreRows(sqlite3* db, const Content& c) {
    Stmt header = Prepare(db, "INSERT INTO qvlnk_header(format, version) VALUES(?1, ?2)");
    if (!header ||
        sqlite3_bind_text(header.get(), 1, kFormatName, -1, SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_int64(header.get(), 2, kFormatVersion) != SQLITE_OK || !Step(header.get()))
        return false;

    Stmt s = Prepare(db, "INSERT INTO entry(section, key, seq, value) VALUES(?1, ?2, ?3, ?4)");
    if (!s) return false;
    for (const auto& [k, list] : c.entries) {
        for (size_t i = 0; i < list.values.size(); ++i) {
            if (!BindText(s.get(), 1, list.section) || !BindText(s.get(), 2, list.key) ||
                sqlite3_bind_int64(s.get(), 3, static_cast<sqlite3_int64>(i)) != SQLITE_OK ||
                !BindText(s.get(), 4, list.values[i]) || !Step(s.get()))
                return false;
        }
    }

    s = Prepare(db, "INSERT INTO node(seq, id, name, flags) VALUES(?1, ?2, ?3, ?4)");
    if (!s) return false;
    for (size_t i = 0; i < c.nodes.size(); ++i) {
        const Node& n = c.nodes[i];
        if (sqlite3_bind_int64(s.get(), 1, static_cast<sqlite3_int64>(i)) != SQLITE_OK ||
            !BindText(s.get(), 2, n.id) || !BindText(s.get(), 3, n.name) ||
            sqlite3_bind_int(s.get(), 4, n.flags) != SQLITE_OK || !Step(s.get()))
            return false;
    }

    s = Prepare(db, "INSERT INTO hotword(seq, id, type, target, flags) VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!s) return false;
    for (size_t i = 0; i < c.hotwords.size(); ++i) {
        const Hotword& hw = c.hotwords[i];
        if (sqlite3_bind_int64(s.get(), 1, static_cast<sqlite3_int64>(i)) != SQLITE_OK ||
            !BindText(s.get(), 2, hw.id) || sqlite3_bind_int(s.get(), 3, hw.type) != SQLITE_OK ||
            !BindText(s.get(), 4, hw.target) ||
            sqlite3_bind_int(s.get(), 5, hw.flags) != SQLITE_OK || !Step(s.get()))
            return false;
    }

    s = Prepare(db,
                "INSERT INTO reference_link(kind, source, category_seq, category, node_seq, node)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    if (!s) return false;
    for (const auto& [k, rs] : c.references) {
        for (size_t ci = 0; ci < rs.categories.size(); ++ci) {
            const Category& cat = rs.categories[ci];
            for (size_t ni = 0; ni < cat.nodes.size(); ++ni) {
                if (sqlite3_bind_int(s.get(), 1, rs.kind) != SQLITE_OK ||
                    !BindText(s.get(), 2, rs.source) ||
                    sqlite3_bind_int64(s.get(), 3, static_cast<sqlite3_int64>(ci)) != SQLITE_OK ||
                    !BindText(s.get(), 4, cat.name) ||
                    sqlite3_bind_int64(s.get(), 5, static_cast<sqlite3_int64>(ni)) != SQLITE_OK ||
                    !BindText(s.get(), 6, cat.nodes[ni]) || !Step(s.get()))
                    return false;
            }
        }
    }
    return true;
}

std::string ParentDir(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string WriteMessage(const std::string& dosPath, const char* why) {
    return "The project file \"" + dosPath + "\" could not be written (" + why +
           "); the file on disk is unchanged.";
}

}  // namespace

SHORT LoadProjectFile(const std::string& hostPath, const std::string& dosPath, Content& content,
                      std::string& message) {
    std::string bytes;
    int error = 0;
    if (!ReadWholeFile(hostPath, bytes, error)) {
        message = "The file \"" + dosPath + "\" could not be read (" + std::strerror(error) + ").";
        return QVLNK_ERR_NOPROJECT;
    }
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(raw);
        message = "Out of memory while reading \"" + dosPath + "\".";
        return QVLNK_ERR_MEMORY;
    }
    Db db(raw);
    if (bytes.empty()) {
        message = NotProjectMessage(dosPath, "empty file");
        return QVLNK_ERR_NOPROJECT;
    }
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (!image) {
        message = "Out of memory while reading \"" + dosPath + "\".";
        return QVLNK_ERR_MEMORY;
    }
    std::memcpy(image, bytes.data(), bytes.size());
    if (sqlite3_deserialize(db.get(), "main", image, static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK) {
        message = NotProjectMessage(dosPath, "not a database");
        return QVLNK_ERR_NOPROJECT;
    }
    Stmt header = Prepare(db.get(), "SELECT format, version FROM qvlnk_header");
    if (!header || sqlite3_step(header.get()) != SQLITE_ROW ||
        ColumnText(header.get(), 0) != kFormatName) {
        message = NotProjectMessage(dosPath, "no project header");
        return QVLNK_ERR_NOPROJECT;
    }
    if (sqlite3_column_int64(header.get(), 1) != kFormatVersion) {
        message = NotProjectMessage(dosPath, "unknown format version");
        return QVLNK_ERR_NOPROJECT;
    }
    header.reset();
    Content loaded;
    if (!LoadRows(db.get(), loaded)) {
        message = NotProjectMessage(dosPath, "damaged content");
        return QVLNK_ERR_NOPROJECT;
    }
    content = std::move(loaded);
    return QVLNK_OK;
}

SHORT SaveProjectFile(const std::string& hostPath, const std::string& dosPath,
                      const Content& content, std::string& message) {
    struct stat target {};
    bool exists = ::lstat(hostPath.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode)) {
        message = WriteMessage(dosPath, "a directory of that name exists");
        return QVLNK_ERR_WRITE;
    }
    if (exists && S_ISREG(target.st_mode) && !(target.st_mode & S_IWUSR)) {
        message = WriteMessage(dosPath, "the file is read-only");
        return QVLNK_ERR_WRITE;
    }

    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(raw);
        message = WriteMessage(dosPath, "out of memory");
        return QVLNK_ERR_MEMORY;
    }
    Db db(raw);
    if (sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        !StoreRows(db.get(), content) ||
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        message = WriteMessage(dosPath, sqlite3_errmsg(db.get()));
        return QVLNK_ERR_WRITE;
    }
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(db.get(), "main", &size, 0);
    if (!image) {
        message = WriteMessage(dosPath, "out of memory");
        return QVLNK_ERR_MEMORY;
    }
    std::unique_ptr<unsigned char, void (*)(void*)> imageOwner(image, sqlite3_free);

    std::random_device rd;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".~qvlnk%08x.tmp", static_cast<unsigned>(rd()));
        temp = hostPath + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        message = WriteMessage(dosPath, std::strerror(errno));
        return QVLNK_ERR_WRITE;
    }
    bool ok = WriteAll(fd, image, static_cast<size_t>(size)) &&
              (!exists || !S_ISREG(target.st_mode) || ::fchmod(fd, target.st_mode & 07777) == 0) &&
              ::fsync(fd) == 0;
    int writeErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    if (ok && ::rename(temp.c_str(), hostPath.c_str()) != 0) {
        ok = false;
        writeErrno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        message = WriteMessage(dosPath, std::strerror(writeErrno));
        return QVLNK_ERR_WRITE;
    }
    int dirFd = ::open(ParentDir(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);  // the rename itself reaches the disk; a failure here changes nothing
        ::close(dirFd);
    }
    return QVLNK_OK;
}

}  // namespace qvlnk
