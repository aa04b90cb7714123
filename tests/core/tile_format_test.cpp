#include "core/tile_decode.h"
#include "core/tile_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Pixels = std::array<std::uint8_t, 64>; // row by row
using Bytes = std::vector<std::uint8_t>;

// Bit planes as the formats lay them out: row r of plane k is the byte at
// 16 * (k / 2) + 2 * r + k % 2, bit 7 the leftmost pixel.
Bytes EncodePlanar(const Pixels& px, int planes) {
    Bytes tile(static_cast<std::size_t>(8 * planes), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < planes; ++k)
                if ((px[8 * y + x] >> k) & 1) {
                    const int at = planes == 1 ? y : 16 * (k / 2) + 2 * y + k % 2;
                    tile[at] |= static_cast<std::uint8_t>(0x80 >> x);
                }
    return tile;
}

Bytes Encode(const std::string& name, const Pixels& px) {
    if (name == "1bpp")
        return EncodePlanar(px, 1);
    if (name == "snes2")
        return EncodePlanar(px, 2);
    if (name == "snes4")
        return EncodePlanar(px, 4);
    if (name == "snes8")
        return EncodePlanar(px, 8);
    if (name == "linear8")
        return Bytes(px.begin(), px.end());
    if (name == "gba4") {
        Bytes tile(32, 0); // the low nibble is the left pixel of its pair
        for (int i = 0; i < 64; i += 2)
            tile[i / 2] = static_cast<std::uint8_t>(px[i] | (px[i + 1] << 4));
        return tile;
    }
    // A format added to the table needs its layout written here too.
    ADD_FAILURE() << "no encoder for the format " << name;
    return {};
}

// Every index the format can hold appears, in no regular order across rows.
Pixels Pattern(std::uint32_t colours, int seed) {
    Pixels px{};
    for (int i = 0; i < 64; ++i)
        px[i] = static_cast<std::uint8_t>((i * 37 + seed * 11 + (i >> 3) * (i & 7)) % colours);
    return px;
}

Pixels DecodeOne(const TileFormat& format, const std::uint8_t* tile) {
    Pixels out{};
    out.fill(0xEE);
    format.decode(tile, 1, out.data(), 8);
    return out;
}

// Pixel (x, y) of a tile read bit by bit from the layouts above.
std::uint8_t ReferencePixel(const TileFormat& format, const std::uint8_t* tile, int x, int y) {
    const std::string name = format.name;
    if (name == "linear8")
        return tile[8 * y + x];
    if (name == "gba4") {
        const std::uint8_t pair = tile[4 * y + x / 2];
        return static_cast<std::uint8_t>(x % 2 == 0 ? pair & 0x0F : pair >> 4);
    }
    const int planes = format.bitsPerPixel;
    int index = 0;
    for (int k = 0; k < planes; ++k) {
        const int at = planes == 1 ? y : 16 * (k / 2) + 2 * y + k % 2;
        index |= ((tile[at] >> (7 - x)) & 1) << k;
    }
    return static_cast<std::uint8_t>(index);
}

// Each test below runs once per decoding path; one this machine cannot run is skipped.
class TileFormatPath : public testing::TestWithParam<TileKernel> {
protected:
    void SetUp() override {
        if (!TileKernelAvailable(GetParam()))
            GTEST_SKIP() << TileKernelName(GetParam()) << " does not run here";
        m_previous = SetTileKernel(GetParam());
        ASSERT_EQ(CurrentTileKernel(), GetParam());
    }
    void TearDown() override { SetTileKernel(m_previous); }

private:
    TileKernel m_previous = TileKernel::Portable;
};

} // namespace

// Names the path in test output.
void PrintTo(TileKernel kernel, std::ostream* os) {
    *os << TileKernelName(kernel);
}

INSTANTIATE_TEST_SUITE_P(Kernels, TileFormatPath,
                         testing::Values(TileKernel::Portable, TileKernel::Avx2),
                         [](const testing::TestParamInfo<TileKernel>& info) {
                             return std::string(TileKernelName(info.param));
                         });

