// A sandboxed drive for reader tests: writes RTF text to a DOS path, opens it, and reads every
// paragraph, keeping the document open so that tests can look at the records.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "engine/source_document.h"
#include "platform/testing/sandbox_drives.h"

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { context_ = CreateRuleContext(); }
    void TearDown() override {
        if (document_) CloseSourceDocument(document_, FALSE);
        DestroyRuleContext(context_);
    }

    void WriteFile(LPCSTR dosPath, const std::string& bytes) {
        std::ofstream out(drives_.Host(dosPath), std::ios::binary);
        out << bytes;
    }
    // Opens the text as C:\DOC.RTF; false (with the context's message) when it cannot.
    bool Open(const std::string& rtf, LPCSTR markedCopy = nullptr) {
        WriteFile("C:\\DOC.RTF", rtf);
        document_ = OpenSourceDocument(context_, "C:\\DOC.RTF", markedCopy, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
        return document_ != nullptr;
    }
    // Reads every paragraph (left in the buffer); false when a read failed.
    bool ReadAll() {
        paragraphs_.clear();
        for (;;) {
            Paragraph* p = nullptr;
            if (!ReadParagraph(document_, &p)) return false;
            if (!p) return true;
            paragraphs_.push_back(p);
        }
    }
    // The one paragraph of a body; fails the test when there is not exactly one.
    Paragraph* Only(const std::string& body, const std::string& header = "") {
        EXPECT_TRUE(Open("{\\rtf1\\ansi" + header + "\\pard " + body + "}")) << Error();
        if (!document_) return nullptr;
        EXPECT_TRUE(ReadAll()) << Error();
        EXPECT_EQ(paragraphs_.size(), 1u);
        return paragraphs_.empty() ? nullptr : paragraphs_[0];
    }
    std::string Error() { return GetRuleErrorText(context_, nullptr, 0); }
    // Reads the body as a one-paragraph document, checks its visible text and closes it again.
    void ExpectText(const char* body, const char* text) {
        SCOPED_TRACE(body);
        if (Paragraph* p = Only(body)) {
            EXPECT_EQ(p->text, text);
        }
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }

    qvtest::SandboxDrives drives_;
    RuleContext* context_ = nullptr;
    SourceDocument* document_ = nullptr;
    std::vector<Paragraph*> paragraphs_;
};
