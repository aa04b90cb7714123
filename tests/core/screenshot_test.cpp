// A screenshot's colours, the preview of edits on it, and the cover of a CGRAM dump.
#include "core/screenshot/cgram_cover.h"
#include "core/screenshot/screenshot.h"
#include "core/screenshot/screenshot_preview.h"
#include "tests/screenshot_sheet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using screenshot_sheet::Bytes;
using screenshot_sheet::Expansion;
using screenshot_sheet::PutWord;
using screenshot_sheet::PutWords;

// Both expansions emulators use give the stored component back as v >> 3.
TEST(Screenshot, EveryComponentComesBackFromEitherExpansion) {
    for (unsigned c = 0; c < 32; ++c) {
        const auto w = MakeBgr555(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(31 - c),
                                  static_cast<std::uint8_t>(c / 2), false);
        EXPECT_EQ(ScreenWord(screenshot_sheet::Expand(w, Expansion::Full)), w) << c;
        EXPECT_EQ(ScreenWord(screenshot_sheet::Expand(w, Expansion::Shift)), w) << c;
        EXPECT_EQ(ScreenWord(screenshot_sheet::Expand(w, Expansion::Full) | 0xFF000000u), w);
    }
}

TEST(Screenshot, DistinctColoursOfARectangleWithCounts) {
    // 4 x 3: red everywhere but a white column 2 and one blue pixel at (3, 2).
    Screenshot shot;
    shot.width = 4;
    shot.height = 3;
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            shot.pixels.push_back(x == 2 ? 0xFFFFFF : (x == 3 && y == 2) ? 0x0000FF : 0xFF0000);
        }
    }
    struct Case {
        ScreenRect rect;
        std::vector<ColourCount> want;
    };
    const Case cases[] = {
        {WholeScreen(shot), {{0x001F, 8}, {0x7FFF, 3}, {0x7C00, 1}}},
        {{3, 2, 1, 1}, {{0x7C00, 1}}},
        {{2, 0, 2, 3}, {{0x7FFF, 3}, {0x001F, 2}, {0x7C00, 1}}},
        {{0, 0, 2, 2}, {{0x001F, 4}}},
        // Equal counts go by word.
        {{2, 1, 2, 2}, {{0x7FFF, 2}, {0x001F, 1}, {0x7C00, 1}}},
        // Outside, empty or too large: nothing.
        {{4, 0, 1, 1}, {}},
        {{0, 0, 0, 1}, {}},
        {{1, 1, 4, 1}, {}},
        {{0, 2, 1, 2}, {}},
        {{0xFFFFFFFFu, 0, 2, 1}, {}},
    };
    for (const Case& c : cases) {
        const auto got = DistinctColours(shot, c.rect);
        ASSERT_EQ(got.size(), c.want.size()) << c.rect.x << "," << c.rect.y;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].colour, c.want[k].colour) << k;
            EXPECT_EQ(got[k].pixels, c.want[k].pixels) << k;
        }
    }
}

// A sheet of sprites and its palette, rendered; the tests edit the palette and compare the
// preview with a fresh render of the edited image.
class PreviewTest : public testing::Test {
protected:
    static constexpr std::uint32_t kTiles = 0x400;
    static constexpr std::uint32_t kPalette = 0x201; // odd, as palettes may be
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;

    void SetUp() override {
        m_image = Bytes(0x1000, 0xEA);
        m_palette = {0x0000, 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x0210, 0x4210, 0x1CE7,
                     0x2D6B, 0x5294, 0x6318, 0x03FF, 0x7C1F, 0x7FE0, 0x0C63, 0x1084};
        PutWords(m_image, kPalette, m_palette);
        std::vector<std::uint8_t> pixels(kWidth * kHeight);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>((i * 7 + i / kWidth) % 16);
        }
        const Bytes tiles = screenshot_sheet::Snes4Tiles(pixels, kWidth, kHeight);
        std::copy(tiles.begin(), tiles.end(), m_image.begin() + kTiles);
    }

    Screenshot Render(const Bytes& image, Expansion e) const {
        return screenshot_sheet::Render(image, kTiles, kWidth / 8 * (kHeight / 8), kWidth / 8,
                                        kPalette, e);
    }

    Bytes m_image;
    std::vector<Bgr555> m_palette;
};

