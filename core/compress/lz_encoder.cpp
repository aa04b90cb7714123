// The encoder: an optimal parse. best[i], the fewest stream bytes that write data[i..n), is
// found from the end backwards over every command, every length and both header forms, so
// the stream is the shortest the format allows.
//
// Two facts keep it fast. A copy costs the same from any position, and any shorter copy from
// the same position is also one, so only the longest match at each point matters (found for
// every point at once through a suffix array). And the lengths a command may take at i form
// a range, so its cheapest continuation is a range minimum over best[] (and over best[j] + j
// for literal bytes, whose cost grows with the length), answered by sparse tables that grow
// leftwards with best[].
#include "core/compress/lz_codec.h"

#include "core/compress/suffix_array.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

using Index = std::int32_t;

// Members are ranks; which member comes just before or after a rank, in a few word
// operations: a bit per rank, and above it a bit per nonzero word, up to one word.
class CRankSet {
public:
    explicit CRankSet(std::size_t size) {
        std::size_t bits = std::max<std::size_t>(size, 1);
        for (;;) {
            const std::size_t words = (bits + 63) / 64;
            m_levels.emplace_back(words, 0);
            if (words == 1)
                break;
            bits = words;
        }
    }

    void Insert(std::size_t r) {
        for (auto& level : m_levels) {
            level[r >> 6] |= std::uint64_t{1} << (r & 63);
            r >>= 6;
        }
    }

    // The largest member below r, or -1.
    std::int64_t Before(std::size_t r) const { return Prev(0, static_cast<std::int64_t>(r)); }
    // The smallest member above r, or -1.
    std::int64_t After(std::size_t r) const { return Next(0, static_cast<std::int64_t>(r)); }

private:
    std::int64_t Prev(std::size_t level, std::int64_t x) const {
        if (x <= 0)
            return -1;
        const std::int64_t y = x - 1;
        const auto& words = m_levels[level];
        const std::int64_t w = y >> 6;
        const std::uint64_t bits =
            words[static_cast<std::size_t>(w)] & (~std::uint64_t{0} >> (63 - (y & 63)));
        if (bits != 0)
            return (w << 6) + 63 - std::countl_zero(bits);
        if (level + 1 == m_levels.size())
            return -1;
        const std::int64_t ww = Prev(level + 1, w);
        if (ww < 0)
            return -1;
        return (ww << 6) + 63 - std::countl_zero(words[static_cast<std::size_t>(ww)]);
    }

    std::int64_t Next(std::size_t level, std::int64_t x) const {
        const std::int64_t y = x + 1;
        const auto& words = m_levels[level];
        const std::int64_t w = y >> 6;
        if (static_cast<std::size_t>(w) >= words.size())
            return -1;
        const std::uint64_t bits =
            words[static_cast<std::size_t>(w)] & (~std::uint64_t{0} << (y & 63));
        if (bits != 0)
            return (w << 6) + std::countr_zero(bits);
        if (level + 1 == m_levels.size())
            return -1;
        const std::int64_t ww = Next(level + 1, w);
        if (ww < 0)
            return -1;
        return (ww << 6) + std::countr_zero(words[static_cast<std::size_t>(ww)]);
    }

    std::vector<std::vector<std::uint64_t>> m_levels;
};

// Range minima of the capped common prefix lengths: the common prefix of the suffixes of
// ranks a < b is the least lcp in (a, b].
class CLcpMinimum {
public:
    explicit CLcpMinimum(std::vector<std::uint16_t> lcp) {
        m_levels.push_back(std::move(lcp));
        const std::size_t n = m_levels[0].size();
        for (std::size_t span = 2; span <= n; span *= 2) {
            const auto& below = m_levels.back();
            std::vector<std::uint16_t> level(n - span + 1);
            for (std::size_t i = 0; i < level.size(); ++i)
                level[i] = std::min(below[i], below[i + span / 2]);
            m_levels.push_back(std::move(level));
        }
    }

    std::uint16_t Between(std::size_t a, std::size_t b) const {
        const std::size_t count = b - a;
        const int j = std::bit_width(count) - 1;
        const auto& level = m_levels[static_cast<std::size_t>(j)];
        return std::min(level[a + 1], level[b + 1 - (std::size_t{1} << j)]);
    }

private:
    std::vector<std::vector<std::uint16_t>> m_levels;
};

