#include "core/screenshot/colour_set_search.h"

#include "core/rom_image.h"
#include "core/scan_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

// A run holds a colour when one of its words holds it. The scan marks, 32 positions to a
// mask, the words that may hold one (a vector prefilter where the processor has one, else one
// table test per word); a run can hold no more colours than the marks among its words, so the
// marks bound what the runs from each unit of 32 offsets can hold. Only the units whose bound
// beats the list kept so far are looked at closer (their marks checked word by word) and then
// counted in full, with a sliding count. The list fills with the first runs found; as it gets
// better, fewer units are worth counting. The few colours that are everywhere (black in a ROM
// full of zeros, white in one padded with FF), found in a sample of the image, are not marked:
// each adds one to every bound instead of one for each of its words.

namespace {

using namespace scan_internal;

constexpr std::size_t kWords = std::size_t{1} << 15;

TINTARA_INLINE unsigned StoredColour(const std::uint8_t* data, std::size_t p) {
    return data[p] | ((data[p + 1] & 0x7Fu) << 8);
}

// One bit per colour word.
class CWordBits {
public:
    CWordBits() : m_bits(kWords / 64, 0) {}
    void Set(unsigned w) { m_bits[w >> 6] |= std::uint64_t{1} << (w & 63); }
    bool Test(unsigned w) const { return (m_bits[w >> 6] >> (w & 63)) & 1; }
    const std::uint64_t* Data() const { return m_bits.data(); }

private:
    std::vector<std::uint64_t> m_bits;
};

// For every colour word, the query's colours (their indices) it holds.
class CWordColours {
public:
    CWordColours(const std::vector<Bgr555>& colours, int tolerance) : m_first(kWords + 1, 0) {
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < colours.size(); ++k) {
                ForNear(colours[k], tolerance, [&](unsigned w) {
                    if (pass == 0) {
                        ++m_first[w + 1];
                    } else {
                        m_colour[m_fill[w]++] = static_cast<std::uint16_t>(k);
                    }
                });
            }
            if (pass == 0) {
                for (std::size_t w = 0; w < kWords; ++w) {
                    m_first[w + 1] += m_first[w];
                }
                m_colour.resize(m_first[kWords]);
                m_fill.assign(m_first.begin(), m_first.end() - 1);
            }
        }
        m_fill = {};
    }

    // Every word within tolerance of the colour, component by component.
    template <class Visit> static void ForNear(Bgr555 colour, int tolerance, Visit visit) {
        const int t = tolerance;
        const int r = Bgr555Red(colour);
        const int g = Bgr555Green(colour);
        const int b = Bgr555Blue(colour);
        for (int bb = std::max(0, b - t); bb <= std::min(31, b + t); ++bb) {
            for (int gg = std::max(0, g - t); gg <= std::min(31, g + t); ++gg) {
                for (int rr = std::max(0, r - t); rr <= std::min(31, r + t); ++rr) {
                    visit(static_cast<unsigned>((bb << 10) | (gg << 5) | rr));
                }
            }
        }
    }

    const std::uint16_t* Begin(unsigned w) const { return m_colour.data() + m_first[w]; }
    const std::uint16_t* End(unsigned w) const { return m_colour.data() + m_first[w + 1]; }
    bool Any(unsigned w) const { return m_first[w] != m_first[w + 1]; }

private:
    std::vector<std::uint32_t> m_first;
    std::vector<std::uint16_t> m_colour;
    std::vector<std::uint32_t> m_fill;
};

// The vector prefilter: a word may hold a rare colour when both nibbles of its low byte and
// both of its high byte share a bucket with one. Eight buckets: with up to eight colours it is
// exact, with more it lets through the words that mix the nibbles of a bucket's colours, which
// the table test then drops.
struct CNibbleFilter {
    std::array<std::uint8_t, 16> lowLo{};
    std::array<std::uint8_t, 16> lowHi{};
    std::array<std::uint8_t, 16> highLo{};
    std::array<std::uint8_t, 16> highHi{};

