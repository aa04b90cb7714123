// The search for a screenshot's colours (K = 16 distinct words, runs of N = 16) on the 64 MiB
// ROM-like image against reading that image once, measured in the same run. The colours are
// 16 distinct words stored one after another from an odd offset of the image itself, so that
// the run there holds them all and ranks first. Prints one
// "ratio <case> <measured> goal <goal>" line per case after the usual table.
#include "core/colour_scan.h"
#include "core/screenshot/colour_set_search.h"

#include "bench/bench_images.h"
#include "bench/best_of.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSource = kImageSize / 3 + 1;

struct Case {
    const char* name;
    ColourSetQuery query;
    double goal;
    std::vector<RunCandidate> found;
};

void BmSearch(benchmark::State& state, const Bytes* image, const Case* c) {
    const auto length = static_cast<std::uint32_t>(image->size());
    for (auto _ : state) {
        std::vector<RunCandidate> found;
        const SearchStatus status = FindColourSet(image->data(), length, c->query, found);
        benchmark::DoNotOptimize(found.data());
        benchmark::ClobberMemory();
        if (status != SearchStatus::Ok || found.size() != c->found.size() ||
            found.front().offset != c->found.front().offset) {
            state.SkipWithError("the candidates changed between runs");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const Bytes romlike = RomlikeImage();
    if (!ImagesLackAbsent({&romlike})) {
        std::fprintf(stderr, "the read baseline's byte occurs in the image\n");
        return 2;
    }
    // The first run of 16 distinct words from an odd offset a third into the image.
    std::size_t source = kSource;
    std::vector<Bgr555> colours;
    for (;; source += 2) {
        colours.clear();
        for (std::size_t k = 0; k < 16; ++k) {
            const auto w = static_cast<Bgr555>(
                (romlike[source + 2 * k] | (romlike[source + 2 * k + 1] << 8)) & 0x7FFF);
            if (std::find(colours.begin(), colours.end(), w) == colours.end()) {
                colours.push_back(w);
            }
        }
        if (colours.size() == 16) {
            break;
        }
    }
    ColourSetQuery query;
    query.colours = colours;
    query.run = 16;
    std::vector<Case> cases = {{"find_image", query, 3.0, {}}};
    benchmark::RegisterBenchmark("read/romlike", BmRead, &romlike)->UseRealTime();
    for (Case& c : cases) {
        if (FindColourSet(romlike.data(), static_cast<std::uint32_t>(romlike.size()), c.query,
                          c.found) != SearchStatus::Ok ||
            c.found.empty() || c.found.front().offset != source || c.found.front().matched != 16) {
            std::fprintf(stderr, "%s: the colors' own run does not rank first\n", c.name);
            return 2;
        }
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
            continue;
        }
        std::printf("ratio %s %.2f goal %g\n", c.name, search / read, c.goal);
        std::printf("detail %s: K %zu, N %d, %zu candidates, search %.2f ms, read %.2f ms\n",
                    c.name, c.query.colours.size(), c.query.run, c.found.size(), search / 1e6,
                    read / 1e6);
    }
    std::fflush(stdout);
    return 0;
}
