#include "core/bps_patch.h"

#include "core/crc32.h"
#include "core/snes_layout.h"
#include "core/sys_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

constexpr char kMagic[] = "BPS1";
constexpr std::size_t kMagicSize = 4;
constexpr std::size_t kChecksums = 12;

enum Action : unsigned { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };
constexpr const char* kActionNames[] = {"SourceRead", "TargetRead", "SourceCopy", "TargetCopy"};

std::string Hex8(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int k = 7; k >= 0; --k) {
        text[static_cast<std::size_t>(k)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

std::uint32_t Load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

BpsResult Fail(BpsFailure failure, std::string message) {
    BpsResult r;
    r.failure = failure;
    r.message = std::move(message);
    return r;
}

BpsResult FailCrc(BpsFailure failure, std::string what, std::uint32_t actual,
                  std::uint32_t expected) {
    BpsResult r =
        Fail(failure, what + " " + Hex8(actual) + ", the patch records " + Hex8(expected));
    r.actualCrc = actual;
    r.expectedCrc = expected;
    return r;
}

// Reads the patch's numbers: each byte gives seven bits, the last one has its top bit set,
// and every byte but the first adds one more step, so that no number has two spellings.
class CNumberReader {
public:
    CNumberReader(const std::uint8_t* data, std::size_t end, std::size_t at)
        : m_data(data), m_end(end), m_at(at) {}

    // False when the number runs past the end or would not fit in 64 bits.
    bool Number(std::uint64_t& value) {
        std::uint64_t data = 0;
        std::uint64_t shift = 1;
        for (;;) {
            if (m_at >= m_end || shift > (std::uint64_t{1} << 56)) {
                return false;
            }
            const std::uint8_t x = m_data[m_at++];
            data += (x & 0x7F) * shift;
            if ((x & 0x80) != 0) {
                break;
            }
            shift <<= 7;
            data += shift;
        }
        value = data;
        return true;
    }

    std::size_t At() const { return m_at; }
    std::size_t Left() const { return m_end - m_at; }
    void Skip(std::size_t n) { m_at += n; }

private:
    const std::uint8_t* m_data;
    std::size_t m_end;
    std::size_t m_at;
};

// Runs the actions from header.actionsStart. Without out it only checks them; with out it
// also appends the target's bytes to it as each action makes them, once the check pass has
// cleared the actions.
BpsResult RunActions(const std::uint8_t* patch, std::size_t patchSize, const BpsHeader& header,
                     const std::uint8_t* source, std::vector<std::uint8_t>* out) {
    const std::uint64_t sourceSize = header.sourceSize;
    const std::uint64_t targetSize = header.targetSize;
    CNumberReader in(patch, patchSize - kChecksums, header.actionsStart);
    std::uint64_t output = 0;
    std::uint64_t sourceRel = 0;
    std::uint64_t targetRel = 0;
    while (in.Left() > 0) {
        const std::size_t at = in.At();
        auto bad = [&](unsigned kind, const char* why) {
            return Fail(BpsFailure::Action, std::string("the BPS patch's ") + kActionNames[kind] +
                                                " action at byte " + std::to_string(at) + " " +
                                                why);
        };
        std::uint64_t number = 0;
        if (!in.Number(number)) {
            return Fail(BpsFailure::Action,
                        "the BPS patch's action at byte " + std::to_string(at) + " is cut short");
        }
        const auto kind = static_cast<unsigned>(number & 3);
        const std::uint64_t length = (number >> 2) + 1;
        if (length > targetSize - output) {
            return bad(kind, "writes past the end of the target");
        }
        switch (kind) {
        case kSourceRead:
            if (output > sourceSize || length > sourceSize - output) {
                return bad(kind, "reads past the end of the source");
            }
            if (out != nullptr) {
                out->insert(out->end(), source + output, source + output + length);
            }
            break;
        case kTargetRead:
            if (length > in.Left()) {
                return bad(kind, "carries more bytes than the patch holds");
            }
            if (out != nullptr) {
                out->insert(out->end(), patch + in.At(), patch + in.At() + length);
            }
            in.Skip(length);
            break;
        case kSourceCopy:
        case kTargetCopy: {
            std::uint64_t offset = 0;
            if (!in.Number(offset)) {
                return bad(kind, "is cut short");
            }
            std::uint64_t& rel = kind == kSourceCopy ? sourceRel : targetRel;
            const std::uint64_t distance = offset >> 1;
            if ((offset & 1) != 0) {
                if (distance > rel) {
                    return bad(kind, "reads before the start");
                }
                rel -= distance;
            } else {
                // Bounded by the sizes below, so this cannot wrap.
                if (distance > std::numeric_limits<std::uint64_t>::max() / 2 - rel) {
                    return bad(kind, "reads past the end");
                }
                rel += distance;
            }
            if (kind == kSourceCopy) {
                if (rel > sourceSize || length > sourceSize - rel) {
                    return bad(kind, "reads past the end of the source");
                }
                if (out != nullptr) {
                    out->insert(out->end(), source + rel, source + rel + length);
                }
            } else {
                // Byte by byte from what is already written: the copy may overlap itself.
                if (rel >= output) {
                    return bad(kind, "reads target bytes not yet written");
                }
                if (out != nullptr) {
                    // The bytes before the target's start (a copier header) are not the
                    // target's: offsets count from where it begins.
                    const std::size_t base = out->size() - output;
                    const std::uint64_t gap = output - rel;
                    if (gap == 1) {
                        const std::uint8_t value = (*out)[base + rel];
                        out->insert(out->end(), length, value);
                    } else {
                        out->resize(out->size() + length);
                        std::uint8_t* to = out->data() + base;
                        if (gap >= length) {
                            std::memcpy(to + output, to + rel, length);
                        } else {
                            for (std::uint64_t k = 0; k < length; ++k) {
                                to[output + k] = to[rel + k];
                            }
                        }
                    }
                }
            }
            rel += length;
            break;
        }
        }
        output += length;
    }
    if (output != targetSize) {
        return Fail(BpsFailure::Action, "the BPS patch's actions make " + std::to_string(output) +
                                            " bytes of a target of " + std::to_string(targetSize));
    }
    return {};
}

BpsResult Apply(const std::uint8_t* patch, std::size_t patchSize, std::vector<std::uint8_t>& image,
                const BpsApplyOptions& options) {
    BpsHeader header;
    BpsResult result = ReadBpsHeader(patch, patchSize, header);
    if (!result.Ok()) {
        return result;
    }
    // The size tells whether the patch is for the whole file or for what follows a copier
    // header: the two cannot both be the source's size.
    std::size_t skip = 0;
    if (header.sourceSize != image.size()) {
        if (image.size() < kCopierHeaderSize ||
            header.sourceSize != image.size() - kCopierHeaderSize) {
            return Fail(BpsFailure::SourceSize,
                        "the patch is for a ROM of " + std::to_string(header.sourceSize) +
                            " bytes, and this one has " + std::to_string(image.size()));
        }
        skip = kCopierHeaderSize;
    }
    const std::uint8_t* source = image.data() + skip;
    const char* without = skip != 0 ? " without its 512-byte copier header" : "";
    const std::uint32_t sourceCrc = Crc32(source, header.sourceSize);
    if (sourceCrc != header.sourceCrc) {
        if (!options.ignoreChecksum) {
            return FailCrc(BpsFailure::SourceCrc,
                           std::string("the ROM is not the one the patch was made for: its "
                                       "CRC-32") +
                               without + " is",
                           sourceCrc, header.sourceCrc);
        }
        result.sourceCrcIgnored = true;
        result.actualCrc = sourceCrc;
        result.expectedCrc = header.sourceCrc;
        result.notes.push_back(std::string("the ROM's CRC-32") + without + " is " +
                               Hex8(sourceCrc) + ", not the " + Hex8(header.sourceCrc) +
                               " the patch was made for: applied anyway");
    }
    BpsResult checked = RunActions(patch, patchSize, header, source, nullptr);
    if (!checked.Ok()) {
        return checked;
    }
    // A few bytes of patch can ask for gigabytes (one long TargetCopy): a machine that cannot
    // give them is told so before it has to page them in.
    const std::uint64_t need = skip + header.targetSize;
    if (const std::uint64_t available = sysio::AvailableMemory();
        available != 0 && need > available) {
        return Fail(BpsFailure::Memory, "not enough memory to apply the patch: its result has " +
                                            std::to_string(header.targetSize) + " bytes, and " +
                                            std::to_string(available) +
                                            " bytes of memory are free");
    }
    // Reserved, not filled: pages are taken only as the actions write them.
    std::vector<std::uint8_t> target;
    target.reserve(static_cast<std::size_t>(need));
    target.insert(target.end(), image.data(), image.data() + skip);
    RunActions(patch, patchSize, header, source, &target);
    const std::uint32_t targetCrc = Crc32(target.data() + skip, header.targetSize);
    if (targetCrc != header.targetCrc) {
        if (!options.ignoreChecksum) {
            return FailCrc(BpsFailure::TargetCrc, "the patched ROM's CRC-32 is", targetCrc,
                           header.targetCrc);
        }
        result.targetCrcIgnored = true;
        if (!result.sourceCrcIgnored) {
            result.actualCrc = targetCrc;
            result.expectedCrc = header.targetCrc;
        }
        result.notes.push_back("the patched ROM's CRC-32 is " + Hex8(targetCrc) + ", not the " +
                               Hex8(header.targetCrc) + " the patch records: kept anyway");
    }
    if (skip != 0) {
        result.headered = true;
        result.notes.push_back("the ROM has a 512-byte copier header the patch was not made "
                               "for: the patch was applied after it, and the header kept");
    }
    image.swap(target);
    return result;
}

// ---- Creating ----

constexpr std::size_t kBlock = 16;   // bytes hashed per source block
constexpr std::size_t kMinCopy = 32; // shortest SourceCopy looked for
constexpr int kMaxCandidates = 4;    // source places tried (and kept) per block content

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t BlockHash(const std::uint8_t* p) {
    std::uint64_t h = Load64(p) * 0x9E3779B97F4A7C15u + Load64(p + 8);
    h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9u;
    return h ^ (h >> 29);
}

// How many bytes from a and b are equal, up to limit.
std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t x = Load64(a + n) ^ Load64(b + n);
        if (x != 0) {
            return n + static_cast<std::size_t>(std::countr_zero(x)) / 8;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// The source's 16-byte blocks at multiples of 16, by hash: every block of 31 bytes or more
// that the target takes from the source holds one of them whole. A slot holds a few bits of
// the hash above the block's number, so that most wrong places are passed over without
// reading the source.
class CBlockIndex {
public:
    void Build(const std::uint8_t* source, std::size_t size) {
        const std::size_t blocks = size / kBlock;
        std::size_t slots = 1024;
        while (slots < 2 * blocks) {
            slots *= 2;
        }
        m_mask = slots - 1;
        m_indexBits = static_cast<unsigned>(std::bit_width(blocks));
        m_slots.assign(slots, 0);
        // One bit per hash in eight, small enough to stay in the cache, tells most
        // contents the source does not have without reading the slots.
        std::size_t bits = 4096;
        while (bits < 8 * blocks) {
            bits *= 2;
        }
        m_bitMask = bits - 1;
        m_present.assign(bits / 64, 0);
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::uint8_t* p = source + b * kBlock;
            // Runs of one value (padding) are TargetCopy's, and would crowd the table.
            const std::uint64_t first = Load64(p);
            if (first == Load64(p + 8) && first == 0x0101010101010101u * p[0]) {
                continue;
            }
            const std::uint64_t h = BlockHash(p);
            const std::size_t bit = (h >> 40) & m_bitMask;
            m_present[bit / 64] |= std::uint64_t{1} << (bit % 64);
            Insert(h, b);
        }
        m_built = true;
    }

    bool Built() const { return m_built; }

    // Calls each(source offset) for the places whose block hash is that of p's 16 bytes.
    template <typename F> void Find(const std::uint8_t* p, F each) const {
        const std::uint64_t h = BlockHash(p);
        const std::size_t bit = (h >> 40) & m_bitMask;
        if ((m_present[bit / 64] >> (bit % 64) & 1) == 0) {
            return;
        }
        const std::uint32_t tag = Tag(h);
        const std::uint32_t indexMask = (std::uint32_t{1} << m_indexBits) - 1;
        int tried = 0;
        for (std::size_t s = h & m_mask; m_slots[s] != 0 && tried < kMaxCandidates;
             s = (s + 1) & m_mask) {
            if ((m_slots[s] & ~indexMask) == tag) {
                ++tried;
                each(((m_slots[s] & indexMask) - 1) * kBlock);
            }
        }
    }

private:
    std::uint32_t Tag(std::uint64_t h) const {
        return m_indexBits >= 32 ? 0 : static_cast<std::uint32_t>(h >> 32) << m_indexBits;
    }

    void Insert(std::uint64_t h, std::size_t block) {
        const std::uint32_t tag = Tag(h);
        const std::uint32_t indexMask = (std::uint32_t{1} << m_indexBits) - 1;
        int same = 0;
        std::size_t s = h & m_mask;
        while (m_slots[s] != 0 && same < kMaxCandidates) {
            same += (m_slots[s] & ~indexMask) == tag ? 1 : 0;
            s = (s + 1) & m_mask;
        }
        // Long stretches of one content (padding) keep only their first places.
        if (same < kMaxCandidates) {
            m_slots[s] = tag | static_cast<std::uint32_t>(block + 1);
        }
    }

    std::vector<std::uint32_t> m_slots; // tag bits above block + 1; 0 is empty
    std::vector<std::uint64_t> m_present;
    std::size_t m_bitMask = 0;
    std::size_t m_mask = 0;
    unsigned m_indexBits = 0;
    bool m_built = false;
};

std::size_t NumberSize(std::uint64_t v) {
    std::size_t n = 1;
    for (v >>= 7; v != 0; v >>= 7) {
        --v;
        ++n;
    }
    return n;
}

std::uint64_t ActionNumber(unsigned kind, std::uint64_t length) {
    return (length - 1) << 2 | kind;
}

std::uint64_t OffsetNumber(std::uint64_t from, std::uint64_t to) {
    return to >= from ? (to - from) << 1 : (from - to) << 1 | 1;
}

class CBpsWriter {
public:
    CBpsWriter(const std::uint8_t* source, std::size_t sourceSize, const std::uint8_t* target,
               std::size_t targetSize, std::vector<std::uint8_t>& out)
        : m_source(source), m_sourceSize(sourceSize), m_target(target), m_targetSize(targetSize),
          m_out(out) {}

    void Write() {
        m_out.assign(kMagic, kMagic + kMagicSize);
        Number(m_sourceSize);
        Number(m_targetSize);
        Number(0); // no metadata
        std::size_t i = 0;
        while (i < m_targetSize) {
            i = Step(i);
        }
        FlushLiteral(m_targetSize);
        Put32(Crc32(m_source, m_sourceSize));
        Put32(Crc32(m_target, m_targetSize));
        Put32(Crc32(m_out.data(), m_out.size()));
    }

private:
    // Decides what covers the target from i, which the pending literal (from m_literal)
    // reaches; returns where the next decision starts.
    std::size_t Step(std::size_t i) {
        const bool literalOpen = m_literal < i;
        if (i < m_sourceSize && m_source[i] == m_target[i]) {
            const std::size_t limit = std::min(m_sourceSize, m_targetSize) - i;
            const std::size_t equal = MatchLength(m_source + i, m_target + i, limit);
            // One or two equal bytes inside a literal cost less carried than as an action
            // and a new literal after it.
            if (!literalOpen || equal >= 3 || i + equal == m_targetSize) {
                FlushLiteral(i);
                Emit(kSourceRead, equal);
                m_literal = i + equal;
            }
            return i + equal;
        }

        std::size_t run = 1;
        while (i + run < m_targetSize && m_target[i + run] == m_target[i]) {
            ++run;
        }
        std::size_t copyFrom = 0;
        std::size_t copyBack = 0;
        const std::size_t copy = FindCopy(i, copyFrom, copyBack);
        if (copy >= kMinCopy && copy >= run && !InPlaceResumes(i, i - copyBack + copy)) {
            const std::size_t start = i - copyBack;
            FlushLiteral(start);
            Emit(kSourceCopy, copy);
            Number(OffsetNumber(m_sourceRel, copyFrom));
            m_sourceRel = copyFrom + copy;
            m_literal = start + copy;
            m_copyEnd = m_literal;
            return start + copy;
        }

        // A run copies itself from the byte before it: that byte is the previous target
        // byte when it has the run's value, or else the run's first byte, carried.
        const bool fromBefore = i > 0 && m_target[i - 1] == m_target[i];
        const std::size_t from = fromBefore ? i - 1 : i;
        const std::size_t copied = fromBefore ? run : run - 1;
        if (copied > 0) {
            const std::size_t cost = (fromBefore ? 0 : 1) +
                                     NumberSize(ActionNumber(kTargetCopy, copied)) +
                                     NumberSize(OffsetNumber(m_targetRel, from)) + 1;
            if (cost < run + (literalOpen ? 0 : 1)) {
                const std::size_t start = i + run - copied;
                FlushLiteral(start);
                Emit(kTargetCopy, copied);
                Number(OffsetNumber(m_targetRel, from));
                m_targetRel = from + copied;
                m_literal = i + run;
                return i + run;
            }
        }
        return i + 1; // carried in the literal
    }

    // Whether the source at the same place matches the target again within three bytes of
    // i and up to end: a copy to end then gains nothing over carrying those bytes (a byte
    // changed inside a fill would otherwise take a copy of some other stretch of the fill).
    bool InPlaceResumes(std::size_t i, std::size_t end) const {
        if (end > m_sourceSize) {
            return false;
        }
        for (std::size_t k = 1; k <= 3 && i + k < end; ++k) {
            const std::size_t want = end - (i + k);
            if (MatchLength(m_source + i + k, m_target + i + k, want) == want) {
                return true;
            }
        }
        return false;
    }

    // The longest stretch of the target from i (taking in up to copyBack bytes of the open
    // literal before it) found elsewhere in the source: where the last copy ended, or at a
    // place whose block hash is that of the target's 16 bytes at i.
    std::size_t FindCopy(std::size_t i, std::size_t& copyFrom, std::size_t& copyBack) {
        std::size_t best = 0;
        const std::size_t maxBack = i - m_literal;
        auto consider = [&](std::size_t from) {
            if (from >= m_sourceSize) {
                return;
            }
            const std::size_t ahead = MatchLength(m_source + from, m_target + i,
                                                  std::min(m_sourceSize - from, m_targetSize - i));
            if (ahead == 0) {
                return;
            }
            std::size_t back = 0;
            while (back < maxBack && back < from &&
                   m_source[from - back - 1] == m_target[i - back - 1]) {
                ++back;
            }
            if (ahead + back > best) {
                best = ahead + back;
                copyFrom = from - back;
                copyBack = back;
            }
        };
        if (m_targetSize - m_literal < kMinCopy) {
            return 0;
        }
        // Where the last copy ended, and where it would be now had the bytes since been
        // changed in place.
        consider(m_sourceRel);
        if (i > m_copyEnd && best < kMinCopy) {
            consider(m_sourceRel + (i - m_copyEnd));
        }
        if (best >= kMinCopy || i + kBlock > m_targetSize || m_sourceSize < kBlock) {
            return best;
        }
        if (!m_index.Built()) {
            m_index.Build(m_source, m_sourceSize);
        }
        m_index.Find(m_target + i, consider);
        return best;
    }

    void FlushLiteral(std::size_t end) {
        if (m_literal < end) {
            Emit(kTargetRead, end - m_literal);
            m_out.insert(m_out.end(), m_target + m_literal, m_target + end);
        }
        m_literal = end;
    }

    void Emit(unsigned kind, std::size_t length) { Number(ActionNumber(kind, length)); }

    void Number(std::uint64_t v) {
        for (;;) {
            const auto x = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
            if (v == 0) {
                m_out.push_back(static_cast<std::uint8_t>(0x80 | x));
                return;
            }
            m_out.push_back(x);
            --v;
        }
    }

    void Put32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        }
    }

    const std::uint8_t* m_source;
    std::size_t m_sourceSize;
    const std::uint8_t* m_target;
    std::size_t m_targetSize;
    std::vector<std::uint8_t>& m_out;
    std::size_t m_literal = 0;   // start of the target bytes not yet covered
    std::size_t m_sourceRel = 0; // where the last SourceCopy ended
    std::size_t m_copyEnd = 0;   // the target's place there
    std::size_t m_targetRel = 0; // where the last TargetCopy ended
    CBlockIndex m_index;         // built at the first look for a copy
};

} // namespace