    void Add(unsigned colour, int bucket) {
        const auto bit = static_cast<std::uint8_t>(1u << bucket);
        const unsigned low = colour & 0xFF;
        const unsigned high = colour >> 8;
        lowLo[low & 15] |= bit;
        lowHi[low >> 4] |= bit;
        highLo[high & 15] |= bit;
        // The stored top bit is ignored: nibbles 8-15 stand for 0-7.
        highHi[high >> 4] |= bit;
        highHi[(high >> 4) | 8] |= bit;
    }

    bool Passes(const std::uint8_t* data, std::size_t p) const {
        const unsigned low = data[p];
        const unsigned high = data[p + 1];
        return (lowLo[low & 15] & lowHi[low >> 4] & highLo[high & 15] & highHi[high >> 4]) != 0;
    }
};

// The mark scan does a little more work per byte than the searches, and runs further ahead of
// the memory (measured in bench/).
constexpr std::size_t kAheadMarks = 8192;

// Marks come 32 positions to a mask: a unit.
constexpr std::size_t kUnit = 32;
constexpr std::uint32_t kEven = 0x55555555u;

// The marks of positions begin to begin + 31 (those before end): the words that hold a marked
// colour, exactly.
std::uint32_t MarkUnitPortable(const std::uint8_t* data, std::size_t begin, std::size_t end,
                               const CWordBits& marked) {
    const std::uint64_t* bits = marked.Data();
    std::uint32_t mask = 0;
    const std::size_t stop = std::min(end, begin + kUnit);
    for (std::size_t p = begin; p < stop; ++p) {
        const unsigned w = StoredColour(data, p);
        mask |= static_cast<std::uint32_t>((bits[w >> 6] >> (w & 63)) & 1) << (p - begin);
    }
    return mask;
}

// Masks for units of 32 positions from begin on, and how many marks each has at even and at
// odd positions; positions from end on get no mark. Reads bytes up to end, which must lie
// inside the image.
using MarkFn = void (*)(const std::uint8_t* data, std::size_t length, std::size_t begin,
                        std::size_t end, const CWordBits& marked, const CNibbleFilter& filter,
                        std::size_t units, std::uint32_t* masks, std::uint8_t* even,
                        std::uint8_t* odd);

void MarkPortable(const std::uint8_t* data, std::size_t, std::size_t begin, std::size_t end,
                  const CWordBits& marked, const CNibbleFilter&, std::size_t units,
                  std::uint32_t* masks, std::uint8_t* even, std::uint8_t* odd) {
    for (std::size_t u = 0; u < units; ++u) {
        const std::size_t at = begin + kUnit * u;
        masks[u] = at < end ? MarkUnitPortable(data, at, end, marked) : 0;
        even[u] = static_cast<std::uint8_t>(std::popcount(masks[u] & kEven));
        odd[u] = static_cast<std::uint8_t>(std::popcount(masks[u] & ~kEven));
    }
}

#ifdef TINTARA_HAVE_AVX2
#define TINTARA_AVX2_POPCNT __attribute__((target("avx2,popcnt")))

// A table of 16 bytes in both halves, as the byte shuffle looks up each half in its own.
TINTARA_AVX2 inline __m256i BroadcastTable(const std::array<std::uint8_t, 16>& t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The filter 32 words at a time. Four byte shuffles look up the buckets of each byte as a
// word's low and as its high byte; the word at p may hold a marked colour when the low-byte
// buckets of byte p share one with the high-byte buckets of byte p + 1. Its marks are a
// superset of the words holding a marked colour, which is all a bound needs.
TINTARA_AVX2_POPCNT void MarkAvx2(const std::uint8_t* data, std::size_t length, std::size_t begin,
                                  std::size_t end, const CWordBits& marked,
                                  const CNibbleFilter& filter, std::size_t units,
                                  std::uint32_t* masks, std::uint8_t* even, std::uint8_t* odd) {
    const __m256i lowLo = BroadcastTable(filter.lowLo);
    const __m256i lowHi = BroadcastTable(filter.lowHi);
    const __m256i highLo = BroadcastTable(filter.highLo);
    const __m256i highHi = BroadcastTable(filter.highHi);
    const __m256i k0F = _mm256_set1_epi8(0x0F);
    const __m256i k7F = _mm256_set1_epi8(0x7F);
    // The units whose bytes, and the 32 after them, lie inside the image.
    std::size_t vectorUnits = 0;
    if (end >= begin + kUnit && length >= begin + 2 * kUnit) {
        vectorUnits = std::min({units, (end - begin) / kUnit, (length - begin) / kUnit - 1});
    }
#define TINTARA_BUCKETS(p, low, high)                                                              \
    do {                                                                                           \
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));                 \
        const __m256i lo = _mm256_and_si256(a, k0F);                                               \
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(a, 4), k0F);                         \
        low = _mm256_and_si256(_mm256_shuffle_epi8(lowLo, lo), _mm256_shuffle_epi8(lowHi, hi));    \
        high = _mm256_and_si256(_mm256_shuffle_epi8(highLo, lo), _mm256_shuffle_epi8(highHi, hi)); \
    } while (false)
    __m256i low = _mm256_setzero_si256();
    __m256i high = _mm256_setzero_si256();
    if (vectorUnits > 0) {
        TINTARA_BUCKETS(data + begin, low, high);
    }
    // The marks of the unit at `at`, whose buckets are low and high, moving on to the next.
