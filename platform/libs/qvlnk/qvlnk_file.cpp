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
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>

#include "platform/kernel/write_budget.h"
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

// The bounds of a load. A project file holds short texts (ids, names, paths) and numbers; the
// largest this program opens is kMaxProjectFileSize, and no row in it (an entry value with its
// section and key, a node, a link) is longer than kMaxTextLength (saving refuses to write one
// longer, so every saved file opens again). A load may run at most kInstructionsPerByte SQLite
// instructions per byte of the file.
constexpr sqlite3_int64 kMaxProjectFileSize = sqlite3_int64(256) << 20;
constexpr int kMaxTextLength = 16 << 20;
constexpr sqlite3_int64 kInstructionsPerByte = 64;
constexpr int kProgressStep = 1000;

// Reads the file into memory that SQLite takes over: 0, or the errno of the failure (EFBIG for a
// file over the bound, EINVAL for one that is no regular file). The kind and size are checked
// before the file is opened, so a pipe or device is never opened and a huge file never read.
int ReadProjectImage(const std::string& hostPath, unsigned char*& image, sqlite3_int64& size) {
    image = nullptr;
    size = 0;
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (st.st_size > kMaxProjectFileSize) return EFBIG;
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProjectFileSize) {
        ::close(fd);
        return S_ISREG(st.st_mode) ? EFBIG : EINVAL;
    }
    size = st.st_size;
    image = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size) + 1));
    if (!image) {
        ::close(fd);
        return ENOMEM;
    }
    sqlite3_int64 done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, image + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;  // shorter than it was a moment ago
            ::close(fd);
            sqlite3_free(image);
            image = nullptr;
            return error;
        }
        done += n;
    }
    ::close(fd);
    return 0;
}

// The limits every database of a project file runs under, loaded or saved: texts, statements and
// expressions of the sizes our schema needs, no attached databases; views and triggers (which
// our schema has none of) are not run.
void SetLimits(sqlite3* db) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxTextLength);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 64 << 10);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 64);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 4);
    sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, 25000);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// The progress handler's budget: the load stops once it has run past it.
struct Budget {
    sqlite3_int64 left;
};

int SpendBudget(void* data) {
    Budget* budget = static_cast<Budget*>(data);
    budget->left -= kProgressStep;
    return budget->left < 0 ? 1 : 0;
}

// The objects of a database's schema, in a fixed order: type, name, table and statement.
using Catalogue = std::vector<std::vector<std::string>>;

bool ReadCatalogue(sqlite3* db, Catalogue& catalogue) {
    Stmt s = Prepare(db,
                     "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema"
                     " ORDER BY type, name");
    if (!s) return false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int col = 0; col < 4; ++col) row.push_back(ColumnText(s.get(), col));
        catalogue.push_back(std::move(row));
    }
    return rc == SQLITE_DONE;
}

// The catalogue of our own schema, made once from the schema itself.
const Catalogue& OurCatalogue() {
    static const Catalogue catalogue = [] {
        Catalogue c;
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK)
            ReadCatalogue(raw, c);
        sqlite3_close(raw);
        return c;
    }();
    return catalogue;
}

