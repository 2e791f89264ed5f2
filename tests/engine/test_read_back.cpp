// Tests of the read-back property of the marked-document writer (tests/engine/read_back.h) on
// every document of the test data: the corpus, the reader's fixtures and the inputs that once
// broke the reader or the writer (tests/data/fuzz), and the outside documents when present.
// Each either fails to read with a message or is read to its end, and every marked copy the two
// rule passes make of it reads back to the same paragraphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/hotword_rules.h"
#include "engine/structure_rules.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/engine/read_back.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> RtfFiles(const std::string& folder) {
    std::vector<std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

class ReadBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = CreateRuleContext();
        for (const char* name : {"readback.qvh", "readback.qvd"})
            fs::copy_file(std::string(QV_TEST_DATA_DIR) + "/rules/" + name,
                          drives_.Host((std::string("C:\\") + name).c_str()));
        ASSERT_TRUE(ReadHotwordRules(context_, "C:\\READBACK.QVH", &definitions_));
        ASSERT_TRUE(ReadStructureRules(context_, "C:\\READBACK.QVD", &levels_));
    }
    void TearDown() override {
        FreeHotwordRules(context_, definitions_);
        FreeStructureRules(context_, levels_);
        DestroyRuleContext(context_);
    }

    // The property for every file; the breaches, one line each.
    std::string Check(const std::vector<std::string>& files) {
        std::string breaches;
        for (const std::string& file : files) {
            fs::copy_file(file, drives_.Host("C:\\IN.RTF"), fs::copy_options::overwrite_existing);
            const qvreadback::Summary read = qvreadback::Summarise(context_, "C:\\IN.RTF");
            if (!read.read && read.error.empty())
                breaches += "\n" + file + ": not read, and no message";
            const std::string breach = qvreadback::CheckReadBack(context_, definitions_, levels_);
            if (!breach.empty()) breaches += "\n" + file + ": " + breach;
        }
        return breaches;
    }

    qvtest::SandboxDrives drives_;
    RuleContext* context_ = nullptr;
    HotwordDefinition* definitions_ = nullptr;
    StructureLevel* levels_ = nullptr;
};

TEST_F(ReadBackTest, EveryDocumentOfTheTestDataReadsBackAfterBothPasses) {
    const std::string data = QV_TEST_DATA_DIR;
    std::vector<std::string> files;
    for (const char* folder : {"/corpus", "/rtf", "/fuzz"}) {
        std::vector<std::string> more = RtfFiles(data + folder);
        EXPECT_FALSE(more.empty()) << folder;
        files.insert(files.end(), more.begin(), more.end());
    }
    EXPECT_EQ(Check(files), "");
}

TEST_F(ReadBackTest, OutsideDocumentsReadBackAfterBothPasses) {
    const std::string folder = std::string(QV_SHARED_DIR) + "/corpus/outside/pandoc-tests";
    if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " is not present";
    EXPECT_EQ(Check(RtfFiles(folder)), "");
}

}  // namespace
