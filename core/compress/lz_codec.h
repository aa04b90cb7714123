// The decoder, encoder and scanner of the chunk formats, by the rules of one format; the
// format table binds each format's rules to them.
#pragma once

#include "core/compress/compression.h"
#include "core/compress/lz_chunk.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

DecodedStream DecodeLz(const LzRules& rules, std::span<const std::uint8_t> image,
                       std::size_t start);

// The optimal parse (lz_encoder.cpp).
bool EncodeLz(const LzRules& rules, std::span<const std::uint8_t> data,
              std::vector<std::uint8_t>& stream, std::string& error);

// lz_scan.cpp
bool ScanLz(const LzRules& rules, std::span<const std::uint8_t> image, std::uint64_t minOutput,
            std::vector<FoundStream>& found);
