#include "core/tile_format.h"

#include "core/tile_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

using Row = std::uint64_t; // eight index bytes, pixel 0 first in memory

// Puts eight index bytes into a Row so that storing it writes them in order.
constexpr Row PackRow(const std::array<std::uint8_t, 8>& px) {
    Row row = 0;
    for (int x = 0; x < 8; ++x) {
        const int lane = std::endian::native == std::endian::little ? x : 7 - x;
        row |= Row{px[x]} << (8 * lane);
    }
    return row;
}

// kPlane[k][b]: the eight pixels' bit k from one byte of bit plane k, bit 7 the leftmost
// pixel. One lookup per plane byte gives a whole row's share of that plane; the rows of the
// planes are then ORed together.
constexpr auto kPlane = [] {
    std::array<std::array<Row, 256>, 8> table{};
    for (int k = 0; k < 8; ++k) {
        for (int b = 0; b < 256; ++b) {
            std::array<std::uint8_t, 8> px{};
            for (int x = 0; x < 8; ++x)
                px[x] = static_cast<std::uint8_t>(((b >> (7 - x)) & 1) << k);
            table[k][b] = PackRow(px);
        }
    }
    return table;
}();

// kNibbles[b]: the two pixels of one byte of a 4-bit linear row, the low nibble the left one.
constexpr auto kNibbles = [] {
    std::array<std::array<std::uint8_t, 2>, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = {static_cast<std::uint8_t>(b & 0x0F), static_cast<std::uint8_t>(b >> 4)};
    return table;
}();

inline void StoreRow(std::uint8_t* out, Row row) {
    std::memcpy(out, &row, sizeof row);
}

void Decode1bpp(const std::uint8_t* t, std::size_t count, std::uint8_t* out,
                std::ptrdiff_t stride) {
    for (std::size_t n = 0; n < count; ++n, t += 8, out += 8)
        for (int r = 0; r < 8; ++r)
            StoreRow(out + r * stride, kPlane[0][t[r]]);
}

void DecodeSnes2(const std::uint8_t* t, std::size_t count, std::uint8_t* out,
                 std::ptrdiff_t stride) {
#ifdef TINTARA_HAVE_AVX2
    if (CurrentTileKernel() == TileKernel::Avx2) {
        tile_decode::Snes2Avx2(t, count, out, stride);
        return;
    }
#endif
    for (std::size_t n = 0; n < count; ++n, t += 16, out += 8)
        for (int r = 0; r < 8; ++r)
            StoreRow(out + r * stride, kPlane[0][t[2 * r]] | kPlane[1][t[2 * r + 1]]);
}

void DecodeSnes4(const std::uint8_t* t, std::size_t count, std::uint8_t* out,
                 std::ptrdiff_t stride) {
#ifdef TINTARA_HAVE_AVX2
    if (CurrentTileKernel() == TileKernel::Avx2) {
        tile_decode::Snes4Avx2(t, count, out, stride);
        return;
    }
#endif
    for (std::size_t n = 0; n < count; ++n, t += 32, out += 8) {
        for (int r = 0; r < 8; r += 2) {
            // Planes 0 and 1 of two rows in one load, planes 2 and 3 byte by byte: that
            // balances the loads against the arithmetic that takes the bytes apart.
            const std::uint8_t* p = t + 2 * r;
            const std::uint32_t low = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                      std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
            const std::uint8_t* high = t + 16 + 2 * r;
            StoreRow(out + r * stride, kPlane[0][low & 0xFF] | kPlane[1][(low >> 8) & 0xFF] |
                                           kPlane[2][high[0]] | kPlane[3][high[1]]);
            StoreRow(out + (r + 1) * stride, kPlane[0][(low >> 16) & 0xFF] | kPlane[1][low >> 24] |
                                                 kPlane[2][high[2]] | kPlane[3][high[3]]);
        }
    }
}

