// Filling and showing the results list after the worst search there is: black
// on an image of zero bytes, one hit per byte. The search itself, measured in
// the same run, is the baseline. Prints "ratio <case> <measured> goal <goal>"
// lines after the usual table:
//   results_view_zeros          time to move the hits into the model, reset
//                               the shown view and paint it once, over the search's time
//   results_view_bytes_per_row  bytes allocated while doing so, per row
#include "controls/hit_list_model.h"
#include "controls/hit_list_view.h"
#include "core/colour_search.h"

#include <QApplication>
#include <QPixmap>

#include "bench/best_of.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// Qt allocates with malloc as much as with new, and new ends in malloc too:
// counting there sees them both. Only this program replaces these.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

std::atomic<bool> g_bCounting{false};
std::atomic<std::size_t> g_allocated{0};

void Count(std::size_t bytes) {
    if (g_bCounting.load(std::memory_order_relaxed))
        g_allocated.fetch_add(bytes, std::memory_order_relaxed);
}

} // namespace

extern "C" {
void* malloc(std::size_t size) {
    Count(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    Count(size);
    return __libc_realloc(block, size);
}
}

namespace {

constexpr std::size_t kImageSize = std::size_t{64} << 20;
// The list's place in the dialog: about this size.
constexpr int kViewWidth = 210;
constexpr int kViewHeight = 180;

struct Fixture {
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kImageSize, 0x00);
    SearchQuery black;
    std::vector<SearchHit> hits; // the search's answer, copied for every fill
    CHitListModel model;
    CHitListView view;
};

Fixture* g_fixture = nullptr;

std::vector<SearchHit> Search(const Fixture& f) {
    return FindMatches(f.image.data(), static_cast<std::uint32_t>(f.image.size()), f.black);
}

// The filled view, as the user first sees it: whatever the reset left for the
// event loop runs, and the view paints.
void FillAndShow(Fixture& f, std::vector<SearchHit>&& hits) {
    f.model.SetHits(std::move(hits));
    QCoreApplication::processEvents();
    const QPixmap shown = f.view.grab();
    benchmark::DoNotOptimize(shown.cacheKey());
}

void BmSearch(benchmark::State& state) {
    const Fixture& f = *g_fixture;
    for (auto _ : state) {
        std::vector<SearchHit> hits = Search(f);
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
        const bool same = hits.size() == f.hits.size();
        // Giving the memory back is no part of the search.
        state.PauseTiming();
        std::vector<SearchHit>().swap(hits);
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("hit count changed between runs");
            break;
        }
    }
}

void BmFillAndShow(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous results go outside the timing: only the new ones are measured.
        f.model.Clear();
        std::vector<SearchHit> hits = f.hits;
        state.ResumeTiming();
        FillAndShow(f, std::move(hits));
        if (f.view.GetCount() != static_cast<int>(f.hits.size())) {
            state.SkipWithError("the view does not show every hit");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    Fixture fixture;
    g_fixture = &fixture;
    fixture.hits = Search(fixture);
    if (fixture.hits.size() != kImageSize - 1) {
        std::fprintf(stderr, "black on zero bytes gave %zu hits, not one per word\n",
                     fixture.hits.size());
        return 2;
    }
    fixture.view.setModel(&fixture.model);
    fixture.view.resize(kViewWidth, kViewHeight);
    fixture.view.show();
    QApplication::processEvents();
    // Fonts, glyphs and the backing store are made on the first paint, once per program.
    FillAndShow(fixture, std::vector<SearchHit>(fixture.hits.begin(), fixture.hits.begin() + 100));

    benchmark::RegisterBenchmark("search/zeros_black", BmSearch)->UseRealTime();
    // Each fill needs a fresh copy of 512 MiB of hits, made outside the timing.
    benchmark::RegisterBenchmark("fill_show/zeros_black", BmFillAndShow)
        ->UseRealTime()
        ->Iterations(4);

    CBestOfReporter reporter;
    if (!RunBestOf(argc, argv, reporter))
        return 2;

    // What the filled view costs beyond the hits it took over.
    fixture.model.Clear();
    std::vector<SearchHit> hits = fixture.hits;
    g_allocated.store(0);
    g_bCounting.store(true);
    FillAndShow(fixture, std::move(hits));
    g_bCounting.store(false);
    const double bytesPerRow =
        static_cast<double>(g_allocated.load()) / static_cast<double>(fixture.view.GetCount());

    const double search = reporter.Best("search/zeros_black");
    const double fill = reporter.Best("fill_show/zeros_black");
    if (search > 0 && fill >= 0)
        std::printf("ratio results_view_zeros %.6f goal 0.5\n", fill / search);
    std::printf("ratio results_view_bytes_per_row %.6f goal 8\n", bytesPerRow);
    std::fflush(stdout);
    return 0;
}
