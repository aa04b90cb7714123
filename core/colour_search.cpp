#include "core/colour_search.h"

#include "core/bgr555.h"
#include "core/colour_scan.h"
#include "core/rom_image.h"
#include "core/scan_internal.h"
#include "core/sys_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace scan_internal;

std::size_t& HitMemoryLimitOverride() {
    static std::size_t limit = 0;
    return limit;
}

// The most memory a list of hits may take now: three quarters of what the system has
// available (or of its physical memory where it does not say), leaving room for the
// rest of the desktop; or the cap a test set.
} // namespace

std::size_t scan_internal::HitMemoryLimit() {
    if (HitMemoryLimitOverride() != 0) {
        return HitMemoryLimitOverride();
    }
    std::uint64_t bytes = sysio::AvailableMemory();
    if (bytes == 0) {
        return SIZE_MAX;
    }
    bytes = bytes / 4 * 3;
    return bytes > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(bytes);
}

namespace {

TINTARA_INLINE bool IsHit(const std::uint8_t* data, std::size_t p, Target t) {
    return data[p] == t.low && (data[p + 1] & 0x7F) == t.high;
}

// Adds the hits of group i, given as a mask, to buf.
TINTARA_INLINE std::size_t EmitGroup(const std::uint8_t* data, std::size_t i, std::uint64_t mask,
                                     SearchHit* buf, std::size_t count) {
    for (; mask != 0; mask &= mask - 1) {
        buf[count++] = HitAt(data, i + static_cast<std::size_t>(std::countr_zero(mask)));
    }
    return count;
}

// Each kernel scans whole groups from begin to end into buf and returns the hit count.
using ScanGroupsFn = std::size_t (*)(const std::uint8_t* data, std::size_t length,
                                     std::size_t begin, std::size_t end, Target t, SearchHit* buf);

// The loop every kernel runs; each kernel below instantiates it inside its own function,
// so that the group code is inlined under that kernel's instruction set.
template <class Group>
TINTARA_INLINE std::size_t ScanGroupsWith(const std::uint8_t* data, std::size_t length,
                                          std::size_t begin, std::size_t end, Target t,
                                          SearchHit* buf) {
    const Group group(t);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; i += kGroup) {
        PrefetchAhead(data, i, kAheadAnywhere, length);
        count = EmitGroup(data, i, group(data, i), buf, count);
    }
    return count;
}

std::size_t ScanGroupsPortable(const std::uint8_t* data, std::size_t length, std::size_t begin,
                               std::size_t end, Target t, SearchHit* buf) {
    return ScanGroupsWith<PortableGroup>(data, length, begin, end, t, buf);
}

#ifdef TINTARA_HAVE_SSE2
std::size_t ScanGroupsSse2(const std::uint8_t* data, std::size_t length, std::size_t begin,
                           std::size_t end, Target t, SearchHit* buf) {
    return ScanGroupsWith<Sse2Group>(data, length, begin, end, t, buf);
}
#endif

#ifdef TINTARA_HAVE_AVX2
TINTARA_AVX2 TINTARA_FLATTEN std::size_t ScanGroupsAvx2(const std::uint8_t* data,
                                                        std::size_t length, std::size_t begin,
                                                        std::size_t end, Target t, SearchHit* buf) {
    return ScanGroupsWith<Avx2Group>(data, length, begin, end, t, buf);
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

// The word at p, low byte first, in one load.
TINTARA_INLINE unsigned WordAt(const std::uint8_t* data, std::size_t p) {
    std::uint16_t w;
    std::memcpy(&w, data + p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        w = static_cast<std::uint16_t>((w >> 8) | (w << 8));
    }
    return w;
}

// Writes the hit at p of the word WordAt read there, in one store.
TINTARA_INLINE void StoreHit(SearchHit* to, std::size_t p, unsigned word) {
    static_assert(sizeof(SearchHit) == 8 && offsetof(SearchHit, low) == 4 &&
                  offsetof(SearchHit, high) == 5);
    std::uint64_t v;
    if constexpr (std::endian::native == std::endian::little) {
        v = (std::uint64_t{word} << 32) | static_cast<std::uint32_t>(p);
    } else {
        v = (std::uint64_t{static_cast<std::uint32_t>(p)} << 32) |
            (std::uint64_t{word & 0xFF} << 24) | (std::uint64_t{word >> 8} << 16);
    }
    std::memcpy(to, &v, sizeof v);
}

// The palette scans look at one candidate per palette, first, first + stride, ... (stride 16
// or 32, first below it), over whole spans of kPaletteSpan bytes from begin to end, into buf;
// they return the hit count. A span reads no byte past its end.
constexpr std::size_t kPaletteSpan = 128;
using ScanPalettesFn = std::size_t (*)(const std::uint8_t* data, std::size_t length,
                                       std::size_t begin, std::size_t end, std::size_t first,
                                       std::size_t stride, unsigned word, SearchHit* buf);

// Every candidate is written to buf and counted only when it matches, so that a mix of hits
// and misses costs the same as all misses (a branch per candidate would mispredict on such a
// mix).
template <std::size_t kStride>
TINTARA_INLINE std::size_t ScanPaletteSpans(const std::uint8_t* data, std::size_t length,
                                            std::size_t begin, std::size_t end, std::size_t first,
                                            unsigned word, SearchHit* buf) {
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; i += kGroup) {
        PrefetchAhead(data, i, kAheadPalettes, length);
        for (std::size_t k = 0; k < kGroup / kStride; ++k) {
            const std::size_t p = i + first + k * kStride;
            const unsigned stored = WordAt(data, p);
            StoreHit(buf + count, p, stored);
            count += (stored & 0x7FFF) == word ? 1 : 0;
        }
    }
    return count;
}