TEST(TileFormat, TableHoldsTheFormatsWithTheirSizes) {
    struct Expected {
        const char* name;
        int bpp;
        std::uint32_t bytes;
    };
    const std::vector<Expected> expected = {{"1bpp", 1, 8},   {"snes2", 2, 16},   {"snes4", 4, 32},
                                            {"snes8", 8, 64}, {"linear8", 8, 64}, {"gba4", 4, 32}};
    const auto formats = TileFormats();
    ASSERT_EQ(formats.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(formats[i].name, expected[i].name);
        EXPECT_EQ(formats[i].bitsPerPixel, expected[i].bpp);
        EXPECT_EQ(formats[i].bytesPerTile, expected[i].bytes);
        EXPECT_EQ(formats[i].bytesPerTile, 8u * static_cast<std::uint32_t>(expected[i].bpp));
        EXPECT_EQ(FindTileFormat(expected[i].name), &formats[i]);
        // The help's words for it begin with its size.
        EXPECT_EQ(std::string(formats[i].about)
                      .rfind(std::to_string(formats[i].bytesPerTile) + " bytes", 0),
                  0u)
            << formats[i].about;
    }
    EXPECT_EQ(FindTileFormat("snes3"), nullptr);
    EXPECT_EQ(FindTileFormat("SNES4"), nullptr);
    EXPECT_EQ(FindTileFormat(""), nullptr);
    EXPECT_STREQ(DefaultTileFormat().name, "snes4");
    EXPECT_EQ(FindTileFormat("snes8")->Colours(), 256u);
    EXPECT_EQ(FindTileFormat("1bpp")->Colours(), 2u);
}

