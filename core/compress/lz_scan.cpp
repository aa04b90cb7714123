// The scan: every offset of an image tried as a stream's start, in one pass from the end.
//
// Where a chunk ends and what it writes depend only on its own bytes, so the streams from
// every offset form chains that join: a stream from p is the chunk at p and then the stream
// from where that chunk ends. Walking the image backwards, each offset learns from the offset
// after its chunk (at most 1026 bytes on) how much the rest writes, where its end marker is,
// and how much output must come before the rest for all of its copies to read inside what was
// written. A copy at offset c reading from position q needs q < (output from the start up to
// c) = out(start) - out(c): out(start) >= q + 1 + out(c), a bound that rides along the chain.
#include "core/compress/lz_codec.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// What the scan keeps of the last kRing offsets, one array per field: each offset's entry is
// written once and read by the offsets just before it.
constexpr std::size_t kRing = 2048; // more than the longest chunk, 1026 bytes
static_assert(kRing > 2 + kMaxCount);

struct Ring {
    std::array<std::uint64_t, kRing> output;   // what the stream from here writes
    std::array<std::uint64_t, kRing> needs;    // the least output from a start for its copies
    std::array<std::uint32_t, kRing> end;      // just past its end marker
    std::array<std::uint32_t, kRing> wasted;   // chunks on the way no compressor writes
    std::array<std::uint32_t, kRing> position; // the chunk's copy position
    std::array<ChunkKind, kRing> kind;         // Cut: no stream from here
    std::array<std::uint8_t, kRing> first;     // the chunk's first argument byte
};

bool IsCopy(ChunkKind kind) {
    return kind == ChunkKind::Copy || kind == ChunkKind::BitCopy || kind == ChunkKind::BackCopy;
}

// A chunk that writes less than a literal chunk of the same bytes would cost, or one that
// the next chunk merely continues though it had room to go on: the marks of stray bytes read
// as chunks, which a compressor does not write.
bool Wasted(const LzChunk& c, std::uint8_t first, ChunkKind nextKind, std::uint8_t nextFirst,
            std::uint32_t nextPosition) {
    if (IsCopy(c.kind) && c.count < 2)
        return true;
    if (c.kind == ChunkKind::WordFill && c.output < 2)
        return true;
    if (c.count == kShortCount || c.count == kMaxCount || nextKind != c.kind)
        return false;
    switch (c.kind) {
    case ChunkKind::Raw:
        return true;
    case ChunkKind::Fill:
        return nextFirst == first;
    case ChunkKind::Increase:
        return nextFirst == static_cast<std::uint8_t>(first + c.count);
    case ChunkKind::Copy:
        return nextPosition == c.position + c.count;
    default:
        return false;
    }
}

struct Candidate {
    FoundStream stream;
    std::uint32_t wasted;
    bool inZeros; // starts in a run of zero bytes (padding)
};

// Of two starts that run into the same end marker, whether a is the likelier start of the
// stream. Such starts are one stream read from different places: its true start, its tails,
// parses that start inside it and join it later, and stray or padding bytes in front that
// happen to join it. The stream is the longest of them (for its tails also the one writing
// the most; a parse from inside may write more, reading literal bytes as fills), but not one
// that starts in padding or reads chunks no compressor writes.
bool Better(const Candidate& a, const Candidate& b) {
    if (a.inZeros != b.inZeros)
        return !a.inZeros;
    if (a.wasted != b.wasted)
        return a.wasted < b.wasted;
    return a.stream.consumed > b.stream.consumed;
}

void Scan(const LzRules& rules, std::span<const std::uint8_t> image, std::uint64_t minOutput,
          std::vector<FoundStream>& found) {
    auto ring = std::make_unique<Ring>();
    ring->kind.fill(ChunkKind::Cut);
    // The likeliest start of each end marker's stream so far, by the marker's offset.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::vector<std::uint32_t> byEnd;
    std::vector<Candidate> chains;
    const std::uint8_t* bytes = image.data();
    const std::size_t size = image.size();
    for (std::size_t p = size; p-- > 0;) {
        const LzChunk c = ReadLzChunk(rules, bytes, size, p);
        const std::size_t here = p % kRing;
        ChunkKind kind = ChunkKind::Cut;
        std::uint64_t output = 0;
        std::uint64_t needs = 0;
        std::uint32_t end = 0;
        std::uint32_t wasted = 0;
        std::uint8_t first = 0;
        if (c.kind == ChunkKind::End) {
            kind = ChunkKind::End;
            end = static_cast<std::uint32_t>(p + 1);
        } else if (c.kind != ChunkKind::Cut && c.kind != ChunkKind::Unknown && p + c.size < size) {
            const std::size_t next = (p + c.size) % kRing;
            output = ring->output[next] + c.output;
            // A backward copy below position 0 fails from any start.
            if (ring->kind[next] != ChunkKind::Cut && output <= rules.maxOutput &&
                (c.kind != ChunkKind::BackCopy || c.position + 1 >= c.count)) {
                kind = c.kind;
                first = bytes[p + c.header];
                needs = IsCopy(c.kind) ? std::max(ring->needs[next], c.position + 1 + output)
                                       : ring->needs[next];
                end = ring->end[next];
                wasted = ring->wasted[next] + (Wasted(c, first, ring->kind[next], ring->first[next],
                                                      ring->position[next])
                                                   ? 1
                                                   : 0);
            }
        }
        ring->kind[here] = kind;
        ring->output[here] = output;
        ring->needs[here] = needs;
        ring->end[here] = end;
        ring->wasted[here] = wasted;
        ring->position[here] = c.position;
        ring->first[here] = first;
        // The least output is asked of the stream each chain stands for, not of every start
        // on it: a parse from inside may write enough where the stream itself does not.
        if (kind == ChunkKind::Cut || kind == ChunkKind::End || output < needs ||
            2 * output < 3 * std::uint64_t{end - p})
            continue;
        const Candidate candidate{
            {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(end - p), output},
            wasted,
            bytes[p] == 0 && p > 0 && bytes[p - 1] == 0};
        if (byEnd.empty())
            byEnd.assign(size + 1, kNone);
        std::uint32_t& chain = byEnd[end];
        if (chain == kNone) {
            chain = static_cast<std::uint32_t>(chains.size());
            chains.push_back(candidate);
        } else if (Better(candidate, chains[chain])) {
            chains[chain] = candidate;
        }
    }

    std::vector<FoundStream> streams;
    for (const Candidate& c : chains)
        if (c.stream.output >= minOutput)
            streams.push_back(c.stream);

    // Streams with different ends that overlap: the one writing the most stays.
    std::sort(streams.begin(), streams.end(), [](const FoundStream& a, const FoundStream& b) {
        return a.output != b.output ? a.output > b.output : a.address < b.address;
    });
    std::map<std::uint32_t, FoundStream> kept; // by address
    for (const FoundStream& s : streams) {
        const std::uint32_t end = s.address + s.consumed;
        const auto after = kept.lower_bound(s.address);
        if (after != kept.end() && after->first < end)
            continue;
        if (after != kept.begin()) {
            const FoundStream& before = std::prev(after)->second;
            if (before.address + before.consumed > s.address)
                continue;
        }
        kept.emplace_hint(after, s.address, s);
    }
    found.clear();
    found.reserve(kept.size());
    for (const auto& [address, s] : kept)
        found.push_back(s);
}

} // namespace

bool ScanLz(const LzRules& rules, std::span<const std::uint8_t> image, std::uint64_t minOutput,
            std::vector<FoundStream>& found) {
    try {
        Scan(rules, image, minOutput, found);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    found.clear();
    return false;
}
