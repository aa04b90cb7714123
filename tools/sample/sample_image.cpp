#include "tools/sample/sample_image.h"

#include "core/bgr555.h"
#include "core/compress/compression.h"
#include "core/snes_layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

namespace {

constexpr std::uint32_t kLength = 0x8000;

// A fixed linear congruential generator: no library generator promises the
// same sequence everywhere.
class Lcg {
public:
    std::uint8_t Next() {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(m_state >> 16);
    }

private:
    std::uint32_t m_state = 0x5EED;
};

void PutWord(std::vector<std::uint8_t>& image, std::uint32_t address, Bgr555 word) {
    image[address] = static_cast<std::uint8_t>(word & 0xFF);
    image[address + 1] = static_cast<std::uint8_t>(word >> 8);
}

Bgr555 Lerp(int from, int to, int step, int steps) {
    return static_cast<Bgr555>(from + (to - from) * step / steps);
}

// A LoROM cartridge header, so that tools which read one find the sample's layout, title
// and a checksum that holds. The checksum covers every byte, so it comes last.
void WriteInternalHeader(std::vector<std::uint8_t>& image) {
    const std::uint32_t at = SnesHeaderOffset(SnesMapping::LoRom);
    std::fill(image.begin() + at, image.begin() + at + kSnesHeaderSize, 0);
    std::memset(&image[at + kSnesTitleField], ' ', kSnesTitleSize);
    std::memcpy(&image[at + kSnesTitleField], kSampleTitle, std::strlen(kSampleTitle));
    image[at + kSnesMapModeField] = 0x20; // LoROM, SlowROM
    image[at + kSnesRomSizeField] = 0x05; // 1 << 5 KiB
    PutWord(image, at + kSnesResetVectorField, 0x8000);
    WriteSnesChecksum(image.data(), kLength, at);
}

// The sprite sheet's art, one character per pixel: the index in kArtKey of the sprite palette
// (magenta transparent, black outline, white, skin and shade, hair, reds, blues, yellows,
// greens, greys).
constexpr char kArtKey[] = ".KWSsHRrBbYyGgEe";

// 32x32, one character per pixel (see kArtKey).
constexpr const char* kHero[] = {
    "................................", "...........KKKKKKKKKK...........",
    ".........KKHHHHHHHHHHKK.........", "........KHHHHHHHHHHHHHHK........",
    ".......KHHHHHHHHHHHHHHHHK.......", ".......KHHHHHHHHHHHHHHHHK.......",
    "......KHHHHSSSSSSSSSSHHHHK......", "......KHHHSSSSSSSSSSSSHHHK......",
    "......KHHSSSSSSSSSSSSSSHHK......", "......KHSSSKKSSSSSSKKSSSHK......",
    "......KSSSSKWSSSSSSKWSSSSK......", "......KSSSSKKSSSSSSKKSSSSK......",
    "......KsSSSSSSSSSSSSSSSSsK......", ".......KsSSSSSSrrSSSSSSsK.......",
    "........KssSSSSSSSSSSssK........", ".........KKsssssssssKKK.........",
    "........KKRRRRRRRRRRRRKK........", ".......KRRRRRRYYRRRRRRRRK.......",
    "......KRRRRRRRYYRRRRRRRRRK......", ".....KSRRrRRRRRRRRRRRRrRRSK.....",
    ".....KSSKrRRRRRRRRRRRRrKSSK.....", ".....KSSKrRRRRRRRRRRRRrKSSK.....",
    "......KKKrrrrrrrrrrrrrrKKK......", "........KyyyyyyYYyyyyyyK........",
    "........KBBBBBBBBBBBBBBK........", "........KBBBBBBKKBBBBBBK........",
    "........KBBBBBK..KBBBBBK........", "........KbBBBBK..KBBBBbK........",
    "........KbbbbbK..KbbbbbK........", ".......KeeeeeeK..KeeeeeeK.......",
    ".......KKKKKKKK..KKKKKKKK.......", "................................",
};
// 16x16 items.
constexpr const char* kHeart[] = {
    "................", "..KKK.....KKK...", ".KRRRK...KRRRK..", "KRWRRRK.KRRRRRK.",
    "KRWRRRRKRRRRRRK.", "KRRRRRRRRRRRRRK.", "KRRRRRRRRRRRRrK.", ".KRRRRRRRRRRrK..",
    "..KRRRRRRRRrK...", "...KRRRRRRrK....", "....KRRRRrK.....", ".....KRRrK......",
    "......KrK.......", ".......K........", "................", "................",
};
constexpr const char* kCoin[] = {
    "................", ".....KKKKKK.....", "...KKYYYYYYKK...", "..KYYWYYYYYYyK..",
    "..KYWYYyyYYYyK..", ".KYYYYyYYyYYYyK.", ".KYYYYyYYYYYYyK.", ".KYYYYyYYYYYYyK.",
    ".KYYYYyYYYYYYyK.", ".KYYYYyYYyYYYyK.", "..KYYYYyyYYYyK..", "..KyYYYYYYYyyK..",
    "...KKyyyyyyKK...", ".....KKKKKK.....", "................", "................",
};
constexpr const char* kGem[] = {
    "................", "....KKKKKKKK....", "...KGWGGGGgGK...", "..KGWGGGGGGgGK..",
    ".KKKKKKKKKKKKKK.", ".KGGWGGGGGGGgGK.", "..KGGGGGGGGgGK..", "...KGGGGGGgGK...",
    "....KGGGGGgK....", ".....KGGGgK.....", "......KGgK......", ".......KK.......",
    "................", "................", "................", "................",
};

void DrawArt(std::vector<std::uint8_t>& sheet, const char* const* rows, int size, int left,
             const char* swap = "") {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            char c = rows[y][x];
            // swap holds pairs of characters: each first one drawn as the second.
            for (const char* s = swap; s[0] != 0 && s[1] != 0; s += 2)
                if (c == s[0]) {
                    c = s[1];
                    break;
                }
            const auto index = static_cast<std::uint8_t>(std::strchr(kArtKey, c) - kArtKey);
            sheet[static_cast<std::size_t>(y * kSampleSheetWidth + left + x)] = index;
        }
    }
}

