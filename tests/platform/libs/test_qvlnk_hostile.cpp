// The link database against project files made to hurt it: files whose schema holds views,
// triggers or other objects (made by Python's sqlite3 module from a file we saved), files over
// the size bound, pipes and directories, texts over the length bound; and loading that grows as
// n log n at most whatever order and shape the rows come in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/dosfile.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/libs/qvlnk/qvlnk_internal.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/testing/work_bounds.h"

namespace {

namespace fs = std::filesystem;

const char kProject[] = "C:\\PROJ\\BOOK.QVJ";
const char kHostile[] = "C:\\PROJ\\HOSTILE.QVJ";

// Runs SQL on a database file with Python's sqlite3 module; TRUE when it succeeded.
bool RunSql(const std::string& host, const std::string& sql) {
    // The SQL and the path reach Python as separate arguments, with no shell between, so quotes in
    // the SQL need no escaping. If exec fails the child leaves by _exit(127), which runs none of
    // the exit handlers it inherited from the test process, and the parent reads the 127 as a
    // failure.
    const pid_t child = ::fork();
    if (child == 0) {
        const char* code =
            "import sqlite3, sys\n"
            "c = sqlite3.connect(sys.argv[1])\n"
            "c.executescript(sys.argv[2])\n"
            "c.commit()\n";
        ::execl("/usr/bin/python3", "python3", "-c", code, host.c_str(), sql.c_str(), nullptr);
        ::_exit(127);
    }
    // A failed fork gives -1 and stops the chain before waitpid; a child killed by a signal fails
    // WIFEXITED.
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Each test starts from a saved project with exactly one node, Intro. ExpectRefused relies on that
// count, so a node added to the saved project here must be counted there too.
class QvlnkHostile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(_dos_mkdir("C:\\PROJ"), 0u);
        h = QVLNKREGISTER();
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(QVLNKADDENTRY(h, "__PROJECT__", "__PROJECTDIR__", "C:\\PROJ"));
        ASSERT_TRUE(QVLNKADDNODE(h, "Intro", "Introduction", 0));
        ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "see", "Topics", "Intro"));
        ASSERT_TRUE(QVLNKSAVE(h, kProject));
    }
    void TearDown() override { QVLNKDEREGISTER(h); }

    std::string Host(const char* dos) const { return drives.Host(dos); }
    std::string LastMessage() const {
        std::string text;
        QVLNKLASTERRORMSG(h, text);
        return text;
    }
    // The saved project copied to kHostile and changed by sql.
    void MakeHostile(const std::string& sql) {
        // Every call starts again from the good project, so changes do not pile up from one case
        // to the next.
        fs::copy_file(Host(kProject), Host(kHostile), fs::copy_options::overwrite_existing);
        ASSERT_TRUE(RunSql(Host(kHostile), sql)) << sql;
    }
    // Opening kHostile fails with 128 in a child process that ends at once; only then does the
    // parent open it too, to check the message.
    void ExpectRefused(const std::string& what, const std::string& because) {
        SCOPED_TRACE(what);
        // The child tells its result by exit code alone, 0 for a refusal with the expected code.
        // It leaves by _exit so that it never returns into the test and runs the rest of it a
        // second time.
        if (!qvtest::EndsWithin(20, [&] {
                QVLNKHANDLE other = QVLNKREGISTER();
                const bool refused =
                    !QVLNKOPEN(other, kHostile) && QVLNKLASTERRORCODE(other) == QVLNK_ERR_NOPROJECT;
                ::_exit(refused ? 0 : 1);
            })) {
            // Returning here keeps the parent from opening a file that has just hung or been
            // accepted in the child.
            ADD_FAILURE() << "the open did not end, or did not fail with 128";
            return;
        }
        // A good project is opened first, so that the node count after the refusal shows whether
        // the failed open left the content alone.
        ASSERT_TRUE(QVLNKOPEN(h, kProject));
        EXPECT_FALSE(QVLNKOPEN(h, kHostile));
        // The same code is expected whatever the cause, so only the message text tells an
        // oversized file from a pipe or a changed schema.
        EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_NOPROJECT);
        EXPECT_NE(LastMessage().find(because), std::string::npos) << LastMessage();
        EXPECT_EQ(QVLNKNUMNODES(h), 1) << "the working copy stays";
    }

    qvtest::SandboxDrives drives;
    QVLNKHANDLE h = 0;
};

