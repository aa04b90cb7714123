#include "core/bgr555.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct WordCase {
    Bgr555 word;
    std::uint8_t red, green, blue;
    bool msb;
    Colorref colour;
};

constexpr WordCase kWords[] = {
    {0x0000, 0, 0, 0, false, 0x00000000},    {0x001F, 31, 0, 0, false, 0x000000F8},
    {0x03E0, 0, 31, 0, false, 0x0000F800},   {0x7C00, 0, 0, 31, false, 0x00F80000},
    {0x7FFF, 31, 31, 31, false, 0x00F8F8F8}, {0x8000, 0, 0, 0, true, 0x00000000},
    {0xFFFF, 31, 31, 31, true, 0x00F8F8F8},  {0x1234, 20, 17, 4, false, 0x002088A0},
    {0x801F, 31, 0, 0, true, 0x000000F8},
};

TEST(Bgr555, SplitsBuildsAndConvertsTheWordTable) {
    for (const WordCase& c : kWords) {
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << c.word);
        EXPECT_EQ(Bgr555Red(c.word), c.red);
        EXPECT_EQ(Bgr555Green(c.word), c.green);
        EXPECT_EQ(Bgr555Blue(c.word), c.blue);
        EXPECT_EQ(Bgr555Msb(c.word), c.msb);
        EXPECT_EQ(Bgr555ToColorref(c.word), c.colour);
        EXPECT_EQ(MakeBgr555(c.red, c.green, c.blue, c.msb), c.word);
    }
}

TEST(Bgr555, MakeSpillsComponentsAboveFiveBits) {
    struct Case {
        std::uint8_t red, green, blue;
        bool msb;
        Bgr555 word;
    };
    constexpr Case cases[] = {
        {31, 31, 31, true, 0xFFFF}, {31, 31, 31, false, 0x7FFF},
        {0, 0, 0, true, 0x8000},    {32, 0, 0, false, 0x0020}, // red 32 is green 1
        {0, 32, 0, false, 0x0400},                             // green 32 is blue 1
        {0, 0, 32, false, 0x8000},                             // blue's bit 5 is the top bit
        {0, 0, 64, false, 0x0000},                             // beyond bit 15 is lost
        {255, 0, 0, false, 0x00FF}, {0, 0, 255, false, 0xFC00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeBgr555(c.red, c.green, c.blue, c.msb), c.word)
            << int{c.red} << "," << int{c.green} << "," << int{c.blue} << "," << c.msb;
    }
}

// Every word: the top bit never shows, channels are multiples of 8, and so no word
// converts to the empty-swatch value.
TEST(Bgr555, EveryWordConvertsWithoutItsTopBitAndNeverToNoColor) {
    for (unsigned w = 0; w <= 0xFFFF; ++w) {
        const Colorref c = Bgr555ToColorref(static_cast<Bgr555>(w));
        ASSERT_EQ(c, Bgr555ToColorref(static_cast<Bgr555>(w ^ 0x8000))) << w;
        ASSERT_EQ(c & 0xFF070707u, 0u) << w;
        ASSERT_NE(c, NO_COLOR) << w;
        ASSERT_EQ((c & 0xFF) / 8, Bgr555Red(static_cast<Bgr555>(w))) << w;
        ASSERT_EQ(((c >> 8) & 0xFF) / 8, Bgr555Green(static_cast<Bgr555>(w))) << w;
        ASSERT_EQ(((c >> 16) & 0xFF) / 8, Bgr555Blue(static_cast<Bgr555>(w))) << w;
    }
}

} // namespace
