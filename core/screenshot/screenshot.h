// A screenshot as the core works on it: 8-bit RGB pixels, and the console colors they show.
// Emulators expand each 5-bit component c to 8 bits as (c << 3) | (c >> 2) or as c << 3;
// either way v >> 3 gives c back, so a pixel names the word that colored it.
#pragma once

#include "core/bgr555.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Screenshot {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Row by row, each 0x00RRGGBB (the top byte is ignored wherever a pixel is read).
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(std::uint32_t x, std::uint32_t y) const {
        return pixels[std::size_t{y} * width + x];
    }
};

struct ScreenRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The whole picture.
inline ScreenRect WholeScreen(const Screenshot& shot) {
    return ScreenRect{0, 0, shot.width, shot.height};
}

// The rectangle holds at least one pixel and lies wholly inside the picture.
bool RectInside(const Screenshot& shot, const ScreenRect& rect);

// The word a pixel's color was stored as: each channel v as v >> 3, top bit clear.
constexpr Bgr555 ScreenWord(std::uint32_t rgb) {
    return MakeBgr555(static_cast<std::uint8_t>((rgb >> 19) & 31),
                      static_cast<std::uint8_t>((rgb >> 11) & 31),
                      static_cast<std::uint8_t>((rgb >> 3) & 31), false);
}

struct ColourCount {
    Bgr555 colour; // top bit clear
    std::uint32_t pixels;
};

// The distinct colors of the rectangle's pixels with how many pixels show each, the most
// common first (equal counts by word). Empty when the rectangle is not inside the picture.
std::vector<ColourCount> DistinctColours(const Screenshot& shot, const ScreenRect& rect);
