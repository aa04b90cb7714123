#include "core/colour_search.h"
#include "core/rom_image.h"
#include "core/snes_layout.h"
#include "tools/sample/sample_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

// A real LoROM internal header, so that the command line's info and checksum and the
// editor's address conversions show something true on the sample.
TEST(SampleImage, HasAValidLoRomHeader) {
    const auto made = MakeSampleImage();
    const auto size = static_cast<std::uint32_t>(made.size());
    const SnesLayout layout = DetectSnesLayout(made.data(), size);
    EXPECT_FALSE(layout.copierHeader);
    EXPECT_EQ(layout.mapping, SnesMapping::LoRom);

    const auto header = ReadInternalHeader(made.data(), size, SnesMapping::LoRom);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->offset, 0x7FC0u);
    EXPECT_EQ(std::string(header->title, header->title + kSnesTitleSize), "TINTARA SAMPLE       ");
    EXPECT_EQ(header->mapMode, 0x20);
    EXPECT_EQ(std::uint32_t{1024} << header->romSize, size);
    EXPECT_GE(header->resetVector, 0x8000);
    EXPECT_EQ(header->checksum, SnesChecksum(made.data(), size, header->offset));
    EXPECT_EQ(header->complement, header->checksum ^ 0xFFFF);
}
