#include "core/colour_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Rows are formatted straight into a buffer that holds the longest one, and cut short (still
// terminated) in any smaller one.
TEST(HitRow, EveryBufferSize) {
    const SearchHit hits[] = {
        {0x000000, 0x1F, 0x80},  {0x123456, 0xCD, 0xAB},   {0x1000000, 0x00, 0x00},
        {0xABCDEF0, 0x01, 0x02}, {0xFFFFFFFF, 0xEF, 0xBE},
    };
    const char* texts[] = {"000000: 801F", "123456: ABCD", "1000000: 0000", "ABCDEF0: 0201",
                           "FFFFFFFF: BEEF"};
    for (std::size_t i = 0; i < std::size(hits); ++i) {
        const std::string text = texts[i];
        EXPECT_EQ(FormatHitRow(hits[i]), text);
        for (std::size_t size = 0; size <= 20; ++size) {
            char buf[24];
            std::memset(buf, '#', sizeof buf);
            const std::size_t n = FormatHitRow(hits[i], buf, size);
            const std::size_t want = size == 0 ? 0 : std::min(text.size(), size - 1);
            EXPECT_EQ(n, want) << text << " in " << size;
            EXPECT_EQ(std::string(buf, n), text.substr(0, want)) << size;
            if (size > 0) {
                EXPECT_EQ(buf[n], '\0') << size;
            }
            EXPECT_EQ(buf[size == 0 ? 0 : size], '#') << "wrote past the buffer, size " << size;
        }
    }
}

} // namespace
