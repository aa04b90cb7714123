// Pieces shared by the colour search and the palette search: the per-instruction-set
// matchers of one stored word over 64 positions, the growth of a hit list, and prefetching.
// Internal to core/; nothing outside it includes this.
#pragma once

#include "core/colour_search.h"
#include "core/simd_target.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace scan_internal {

// Positions handled per group: one bit each in a 64-bit mask.
constexpr std::size_t kGroup = 64;
// Hits are gathered per block in a small buffer that stays in the first-level cache.
constexpr std::size_t kBlock = 4096;
// The scans do little work per byte, so the processor's own prefetching falls behind the
// memory; asking this far ahead keeps enough lines in flight (measured in bench/).
constexpr std::size_t kAheadAnywhere = 2048;
constexpr std::size_t kAheadPalettes = 8192;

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
// The most memory a list of hits may take now (see colour_search.cpp).
std::size_t HitMemoryLimit();

class CHitSink {
public:
    CHitSink(std::size_t maxHits, std::size_t length) : m_maxHits(maxHits), m_length(length) {}

    void Append(const SearchHit* hits, std::size_t count, std::size_t scanned) {
        if (count == 0) {
            return;
        }
        const std::size_t need = m_hits.size() + count;
        if (need > m_hits.capacity()) {
            // A list larger than the memory left would only be filled into swap or the
            // out-of-memory killer: give up as an allocation failure does.
            const std::size_t limit = HitMemoryLimit() / sizeof(SearchHit);
            if (need > limit) {
                throw std::bad_alloc();
            }
            std::size_t predicted = need;
            if (scanned > 0 && scanned < m_length) {
                // need <= length < 2^32, so the product fits in 64 bits.
                predicted =
                    static_cast<std::size_t>(static_cast<std::uint64_t>(need) * m_length / scanned);
                predicted += predicted / 8;
            }
            std::size_t capacity = std::max(predicted, m_hits.capacity() + m_hits.capacity() / 2);
            capacity = std::max(std::min({capacity, m_maxHits, limit}), need);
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

// The word at p as a colour: the stored top bit is ignored.
TINTARA_INLINE unsigned ColourAt(const std::uint8_t* data, std::size_t p) {
    return data[p] | ((data[p + 1] & 0x7Fu) << 8);
}

// The positions i to i + 63 whose word is the target, as a mask; it reads bytes i to i + 64.
// One matcher per instruction set.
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

    // Plain inline, not always_inline: a template body compiled for the default target may
    // call it, and the AVX2 kernels that use it are flattened (TINTARA_FLATTEN) instead.
    TINTARA_AVX2 inline std::uint64_t operator()(const std::uint8_t* data, std::size_t i) const {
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

// Runs a search that may throw for lack of memory, for the callers that must survive a result
// too large for memory: on OutOfMemory, hits is left empty rather than holding a partial list.
// The old list is released first, so that it does not stand in the new one's way.
template <class Search>
SearchStatus CatchOutOfMemory(std::vector<SearchHit>& hits, Search search) noexcept {
    hits.clear();
    hits.shrink_to_fit();
    try {
        hits = search();
    } catch (const std::bad_alloc&) {
        hits = std::vector<SearchHit>();
        return SearchStatus::OutOfMemory;
    } catch (const std::length_error&) {
        hits = std::vector<SearchHit>();
        return SearchStatus::OutOfMemory;
    }
    return SearchStatus::Ok;
}

} // namespace scan_internal
