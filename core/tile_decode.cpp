#include "core/tile_decode.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

TileKernel BestTileKernel() {
    return TileKernelAvailable(TileKernel::Avx2) ? TileKernel::Avx2 : TileKernel::Portable;
}

std::atomic<TileKernel>& ChosenTileKernel() {
    static std::atomic<TileKernel> kernel{BestTileKernel()};
    return kernel;
}

} // namespace

bool TileKernelAvailable(TileKernel kernel) {
    switch (kernel) {
    case TileKernel::Portable:
        return true;
    case TileKernel::Avx2:
        return CpuHasAvx2();
    }
    return false;
}

const char* TileKernelName(TileKernel kernel) {
    switch (kernel) {
    case TileKernel::Portable:
        return "portable";
    case TileKernel::Avx2:
        return "avx2";
    }
    return "?";
}

TileKernel CurrentTileKernel() {
    return ChosenTileKernel().load(std::memory_order_relaxed);
}

TileKernel SetTileKernel(TileKernel kernel) {
    if (!TileKernelAvailable(kernel)) {
        kernel = TileKernel::Portable;
    }
    return ChosenTileKernel().exchange(kernel, std::memory_order_relaxed);
}

#ifdef TINTARA_HAVE_AVX2
namespace {

// The decoders work on four tiles side by side, so that each row of the four is one 32-byte
// store, and they arrange the tiles' rows before decoding them, so that decoding leaves those
// rows in place. Tiles are given one pointer each, which lets the last one to three tiles of
// a strip go through the same code.

// Each tile's eight 32-bit row words, [rows 0-3 | rows 4-7], to four vectors of rows r and
// r + 1 of the four tiles, r = 0, 2, 4, 6:
// [t0 r, t1 r, t0 r+1, t1 r+1 | t2 r, t3 r, t2 r+1, t3 r+1].
struct CRowPairs {
    __m256i rows[4];
};

TINTARA_AVX2 inline CRowPairs PairRows(__m256i t0, __m256i t1, __m256i t2, __m256i t3) {
    const __m256i low01 = _mm256_unpacklo_epi32(t0, t1);  // t0 r, t1 r, t0 r+1, t1 r+1: r = 0 | 4
    const __m256i high01 = _mm256_unpackhi_epi32(t0, t1); // the same for r = 2 | 6
    const __m256i low23 = _mm256_unpacklo_epi32(t2, t3);
    const __m256i high23 = _mm256_unpackhi_epi32(t2, t3);
    return {{_mm256_permute2x128_si256(low01, low23, 0x20),
             _mm256_permute2x128_si256(high01, high23, 0x20),
             _mm256_permute2x128_si256(low01, low23, 0x31),
             _mm256_permute2x128_si256(high01, high23, 0x31)}};
}

// Rows r and r + 1 of the four tiles, 32 bytes each, from their pixels 0-3 (left) and 4-7
// (right) laid out as CRowPairs lays out rows.
TINTARA_AVX2 inline void StoreHalves(std::uint8_t* out, std::ptrdiff_t stride, int r, __m256i left,
                                     __m256i right) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + r * stride),
                        _mm256_unpacklo_epi32(left, right));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (r + 1) * stride),
                        _mm256_unpackhi_epi32(left, right));
}

// The planar formats as one bit transposition. Each 32-bit lane holds one row's bytes of four
// planes, plane 3 in the low byte: read as a 4x8 bit matrix (bytes the rows, bits the
// columns), it is two 4x4 squares side by side, and mirroring each square across its
// anti-diagonal gathers every pixel's four bits into a nibble. Afterwards byte k of the lane
// holds pixel k in its high nibble and pixel 4 + k in its low one.
TINTARA_AVX2 inline __m256i PlanesToNibbles(__m256i v) {
    // Swap the squares' 2x2 blocks across the anti-diagonal, then the bits inside the blocks.
    __m256i t = _mm256_and_si256(_mm256_xor_si256(v, _mm256_srli_epi32(v, 18)),
                                 _mm256_set1_epi32(0x00003333));
    v = _mm256_xor_si256(v, _mm256_xor_si256(t, _mm256_slli_epi32(t, 18)));
    t = _mm256_and_si256(_mm256_xor_si256(v, _mm256_srli_epi32(v, 9)),
                         _mm256_set1_epi32(0x00550055));
    return _mm256_xor_si256(v, _mm256_xor_si256(t, _mm256_slli_epi32(t, 9)));
}

// The row words of planes 0-3 from 32 bytes laid out as snes4 lays them: planes 0 and 1 of
// rows 0-7 interleaved, then planes 2 and 3.
TINTARA_AVX2 inline __m256i FourPlaneRows(const std::uint8_t* t) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    // Rows 0-3 of both plane pairs to the low half, rows 4-7 to the high one.
    const __m256i halves = _mm256_permute4x64_epi64(raw, 0xD8);
    const __m256i rows = _mm256_setr_epi8(9, 8, 1, 0, 11, 10, 3, 2, 13, 12, 5, 4, 15, 14, 7, 6, //
                                          9, 8, 1, 0, 11, 10, 3, 2, 13, 12, 5, 4, 15, 14, 7, 6);
    return _mm256_shuffle_epi8(halves, rows);
}

// The row words of snes2: planes 0 and 1 in the two high bytes, planes 2 and 3 zero.
TINTARA_AVX2 inline __m256i TwoPlaneRows(const std::uint8_t* t) {
    constexpr char z = -128;
    const __m256i rows = _mm256_setr_epi8(z, z, 1, 0, z, z, 3, 2, z, z, 5, 4, z, z, 7, 6, //
                                          z, z, 9, 8, z, z, 11, 10, z, z, 13, 12, z, z, 15, 14);
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(raw), rows);
}

