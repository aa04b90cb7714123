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

// The title in its LoROM internal header at 7FC0, whose checksum holds.
inline constexpr char kSampleTitle[] = "TINTARA SAMPLE";

// The whole image: the same bytes on every machine and every run.
std::vector<std::uint8_t> MakeSampleImage();