#define TINTARA_UNIT(u)                                                                            \
    do {                                                                                           \
        const std::size_t at = begin + kUnit * (u);                                                \
        __m256i nextLow;                                                                           \
        __m256i nextHigh;                                                                          \
        TINTARA_BUCKETS(data + at + kUnit, nextLow, nextHigh);                                     \
        const __m256i shifted =                                                                    \
            _mm256_alignr_epi8(_mm256_permute2x128_si256(high, nextHigh, 0x21), high, 1);          \
        /* A nonzero byte plus 0x7F sets its top bit. */                                           \
        const auto mask = static_cast<std::uint32_t>(                                              \
            _mm256_movemask_epi8(_mm256_adds_epu8(_mm256_and_si256(low, shifted), k7F)));          \
        low = nextLow;                                                                             \
        high = nextHigh;                                                                           \
        masks[u] = mask;                                                                           \
        even[u] = static_cast<std::uint8_t>(__builtin_popcount(mask & kEven));                     \
        odd[u] = static_cast<std::uint8_t>(__builtin_popcount(mask & ~kEven));                     \
    } while (false)
    // Prefetching asks for bytes inside the image only.
    const std::size_t ahead = length > kAheadMarks + begin
                                  ? std::min(vectorUnits, (length - kAheadMarks - begin) / kUnit)
                                  : 0;
    std::size_t u = 0;
    for (; u + 2 <= ahead; u += 2) {
        TINTARA_PREFETCH(data + begin + kUnit * u + kAheadMarks);
        TINTARA_UNIT(u);
        TINTARA_UNIT(u + 1);
    }
    for (; u < vectorUnits; ++u) {
        TINTARA_UNIT(u);
    }
#undef TINTARA_UNIT
#undef TINTARA_BUCKETS
    for (std::size_t u = vectorUnits; u < units; ++u) {
        const std::size_t at = begin + kUnit * u;
        masks[u] = at < end ? MarkUnitPortable(data, at, end, marked) : 0;
        even[u] = static_cast<std::uint8_t>(__builtin_popcount(masks[u] & kEven));
        odd[u] = static_cast<std::uint8_t>(__builtin_popcount(masks[u] & ~kEven));
    }
}
#endif

struct Candidate {
    std::uint32_t offset;
    std::uint32_t matched;
};

bool Better(const Candidate& a, const Candidate& b) {
    return a.matched != b.matched ? a.matched > b.matched : a.offset < b.offset;
}

class CColourSetScan {
public:
    CColourSetScan(const std::uint8_t* data, std::size_t length, std::vector<Bgr555> colours,
                   const ColourSetQuery& query)
        : m_data(data), m_run(static_cast<std::size_t>(query.run)), m_span(2 * m_run),
          m_lastStart(length - m_span), m_length(length), m_align(query.align),
          m_limit(query.limit), m_colours(std::move(colours)), m_words(m_colours, query.tolerance),
          m_count(m_colours.size(), 0), m_stamp(m_colours.size(), 0),
          m_everywhere(m_colours.size(), 0) {
        Classify();
        ChooseFilter(query.tolerance);
    }