TINTARA_AVX2 inline __m256i LoadRows(const std::uint8_t* t) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
}

// Four tiles of one to four planes, given the row words of each.
template <__m256i (*kRowWords)(const std::uint8_t*)> struct CNibbleFormat {
    TINTARA_AVX2 static void Four(const std::uint8_t* const* t, std::uint8_t* out,
                                  std::ptrdiff_t stride) {
        const CRowPairs pairs =
            PairRows(kRowWords(t[0]), kRowWords(t[1]), kRowWords(t[2]), kRowWords(t[3]));
        const __m256i low = _mm256_set1_epi8(0x0F);
        for (int k = 0; k < 4; ++k) {
            const __m256i v = PlanesToNibbles(pairs.rows[k]);
            StoreHalves(out, stride, 2 * k, _mm256_and_si256(_mm256_srli_epi32(v, 4), low),
                        _mm256_and_si256(v, low));
        }
    }
};

struct CSnes8 {
    TINTARA_AVX2 static void Four(const std::uint8_t* const* t, std::uint8_t* out,
                                  std::ptrdiff_t stride) {
        // Planes 0-3 give each pixel's low nibble, planes 4-7 (the next 32 bytes, laid out
        // alike) its high one.
        const CRowPairs a = PairRows(FourPlaneRows(t[0]), FourPlaneRows(t[1]), FourPlaneRows(t[2]),
                                     FourPlaneRows(t[3]));
        const CRowPairs b = PairRows(FourPlaneRows(t[0] + 32), FourPlaneRows(t[1] + 32),
                                     FourPlaneRows(t[2] + 32), FourPlaneRows(t[3] + 32));
        const __m256i low = _mm256_set1_epi8(0x0F);
        const __m256i high = _mm256_set1_epi8(static_cast<char>(0xF0));
        for (int k = 0; k < 4; ++k) {
            const __m256i x = PlanesToNibbles(a.rows[k]);
            const __m256i y = PlanesToNibbles(b.rows[k]);
            StoreHalves(out, stride, 2 * k,
                        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 4), low),
                                        _mm256_and_si256(y, high)),
                        _mm256_or_si256(_mm256_and_si256(x, low),
                                        _mm256_and_si256(_mm256_slli_epi32(y, 4), high)));
        }
    }
};

struct CGba4 {
    TINTARA_AVX2 static void Four(const std::uint8_t* const* t, std::uint8_t* out,
                                  std::ptrdiff_t stride) {
        // Four bytes a row, the low nibble the left pixel of its pair.
        const CRowPairs pairs =
            PairRows(LoadRows(t[0]), LoadRows(t[1]), LoadRows(t[2]), LoadRows(t[3]));
        const __m256i low = _mm256_set1_epi8(0x0F);
        for (int k = 0; k < 4; ++k) {
            const __m256i left = _mm256_and_si256(pairs.rows[k], low);
            const __m256i right = _mm256_and_si256(_mm256_srli_epi16(pairs.rows[k], 4), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * k * stride),
                                _mm256_unpacklo_epi8(left, right));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (2 * k + 1) * stride),
                                _mm256_unpackhi_epi8(left, right));
        }
    }
};

// The loop of every decoder. The last one to three tiles are decoded as four (the last one
// repeated) into a small sheet of their own, and their pixels copied out.
template <class Format, std::size_t kBytesPerTile>
TINTARA_AVX2 inline void DecodeTiles(const std::uint8_t* t, std::size_t count, std::uint8_t* out,
                                     std::ptrdiff_t stride) {
    std::size_t n = 0;
    for (; n + 4 <= count; n += 4, t += 4 * kBytesPerTile, out += 32) {
        const std::uint8_t* const four[4] = {t, t + kBytesPerTile, t + 2 * kBytesPerTile,
                                             t + 3 * kBytesPerTile};
        Format::Four(four, out, stride);
    }
    const std::size_t left = count - n;
    if (left == 0) {
        return;
    }
    const std::uint8_t* four[4];
    for (std::size_t k = 0; k < 4; ++k) {
        four[k] = t + std::min(k, left - 1) * kBytesPerTile;
    }
    alignas(32) std::uint8_t sheet[8][32];
    Format::Four(four, &sheet[0][0], 32);
    for (int r = 0; r < 8; ++r) {
        std::memcpy(out + r * stride, sheet[r], 8 * left);
    }
}

} // namespace

TINTARA_AVX2 TINTARA_FLATTEN void tile_decode::Snes2Avx2(const std::uint8_t* t, std::size_t count,
                                                         std::uint8_t* out, std::ptrdiff_t stride) {
    DecodeTiles<CNibbleFormat<TwoPlaneRows>, 16>(t, count, out, stride);
}

TINTARA_AVX2 TINTARA_FLATTEN void tile_decode::Snes4Avx2(const std::uint8_t* t, std::size_t count,
                                                         std::uint8_t* out, std::ptrdiff_t stride) {
    DecodeTiles<CNibbleFormat<FourPlaneRows>, 32>(t, count, out, stride);
}

TINTARA_AVX2 TINTARA_FLATTEN void tile_decode::Snes8Avx2(const std::uint8_t* t, std::size_t count,
                                                         std::uint8_t* out, std::ptrdiff_t stride) {
    DecodeTiles<CSnes8, 64>(t, count, out, stride);
}

TINTARA_AVX2 TINTARA_FLATTEN void tile_decode::Gba4Avx2(const std::uint8_t* t, std::size_t count,
                                                        std::uint8_t* out, std::ptrdiff_t stride) {
    DecodeTiles<CGba4, 32>(t, count, out, stride);
}
#endif