// The longest copy of each kind at each point of the data, and where it copies from.
struct Matches {
    std::vector<std::uint16_t> length;
    std::vector<std::uint16_t> source;
};

// Copies read the output so far, which is the data itself: forward copies compare data with
// data, bit-reversed ones with the data's bits reversed, backward ones with the data read
// backwards. One suffix array over the three (separated by symbols found nowhere else) finds
// the longest of each kind: among the suffixes a copy may start from, the one with the
// longest common prefix is a nearest one in suffix order.
std::array<Matches, 3> FindMatches(const LzRules& rules, std::span<const std::uint8_t> data) {
    const auto n = static_cast<Index>(data.size());
    const int kinds = rules.hal ? 3 : 1;
    std::vector<Index> text;
    text.reserve(static_cast<std::size_t>(kinds) * (data.size() + 1));
    for (std::uint8_t b : data)
        text.push_back(b + 1);
    if (rules.hal) {
        text.push_back(257);
        for (std::uint8_t b : data)
            text.push_back(ReverseBits(b) + 1);
        text.push_back(258);
        for (Index i = n - 1; i >= 0; --i)
            text.push_back(data[static_cast<std::size_t>(i)] + 1);
    }
    const std::vector<Index> sa = BuildSuffixArray(text, 259);
    std::vector<Index> rank(sa.size());
    for (std::size_t r = 0; r < sa.size(); ++r)
        rank[static_cast<std::size_t>(sa[r])] = static_cast<Index>(r);
    const CLcpMinimum lcp(BuildLcp(text, sa, rank, kMaxCount));

    // Where the suffix a copy of each kind starting at data position p compares with.
    const Index bitsAt = n + 1;
    const Index backAt = 2 * n + 2;
    const auto suffixOf = [&](int kind, Index p) {
        return kind == 0 ? p : kind == 1 ? bitsAt + p : backAt + (n - 1 - p);
    };
    const auto positionOf = [&](int kind, Index suffix) {
        return kind == 0 ? suffix : kind == 1 ? suffix - bitsAt : n - 1 - (suffix - backAt);
    };

    std::array<Matches, 3> matches;
    std::vector<CRankSet> sources;
    for (int kind = 0; kind < kinds; ++kind) {
        matches[static_cast<std::size_t>(kind)].length.assign(data.size(), 0);
        matches[static_cast<std::size_t>(kind)].source.assign(data.size(), 0);
        sources.emplace_back(sa.size());
    }
    const auto reach = static_cast<Index>(std::min<std::size_t>(data.size(), kCopyReach));
    for (Index i = 0; i < n; ++i) {
        const auto r = static_cast<std::size_t>(rank[static_cast<std::size_t>(i)]);
        for (int kind = 0; kind < kinds; ++kind) {
            CRankSet& set = sources[static_cast<std::size_t>(kind)];
            // Copies start before the point they write, within the position's reach.
            if (i >= 1 && i - 1 < reach)
                set.Insert(static_cast<std::size_t>(
                    rank[static_cast<std::size_t>(suffixOf(kind, i - 1))]));
            std::uint16_t longest = 0;
            Index from = 0;
            if (const std::int64_t b = set.Before(r); b >= 0) {
                longest = lcp.Between(static_cast<std::size_t>(b), r);
                from = sa[static_cast<std::size_t>(b)];
            }
            if (const std::int64_t a = set.After(r); a >= 0) {
                if (const std::uint16_t l = lcp.Between(r, static_cast<std::size_t>(a));
                    l > longest) {
                    longest = l;
                    from = sa[static_cast<std::size_t>(a)];
                }
            }
            Matches& m = matches[static_cast<std::size_t>(kind)];
            m.length[static_cast<std::size_t>(i)] = longest;
            m.source[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(longest > 0 ? positionOf(kind, from) : 0);
        }
    }
    return matches;
}

// The index of the least value in a window of values[], a window being every stride-th
// entry from l to r. Entries are added from the right, each once its value is final: a
// window only ever looks to the right of where it starts.
class CWindowMinimum {
public:
    static constexpr int kLevels = 10; // windows of up to 1023 entries

    CWindowMinimum(const std::vector<std::uint32_t>& values, std::size_t stride)
        : m_values(values), m_stride(stride) {
        for (auto& level : m_offsets)
            level.assign(values.size(), 0);
    }

    // values[i] is final.
    void Add(std::size_t i) {
        const std::size_t end = m_values.size();
        for (int j = 1; j < kLevels; ++j) {
            const std::size_t half = m_stride << (j - 1);
            if (i + 2 * half - m_stride >= end)
                break;
            const std::size_t a = i + m_offsets[static_cast<std::size_t>(j - 1)][i];
            const std::size_t b = i + half + m_offsets[static_cast<std::size_t>(j - 1)][i + half];
            m_offsets[static_cast<std::size_t>(j)][i] =
                static_cast<std::uint16_t>((m_values[b] < m_values[a] ? b : a) - i);
        }
    }

    // l <= r, r - l a multiple of the stride and less than 1023 strides.
    std::size_t Least(std::size_t l, std::size_t r) const {
        const std::size_t count = (r - l) / m_stride + 1;
        const int j = std::bit_width(count) - 1;
        const auto& level = m_offsets[static_cast<std::size_t>(j)];
        const std::size_t l2 = r + m_stride - (m_stride << j);
        const std::size_t a = l + level[l];
        const std::size_t b = l2 + level[l2];
        return m_values[b] < m_values[a] ? b : a;
    }

private:
    const std::vector<std::uint32_t>& m_values;
    std::size_t m_stride;
    std::array<std::vector<std::uint16_t>, kLevels> m_offsets;
};

enum Command : std::uint8_t {
    kRaw = 0,
    kFill = 1,
    kWordFill = 2,
    kIncrease = 3,
    kCopy = 4,
    kBitCopy = 5,
    kBackCopy = 6,
};

struct Choice {
    std::uint8_t command = kRaw;
    std::uint16_t count = 0; // L+1: bytes, or words for hal's word fill
};

void PutHeader(std::vector<std::uint8_t>& out, std::uint8_t command, std::uint32_t count) {
    const std::uint32_t l = count - 1;
    if (count <= kShortCount) {
        out.push_back(static_cast<std::uint8_t>(command << 5 | l));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xE0 | command << 2 | l >> 8));
        out.push_back(static_cast<std::uint8_t>(l & 0xFF));
    }
}

