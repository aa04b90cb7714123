#include "core/colour_search.h"

#include "core/bgr555.h"
#include "core/colour_scan.h"
#include "core/rom_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TINTARA_HAVE_SSE2 1
#endif

// AVX2 is compiled per function and chosen at run time, so one binary runs everywhere.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TINTARA_HAVE_AVX2 1
#define TINTARA_AVX2 __attribute__((target("avx2")))
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TINTARA_INLINE inline __attribute__((always_inline))
#define TINTARA_PREFETCH(p) __builtin_prefetch(p)
#else
#define TINTARA_INLINE inline
#define TINTARA_PREFETCH(p) ((void)(p))
#endif

namespace {

// Positions handled per group: one bit each in a 64-bit mask.
constexpr std::size_t kGroup = 64;
// Hits are gathered per block in a small buffer that stays in the first-level cache.
constexpr std::size_t kBlock = 4096;
// The scans do little work per byte, so the processor's own prefetching falls behind the
// memory; asking this far ahead keeps enough lines in flight (measured in bench/).
constexpr std::size_t kAheadAnywhere = 2048;
constexpr std::size_t kAheadPalettes = 4096;

// Only addresses inside the image are formed.
TINTARA_INLINE void PrefetchAhead(const std::uint8_t* data, std::size_t at, std::size_t ahead,
                                  std::size_t length) {
    if (at + ahead < length) {
        TINTARA_PREFETCH(data + at + ahead);
    }
}

struct Target {
    std::uint8_t low;
    std::uint8_t high; // 0-0x7F; the stored byte's bit 7 is ignored
};

// Owns the growth of the result. A dense image (say all zeros) has a hit at almost every
// byte, a typical one at very few: the capacity is predicted from the density seen so far,
// so that a dense result is allocated about once and a sparse one stays small.
class CHitSink {
public:
    CHitSink(std::size_t maxHits, std::size_t length) : m_maxHits(maxHits), m_length(length) {}

    void Append(const SearchHit* hits, std::size_t count, std::size_t scanned) {
        if (count == 0) {
            return;
        }
        const std::size_t need = m_hits.size() + count;
        if (need > m_hits.capacity()) {
            std::size_t predicted = need;
            if (scanned > 0 && scanned < m_length) {
                // need <= length < 2^32, so the product fits in 64 bits.
                predicted =
                    static_cast<std::size_t>(static_cast<std::uint64_t>(need) * m_length / scanned);
                predicted += predicted / 8;
            }
            std::size_t capacity = std::max(predicted, m_hits.capacity() + m_hits.capacity() / 2);
            capacity = std::max(std::min(capacity, m_maxHits), need);
            m_hits.reserve(capacity);
        }
        m_hits.insert(m_hits.end(), hits, hits + count);
    }

    std::vector<SearchHit> Take() {
        // A prediction that ran far ahead of the real count is handed back.
        if (m_hits.capacity() / 2 > m_hits.size() + kBlock) {
            m_hits.shrink_to_fit();
        }
        return std::move(m_hits);
    }

private:
    std::vector<SearchHit> m_hits;
    std::size_t m_maxHits;
    std::size_t m_length;
};

TINTARA_INLINE SearchHit HitAt(const std::uint8_t* data, std::size_t p) {
    return SearchHit{static_cast<std::uint32_t>(p), data[p], data[p + 1]};
}

TINTARA_INLINE bool IsHit(const std::uint8_t* data, std::size_t p, Target t) {
    return data[p] == t.low && (data[p + 1] & 0x7F) == t.high;
}

// The positions of group i (i to i + 63) as a mask, written by a kernel; it may read
// bytes i to i + 64.
struct PortableGroup {
    static std::uint64_t Load64(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        if constexpr (std::endian::native == std::endian::big) {
            std::uint64_t r = 0;
            for (int k = 0; k < 8; ++k) {
                r = (r << 8) | (v & 0xFF);
                v >>= 8;
            }
            v = r;
        }
        return v;
    }

    explicit PortableGroup(Target t)
        : m_low(0x0101010101010101u * t.low), m_high(0x0101010101010101u * t.high) {}

