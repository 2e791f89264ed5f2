// The error-message templates every program links (res_errors): exactly the 64 keys, each a
// NUL-terminated text, found the way the error handler finds them, with their wording kept.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/res/res_table.h"
#include "platform/res/resource.h"

namespace {

// Checks the res_errors table from two sides: directly, by walking its entries, and through
// FindResource, LoadResource and LockResource. kKeys is the reference list that both sides are
// held against. One test compares the table's names with it, another looks up each key and checks
// the form of its text, and nine templates are compared byte for byte, final NUL included. Nothing
// here registers the table, so it must already be among RegisteredResourceTables() when the tests
// run.
const char* const kKeys[] = {
    "ERR_TFXNONE",
    "ERR_TFXOUTOFMEMORY",
    "ERR_TFXBADCLIENT",
    "ERR_TFXCRITICAL",
    "ERR_TFXRESGENERIC",
    "ERR_TFXRESACCELERATOR",
    "ERR_TFXRESBITMAP",
    "ERR_TFXRESCURSOR",
    "ERR_TFXRESDATA",
    "ERR_TFXRESDIALOG",
    "ERR_TFXRESFONT",
    "ERR_TFXRESFONTDIR",
    "ERR_TFXRESICON",
    "ERR_TFXRESMENU",
    "ERR_TFXRESSTRING",
    "ERR_TFXGDIGENERIC",
    "ERR_TFXGDIBRUSH",
    "ERR_TFXGDIDC",
    "ERR_TFXGDIMETAFILE",
    "ERR_TFXGDIPALETTE",
    "ERR_TFXGDIPEN",
    "ERR_TFXGDIREGION",
    "ERR_TFXFILEGENERIC",
    "ERR_TFXFILENOTFOUND",
    "ERR_TFXFILEBADPATH",
    "ERR_TFXFILETOOMANYOPEN",
    "ERR_TFXFILEACCESSDENIED",
    "ERR_TFXFILEBADHANDLE",
    "ERR_TFXFILEREMOVECURRENT",
    "ERR_TFXFILEDIRECTORYFULL",
    "ERR_TFXFILEBADSEEK",
    "ERR_TFXFILEHARDIO",
    "ERR_TFXFILESHAREVIOLATION",
    "ERR_TFXFILELOCKVIOLATION",
    "ERR_TFXFILEDISKFULL",
    "ERR_TFXFILEENDOFFILE",
    "ERR_TFXFILEDIRORFILEEXIST",
    "ERR_TFXFILEMUSTGETFIRST",
    "ERR_TFXFILEDIRNOTEMPTY",
    "ERR_TFXEXECSHAREDYNAMIC",
    "ERR_TFXEXECSEPSEGS",
    "ERR_TFXEXECBADVER",
    "ERR_TFXEXECBADEXEC",
    "ERR_TFXEXECDIFFOS",
    "ERR_TFXEXECDOS40",
    "ERR_TFXEXECUNKNOWNTYPE",
    "ERR_TFXEXECREALMODE",
    "ERR_TFXEXECMULTDATA",
    "ERR_TFXEXECCOMPRESSED",
    "ERR_TFXEXECBADDLL",
    "ERR_TFXEXECWIN32",
    "ERR_TFXCLPBDUNKNOWN",
    "ERR_TFXCLPBDALREADYOPEN",
    "ERR_TFXSTDHDRINVALID",
    "ERR_TFXSTDHDRWRONGTYPE",
    "ERR_TFXSTDHDRWRONGVERSION",
    "ERR_TFXDEVICEUNKNOWN",
    "ERR_TFXDEVICEINVALID",
    "ERR_TFXDEVICENOTREADY",
    "ERR_TFXDEVICEWRONGVERSION",
    "ERR_TFXDEVICENOTFOUND",
    "ERR_TFXDEVICEMEDIA",
    "ERR_TFXDEVICETEMPLIMIT",
    "ERR_TFXDEVICEHARDIO",
};

// Picks the table by name, since a program may register several. Gives null when it is absent, so
// the caller must check before reading it.
const qvres::ResourceTable* ErrorsTable() {
    for (const auto* t : qvres::RegisteredResourceTables()) {
        if (std::strcmp(t->name, "res_errors") == 0) return t;
    }
    return nullptr;
}

// The template as the error handler reads it: found by name, loaded, locked.
std::string Template(LPCSTR key) {
    HRSRC res = FindResource(nullptr, key, RT_RCDATA);
    // The marker has no NUL, so a lost key fails the tests with a readable value instead of
    // passing null on to LoadResource.
    if (!res) return "<missing>";
    const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
    // The length comes from SizeofResource, not from the first NUL, so the final NUL and any
    // earlier one stay in the string for the tests to see.
    return std::string(text, SizeofResource(nullptr, res));
}

TEST(ErrorTemplates, HoldExactlyTheSixtyFourKeys) {
    ASSERT_EQ(std::size(kKeys), 64u);
    const qvres::ResourceTable* table = ErrorsTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->stringCount, 0u);
    // A set ignores the table's order but also merges repeats: 65 entries with one name twice
    // would still equal kKeys. The count of resourceCount at the end catches that.
    std::set<std::string> names;
    for (std::size_t i = 0; i < table->resourceCount; ++i) {
        const qvres::DataResource& r = table->resources[i];
        EXPECT_EQ(r.type, 10) << "not RCDATA";
        // Must stop the test here, because building a std::string from a null name is undefined.
        ASSERT_NE(r.name, nullptr) << "resource " << r.id << " has no name";
        names.insert(r.name);
    }
    EXPECT_EQ(names, std::set<std::string>(std::begin(kKeys), std::end(kKeys)));
    EXPECT_EQ(table->resourceCount, 64u);
}