TEST_F(QvlnkHostile, OnlyTheTablesAndIndexesOfOurSchemaAreAccepted) {
    // The first two cases put a view with the table's column names in its place: a plain SELECT
    // would still run, and either never finish or build a blob of 200,000,000 bytes. The last
    // differs from the real table's shape, so matching the table name alone is not enough.
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"entry an endless recursive view",
         "DROP TABLE entry;"
         "CREATE VIEW entry(section, key, seq, value) AS WITH RECURSIVE r(x) AS"
         " (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT 'S', 'K', x, 'v' FROM r;"},
        {"node a view of huge blobs",
         "DROP TABLE node;"
         "CREATE VIEW node(seq, id, name, flags) AS SELECT 1, zeroblob(200000000), 'n', 0;"},
        {"a view beside the tables", "CREATE VIEW spare AS SELECT 1;"},
        {"a trigger", "CREATE TRIGGER t AFTER INSERT ON node BEGIN DELETE FROM entry; END;"},
        {"another table", "CREATE TABLE spare(x);"},
        {"another index", "CREATE INDEX by_name ON node(name);"},
        {"a table of another shape",
         "DROP TABLE hotword;"
         "CREATE TABLE hotword(seq INTEGER PRIMARY KEY, id BLOB NOT NULL, type INTEGER NOT NULL,"
         " target BLOB NOT NULL, flags INTEGER NOT NULL, extra);"},
    };
    for (const auto& c : cases) {
        MakeHostile(c.sql);
        ExpectRefused(c.what, "not a project file");
    }
}

TEST_F(QvlnkHostile, ATextOverTheLengthBoundIsRefusedOnSaveAndOnLoad) {
    // One byte over the bound: 16 << 20 is 16,777,216, so the text has 16,777,217 bytes. The
    // zeroblob below is given the same length.
    const std::string huge((16 << 20) + 1, 'x');
    MakeHostile("INSERT INTO entry VALUES(x'53', x'4B', 0, zeroblob(" +
                std::to_string(huge.size()) + "));");
    ExpectRefused("a stored text over 16 MB", "damaged content");
    // Saving one refuses too, so that every file saved opens again.
    ASSERT_TRUE(QVLNKADDENTRY(h, "S", "Long", huge.c_str()));
    // The add itself succeeds; it is the save that applies the bound.
    EXPECT_FALSE(QVLNKSAVE(h, kProject));
    EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_ERR_WRITE);
    // The long text has to leave the working copy first, or the next save would meet it again.
    ASSERT_TRUE(QVLNKCLEARENTRIES(h, "S", "Long"));
    // Dropping 1,024 bytes leaves 16,776,193, which is 1,023 under the bound, so this save and the
    // open after it must succeed.
    ASSERT_TRUE(QVLNKADDENTRY(h, "S", "Long", huge.substr(1024).c_str()));
    EXPECT_TRUE(QVLNKSAVE(h, kProject)) << LastMessage();
    EXPECT_TRUE(QVLNKOPEN(h, kProject)) << LastMessage();
}

TEST_F(QvlnkHostile, FilesOverTheSizeBoundArePipesOrDirectoriesAreNeverRead) {
    {
        // The temporary stream closes at the end of the statement, so the file exists and is
        // closed before it is resized.
        std::ofstream(Host(kHostile)) << "x";
        fs::resize_file(Host(kHostile), (std::uintmax_t(256) << 20) + 1);  // sparse
    }
    ExpectRefused("a file over 256 MB", "larger than 256 MB");
    // The name must be free, as mkfifo fails on a path that exists.
    fs::remove(Host(kHostile));
    // Opening a pipe for reading normally waits for a writer, and none comes here. A loader that
    // opened before looking at the file type would hang, which the time limit in ExpectRefused
    // catches.
    ASSERT_EQ(::mkfifo(Host(kHostile).c_str(), 0600), 0);
    ExpectRefused("a pipe", "not a regular file");
    fs::remove(Host(kHostile));
    fs::create_directory(Host(kHostile));
    ExpectRefused("a directory", "not a regular file");
}

