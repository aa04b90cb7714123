// The made-up ROM image in samples/, so that a newcomer can try every feature.
#pragma once

#include "core/bgr555.h"

#include <cstdint>
#include <vector>

struct SamplePalette {
    std::uint32_t address; // of colour 0
    int colours;           // 8 or 16
};

// The palettes the sample holds, at even and odd addresses.
const std::vector<SamplePalette>& SamplePalettes();

// The sprite palette at 0x1400, colour by colour: the one place where a search for this run
// of colours finds it.
const std::vector<Bgr555>& SampleSpritePalette();

// A small sheet of 4-bit sprites (snes4 tiles) painted by the sprite palette at 0x1400: two
// characters of 4x4 tiles, then a heart, a coin and a gem of 2x2 tiles, laid out 16 tiles to a
// row as a graphics viewer shows them at 16 columns.
inline constexpr std::uint32_t kSampleSpriteSheet = 0x2000;
inline constexpr int kSampleSheetWidth = 128; // pixels: 16 tiles
inline constexpr int kSampleSheetHeight = 32; // pixels: 4 tiles
inline constexpr int kSampleSheetTiles = kSampleSheetWidth / 8 * (kSampleSheetHeight / 8);

// The sheet's pixels as palette indices, row by row, kSampleSheetWidth to a row.
const std::vector<std::uint8_t>& SampleSpriteSheet();

// The same sheet's tiles compressed as lz2, as games keep their graphics, at 0x4000 (in the
// code-like bytes after the empty block).
inline constexpr std::uint32_t kSampleCompressedSheet = 0x4000;

// The title in its LoROM internal header at 7FC0, whose checksum holds.
inline constexpr char kSampleTitle[] = "TINTARA SAMPLE";

// The whole image: the same bytes on every machine and every run.
std::vector<std::uint8_t> MakeSampleImage();
