// Tests of applyrules and rtfdump as a user runs them: names that collide refused before anything
// is written, stale work files of a dead run never in the way, a failed move putting back every
// target already moved, SIGTERM removing the run's work files, and host names that no DOS name
// can hold refused rather than read as other paths.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string DataFile(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ApplyRules : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.Put("doc.rtf", DataFile("corpus/lo-styles-headings.rtf"));
        scratch_.Put("headings.qvd", DataFile("rules/headings.qvd"));
        scratch_.Put("glossary.qvh", DataFile("rules/glossary.qvh"));
    }
    tooltest::Result Apply(const std::vector<std::string>& files) {
        std::vector<std::string> args = {"--structure", "headings.qvd", "--hyperlink",
                                         "glossary.qvh"};
        args.insert(args.end(), files.begin(), files.end());
        return tooltest::Run(scratch_, QV_APPLYRULES_TOOL, args);
    }
    // Every file of the directory with its content, the per-user drive left out.
    std::vector<std::pair<std::string, std::string>> Snapshot() const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : scratch_.Names())
            if (name != ".data") files.emplace_back(name, scratch_.Get(name));
        return files;
    }
    static bool IsWorkFile(const std::string& name) {
        return name.rfind("~ar", 0) == 0 || (!name.empty() && name.back() == '~');
    }
    Names WorkFiles() const {
        Names found;
        for (const std::string& name : scratch_.Names())
            if (IsWorkFile(name)) found.push_back(name);
        return found;
    }

    tooltest::Scratch scratch_;
};

TEST_F(ApplyRules, NamesThatCollideAreRefusedBeforeAnythingIsWritten) {
    scratch_.Put("doc.qvi", DataFile("corpus/lo-styles-headings.rtf"));
    scratch_.Put("out.qvi", "an export list\r\n");
    scratch_.Put("out_links.log", DataFile("corpus/lo-styles-headings.rtf"));
    fs::create_symlink("doc.rtf", scratch_.Path("alias.rtf"));
    const struct {
        std::vector<std::string> files;
        const char* collision;
    } cases[] = {
        {{"doc.qvi", "doc.rtf"}, "IN and OUT.qvi"},
        {{"doc.rtf", "doc.rtf"}, "IN and OUT "},
        {{"doc.rtf", "DOC.RTF"}, "IN and OUT "},
        {{"doc.rtf", "alias.rtf"}, "IN and OUT "},
        {{"doc.rtf", "out.qvi"}, "OUT and OUT.qvi"},
        {{"out_links.log", "out.rtf"}, "IN and OUT_links.log"},
        {{"doc.rtf", "glossary.qvh"}, "hyperlink rules and OUT "},
        {{"doc.rtf", "Headings.qvd"}, "structure rules and OUT "},
    };
    const auto before = Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files[0] + " " + c.files[1]);
        const tooltest::Result r = Apply(c.files);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.collision), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("name the same file"), std::string::npos) << r.err;
        EXPECT_TRUE(Snapshot() == before) << "a file was written";
    }
    // Names that differ only where DOS names differ are no collision.
    const tooltest::Result r = Apply({"doc.rtf", "marked.rtf"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(ApplyRules, StaleWorkFilesOfADeadRunNeverBlockANewOne) {
    for (int n = 0; n < 120; ++n) scratch_.Put("marked.rtf." + std::to_string(n) + "~", "stale");
    for (int n = 0; n < 120; ++n) scratch_.Put("marked.qvi." + std::to_string(n) + "~", "stale");
    const tooltest::Result r = Apply({"doc.rtf", "marked.rtf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(scratch_.Get("marked.rtf").find("zQVMarkerStyle"), std::string::npos);
    EXPECT_EQ(WorkFiles().size(), 240u) << "the run's own work files are gone, the stale ones kept";
}

TEST_F(ApplyRules, AFailedMovePutsBackEveryTargetAlreadyMoved) {
    const Names targets = {"marked.rtf", "marked.qvi", "marked_nodes.log", "marked_links.log"};
    for (const std::string& t : targets) scratch_.Put(t, "old " + t);
    // The third target cannot be replaced: the first two must get their old content back.
    ASSERT_EQ(::chmod(scratch_.Path("marked_nodes.log").c_str(), 0444), 0);
    const tooltest::Result r = Apply({"doc.rtf", "marked.rtf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("marked_nodes.log"), std::string::npos) << r.err;
    for (const std::string& t : targets) EXPECT_EQ(scratch_.Get(t), "old " + t);
    EXPECT_EQ(WorkFiles(), Names{});
    struct stat st;
    ASSERT_EQ(::stat(scratch_.Path("marked.rtf").c_str(), &st), 0);

    // With a new target among them, the put-back removes it again.
    ASSERT_EQ(::unlink(scratch_.Path("marked.qvi").c_str()), 0);
    EXPECT_EQ(Apply({"doc.rtf", "marked.rtf"}).status, 1);
    EXPECT_EQ(scratch_.Get("marked.qvi"), "(missing)");
    EXPECT_EQ(scratch_.Get("marked.rtf"), "old marked.rtf");
    EXPECT_EQ(WorkFiles(), Names{});
}

TEST_F(ApplyRules, SigtermEndsTheRunAndRemovesItsWorkFiles) {
    // A document long enough to be read for a while, so that the signal comes mid-pass.
    std::string body;
    for (int i = 0; i < 60000; ++i) body += "\\pard The orchard and its rootstock\\par\n";
    scratch_.Put("long.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n" + body + "}");
    scratch_.Put("marked.qvi", "old export list");
    const pid_t child = tooltest::Start(
        scratch_, QV_APPLYRULES_TOOL,
        {"--structure", "headings.qvd", "--hyperlink", "glossary.qvh", "long.rtf", "marked.rtf"});
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (WorkFiles().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(WorkFiles().empty()) << "the run made no work file";
    ::kill(child, SIGTERM);
    const tooltest::Result r = tooltest::Wait(child);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(WorkFiles(), Names{});
    EXPECT_EQ(scratch_.Get("marked.rtf"), "(missing)");
    EXPECT_EQ(scratch_.Get("marked.qvi"), "old export list");
}

// A host name holding a backslash is one name on the host; as a DOS path it would be two.
TEST_F(ApplyRules, HostNamesNoDosNameCanHoldAreRefused) {
    fs::create_directory(scratch_.Path("x"));
    scratch_.Put("x/in.rtf", DataFile("corpus/lo-styles-headings.rtf"));
    scratch_.Put("x/out.rtf", "keep");
    tooltest::Result r = tooltest::Run(scratch_, QV_RTFDUMP_TOOL, {"x\\in.rtf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no DOS name"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* bad : {"x\\out.rtf", "what?.rtf", "a:b.rtf", "all*.rtf"}) {
        SCOPED_TRACE(bad);
        r = Apply({"doc.rtf", bad});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("no DOS name"), std::string::npos) << r.err;
    }
    EXPECT_EQ(scratch_.Get("x/out.rtf"), "keep");
    std::vector<std::string> written;
    for (const auto& [name, content] : Snapshot()) written.push_back(name);
    EXPECT_EQ(written, (Names{"doc.rtf", "glossary.qvh", "headings.qvd", "x"}));
}

}  // namespace
