/*
 * Decodes chunked LZ streams and holds the table from which callers pick a format. One rules
 * object per format drives the shared codec, and small templates bind those rules into functions
 * the table can store. DecodeLz reads a chunk, checks its copy source and the room left under the
 * limit, and only then calls WriteChunk, which checks nothing itself. A failure is recorded in the
 * returned stream, and DescribeStreamError turns that record into a message.
 */
#include "core/compress/compression.h"

#include "core/compress/lz_codec.h"
#include "core/hex_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// These must stay objects with static storage, because the templates below take them by reference
// as template arguments.
constexpr LzRules kLz1{"lz1", false, false, kLzMaxOutput};
constexpr LzRules kLz2{"lz2", true, false, kLzMaxOutput};
constexpr LzRules kHal{"hal", true, true, kHalMaxOutput};

// Fixing the rules at compile time leaves a signature without a rules parameter, so formats with
// different rules fit the same function pointer in kFormats.
template <const LzRules& R>
DecodedStream Decode(std::span<const std::uint8_t> image, std::size_t start) {
    return DecodeLz(R, image, start);
}

template <const LzRules& R>
bool Encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& stream,
            std::string& error) {
    return EncodeLz(R, data, stream, error);
}

template <const LzRules& R>
bool Scan(std::span<const std::uint8_t> image, std::uint64_t minOutput,
          std::vector<FoundStream>& found) {
    return ScanLz(R, image, minOutput, found);
}

// Each limit comes from the same rules object as the functions beside it, so the limit quoted in
// an error message is the one the decoder enforced.
constexpr CompressionFormat kFormats[] = {
    {"lz1", "LZ1",
     "chunks of a header byte CCCLLLLL, or 111CCCLL LLLLLLLL for lengths past 32, writing L+1 "
     "bytes: 0 literal bytes, 1 one byte repeated, 2 two bytes alternating, 3 a byte rising by "
     "1, 4 a copy from a position of the output, two bytes low first; FF ends the stream",
     kLz1.maxOutput, Decode<kLz1>, Encode<kLz1>, Scan<kLz1>},
    {"lz2", "LZ2", "the same, the position high byte first", kLz2.maxOutput, Decode<kLz2>,
     Encode<kLz2>, Scan<kLz2>},
    {"hal", "HAL",
     "as lz2, with 2 writing L+1 words, 5 a copy with each byte's bits reversed, 6 a copy read "
     "backwards, and at most 64 KiB of output",
     kHal.maxOutput, Decode<kHal>, Encode<kHal>, Scan<kHal>},
};

// Writes one chunk's output at out (which has room for it); copies read out[0..written).
void WriteChunk(const LzChunk& c, const std::uint8_t* args, std::uint8_t* base,
                std::size_t written) {
    std::uint8_t* out = base + written;
    switch (c.kind) {
    case ChunkKind::Raw:
        std::memcpy(out, args, c.count);
        break;
    case ChunkKind::Fill:
        std::memset(out, args[0], c.count);
        break;
    case ChunkKind::WordFill:
        // Runs over output bytes rather than count, which is in words for hal. An odd output ends
        // on the first byte: five bytes of A, B give A B A B A.
        for (std::uint32_t k = 0; k < c.output; ++k)
            out[k] = args[k & 1];
        break;
    case ChunkKind::Increase:
        // The cast wraps the value past FF: a start of FE and a count of 4 give FE FF 00 01.
        for (std::uint32_t k = 0; k < c.count; ++k)
            out[k] = static_cast<std::uint8_t>(args[0] + k);
        break;
    case ChunkKind::Copy:
        // Source and destination do not overlap here, as memcpy requires. With 4 bytes written,
        // position 3 and count 5 take the other branch and repeat the last byte five times.
        if (c.position + c.count <= written) {
            std::memcpy(out, base + c.position, c.count);
        } else {
            // It reads what it writes: byte by byte, as the console does.
            for (std::uint32_t k = 0; k < c.count; ++k)
                out[k] = base[c.position + k];
        }
        break;
    case ChunkKind::BitCopy:
        // Goes forward one byte at a time, so a source that runs into this chunk's own output
        // reads bytes already reversed.
        for (std::uint32_t k = 0; k < c.count; ++k)
            out[k] = ReverseBits(base[c.position + k]);
        break;
    case ChunkKind::BackCopy:
        // Position 5 and count 3 read bytes 5, 4 and 3; the CopyInside test in DecodeLz has to
        // come first, or the index could fall below zero.
        for (std::uint32_t k = 0; k < c.count; ++k)
            out[k] = base[c.position - k];
        break;
    default:
        break;
    }
}