void Encode(const LzRules& rules, std::span<const std::uint8_t> data,
            std::vector<std::uint8_t>& stream) {
    const std::size_t n = data.size();
    const std::array<Matches, 3> matches = FindMatches(rules, data);
    const int copyKinds = rules.hal ? 3 : 1;

    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> best(n + 1, kNone);
    std::vector<std::uint32_t> withLength(n + 1, kNone); // best[j] + j, for literal bytes
    std::vector<Choice> choice(n);
    CWindowMinimum bestMin(best, 1);
    CWindowMinimum literalMin(withLength, 1);
    std::optional<CWindowMinimum> wordMin;
    if (rules.hal)
        wordMin.emplace(best, 2);
    best[n] = 0;
    withLength[n] = static_cast<std::uint32_t>(n);
    bestMin.Add(n);
    literalMin.Add(n);
    if (wordMin)
        wordMin->Add(n);

    std::uint32_t sameRun = 0;   // data[i..] repeats one byte this far
    std::uint32_t risingRun = 0; // ... rises by one each byte
    std::uint32_t pairRun = 0;   // ... alternates two bytes
    for (std::size_t i = n; i-- > 0;) {
        const auto left = static_cast<std::uint32_t>(n - i);
        sameRun = left >= 2 && data[i] == data[i + 1] ? sameRun + 1 : 1;
        risingRun =
            left >= 2 && static_cast<std::uint8_t>(data[i] + 1) == data[i + 1] ? risingRun + 1 : 1;
        pairRun =
            left >= 3 && data[i] == data[i + 2] ? pairRun + 1 : std::min<std::uint32_t>(left, 2);

        std::uint32_t cost = kNone;
        Choice pick;
        const auto consider = [&](std::uint32_t c, std::uint8_t command, std::size_t to,
                                  std::size_t unit) {
            if (c < cost) {
                cost = c;
                pick = {command, static_cast<std::uint16_t>((to - i) / unit)};
            }
        };
        // A command that may write 1 to most units of unit bytes, args bytes after its header:
        // the cheapest continuation for each header form.
        const auto offer = [&](std::uint8_t command, std::uint32_t most, std::uint32_t args,
                               const CWindowMinimum& window, std::size_t unit) {
            most = std::min(most, kMaxCount);
            if (most == 0)
                return;
            const std::size_t shortEnd = i + unit * std::min(most, kShortCount);
            std::size_t j = window.Least(i + unit, shortEnd);
            consider(1 + args + best[j], command, j, unit);
            if (most > kShortCount) {
                j = window.Least(i + unit * (kShortCount + 1), i + unit * most);
                consider(2 + args + best[j], command, j, unit);
            }
        };

        // Literal bytes: the header, then as many bytes as it writes.
        {
            const std::uint32_t most = std::min(left, kMaxCount);
            std::size_t j = literalMin.Least(i + 1, i + std::min(most, kShortCount));
            consider(1 + withLength[j] - static_cast<std::uint32_t>(i), kRaw, j, 1);
            if (most > kShortCount) {
                j = literalMin.Least(i + kShortCount + 1, i + most);
                consider(2 + withLength[j] - static_cast<std::uint32_t>(i), kRaw, j, 1);
            }
        }
        offer(kFill, sameRun, 1, bestMin, 1);
        offer(kIncrease, risingRun, 1, bestMin, 1);
        // (A pair written once is never cheaper than its byte alone.)
        if (rules.hal)
            offer(kWordFill, pairRun / 2, 2, *wordMin, 2);
        else
            offer(kWordFill, pairRun >= 2 ? pairRun : 0, 2, bestMin, 1);
        for (int kind = 0; kind < copyKinds; ++kind)
            offer(static_cast<std::uint8_t>(kCopy + kind),
                  matches[static_cast<std::size_t>(kind)].length[i], 2, bestMin, 1);

        best[i] = cost;
        withLength[i] = cost + static_cast<std::uint32_t>(i);
        choice[i] = pick;
        bestMin.Add(i);
        literalMin.Add(i);
        if (wordMin)
            wordMin->Add(i);
    }

    stream.clear();
    stream.reserve(best[0] + 1);
    for (std::size_t i = 0; i < n;) {
        const Choice c = choice[i];
        if (c.command == kRaw) {
            // Literal chunks that follow each other are written again full ones first: no
            // longer, and never a chunk a compressor could have made longer (which tells
            // stray bytes in front of a stream from the stream when scanning).
            std::size_t end = i;
            while (end < n && choice[end].command == kRaw)
                end += choice[end].count;
            while (i < end) {
                const auto count =
                    static_cast<std::uint32_t>(std::min<std::size_t>(end - i, kMaxCount));
                PutHeader(stream, kRaw, count);
                stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                              data.begin() + static_cast<std::ptrdiff_t>(i + count));
                i += count;
            }
            continue;
        }
        PutHeader(stream, c.command, c.count);
        std::size_t output = c.count;
        switch (c.command) {
        case kFill:
        case kIncrease:
            stream.push_back(data[i]);
            break;
        case kWordFill:
            stream.push_back(data[i]);
            stream.push_back(data[i + 1]);
            if (rules.hal)
                output = 2 * std::size_t{c.count};
            break;
        default: {
            const std::uint16_t from = matches[c.command - kCopy].source[i];
            const auto high = static_cast<std::uint8_t>(from >> 8);
            const auto low = static_cast<std::uint8_t>(from & 0xFF);
            stream.push_back(rules.bigEndian ? high : low);
            stream.push_back(rules.bigEndian ? low : high);
            break;
        }
        }
        i += output;
    }
    stream.push_back(kEndMarker);
}

} // namespace

bool EncodeLz(const LzRules& rules, std::span<const std::uint8_t> data,
              std::vector<std::uint8_t>& stream, std::string& error) {
    if (data.size() > rules.maxOutput) {
        error = std::string(rules.name) + " holds at most " + std::to_string(rules.maxOutput) +
                " bytes, not " + std::to_string(data.size());
        return false;
    }
    try {
        Encode(rules, data, stream);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    error = "there is not enough memory to compress " + std::to_string(data.size()) + " bytes";
    return false;
}