BpsResult ReadBpsHeader(const std::uint8_t* patch, std::size_t patchSize, BpsHeader& header) {
    if (patchSize < kMagicSize || std::memcmp(patch, kMagic, kMagicSize) != 0) {
        return Fail(BpsFailure::NotBps, "not a BPS patch (it does not start with BPS1)");
    }
    if (patchSize < kMagicSize + 3 + kChecksums) {
        return Fail(BpsFailure::Truncated, "the BPS patch is cut short: its " +
                                               std::to_string(patchSize) +
                                               " bytes cannot hold a header and checksums");
    }
    const std::uint8_t* sums = patch + patchSize - kChecksums;
    header.sourceCrc = Load32(sums);
    header.targetCrc = Load32(sums + 4);
    header.patchCrc = Load32(sums + 8);
    const std::uint32_t patchCrc = Crc32(patch, patchSize - 4);
    if (patchCrc != header.patchCrc) {
        return FailCrc(BpsFailure::PatchCrc, "the BPS patch is damaged: its CRC-32 is", patchCrc,
                       header.patchCrc);
    }
    CNumberReader in(patch, patchSize - kChecksums, kMagicSize);
    std::uint64_t metadataSize = 0;
    if (!in.Number(header.sourceSize) || !in.Number(header.targetSize) ||
        !in.Number(metadataSize)) {
        return Fail(BpsFailure::Header,
                    "the BPS patch's header is cut short at byte " + std::to_string(in.At()));
    }
    if (metadataSize > in.Left()) {
        return Fail(BpsFailure::Header, "the BPS patch's metadata (" +
                                            std::to_string(metadataSize) +
                                            " bytes) runs past its end");
    }
    if (header.targetSize > kBpsMaxTarget || header.sourceSize > kBpsMaxTarget) {
        return Fail(BpsFailure::Header,
                    "the BPS patch is for files of " + std::to_string(header.sourceSize) + " and " +
                        std::to_string(header.targetSize) +
                        " bytes, more than the 4 GiB a ROM image can have here");
    }
    header.metadata.assign(reinterpret_cast<const char*>(patch + in.At()), metadataSize);
    in.Skip(metadataSize);
    header.actionsStart = in.At();
    return {};
}