    std::vector<RunCandidate> Run(ScanKernel kernel) {
        MarkFn mark = MarkPortable;
#ifdef TINTARA_HAVE_AVX2
        if (kernel == ScanKernel::Avx2 && ScanKernelAvailable(kernel) && m_bFilter) {
            mark = MarkAvx2;
        }
#else
        (void)kernel;
#endif
        // Runs from the offsets of unit u reach `extra` units further.
        const std::size_t extra = (kUnit - 3 + m_span) / kUnit;
        constexpr std::size_t kChunk = std::size_t{1} << 16; // offsets, a multiple of 32
        constexpr std::size_t kChunkUnits = kChunk / kUnit;
        constexpr std::size_t kCountedTogether = 512;
        std::vector<std::uint32_t> masks(kChunkUnits + extra);
        std::vector<std::uint8_t> even(masks.size());
        std::vector<std::uint8_t> odd(masks.size());
        // Signed, so that the plainest vector instructions take their maximum.
        std::vector<std::int16_t> most(kChunkUnits);
        std::vector<std::int16_t> mostOdd(kChunkUnits);
        std::vector<std::uint8_t> worth(kChunkUnits); // units worth a closer look
        for (std::size_t chunk = 0; chunk <= m_lastStart; chunk += kChunk) {
            const std::size_t end = std::min(chunk + kChunk, m_lastStart + 1);
            const std::size_t units = (end - chunk + kUnit - 1) / kUnit;
            // Words start at offsets up to length - 2.
            mark(m_data, m_length, chunk, std::min(m_length - 1, chunk + kUnit * (units + extra)),
                 m_marked, m_filter, units + extra, masks.data(), even.data(), odd.data());
            // The marks of units u to u + extra, at even and at odd positions: the most any
            // run from unit u can hold.
            std::fill(most.begin(), most.end(), 0);
            std::fill(mostOdd.begin(), mostOdd.end(), 0);
            for (std::size_t k = 0; k <= extra; ++k) {
                for (std::size_t u = 0; u < kChunkUnits; ++u) {
                    most[u] = static_cast<std::int16_t>(most[u] + even[u + k]);
                    mostOdd[u] = static_cast<std::int16_t>(mostOdd[u] + odd[u + k]);
                }
            }
            // Units are skipped by the list as it stood when the chunk began, eight at a time,
            // and then one by one by the list as it stands.
            const auto skipBelow = static_cast<std::int16_t>(SkippedBelow());
            for (std::size_t u = 0; u < kChunkUnits; ++u) {
                most[u] = std::max(most[u], mostOdd[u]);
                worth[u] = most[u] >= skipBelow ? 1 : 0;
            }
            std::size_t ca = 0;
            std::size_t cb = 0;
            for (std::size_t block = 0; block < units; block += 8) {
                std::uint64_t any;
                std::memcpy(&any, worth.data() + block, sizeof any);
                if (any == 0) {
                    continue;
                }
                for (std::size_t u = block; u < std::min(block + 8, units); ++u) {
                    if (most[u] < skipBelow ||
                        (Full() &&
                         (Bound(static_cast<std::uint32_t>(most[u])) <= m_list.front().matched ||
                          Bound(MostInARun(chunk + kUnit * u, masks.data() + u, extra)) <=
                              m_list.front().matched))) {
                        continue;
                    }
                    const std::size_t a = chunk + kUnit * u;
                    const std::size_t b = std::min(a + kUnit, end);
                    // Neighbouring units are counted together, a few at a time, so that the
                    // list's gains soon skip more.
                    if (cb != a || cb - ca >= kCountedTogether) {
                        Count(ca, cb);
                        ca = a;
                    }
                    cb = b;
                }
            }
            Count(ca, cb);
        }
        std::sort(m_list.begin(), m_list.end(), Better);
        std::vector<RunCandidate> out;
        out.reserve(m_list.size());
        for (const Candidate& c : m_list) {
            out.push_back(RunCandidate{c.offset, c.matched});
        }
        return out;
    }

private:
    // Groups whose runs hold fewer marks than this cannot improve the list: none while it is
    // not full.
    std::size_t SkippedBelow() const {
        if (!Full() || m_list.front().matched < m_everywhereCount) {
            return 0;
        }
        return (m_list.front().matched - m_everywhereCount) / m_perMark + 1;
    }

