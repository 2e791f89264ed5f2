// Tests of the GIF writer: the file's blocks, the colour compaction, the LZW code stream checked
// by a strict reader of our own (code widths, clear codes, the end code at the very end of the
// data), decoding by giflib's tools, ImageMagick and Pillow to the same pixels and transparency,
// the failures, and the reading of a GIF's size.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/web/web_test_support.h"
#include "web/gif_writer.h"

using webtest::Bytes;
using webtest::Quote;

namespace {

struct Rgb {
    BYTE r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A picture as the tests describe it: top-down rows of DIB colour indices and the DIB's palette.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;  // top-down, width * height
    Rgb palette[256];
};

// Colour k of a picture sits at a scattered DIB index, so that compaction has work to do.
BYTE ScatteredIndex(int k) {
    return static_cast<BYTE>((k * 97 + 5) & 0xFF);
}

Picture MakePicture(int width, int height, int colours, int pattern) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < 256; ++i)
        p.palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                        static_cast<BYTE>(i * 53)};
    p.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    unsigned x = 12345u + static_cast<unsigned>(pattern);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        int k;
        switch (pattern) {
            case 0:  // every colour in turn, so all of them are used
                k = static_cast<int>(i % static_cast<std::size_t>(colours));
                break;
            case 1:  // noise
                x = x * 1103515245u + 12345u;
                k = static_cast<int>((x >> 16) % static_cast<unsigned>(colours));
                break;
            default: {  // runs of 256 with a different stride each: no pair of pixels repeats
                const int run = static_cast<int>(i / 256);
                k = static_cast<int>((i % 256) * static_cast<std::size_t>(2 * run + 1) % 256) %
                    colours;
                break;
            }
        }
        p.pixels[i] = ScatteredIndex(k);
    }
    return p;
}

HGLOBAL MakeDib(const Picture& p) {
    const DWORD stride = (static_cast<DWORD>(p.width) + 3) & ~3u;
    const DWORD size = kGifDibPixelOffset + stride * static_cast<DWORD>(p.height);
    HGLOBAL dib = GlobalAlloc(GHND, size);
    BYTE* b = static_cast<BYTE*>(GlobalLock(dib));
    auto put32 = [&](int at, DWORD v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<DWORD>(p.width));
    put32(8, static_cast<DWORD>(p.height));
    b[12] = 1;
    b[14] = 8;
    for (int i = 0; i < 256; ++i) {
        b[40 + 4 * i] = p.palette[i].b;
        b[41 + 4 * i] = p.palette[i].g;
        b[42 + 4 * i] = p.palette[i].r;
        b[43 + 4 * i] = 0xEE;
    }
    for (int y = 0; y < p.height; ++y) {
        BYTE* row = b + kGifDibPixelOffset + static_cast<DWORD>(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x)
            row[x] = p.pixels[static_cast<std::size_t>(y * p.width + x)];
        for (DWORD x = static_cast<DWORD>(p.width); x < stride; ++x)
            row[x] = 0xAB;  // padding, not a colour in use
    }
    GlobalUnlock(dib);
    return dib;
}

// What a strict decoder makes of a file.
struct Decoded {
    std::string version;
    int width = 0;
    int height = 0;
    int packed = 0;
    std::vector<Rgb> table;
    int transparent = -1;
    std::vector<BYTE> indices;          // top-down, after undoing the interlace
    std::vector<int> codesBeforeClear;  // table size at each clear but the first
    std::vector<int> blockSizes;
    int endWidth = 0;        // the width the end code was read in
    int lastDataWidth = 0;   // that of the code before it
    std::size_t endBit = 0;  // the bit after the end code
    int firstCodes[3] = {-1, -1, -1};
    int firstWidths[3] = {0, 0, 0};
};