// Tiles written byte by byte from the layouts, with the pixels known.
TEST_P(TileFormatPath, HandMadeTilesDecodeToTheirPixels) {
    struct Case {
        const char* format;
        Bytes tile;
        std::vector<std::array<int, 3>> pixels; // x, y, index
    };
    Bytes snes2(16, 0);
    snes2[0] = 0x80;  // row 0, plane 0: pixel 0
    snes2[1] = 0x81;  // row 0, plane 1: pixels 0 and 7
    snes2[14] = 0x01; // row 7, plane 0: pixel 7
    Bytes snes4(32, 0);
    snes4[2 * 5 + 16] = 0x10; // row 5, plane 2: pixel 3
    snes4[2 * 5 + 17] = 0x10; // row 5, plane 3: pixel 3
    snes4[2 * 5 + 1] = 0x11;  // row 5, plane 1: pixels 3 and 7
    Bytes snes8(64, 0);
    snes8[48 + 2 * 2 + 1] = 0x40; // row 2, plane 7: pixel 1
    snes8[32 + 2 * 2] = 0x40;     // row 2, plane 4: pixel 1
    snes8[2 * 2] = 0x40;          // row 2, plane 0: pixel 1
    Bytes linear8(64, 0);
    linear8[8 * 6 + 4] = 0xC3;
    Bytes gba4(32, 0);
    gba4[4 * 3 + 1] = 0x5A; // row 3, pixels 2 (low nibble) and 3
    const std::vector<Case> cases = {
        {"1bpp",
         {0x80, 0, 0, 0x01, 0, 0, 0, 0xFF},
         {{0, 0, 1}, {1, 0, 0}, {7, 3, 1}, {6, 3, 0}, {0, 7, 1}, {7, 7, 1}}},
        {"snes2", snes2, {{0, 0, 3}, {7, 0, 2}, {1, 0, 0}, {7, 7, 1}, {0, 7, 0}}},
        {"snes4", snes4, {{3, 5, 14}, {7, 5, 2}, {4, 5, 0}, {3, 4, 0}}},
        {"snes8", snes8, {{1, 2, 0x91}, {0, 2, 0}, {1, 3, 0}}},
        {"linear8", linear8, {{4, 6, 0xC3}, {5, 6, 0}, {4, 5, 0}}},
        {"gba4", gba4, {{2, 3, 0xA}, {3, 3, 0x5}, {1, 3, 0}, {4, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const TileFormat* format = FindTileFormat(c.format);
        ASSERT_NE(format, nullptr);
        ASSERT_EQ(c.tile.size(), format->bytesPerTile);
        const Pixels px = DecodeOne(*format, c.tile.data());
        for (const auto& [x, y, index] : c.pixels)
            EXPECT_EQ(px[8 * y + x], index) << "pixel " << x << "," << y;
    }
}

// Every pixel of every format, with every index the format holds, at even and odd offsets:
// ROMs keep graphics anywhere.
TEST_P(TileFormatPath, EveryFormatDecodesEveryPixelAtAnyOffset) {
    for (const TileFormat& format : TileFormats()) {
        for (int seed = 0; seed < 3; ++seed) {
            for (std::size_t offset : {0u, 1u, 3u}) {
                SCOPED_TRACE(testing::Message()
                             << format.name << " seed " << seed << " offset " << offset);
                const Pixels px = Pattern(format.Colours(), seed);
                const Bytes tile = Encode(format.name, px);
                ASSERT_EQ(tile.size(), format.bytesPerTile);
                Bytes buffer(offset, 0x5A);
                buffer.insert(buffer.end(), tile.begin(), tile.end());
                EXPECT_EQ(DecodeOne(format, buffer.data() + offset), px);
            }
        }
    }
}

// Tiles go left to right, `columns` to a row; the cells after the last tile hold 0, and
// nothing outside the picture is touched.
TEST_P(TileFormatPath, SheetLaysTilesOutInRowsAndClearsTheRest) {
    for (const TileFormat& format : TileFormats()) {
        SCOPED_TRACE(format.name);
        constexpr int kColumns = 3;
        constexpr std::size_t kCount = 5; // two rows, the last one short by one
        Bytes tiles(1, 0x77);             // odd start
        std::vector<Pixels> expected;
        for (std::size_t n = 0; n < kCount; ++n) {
            expected.push_back(Pattern(format.Colours(), static_cast<int>(n) + 1));
            const Bytes tile = Encode(format.name, expected.back());
            ASSERT_EQ(tile.size(), format.bytesPerTile);
            tiles.insert(tiles.end(), tile.begin(), tile.end());
        }
        constexpr std::ptrdiff_t kStride = 8 * kColumns + 5; // a margin right of the picture
        Bytes sheet(static_cast<std::size_t>(kStride * 16), 0xEE);
        DecodeTileSheet(format, tiles.data() + 1, kCount, kColumns, sheet.data(), kStride);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < kStride; ++x) {
                const std::size_t n = static_cast<std::size_t>((y / 8) * kColumns + x / 8);
                int want = 0xEE;
                if (x < 8 * kColumns)
                    want = n < kCount ? expected[n][8 * (y % 8) + x % 8] : 0;
                ASSERT_EQ(sheet[static_cast<std::size_t>(y * kStride + x)], want)
                    << "pixel " << x << "," << y;
            }
        }
    }
}

// Random bytes through every format at many counts, columns, start offsets and strides, on
// this path and on the portable one, against the bit-by-bit reading: the sheets must agree
// byte for byte, margins included.
TEST_P(TileFormatPath, SheetsMatchTheReferenceAtEveryLayout) {
    std::mt19937 rng(24);
    Bytes image(4 + 40 * 64);
    for (auto& b : image)
        b = static_cast<std::uint8_t>(rng());
    for (const TileFormat& format : TileFormats()) {
        for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 16u, 17u, 40u}) {
            for (int columns : {1, 2, 3, 6, 7, 16, 32}) {
                for (std::size_t offset : {0u, 1u, 3u}) {
                    for (std::ptrdiff_t margin : {0, 5}) {
                        SCOPED_TRACE(testing::Message()
                                     << format.name << " count " << count << " columns " << columns
                                     << " offset " << offset << " margin " << margin);
                        const std::uint8_t* tiles = image.data() + offset;
                        const std::ptrdiff_t stride = 8 * columns + margin;
                        const std::size_t rows = (count + columns - 1) / columns;
                        const auto size = static_cast<std::size_t>(stride * 8) * rows;
                        Bytes expected(size, 0xEE);
                        for (std::size_t n = 0; n < count; ++n) {
                            const std::size_t x0 = 8 * (n % columns);
                            const std::size_t y0 = 8 * (n / columns);
                            for (int y = 0; y < 8; ++y)
                                for (int x = 0; x < 8; ++x)
                                    expected[(y0 + y) * stride + x0 + x] = ReferencePixel(
                                        format, tiles + n * format.bytesPerTile, x, y);
                        }
                        for (std::size_t n = count; n < rows * columns; ++n)
                            for (int y = 0; y < 8; ++y)
                                for (int x = 0; x < 8; ++x)
                                    expected[(8 * (n / columns) + y) * stride + 8 * (n % columns) +
                                             x] = 0;
                        Bytes sheet(size, 0xEE);
                        DecodeTileSheet(format, tiles, count, columns, sheet.data(), stride);
                        ASSERT_EQ(sheet, expected);
                        const TileKernel chosen = SetTileKernel(TileKernel::Portable);
                        Bytes portable(size, 0xEE);
                        DecodeTileSheet(format, tiles, count, columns, portable.data(), stride);
                        SetTileKernel(chosen);
                        ASSERT_EQ(sheet, portable);
                    }
                }
            }
        }
    }
}