    // The most colours a run can hold whose words hold that many marks.
    std::uint64_t Bound(std::uint32_t marks) const {
        return m_everywhereCount + std::uint64_t{marks} * m_perMark;
    }

    // The most marks one run from the offsets at to at + 31 holds, counting only the words
    // that truly hold a marked colour: masks are those of the unit at `at` and the `extra`
    // after it.
    std::uint32_t MostInARun(std::size_t at, const std::uint32_t* masks, std::size_t extra) {
        m_marks.clear();
        const std::size_t stop = at + kUnit + m_span - 2; // past the last word a run reaches
        for (std::size_t k = 0; k <= extra; ++k) {
            for (std::uint32_t m = masks[k]; m != 0; m &= m - 1) {
                const std::size_t q =
                    at + kUnit * k + static_cast<std::size_t>(std::countr_zero(m));
                if (q < stop && m_marked.Test(Word(q))) {
                    m_marks.push_back(static_cast<std::uint32_t>(q));
                }
            }
        }
        // A run holding any of them holds no more than the run from its first one on.
        std::uint32_t most = 0;
        for (std::size_t i = 0; i < m_marks.size(); ++i) {
            std::uint32_t n = 0;
            for (std::size_t j = i; j < m_marks.size() && m_marks[j] <= m_marks[i] + m_span - 2;
                 ++j) {
                n += (m_marks[j] - m_marks[i]) % 2 == 0 ? 1 : 0;
            }
            most = std::max(most, n);
        }
        return most;
    }

    // Picks the colours that hold more than one word in 64 of a sample of the image, and at
    // least 64 of them: 16 windows of 1024 positions spread over it (all of a small image).
    // The others are marked.
    void Classify() {
        constexpr std::uint32_t kEverywhereSeen = 64;
        constexpr std::size_t kWindows = 16;
        constexpr std::size_t kWindow = 1024;
        std::vector<std::uint32_t> seen(m_colours.size(), 0);
        const std::size_t positions = m_length - 1;
        const bool whole = positions <= kWindows * kWindow;
        std::size_t sampled = 0;
        for (std::size_t s = 0; s < (whole ? 1 : kWindows); ++s) {
            const std::size_t start = whole ? 0 : s * (positions - kWindow) / (kWindows - 1);
            const std::size_t end = whole ? positions : start + kWindow;
            for (std::size_t p = start; p < end; ++p) {
                const unsigned w = StoredColour(m_data, p);
                for (const std::uint16_t* c = m_words.Begin(w); c != m_words.End(w); ++c) {
                    ++seen[*c];
                }
            }
            sampled += end - start;
        }
        for (std::size_t k = 0; k < m_colours.size(); ++k) {
            if (seen[k] >= kEverywhereSeen && std::uint64_t{seen[k]} * 64 > sampled) {
                m_everywhere[k] = 1;
                ++m_everywhereCount;
            }
        }
        // A word within the tolerance of several marked colours is one mark for all of them.
        for (unsigned w = 0; w < kWords; ++w) {
            std::uint32_t holds = 0;
            for (const std::uint16_t* c = m_words.Begin(w); c != m_words.End(w); ++c) {
                holds += m_everywhere[*c] == 0 ? 1 : 0;
            }
            if (holds != 0) {
                m_marked.Set(w);
                m_perMark = std::max(m_perMark, holds);
            }
        }
    }

