// The 64 MiB test images the search benchmarks share, and the read baseline they are
// measured against: the same bytes in every program and every run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

constexpr std::size_t kImageSize = std::size_t{64} << 20;
// No test image holds this byte, so memchr for it reads every byte.
constexpr std::uint8_t kAbsent = 0xFF;

using Bytes = std::vector<std::uint8_t>;

class CSplitMix {
public:
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state = 0x7137A7A;
};

// Uniform over every byte value but kAbsent.
inline std::uint8_t AnyButAbsent(std::uint64_t r16) {
    return static_cast<std::uint8_t>((r16 * 255) >> 16);
}

inline Bytes RandomImage() {
    Bytes image(kImageSize);
    CSplitMix rng;
    for (std::size_t i = 0; i < image.size(); i += 4) {
        const std::uint64_t r = rng.Next();
        for (std::size_t k = 0; k < 4; ++k) {
            image[i + k] = AnyButAbsent((r >> (16 * k)) & 0xFFFF);
        }
    }
    return image;
}

// Like a ROM: 40 % zero bytes (padding, cleared tables), the rest random.
inline Bytes RomlikeImage() {
    Bytes image(kImageSize);
    CSplitMix rng;
    for (auto& b : image) {
        const std::uint64_t r = rng.Next();
        b = (r & 0xFFFF) < 26214 ? 0 : AnyButAbsent((r >> 16) & 0xFFFF);
    }
    return image;
}

// Reading the image once: memchr for a byte it does not hold.
inline void BmRead(benchmark::State& state, const Bytes* image) {
    for (auto _ : state) {
        const void* found = std::memchr(image->data(), kAbsent, image->size());
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->size()));
}

// Whether every image leaves the read baseline's byte out, so that memchr reads them whole.
inline bool ImagesLackAbsent(std::initializer_list<const Bytes*> images) {
    for (const Bytes* image : images) {
        if (std::memchr(image->data(), kAbsent, image->size()) != nullptr) {
            return false;
        }
    }
    return true;
}