// After edits (a top bit, a component, a whole colour), the preview is the fresh render with
// the edited palette pixel for pixel, in the expansion the screenshot was taken with; a
// range limits it to its words.
TEST_F(PreviewTest, EqualsAFreshRenderOfTheEditedImage) {
    for (Expansion e : {Expansion::Full, Expansion::Shift}) {
        SCOPED_TRACE(e == Expansion::Full ? "full" : "shift");
        const Screenshot shot = Render(m_image, e);
        const ScreenExpansion detected = DetectExpansion(shot);
        EXPECT_EQ(detected.kind, e == Expansion::Full ? ScreenExpansion::Kind::Full
                                                      : ScreenExpansion::Kind::Shift);
        Bytes edited = m_image;
        PutWord(edited, kPalette + 2 * 1, 0x7FFF | 0x8000); // the top bit only: no change
        PutWord(edited, kPalette + 2 * 2, 0x001A);
        PutWord(edited, kPalette + 2 * 9, 0x1234);
        PutWord(edited, kPalette + 2 * 15, 0x6B5A);
        const Screenshot want = Render(edited, e);
        const auto changes = ChangedColours(m_image.data(), 0x1000, edited.data(), 0x1000, {});
        Screenshot out;
        const PreviewCounts counts = PreviewScreenshot(shot, detected, changes, out);
        ASSERT_EQ(out.width, want.width);
        ASSERT_EQ(out.height, want.height);
        EXPECT_TRUE(out.pixels == want.pixels);
        std::uint64_t differ = 0;
        for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
            differ += shot.pixels[i] != want.pixels[i] ? 1 : 0;
        }
        EXPECT_EQ(counts.changed, differ);
        EXPECT_GT(differ, 0u);
        EXPECT_EQ(counts.ambiguous, 0u);

        // Limited to colours 9 to 15 the first edit is left out.
        const std::vector<WordRange> range = {{kPalette + 2 * 9, 7}};
        const auto limited = ChangedColours(m_image.data(), 0x1000, edited.data(), 0x1000, range);
        ASSERT_EQ(limited.size(), 2u);
        Bytes partly = edited;
        PutWord(partly, kPalette + 2 * 2, m_palette[2]);
        PreviewScreenshot(shot, detected, limited, out);
        EXPECT_TRUE(out.pixels == Render(partly, e).pixels);
    }
}

// Colours that fit neither expansion (a color-corrected screenshot) are mapped as the
// screenshot shows them: pixels it does not change stay byte-identical, a changed colour takes
// the values shown for its components, and components not shown keep v >> 3.
TEST_F(PreviewTest, AMeasuredExpansionKeepsWhatItShows) {
    Screenshot shot = Render(m_image, Expansion::Full);
    for (std::uint32_t& px : shot.pixels) {
        px ^= 0x010101; // neither expansion, and still v >> 3 the stored component
        px |= 0xFF000000u;
    }
    const ScreenExpansion e = DetectExpansion(shot);
    ASSERT_EQ(e.kind, ScreenExpansion::Kind::Measured);
    EXPECT_EQ(e.channel[0][31], 0xFE); // white shows 255 ^ 1
    EXPECT_EQ(e.channel[2][0], 0x01);
    for (int ch = 0; ch < 3; ++ch) {
        for (int c = 0; c < 32; ++c) {
            EXPECT_EQ(e.channel[ch][c] >> 3, c) << ch << " " << c;
        }
    }
    Bytes edited = m_image;
    PutWord(edited, kPalette + 2 * 3, 0x0008); // red 8 is shown nowhere
    const auto changes = ChangedColours(m_image.data(), 0x1000, edited.data(), 0x1000, {});
    Screenshot out;
    const PreviewCounts counts = PreviewScreenshot(shot, e, changes, out);
    EXPECT_GT(counts.changed, 0u);
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
        if (ScreenWord(shot.pixels[i]) != 0x03E0) {
            ASSERT_EQ(out.pixels[i], shot.pixels[i]) << i;
            continue;
        }
        EXPECT_EQ(out.pixels[i] >> 24, 0xFFu);
        EXPECT_EQ(ScreenWord(out.pixels[i]), 0x0008);
        EXPECT_EQ(out.pixels[i] & 0xFFFF, e.channel[1][0] << 8 | e.channel[2][0]);
    }
    // An empty picture and one blank channel take the full expansion.
    EXPECT_EQ(DetectExpansion(Screenshot{}).kind, ScreenExpansion::Kind::Full);
    EXPECT_EQ(DetectExpansion(Screenshot{}).channel[0][31], 255);
}

