// What sets the three formats apart, and one chunk of a stream read by those rules: the
// decoder, the scanner and the tests of the encoder read chunks the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct LzRules {
    const char* name;
    bool bigEndian; // the copy position's byte order
    bool hal;       // words for command 2, commands 5 and 6, long command 7 as 4
    std::size_t maxOutput;
};

// hal's positions are 16-bit offsets into a 64 KiB buffer. lz1 and lz2 have no limit of
// their own; 1 MiB is far past any console's work memory, and keeps a stray stream from
// asking for gigabytes.
inline constexpr std::size_t kHalMaxOutput = std::size_t{1} << 16;
inline constexpr std::size_t kLzMaxOutput = std::size_t{1} << 20;
// A copy's position is two bytes: only the first 64 KiB of the output can be copied from.
inline constexpr std::size_t kCopyReach = std::size_t{1} << 16;
// The longest chunk: a long header's 10-bit length plus one.
inline constexpr std::uint32_t kMaxCount = 1024;
inline constexpr std::uint32_t kShortCount = 32;
inline constexpr std::uint8_t kEndMarker = 0xFF;

enum class ChunkKind : std::uint8_t {
    End,
    Raw,      // 0: the next count bytes
    Fill,     // 1: one byte count times
    WordFill, // 2: two bytes alternating (hal: count words)
    Increase, // 3: one byte, plus one each time
    Copy,     // 4 (hal: also long 7): from a position of the output
    BitCopy,  // hal 5: the same, each byte's bits reversed
    BackCopy, // hal 6: reading backwards from the position
    Unknown,  // a command the format does not have
    Cut,      // the chunk runs past the end of the image
};

struct LzChunk {
    ChunkKind kind = ChunkKind::Cut;
    int command = 0;          // as the header names it
    std::uint32_t header = 1; // 1 or 2 bytes
    std::uint32_t size = 0;   // header and arguments
    std::uint32_t count = 0;  // L+1
    std::uint32_t output = 0; // bytes it writes
    std::uint32_t position = 0;
};

// What a header byte says before its arguments are read, for each of the 256: one lookup in
// place of the branches, which the scan would mispredict at every offset of random bytes.
struct LzHeader {
    ChunkKind kind = ChunkKind::Unknown;
    std::uint8_t command = 0;
    std::uint8_t header = 1; // 2: the next byte holds the length's low 8 bits
    std::uint8_t args = 0;   // argument bytes, literal ones aside
    bool words = false;      // writes 2 bytes a unit
    std::uint16_t count = 0; // L+1 of a short header; the length's top bits of a long one
};

constexpr std::array<LzHeader, 256> MakeLzHeaders(bool hal) {
    std::array<LzHeader, 256> table{};
    for (int b = 0; b < 256; ++b) {
        LzHeader& h = table[static_cast<std::size_t>(b)];
        if (b == kEndMarker) {
            h.kind = ChunkKind::End;
            continue;
        }
        h.command = static_cast<std::uint8_t>(b >> 5);
        h.count = static_cast<std::uint16_t>((b & 31) + 1);
        if (h.command == 7) {
            h.command = static_cast<std::uint8_t>((b >> 2) & 7);
            h.header = 2;
            h.count = static_cast<std::uint16_t>((b & 3) << 8);
        }
        h.args = 2;
        switch (h.command) {
        case 0:
            h.kind = ChunkKind::Raw;
            h.args = 0;
            break;
        case 1:
            h.kind = ChunkKind::Fill;
            h.args = 1;
            break;
        case 2:
            h.kind = ChunkKind::WordFill;
            h.words = hal;
            break;
        case 3:
            h.kind = ChunkKind::Increase;
            h.args = 1;
            break;
        case 4:
            h.kind = ChunkKind::Copy;
            break;
        case 5:
            h.kind = hal ? ChunkKind::BitCopy : ChunkKind::Unknown;
            break;
        case 6:
            h.kind = hal ? ChunkKind::BackCopy : ChunkKind::Unknown;
            break;
        default: // 7 in a long header
            h.kind = hal ? ChunkKind::Copy : ChunkKind::Unknown;
            break;
        }
    }
    return table;
}

inline constexpr std::array<LzHeader, 256> kLzHeaders = MakeLzHeaders(false);
inline constexpr std::array<LzHeader, 256> kHalHeaders = MakeLzHeaders(true);

inline LzChunk ReadLzChunk(const LzRules& rules, const std::uint8_t* s, std::size_t length,
                           std::size_t at) {
    LzChunk c;
    if (at >= length)
        return c;
    const LzHeader& h = (rules.hal ? kHalHeaders : kLzHeaders)[s[at]];
    c.kind = h.kind;
    c.command = h.command;
    c.header = h.header;
    if (h.kind == ChunkKind::End) {
        c.size = 1;
        return c;
    }
    if (h.header == 2) {
        if (length - at < 2) {
            c.kind = ChunkKind::Cut;
            return c;
        }
        c.count = std::uint32_t{h.count} + s[at + 1] + 1;
    } else {
        c.count = h.count;
    }
    c.output = h.words ? 2 * c.count : c.count;
    c.size = h.header + (h.kind == ChunkKind::Raw ? c.count : h.args);
    if (h.kind == ChunkKind::Unknown)
        return c;
    if (length - at < c.size) {
        c.kind = ChunkKind::Cut;
        return c;
    }
    if (h.args == 2 && h.kind != ChunkKind::WordFill) {
        const std::uint8_t p0 = s[at + h.header];
        const std::uint8_t p1 = s[at + h.header + 1];
        c.position = rules.bigEndian ? std::uint32_t{p0} << 8 | p1 : std::uint32_t{p1} << 8 | p0;
    }
    return c;
}

// Whether a copy chunk can read what it names once `written` bytes are out: forward copies
// need their first byte written (the rest may be what they write themselves), backward ones
// every byte from the position down.
inline bool CopyInside(const LzChunk& c, std::uint64_t written) {
    if (c.position >= written)
        return false;
    return c.kind != ChunkKind::BackCopy || c.position + 1 >= c.count;
}

// Each byte's bits in the opposite order (hal's command 5).
inline std::uint8_t ReverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
