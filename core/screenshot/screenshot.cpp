/*
 * Counts how often each 15-bit color shows in a rectangle, after a check that keeps the pixel
 * loops inside the picture.
 */
#include "core/screenshot/screenshot.h"

#include <algorithm>

bool RectInside(const Screenshot& shot, const ScreenRect& rect) {
    // The origin is tested before the subtractions, so they cannot wrap, as x + width could. In a
    // picture 256 wide, x 250 with width 10 fails because 10 > 6.
    return rect.width > 0 && rect.height > 0 && rect.x < shot.width && rect.y < shot.height &&
           rect.width <= shot.width - rect.x && rect.height <= shot.height - rect.y &&
           shot.pixels.size() == std::size_t{shot.width} * shot.height;
}

std::vector<ColourCount> DistinctColours(const Screenshot& shot, const ScreenRect& rect) {
    if (!RectInside(shot, rect)) {
        return {};
    }
    // One counter per possible word: a screenful of pixels costs one pass and 128 KiB.
    std::vector<std::uint32_t> counts(std::size_t{1} << 15, 0);
    for (std::uint32_t y = rect.y; y < rect.y + rect.height; ++y) {
        const std::uint32_t* row = shot.pixels.data() + std::size_t{y} * shot.width;
        for (std::uint32_t x = rect.x; x < rect.x + rect.width; ++x) {
            ++counts[ScreenWord(row[x])];
        }
    }
    std::vector<ColourCount> colours;
    for (std::size_t w = 0; w < counts.size(); ++w) {
        if (counts[w] != 0) {
            colours.push_back(ColourCount{static_cast<Bgr555>(w), counts[w]});
        }
    }
    // The list is built in ascending word order, which the stable sort keeps among equal counts.
    std::stable_sort(
        colours.begin(), colours.end(),
        [](const ColourCount& a, const ColourCount& b) { return a.pixels > b.pixels; });
    return colours;
}
