// 8x8 tile graphics as ROMs store them, decoded to colour indices, and the colours a palette
// address gives those indices. One table of formats (tile_format.cpp) is all the program
// knows of them: the Graphics View's list, tintara-cli render's --format and its help, and
// the tests read it, so that adding a format is its row and decoder there, and its layout in
// the test's encoder.
#pragma once

#include "core/bgr555.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr int kTileSize = 8; // pixels across and down

// Decodes count tiles stored one after another into a strip 8*count pixels wide and 8 high:
// the index of pixel (x, y) goes to out[y * stride + x]. Tiles need no alignment.
using TileDecoder = void (*)(const std::uint8_t* tiles, std::size_t count, std::uint8_t* out,
                             std::ptrdiff_t stride);

struct TileFormat {
    const char* name; // as the command line and the window list it
    int bitsPerPixel;
    std::uint32_t bytesPerTile;
    TileDecoder decode;
    const char* about; // for render --help: "N bytes", then what the layout is, if anything

    // Colours the indices can reach: 2, 4, 16 or 256.
    std::uint32_t Colours() const { return std::uint32_t{1} << bitsPerPixel; }
};

// Every format, in the order the window lists them.
std::span<const TileFormat> TileFormats();

// The format of that name, or null.
const TileFormat* FindTileFormat(std::string_view name);

// The format the window and the command line start with (snes4).
const TileFormat& DefaultTileFormat();

// Lays count tiles out left to right, columns to a row, into an index picture 8*columns wide
// and 8*ceil(count/columns) high at out (row stride `stride`); the cells after the last tile
// hold index 0. tiles must hold count * bytesPerTile bytes; columns > 0.
void DecodeTileSheet(const TileFormat& format, const std::uint8_t* tiles, std::size_t count,
                     int columns, std::uint8_t* out, std::ptrdiff_t stride);

// Colour index i of a tile is the word at palette + 2*i. Reads the words for colours indices
// into words[0..colours) and returns how many lie wholly inside the image: the first ones up
// to the image's end (those after it are left as they were).
std::uint32_t ReadTileColours(const std::uint8_t* data, std::size_t length, std::uint64_t palette,
                              std::uint32_t colours, Bgr555* words);