BpsResult ApplyBpsPatch(const std::uint8_t* patch, std::size_t patchSize,
                        std::vector<std::uint8_t>& image, const BpsApplyOptions& options) noexcept {
    try {
        return Apply(patch, patchSize, image, options);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    BpsResult r;
    r.failure = BpsFailure::Memory;
    r.message = "not enough memory to apply the patch";
    return r;
}

bool CreateBpsPatch(const std::uint8_t* source, std::size_t sourceSize, const std::uint8_t* target,
                    std::size_t targetSize, std::vector<std::uint8_t>& patch,
                    std::string& error) noexcept {
    try {
        if (sourceSize > kBpsMaxTarget || targetSize > kBpsMaxTarget) {
            error = "the files are larger than the 4 GiB a ROM image can have here";
        } else {
            CBpsWriter(source, sourceSize, target, targetSize, patch).Write();
            return true;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the patch";
    } catch (const std::length_error&) {
        error = "not enough memory for the patch";
    }
    patch = std::vector<std::uint8_t>();
    return false;
}

PatchKind DetectPatchKind(const std::uint8_t* patch, std::size_t patchSize) {
    if (patchSize >= 5 && std::memcmp(patch, "PATCH", 5) == 0) {
        return PatchKind::Ips;
    }
    if (patchSize >= kMagicSize && std::memcmp(patch, kMagic, kMagicSize) == 0) {
        return PatchKind::Bps;
    }
    return PatchKind::Unknown;
}
