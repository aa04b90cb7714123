// Screenshots whose answer is known, for the screenshot tests of every layer: tiles of an
// image drawn with the colours of a palette address, each component expanded to 8 bits as the
// console's screen shows it ((c << 3) | (c >> 2)) or as some emulators do (c << 3). The tiles
// the Graphics View draws are what the console shows for those bytes, so such a sheet is what
// an emulator's screenshot of them would hold.
#pragma once

#include "core/bgr555.h"
#include "core/screenshot/screenshot.h"
#include "core/tile_format.h"

#include <cstdint>
#include <vector>

namespace screenshot_sheet {

using Bytes = std::vector<std::uint8_t>;

enum class Expansion { Full, Shift };

inline std::uint32_t Expand(Bgr555 w, Expansion e) {
    if (e == Expansion::Full) {
        return Bgr555ToRgb888(w);
    }
    return std::uint32_t{Bgr555Red(w)} << 19 | std::uint32_t{Bgr555Green(w)} << 11 |
           std::uint32_t{Bgr555Blue(w)} << 3;
}

inline void PutWord(Bytes& image, std::uint32_t at, Bgr555 w) {
    image[at] = static_cast<std::uint8_t>(w & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

inline void PutWords(Bytes& image, std::uint32_t at, const std::vector<Bgr555>& words) {
    for (std::size_t k = 0; k < words.size(); ++k) {
        PutWord(image, at + 2 * static_cast<std::uint32_t>(k), words[k]);
    }
}

// count tiles of format from tiles on, columns to a row, coloured by the words from palette.
inline Screenshot Render(const Bytes& image, std::uint32_t tiles, std::size_t count, int columns,
                         std::uint32_t palette, Expansion e = Expansion::Full,
                         const TileFormat& format = DefaultTileFormat()) {
    const auto width = static_cast<std::uint32_t>(kTileSize * columns);
    const auto rows = static_cast<std::uint32_t>((count + static_cast<std::size_t>(columns) - 1) /
                                                 static_cast<std::size_t>(columns));
    const std::uint32_t height = kTileSize * rows;
    std::vector<std::uint8_t> indices(std::size_t{width} * height);
    DecodeTileSheet(format, image.data() + tiles, count, columns, indices.data(), width);
    std::vector<Bgr555> words(format.Colours(), 0);
    ReadTileColours(image.data(), image.size(), palette, format.Colours(), words.data());
    Screenshot shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.reserve(indices.size());
    for (std::uint8_t index : indices) {
        shot.pixels.push_back(Expand(words[index], e));
    }
    return shot;
}

// snes4 tiles painting pixels (one index 0-15 each, width x height, both multiples of 8) in
// the order Render lays them out at width / 8 columns.
inline Bytes Snes4Tiles(const std::vector<std::uint8_t>& pixels, int width, int height) {
    const int columns = width / 8;
    const int count = columns * (height / 8);
    Bytes tiles(static_cast<std::size_t>(32 * count), 0);
    for (int n = 0; n < count; ++n) {
        const int left = 8 * (n % columns);
        const int top = 8 * (n / columns);
        std::uint8_t* tile = &tiles[static_cast<std::size_t>(32 * n)];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int index = pixels[static_cast<std::size_t>((top + y) * width + left + x)];
                for (int k = 0; k < 4; ++k) {
                    if ((index >> k) & 1) {
                        tile[16 * (k / 2) + 2 * y + k % 2] |= static_cast<std::uint8_t>(0x80 >> x);
                    }
                }
            }
        }
    }
    return tiles;
}

} // namespace screenshot_sheet
