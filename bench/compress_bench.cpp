// Compression against the work it is measured by, in the same run:
//  - compress_lz2: the optimal parse of 32 KiB of the sample's tiles (its sprite sheet in 16
//    colourings: each a different set of its bit planes inverted) against decoding the stream
//    it makes;
//  - scan_lz2: the scan of a 4 MiB image (the sample 128 times) against reading it once.
// Prints "ratio <case> <measured> goal <goal>" lines after the usual table, and a detail line
// with the stream's size for each kind of data and format.
#include "core/compress/compression.h"
#include "tools/sample/sample_image.h"

#include "bench/best_of.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const CompressionFormat& Lz2() {
    return *FindCompressionFormat("lz2");
}

Bytes SampleTiles() {
    const Bytes sample = MakeSampleImage();
    const std::size_t sheet = 32 * std::size_t{kSampleSheetTiles};
    Bytes tiles;
    for (int colouring = 0; colouring < 16; ++colouring) {
        for (std::size_t i = 0; i < sheet; ++i) {
            // Byte i of a tile holds plane 2 * (i % 32 / 16) + i % 2.
            const int plane = 2 * static_cast<int>(i % 32 / 16) + static_cast<int>(i % 2);
            const bool inverted = (colouring >> plane) & 1;
            tiles.push_back(static_cast<std::uint8_t>(sample[kSampleSpriteSheet + i] ^
                                                      (inverted ? 0xFF : 0x00)));
        }
    }
    return tiles;
}

void BmCompress(benchmark::State& state, const Bytes* data) {
    Bytes stream;
    std::string error;
    for (auto _ : state) {
        if (!Lz2().encode(*data, stream, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data->size()));
}

void BmDecompress(benchmark::State& state, const Bytes* stream) {
    for (auto _ : state) {
        DecodedStream out = Lz2().decode(*stream, 0);
        benchmark::DoNotOptimize(out.bytes.data());
        benchmark::ClobberMemory();
    }
}

void BmScan(benchmark::State& state, const Bytes* image) {
    std::vector<FoundStream> found;
    for (auto _ : state) {
        if (!Lz2().scan(*image, kDefaultScanMinimum, found)) {
            state.SkipWithError("out of memory");
            break;
        }
        benchmark::DoNotOptimize(found.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->size()));
}

// Reading the image once: its 64-bit words folded together (the sample holds every byte
// value, so there is no byte for memchr to look for in vain).
void BmRead(benchmark::State& state, const Bytes* image) {
    for (auto _ : state) {
        std::uint64_t fold = 0;
        for (std::size_t i = 0; i + 8 <= image->size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, image->data() + i, 8);
            fold ^= word;
        }
        benchmark::DoNotOptimize(fold);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->size()));
}

std::size_t SizeOf(const CompressionFormat& format, const Bytes& data) {
    Bytes stream;
    std::string error;
    return format.encode(data, stream, error) ? stream.size() : 0;
}

// One line per kind of data: what each format makes of it.
void PrintSizes(const Bytes& tiles) {
    Bytes map;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int tile = y < 8 ? 0x40 : 0x100 + y * 16 + x % 16;
            map.push_back(static_cast<std::uint8_t>(tile & 0xFF));
            map.push_back(static_cast<std::uint8_t>((tile >> 8) | 0x20));
        }
    std::string text;
    const char* words[] = {"the ", "hero ", "found ", "a ", "key ", "in ", "the ", "castle. "};
    for (std::uint32_t k = 0; text.size() < 8192; k = k * 1103515245u + 12345u)
        text += words[(k >> 16) % 8];
    Bytes random(8192);
    std::uint32_t state = 1;
    for (auto& b : random) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    const struct {
        const char* name;
        Bytes bytes;
    } kinds[] = {{"tiles", tiles},
                 {"tilemap", map},
                 {"text", Bytes(text.begin(), text.end())},
                 {"random", random},
                 {"zeros", Bytes(8192, 0)}};
    for (const auto& kind : kinds) {
        std::printf("detail sizes %s (%zu bytes):", kind.name, kind.bytes.size());
        for (const CompressionFormat& format : CompressionFormats())
            std::printf(" %s %zu", format.name, SizeOf(format, kind.bytes));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    const Bytes tiles = SampleTiles();
    Bytes stream;
    std::string error;
    if (!Lz2().encode(tiles, stream, error)) {
        std::fprintf(stderr, "compress_bench: %s\n", error.c_str());
        return 1;
    }
    Bytes image;
    const Bytes sample = MakeSampleImage();
    for (int k = 0; k < 128; ++k)
        image.insert(image.end(), sample.begin(), sample.end());

    benchmark::RegisterBenchmark("compress/lz2", BmCompress, &tiles)->UseRealTime();
    benchmark::RegisterBenchmark("decompress/lz2", BmDecompress, &stream)->UseRealTime();
    benchmark::RegisterBenchmark("scan/lz2", BmScan, &image)->UseRealTime();
    benchmark::RegisterBenchmark("read/image", BmRead, &image)->UseRealTime();

    CBestOfReporter reporter;
    if (!RunBestOf(argc, argv, reporter))
        return 2;

    const double compress = reporter.Best("compress/lz2");
    const double decompress = reporter.Best("decompress/lz2");
    const double scan = reporter.Best("scan/lz2");
    const double read = reporter.Best("read/image");
    if (compress > 0 && decompress > 0)
        std::printf("ratio compress_lz2 %.1f goal 300\n", compress / decompress);
    // The scan reads a chunk header at every offset and follows it to the next, with branches
    // that bytes which are no stream make it mispredict (some 7 ns a byte); the read folds
    // the cached image 8 bytes at a time, at tens of GB/s.
    if (scan > 0 && read > 0)
        std::printf("ratio scan_lz2 %.1f goal 400\n", scan / read);
    std::printf("detail compress_lz2: %zu bytes of tiles to %zu, compressed in %.2f ms, "
                "decompressed in %.1f us\n",
                tiles.size(), stream.size(), compress / 1e6, decompress / 1e3);
    std::printf("detail scan_lz2: 4 MiB scanned in %.2f ms, read in %.3f ms\n", scan / 1e6,
                read / 1e6);
    PrintSizes(tiles);
    std::fflush(stdout);
    return 0;
}
