// The weighted progress model (weights, steps, clamping, percent) and the progress bar over a
// dialog control, judged by its pixels: the filled part, the rest, and the percentage text split
// between the caption-text colour and black where the fill ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/gdi/raster.h"
#include "platform/testing/virtual_clock.h"
#include "tfx/tfx_progress.h"

namespace {

CTfxProgress Weighted(std::initializer_list<DWORD> weights) {
    CTfxProgress p;
    int i = 0;
    for (DWORD w : weights) EXPECT_TRUE(p.SetStepWeight(i++, w));
    return p;
}

TEST(TfxProgress, StepsPositionsAndPercent) {
    CTfxProgress p = Weighted({10, 30, 60});
    EXPECT_EQ(p.GetTotal(), 100u);
    p.Start();
    p.NextStep();
    p.SetPosition(15);
    EXPECT_EQ(p.GetAbsolutePosition(), 25u);
    EXPECT_EQ(p.GetPercent(), 25);
    p.SetPosition(100);  // clamped to the step's weight
    EXPECT_EQ(p.GetPosition(), 30u);
    EXPECT_EQ(p.GetPercent(), 40);
    p.Advance(5);
    EXPECT_EQ(p.GetPosition(), 30u);
    p.NextStep();
    p.Advance(7);
    p.Advance(7);
    EXPECT_EQ(p.GetAbsolutePosition(), 54u);
    p.NextStep();  // past the last step: nothing more to move
    p.SetPosition(5);
    EXPECT_EQ(p.GetPosition(), 0u);
    EXPECT_EQ(p.GetPercent(), 100);
    p.Start();
    EXPECT_EQ(p.GetPercent(), 0);
}

TEST(TfxProgress, StepPercentTruncates) {
    struct Case {
        DWORD weight;
        WORD set, add;
        DWORD position;
    } cases[] = {
        {3, 50, 0, 1}, {3, 50, 50, 2}, {200, 33, 33, 132}, {7, 0, 99, 6}, {10, 150, 0, 10}};
    for (const Case& c : cases) {
        CTfxProgress p = Weighted({c.weight});
        p.Start();
        p.SetStepPercent(c.set);
        p.AddStepPercent(c.add);
        EXPECT_EQ(p.GetPosition(), c.position) << c.weight << " " << c.set << " " << c.add;
    }
    CTfxProgress p = Weighted({3});
    p.Start();
    p.SetStepPercent(50);
    EXPECT_EQ(p.GetPercent(), 33);  // 1 of 3, truncated
}

// The last step's weight is replaced by Set and added to by Add; a weight for an earlier step does
// the same to that step; a step beyond the last grows the array with zero weights between.
TEST(TfxProgress, WeightsReplaceOrAddAndTheTotalIsTheirSum) {
    struct Case {
        const char* what;
        bool add;
        int step;
        DWORD weight;
        DWORD expected[4];
        DWORD total;
    } cases[] = {
        {"set last", false, 2, 7, {10, 30, 7, 0}, 47},
        {"add last", true, 2, 7, {10, 30, 67, 0}, 107},
        {"set earlier", false, 0, 4, {4, 30, 60, 0}, 94},
        {"add earlier", true, 1, 5, {10, 35, 60, 0}, 105},
        {"next new", false, 3, 9, {10, 30, 60, 9}, 109},
        {"add new", true, 3, 9, {10, 30, 60, 9}, 109},
    };
    for (const Case& c : cases) {
        CTfxProgress p = Weighted({10, 30, 60});
        EXPECT_TRUE(c.add ? p.AddStepWeight(c.step, c.weight) : p.SetStepWeight(c.step, c.weight));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetStepWeight(i), c.expected[i]) << c.what << i;
        EXPECT_EQ(p.GetTotal(), c.total) << c.what;
    }
    CTfxProgress p;
    p.SetStepWeight(0, 5);
    p.SetStepWeight(0, 8);
    EXPECT_EQ(p.GetTotal(), 8u);
    p.AddStepWeight(1, 5);
    p.AddStepWeight(1, 6);
    EXPECT_EQ(p.GetTotal(), 19u);
    p.SetStepWeight(4, 1);
    EXPECT_EQ(p.GetStepCount(), 5);
    EXPECT_EQ(p.GetStepWeight(3), 0u);
    EXPECT_EQ(p.GetTotal(), 20u);
    p.Clear();
    EXPECT_EQ(p.GetTotal(), 0u);
    EXPECT_EQ(p.GetStepCount(), 0);
    EXPECT_EQ(p.GetPercent(), 0);
}

class TfxProgressBarTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 200, kHeight = 20;

    void SetUp() override {
        ResetWindowManager();
        dialog_ = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 260, 80, nullptr,
                               nullptr, nullptr, nullptr);
        control_ = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 20, 20, kWidth, kHeight,
                                dialog_, nullptr, nullptr, nullptr);
        ASSERT_NE(control_, nullptr);
    }
    void TearDown() override {
        CWnd::DeleteTempMap();
        ResetWindowManager();
    }
    Raster Shot() {
        Raster r;
        EXPECT_TRUE(RenderWindow(control_, r));
        return r;
    }
    // The columns where the text has pixels in either text colour, and the colours seen there.
    struct Text {
        int first = -1, last = -1;
        std::set<std::uint32_t> leftOfFill, rightOfFill;
    };
    static Text FindText(const Raster& r, int fill) {
        Text t;
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const std::uint32_t c = r.At(x, y);
                const bool text =
                    x < fill ? c != Px(GetSysColor(COLOR_ACTIVECAPTION)) : c != 0xFFFFFFu;
                if (!text) continue;
                if (t.first < 0 || x < t.first) t.first = x;
                if (x > t.last) t.last = x;
                (x < fill ? t.leftOfFill : t.rightOfFill).insert(c);
            }
        }
        return t;
    }
    static std::uint32_t Px(COLORREF c) {
        return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
               (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
    qvtest::VirtualClock clock_;
    HWND dialog_ = nullptr;
    HWND control_ = nullptr;
};

TEST_F(TfxProgressBarTest, FillsItsShareAndSplitsTheTextWhereTheFillEnds) {
    CTfxProgressBar bar(control_);
    {
        // First paint: nothing filled, "0%" in black on white.
        Raster r = Shot();
        Text t = FindText(r, 0);
        ASSERT_GE(t.first, 0);
        EXPECT_TRUE(t.leftOfFill.empty());
        EXPECT_EQ(t.rightOfFill, std::set<std::uint32_t>{0u});
    }
    CTfxProgress model = Weighted({400});
    model.Start();
    model.SetPosition(200);
    bar.Update(model);
    EXPECT_EQ(bar.GetPercentShown(), 50);
    ASSERT_EQ(bar.GetFilledWidth(), kWidth / 2);
    Raster r = Shot();
    const std::uint32_t fill = Px(GetSysColor(COLOR_ACTIVECAPTION));
    for (int y : {0, kHeight - 1}) {
        EXPECT_EQ(r.At(0, y), fill);
        EXPECT_EQ(r.At(kWidth / 2 - 1, y), fill);
        EXPECT_EQ(r.At(kWidth / 2, y), 0xFFFFFFu);
        EXPECT_EQ(r.At(kWidth - 1, y), 0xFFFFFFu);
    }
    // "50%" is centred on the middle, so the fill's end runs through it: its left part is in the
    // caption-text colour, its right part black.
    Text t = FindText(r, kWidth / 2);
    ASSERT_GE(t.first, 0);
    EXPECT_LT(t.first, kWidth / 2);
    EXPECT_GE(t.last, kWidth / 2);
    EXPECT_LE(std::abs((t.first + t.last + 1) - kWidth), 2) << t.first << ".." << t.last;
    EXPECT_EQ(t.leftOfFill, std::set<std::uint32_t>{Px(GetSysColor(COLOR_CAPTIONTEXT))});
    EXPECT_EQ(t.rightOfFill, std::set<std::uint32_t>{0u});
    EXPECT_NE(Px(GetSysColor(COLOR_CAPTIONTEXT)), 0u);  // the split is visible
}

TEST_F(TfxProgressBarTest, UpdateRepaintsOnlyWhenThePercentChanges) {
    CTfxProgressBar bar(control_);
    CTfxProgress model = Weighted({1000});
    model.Start();
    model.SetPosition(500);
    bar.Update(model);
    ASSERT_EQ(bar.GetFilledWidth(), 100);
    // 50.9% still reads 50: the bar keeps its old fill, also through a later repaint.
    model.SetPosition(509);
    bar.Update(model);
    EXPECT_EQ(bar.GetFilledWidth(), 100);
    InvalidateRect(control_, nullptr, TRUE);
    Raster r = Shot();
    EXPECT_EQ(r.At(100, kHeight - 1), 0xFFFFFFu);
    EXPECT_EQ(r.At(99, kHeight - 1), Px(GetSysColor(COLOR_ACTIVECAPTION)));
    model.SetPosition(510);
    bar.Update(model);
    EXPECT_EQ(bar.GetPercentShown(), 51);
    EXPECT_EQ(bar.GetFilledWidth(), 102);
    EXPECT_EQ(Shot().At(101, kHeight - 1), Px(GetSysColor(COLOR_ACTIVECAPTION)));

    // A model with no weight shows 0% and an empty bar.
    CTfxProgress empty;
    empty.Start();
    bar.Update(empty);
    EXPECT_EQ(bar.GetPercentShown(), 0);
    EXPECT_EQ(bar.GetFilledWidth(), 0);
    r = Shot();
    EXPECT_EQ(r.At(0, kHeight - 1), 0xFFFFFFu);
    Text t = FindText(r, 0);
    EXPECT_TRUE(t.leftOfFill.empty());
    EXPECT_EQ(t.rightOfFill, std::set<std::uint32_t>{0u});
}

}  // namespace