// Sorts a list read in file order by fold, keeping the first row of each fold (the spelling
// first read), in n log n whatever order the rows came in.
template <typename T>
void SortByFold(std::vector<T>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return a.fold < b.fold; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const T& a, const T& b) { return a.fold == b.fold; }),
               list.end());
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
        c.nodes.push_back(std::move(n));
    }
    if (rc != SQLITE_DONE) return false;
    SortByFold(c.nodes);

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
        c.hotwords.push_back(std::move(hw));
    }
    if (rc != SQLITE_DONE) return false;
    SortByFold(c.hotwords);

    s = Prepare(db,
                "SELECT kind, source, category, node FROM reference_link"
                " ORDER BY kind, source, category_seq, node_seq");
    if (!s) return false;
    using SourceKey = std::pair<int, std::string>;
    std::map<std::pair<SourceKey, std::string>, size_t> categories;  // (source, fold) -> index
    std::set<std::tuple<SourceKey, size_t, std::string>> nodes;      // (source, index, fold)
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        sqlite3_int64 kind = sqlite3_column_int64(s.get(), 0);
        std::string source = ColumnText(s.get(), 1), category = ColumnText(s.get(), 2),
                    node = ColumnText(s.get(), 3);
        if ((kind != QVLNK_KIND_HOTWORD && kind != QVLNK_KIND_NODE) || source.empty() ||
            category.empty() || node.empty() || source.size() > QVLNK_MAX_NAME ||
            category.size() > QVLNK_MAX_NAME || node.size() > QVLNK_MAX_NAME)
            return false;
        std::pair<int, std::string> sourceKey{static_cast<int>(kind), Fold(source)};
        ReferenceSource& rs = c.references[sourceKey];
        if (rs.categories.empty()) {
            rs.kind = static_cast<int>(kind);
            rs.source = source;
        }
        // Categories and nodes seen so far are looked up by fold, not searched for.
        auto [cat, newCategory] =
            categories.try_emplace({sourceKey, Fold(category)}, rs.categories.size());
        if (newCategory) rs.categories.push_back(Category{category, {}});
        if (nodes.insert({sourceKey, cat->second, Fold(node)}).second)
            rs.categories[cat->second].nodes.push_back(node);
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

bool WriteAll(int fd, const std::string& host, const unsigned char* data, size_t size) {
    while (size > 0) {
        const size_t allowed = writebudget::Take(host, size);
        ssize_t n = allowed ? ::write(fd, data, allowed) : -1;
        if (!allowed) errno = ENOSPC;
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
    unsigned char* image = nullptr;
    sqlite3_int64 size = 0;
    if (int error = ReadProjectImage(hostPath, image, size)) {
        if (error == EFBIG)
            message = "The file \"" + dosPath + "\" is larger than " +
                      std::to_string(kMaxProjectFileSize >> 20) +
                      " MB, more than any project file holds; it was not opened.";
        else if (error == EINVAL)
            message = NotProjectMessage(dosPath, "not a regular file");
        else if (error == ENOMEM)
            message = "Out of memory while reading \"" + dosPath + "\".";
        else
            message =
                "The file \"" + dosPath + "\" could not be read (" + std::strerror(error) + ").";
        return error == ENOMEM ? QVLNK_ERR_MEMORY : QVLNK_ERR_NOPROJECT;
    }
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(raw);
        sqlite3_free(image);
        message = "Out of memory while reading \"" + dosPath + "\".";
        return QVLNK_ERR_MEMORY;
    }
    Db db(raw);
    if (size == 0) {
        sqlite3_free(image);
        message = NotProjectMessage(dosPath, "empty file");
        return QVLNK_ERR_NOPROJECT;
    }
    SetLimits(db.get());
    Budget budget{kInstructionsPerByte * size + 1000000};
    sqlite3_progress_handler(db.get(), kProgressStep, SpendBudget, &budget);
    // SQLite owns the image from here, whatever the outcome.
    if (sqlite3_deserialize(db.get(), "main", image, size, size + 1,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK) {
        message = NotProjectMessage(dosPath, "not a database");
        return QVLNK_ERR_NOPROJECT;
    }
    // Only the tables and indexes of our schema, exactly as we write them: a view, trigger or
    // table of another shape would run statements the file chose.
    Catalogue catalogue;
    if (!ReadCatalogue(db.get(), catalogue) || catalogue != OurCatalogue()) {
        message = NotProjectMessage(dosPath, "not the project schema");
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
        message = NotProjectMessage(
            dosPath, budget.left < 0 ? "its content takes too long to read" : "damaged content");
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
    SetLimits(db.get());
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
    bool ok = WriteAll(fd, temp, image, static_cast<size_t>(size)) &&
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
