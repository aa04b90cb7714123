// The tile decoders' paths, one per instruction set, so that each can be checked against the
// others on any machine that runs it. The decoders of TileFormats() take the chosen path.
#pragma once

#include "core/simd_target.h"

#include <cstddef>
#include <cstdint>

enum class TileKernel { Portable, Avx2 };

// Whether this build and this processor can run the kernel.
bool TileKernelAvailable(TileKernel kernel);

const char* TileKernelName(TileKernel kernel);

// The path the decoders take: the fastest available one unless SetTileKernel chose another.
TileKernel CurrentTileKernel();

// Makes the decoders take the kernel from now on (an unavailable one means Portable), for
// tests and benchmarks; returns the previous one.
TileKernel SetTileKernel(TileKernel kernel);

#ifdef TINTARA_HAVE_AVX2
// The AVX2 decoders, with the TileDecoder contract; only for a processor that runs AVX2.
namespace tile_decode {
void Snes2Avx2(const std::uint8_t* tiles, std::size_t count, std::uint8_t* out,
               std::ptrdiff_t stride);
void Snes4Avx2(const std::uint8_t* tiles, std::size_t count, std::uint8_t* out,
               std::ptrdiff_t stride);
void Snes8Avx2(const std::uint8_t* tiles, std::size_t count, std::uint8_t* out,
               std::ptrdiff_t stride);
void Gba4Avx2(const std::uint8_t* tiles, std::size_t count, std::uint8_t* out,
              std::ptrdiff_t stride);
} // namespace tile_decode
#endif
