#include "core/hex_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(HexText, DigitsWithinTheirCountAndNothingElse) {
    const std::optional<std::uint32_t> none;
    struct Case {
        const char* digits;
        std::size_t max;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0", 4, 0u},
        {"fF", 2, 0xFFu},
        {"1802", 4, 0x1802u},
        {"18020", 4, none},
        {"FFFFFFFF", 8, 0xFFFFFFFFu},
        // Nine digits would not fit 32 bits, whatever the caller allows.
        {"100000000", 9, none},
        {"", 4, none},
        {"12g4", 4, none},
        {" 12", 4, none},
        {"$12", 4, none},
        {"-1", 4, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHexDigits(c.digits, c.max), c.value) << '"' << c.digits << '"';
    }
}

TEST(HexText, OnePrefixComesOff) {
    EXPECT_EQ(WithoutHexPrefix("$1802"), "1802");
    EXPECT_EQ(WithoutHexPrefix("0x1802"), "1802");
    EXPECT_EQ(WithoutHexPrefix("0X1802"), "1802");
    EXPECT_EQ(WithoutHexPrefix("$$1802"), "$1802");
    EXPECT_EQ(WithoutHexPrefix("0x$1802"), "$1802");
    EXPECT_EQ(WithoutHexPrefix("01802"), "01802");
    EXPECT_EQ(WithoutHexPrefix("0x"), "");
    EXPECT_EQ(WithoutHexPrefix(""), "");
}

} // namespace