// One baseline colour held by several changed words: the first word by address wins, and the
// pixels of that colour are counted; words that agree on the new colour are no conflict.
TEST_F(PreviewTest, TheFirstWordWinsAndTheConflictsAreCounted) {
    Bytes image(64, 0);
    PutWords(image, 0, {0x001F, 0x03E0, 0x7C00});
    PutWords(image, 32, {0x001F, 0x03E0, 0x7C00});
    Bytes edited = image;
    PutWords(edited, 0, {0x0011, 0x0222, 0x7C00});
    PutWords(edited, 32, {0x0033, 0x0222, 0x3C00});
    const std::vector<WordRange> palettes = {{0, 3}, {32, 3}};
    const auto changes = ChangedColours(image.data(), 64, edited.data(), 64, palettes);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].from, 0x001F);
    EXPECT_EQ(changes[0].to, 0x0011);
    EXPECT_EQ(changes[0].address, 0u);
    EXPECT_TRUE(changes[0].several);
    EXPECT_EQ(changes[1].from, 0x03E0);
    EXPECT_FALSE(changes[1].several);
    EXPECT_EQ(changes[2].from, 0x7C00);
    EXPECT_EQ(changes[2].address, 36u);
    EXPECT_FALSE(changes[2].several);
    Screenshot shot;
    shot.width = 4;
    shot.height = 1;
    shot.pixels = {0xF80000 /*red*/, 0xF80000, 0x00F800 /*green*/, 0x123456};
    Screenshot out;
    const PreviewCounts counts = PreviewScreenshot(shot, DetectExpansion(shot), changes, out);
    EXPECT_EQ(counts.changed, 3u);
    EXPECT_EQ(counts.ambiguous, 2u);
    EXPECT_EQ(ScreenWord(out.pixels[0]), 0x0011);
    EXPECT_EQ(ScreenWord(out.pixels[2]), 0x0222);
    EXPECT_EQ(out.pixels[3], 0x123456u);
    // Images of different lengths are compared where both have words; nothing changed gives
    // the screenshot back.
    EXPECT_EQ(ChangedColours(image.data(), 64, edited.data(), 2, {}).size(), 1u);
    EXPECT_TRUE(ChangedColours(image.data(), 64, image.data(), 64, {}).empty());
    EXPECT_EQ(PreviewScreenshot(shot, DetectExpansion(shot), {}, out).changed, 0u);
    EXPECT_TRUE(out.pixels == shot.pixels);
}

// Every word at every offset counts without a range: an edit at an odd address is seen, and
// so are the words that straddle it.
TEST(PreviewChanges, OddOffsetsAndRangesOutsideTheImage) {
    Bytes image(16, 0);
    PutWord(image, 5, 0x1234);
    Bytes edited = image;
    PutWord(edited, 5, 0x4321);
    const auto all = ChangedColours(image.data(), 16, edited.data(), 16, {});
    std::vector<std::uint32_t> at;
    for (const ColourChange& c : all) {
        at.push_back(c.address);
    }
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, (std::vector<std::uint32_t>{4, 5, 6}));
    const auto ranged = ChangedColours(image.data(), 16, edited.data(), 16, {{5, 1}, {14, 9}});
    ASSERT_EQ(ranged.size(), 1u);
    EXPECT_EQ(ranged[0].address, 5u);
    EXPECT_EQ(ranged[0].to, 0x4321);
    EXPECT_TRUE(ChangedColours(image.data(), 16, edited.data(), 16, {{15, 4}}).empty());
}