std::size_t ScanPalettesPortable(const std::uint8_t* data, std::size_t length, std::size_t begin,
                                 std::size_t end, std::size_t first, std::size_t stride,
                                 unsigned word, SearchHit* buf) {
    return stride == 16 ? ScanPaletteSpans<16>(data, length, begin, end, first, word, buf)
                        : ScanPaletteSpans<32>(data, length, begin, end, first, word, buf);
}

#ifdef TINTARA_HAVE_AVX2
// For each mask of four matching candidates, the 32-bit lanes that bring their hits (two
// lanes each) to the front in offset order, and how many there are. slot[q] is the candidate
// that hit q of the vector holds.
struct CHitPacker {
    std::int32_t lanes[16][8];
    int count[16];
};

constexpr CHitPacker MakeHitPacker(const int (&slot)[4]) {
    CHitPacker packer{};
    for (int mask = 0; mask < 16; ++mask) {
        int n = 0;
        for (int candidate = 0; candidate < 4; ++candidate) {
            for (int q = 0; q < 4; ++q) {
                if (slot[q] == candidate && ((mask >> q) & 1) != 0) {
                    packer.lanes[mask][2 * n] = 2 * q;
                    packer.lanes[mask][2 * n + 1] = 2 * q + 1;
                    ++n;
                }
            }
        }
        packer.count[mask] = n;
    }
    return packer;
}

constexpr int kSlotsInOrder[4] = {0, 1, 2, 3};
constexpr int kSlotsByHalf[4] = {0, 2, 1, 3};
constexpr CHitPacker kPackInOrder = MakeHitPacker(kSlotsInOrder);
constexpr CHitPacker kPackByHalf = MakeHitPacker(kSlotsByHalf);

// Four candidates become four hits in one vector, built in place: byte shuffles have moved
// each candidate word into the upper half of a 64-bit hit; the offsets are added, one compare
// finds the matches, and a lane permutation packs them to the front for a single store.
// Building hits this way takes far fewer instructions than one candidate at a time, and
// instructions are what this scan costs once the memory is prefetched.
TINTARA_AVX2 inline std::size_t PackHits(__m256i hits, __m256i offsets, __m256i wordMask,
                                         __m256i target, const CHitPacker& packer, SearchHit* buf,
                                         std::size_t count) {
    const int mask = _mm256_movemask_pd(
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(hits, wordMask), target)));
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(packer.lanes[mask]));
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_or_si256(hits, offsets), lanes);
    // Four hits are stored whatever the count: buf has room past any count a block reaches.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + count), packed);
    return count + static_cast<std::size_t>(packer.count[mask]);
}