// Tiles as the console keeps 4-bit graphics: row r of planes 0 and 1 in bytes 2r and 2r+1,
// of planes 2 and 3 in bytes 16+2r and 17+2r, bit 7 the leftmost pixel.
void PutSnes4Tiles(std::vector<std::uint8_t>& image, std::uint32_t address,
                   const std::vector<std::uint8_t>& sheet) {
    constexpr int kColumns = kSampleSheetWidth / 8;
    for (int n = 0; n < kSampleSheetTiles; ++n) {
        const int left = 8 * (n % kColumns);
        const int top = 8 * (n / kColumns);
        std::uint8_t* tile = &image[address + 32 * static_cast<std::uint32_t>(n)];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int index =
                    sheet[static_cast<std::size_t>((top + y) * kSampleSheetWidth + left + x)];
                for (int k = 0; k < 4; ++k)
                    if ((index >> k) & 1)
                        tile[16 * (k / 2) + 2 * y + k % 2] |= static_cast<std::uint8_t>(0x80 >> x);
            }
        }
    }
}

} // namespace

const std::vector<SamplePalette>& SamplePalettes() {
    static const std::vector<SamplePalette> palettes = {
        {0x1000, 16}, // fire: black, reds, oranges, yellow, white
        {0x1020, 16}, // sea: blues and greens
        {0x1041, 16}, // greys, one byte past an aligned block
        {0x1400, 16}, // sprite: transparent magenta, skin, hair, clothes
        {0x1800, 8},  // eight colours, some with the top bit set
        {0x1813, 8},  // the same eight at an odd address
    };
    return palettes;
}

const std::vector<Bgr555>& SampleSpritePalette() {
    // Colour 0 is the transparent one, stored as magenta as many games do; then black outline,
    // white, skin and its shade, hair, reds, blues, yellows, greens and greys.
    static const std::vector<Bgr555> sprite = {
        0x7C1F, 0x0000, 0x7FFF, 0x5B5F, 0x3659, 0x1951, 0x0CBD, 0x0854,
        0x7A28, 0x5504, 0x237F, 0x0E36, 0x272B, 0x19E4, 0x5673, 0x356B,
    };
    return sprite;
}

