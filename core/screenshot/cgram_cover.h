// Where the palettes of a CGRAM dump (the console's 256 color words, 512 bytes, as debuggers
// save them) come from in an image. Games copy palettes into CGRAM as contiguous blocks, often
// of 16 colors or of 15 to entries 1-15, so the dump is covered greedily by the longest runs
// the image holds, whatever their lengths.
#pragma once

#include "core/bgr555.h"
#include "core/colour_search.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kCgramBytes = 512;
inline constexpr std::size_t kCgramEntries = 256;
// The shortest run that counts as found: two words match by chance too often.
inline constexpr std::size_t kMinCgramRun = 3;

struct CgramBlock {
    std::uint32_t first; // entries first to last
    std::uint32_t last;
    bool found;
    std::uint32_t address; // where the image holds them first (found only)
    std::uint64_t others;  // how many other places hold the same run
};

// From entry 0 up: at each entry the longest run of entries from it that the image holds
// word after word (top bits ignored on both sides, at any offset, at least kMinCgramRun
// words), reported with its first address, then the next entry after it; an entry that no
// run covers is a block of its own, not found. The blocks cover the entries in order.
// entries: the dump's words, at most 256. On OutOfMemory, blocks is left empty.
SearchStatus CoverCgram(const std::uint8_t* data, std::uint32_t length,
                        const std::vector<Bgr555>& entries,
                        std::vector<CgramBlock>& blocks) noexcept;

// A dump's bytes as its words, low byte first; false unless it is exactly 512 bytes.
bool ReadCgramDump(const std::uint8_t* bytes, std::size_t size, std::vector<Bgr555>& entries);

// The blocks with the consecutive ones that were not found joined into one, as they are
// listed.
std::vector<CgramBlock> JoinNotFound(const std::vector<CgramBlock>& blocks);

// A block as it is listed: "CGRAM 10-1F: 001400", with " (+2 more)" when other places hold
// it, or "CGRAM 20-FF: not found".
std::string FormatCgramBlock(const CgramBlock& block);
