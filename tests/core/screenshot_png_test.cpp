// Screenshots read from PNG files of every colour type an emulator or a paint program writes,
// and written back as RGB.
#include "core/screenshot/screenshot_png.h"

#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// libpng hands over its output in pieces, so each is added behind the last. The io pointer is the
// Bytes that WritePng registered with png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Given a null flush function, libpng may fall back to its own, which takes the io pointer for a
// FILE*. An empty one keeps it off the vector.
void NoFlush(png_structp) {}

struct Layout {
    const char* name;
    int type;
    int depth;
    bool interlace;
};

// A 5 x 3 picture in the layout given; grey ones show v in every channel, and an RGB(A) one
// the value the test gives each pixel. rows hold the samples as libpng takes them.
Bytes WritePng(const Layout& l, std::uint32_t width, std::uint32_t height,
               const std::vector<Bytes>& rows, const std::vector<png_color>& plte = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports an error by jumping back here, so this must
    // stand before the calls that write. The caller then gets an empty file and the test is marked
    // as failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng refused the test picture";
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, width, height, l.depth, l.type,
                 l.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only indexed layouts bring a palette. It must be set before png_write_info, which puts it in
    // the file ahead of the pixels.
    if (!plte.empty()) {
        png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const Bytes& r : rows) {
        pointers.push_back(const_cast<png_bytep>(r.data()));
    }
    // Reads one pointer per row of height, so rows needs at least that many, each packed to the
    // full width. For Adam7 it makes all the passes itself from these same rows.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Pixel (x, y) of the test picture.
std::uint32_t Colour(std::uint32_t x, std::uint32_t y) {
    // Packed as 0x00RRGGBB; (1, 1) gives 70, 229, 92, so 0x46E55C. Blue differs for each pixel of
    // the pictures here, so a swapped row, column or channel shows.
    return ((x * 53 + y * 17) & 0xFF) << 16 | ((x * 29 + 200) & 0xFF) << 8 | ((y * 91 + x) & 0xFF);
}

// An odd width leaves the last byte of a 4-bit or 1-bit row partly unused, so padding read as
// pixels would show.
constexpr std::uint32_t kW = 5;
constexpr std::uint32_t kH = 3;

TEST(ScreenshotPng, EveryColourTypeReadsAsItsRgbChannels) {
    const Layout layouts[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, false},
        {"rgba", PNG_COLOR_TYPE_RGBA, 8, false},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
        {"rgb_adam7", PNG_COLOR_TYPE_RGB, 8, true},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey_alpha", PNG_COLOR_TYPE_GA, 8, false},
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},
        {"indexed", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"indexed4", PNG_COLOR_TYPE_PALETTE, 4, false},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        std::vector<Bytes> rows(kH);
        std::vector<std::uint32_t> want;
        std::vector<png_color> plte;
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                const std::uint32_t c = Colour(x, y);
                const std::uint8_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
                Bytes& row = rows[y];
                if (l.type == PNG_COLOR_TYPE_RGB || l.type == PNG_COLOR_TYPE_RGBA) {
                    for (std::uint8_t v : {r, g, b}) {
                        row.push_back(v);
                        if (l.depth == 16) {
                            // Samples are big-endian, the high byte first. The complement below it
                            // tells cutting from rounding: 0 is stored as 0x00FF, which would
                            // round to 1, while 0 is wanted.
                            row.push_back(static_cast<std::uint8_t>(~v)); // dropped
                        }
                    }
                    if (l.type == PNG_COLOR_TYPE_RGBA) {
                        // Column 0 gets alpha 0 and must still show its full colour, so blending
                        // or clearing by alpha fails here.
                        row.push_back(static_cast<std::uint8_t>(x * 60)); // alpha, dropped
                    }
                    want.push_back(c);
                } else if (l.type == PNG_COLOR_TYPE_PALETTE) {
                    // Runs from 0 to 14, a palette entry of its own for each pixel, and fits in 4
                    // bits.
                    const auto index = static_cast<std::uint8_t>((x + y * kW) % 15);
                    if (l.depth == 8) {
                        row.push_back(index);
                    } else if (x % 2 == 0) {
                        // Two indexes share a byte, the left pixel in the high half: row 0 holds 0
                        // to 4 and becomes 0x01, 0x23, 0x40.
                        row.push_back(static_cast<std::uint8_t>(index << 4));
                    } else {
                        row.back() |= index;
                    }
                    // The same formula fills the palette below, so the two must change together.
                    // Index 3 shows as 0x161F80.
                    const std::uint32_t shown = Colour(index, 7);
                    want.push_back(shown);
                } else if (l.depth == 1) {
                    const bool on = (x + y) % 2 == 0;
                    if (x % 8 == 0) {
                        row.push_back(0);
                    }
                    // The leftmost pixel is the top bit: row 0 is lit at x = 0, 2, 4 and gives
                    // 0xA8, row 1 gives 0x50. A set bit must read as full white, not as 1.
                    row.back() |= static_cast<std::uint8_t>(on ? 0x80 >> (x % 8) : 0);
                    want.push_back(on ? 0xFFFFFF : 0);
                } else {
                    row.push_back(g);
                    if (l.type == PNG_COLOR_TYPE_GA) {
                        row.push_back(0x10);
                    }
                    // Multiplying copies the grey sample into all three channels: 0xE5 becomes
                    // 0xE5E5E5.
                    want.push_back(std::uint32_t{g} * 0x010101u);
                }
            }
        }
        if (l.type == PNG_COLOR_TYPE_PALETTE) {
            for (std::uint32_t k = 0; k < 15; ++k) {
                const std::uint32_t c = Colour(k, 7);
                plte.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                                static_cast<png_byte>(c)});
            }
        }
        const Bytes file = WritePng(l, kW, kH, rows, plte);
        ASSERT_TRUE(IsPng(file.data(), file.size()));
        Screenshot shot;
        std::string error;
        ASSERT_TRUE(DecodePng(file.data(), file.size(), shot, error)) << error;
        EXPECT_EQ(shot.width, kW);
        EXPECT_EQ(shot.height, kH);
        EXPECT_EQ(shot.pixels, want);
    }
}