// Reads the whole file and fails the test on anything a strict decoder would refuse: a code
// beyond the table, data after the end code other than the zero bits that fill its byte, a
// missing end code, a pixel count other than width times height.
Decoded StrictDecode(const Bytes& f) {
    Decoded d;
    std::size_t at = 0;
    auto need = [&](std::size_t n) {
        if (at + n > f.size()) throw std::runtime_error("file ends early");
    };
    auto word = [&]() {
        need(2);
        const int v = f[at] | f[at + 1] << 8;
        at += 2;
        return v;
    };
    need(13);
    d.version.assign(f.begin(), f.begin() + 6);
    at = 6;
    d.width = word();
    d.height = word();
    d.packed = f[at];
    at += 3;
    if ((d.packed & 0x80) == 0) throw std::runtime_error("no global colour table");
    const int entries = 2 << (d.packed & 7);
    need(static_cast<std::size_t>(3 * entries));
    for (int i = 0; i < entries; ++i, at += 3) d.table.push_back({f[at], f[at + 1], f[at + 2]});
    need(1);
    if (f[at] == 0x21) {
        need(8);
        if (f[at + 1] != 0xF9 || f[at + 2] != 4 || f[at + 7] != 0)
            throw std::runtime_error("bad extension");
        if (f[at + 3] & 1) d.transparent = f[at + 6];
        at += 8;
    }
    need(11);
    if (f[at++] != 0x2C) throw std::runtime_error("no image separator");
    if (word() != 0 || word() != 0 || word() != d.width || word() != d.height)
        throw std::runtime_error("bad image descriptor");
    if (f[at++] != 0x40) throw std::runtime_error("not interlaced without a local table");
    if (f[at++] != 8) throw std::runtime_error("code size is not 8");
    std::vector<BYTE> data;
    for (;;) {
        need(1);
        const int n = f[at++];
        if (n == 0) break;
        need(static_cast<std::size_t>(n));
        d.blockSizes.push_back(n);
        data.insert(data.end(), f.begin() + static_cast<long>(at),
                    f.begin() + static_cast<long>(at + static_cast<std::size_t>(n)));
        at += static_cast<std::size_t>(n);
    }
    need(1);
    if (f[at++] != 0x3B || at != f.size()) throw std::runtime_error("no trailer at the end");

    std::size_t bit = 0;
    auto read = [&](int width) {
        if (bit + static_cast<std::size_t>(width) > data.size() * 8)
            throw std::runtime_error("code stream runs off the data");
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            if (data[bit / 8] & (1 << (bit % 8))) code |= 1 << i;
        }
        return code;
    };
    std::vector<std::vector<BYTE>> strings;
    int width = 9;
    int next = 258;
    int previous = -1;
    int count = 0;
    std::vector<BYTE> stream;
    bool sawClear = false;
    for (;;) {
        const int w = width;
        const int code = read(w);
        if (count < 3) {
            d.firstCodes[count] = code;
            d.firstWidths[count] = w;
        }
        ++count;
        if (code == 256) {
            if (sawClear) d.codesBeforeClear.push_back(static_cast<int>(strings.size()));
            sawClear = true;
            strings.assign(258, {});
            for (int i = 0; i < 256; ++i)
                strings[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i)};
            width = 9;
            next = 258;
            previous = -1;
            continue;
        }
        if (!sawClear) throw std::runtime_error("no clear code first");
        if (code == 257) {
            d.endWidth = w;
            d.endBit = bit;
            break;
        }
        d.lastDataWidth = w;
        std::vector<BYTE> s;
        if (code < static_cast<int>(strings.size())) {
            s = strings[static_cast<std::size_t>(code)];
        } else if (code == static_cast<int>(strings.size()) && previous >= 0) {
            s = strings[static_cast<std::size_t>(previous)];
            s.push_back(s[0]);
        } else {
            throw std::runtime_error("code " + std::to_string(code) + " beyond the table");
        }
        stream.insert(stream.end(), s.begin(), s.end());
        if (previous >= 0) {
            std::vector<BYTE> added = strings[static_cast<std::size_t>(previous)];
            added.push_back(s[0]);
            strings.push_back(added);
        }
        // As giflib counts: every code read after a clear takes a slot, and the width grows when
        // the slots pass the width's range.
        if (next < 4096 && ++next > (1 << width) && width < 12) ++width;
        previous = code;
    }
    // The rest of the last byte must be zero; no byte may follow.
    if ((bit + 7) / 8 != data.size()) throw std::runtime_error("data after the end code");
    for (std::size_t b = bit; b < data.size() * 8; ++b) {
        if (data[b / 8] & (1 << (b % 8))) throw std::runtime_error("stray bits after the end code");
    }
    if (stream.size() != static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height)) {
        throw std::runtime_error("pixel count " + std::to_string(stream.size()));
    }
    d.indices.resize(stream.size());
    std::size_t from = 0;
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < d.height; y += kStep[pass]) {
            std::memcpy(&d.indices[static_cast<std::size_t>(y * d.width)], &stream[from],
                        static_cast<std::size_t>(d.width));
            from += static_cast<std::size_t>(d.width);
        }
    }
    return d;
}

class GifWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = CreateRuleContext();
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override {
        for (HGLOBAL dib : dibs_) GlobalFree(dib);
        DestroyRuleContext(context_);
    }

    // Writes the picture to C:\<name>; answers the file's bytes.
    Bytes Write(const Picture& p, int transparent, const std::string& name = "pic.gif") {
        HGLOBAL dib = MakeDib(p);
        dibs_.push_back(dib);
        lastDib_ = dib;
        const std::string path = "C:\\" + name;
        EXPECT_EQ(WriteGifFile(context_, dib, path.c_str(), transparent), 1)
            << GetRuleErrorText(context_, nullptr, 0);
        Bytes f;
        EXPECT_TRUE(webtest::ReadHostFile(drives_.Host(path.c_str()), f));
        return f;
    }

    qvtest::SandboxDrives drives_;
    RuleContext* context_ = nullptr;
    std::vector<HGLOBAL> dibs_;
    HGLOBAL lastDib_ = nullptr;
};

// The colours of a decoded picture as RGB, top-down.
std::vector<Rgb> Expected(const Picture& p) {
    std::vector<Rgb> out;
    for (BYTE i : p.pixels) out.push_back(p.palette[i]);
    return out;
}

TEST_F(GifWriterTest, ColourTableSizeFollowsTheColoursUsed) {
    struct Case {
        int colours;
        int packed;
    } cases[] = {{1, 0xF0},  {2, 0xF0},   {3, 0xF1},   {4, 0xF1},  {5, 0xF2},
                 {17, 0xF4}, {128, 0xF6}, {129, 0xF7}, {256, 0xF7}};
    for (const Case& c : cases) {
        const Picture p = MakePicture(16, 16, c.colours, 0);
        const Decoded d = StrictDecode(Write(p, -1));
        EXPECT_EQ(d.packed, c.packed) << c.colours;
        EXPECT_EQ(d.version, "GIF87a");
        EXPECT_EQ(d.transparent, -1);
        // The colours in use come first, in the order of their old indices.
        for (int k = 0, j = 0; k < 256; ++k) {
            bool used = false;
            for (int m = 0; m < c.colours; ++m) used = used || ScatteredIndex(m) == k;
            if (used) {
                EXPECT_EQ(d.table[static_cast<std::size_t>(j++)], p.palette[k])
                    << c.colours << " colour " << k;
            }
        }
        std::vector<Rgb> got;
        for (BYTE i : d.indices) got.push_back(d.table[i]);
        EXPECT_EQ(got, Expected(p)) << c.colours;
    }
}

TEST_F(GifWriterTest, TransparencyExtensionOnlyForAUsedIndexAndThenGif89a) {
    const Picture p = MakePicture(8, 8, 3, 0);
    struct Case {
        int transparent;
        int expected;  // compacted index, -1 for no extension
    } cases[] = {{-1, -1},
                 {ScatteredIndex(0), 0},
                 {ScatteredIndex(2), 2},
                 {ScatteredIndex(3), -1},
                 {300, -1}};
    for (const Case& c : cases) {
        const Bytes f = Write(p, c.transparent);
        const Decoded d = StrictDecode(f);
        EXPECT_EQ(d.transparent, c.expected) << c.transparent;
        EXPECT_EQ(d.version, c.expected >= 0 ? "GIF89a" : "GIF87a") << c.transparent;
        const std::size_t afterTable = 13 + 3 * 4;
        EXPECT_EQ(f[afterTable], c.expected >= 0 ? 0x21 : 0x2C) << c.transparent;
    }
}

TEST_F(GifWriterTest, OnePixelIsClearPixelEndInOneBlockOfFourBytes) {
    Picture p = MakePicture(1, 1, 1, 0);
    const Decoded d = StrictDecode(Write(p, -1));
    ASSERT_EQ(d.blockSizes, std::vector<int>{4});
    EXPECT_EQ(d.firstCodes[0], 256);
    EXPECT_EQ(d.firstCodes[1], 0);
    EXPECT_EQ(d.firstCodes[2], 257);
    EXPECT_EQ(d.firstWidths[2], 9);
}

