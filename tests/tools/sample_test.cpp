#include "core/bookmarks/bookmark_file.h"
#include "core/bookmarks/bookmark_place.h"
#include "core/colour_search.h"
#include "core/compress/compression.h"
#include "core/palette_search.h"
#include "core/rom_image.h"
#include "core/snes_layout.h"
#include "core/tile_format.h"
#include "tools/sample/sample_bookmarks.h"
#include "tools/sample/sample_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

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

// The sprite palette is found where it lies and nowhere else, also with colour 0 left open,
// in the committed file as a user opens it.
TEST(SampleImage, FindPaletteFindsTheSpritePaletteOnlyWhereItLies) {
    RomImage image;
    ASSERT_TRUE(image.Load(TINTARA_SAMPLE_PATH));
    const auto& sprite = SampleSpritePalette();
    ASSERT_EQ(sprite.size(), 16u);
    const auto palettes = SamplePalettes();
    EXPECT_TRUE(std::any_of(palettes.begin(), palettes.end(), [](const SamplePalette& p) {
        return p.address == 0x1400 && p.colours == 16;
    }));
    for (bool anyFirst : {false, true}) {
        for (IndexLimit align : {IndexLimit::None, IndexLimit::Palette16}) {
            SCOPED_TRACE(testing::Message()
                         << "any first " << anyFirst << " align " << static_cast<int>(align));
            PaletteQuery query;
            query.colours = sprite;
            query.anyFirst = anyFirst;
            query.align = align;
            std::vector<SearchHit> hits;
            ASSERT_EQ(FindPalette(image, query, hits), SearchStatus::Ok);
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_EQ(FormatHitRow(hits[0]), "001400: 7C1F");
        }
    }
    // Its first word is where a colour search for magenta finds it too.
    SearchQuery magenta;
    magenta.red = 31;
    magenta.blue = 31;
    const auto hits = FindMatches(image, magenta);
    EXPECT_TRUE(std::any_of(hits.begin(), hits.end(),
                            [](const SearchHit& h) { return h.offset == 0x1400; }));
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

// The sprite sheet decodes, as snes4 tiles 16 to a row, to its art in the committed file,
// and its pixels are indices into the sprite palette.
TEST(SampleImage, SpriteSheetDecodesToItsArt) {
    RomImage image;
    ASSERT_TRUE(image.Load(TINTARA_SAMPLE_PATH));
    const auto& art = SampleSpriteSheet();
    ASSERT_EQ(art.size(), std::size_t{kSampleSheetWidth} * kSampleSheetHeight);
    const TileFormat& snes4 = *FindTileFormat("snes4");
    ASSERT_LE(kSampleSpriteSheet + kSampleSheetTiles * snes4.bytesPerTile, image.Length());
    std::vector<std::uint8_t> decoded(art.size(), 0xEE);
    DecodeTileSheet(snes4, image.Data() + kSampleSpriteSheet, kSampleSheetTiles,
                    kSampleSheetWidth / 8, decoded.data(), kSampleSheetWidth);
    EXPECT_EQ(decoded, art);
    auto at = [&](int x, int y) {
        return art[static_cast<std::size_t>(y * kSampleSheetWidth + x)];
    };
    EXPECT_EQ(at(0, 0), 0);    // transparent
    EXPECT_EQ(at(12, 10), 2);  // the hero's eye: white
    EXPECT_EQ(at(16, 18), 6);  // his shirt: red
    EXPECT_EQ(at(48, 18), 12); // his friend's: green
    // The tiles lie in the block after the palettes, clear of them and of the header.
    for (const SamplePalette& p : SamplePalettes())
        EXPECT_LE(p.address + 2u * static_cast<std::uint32_t>(p.colours), kSampleSpriteSheet);
}

// The sheet's tiles once more, compressed as lz2 at 0x4000 in the committed file: the stream
// decodes to them, ends before the internal header, and the scan lists it where it starts.
TEST(SampleImage, CompressedSheetDecodesToTheSheetsTiles) {
    RomImage image;
    ASSERT_TRUE(image.Load(TINTARA_SAMPLE_PATH));
    const std::span<const std::uint8_t> bytes(image.Data(), image.Length());
    const CompressionFormat& lz2 = *FindCompressionFormat("lz2");
    const DecodedStream stream = lz2.decode(bytes, kSampleCompressedSheet);
    ASSERT_TRUE(stream.Ok()) << DescribeStreamError(lz2, stream);
    const std::uint32_t sheetBytes = 32 * kSampleSheetTiles;
    ASSERT_EQ(stream.bytes.size(), sheetBytes);
    EXPECT_TRUE(
        std::equal(stream.bytes.begin(), stream.bytes.end(), image.Data() + kSampleSpriteSheet));
    EXPECT_LE(kSampleCompressedSheet + stream.consumed, 0x7FC0u);
    // As short as the encoder makes it: the generator wrote exactly its stream.
    std::vector<std::uint8_t> again;
    std::string error;
    ASSERT_TRUE(lz2.encode(stream.bytes, again, error)) << error;
    EXPECT_EQ(again.size(), stream.consumed);

    std::vector<FoundStream> found;
    ASSERT_TRUE(lz2.scan(bytes, kDefaultScanMinimum, found));
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const FoundStream& s) {
        return s.address == kSampleCompressedSheet && s.consumed == stream.consumed &&
               s.output == sheetBytes;
    }));
}

// The committed bookmarks file is the generator's for the committed image: its CRC-32 line
// follows the image, every palette has a name, and the hero's shirt is named inside the
// sprite palette.
TEST(SampleImage, BookmarksFileNamesEveryPalette) {
    const auto made = MakeSampleImage();
    BookmarksText read;
    std::string error;
    ASSERT_EQ(ReadBookmarksFile(BookmarksPathBeside(TINTARA_SAMPLE_PATH), read, error),
              BookmarksRead::Read)
        << error;
    EXPECT_EQ(
        FormatBookmarksText(read.set, "sample.sfc", BookmarksRomCrc(made.data(), made.size())),
        MakeSampleBookmarksText(made));
    EXPECT_EQ(read.romCrc, BookmarksRomCrc(made.data(), made.size()));
    EXPECT_TRUE(read.unreadLines.empty());
    for (const SamplePalette& p : SamplePalettes()) {
        const Bookmark* b = read.set.At(p.address);
        ASSERT_NE(b, nullptr) << p.address;
        EXPECT_EQ(b->count, static_cast<std::uint32_t>(p.colours));
        EXPECT_FALSE(b->PastEnd(made.size()));
    }
    // The shirt's red is colour 6 of the sprite palette (the sheet's pixel 16,18).
    EXPECT_EQ(SampleSpriteSheet()[18 * kSampleSheetWidth + 16], 6);
    EXPECT_EQ(read.set.Innermost(0x1400 + 2 * 6)->name, "Hero shirt");
    EXPECT_EQ(read.set.Innermost(0x1400 + 2 * 5)->name, "Sprite palette");
    EXPECT_EQ(read.set.Innermost(0x100A)->name, "Fire");
}