const std::vector<std::uint8_t>& SampleSpriteSheet() {
    static const std::vector<std::uint8_t> sheet = [] {
        std::vector<std::uint8_t> pixels(kSampleSheetWidth * kSampleSheetHeight, 0);
        DrawArt(pixels, kHero, 32, 0);
        DrawArt(pixels, kHero, 32, 32, "RGrgYW"); // a friend in green
        DrawArt(pixels, kHeart, 16, 64);
        DrawArt(pixels, kCoin, 16, 80);
        DrawArt(pixels, kGem, 16, 96);
        return pixels;
    }();
    return sheet;
}

std::vector<std::uint8_t> MakeSampleImage() {
    std::vector<std::uint8_t> image(kLength, 0);
    Lcg lcg;

    // Code-like bytes before the palettes and after the empty block.
    for (std::uint32_t a = 0; a < 0x1000; ++a)
        image[a] = lcg.Next();
    for (std::uint32_t a = 0x4000; a < kLength; ++a) {
        std::uint8_t b = lcg.Next();
        image[a] = (b % 5 < 2) ? 0 : lcg.Next(); // about 40 % zero bytes
    }
    for (std::uint32_t a = 0x1000; a < 0x2000; ++a)
        image[a] = 0xEA;

    // Fire: colour 0 black (transparent), then red rising, then green for
    // orange and yellow, then blue towards white. Colour 5 is pure red.
    for (int k = 0; k < 16; ++k) {
        int r = k < 5 ? Lerp(0, 31, k, 5) : 31;
        int g = k < 5 ? 0 : k < 12 ? Lerp(0, 31, k - 5, 7) : 31;
        int b = k < 12 ? 0 : Lerp(0, 31, k - 11, 4);
        PutWord(image, 0x1000 + 2 * k,
                MakeBgr555(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b), false));
    }
    // Sea: deep blue to bright green.
    for (int k = 0; k < 16; ++k) {
        auto r = static_cast<std::uint8_t>(Lerp(0, 8, k, 15));
        auto g = static_cast<std::uint8_t>(Lerp(4, 31, k, 15));
        auto b = static_cast<std::uint8_t>(Lerp(16, 10, k, 15));
        PutWord(image, 0x1020 + 2 * k, MakeBgr555(r, g, b, false));
    }
    // Greys at an odd address: palettes need not be aligned in a ROM.
    for (int k = 0; k < 16; ++k) {
        auto v = static_cast<std::uint8_t>(Lerp(0, 31, k, 15));
        PutWord(image, 0x1041 + 2 * k, MakeBgr555(v, v, v, false));
    }
    // Eight colours; odd entries carry the top bit, which some games use as a flag.
    const std::array<std::array<std::uint8_t, 3>, 8> eight = {{
        {0, 0, 0},
        {31, 0, 0},
        {0, 31, 0},
        {0, 0, 31},
        {31, 31, 0},
        {0, 31, 31},
        {31, 0, 31},
        {31, 31, 31},
    }};
    for (std::uint32_t at : {0x1800u, 0x1813u})
        for (int k = 0; k < 8; ++k)
            PutWord(image, at + 2 * k,
                    MakeBgr555(eight[k][0], eight[k][1], eight[k][2], k % 2 == 1));
    const auto& sprite = SampleSpritePalette();
    for (std::size_t k = 0; k < sprite.size(); ++k)
        PutWord(image, 0x1400 + 2 * static_cast<std::uint32_t>(k), sprite[k]);

    // The sprites these colours paint, in the empty block after the palettes.
    PutSnes4Tiles(image, kSampleSpriteSheet, SampleSpriteSheet());

    // And once more compressed, for the Graphics View's Compression and the block windows.
    const std::uint32_t sheetBytes = 32 * kSampleSheetTiles;
    std::vector<std::uint8_t> stream;
    std::string error;
    if (FindCompressionFormat("lz2")->encode(
            std::span<const std::uint8_t>(&image[kSampleSpriteSheet], sheetBytes), stream, error))
        std::copy(stream.begin(), stream.end(), image.begin() + kSampleCompressedSheet);

    WriteInternalHeader(image);
    return image;
}
