#include "core/palette_search.h"

#include "core/rom_image.h"
#include "core/scan_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace {

using namespace scan_internal;

constexpr std::size_t kMaxColours = 256;
constexpr int kMaxTolerance = 31;

// Red, green and blue of the 15-bit word each within t of the colour's.
TINTARA_INLINE bool Near(unsigned word, unsigned colour, unsigned t) {
    if (t == 0) {
        return word == colour;
    }
    const auto within = [t](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= t; };
    return within(word & 31, colour & 31) && within((word >> 5) & 31, (colour >> 5) & 31) &&
           within(word >> 10, colour >> 10);
}

// What a scan needs to know of the query, checked and reduced to colour bits.
struct Plan {
    const std::uint16_t* colours;
    std::size_t count;
    unsigned tolerance;
    std::size_t firstChecked; // 1 when colour 0 matches any word
    std::size_t stride;       // 1, 16 or 32
    std::uint64_t alignMask;  // the positions of a group that the alignment allows
    // The colours whose matchers pick the candidates that are then checked in full: the
    // rarest ones in the image, so that few candidates pass.
    std::size_t anchors; // 0-2
    std::array<std::size_t, 2> anchor;
};

TINTARA_INLINE bool Matches(const std::uint8_t* data, std::size_t p, const Plan& plan) {
    for (std::size_t k = plan.firstChecked; k < plan.count; ++k) {
        if (!Near(ColourAt(data, p + 2 * k), plan.colours[k], plan.tolerance)) {
            return false;
        }
    }
    return true;
}

Target TargetOf(std::uint16_t colour) {
    return Target{static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>(colour >> 8)};
}

// The tolerant matchers: positions i to i + 63 whose word is near the colour, as a mask; they
// read bytes i to i + 64, like the exact ones.
struct PortableNearGroup {
    PortableNearGroup(std::uint16_t colour, unsigned t) : m_colour(colour), m_t(t) {}

    TINTARA_INLINE std::uint64_t operator()(const std::uint8_t* data, std::size_t i) const {
        std::uint64_t mask = 0;
        for (std::size_t j = 0; j < kGroup; ++j) {
            mask |= std::uint64_t{Near(ColourAt(data, i + j), m_colour, m_t)} << j;
        }
        return mask;
    }

    unsigned m_colour;
    unsigned m_t;
};

// The vector forms split each position's word into its components byte-wise: red is the low
// byte's bits 0-4, green its bits 5-7 and the high byte's bits 0-1, blue the high byte's bits
// 2-6. The 16-bit shifts carry bits across bytes; the masks drop them.
#ifdef TINTARA_HAVE_SSE2
struct Sse2NearGroup {
    Sse2NearGroup(std::uint16_t colour, unsigned t)
        : m_red(_mm_set1_epi8(static_cast<char>(colour & 31))),
          m_green(_mm_set1_epi8(static_cast<char>((colour >> 5) & 31))),
          m_blue(_mm_set1_epi8(static_cast<char>(colour >> 10))),
          m_t(_mm_set1_epi8(static_cast<char>(t))) {}

    static TINTARA_INLINE __m128i AbsDiff(__m128i a, __m128i b) {
        return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    }

    TINTARA_INLINE std::uint64_t operator()(const std::uint8_t* data, std::size_t i) const {
        const __m128i k1F = _mm_set1_epi8(0x1F);
        const __m128i k07 = _mm_set1_epi8(0x07);
        const __m128i k03 = _mm_set1_epi8(0x03);
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < kGroup / 16; ++k) {
            const std::uint8_t* p = data + i + 16 * k;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i red = _mm_and_si128(a, k1F);
            const __m128i green = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(a, 5), k07),
                                               _mm_slli_epi16(_mm_and_si128(b, k03), 3));
            const __m128i blue = _mm_and_si128(_mm_srli_epi16(b, 2), k1F);
            const __m128i d = _mm_max_epu8(
                _mm_max_epu8(AbsDiff(red, m_red), AbsDiff(green, m_green)), AbsDiff(blue, m_blue));
            const __m128i ok = _mm_cmpeq_epi8(_mm_subs_epu8(d, m_t), _mm_setzero_si128());
            mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(ok))} << (16 * k);
        }
        return mask;
    }

    __m128i m_red;
    __m128i m_green;
    __m128i m_blue;
    __m128i m_t;
};
#endif

#ifdef TINTARA_HAVE_AVX2
struct Avx2NearGroup {
    TINTARA_AVX2 Avx2NearGroup(std::uint16_t colour, unsigned t)
        : m_red(_mm256_set1_epi8(static_cast<char>(colour & 31))),
          m_green(_mm256_set1_epi8(static_cast<char>((colour >> 5) & 31))),
          m_blue(_mm256_set1_epi8(static_cast<char>(colour >> 10))),
          m_t(_mm256_set1_epi8(static_cast<char>(t))) {}

    static TINTARA_AVX2 inline __m256i AbsDiff(__m256i a, __m256i b) {
        return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    }