TINTARA_AVX2 TINTARA_FLATTEN std::size_t
ScanPalettesAvx2(const std::uint8_t* data, std::size_t length, std::size_t begin, std::size_t end,
                 std::size_t first, std::size_t stride, unsigned word, SearchHit* buf) {
    // The candidate's place in its 16 bytes: the same in every 16 for stride 16, and in one
    // half of every 32 for stride 32. The shuffles move it into the word of the first or the
    // second hit of those 16 bytes and clear the rest.
    const auto at = static_cast<std::int8_t>(first & 15);
    alignas(32) std::int8_t toFirst[32];
    alignas(32) std::int8_t toSecond[32];
    std::memset(toFirst, 0x80, sizeof toFirst);
    std::memset(toSecond, 0x80, sizeof toSecond);
    for (int half = 0; half < 32; half += 16) {
        toFirst[half + 4] = at;
        toFirst[half + 5] = static_cast<std::int8_t>(at + 1);
        toSecond[half + 12] = at;
        toSecond[half + 13] = static_cast<std::int8_t>(at + 1);
    }
    const __m256i shuffleFirst = _mm256_load_si256(reinterpret_cast<const __m256i*>(toFirst));
    const __m256i shuffleSecond = _mm256_load_si256(reinterpret_cast<const __m256i*>(toSecond));
    const __m256i wordMask = _mm256_set1_epi64x(std::int64_t{0x7FFF} << 32);
    const __m256i target = _mm256_set1_epi64x(static_cast<std::int64_t>(word) << 32);
    const auto load = [data](std::size_t p) TINTARA_AVX2 {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p));
    };
    const auto f = static_cast<std::int64_t>(first + begin);
    std::size_t count = 0;
    if (stride == 16) {
        // Bytes i to i + 63 hold four candidates, one per 16 bytes: those of i to i + 31 go to
        // the first hit of each vector half, those of i + 32 to i + 63 to the second.
        const __m256i step = _mm256_set1_epi64x(static_cast<std::int64_t>(kGroup));
        __m256i offsets = _mm256_setr_epi64x(f, f + 32, f + 16, f + 48);
        for (std::size_t i = begin; i < end; i += kGroup) {
            PrefetchAhead(data, i, kAheadPalettes, length);
            const __m256i hits = _mm256_or_si256(_mm256_shuffle_epi8(load(i), shuffleFirst),
                                                 _mm256_shuffle_epi8(load(i + 32), shuffleSecond));
            count = PackHits(hits, offsets, wordMask, target, kPackByHalf, buf, count);
            offsets = _mm256_add_epi64(offsets, step);
        }
        return count;
    }
    // Bytes i to i + 127 hold four candidates, one per 32 bytes and all in the same half of
    // their 32: two pairs are built as above, and those halves put together.
    const __m256i step = _mm256_set1_epi64x(static_cast<std::int64_t>(kPaletteSpan));
    __m256i offsets = _mm256_setr_epi64x(f, f + 32, f + 64, f + 96);
    const bool upper = first >= 16;
    for (std::size_t i = begin; i < end; i += kPaletteSpan) {
        PrefetchAhead(data, i, kAheadPalettes, length);
        PrefetchAhead(data, i + kGroup, kAheadPalettes, length);
        const __m256i ab = _mm256_or_si256(_mm256_shuffle_epi8(load(i), shuffleFirst),
                                           _mm256_shuffle_epi8(load(i + 32), shuffleSecond));
        const __m256i cd = _mm256_or_si256(_mm256_shuffle_epi8(load(i + 64), shuffleFirst),
                                           _mm256_shuffle_epi8(load(i + 96), shuffleSecond));
        const __m256i hits = upper ? _mm256_permute2x128_si256(ab, cd, 0x31)
                                   : _mm256_permute2x128_si256(ab, cd, 0x20);
        count = PackHits(hits, offsets, wordMask, target, kPackInOrder, buf, count);
        offsets = _mm256_add_epi64(offsets, step);
    }
    return count;
}
#endif

// Only offsets first, first + stride, ...: one candidate per palette. Whole spans go through
// the kernel a block at a time; the last few offsets are checked one by one.
std::vector<SearchHit> ScanPalettes(const std::uint8_t* data, std::size_t length, Target t,
                                    std::size_t first, std::size_t stride,
                                    ScanPalettesFn scanSpans) {
    if (first + 1 >= length) {
        return {};
    }
    CHitSink sink((length - 2 - first) / stride + 1, length);
    // A block holds at most kBlock / 16 hits; the rest is room for the vector stores.
    SearchHit buf[kBlock];
    const unsigned word = t.low | (unsigned{t.high} << 8);
    const std::size_t spansEnd = length / kPaletteSpan * kPaletteSpan;
    for (std::size_t i = 0; i < spansEnd;) {
        const std::size_t blockEnd = std::min(i + kBlock, spansEnd);
        sink.Append(buf, scanSpans(data, length, i, blockEnd, first, stride, word, buf), blockEnd);
        i = blockEnd;
    }
    std::size_t count = 0;
    for (std::size_t p = spansEnd + first; p + 1 < length; p += stride) {
        if (IsHit(data, p, t)) {
            buf[count++] = HitAt(data, p);
        }
    }
    sink.Append(buf, count, length);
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
        return CpuHasAvx2();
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

std::size_t SetHitMemoryLimit(std::size_t bytes) {
    const std::size_t old = HitMemoryLimitOverride();
    HitMemoryLimitOverride() = bytes;
    return old;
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
    if (!ScanKernelAvailable(kernel)) {
        kernel = ScanKernel::Portable;
    }
    switch (query.limit) {
    case IndexLimit::Palette8:
    case IndexLimit::Palette16: {
        const std::int32_t colours = query.limit == IndexLimit::Palette8 ? 8 : 16;
        // Outside its palette the index matches no offset at all.
        if (query.index < 0 || query.index >= colours) {
            return {};
        }
        ScanPalettesFn scanSpans = ScanPalettesPortable;
#ifdef TINTARA_HAVE_AVX2
        if (kernel == ScanKernel::Avx2) {
            scanSpans = ScanPalettesAvx2;
        }
#endif
        return ScanPalettes(data, length, t, 2 * static_cast<std::size_t>(query.index),
                            2 * static_cast<std::size_t>(colours), scanSpans);
    }
    case IndexLimit::None:
        break;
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
    return CatchOutOfMemory(hits, [&] { return FindMatches(data, length, query); });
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
