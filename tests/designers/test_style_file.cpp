// The style-file library's stand-in over the engine's style table: the file written for real
// documents (their sheets listed by hand here), the names left out, and each failure with its
// code and text as the problem record reads them, the output untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/style_table_source.h"
#include "foundation/problem.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/profile.h"
#include "platform/libs/qvstl/qvstl.h"
#include "platform/testing/sandbox.h"

namespace fs = std::filesystem;

namespace {

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class StyleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetStyleTableSource(EngineStyleTableSource());
        fs::create_directories(sandbox_.Drives().Host("C:\\DOCS"));
        for (const char* name : {"lo-styles-headings.rtf", "pandoc-basic.rtf"})
            fs::copy_file(std::string(QV_TEST_DATA_DIR) + "/corpus/" + name,
                          sandbox_.Drives().Host((std::string("C:\\DOCS\\") + name).c_str()));
        fs::copy_file(std::string(QV_TEST_DATA_DIR) + "/designers/style-names.rtf",
                      sandbox_.Drives().Host("C:\\DOCS\\style-names.rtf"));
        handle_ = QVSTLREGISTER();
        ASSERT_NE(handle_, 0u);
    }
    void TearDown() override {
        QVSTLDEREGISTER(handle_);
        SetStyleTableSource(previous_);
    }
    std::string Output() { return ReadHost(sandbox_.Drives().Host("C:\\DOCS\\STYLES.INI")); }
    void ExpectProblem(SHORT code, const std::string& text) {
        SetProblemFromLibrary(kProblemStyleFile, handle_);
        EXPECT_EQ(GetProblemCode(), code);
        EXPECT_EQ(std::string(GetProblemText()), text);
    }

    qvtest::Sandbox sandbox_;
    StyleTableSource* previous_ = nullptr;
    DWORD handle_ = 0;
};

TEST_F(StyleFileTest, ADocumentsParagraphStylesInTheSheetsOrder) {
    const struct {
        const char* document;
        std::string expected;
    } cases[] = {
        {"lo-styles-headings.rtf",
         "[ParagraphStyles]\r\nNormal=0\r\nHeading 1=1\r\nHeading 2=2\r\nHeading 3=3\r\n"
         "Heading 4=4\r\nHeading=29\r\nText Body=30\r\nList=31\r\nCaption=32\r\nIndex=33\r\n"
         "Chapter Title=34\r\nGlossary Term=35\r\nGlossary Definition=36\r\nCode=37\r\n"
         "Note Box=38\r\nQuotations=39\r\nSignature Line=40\r\nzQVMarkerStyle=41\r\n"
         "Table Contents=42\r\nTable Heading=43\r\nHeader and Footer=44\r\nHeader=45\r\n"
         "Footer=46\r\nFootnote=47\r\nEndnote=48\r\nFigure=49\r\nList Bullet=50\r\n"
         "List Number=51\r\nIndex Heading=52\r\nContents Heading=53\r\nContents 1=54\r\n"
         "Contents 2=55\r\nContents 3=56\r\n"},
        // No style sheet: the section alone (the marker style the reader adds is not listed).
        {"pandoc-basic.rtf", "[ParagraphStyles]\r\n"},
        // A second "normal", names the profile could not read back as keys, a character and a
        // table style and the added marker style are left out; a Windows-1252 name is kept.
        {"style-names.rtf",
         "[ParagraphStyles]\r\nNormal=0\r\nheading 1=1\r\nCaf\xe9 au lait=7\r\nHeading 2=8\r\n"},
    };
    for (const auto& c : cases) {
        std::string rtf = std::string("C:\\DOCS\\") + c.document;
        ASSERT_TRUE(QVSTLCREATESTYLEFILE(handle_, rtf.c_str(), "C:\\DOCS\\STYLES.INI"))
            << c.document;
        EXPECT_EQ(Output(), c.expected) << c.document;
        EXPECT_EQ(QVSTLLASTERRORCODE(handle_), 0) << c.document;
    }
    // Each name written reads back through the profile functions as a key.
    ASSERT_TRUE(QVSTLCREATESTYLEFILE(handle_, "C:\\DOCS\\style-names.rtf", "C:\\DOCS\\STYLES.INI"));
    char keys[256] = {};
    GetPrivateProfileString("ParagraphStyles", nullptr, "", keys, sizeof keys,
                            "C:\\DOCS\\STYLES.INI");
    std::string listed;
    for (const char* k = keys; *k; k += strlen(k) + 1) listed += std::string(k) + "|";
    EXPECT_EQ(listed, "Normal|heading 1|Caf\xe9 au lait|Heading 2|");
}

