// The compression formats games keep graphics in: one table (name, decoder, encoder, scanner),
// like the tile formats, so that the command line, the Graphics View and the block windows
// list the same formats and adding one is a row.
//
// All three share one stream layout: chunks that each start with a header byte CCCLLLLL
// (command C writing L+1 units), or with 111CCCLL LLLLLLLL for a 10-bit length, until the end
// marker FF. Commands: 0 copies the next L+1 bytes, 1 repeats one byte, 2 alternates two
// bytes, 3 writes one byte increasing by 1 each time, 4 copies from an absolute position in
// the output written so far (two bytes), and the copy may overlap what it writes.
//  - lz2: the position big-endian.
//  - lz1: the position little-endian.
//  - hal: the position big-endian; command 2 writes L+1 words, 5 copies with each byte's bits
//    reversed, 6 copies reading backwards from the position, 7 in a long header acts as 4;
//    the output holds at most 64 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Why a stream does not decode.
enum class StreamError {
    None,
    PastEnd,        // a chunk runs past the end of the image (or no end marker comes)
    UnknownCommand, // a command the format does not have
    CopyOutside,    // a copy reads from outside the output written so far
    TooLong,        // the output would pass the format's limit
    Memory,         // not enough memory for the output
};

struct DecodedStream {
    StreamError error = StreamError::None;
    // The output; on failure what the chunks before the failing one wrote.
    std::vector<std::uint8_t> bytes;
    // The stream's length, end marker included (on failure 0).
    std::size_t consumed = 0;
    // On failure: the image offset of the chunk that failed, its command, and for a copy the
    // position it reads from.
    std::size_t failedAt = 0;
    int command = 0;
    std::uint32_t position = 0;

    bool Ok() const { return error == StreamError::None; }
};

// A stream that the scan finds plausible: it ends in its end marker, reads nothing from
// outside what it wrote, and writes at least the minimum and 1.5 times its own length.
struct FoundStream {
    std::uint32_t address = 0;
    std::uint32_t consumed = 0; // stream bytes, end marker included
    std::uint64_t output = 0;   // bytes it writes

    bool operator==(const FoundStream&) const = default;
};

struct CompressionFormat;

// Decodes the stream that starts at image[start]; bounded by the image and the format's
// output limit, and total: every byte string gives a result.
using StreamDecoder = DecodedStream (*)(std::span<const std::uint8_t> image, std::size_t start);
// The shortest stream of the format that decodes to data; false with the reason in error when
// data is longer than the format holds or memory runs out.
using StreamEncoder = bool (*)(std::span<const std::uint8_t> data,
                               std::vector<std::uint8_t>& stream, std::string& error);
// Every plausible stream of the format in image writing at least minOutput bytes, in address
// order; of overlapping ones only the one writing the most. False when memory runs out.
using StreamScanner = bool (*)(std::span<const std::uint8_t> image, std::uint64_t minOutput,
                               std::vector<FoundStream>& found);

struct CompressionFormat {
    const char* name;  // as the command line takes it: "lz2"
    const char* label; // as the window lists it: "LZ2"
    const char* help;  // what the command line's help says of it, after its name
    std::size_t maxOutput;
    StreamDecoder decode;
    StreamEncoder encode;
    StreamScanner scan;
};

// Every format, in the order the window lists them: lz1, lz2, hal.
std::span<const CompressionFormat> CompressionFormats();

// The format of that name (lower case, as the command line takes it), or null.
const CompressionFormat* FindCompressionFormat(std::string_view name);

// The scan's default least output.
inline constexpr std::uint64_t kDefaultScanMinimum = 1024;

// Why the stream at start did not decode, as one clause a user reads ("the chunk at 004012
// reads from output byte 5000, outside the 1000 bytes written so far").
std::string DescribeStreamError(const CompressionFormat& format, const DecodedStream& stream);
