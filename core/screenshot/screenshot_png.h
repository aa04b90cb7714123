// PNG files, through libpng: screenshots read and written, and the tile sheets render
// writes. A library of its own (tintara_screenshot_png), so
// that the core stays standard C++ only: the command line links it; the editor reads pictures
// through Qt's readers instead.
#pragma once

#include "core/screenshot/screenshot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest side read, in pixels: a larger picture is refused before its pixels are read.
inline constexpr std::uint32_t kMaxPngSide = 16384;

// The file starts with the PNG signature.
bool IsPng(const std::uint8_t* bytes, std::size_t size);

// Reads a PNG of any color type (8-bit RGB and RGBA, grey, indexed; 16-bit channels keep
// their high byte, alpha is dropped) into shot. False, with the reason in error and shot
// untouched, for a file that is not a PNG, a damaged one, or one too large.
bool DecodePng(const std::uint8_t* bytes, std::size_t size, Screenshot& shot, std::string& error);

// The picture as an 8-bit RGB PNG (the top byte of each pixel is dropped). False, with the
// reason in error, when memory runs out.
bool EncodeRgbPng(const Screenshot& shot, std::vector<std::uint8_t>& png, std::string& error);

// width x height color indices (one byte each, row by row) as an 8-bit indexed PNG whose
// color table is palette (0x00RRGGBB, at most 256). False, with the reason in error, when
// memory runs out.
bool EncodeIndexedPng(const std::uint8_t* indices, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint32_t>& palette, std::vector<std::uint8_t>& png,
                      std::string& error);
