/*
 * Splits a palette dump into blocks by where an image holds them, and turns those blocks into
 * text. ReadCgramDump supplies the words and CoverCgram walks them from entry 0, emitting one
 * block per matched run or unmatched entry. JoinNotFound then merges unmatched neighbours for
 * listing, and FormatCgramBlock writes one block as a line.
 */
#include "core/screenshot/cgram_cover.h"

#include "core/hex_text.h"
#include "core/palette_search.h"
#include "core/scan_internal.h"

#include <algorithm>

namespace {

using scan_internal::CatchOutOfMemory;

// Blocks from the entries; throws std::bad_alloc when the hits do not fit.
std::vector<CgramBlock> Cover(const std::uint8_t* data, std::uint32_t length,
                              const std::vector<Bgr555>& entries) {
    std::vector<CgramBlock> blocks;
    const std::size_t count = std::min(entries.size(), kCgramEntries);
    std::size_t e = 0;
    while (e < count) {
        const std::size_t left = count - e;
        std::size_t best = 0;
        std::uint32_t address = 0;
        std::uint64_t places = 0;
        // A tail of one or two entries is not searched: after a run covering 0-253, entries 254
        // and 255 become two blocks marked not found.
        if (left >= kMinCgramRun) {
            // Every place holding the first words, each then followed as far as it goes.
            PaletteQuery query;
            query.colours.assign(entries.begin() + static_cast<std::ptrdiff_t>(e),
                                 entries.begin() + static_cast<std::ptrdiff_t>(e + kMinCgramRun));
            for (const SearchHit& hit : FindPaletteWith(BestScanKernel(), data, length, query)) {
                std::size_t run = kMinCgramRun;
                // The hit already proves the first kMinCgramRun words, so comparison starts just
                // past them. It stops at the last entry or when fewer than two bytes remain.
                for (std::size_t at = hit.offset + 2 * run; run < left && at + 1 < length;
                     ++run, at += 2) {
                    const unsigned word = data[at] | ((data[at + 1] & 0x7Fu) << 8);
                    if (word != (entries[e + run] & 0x7FFFu)) {
                        break;
                    }
                }
                // The strict test keeps the earliest hit of the longest length, so the reported
                // address depends on the order of the hits. Lengths 3, 5, 5, 4 give best 5, the
                // second hit's address and places 2, hence others 1.
                if (run > best) {
                    best = run;
                    address = hit.offset;
                    places = 1;
                } else if (run == best) {
                    ++places;
                }
            }
        }
        if (best == 0) {
            blocks.push_back(CgramBlock{static_cast<std::uint32_t>(e),
                                        static_cast<std::uint32_t>(e), false, 0, 0});
            // Moving on by one entry lets a run begin at the very next one.
            ++e;
            continue;
        }
        blocks.push_back(CgramBlock{static_cast<std::uint32_t>(e),
                                    static_cast<std::uint32_t>(e + best - 1), true, address,
                                    places - 1});
        e += best;
    }
    return blocks;
}

} // namespace

SearchStatus CoverCgram(const std::uint8_t* data, std::uint32_t length,
                        const std::vector<Bgr555>& entries,
                        std::vector<CgramBlock>& blocks) noexcept {
    // Null data goes in with length 0, whatever length was given.
    return CatchOutOfMemory(blocks,
                            [&] { return Cover(data, data != nullptr ? length : 0, entries); });
}

bool ReadCgramDump(const std::uint8_t* bytes, std::size_t size, std::vector<Bgr555>& entries) {
    if (bytes == nullptr || size != kCgramBytes) {
        return false;
    }
    entries.resize(kCgramEntries);
    for (std::size_t k = 0; k < kCgramEntries; ++k) {
        // Bit 15 is kept here; Cover masks it when comparing.
        entries[k] = static_cast<Bgr555>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    }
    return true;
}

std::vector<CgramBlock> JoinNotFound(const std::vector<CgramBlock>& blocks) {
    std::vector<CgramBlock> joined;
    for (const CgramBlock& b : blocks) {
        // Single blocks 20, 21 and 22 become 20-22; a found block or a gap in the entries starts a
        // new one.
        if (!b.found && !joined.empty() && !joined.back().found &&
            joined.back().last + 1 == b.first) {
            joined.back().last = b.last;
            continue;
        }
        joined.push_back(b);
    }
    return joined;
}

std::string FormatCgramBlock(const CgramBlock& block) {
    std::string line = "CGRAM ";
    AppendHex(line, block.first, 2);
    line += '-';
    AppendHex(line, block.last, 2);
    if (!block.found) {
        return line + ": not found";
    }
    line += ": " + FormatOffset6(block.address);
    if (block.others > 0) {
        line += " (+" + std::to_string(block.others) + " more)";
    }
    return line;
}