    TINTARA_INLINE std::uint64_t operator()(const std::uint8_t* data, std::size_t i) const {
        constexpr std::uint64_t k7F = 0x7F7F7F7F7F7F7F7Fu;
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < kGroup / 8; ++k) {
            const std::uint64_t a = Load64(data + i + 8 * k);
            const std::uint64_t b = Load64(data + i + 8 * k + 1);
            const std::uint64_t z = (a ^ m_low) | ((b & k7F) ^ m_high);
            // 0x80 exactly in the bytes of z that are zero (no borrow between bytes).
            const std::uint64_t zero = ~(((z & k7F) + k7F) | z | k7F);
            // Bit 7 of byte j to bit j.
            const std::uint64_t bits = ((zero >> 7) * 0x0102040810204080u) >> 56;
            mask |= bits << (8 * k);
        }
        return mask;
    }

    std::uint64_t m_low;
    std::uint64_t m_high;
};

#ifdef TINTARA_HAVE_SSE2
struct Sse2Group {
    explicit Sse2Group(Target t)
        : m_low(_mm_set1_epi8(static_cast<char>(t.low))),
          m_high(_mm_set1_epi8(static_cast<char>(t.high))), m_7F(_mm_set1_epi8(0x7F)) {}

    TINTARA_INLINE std::uint64_t operator()(const std::uint8_t* data, std::size_t i) const {
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < kGroup / 16; ++k) {
            const std::uint8_t* p = data + i + 16 * k;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(a, m_low),
                                             _mm_cmpeq_epi8(_mm_and_si128(b, m_7F), m_high));
            mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(eq))} << (16 * k);
        }
        return mask;
    }

    __m128i m_low;
    __m128i m_high;
    __m128i m_7F;
};
#endif

#ifdef TINTARA_HAVE_AVX2
struct Avx2Group {
    TINTARA_AVX2 explicit Avx2Group(Target t)
        : m_low(_mm256_set1_epi8(static_cast<char>(t.low))),
          m_high(_mm256_set1_epi8(static_cast<char>(t.high))), m_7F(_mm256_set1_epi8(0x7F)) {}

    TINTARA_AVX2 TINTARA_INLINE std::uint64_t operator()(const std::uint8_t* data,
                                                         std::size_t i) const {
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < kGroup / 32; ++k) {
            const std::uint8_t* p = data + i + 32 * k;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
            const __m256i eq = _mm256_and_si256(
                _mm256_cmpeq_epi8(a, m_low), _mm256_cmpeq_epi8(_mm256_and_si256(b, m_7F), m_high));
            mask |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(eq))} << (32 * k);
        }
        return mask;
    }

    __m256i m_low;
    __m256i m_high;
    __m256i m_7F;
};
#endif

// Adds the hits of group i, given as a mask, to buf.
TINTARA_INLINE std::size_t EmitGroup(const std::uint8_t* data, std::size_t i, std::uint64_t mask,
                                     SearchHit* buf, std::size_t count) {
    for (; mask != 0; mask &= mask - 1) {
        buf[count++] = HitAt(data, i + static_cast<std::size_t>(std::countr_zero(mask)));
    }
    return count;
}

// Each kernel scans whole groups from begin to end into buf and returns the hit count.
// Written out per kernel so that the group code is inlined under its own instruction set.
using ScanGroupsFn = std::size_t (*)(const std::uint8_t* data, std::size_t length,
                                     std::size_t begin, std::size_t end, Target t, SearchHit* buf);

std::size_t ScanGroupsPortable(const std::uint8_t* data, std::size_t length, std::size_t begin,
                               std::size_t end, Target t, SearchHit* buf) {
    const PortableGroup group(t);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; i += kGroup) {
        PrefetchAhead(data, i, kAheadAnywhere, length);
        count = EmitGroup(data, i, group(data, i), buf, count);
    }
    return count;
}

#ifdef TINTARA_HAVE_SSE2
std::size_t ScanGroupsSse2(const std::uint8_t* data, std::size_t length, std::size_t begin,
                           std::size_t end, Target t, SearchHit* buf) {
    const Sse2Group group(t);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; i += kGroup) {
        PrefetchAhead(data, i, kAheadAnywhere, length);
        count = EmitGroup(data, i, group(data, i), buf, count);
    }
    return count;
}
#endif

#ifdef TINTARA_HAVE_AVX2
TINTARA_AVX2 std::size_t ScanGroupsAvx2(const std::uint8_t* data, std::size_t length,
                                        std::size_t begin, std::size_t end, Target t,
                                        SearchHit* buf) {
    const Avx2Group group(t);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; i += kGroup) {
        PrefetchAhead(data, i, kAheadAnywhere, length);
        count = EmitGroup(data, i, group(data, i), buf, count);
    }
    return count;
}
#endif