    // The prefilter is worth it when the marked colours are few and exact and the image's
    // words rarely pass it. Its buckets are chosen on a sample of the image: from one colour
    // a bucket, the two buckets whose merging lets through the fewest more words of the
    // sample are merged until eight are left; the filter is used if it lets through under
    // one word in 32.
    void ChooseFilter(int tolerance) {
        std::vector<std::vector<unsigned>> buckets;
        for (std::size_t k = 0; k < m_colours.size(); ++k) {
            if (m_everywhere[k] == 0) {
                buckets.push_back({m_colours[k]});
            }
        }
        if (tolerance != 0 || buckets.empty() || buckets.size() > 32) {
            return;
        }
        constexpr std::size_t kWindows = 16;
        constexpr std::size_t kWindow = 512;
        const std::size_t positions = m_length - 1;
        const bool whole = positions <= kWindows * kWindow;
        std::vector<std::uint32_t> seen(kWords, 0);
        std::size_t sampled = 0;
        for (std::size_t s = 0; s < (whole ? 1 : kWindows); ++s) {
            const std::size_t start = whole ? 0 : s * (positions - kWindow) / (kWindows - 1);
            const std::size_t end = whole ? positions : start + kWindow;
            for (std::size_t p = start; p < end; ++p) {
                ++seen[StoredColour(m_data, p)];
            }
            sampled += end - start;
        }
        // The sampled words a bucket lets through: every word whose four nibbles each come
        // from one of its colours.
        const auto passing = [&seen](const std::vector<unsigned>& bucket) {
            std::uint32_t nibbles[4] = {};
            for (unsigned c : bucket) {
                for (int n = 0; n < 4; ++n) {
                    nibbles[n] |= 1u << ((c >> (4 * n)) & 15);
                }
            }
            std::int64_t passed = 0;
            for (std::uint32_t n3 = nibbles[3]; n3 != 0; n3 &= n3 - 1) {
                for (std::uint32_t n2 = nibbles[2]; n2 != 0; n2 &= n2 - 1) {
                    for (std::uint32_t n1 = nibbles[1]; n1 != 0; n1 &= n1 - 1) {
                        for (std::uint32_t n0 = nibbles[0]; n0 != 0; n0 &= n0 - 1) {
                            passed += seen[static_cast<unsigned>(std::countr_zero(n3)) << 12 |
                                           static_cast<unsigned>(std::countr_zero(n2)) << 8 |
                                           static_cast<unsigned>(std::countr_zero(n1)) << 4 |
                                           static_cast<unsigned>(std::countr_zero(n0))];
                        }
                    }
                }
            }
            return passed;
        };
        std::vector<std::int64_t> cost;
        for (const auto& bucket : buckets) {
            cost.push_back(passing(bucket));
        }
        while (buckets.size() > 8) {
            std::int64_t best = INT64_MAX;
            std::size_t bi = 0;
            std::size_t bj = 1;
            std::int64_t merged = 0;
            for (std::size_t i = 0; i < buckets.size(); ++i) {
                for (std::size_t j = i + 1; j < buckets.size(); ++j) {
                    std::vector<unsigned> both = buckets[i];
                    both.insert(both.end(), buckets[j].begin(), buckets[j].end());
                    const std::int64_t c = passing(both);
                    if (c - cost[i] - cost[j] < best) {
                        best = c - cost[i] - cost[j];
                        bi = i;
                        bj = j;
                        merged = c;
                    }
                }
            }
            buckets[bi].insert(buckets[bi].end(), buckets[bj].begin(), buckets[bj].end());
            cost[bi] = merged;
            buckets.erase(buckets.begin() + static_cast<std::ptrdiff_t>(bj));
            cost.erase(cost.begin() + static_cast<std::ptrdiff_t>(bj));
        }
        std::int64_t passed = 0;
        for (std::size_t b = 0; b < buckets.size(); ++b) {
            for (unsigned c : buckets[b]) {
                m_filter.Add(c, static_cast<int>(b));
            }
            passed += cost[b];
        }
        m_bFilter = static_cast<std::uint64_t>(passed) * 32 <= sampled;
    }

    unsigned Word(std::size_t p) const {
        return StoredColour(m_data, p);
    }

    void Add(unsigned w) {
        for (const std::uint16_t* c = m_words.Begin(w); c != m_words.End(w); ++c) {
            m_distinct += m_count[*c]++ == 0 ? 1 : 0;
        }
    }
    void Remove(unsigned w) {
        for (const std::uint16_t* c = m_words.Begin(w); c != m_words.End(w); ++c) {
            m_distinct -= --m_count[*c] == 0 ? 1 : 0;
        }
    }