TEST(TileFormat, ColoursComeFromTheWordsAtThePaletteAddress) {
    Bytes image(11, 0);
    // Words at the odd address 3: 0x7FFF (white), 0x001F (red), 0x8421 (1,1,1 with the top
    // bit), then one byte left: the fourth word runs past the end.
    const std::uint8_t words[] = {0xFF, 0x7F, 0x1F, 0x00, 0x21, 0x84, 0x10, 0x42};
    std::copy(std::begin(words), std::end(words), image.begin() + 3);
    std::array<Bgr555, 16> read{};
    read.fill(0x1234);
    EXPECT_EQ(ReadTileColours(image.data(), image.size(), 3, 4, read.data()), 4u);
    EXPECT_EQ(read[0], 0x7FFF);
    EXPECT_EQ(read[1], 0x001F);
    EXPECT_EQ(read[2], 0x8421);
    EXPECT_EQ(read[3], 0x4210);
    read.fill(0x1234);
    EXPECT_EQ(ReadTileColours(image.data(), image.size(), 4, 16, read.data()), 3u);
    EXPECT_EQ(read[2], 0x1084);
    EXPECT_EQ(read[3], 0x1234); // missing ones are left alone
    EXPECT_EQ(ReadTileColours(image.data(), image.size(), 10, 2, read.data()), 0u);
    EXPECT_EQ(ReadTileColours(image.data(), image.size(), 11, 2, read.data()), 0u);
    EXPECT_EQ(ReadTileColours(image.data(), image.size(), std::uint64_t{1} << 40, 2, read.data()),
              0u);

    EXPECT_EQ(ExpandComponent(0), 0);
    EXPECT_EQ(ExpandComponent(1), 8);
    EXPECT_EQ(ExpandComponent(16), 132);
    EXPECT_EQ(ExpandComponent(31), 255);
    EXPECT_EQ(Bgr555ToRgb888(0x7FFF), 0xFFFFFFu);
    EXPECT_EQ(Bgr555ToRgb888(0x801F), 0xFF0000u); // the top bit is no part of the colour
    EXPECT_EQ(Bgr555ToRgb888(0x03E0), 0x00FF00u);
    EXPECT_EQ(Bgr555ToRgb888(0x0C01), 0x080018u); // red 1, blue 3
}
