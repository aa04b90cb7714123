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
#include <new>
#include <stdexcept>

namespace {

struct Link {
    std::uint64_t output = 0; // what the stream from here writes
    std::uint64_t needs = 0;  // the least output from a start for every copy on the way
    std::uint32_t end = 0;    // just past the end marker
    std::uint32_t wasted = 0; // chunks on the way no compressor writes
    bool ok = false;          // reaches an end marker, every chunk known and whole
    LzChunk chunk;            // the chunk here, and its first argument byte
    std::uint8_t first = 0;
};

constexpr std::size_t kRing = 2048; // more than the longest chunk, 1026 bytes
static_assert(kRing > 2 + kMaxCount);

bool IsCopy(ChunkKind kind) {
    return kind == ChunkKind::Copy || kind == ChunkKind::BitCopy || kind == ChunkKind::BackCopy;
}

// A chunk that writes less than a literal chunk of the same bytes would cost, or one that
// the next chunk merely continues though it had room to go on: the marks of stray bytes read
// as chunks, which a compressor does not write.
bool Wasted(const LzChunk& c, std::uint8_t first, const Link& next) {
    if (IsCopy(c.kind) && c.count < 2)
        return true;
    if (c.kind == ChunkKind::WordFill && c.output < 2)
        return true;
    const LzChunk& n = next.chunk;
    if (c.count == kShortCount || c.count == kMaxCount || n.kind != c.kind ||
        next.chunk.kind == ChunkKind::End)
        return false;
    switch (c.kind) {
    case ChunkKind::Raw:
        return true;
    case ChunkKind::Fill:
        return next.first == first;
    case ChunkKind::Increase:
        return next.first == static_cast<std::uint8_t>(first + c.count);
    case ChunkKind::Copy:
        return n.position == c.position + c.count;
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
    std::array<Link, kRing> ring{};
    std::vector<Candidate> candidates;
    const std::uint8_t* bytes = image.data();
    const std::size_t size = image.size();
    for (std::size_t p = size; p-- > 0;) {
        const LzChunk c = ReadLzChunk(rules, bytes, size, p);
        Link link;
        link.chunk = c;
        switch (c.kind) {
        case ChunkKind::End:
            link.end = static_cast<std::uint32_t>(p + 1);
            link.ok = true;
            break;
        case ChunkKind::Cut:
        case ChunkKind::Unknown:
            break;
        default: {
            const std::size_t next = p + c.size;
            if (next >= size)
                break;
            const Link& rest = ring[next % kRing];
            const std::uint64_t output = rest.output + c.output;
            // A backward copy below position 0 fails from any start.
            if (!rest.ok || output > rules.maxOutput ||
                (c.kind == ChunkKind::BackCopy && c.position + 1 < c.count))
                break;
            link.first = bytes[p + c.header];
            link.output = output;
            link.needs =
                IsCopy(c.kind) ? std::max(rest.needs, c.position + 1 + output) : rest.needs;
            link.end = rest.end;
            link.wasted = rest.wasted + (Wasted(c, link.first, rest) ? 1 : 0);
            link.ok = true;
            break;
        }
        }
        ring[p % kRing] = link;
        // The least output is asked of the stream each chain stands for, not of every start
        // on it: a parse from inside may write enough where the stream itself does not.
        if (link.ok && link.output >= link.needs &&
            2 * link.output >= 3 * std::uint64_t{link.end - p}) {
            candidates.push_back({{static_cast<std::uint32_t>(p),
                                   static_cast<std::uint32_t>(link.end - p), link.output},
                                  link.wasted,
                                  bytes[p] == 0 && p > 0 && bytes[p - 1] == 0});
        }
    }

    std::map<std::uint32_t, const Candidate*> byEnd;
    for (const Candidate& c : candidates) {
        const std::uint32_t end = c.stream.address + c.stream.consumed;
        const auto [it, added] = byEnd.emplace(end, &c);
        if (!added && Better(c, *it->second))
            it->second = &c;
    }
    std::vector<FoundStream> streams;
    for (const auto& [end, c] : byEnd)
        if (c->stream.output >= minOutput)
            streams.push_back(c->stream);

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