    TINTARA_AVX2 inline std::uint64_t operator()(const std::uint8_t* data, std::size_t i) const {
        const __m256i k1F = _mm256_set1_epi8(0x1F);
        const __m256i k07 = _mm256_set1_epi8(0x07);
        const __m256i k03 = _mm256_set1_epi8(0x03);
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < kGroup / 32; ++k) {
            const std::uint8_t* p = data + i + 32 * k;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
            const __m256i red = _mm256_and_si256(a, k1F);
            const __m256i green = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(a, 5), k07),
                                                  _mm256_slli_epi16(_mm256_and_si256(b, k03), 3));
            const __m256i blue = _mm256_and_si256(_mm256_srli_epi16(b, 2), k1F);
            const __m256i d =
                _mm256_max_epu8(_mm256_max_epu8(AbsDiff(red, m_red), AbsDiff(green, m_green)),
                                AbsDiff(blue, m_blue));
            const __m256i ok = _mm256_cmpeq_epi8(_mm256_subs_epu8(d, m_t), _mm256_setzero_si256());
            mask |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(ok))} << (32 * k);
        }
        return mask;
    }

    __m256i m_red;
    __m256i m_green;
    __m256i m_blue;
    __m256i m_t;
};
#endif

// Whole groups from begin to end into buf; returns the hit count. The first anchor's mask
// usually rules a group out, so the second is only computed when it does not.
template <class Group>
inline std::size_t ScanGroups(const std::uint8_t* data, std::size_t length, std::size_t begin,
                              std::size_t end, const Plan& plan, const Group& first,
                              const Group& second, SearchHit* buf) {
    const std::size_t at0 = 2 * plan.anchor[0];
    const std::size_t at1 = 2 * plan.anchor[1];
    const bool two = plan.anchors > 1;
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; i += kGroup) {
        PrefetchAhead(data, i, kAheadAnywhere, length);
        std::uint64_t mask = first(data, i + at0) & plan.alignMask;
        if (two && mask != 0) {
            mask &= second(data, i + at1);
        }
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t p = i + static_cast<std::size_t>(std::countr_zero(mask));
            buf[count] = HitAt(data, p);
            count += Matches(data, p, plan) ? 1 : 0;
        }
    }
    return count;
}

template <class ExactGroup, class NearGroup>
inline std::size_t ScanWith(const std::uint8_t* data, std::size_t length, std::size_t begin,
                            std::size_t end, const Plan& plan, SearchHit* buf) {
    const std::uint16_t c0 = plan.colours[plan.anchor[0]];
    const std::uint16_t c1 = plan.colours[plan.anchor[1]];
    if (plan.tolerance == 0) {
        return ScanGroups(data, length, begin, end, plan, ExactGroup(TargetOf(c0)),
                          ExactGroup(TargetOf(c1)), buf);
    }
    return ScanGroups(data, length, begin, end, plan, NearGroup(c0, plan.tolerance),
                      NearGroup(c1, plan.tolerance), buf);
}

// One entry per kernel, flattened so that the shared body runs under its instruction set.
using ScanFn = std::size_t (*)(const std::uint8_t* data, std::size_t length, std::size_t begin,
                               std::size_t end, const Plan& plan, SearchHit* buf);

TINTARA_FLATTEN std::size_t ScanPortable(const std::uint8_t* data, std::size_t length,
                                         std::size_t begin, std::size_t end, const Plan& plan,
                                         SearchHit* buf) {
    return ScanWith<PortableGroup, PortableNearGroup>(data, length, begin, end, plan, buf);
}

#ifdef TINTARA_HAVE_SSE2
TINTARA_FLATTEN std::size_t ScanSse2(const std::uint8_t* data, std::size_t length,
                                     std::size_t begin, std::size_t end, const Plan& plan,
                                     SearchHit* buf) {
    return ScanWith<Sse2Group, Sse2NearGroup>(data, length, begin, end, plan, buf);
}
#endif

#ifdef TINTARA_HAVE_AVX2
TINTARA_AVX2 TINTARA_FLATTEN std::size_t ScanAvx2(const std::uint8_t* data, std::size_t length,
                                                  std::size_t begin, std::size_t end,
                                                  const Plan& plan, SearchHit* buf) {
    return ScanWith<Avx2Group, Avx2NearGroup>(data, length, begin, end, plan, buf);
}
#endif

ScanFn KernelScan(ScanKernel kernel) {
    if (!ScanKernelAvailable(kernel)) {
        kernel = ScanKernel::Portable;
    }
    switch (kernel) {
#ifdef TINTARA_HAVE_AVX2
    case ScanKernel::Avx2:
        return ScanAvx2;
#endif
#ifdef TINTARA_HAVE_SSE2
    case ScanKernel::Sse2:
        return ScanSse2;
#endif
    default:
        return ScanPortable;
    }
}

