#include "core/colour_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ColourText, ParsesWordsAndHtmlColours) {
    struct Case {
        const char* text;
        std::vector<Bgr555> colours;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\r\n, ,", {}},
        {"801F", {0x801F}},
        {"1f", {0x001F}},
        {"0", {0x0000}},
        {"$7fff 0x03E0 0X7C00", {0x7FFF, 0x03E0, 0x7C00}},
        {"ffff", {0xFFFF}},
        {"1,2, 3\n4\r\n5\t6", {1, 2, 3, 4, 5, 6}},
        {",,1F,,", {0x001F}},
        // Each channel shifted right by 3; the top bit clear.
        {"#FFFFFF", {0x7FFF}},
        {"#000000", {0x0000}},
        {"#f80000 #00F800 #0000f8", {0x001F, 0x03E0, 0x7C00}},
        {"#070707", {0x0000}},
        {"#102030", {MakeBgr555(2, 4, 6, false)}},
        {"#FFFFFF,801F", {0x7FFF, 0x801F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Bgr555> colours = {0x1234};
        std::string bad = "left over";
        EXPECT_TRUE(ParseColourList(c.text, colours, bad));
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(bad, "");
    }
}

TEST(ColourText, NamesTheFirstBadItem) {
    struct Case {
        const char* text;
        const char* bad;
    };
    const Case cases[] = {
        {"12345", "12345"},
        {"1F zz 2F", "zz"},
        {"$", "$"},
        {"0x", "0x"},
        {"$$1F", "$$1F"},
        {"0x0x1F", "0x0x1F"},
        {"#FFF", "#FFF"},
        {"#FFFFFFF", "#FFFFFFF"},
        {"#GGGGGG", "#GGGGGG"},
        {"1F;2F", "1F;2F"},
        {"1F -2", "-2"},
        {"1F 2F #12345x 3F", "#12345x"},
        {"FFFF 10000", "10000"},
        {"$ 1F", "$"},
        {"x1F", "x1F"},
        {"#", "#"},
        {"1F\x01", "1F\x01"},
        {"1F+", "1F+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Bgr555> colours = {0x1234};
        std::string bad;
        EXPECT_FALSE(ParseColourList(c.text, colours, bad));
        EXPECT_EQ(bad, c.bad);
        EXPECT_TRUE(colours.empty());
    }
}

TEST(ColourText, FormatsWordsAndListsThatParseBack) {
    EXPECT_EQ(FormatColourWord(0x801F), "801F");
    EXPECT_EQ(FormatColourWord(0x0000), "0000");
    EXPECT_EQ(FormatColourWord(0xABCD), "ABCD");
    EXPECT_EQ(FormatColourList({}), "");
    EXPECT_EQ(FormatColourList({0x7FFF}), "7FFF");
    const std::vector<Bgr555> words = {0x0000, 0x001F, 0x8000, 0xFFFF, 0x1234};
    EXPECT_EQ(FormatColourList(words), "0000 001F 8000 FFFF 1234");
    std::vector<Bgr555> back;
    std::string bad;
    ASSERT_TRUE(ParseColourList(FormatColourList(words), back, bad));
    EXPECT_EQ(back, words);
}

} // namespace