TEST_F(StyleFileTest, FailuresGiveZeroWithTheHandlesCodeAndText) {
    const std::string before = "[ParagraphStyles]\r\nOld=1\r\n";
    std::ofstream(sandbox_.Drives().Host("C:\\DOCS\\STYLES.INI"), std::ios::binary) << before;

    EXPECT_FALSE(QVSTLCREATESTYLEFILE(handle_, "C:\\DOCS\\MISSING.RTF", "C:\\DOCS\\STYLES.INI"));
    ExpectProblem(kQvstlUnreadableRtf, "Couldn't open the source document.");
    EXPECT_EQ(Output(), before);

    ASSERT_EQ(_dos_setfileattr("C:\\DOCS\\STYLES.INI", _A_RDONLY), 0u);
    EXPECT_FALSE(
        QVSTLCREATESTYLEFILE(handle_, "C:\\DOCS\\lo-styles-headings.rtf", "C:\\DOCS\\STYLES.INI"));
    ExpectProblem(kQvstlCannotWrite, "Couldn't write the style file C:\\DOCS\\STYLES.INI.");
    EXPECT_EQ(Output(), before);
    // No work file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox_.Drives().Host("C:\\DOCS")),
                            fs::directory_iterator()),
              4);
    ASSERT_EQ(_dos_setfileattr("C:\\DOCS\\STYLES.INI", _A_NORMAL), 0u);

    const DWORD unknown = handle_ + 100;
    EXPECT_FALSE(
        QVSTLCREATESTYLEFILE(unknown, "C:\\DOCS\\lo-styles-headings.rtf", "C:\\DOCS\\STYLES.INI"));
    SetProblemFromLibrary(kProblemStyleFile, unknown);
    EXPECT_EQ(GetProblemCode(), kQvstlUnknownHandle);
    EXPECT_EQ(std::string(GetProblemText()), "The style-file library handle is not valid.");
    EXPECT_EQ(Output(), before);

    // A deregistered handle is unknown, and its error is forgotten.
    const DWORD second = QVSTLREGISTER();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, handle_);
    EXPECT_FALSE(QVSTLCREATESTYLEFILE(second, "C:\\DOCS\\MISSING.RTF", "C:\\DOCS\\STYLES.INI"));
    QVSTLDEREGISTER(second);
    EXPECT_EQ(QVSTLLASTERRORCODE(second), 0);
    EXPECT_FALSE(
        QVSTLCREATESTYLEFILE(second, "C:\\DOCS\\pandoc-basic.rtf", "C:\\DOCS\\STYLES.INI"));
    EXPECT_EQ(QVSTLLASTERRORCODE(second), kQvstlUnknownHandle);
    QVSTLDEREGISTER(second);
}

TEST_F(StyleFileTest, RegisteringWithoutASourceFailsOnHandleZero) {
    SetStyleTableSource(nullptr);
    EXPECT_EQ(QVSTLREGISTER(), 0u);
    SetProblemFromLibrary(kProblemStyleFile, DWORD{0});
    EXPECT_EQ(GetProblemCode(), kQvstlNoSource);
    EXPECT_EQ(std::string(GetProblemText()), "The style-file library is not available.");
    QVSTLDEREGISTER(0);  // harmless
    EXPECT_EQ(QVSTLLASTERRORCODE(0), 0);
}

}  // namespace