// Picks the two colours that match the fewest words of a sample of the image: 16 windows of
// 128 positions spread over it (all of a small image). Any choice gives the same hits; a
// common one (black in a ROM full of zeros) only lets more candidates through to the full
// check. At most 16 colours, spread over the query, are tried, to bound the cost.
void ChooseAnchors(const std::uint8_t* data, std::size_t length, Plan& plan) {
    const std::size_t eligible = plan.count - plan.firstChecked;
    plan.anchor = {plan.firstChecked, plan.firstChecked};
    plan.anchors = std::min<std::size_t>(eligible, 2);
    if (eligible <= 1) {
        return;
    }
    constexpr std::size_t kTried = 16;
    constexpr std::size_t kWindows = 16;
    constexpr std::size_t kWindow = 128;
    const std::size_t tried = std::min(eligible, kTried);
    std::array<std::size_t, kTried> index{};
    std::array<std::size_t, kTried> seen{};
    for (std::size_t j = 0; j < tried; ++j) {
        index[j] = plan.firstChecked + j * eligible / tried;
    }
    const std::size_t positions = length - 1; // words that start at 0 to length - 2
    const bool whole = positions <= kWindows * kWindow;
    for (std::size_t w = 0; w < (whole ? 1 : kWindows); ++w) {
        const std::size_t start = whole ? 0 : w * (positions - kWindow) / (kWindows - 1);
        const std::size_t end = whole ? positions : start + kWindow;
        for (std::size_t p = start; p < end; ++p) {
            const unsigned word = ColourAt(data, p);
            for (std::size_t j = 0; j < tried; ++j) {
                seen[j] += Near(word, plan.colours[index[j]], plan.tolerance) ? 1 : 0;
            }
        }
    }
    std::size_t best = 0;
    std::size_t next = 1;
    if (seen[next] < seen[best]) {
        std::swap(best, next);
    }
    for (std::size_t j = 2; j < tried; ++j) {
        if (seen[j] < seen[best]) {
            next = best;
            best = j;
        } else if (seen[j] < seen[next]) {
            next = j;
        }
    }
    plan.anchor = {index[best], index[next]};
}

std::vector<SearchHit> Scan(const std::uint8_t* data, std::size_t length, const Plan& plan,
                            ScanFn scan) {
    const std::size_t positions = length - 2 * plan.count + 1; // offsets 0 to positions - 1
    CHitSink sink((positions - 1) / plan.stride + 1, length);
    SearchHit buf[kBlock];
    if (plan.anchors == 0) {
        // A single colour that matches anything: every allowed offset.
        for (std::size_t p = 0; p < positions;) {
            std::size_t count = 0;
            for (; count < kBlock && p < positions; p += plan.stride) {
                buf[count++] = HitAt(data, p);
            }
            sink.Append(buf, count, std::min(p, length));
        }
        return sink.Take();
    }
    // A group's words all lie inside the image when its last offset is a valid one.
    const std::size_t groupsEnd = positions / kGroup * kGroup;
    for (std::size_t i = 0; i < groupsEnd;) {
        const std::size_t blockEnd = std::min(i + kBlock, groupsEnd);
        sink.Append(buf, scan(data, length, i, blockEnd, plan, buf), blockEnd);
        i = blockEnd;
    }
    std::size_t count = 0;
    for (std::size_t p = groupsEnd; p < positions; ++p) {
        if (p % plan.stride == 0 && Matches(data, p, plan)) {
            buf[count++] = HitAt(data, p);
        }
    }
    sink.Append(buf, count, length);
    return sink.Take();
}

} // namespace

std::vector<SearchHit> FindPaletteWith(ScanKernel kernel, const std::uint8_t* data,
                                       std::uint32_t length, const PaletteQuery& query) {
    const std::size_t count = query.colours.size();
    if (count == 0 || count > kMaxColours || query.tolerance < 0 ||
        query.tolerance > kMaxTolerance || data == nullptr || length < 2 * count) {
        return {};
    }
    std::vector<std::uint16_t> colours(count);
    std::transform(query.colours.begin(), query.colours.end(), colours.begin(),
                   [](Bgr555 c) { return static_cast<std::uint16_t>(c & 0x7FFF); });
    Plan plan{};
    plan.colours = colours.data();
    plan.count = count;
    plan.tolerance = static_cast<unsigned>(query.tolerance);
    plan.firstChecked = query.anyFirst ? 1 : 0;
    switch (query.align) {
    case IndexLimit::None:
        plan.stride = 1;
        plan.alignMask = ~std::uint64_t{0};
        break;
    case IndexLimit::Palette8:
        plan.stride = 16;
        plan.alignMask = 0x0001000100010001u;
        break;
    case IndexLimit::Palette16:
        plan.stride = 32;
        plan.alignMask = 0x0000000100000001u;
        break;
    }
    ChooseAnchors(data, length, plan);
    return Scan(data, length, plan, KernelScan(kernel));
}

SearchStatus FindPalette(const std::uint8_t* data, std::uint32_t length, const PaletteQuery& query,
                         std::vector<SearchHit>& hits) noexcept {
    return CatchOutOfMemory(hits,
                            [&] { return FindPaletteWith(BestScanKernel(), data, length, query); });
}

SearchStatus FindPalette(const RomImage& image, const PaletteQuery& query,
                         std::vector<SearchHit>& hits) noexcept {
    return FindPalette(image.Data(), image.Length(), query, hits);
}