    // The colours the run from p holds, counted on its own.
    std::uint32_t ScoreWindow(std::size_t p) {
        if (++m_serial == 0) {
            std::fill(m_stamp.begin(), m_stamp.end(), 0);
            m_serial = 1;
        }
        std::uint32_t score = 0;
        for (std::size_t i = 0; i < m_run; ++i) {
            const unsigned w = Word(p + 2 * i);
            for (const std::uint16_t* c = m_words.Begin(w); c != m_words.End(w); ++c) {
                if (m_stamp[*c] != m_serial) {
                    m_stamp[*c] = m_serial;
                    ++score;
                }
            }
        }
        return score;
    }

    // The scores of the runs from offsets a to b (b at most one past the last start) into
    // m_scores; -1 where no run may start.
    void ScoreRange(std::size_t a, std::size_t b) {
        m_scores.assign(b - a, -1);
        if (m_align) {
            for (std::size_t p = (a + m_span - 1) / m_span * m_span; p < b; p += m_span) {
                m_scores[p - a] = static_cast<std::int16_t>(ScoreWindow(p));
            }
            return;
        }
        // Runs at even and at odd offsets are two sliding windows over the words.
        for (std::size_t parity = 0; parity < 2; ++parity) {
            const std::size_t p0 = a + ((a & 1) != parity ? 1 : 0);
            if (p0 >= b) {
                continue;
            }
            for (std::size_t i = 0; i < m_run; ++i) {
                Add(Word(p0 + 2 * i));
            }
            m_scores[p0 - a] = static_cast<std::int16_t>(m_distinct);
            std::size_t p = p0 + 2;
            for (; p < b; p += 2) {
                Remove(Word(p - 2));
                Add(Word(p + m_span - 2));
                m_scores[p - a] = static_cast<std::int16_t>(m_distinct);
            }
            for (std::size_t i = 0; i < m_run; ++i) {
                Remove(Word(p - 2 + 2 * i));
            }
        }
    }

    // Counts the runs from offsets ca to cb with their neighbours, and offers each that holds
    // a colour and as many as every run overlapping it.
    void Count(std::size_t ca, std::size_t cb) {
        if (ca >= cb) {
            return;
        }
        const std::size_t reach = m_span - 1; // runs closer than 2N bytes overlap
        const std::size_t ea = ca - std::min(ca, reach);
        const std::size_t eb = std::min(m_lastStart + 1, cb + reach);
        ScoreRange(ea, eb);
        // A falling deque of positions gives the largest score within reach of each one.
        m_deque.resize(eb - ea);
        std::size_t head = 0;
        std::size_t tail = 0;
        std::size_t next = 0;
        const std::size_t n = eb - ea;
        for (std::size_t c = ca - ea; c < cb - ea; ++c) {
            for (; next < n && next <= c + reach; ++next) {
                while (tail > head && m_scores[m_deque[tail - 1]] <= m_scores[next]) {
                    --tail;
                }
                m_deque[tail++] = static_cast<std::uint32_t>(next);
            }
            while (m_deque[head] + reach < c) {
                ++head;
            }
            const std::int32_t s = m_scores[c];
            if (s >= 1 && s >= m_scores[m_deque[head]]) {
                Offer(Candidate{static_cast<std::uint32_t>(ea + c), static_cast<std::uint32_t>(s)});
            }
        }
    }

    // The list is a heap of the best `limit` found so far, its worst on top; offsets come in
    // ascending order, so a later run that holds only as many ranks below.
    bool Full() const {
        return m_list.size() >= m_limit;
    }

