// Damaged index files, under AddressSanitizer with a cap on any one allocation: every fixture
// cut at every length gives its reader's error, and every count, length and offset field set to
// 0, 0xFFFFFFFF and the file's length + 1 gives either the reader's error or a file it can read,
// never a read outside a buffer, an allocation beyond the file's size or an endless walk; a cut
// or foreign .qvx gives "No Database".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/index_file.h"
#include "platform/libs/tvstr/tvstr.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/foundation/index_test_store.h"
#include "tests/index_support/index_fixtures.h"
#include "tests/index_support/index_walk.h"
#include "tfx/wordidx.h"

// Under AddressSanitizer an allocation of more than 64 MB aborts the test: the fixtures are a
// few kilobytes, so only a size taken from a damaged field could ask for that much.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=64:allocator_may_return_null=0";
}

namespace {

using idxtest::Fixtures;

struct Kind {
    const char* fixture;
    const char* path;  // the DOS path the damaged copy is read under
    std::function<idxtest::WalkOutcome(LPCSTR)> walk;
    // Every length and every field, or for the large fixture (whose every walk searches 301
    // words) every n-th.
    size_t cutStep, fieldStep;
};

class IndexDamageTest : public testing::TestWithParam<Kind> {
protected:
    idxtest::WalkOutcome Walk(const std::string& bytes) {
        idxtest::WriteHostFile(sandbox_.Host(GetParam().path), bytes);
        return GetParam().walk(GetParam().path);
    }
    qvtest::SandboxDrives sandbox_;
};

TEST_P(IndexDamageTest, TheWholeFileReadsCleanly) {
    const idxtest::WalkOutcome o = Walk(Fixtures::Get().Bytes(GetParam().fixture));
    EXPECT_FALSE(o.failed);
    EXPECT_FALSE(o.unexpected) << o.what;
}

TEST_P(IndexDamageTest, EveryCutGivesTheReadersError) {
    const std::string bytes = Fixtures::Get().Bytes(GetParam().fixture);
    for (size_t length = 0; length < bytes.size(); length += GetParam().cutStep) {
        const idxtest::WalkOutcome o = Walk(bytes.substr(0, length));
        ASSERT_TRUE(o.failed) << "cut at " << length << " of " << bytes.size();
        ASSERT_FALSE(o.unexpected) << "cut at " << length << ": " << o.what;
    }
}

TEST_P(IndexDamageTest, EveryDamagedFieldGivesTheReadersErrorOrAReadableFile) {
    const std::string bytes = Fixtures::Get().Bytes(GetParam().fixture);
    const auto& fields = Fixtures::Get()[GetParam().fixture].fields;
    ASSERT_FALSE(fields.empty());
    for (size_t f = 0; f < fields.size(); f += GetParam().fieldStep)
        for (unsigned long long value : {0ull, 0xFFFFFFFFull, bytes.size() + 1ull}) {
            const idxtest::Field& field = fields[f];
            const idxtest::WalkOutcome o = Walk(idxtest::WithField(bytes, field, value));
            ASSERT_FALSE(o.unexpected)
                << field.what << " at " << field.offset << " set to " << value << ": " << o.what;
        }
}

idxtest::WalkOutcome WalkAllModes(LPCSTR path) {
    idxtest::WalkOutcome all;
    for (WORD flags : {WORD{0}, TFX_WORDIDX_MEMORY_TABLES, TFX_WORDIDX_CHANGE}) {
        const idxtest::WalkOutcome o = idxtest::WalkWordIndex(path, flags);
        all.failed = all.failed || o.failed;
        all.unexpected = all.unexpected || o.unexpected;
        all.what += o.what;
    }
    return all;
}

idxtest::WalkOutcome WalkCompact(LPCSTR path) {
    idxtest::WalkOutcome all;
    for (WORD flags : {WORD{0}, TFX_WORDIDX_MEMORY_TABLES}) {
        const idxtest::WalkOutcome o = idxtest::WalkWordIndex(path, flags);
        all.failed = all.failed || o.failed;
        all.unexpected = all.unexpected || o.unexpected;
        all.what += o.what;
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, IndexDamageTest,
    testing::Values(Kind{"wordindex_v2.qvv", "C:\\D.QVV", WalkAllModes, 1, 1},
                    Kind{"wordindex_v1.qvv", "C:\\D.QVV", WalkAllModes, 1, 1},
                    Kind{"wordindex_fixed.qvv", "C:\\D.QVV", WalkAllModes, 1, 1},
                    Kind{"compact_one.qvv", "C:\\D.QVV", WalkCompact, 1, 1},
                    Kind{"compact_multi.qvv", "C:\\D.QVV", WalkCompact, 23, 37},
                    Kind{"library.cdx", "C:\\D.CDX", idxtest::WalkIndexFile, 1, 1},
                    Kind{"nodes.qvt", "C:\\D.QVT", idxtest::WalkTextFile, 1, 1}),
    [](const testing::TestParamInfo<Kind>& info) {
        std::string name = info.param.fixture;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(QvxDamageTest, ACutOrForeignStoreIsNoDatabase) {
    qvtest::SandboxDrives sandbox;
    const idxtest::Section& s = Fixtures::Get()["library.cdx"];
    ASSERT_TRUE(idxtest::WriteStore("C:\\S.QVX", idxtest::ManifestStore(s)));
    const std::string bytes = idxtest::ReadHostFile(sandbox.Host("C:\\S.QVX"));
    for (size_t length = 0; length < bytes.size(); length += 97) {
        idxtest::WriteHostFile(sandbox.Host("C:\\D.QVX"), bytes.substr(0, length));
        EXPECT_EQ(IndexOpen("C:\\D.QVX"), nullptr) << "cut at " << length;
        EXPECT_EQ(IndexGetLastError(), STORE_ERR_NOTSTORE) << "cut at " << length;
    }
    for (const std::string& foreign :
         {Fixtures::Get().Bytes("library.cdx"), std::string("SQLite format 3\0", 16),
          std::string(4096, '\0')}) {
        idxtest::WriteHostFile(sandbox.Host("C:\\D.QVX"), foreign);
        EXPECT_EQ(IndexOpen("C:\\D.QVX"), nullptr);
        EXPECT_STREQ(IndexGetLastErrorText(), "No Database");
    }
}

}  // namespace
