// Tests that the reader's cost grows with the input, not with its square, where one paragraph
// holds many items: notes, pictures, markers and HTML tags. Each shape is read with n and with
// 10n items, and the ratio of the two processor times (the best of three runs each, so that a
// busy machine does not count) must stay far below the hundredfold a quadratic step gives; no
// time limit is asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "tests/engine/test_reader_fixture.h"

namespace {

class ReaderGrowthTest : public ReaderTest {
protected:
    // The best of three reads of the document, in seconds of processor time; checks that it
    // holds one paragraph with the expected count of items.
    double SecondsToRead(const std::string& rtf, std::size_t (*count)(const Paragraph&),
                         std::size_t items) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            const std::clock_t start = std::clock();
            EXPECT_TRUE(Open(rtf)) << Error();
            if (!document_) return 0;
            EXPECT_TRUE(ReadAll()) << Error();
            const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            best = std::min(best, seconds);
            EXPECT_EQ(paragraphs_.size(), 1u);
            if (!paragraphs_.empty()) {
                EXPECT_EQ(count(*paragraphs_[0]), items);
            }
            CloseSourceDocument(document_, FALSE);
            document_ = nullptr;
        }
        return best;
    }
};

TEST_F(ReaderGrowthTest, OneParagraphWithManyItemsIsReadInLinearTime) {
    const struct {
        const char* shape;
        std::string (*item)(int k);
        std::size_t (*count)(const Paragraph&);
        std::size_t perItem;
    } shapes[] = {
        {"notes", [](int) { return std::string("x{\\footnote y}"); },
         [](const Paragraph& p) { return p.notes.size(); }, 2},
        {"pictures", [](int) { return std::string("x{\\pict\\wmetafile8 0102}"); },
         [](const Paragraph& p) { return p.pictures.size(); }, 1},
        {"markers", [](int k) { return "x{\\v <start \"Node " + std::to_string(k) + "\">}"; },
         [](const Paragraph& p) { return p.markers.size(); }, 1},
        {"HTML tags", [](int) { return std::string("x{\\v <html \"<br>\">}"); },
         [](const Paragraph& p) { return p.htmlTags.size(); }, 1},
    };
    const int n = 1000;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        double seconds[2] = {0, 0};
        for (int scale = 0; scale < 2; ++scale) {
            const int items = scale == 0 ? n : 10 * n;
            std::string body;
            for (int k = 0; k < items; ++k) body += shape.item(k);
            seconds[scale] = SecondsToRead("{\\rtf1\\pard " + body + "\\par}", shape.count,
                                           static_cast<std::size_t>(items) * shape.perItem);
        }
        EXPECT_LT(seconds[1], 30 * seconds[0]) << n << " items: " << seconds[0] << " s, " << 10 * n
                                               << " items: " << seconds[1] << " s";
    }
}

}  // namespace