// Loading sorts once and looks categories and nodes up by name: ten times the rows take about
// ten times as long, in file order or not.
TEST(QvlnkLoad, GrowsAsNLogNWhateverTheShapeOfTheRows) {
    qvtest::SandboxDrives drives;
    ASSERT_EQ(_dos_mkdir("C:\\PROJ"), 0u);
    // Saving below takes the host path and QVLNKOPEN the DOS path. Both get the row count
    // appended, so size 1500 is SHAPE.QVJ1500 under either name.
    const std::string host = drives.Host("C:\\PROJ") + "/SHAPE.QVJ";
    auto id = [](int i) {
        char text[16];
        // Zero padding makes text order the same as number order: 12 gives N0000012, which sorts
        // before N0000100.
        std::snprintf(text, sizeof text, "N%07d", i);
        return std::string(text);
    };
    const struct {
        const char* what;
        std::function<void(int, qvlnk::Content&)> fill;
    } shapes[] = {
        {"nodes stored in reverse id order",
         [&](int n, qvlnk::Content& c) {
             // Counts down from n - 1 to 0, so with n = 3 the ids are N0000002, N0000001,
             // N0000000.
             for (int i = n; i-- > 0;) c.nodes.push_back({id(i), id(i), "", 0});
         }},
        {"hotwords stored in reverse order",
         [&](int n, qvlnk::Content& c) {
             for (int i = n; i-- > 0;) c.hotwords.push_back({id(i), id(i), 0, "", 0});
         }},
        {"links with distinct categories",
         [&](int n, qvlnk::Content& c) {
             for (int i = 0; i < n; ++i) {
                 // The key holds the upper-case name and the record the spelling as written. The
                 // rows fall on seven sources, so 1500 rows give each about 214 categories, enough
                 // for a linear search per row to show in the growth.
                 qvlnk::ReferenceSource& rs = c.references[{0, "SRC" + std::to_string(i % 7)}];
                 rs.source = "src" + std::to_string(i % 7);
                 rs.categories.push_back({id(i), {"target"}});
             }
         }},
        {"many nodes under one category",
         [&](int n, qvlnk::Content& c) {
             qvlnk::ReferenceSource& rs = c.references[{1, "SRC"}];
             rs.kind = 1;
             rs.source = "src";
             rs.categories.push_back({"All", {}});
             // All n nodes share one list, so checking each new node against those before it would
             // cost n squared.
             for (int i = 0; i < n; ++i) rs.categories[0].nodes.push_back(id(i));
         }},
    };
    for (const auto& shape : shapes) {
        // Remembers which sizes are on disk, so a size asked for again is not saved again.
        std::map<int, bool> written;
        QVLNKHANDLE h = QVLNKREGISTER();
        const double growth = qvtest::TenfoldGrowth(1500, [&](int n) {
            if (!written[n]) {
                qvlnk::Content content;
                shape.fill(n, content);
                std::string message;
                EXPECT_EQ(
                    qvlnk::SaveProjectFile(host + std::to_string(n), "SHAPE", content, message),
                    QVLNK_OK)
                    << message;
                written[n] = true;
            }
            const std::string dos = "C:\\PROJ\\SHAPE.QVJ" + std::to_string(n);
            // The returned work holds only the open, with building and saving done before it. It
            // captures by value because dos is gone once the outer lambda returns.
            return std::function<void()>([h, dos] { QVLNKOPEN(h, dos.c_str()); });
        });
        EXPECT_LT(growth, qvtest::kNearLinearGrowth) << shape.what;
        // The timed work ignores the result of the open, and a load that failed early would look
        // fast, so the error code is checked here.
        EXPECT_EQ(QVLNKLASTERRORCODE(h), QVLNK_OK) << shape.what;
        QVLNKDEREGISTER(h);
    }
}

}  // namespace
