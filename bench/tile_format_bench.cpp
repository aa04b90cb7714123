// Decoding 64 KiB of snes4 tiles (2,048 tiles) into a sheet of 8-bit indices, 16 tiles to a
// row, against writing the same index bytes into the same sheet without decoding: one row of
// eight pixels of each tile at a time, the stores the portable decoder makes. Prints one
// "ratio <case> <measured> goal <goal>" line after the usual table, and detail lines with
// plain memset of the sheet for scale, the portable path where a faster one runs, and the
// other formats the processor's own path decodes.
#include "core/tile_decode.h"
#include "core/tile_format.h"

#include "bench/best_of.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTiles = 2048;
constexpr int kColumns = 16;
constexpr std::ptrdiff_t kStride = 8 * kColumns;
constexpr std::size_t kSheetBytes = kTiles * 64;

using Bytes = std::vector<std::uint8_t>;

// Tile-like bytes, enough for the largest tiles: a fixed generator, the same in every run.
Bytes TileBytes() {
    Bytes bytes(kTiles * 64);
    std::uint32_t state = 0x7113;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

struct RenderCase {
    const char* format;
    TileKernel kernel;
};

void BmRender(benchmark::State& state, const Bytes* tiles, RenderCase c) {
    Bytes sheet(kSheetBytes);
    const TileFormat& format = *FindTileFormat(c.format);
    const TileKernel previous = SetTileKernel(c.kernel);
    for (auto _ : state) {
        DecodeTileSheet(format, tiles->data(), kTiles, kColumns, sheet.data(), kStride);
        benchmark::DoNotOptimize(sheet.data());
        benchmark::ClobberMemory();
    }
    SetTileKernel(previous);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSheetBytes));
}

// The decoder's stores without its work: each tile's eight rows of eight index bytes.
void BmWriteRows(benchmark::State& state) {
    Bytes sheet(kSheetBytes);
    std::uint64_t row = 0x0101010101010101u;
    for (auto _ : state) {
        for (std::size_t n = 0; n < kTiles; ++n) {
            std::uint8_t* cell = sheet.data() + (n / kColumns) * 8 * kStride + (n % kColumns) * 8;
            for (int r = 0; r < 8; ++r)
                std::memcpy(cell + r * kStride, &row, sizeof row);
        }
        benchmark::DoNotOptimize(sheet.data());
        benchmark::ClobberMemory();
        ++row;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSheetBytes));
}

void BmMemset(benchmark::State& state) {
    Bytes sheet(kSheetBytes);
    int value = 0;
    for (auto _ : state) {
        std::memset(sheet.data(), value++ & 0x0F, sheet.size());
        benchmark::DoNotOptimize(sheet.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSheetBytes));
}

} // namespace

int main(int argc, char** argv) {
    const Bytes tiles = TileBytes();
    const TileKernel best = CurrentTileKernel();
    std::vector<RenderCase> renders = {{"snes4", best}};
    if (best != TileKernel::Portable)
        renders.push_back({"snes4", TileKernel::Portable});
    for (const char* other : {"snes2", "snes8", "gba4"})
        renders.push_back({other, best});
    const auto renderName = [](const RenderCase& c) {
        return std::string("render/") + c.format + "/" + TileKernelName(c.kernel);
    };
    for (const RenderCase& c : renders)
        benchmark::RegisterBenchmark(renderName(c).c_str(), BmRender, &tiles, c)->UseRealTime();
    benchmark::RegisterBenchmark("write/rows", BmWriteRows)->UseRealTime();
    benchmark::RegisterBenchmark("write/memset", BmMemset)->UseRealTime();

    CBestOfReporter reporter;
    if (!RunBestOf(argc, argv, reporter))
        return 2;

    const double render = reporter.Best(renderName(renders[0]));
    const double rows = reporter.Best("write/rows");
    const double memset = reporter.Best("write/memset");
    if (render > 0 && rows > 0) {
        std::printf("ratio render_snes4 %.2f goal 2\n", render / rows);
        std::printf("detail render_snes4: %s, render %.2f us, writing the rows %.2f us, memset "
                    "of the sheet %.2f us (render %.1fx memset)\n",
                    TileKernelName(best), render / 1e3, rows / 1e3, memset / 1e3,
                    memset > 0 ? render / memset : 0.0);
        for (std::size_t i = 1; i < renders.size(); ++i) {
            const double other = reporter.Best(renderName(renders[i]));
            if (other > 0)
                std::printf("detail %s: %.2f us, %.2f times writing the rows\n",
                            renderName(renders[i]).c_str(), other / 1e3, other / rows);
        }
    }
    std::fflush(stdout);
    return 0;
}
