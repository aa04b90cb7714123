// The palette search on the 64 MiB ROM-like image against reading that image once, measured in
// the same run. The query is 16 words taken from the image itself, so that at least that run is
// found. Prints one "ratio <case> <measured> goal <goal>" line per case after the usual table.
#include "core/colour_scan.h"
#include "core/palette_search.h"

#include "bench/bench_images.h"
#include "bench/best_of.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Where the query is taken from: an odd offset, so that no alignment helps.
constexpr std::size_t kSource = kImageSize / 3 + 1;

struct Case {
    const char* name;
    PaletteQuery query;
    double goal;
    std::size_t hits = 0;
};

void BmSearch(benchmark::State& state, const Bytes* image, const Case* c) {
    const auto length = static_cast<std::uint32_t>(image->size());
    for (auto _ : state) {
        std::vector<SearchHit> hits;
        const SearchStatus status = FindPalette(image->data(), length, c->query, hits);
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
        if (status != SearchStatus::Ok || hits.size() != c->hits) {
            state.SkipWithError("hit count changed between runs");
            break;
        }
    }
    state.counters["hits"] = static_cast<double>(c->hits);
}

} // namespace

int main(int argc, char** argv) {
    const Bytes romlike = RomlikeImage();
    if (!ImagesLackAbsent({&romlike})) {
        std::fprintf(stderr, "the read baseline's byte occurs in the image\n");
        return 2;
    }
    std::vector<Bgr555> colours;
    for (std::size_t k = 0; k < 16; ++k) {
        colours.push_back(
            static_cast<Bgr555>(romlike[kSource + 2 * k] | (romlike[kSource + 2 * k + 1] << 8)));
    }
    std::vector<Case> cases = {
        {"find_palette_exact", {colours, 0, false, IndexLimit::None}, 1.5},
        {"find_palette_tolerant", {colours, 2, false, IndexLimit::None}, 3.0},
    };
    benchmark::RegisterBenchmark("read/romlike", BmRead, &romlike)->UseRealTime();
    for (Case& c : cases) {
        std::vector<SearchHit> hits;
        if (FindPalette(romlike.data(), static_cast<std::uint32_t>(romlike.size()), c.query,
                        hits) != SearchStatus::Ok ||
            hits.empty()) {
            std::fprintf(stderr, "%s: the query's own run was not found\n", c.name);
            return 2;
        }
        c.hits = hits.size();
        benchmark::RegisterBenchmark((std::string("search/") + c.name).c_str(), BmSearch, &romlike,
                                     &c)
            ->UseRealTime();
    }

    CBestOfReporter reporter;
    if (!RunBestOf(argc, argv, reporter))
        return 2;

    std::printf("kernel %s\n", ScanKernelName(BestScanKernel()));
    const double read = reporter.Best("read/romlike");
    for (const Case& c : cases) {
        const double search = reporter.Best(std::string("search/") + c.name);
        if (search < 0 || read <= 0) {
            // Filtered out or failed: no ratio to give.
            continue;
        }
        std::printf("ratio %s %.2f goal %g\n", c.name, search / read, c.goal);
        std::printf("detail %s: %zu hits, search %.2f ms, read %.2f ms (%.1f GB/s)\n", c.name,
                    c.hits, search / 1e6, read / 1e6, static_cast<double>(romlike.size()) / read);
    }
    std::fflush(stdout);
    return 0;
}
