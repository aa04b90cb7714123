#include "core/colour_search.h"
#include "core/rom_image.h"
#include "tools/sample/sample_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef TINTARA_SAMPLE_PATH
#error "TINTARA_SAMPLE_PATH must name samples/sample.sfc"
#endif

// The committed sample must be exactly what the generator makes, so that the
// guide's directions hold and anyone can rebuild it.
TEST(SampleImage, CommittedFileMatchesGenerator) {
    RomImage image;
    ASSERT_TRUE(image.Load(TINTARA_SAMPLE_PATH));
    const auto made = MakeSampleImage();
    ASSERT_EQ(image.Length(), made.size());
    EXPECT_TRUE(std::equal(made.begin(), made.end(), image.Data()));
}

TEST(SampleImage, PureRedIsFoundInPalettesAtEvenAndOddAddresses) {
    const auto made = MakeSampleImage();
    SearchQuery red;
    red.red = 31;
    const auto hits = FindMatches(made.data(), static_cast<std::uint32_t>(made.size()), red);
    auto found = [&](std::uint32_t offset) {
        return std::any_of(hits.begin(), hits.end(),
                           [&](const SearchHit& h) { return h.offset == offset; });
    };
    EXPECT_TRUE(found(0x100A)); // fire, colour 5
    EXPECT_TRUE(found(0x1802)); // eight colours, top bit set
    EXPECT_TRUE(found(0x1815)); // the same at an odd address
}
