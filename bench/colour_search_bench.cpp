// The colour search on a 64 MiB image against the machine's own limits, measured in the same
// run: reading the image once (memchr for a byte it does not hold) and writing the hits once
// (appending them to a reserved vector). Prints one "ratio <case> <measured> goal <goal>"
// line per case after the usual table.
#include "core/colour_scan.h"
#include "core/colour_search.h"

#include "bench/bench_images.h"
#include "bench/best_of.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    const Bytes* image;
    SearchQuery query;
    bool addWrite; // the limit includes writing the hits
    double goal;
    std::size_t hits = 0;
};

SearchQuery Query(std::int32_t red, IndexLimit limit = IndexLimit::None, std::int32_t index = 0) {
    SearchQuery q;
    q.red = red;
    q.limit = limit;
    q.index = index;
    return q;
}

void BmWrite(benchmark::State& state, std::size_t count) {
    for (auto _ : state) {
        std::vector<SearchHit> hits;
        hits.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            hits.push_back(SearchHit{static_cast<std::uint32_t>(i), 0, 0});
        }
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
    }
}

void BmSearch(benchmark::State& state, const Case* c) {
    const auto length = static_cast<std::uint32_t>(c->image->size());
    for (auto _ : state) {
        auto hits = FindMatches(c->image->data(), length, c->query);
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
        if (hits.size() != c->hits) {
            state.SkipWithError("hit count changed between runs");
            break;
        }
    }
    state.counters["hits"] = static_cast<double>(c->hits);
}

} // namespace

int main(int argc, char** argv) {
    const Bytes random = RandomImage();
    const Bytes romlike = RomlikeImage();
    const Bytes zeros(kImageSize, 0x00);
    if (!ImagesLackAbsent({&random, &romlike, &zeros})) {
        std::fprintf(stderr, "the read baseline's byte occurs in an image\n");
        return 2;
    }

    // Red 31 is 1F 00: a low byte as rare as any in random bytes.
    std::vector<Case> cases = {
        {"random_rare", &random, Query(31), false, 1.5},
        {"romlike_black", &romlike, Query(0), true, 2.5},
        {"romlike_black_pal16", &romlike, Query(0, IndexLimit::Palette16, 0), false, 1.5},
        // Without AVX2 the 8-color entries are read one at a time (about 1.8 on SSE2).
        {"romlike_black_pal8", &romlike, Query(0, IndexLimit::Palette8, 3), false, 2.0},
        {"zeros_black", &zeros, Query(0), true, 2.0},
    };
    for (Case& c : cases) {
        c.hits = FindMatches(c.image->data(), static_cast<std::uint32_t>(c.image->size()), c.query)
                     .size();
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("read/" + name).c_str(), BmRead, c.image)->UseRealTime();
        if (c.addWrite) {
            benchmark::RegisterBenchmark(("write/" + name).c_str(), BmWrite, c.hits)->UseRealTime();
        }
        benchmark::RegisterBenchmark(("search/" + name).c_str(), BmSearch, &c)->UseRealTime();
    }

    CBestOfReporter reporter;
    if (!RunBestOf(argc, argv, reporter))
        return 2;

    std::printf("kernel %s\n", ScanKernelName(BestScanKernel()));
    for (const Case& c : cases) {
        const std::string name = c.name;
        const double search = reporter.Best("search/" + name);
        const double read = reporter.Best("read/" + name);
        const double write = c.addWrite ? reporter.Best("write/" + name) : 0.0;
        if (search < 0 || read <= 0 || write < 0) {
            // Filtered out or failed: no ratio to give.
            continue;
        }
        std::printf("ratio %s %.2f goal %g\n", c.name, search / (read + write), c.goal);
        std::printf(
            "detail %s: %zu hits, search %.2f ms, read %.2f ms (%.1f GB/s), write %.2f ms\n",
            c.name, c.hits, search / 1e6, read / 1e6, static_cast<double>(c.image->size()) / read,
            write / 1e6);
    }
    std::fflush(stdout);
    return 0;
}