// A dump built from runs planted in an image: 16 colours copied whole, 15 copied to entries
// 1-15 after a colour the image lacks, a block held twice (+1 more), a run the image holds
// only in part, and entries nothing covers; top bits differ between dump and image.
TEST(CgramCover, PlantedRunsAreCoveredExactly) {
    std::mt19937 rng(4);
    Bytes image(0x8000);
    for (auto& b : image) {
        b = static_cast<std::uint8_t>(rng());
    }
    std::vector<Bgr555> dump(256);
    for (auto& w : dump) {
        w = static_cast<Bgr555>((rng() & 0x7FFF) | 0x4000); // none stored by chance
    }
    const auto plant = [&](std::uint32_t at, std::size_t first, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            PutWord(image, at + 2 * static_cast<std::uint32_t>(k),
                    static_cast<Bgr555>(dump[first + k] ^ (k % 2 ? 0x8000 : 0)));
        }
    };
    plant(0x1001, 1, 15);  // entries 01-0F (entry 00 is nowhere)
    plant(0x2000, 16, 16); // 10-1F
    plant(0x3000, 32, 16); // 20-2F, and again at 0x5003
    plant(0x5003, 32, 16);
    plant(0x4000, 48, 10);  // 30-39, then 3A-3F nowhere
    plant(0x6000, 64, 2);   // two words are not enough: 40-41 not found
    plant(0x7000, 200, 56); // C8-FF
    for (auto& w : dump) {
        w = static_cast<Bgr555>(w ^ 0x8000);
    }
    std::vector<CgramBlock> blocks;
    ASSERT_EQ(CoverCgram(image.data(), 0x8000, dump, blocks), SearchStatus::Ok);
    const std::vector<CgramBlock> joined = JoinNotFound(blocks);
    struct Want {
        std::uint32_t first, last;
        bool found;
        std::uint32_t address;
        std::uint64_t others;
    };
    const Want want[] = {
        {0x00, 0x00, false, 0, 0},     {0x01, 0x0F, true, 0x1001, 0}, {0x10, 0x1F, true, 0x2000, 0},
        {0x20, 0x2F, true, 0x3000, 1}, {0x30, 0x39, true, 0x4000, 0}, {0x3A, 0xC7, false, 0, 0},
        {0xC8, 0xFF, true, 0x7000, 0},
    };
    ASSERT_EQ(joined.size(), std::size(want));
    for (std::size_t k = 0; k < joined.size(); ++k) {
        EXPECT_EQ(joined[k].first, want[k].first) << k;
        EXPECT_EQ(joined[k].last, want[k].last) << k;
        EXPECT_EQ(joined[k].found, want[k].found) << k;
        EXPECT_EQ(joined[k].address, want[k].address) << k;
        EXPECT_EQ(joined[k].others, want[k].others) << k;
    }
    // Unjoined, every entry not found is a block of its own, in order.
    EXPECT_EQ(blocks.size(), 5u + 1u + (0xC7 - 0x3A + 1));
}

TEST(CgramCover, TheLongestRunWinsOverAnEarlierShorterOne) {
    Bytes image(0x400, 0xEA);
    const std::vector<Bgr555> dump = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
    PutWords(image, 0x10, {0x1111, 0x2222, 0x3333});                  // three
    PutWords(image, 0x80, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555});  // all five
    PutWords(image, 0x201, {0x9111, 0x2222, 0xB333, 0x4444, 0x5555}); // all five, top bits
    std::vector<CgramBlock> blocks;
    ASSERT_EQ(CoverCgram(image.data(), 0x400, dump, blocks), SearchStatus::Ok);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].last, 4u);
    EXPECT_EQ(blocks[0].address, 0x80u);
    EXPECT_EQ(blocks[0].others, 1u);
    // A run reaching the image's last byte counts; one cut by the end does not reach further.
    Bytes end(10, 0xEA);
    PutWords(end, 4, {0x1111, 0x2222, 0x3333});
    ASSERT_EQ(CoverCgram(end.data(), 10, dump, blocks), SearchStatus::Ok);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].last, 2u);
    EXPECT_FALSE(blocks[1].found);
    EXPECT_FALSE(blocks[2].found);
}

TEST(CgramCover, ADumpIsExactly512Bytes) {
    Bytes bytes(512);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    std::vector<Bgr555> entries;
    ASSERT_TRUE(ReadCgramDump(bytes.data(), 512, entries));
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[0], 0x0100);
    EXPECT_EQ(entries[255], 0xFFFE);
    EXPECT_FALSE(ReadCgramDump(bytes.data(), 511, entries));
    EXPECT_FALSE(ReadCgramDump(bytes.data(), 0, entries));
}

} // namespace