TEST_F(GifWriterTest, TableIsClearedAfterCode4060) {
    const Picture p = MakePicture(300, 200, 256, 1);
    const Decoded d = StrictDecode(Write(p, -1));
    ASSERT_GE(d.codesBeforeClear.size(), 2u);
    // The decoder's table lags the encoder's by one string (it learns a string from the code after
    // it), so a clear after the encoder's code 4060 finds it holding codes 0 to 4059.
    for (int size : d.codesBeforeClear) EXPECT_EQ(size, 4060);
    std::vector<Rgb> got;
    for (BYTE i : d.indices) got.push_back(d.table[i]);
    EXPECT_EQ(got, Expected(p));
}

TEST_F(GifWriterTest, DibHoldsTheCompactedTableAndPixelsAfterwards) {
    const Picture p = MakePicture(9, 5, 7, 1);
    Write(p, -1);
    const BYTE* b = static_cast<const BYTE*>(GlobalLock(lastDib_));
    int count = 0;
    for (int k = 0; k < 256; ++k) {
        for (BYTE i : p.pixels) {
            if (i == k) {
                ++count;
                break;
            }
        }
    }
    const DWORD stride = 12;
    for (int y = 0; y < p.height; ++y) {
        const BYTE* row = b + kGifDibPixelOffset + static_cast<DWORD>(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x) {
            const BYTE n = row[x];
            EXPECT_LT(n, count);
            const Rgb rgb{b[42 + 4 * n], b[41 + 4 * n], b[40 + 4 * n]};
            EXPECT_EQ(rgb, p.palette[p.pixels[static_cast<std::size_t>(y * p.width + x)]]);
        }
    }
    GlobalUnlock(lastDib_);
}

// The end code comes in the width the decoder reads after its last code, also when that code
// makes the codes one bit wider. In these pictures no pair of pixels repeats between clears, so n
// pixels take n codes; 2 x 3803 + 767 pixels make the codes of two full tables and then 767 codes,
// whose end code, were it written one bit too narrow, would end on a byte boundary and leave a
// decoder reading the wider code off the end of the data.
TEST_F(GifWriterTest, EndCodeWidthFollowsTheGrowthOfTheLastCode) {
    struct Case {
        int pixels;
        int lastDataWidth;
        int endWidth;
    } cases[] = {{254, 9, 9},   {255, 9, 10},  {256, 10, 10},
                 {766, 10, 10}, {767, 10, 11}, {8373, 10, 11}};
    for (const Case& c : cases) {
        const Picture p = MakePicture(c.pixels, 1, 256, 2);
        Decoded d;
        ASSERT_NO_THROW(d = StrictDecode(Write(p, -1))) << c.pixels;
        EXPECT_EQ(d.lastDataWidth, c.lastDataWidth) << c.pixels;
        EXPECT_EQ(d.endWidth, c.endWidth) << c.pixels;
        std::vector<Rgb> got;
        for (BYTE i : d.indices) got.push_back(d.table[i]);
        EXPECT_EQ(got, Expected(p)) << c.pixels;
    }
    const Decoded d = StrictDecode(Write(MakePicture(8373, 1, 256, 2), -1));
    EXPECT_EQ(d.codesBeforeClear.size(), 2u);
    EXPECT_EQ(d.endBit % 8, 1u);
}

// The outside decoders -----------------------------------------------------------------------

struct ToolCase {
    const char* label;
    int width;
    int height;
    int colours;
    int pattern;
    bool transparent;  // the first colour in use is transparent
};

const ToolCase kToolCases[] = {
    {"1x1", 1, 1, 1, 0, false},
    {"one colour", 5, 4, 1, 0, true},
    {"two colours", 2, 9, 2, 1, true},
    {"three colours", 7, 5, 3, 1, false},
    {"129 colours", 16, 9, 129, 0, true},
    {"256 colours", 32, 8, 256, 0, false},
    {"width 1", 1, 17, 4, 1, false},
    {"width 8", 8, 8, 6, 1, true},
    {"width 255", 255, 1, 256, 2, false},
    {"width 256", 256, 3, 256, 2, false},
    {"width 257", 257, 3, 200, 1, true},
    {"width 767", 767, 1, 256, 2, false},
    {"end code past a byte boundary", 8373, 1, 256, 2, false},
    {"width 1024", 1024, 10, 256, 1, false},
    {"width 2048", 2048, 9, 64, 1, true},
    {"clears", 300, 200, 256, 1, false},
};