// Every byte offset. Whole groups go through the kernel a block at a time; the last few
// offsets, whose group would read past the image, are checked one by one.
std::vector<SearchHit> ScanAnywhere(const std::uint8_t* data, std::size_t length, Target t,
                                    ScanGroupsFn scanGroups) {
    CHitSink sink(length - 1, length);
    SearchHit buf[kBlock];
    // Group g reads bytes up to 64g + 64, which must lie inside the image.
    const std::size_t groupsEnd = (length - 1) / kGroup * kGroup;
    for (std::size_t i = 0; i < groupsEnd;) {
        const std::size_t blockEnd = std::min(i + kBlock, groupsEnd);
        sink.Append(buf, scanGroups(data, length, i, blockEnd, t, buf), blockEnd);
        i = blockEnd;
    }
    std::size_t count = 0;
    for (std::size_t p = groupsEnd; p + 1 < length; ++p) {
        if (IsHit(data, p, t)) {
            buf[count++] = HitAt(data, p);
        }
    }
    sink.Append(buf, count, length);
    return sink.Take();
}

// Only offsets first, first + stride, ...: one candidate per palette, checked without
// branches so that a mix of hits and misses costs the same as all misses.
std::vector<SearchHit> ScanPalettes(const std::uint8_t* data, std::size_t length, Target t,
                                    std::size_t first, std::size_t stride) {
    if (first + 1 >= length) {
        return {};
    }
    const std::size_t candidates = (length - 2 - first) / stride + 1;
    CHitSink sink(candidates, length);
    SearchHit buf[kBlock];
    const unsigned word = t.low | (unsigned{t.high} << 8);
    std::size_t p = first;
    for (std::size_t left = candidates; left > 0;) {
        const std::size_t n = std::min(left, kBlock);
        std::size_t count = 0;
        for (std::size_t k = 0; k < n; ++k, p += stride) {
            PrefetchAhead(data, p, kAheadPalettes, length);
            const std::uint8_t low = data[p];
            const std::uint8_t high = data[p + 1];
            buf[count] = SearchHit{static_cast<std::uint32_t>(p), low, high};
            count += ((low | ((high & 0x7Fu) << 8)) == word) ? 1 : 0;
        }
        left -= n;
        sink.Append(buf, count, std::min(p, length));
    }
    return sink.Take();
}

} // namespace