void DecodeSnes8(const std::uint8_t* t, std::size_t count, std::uint8_t* out,
                 std::ptrdiff_t stride) {
#ifdef TINTARA_HAVE_AVX2
    if (CurrentTileKernel() == TileKernel::Avx2) {
        tile_decode::Snes8Avx2(t, count, out, stride);
        return;
    }
#endif
    for (std::size_t n = 0; n < count; ++n, t += 64, out += 8) {
        for (int r = 0; r < 8; ++r) {
            const std::uint8_t* p = t + 2 * r;
            StoreRow(out + r * stride, kPlane[0][p[0]] | kPlane[1][p[1]] | kPlane[2][p[16]] |
                                           kPlane[3][p[17]] | kPlane[4][p[32]] | kPlane[5][p[33]] |
                                           kPlane[6][p[48]] | kPlane[7][p[49]]);
        }
    }
}

void DecodeLinear8(const std::uint8_t* t, std::size_t count, std::uint8_t* out,
                   std::ptrdiff_t stride) {
    for (std::size_t n = 0; n < count; ++n, t += 64, out += 8)
        for (int r = 0; r < 8; ++r)
            std::memcpy(out + r * stride, t + 8 * r, 8);
}

void DecodeGba4(const std::uint8_t* t, std::size_t count, std::uint8_t* out,
                std::ptrdiff_t stride) {
#ifdef TINTARA_HAVE_AVX2
    if (CurrentTileKernel() == TileKernel::Avx2) {
        tile_decode::Gba4Avx2(t, count, out, stride);
        return;
    }
#endif
    for (std::size_t n = 0; n < count; ++n, t += 32, out += 8) {
        for (int r = 0; r < 8; ++r) {
            std::uint8_t* o = out + r * stride;
            for (int i = 0; i < 4; ++i)
                std::memcpy(o + 2 * i, kNibbles[t[4 * r + i]].data(), 2);
        }
    }
}

// In the order the window lists them.
constexpr TileFormat kFormats[] = {
    {"1bpp", 1, 8, Decode1bpp, "8 bytes"},
    {"snes2", 2, 16, DecodeSnes2, "16 bytes; also the Game Boy's"},
    {"snes4", 4, 32, DecodeSnes4, "32 bytes a tile, SNES 4 bits per pixel"},
    {"snes8", 8, 64, DecodeSnes8, "64 bytes"},
    {"linear8", 8, 64, DecodeLinear8, "64 bytes, a byte per pixel: Mode 7, GBA 8 bits per pixel"},
    {"gba4", 4, 32, DecodeGba4, "32 bytes, the low nibble the left pixel"},
};

constexpr std::string_view kDefaultFormat = "snes4";

} // namespace

std::span<const TileFormat> TileFormats() {
    return kFormats;
}

const TileFormat* FindTileFormat(std::string_view name) {
    for (const TileFormat& format : kFormats)
        if (name == format.name)
            return &format;
    return nullptr;
}

const TileFormat& DefaultTileFormat() {
    static const TileFormat& format = *FindTileFormat(kDefaultFormat);
    return format;
}

void DecodeTileSheet(const TileFormat& format, const std::uint8_t* tiles, std::size_t count,
                     int columns, std::uint8_t* out, std::ptrdiff_t stride) {
    const auto perRow = static_cast<std::size_t>(columns);
    for (std::size_t first = 0; first < count; first += perRow) {
        const std::size_t n = std::min(perRow, count - first);
        format.decode(tiles + first * format.bytesPerTile, n, out, stride);
        if (n < perRow)
            for (int r = 0; r < kTileSize; ++r)
                std::memset(out + r * stride + n * kTileSize, 0, (perRow - n) * kTileSize);
        out += kTileSize * stride;
    }
}

std::uint32_t ReadTileColours(const std::uint8_t* data, std::size_t length, std::uint64_t palette,
                              std::uint32_t colours, Bgr555* words) {
    std::uint32_t inside = 0;
    for (; inside < colours; ++inside) {
        const std::uint64_t at = palette + 2 * std::uint64_t{inside};
        if (at >= length || length - at < 2)
            break;
        words[inside] = static_cast<Bgr555>(data[at] | (data[at + 1] << 8));
    }
    return inside;
}