class GifToolsTest : public GifWriterTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    void SetUp() override {
        GifWriterTest::SetUp();
        const ToolCase& c = GetParam();
        picture_ = MakePicture(c.width, c.height, c.colours, c.pattern);
        transparentIndex_ = c.transparent ? picture_.pixels[0] : -1;
        Write(picture_, transparentIndex_);
        host_ = drives_.Host("C:\\pic.gif");
    }

    // Compares RGBA output with the picture: transparent pixels by alpha only.
    void ExpectRgba(const Bytes& rgba, const char* tool) {
        const std::vector<Rgb> expected = Expected(picture_);
        ASSERT_EQ(rgba.size(), expected.size() * 4) << tool;
        int wrong = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool clear = transparentIndex_ >= 0 && picture_.pixels[i] == transparentIndex_;
            const BYTE* px = &rgba[4 * i];
            const bool ok =
                clear ? px[3] == 0 : px[3] == 255 && Rgb{px[0], px[1], px[2]} == expected[i];
            if (!ok && wrong++ < 3) ADD_FAILURE() << tool << ": pixel " << i << " differs";
        }
        EXPECT_EQ(wrong, 0) << tool;
    }

    Picture picture_;
    int transparentIndex_ = -1;
    std::string host_;
};

TEST_P(GifToolsTest, StrictReaderDecodesThePixelsAndTransparency) {
    Bytes f;
    ASSERT_TRUE(webtest::ReadHostFile(host_, f));
    Decoded d;
    ASSERT_NO_THROW(d = StrictDecode(f));
    std::vector<Rgb> got;
    for (BYTE i : d.indices) got.push_back(d.table[i]);
    EXPECT_EQ(got, Expected(picture_));
    ASSERT_EQ(d.transparent >= 0, transparentIndex_ >= 0);
    if (transparentIndex_ >= 0) {
        for (std::size_t i = 0; i < d.indices.size(); ++i) {
            ASSERT_EQ(d.indices[i] == d.transparent, picture_.pixels[i] == transparentIndex_) << i;
        }
    }
}

TEST_P(GifToolsTest, GiflibDecodesThePixelsAndTransparency) {
    webtest::ScratchDir out;
    ASSERT_EQ(webtest::RunCommand(std::string(QV_GIF2RGB_TOOL) + " -1 -o " +
                                  Quote(out.File("rgb")) + " " + Quote(host_)),
              0);
    Bytes rgb;
    ASSERT_TRUE(webtest::ReadHostFile(out.File("rgb"), rgb));
    ASSERT_EQ(rgb.size(), picture_.pixels.size() * 3);
    const std::vector<Rgb> expected = Expected(picture_);
    int wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!(Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]} == expected[i])) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    std::string text;
    ASSERT_EQ(webtest::Capture(std::string(QV_GIFTEXT_TOOL) + " -e " + Quote(host_), text), 0);
    const bool hasGce = text.find("Transparency on: yes") != std::string::npos;
    EXPECT_EQ(hasGce, transparentIndex_ >= 0) << text;
    if (transparentIndex_ >= 0) {
        const Decoded d = StrictDecode([&] {
            Bytes f;
            webtest::ReadHostFile(host_, f);
            return f;
        }());
        EXPECT_NE(text.find("Transparent Index: " + std::to_string(d.transparent)),
                  std::string::npos)
            << text;
    }
}

TEST_P(GifToolsTest, ImageMagickDecodesThePixelsAndTransparency) {
    webtest::ScratchDir out;
    ASSERT_EQ(webtest::RunCommand(std::string(QV_CONVERT_TOOL) + " " + Quote(host_) + " -depth 8 " +
                                  Quote("rgba:" + out.File("rgba"))),
              0);
    Bytes rgba;
    ASSERT_TRUE(webtest::ReadHostFile(out.File("rgba"), rgba));
    ExpectRgba(rgba, "ImageMagick");
}

TEST_P(GifToolsTest, PillowDecodesThePixelsAndTransparency) {
    webtest::ScratchDir out;
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "im.load()\n"
        "open(sys.argv[2], 'wb').write(im.convert('RGBA').tobytes())\n";
    ASSERT_EQ(webtest::RunCommand(std::string(QV_PYTHON_TOOL) + " -c " + Quote(script) + " " +
                                  Quote(host_) + " " + Quote(out.File("rgba"))),
              0);
    Bytes rgba;
    ASSERT_TRUE(webtest::ReadHostFile(out.File("rgba"), rgba));
    ExpectRgba(rgba, "Pillow");
}