bool ScanKernelAvailable(ScanKernel kernel) {
    switch (kernel) {
    case ScanKernel::Portable:
        return true;
    case ScanKernel::Sse2:
#ifdef TINTARA_HAVE_SSE2
        return true;
#else
        return false;
#endif
    case ScanKernel::Avx2:
#ifdef TINTARA_HAVE_AVX2
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

ScanKernel BestScanKernel() {
    static const ScanKernel best = ScanKernelAvailable(ScanKernel::Avx2)   ? ScanKernel::Avx2
                                   : ScanKernelAvailable(ScanKernel::Sse2) ? ScanKernel::Sse2
                                                                           : ScanKernel::Portable;
    return best;
}

const char* ScanKernelName(ScanKernel kernel) {
    switch (kernel) {
    case ScanKernel::Portable:
        return "portable";
    case ScanKernel::Sse2:
        return "sse2";
    case ScanKernel::Avx2:
        return "avx2";
    }
    return "?";
}

std::uint16_t MakeSearchWord(const SearchQuery& query) {
    std::int32_t red = query.red;
    std::int32_t green = query.green;
    std::int32_t blue = query.blue;
    if (query.autoconvert) {
        // Truncates toward zero: -9 gives -1, whose low byte then spills like any other.
        red /= 8;
        green /= 8;
        blue /= 8;
    }
    return MakeBgr555(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                      static_cast<std::uint8_t>(blue), false);
}

std::vector<SearchHit> FindMatchesWith(ScanKernel kernel, const std::uint8_t* data,
                                       std::uint32_t length, const SearchQuery& query) {
    const std::uint16_t word = MakeSearchWord(query);
    const Target t{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    // A sought top bit can never equal a stored byte with its top bit ignored.
    if (length < 2 || data == nullptr || t.high > 0x7F) {
        return {};
    }
    switch (query.limit) {
    case IndexLimit::Palette8:
    case IndexLimit::Palette16: {
        const std::int32_t colours = query.limit == IndexLimit::Palette8 ? 8 : 16;
        // Outside its palette the index matches no offset at all.
        if (query.index < 0 || query.index >= colours) {
            return {};
        }
        return ScanPalettes(data, length, t, 2 * static_cast<std::size_t>(query.index),
                            2 * static_cast<std::size_t>(colours));
    }
    case IndexLimit::None:
        break;
    }
    if (!ScanKernelAvailable(kernel)) {
        kernel = ScanKernel::Portable;
    }
    switch (kernel) {
#ifdef TINTARA_HAVE_AVX2
    case ScanKernel::Avx2:
        return ScanAnywhere(data, length, t, ScanGroupsAvx2);
#endif
#ifdef TINTARA_HAVE_SSE2
    case ScanKernel::Sse2:
        return ScanAnywhere(data, length, t, ScanGroupsSse2);
#endif
    default:
        return ScanAnywhere(data, length, t, ScanGroupsPortable);
    }
}

std::vector<SearchHit> FindMatches(const std::uint8_t* data, std::uint32_t length,
                                   const SearchQuery& query) {
    return FindMatchesWith(BestScanKernel(), data, length, query);
}

std::vector<SearchHit> FindMatches(const RomImage& image, const SearchQuery& query) {
    return FindMatches(image.Data(), image.Length(), query);
}

SearchStatus FindMatches(const std::uint8_t* data, std::uint32_t length, const SearchQuery& query,
                         std::vector<SearchHit>& hits) noexcept {
    hits.clear();
    hits.shrink_to_fit();
    try {
        hits = FindMatches(data, length, query);
    } catch (const std::bad_alloc&) {
        hits = std::vector<SearchHit>();
        return SearchStatus::OutOfMemory;
    } catch (const std::length_error&) {
        hits = std::vector<SearchHit>();
        return SearchStatus::OutOfMemory;
    }
    return SearchStatus::Ok;
}

SearchStatus FindMatches(const RomImage& image, const SearchQuery& query,
                         std::vector<SearchHit>& hits) noexcept {
    return FindMatches(image.Data(), image.Length(), query, hits);
}

namespace {

// "00" to "FF": two digits per table look-up, as a row is formatted for every hit.
struct CHexPairs {
    constexpr CHexPairs() {
        constexpr char kDigits[] = "0123456789ABCDEF";
        for (int v = 0; v < 256; ++v) {
            text[2 * v] = kDigits[v >> 4];
            text[2 * v + 1] = kDigits[v & 0xF];
        }
    }
    char text[512] = {};
};
constexpr CHexPairs kHexPairs;

TINTARA_INLINE char* PutHexPair(char* out, unsigned byte) {
    std::memcpy(out, kHexPairs.text + 2 * (byte & 0xFF), 2);
    return out + 2;
}

// The longest row, eight offset digits, and its terminating zero.
constexpr std::size_t kMaxRow = 15;

} // namespace

std::size_t FormatHitRow(const SearchHit& hit, char* buf, std::size_t size) {
    char text[kMaxRow];
    char* const start = size >= kMaxRow ? buf : text;
    char* out = start;
    // At least six offset digits, more when the offset needs them.
    const std::uint32_t offset = hit.offset;
    if (offset >> 24 != 0) {
        if (offset >> 28 != 0) {
            *out++ = kHexPairs.text[2 * (offset >> 28) + 1];
        }
        *out++ = kHexPairs.text[2 * ((offset >> 24) & 0xF) + 1];
    }
    out = PutHexPair(out, offset >> 16);
    out = PutHexPair(out, offset >> 8);
    out = PutHexPair(out, offset);
    *out++ = ':';
    *out++ = ' ';
    out = PutHexPair(out, hit.high);
    out = PutHexPair(out, hit.low);
    const auto n = static_cast<std::size_t>(out - start);
    if (start == buf) {
        buf[n] = '\0';
        return n;
    }
    if (size == 0) {
        return 0;
    }
    const std::size_t copied = std::min(n, size - 1);
    std::memcpy(buf, text, copied);
    buf[copied] = '\0';
    return copied;
}

std::string FormatHitRow(const SearchHit& hit) {
    char buf[24];
    const std::size_t n = FormatHitRow(hit, buf, sizeof buf);
    return std::string(buf, n);
}

std::string FormatMatchCount(std::size_t count) {
    return std::to_string(count) + " matches";
}