TEST(ScreenshotPng, RgbRoundTrip) {
    Screenshot shot;
    shot.width = 7;
    shot.height = 4;
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) {
            // A set top byte shows whether it leaks into the file's channels; the comparison below
            // masks it off.
            shot.pixels.push_back(Colour(x, y) | 0xAB000000u); // the top byte is not written
        }
    }
    Bytes png;
    std::string error;
    ASSERT_TRUE(EncodeRgbPng(shot, png, error)) << error;
    Screenshot back;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), back, error)) << error;
    ASSERT_EQ(back.pixels.size(), shot.pixels.size());
    for (std::size_t i = 0; i < back.pixels.size(); ++i) {
        EXPECT_EQ(back.pixels[i], shot.pixels[i] & 0xFFFFFF) << i;
    }
    // libpng says so when there is nothing to write.
    EXPECT_FALSE(EncodeRgbPng(Screenshot{}, png, error));
    EXPECT_FALSE(error.empty());
}

// A file that is no PNG, one cut short, one with a damaged header, one too large: refused with
// the reason, and the screenshot as it was.
TEST(ScreenshotPng, BadFilesAreRefusedWithTheReason) {
    std::vector<Bytes> rows(kH, Bytes(kW * 3, 0x40));
    const Bytes good = WritePng({"rgb", PNG_COLOR_TYPE_RGB, 8, false}, kW, kH, rows);
    // The first half still begins with the PNG signature, so it is refused for its missing end and
    // not as another format.
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes damaged = good;
    // The signature takes 8 bytes, the chunk's length and type 8 and its data 13, so the CRC is
    // bytes 29 to 32. The header fields themselves stay valid.
    damaged[30] ^= 0x40; // IHDR's CRC
    // One pixel over the limit in width and a single row high, which tests the exact bound with
    // about 48 KB of samples.
    std::vector<Bytes> wide(1, Bytes((kMaxPngSide + 1) * 3, 0));
    const Bytes huge = WritePng({"rgb", PNG_COLOR_TYPE_RGB, 8, false}, kMaxPngSide + 1, 1, wide);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char* name;
        const Bytes* bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"gif", &gif, "not a PNG image"},
        {"cut", &cut, "damaged or not supported (the file is cut short)"},
        {"damaged", &damaged, "damaged or not supported (IHDR: CRC error)"},
        {"huge", &huge, "it is 16385x1 pixels, more than the 16384 a side that are read"},
    };
    for (const Case& c : cases) {
        // Starts each case with a known 1 x 1 picture, so a decoder that clears or fills the
        // pixels before it fails is caught.
        Screenshot shot;
        shot.width = 1;
        shot.height = 1;
        shot.pixels = {0x123456};
        std::string error;
        EXPECT_FALSE(DecodePng(c.bytes->data(), c.bytes->size(), shot, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(shot.pixels, std::vector<std::uint32_t>{0x123456}) << c.name;
    }
    // The PNG signature is 8 bytes, so 7 cannot settle it, even from a good file.
    EXPECT_FALSE(IsPng(good.data(), 7));
}

} // namespace