TEST(ErrorTemplates, EachIsOneNulTerminatedText) {
    for (const char* key : kKeys) {
        std::string t = Template(key);
        // An empty string has no back(), and size() - 1 would wrap around, so the test stops
        // before either is used.
        ASSERT_FALSE(t.empty()) << key;
        EXPECT_EQ(t.back(), '\0') << key;
        // The first NUL being the last byte proves that there is exactly one.
        EXPECT_EQ(t.find('\0'), t.size() - 1) << key;
        EXPECT_GT(t.size(), 20u) << key;
    }
}

TEST(ErrorTemplates, KeepTheirWordingExactly) {
    struct Case {
        const char* key;
        std::string text;
    };
    const Case cases[] = {
        {"ERR_TFXNONE", "An internal problem occurred (uncaught)."},
        {"ERR_TFXRESACCELERATOR",
         "Could not load acclerator resource.\n\nPlease close other windows or applications and "
         "try again."},
        {"ERR_TFXFILENOTFOUND",
         "The file \"%s\" could not be found.\n\nEnsure that the path and filename are correct."},
        {"ERR_TFXFILEBADHANDLE",
         "The file \"%s\" could not accessed.  Ensure the disk is not full or write-protected."},
        {"ERR_TFXFILEHARDIO",
         "A hardware problem occurred whilst accessing \"%s\".\n\nCheck that drive \"%s\" is OK."},
        {"ERR_TFXFILEDISKFULL",
         "Drive %s is full.\n\nDelete some files from the drive, or specify a new drive and try "
         "again."},
        {"ERR_TFXSTDHDRWRONGTYPE",
         "The file \"%s\" is not of the correct type.\n\nEnsure that is has not been modified by "
         "another program."},
        {"ERR_TFXEXECDIFFOS", "\"%s\" or associated application is not a windows program."},
        {"ERR_TFXDEVICEHARDIO", "Drive is \"%s\" is unwell."},
    };
    for (const auto& c : cases) {
        // text is a std::string so that + '\0' appends a character, matching the NUL that Template
        // keeps. On a const char* it would add zero to the pointer.
        EXPECT_EQ(Template(c.key), c.text + '\0') << c.key;
    }
}

TEST(ErrorTemplates, AreFoundWithoutCase) {
    EXPECT_EQ(FindResource(nullptr, "err_tfxfilenotfound", RT_RCDATA),
              FindResource(nullptr, "ERR_TFXFILENOTFOUND", RT_RCDATA));
    // A key outside kKeys must give null, not a near match.
    EXPECT_EQ(FindResource(nullptr, "ERR_TFXPROPAGATE", RT_RCDATA), nullptr);
}

}  // namespace