INSTANTIATE_TEST_SUITE_P(Pictures, GifToolsTest, ::testing::ValuesIn(kToolCases),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             std::string s = info.param.label;
                             for (char& c : s) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return s;
                         });

// Failures and the size reader ---------------------------------------------------------------

TEST_F(GifWriterTest, OutputThatDoesNotOpenIsReportedAndWritesNothing) {
    HGLOBAL dib = MakeDib(MakePicture(4, 4, 2, 0));
    dibs_.push_back(dib);
    EXPECT_EQ(WriteGifFile(context_, dib, "C:\\NODIR\\pic.gif", -1), 0);
    EXPECT_STREQ(GetRuleErrorText(context_, nullptr, 0), "Unable to open output file for GIF");
    EXPECT_EQ(GetRuleErrorCode(context_), 128);
}

// With the file size capped below the GIF's, the write fails as on a full disk.
TEST_F(GifWriterTest, FailedWriteIsReported) {
    HGLOBAL dib = MakeDib(MakePicture(64, 64, 256, 1));
    dibs_.push_back(dib);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old;
    capped.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const BOOL result = WriteGifFile(context_, dib, "C:\\full.gif", -1);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(GetRuleErrorText(context_, nullptr, 0),
                 "Error while writing (Out of disk space?)");
    EXPECT_EQ(GetRuleErrorCode(context_), 128);
}

TEST_F(GifWriterTest, DibTooSmallForItsSizeIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        LONG width;
        LONG height;
        DWORD blockSize;
    } cases[] = {{4, 4, 1064 + 15},
                 {0, 4, 1064 + 64},
                 {4, -4, 1064 + 16},
                 {70000, 1, 1064 + 70000},
                 {4, 4, 20}};
    for (const Case& c : cases) {
        HGLOBAL dib = GlobalAlloc(GHND, c.blockSize);
        dibs_.push_back(dib);
        BYTE* b = static_cast<BYTE*>(GlobalLock(dib));
        if (c.blockSize >= 12) {
            std::memcpy(b + 4, &c.width, 4);
            std::memcpy(b + 8, &c.height, 4);
        }
        GlobalUnlock(dib);
        EXPECT_EQ(WriteGifFile(context_, dib, "C:\\bad.gif", -1), 0) << c.width << "x" << c.height;
        EXPECT_EQ(GetRuleErrorCode(context_), 128);
        EXPECT_STRNE(GetRuleErrorText(context_, nullptr, 0), "");
        Bytes f;
        EXPECT_FALSE(webtest::ReadHostFile(drives_.Host("C:\\bad.gif"), f));
    }
}

TEST_F(GifWriterTest, ReadGifSizeReadsTheScreenSize) {
    Write(MakePicture(300, 7, 2, 0), -1, "size.gif");
    int w = 0, h = 0;
    ASSERT_EQ(ReadGifSize("C:", "SIZE.GIF", &w, &h), 1);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(ReadGifSize("C:", "none.gif", &w, &h), 0);
    ASSERT_TRUE(webtest::WriteHostFile(drives_.Root() + "/short.gif",
                                       Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 2}));
    EXPECT_EQ(ReadGifSize("C:", "short.gif", &w, &h), 0);
    // Only a GIF has a GIF's size: another picture, or a GIF of a later version, is refused.
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    const Bytes gif90 = {'G', 'I', 'F', '9', '0', 'a', 1, 0, 2, 0};
    for (const auto& [name, bytes] : {std::pair{"pic.png", png}, std::pair{"late.gif", gif90}}) {
        ASSERT_TRUE(webtest::WriteHostFile(drives_.Root() + "/" + name, bytes));
        w = h = -1;
        EXPECT_EQ(ReadGifSize("C:", name, &w, &h), 0) << name;
        EXPECT_EQ(w, -1) << name;
    }
    ASSERT_TRUE(webtest::WriteHostFile(drives_.Root() + "/old.gif",
                                       Bytes{'G', 'I', 'F', '8', '7', 'a', 3, 1, 4, 0}));
    ASSERT_EQ(ReadGifSize("C:", "old.gif", &w, &h), 1);
    EXPECT_EQ(w, 259);
    EXPECT_EQ(h, 4);
}

}  // namespace
