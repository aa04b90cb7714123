// What the compression commands and render --compression share: the FORMAT argument, a
// stream decoded where it starts, and the line that tells its sizes.
#pragma once

#include "cli/cli_support.h"

#include "core/compress/compression.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cli {

// "lz1, lz2 or hal": every format of the core's table.
std::string CompressionFormatNames();
// The help's paragraph on the formats, from the table's rows, wrapped to 80 columns.
std::string CompressionFormatHelp();

// The compression format text names (lz1, lz2, hal); what: how the usage error names the
// argument ("FORMAT", "--compression").
Result<const CompressionFormat*> ReadCompressionFormat(const Command& c, const std::string& text,
                                                       const char* what);

// The stream of format that starts at offset of rom, decoded; a stream that does not decode
// is told ("the lz2 stream at 004000 does not decode: ...").
Result<DecodedStream> DecodeStreamAt(const CompressionFormat& format,
                                     std::span<const std::uint8_t> rom, std::uint32_t offset);

// "004000: 682 bytes -> 2048 bytes", or without an address "682 bytes -> 2048 bytes": the
// stream's length, then its output's.
std::string StreamLine(std::optional<std::uint32_t> address, std::uint64_t consumed,
                       std::uint64_t output);

} // namespace cli