    void Offer(const Candidate& c) {
        if (!Full()) {
            m_list.push_back(c);
            std::push_heap(m_list.begin(), m_list.end(), Better);
        } else if (Better(c, m_list.front())) {
            std::pop_heap(m_list.begin(), m_list.end(), Better);
            m_list.back() = c;
            std::push_heap(m_list.begin(), m_list.end(), Better);
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_run;
    std::size_t m_span; // bytes of a run
    std::size_t m_lastStart;
    std::size_t m_length;
    bool m_align;
    std::size_t m_limit;
    std::vector<Bgr555> m_colours;
    CWordColours m_words;

    std::vector<std::uint16_t> m_count; // per colour, in the sliding window
    std::uint32_t m_distinct = 0;
    std::vector<std::uint32_t> m_stamp; // per colour, for ScoreWindow
    std::uint32_t m_serial = 0;

    std::vector<std::uint8_t> m_everywhere; // per colour: not marked
    std::uint32_t m_everywhereCount = 0;
    CWordBits m_marked;          // the words holding a colour that is marked
    std::uint32_t m_perMark = 0; // the most marked colours one word holds
    CNibbleFilter m_filter;
    bool m_bFilter = false;

    std::vector<std::int16_t> m_scores;
    std::vector<std::uint32_t> m_deque;
    std::vector<std::uint32_t> m_marks; // for MostInARun
    std::vector<Candidate> m_list;
};

} // namespace

std::vector<Bgr555> DistinctQueryColours(const ColourSetQuery& query) {
    std::vector<Bgr555> colours(query.colours.size());
    std::transform(query.colours.begin(), query.colours.end(), colours.begin(),
                   [](Bgr555 c) { return static_cast<Bgr555>(c & 0x7FFF); });
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
}

std::uint64_t ColourSetWords(const ColourSetQuery& query) {
    const int t = std::clamp(query.tolerance, 0, kMaxColourSetTolerance);
    std::uint64_t words = 0;
    for (Bgr555 c : DistinctQueryColours(query)) {
        std::uint64_t n = 1;
        for (int v : {int{Bgr555Red(c)}, int{Bgr555Green(c)}, int{Bgr555Blue(c)}}) {
            n *= static_cast<std::uint64_t>(std::min(31, v + t) - std::max(0, v - t) + 1);
        }
        words += n;
    }
    return words;
}

std::vector<RunCandidate> FindColourSetWith(ScanKernel kernel, const std::uint8_t* data,
                                            std::uint32_t length, const ColourSetQuery& query) {
    if (data == nullptr || query.run < kMinColourSetRun || query.run > kMaxColourSetRun ||
        query.tolerance < 0 || query.tolerance > kMaxColourSetTolerance || query.limit == 0 ||
        length < 2 * static_cast<std::uint32_t>(query.run)) {
        return {};
    }
    std::vector<Bgr555> colours = DistinctQueryColours(query);
    if (colours.empty() || ColourSetWords(query) > kMaxColourSetWords) {
        return {};
    }
    CColourSetScan scan(data, length, std::move(colours), query);
    return scan.Run(kernel);
}

SearchStatus FindColourSet(const std::uint8_t* data, std::uint32_t length,
                           const ColourSetQuery& query,
                           std::vector<RunCandidate>& candidates) noexcept {
    return CatchOutOfMemory(
        candidates, [&] { return FindColourSetWith(BestScanKernel(), data, length, query); });
}

SearchStatus FindColourSet(const RomImage& image, const ColourSetQuery& query,
                           std::vector<RunCandidate>& candidates) noexcept {
    return FindColourSet(image.Data(), image.Length(), query, candidates);
}

bool WordNear(Bgr555 word, Bgr555 colour, int tolerance) {
    const auto within = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return within(Bgr555Red(word), Bgr555Red(colour)) &&
           within(Bgr555Green(word), Bgr555Green(colour)) &&
           within(Bgr555Blue(word), Bgr555Blue(colour));
}

std::optional<int> WordOfRun(const std::uint8_t* data, std::uint32_t length, std::uint32_t offset,
                             int run, Bgr555 colour, int tolerance) {
    if (data == nullptr || run <= 0 || std::uint64_t{offset} + 2 * std::uint64_t(run) > length) {
        return std::nullopt;
    }
    for (int i = 0; i < run; ++i) {
        const std::size_t at = offset + 2 * static_cast<std::size_t>(i);
        if (WordNear(static_cast<Bgr555>(StoredColour(data, at)), colour, tolerance)) {
            return i;
        }
    }
    return std::nullopt;
}