// Keeps the bytes decoded before the failing chunk. The caller trims them to the written length
// first, since DescribeStreamError relies on their count.
DecodedStream Failure(DecodedStream&& stream, StreamError error, std::size_t at, const LzChunk& c) {
    stream.error = error;
    stream.failedAt = at;
    stream.command = c.command;
    stream.position = c.position;
    stream.consumed = 0;
    return std::move(stream);
}

} // namespace

std::span<const CompressionFormat> CompressionFormats() {
    return kFormats;
}

const CompressionFormat* FindCompressionFormat(std::string_view name) {
    for (const CompressionFormat& format : kFormats)
        if (name == format.name)
            return &format;
    return nullptr;
}

DecodedStream DecodeLz(const LzRules& rules, std::span<const std::uint8_t> image,
                       std::size_t start) {
    DecodedStream result;
    std::vector<std::uint8_t>& out = result.bytes;
    std::size_t written = 0;
    std::size_t at = start;
    try {
        for (;;) {
            const LzChunk c = ReadLzChunk(rules, image.data(), image.size(), at);
            switch (c.kind) {
            case ChunkKind::End:
                out.resize(written);
                // The added 1 counts the end byte itself: a start of 100 and an end byte at 120
                // give 21.
                result.consumed = at + 1 - start;
                return result;
            case ChunkKind::Cut:
                out.resize(written);
                return Failure(std::move(result), StreamError::PastEnd, at, c);
            case ChunkKind::Unknown:
                out.resize(written);
                return Failure(std::move(result), StreamError::UnknownCommand, at, c);
            case ChunkKind::Copy:
            case ChunkKind::BitCopy:
            case ChunkKind::BackCopy:
                if (!CopyInside(c, written)) {
                    out.resize(written);
                    return Failure(std::move(result), StreamError::CopyOutside, at, c);
                }
                break;
            default:
                break;
            }
            // Since written never exceeds the limit, the subtraction cannot wrap. With a limit of
            // 100 and 98 written, 2 more bytes pass and 3 fail.
            if (c.output > rules.maxOutput - written) {
                out.resize(written);
                return Failure(std::move(result), StreamError::TooLong, at, c);
            }
            // Grown ahead of the writes, so that a chunk never reallocates byte by byte.
            if (out.size() < written + c.output)
                out.resize(
                    std::min(rules.maxOutput, std::max(written + c.output, 2 * out.size() + 4096)));
            // The output pointer is fetched anew for each chunk because the resize above may have
            // moved the buffer.
            WriteChunk(c, image.data() + at + c.header, out.data(), written);
            written += c.output;
            at += c.size;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Both exceptions arrive here. Unlike the other failures, this one drops the partial output,
    // while the offset still names the chunk being decoded.
    result.bytes = {};
    result.error = StreamError::Memory;
    result.failedAt = at;
    result.consumed = 0;
    return result;
}

std::string DescribeStreamError(const CompressionFormat& format, const DecodedStream& stream) {
    const std::string at = FormatOffset6(static_cast<std::uint32_t>(stream.failedAt));
    const std::string written = std::to_string(stream.bytes.size());
    switch (stream.error) {
    case StreamError::None:
        return {};
    case StreamError::PastEnd:
        return "the chunk at " + at + " runs past the end of the image";
    case StreamError::UnknownCommand:
        return "the chunk at " + at + " has command " + std::to_string(stream.command) +
               ", which " + format.name + " does not have";
    case StreamError::CopyOutside:
        // Only a backward copy fails from a byte it may read: it runs below the first.
        if (stream.position < stream.bytes.size()) {
            // For example, with 10 bytes written, position 2 and count 5 would need bytes 2, 1, 0
            // and then two below the start.
            return "the chunk at " + at + " copies backwards from output byte " +
                   std::to_string(stream.position) + ", past the first byte of the output";
        }
        return "the chunk at " + at + " copies from output byte " +
               std::to_string(stream.position) + ", outside the " + written +
               " bytes written so far";
    case StreamError::TooLong:
        return "the chunk at " + at + " would write past " + std::to_string(format.maxOutput) +
               " bytes, the most " + format.name + " holds";
    case StreamError::Memory:
        return "there is not enough memory for the output";
    }
    return {};
}
