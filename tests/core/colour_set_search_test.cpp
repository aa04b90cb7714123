// The search for a set of colours: against a plain count of every run, on images where the
// frequent colours, the prefilter's buckets and the edges of the image all matter, and on
// screenshots rendered from known tiles with decoys.
#include "core/screenshot/colour_set_search.h"

#include "core/screenshot/screenshot.h"
#include "tests/screenshot_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using screenshot_sheet::Bytes;
using screenshot_sheet::PutWord;
using screenshot_sheet::PutWords;

unsigned WordAt(const Bytes& b, std::size_t p) {
    return b[p] | ((b[p + 1] & 0x7Fu) << 8);
}

// Every run counted on its own, every overlapping one compared: what the search must give.
std::vector<RunCandidate> Reference(const Bytes& image, const ColourSetQuery& q) {
    const std::vector<Bgr555> colours = DistinctQueryColours(q);
    const std::size_t span = 2 * static_cast<std::size_t>(q.run);
    if (image.size() < span || colours.empty()) {
        return {};
    }
    const std::size_t last = image.size() - span;
    const auto valid = [&](std::size_t p) { return p <= last && (!q.align || p % span == 0); };
    std::vector<int> score(last + 1, -1);
    for (std::size_t p = 0; p <= last; ++p) {
        if (!valid(p)) {
            continue;
        }
        int s = 0;
        for (Bgr555 c : colours) {
            for (int i = 0; i < q.run; ++i) {
                if (WordNear(static_cast<Bgr555>(WordAt(image, p + 2 * i)), c, q.tolerance)) {
                    ++s;
                    break;
                }
            }
        }
        score[p] = s;
    }
    std::vector<RunCandidate> out;
    for (std::size_t p = 0; p <= last; ++p) {
        if (score[p] < 1) {
            continue;
        }
        bool best = true;
        for (std::size_t r = p >= span - 1 ? p - (span - 1) : 0; r <= std::min(last, p + span - 1);
             ++r) {
            best = best && score[r] <= score[p];
        }
        if (best) {
            out.push_back({static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(score[p])});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const RunCandidate& a, const RunCandidate& b) {
        return a.matched > b.matched;
    });
    if (out.size() > q.limit) {
        out.resize(q.limit);
    }
    return out;
}

std::string Describe(const std::vector<RunCandidate>& list) {
    std::string s;
    for (const RunCandidate& c : list) {
        s += std::to_string(c.offset) + ":" + std::to_string(c.matched) + " ";
    }
    return s;
}

void ExpectSame(const std::vector<RunCandidate>& got, const std::vector<RunCandidate>& want) {
    ASSERT_EQ(got.size(), want.size()) << "got " << Describe(got) << "\nwant " << Describe(want);
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].offset, want[k].offset) << k;
        EXPECT_EQ(got[k].matched, want[k].matched) << k;
    }
}

// Bytes of which a share are zero (a ROM's padding and cleared tables), the rest random.
Bytes ZeroHeavy(std::size_t n, unsigned seed, int zeroPercent) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) {
        v = static_cast<int>(rng() % 100) < zeroPercent ? 0 : static_cast<std::uint8_t>(rng());
    }
    return b;
}

std::vector<ScanKernel> Kernels() {
    std::vector<ScanKernel> kernels = {ScanKernel::Portable};
    if (ScanKernelAvailable(ScanKernel::Avx2)) {
        kernels.push_back(ScanKernel::Avx2);
    }
    return kernels;
}

struct SearchCase {
    const char* name;
    std::size_t length;
    int zeroPercent;
    int run;
    bool align;
    int tolerance;
    std::size_t limit;
    int planted; // colours planted (shuffled, in runs) before the query is read
    bool black;  // the query holds black, frequent in a zero-heavy image
    int extra;   // further random colours in the query, mostly absent
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourSetSearchTable : public testing::TestWithParam<SearchCase> {};

// Palettes planted whole, shuffled, and with a colour or more missing, at even and odd
// offsets, plus random words: whatever each kernel finds, the plain count finds too.
TEST_P(ColourSetSearchTable, AgreesWithCountingEveryRun) {
    const SearchCase& c = GetParam();
    std::mt19937 rng(static_cast<unsigned>(c.length + c.run * 7 + c.tolerance));
    Bytes image = ZeroHeavy(c.length, static_cast<unsigned>(c.length + c.run), c.zeroPercent);
    std::vector<Bgr555> palette;
    std::set<Bgr555> used;
    while (palette.size() < static_cast<std::size_t>(c.planted)) {
        const auto w = static_cast<Bgr555>(rng() & 0x7FFF);
        if (w != 0 && used.insert(w).second) {
            palette.push_back(w);
        }
    }
    for (int copy = 0; copy < 6 && !palette.empty(); ++copy) {
        std::vector<Bgr555> run = palette;
        std::shuffle(run.begin(), run.end(), rng);
        run.resize(run.size() - std::min<std::size_t>(run.size() - 1, copy / 2)); // some short
        const std::size_t room = c.length - 2 * run.size();
        const auto at = static_cast<std::uint32_t>(rng() % room);
        std::vector<Bgr555> stored = run;
        for (Bgr555& w : stored) {
            w = static_cast<Bgr555>(w | (rng() & 1 ? 0x8000 : 0)); // top bits stored anyhow
        }
        PutWords(image, at, stored);
    }
    ColourSetQuery q;
    q.colours = palette;
    if (c.black) {
        q.colours.push_back(0x0000);
    }
    for (int k = 0; k < c.extra; ++k) {
        q.colours.push_back(static_cast<Bgr555>(rng() | 0x8000)); // top bit ignored
    }
    if (!palette.empty()) {
        q.colours.push_back(palette.front()); // a repeat counts once
    }
    q.run = c.run;
    q.align = c.align;
    q.tolerance = c.tolerance;
    q.limit = c.limit;
    const std::vector<RunCandidate> want = Reference(image, q);
    ASSERT_FALSE(want.empty());
    for (ScanKernel kernel : Kernels()) {
        SCOPED_TRACE(ScanKernelName(kernel));
        ExpectSame(
            FindColourSetWith(kernel, image.data(), static_cast<std::uint32_t>(image.size()), q),
            want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourSetSearchTable,
    testing::Values(
        // name, length, zero %, N, align, tolerance, limit, planted, black, extra
        SearchCase{"sixteen", 24000, 40, 16, false, 0, 20, 16, false, 0},
        SearchCase{"with_black", 24000, 40, 16, false, 0, 20, 15, true, 0},
        SearchCase{"eight_exact_buckets", 9001, 30, 8, false, 0, 50, 8, false, 0},
        SearchCase{"two_a_bucket", 9001, 30, 16, false, 0, 50, 12, true, 4},
        SearchCase{"many_colours", 7000, 10, 32, false, 0, 30, 40, false, 20},
        SearchCase{"aligned", 24000, 40, 16, true, 0, 20, 16, true, 0},
        SearchCase{"aligned_odd_length", 8193, 40, 8, true, 0, 20, 6, true, 2},
        SearchCase{"tolerant", 6000, 20, 16, false, 2, 25, 10, true, 0},
        SearchCase{"run_of_two", 3001, 0, 2, false, 0, 40, 2, false, 3},
        SearchCase{"run_of_256", 4000, 40, 256, false, 0, 10, 20, true, 0},
        SearchCase{"whole_list", 5000, 50, 4, false, 0, 100000, 3, true, 1},
        // Only frequent colours: every run is found by counting from the start.
        SearchCase{"black_only", 6000, 60, 16, false, 0, 30, 0, true, 0},
        SearchCase{"black_only_aligned", 6000, 60, 16, true, 0, 30, 0, true, 0}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Images no larger than a run or two, and runs that end on the last byte.
TEST(ColourSetSearch, EdgesOfTheImage) {
    for (const std::size_t length : {4u, 5u, 6u, 7u, 33u}) {
        for (int run : {2, 3}) {
            Bytes image(length, 0xEA);
            PutWord(image, static_cast<std::uint32_t>(length - 2), 0x1234); // last word
            PutWord(image, 0, 0x0042);
            ColourSetQuery q;
            q.colours = {0x1234, 0x0042};
            q.run = run;
            const auto want = Reference(image, q);
            for (ScanKernel kernel : Kernels()) {
                SCOPED_TRACE(std::to_string(length) + " " + std::to_string(run));
                ExpectSame(
                    FindColourSetWith(kernel, image.data(), static_cast<std::uint32_t>(length), q),
                    want);
            }
        }
    }
    Bytes tiny = {0x34, 0x12, 0x00};
    ColourSetQuery q;
    q.colours = {0x1234};
    EXPECT_TRUE(FindColourSetWith(ScanKernel::Portable, tiny.data(), 3, q).empty()); // N = 16
}

// What is checked before a scan: nothing is found, nothing breaks.
TEST(ColourSetSearch, RefusedQueriesFindNothing) {
    Bytes image(4096, 0);
    ColourSetQuery ok;
    ok.colours = {0x0000};
    std::vector<RunCandidate> found;
    ASSERT_EQ(FindColourSet(image.data(), 4096, ok, found), SearchStatus::Ok);
    ASSERT_FALSE(found.empty());
    struct Bad {
        const char* name;
        ColourSetQuery q;
    };
    std::vector<Bad> bad;
    bad.push_back({"no colours", ok});
    bad.back().q.colours.clear();
    bad.push_back({"run 1", ok});
    bad.back().q.run = 1;
    bad.push_back({"run 257", ok});
    bad.back().q.run = 257;
    bad.push_back({"tolerance 32", ok});
    bad.back().q.tolerance = 32;
    bad.push_back({"tolerance -1", ok});
    bad.back().q.tolerance = -1;
    bad.push_back({"limit 0", ok});
    bad.back().q.limit = 0;
    // 600 colours, each standing for the whole space at tolerance 31.
    bad.push_back({"too many words", ok});
    for (unsigned w = 0; w < 600; ++w) {
        bad.back().q.colours.push_back(static_cast<Bgr555>(w * 37));
    }
    bad.back().q.tolerance = 31;
    for (const Bad& b : bad) {
        EXPECT_EQ(FindColourSet(image.data(), 4096, b.q, found), SearchStatus::Ok) << b.name;
        EXPECT_TRUE(found.empty()) << b.name;
    }
    EXPECT_GT(ColourSetWords(bad.back().q), kMaxColourSetWords);
    EXPECT_EQ(ColourSetWords(ok), 1u);
    ColourSetQuery corner = ok; // black within 1: 2 x 2 x 2 words; mid-grey: 3 x 3 x 3
    corner.colours = {0x0000, 0x4210, 0x8000};
    corner.tolerance = 1;
    EXPECT_EQ(ColourSetWords(corner), 8u + 27u);
}

// A short list is the long one cut: pruning the kept candidates never loses the best.
TEST(ColourSetSearch, ALimitCutsTheFullList) {
    Bytes image = ZeroHeavy(1 << 20, 9, 20);
    ColourSetQuery q;
    std::mt19937 rng(5);
    for (int k = 0; k < 2000; ++k) {
        q.colours.push_back(static_cast<Bgr555>(rng() & 0x7FFF));
    }
    q.run = 4;
    q.limit = SIZE_MAX;
    const auto all = FindColourSetWith(BestScanKernel(), image.data(), 1 << 20, q);
    ASSERT_GT(all.size(), 8200u); // enough to be cut back while the scan runs
    for (std::size_t limit : {1u, 7u, 100u}) {
        q.limit = limit;
        for (ScanKernel kernel : Kernels()) {
            const auto some = FindColourSetWith(kernel, image.data(), 1 << 20, q);
            ExpectSame(some, std::vector<RunCandidate>(all.begin(),
                                                       all.begin() + static_cast<long>(limit)));
        }
    }
}

TEST(ColourSetSearch, WordOfRunNamesTheFirstWordHoldingTheColour) {
    Bytes image(64, 0);
    PutWords(image, 9, {0x1111, 0x2222, 0x9111, 0x3333});
    EXPECT_EQ(WordOfRun(image.data(), 64, 9, 4, 0x1111, 0), 0);
    EXPECT_EQ(WordOfRun(image.data(), 64, 9, 4, 0x3333, 0), 3);
    EXPECT_EQ(WordOfRun(image.data(), 64, 11, 4, 0x1111, 0), 1); // the top bit ignored
    EXPECT_EQ(WordOfRun(image.data(), 64, 9, 4, 0x4444, 0), std::nullopt);
    EXPECT_EQ(WordOfRun(image.data(), 64, 9, 4, 0x1112, 1), 0);
    EXPECT_EQ(WordOfRun(image.data(), 64, 9, 4, 0x1112, 0), std::nullopt);
    EXPECT_EQ(WordOfRun(image.data(), 64, 60, 4, 0x0000, 0), std::nullopt); // past the end
}

// The proof with a screenshot: sprites of known tiles drawn by their palette, the palette
// stored at an odd address and decoys elsewhere that hold all its colours but one, shuffled.
// The true palette ranks first with every colour, each decoy next with one fewer, and no
// shifted copy of the palette is listed.
TEST(ColourSetSearch, ARenderedSheetFindsItsPalette) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    constexpr std::uint32_t kPalette = 0x2403;
    constexpr std::uint32_t kTiles = 0x8000;
    Bytes image = ZeroHeavy(0x10000, 3, 40);
    const std::vector<Bgr555> palette = {0x7C1F, 0x0000, 0x7FFF, 0x5B5F, 0x3659, 0x1951,
                                         0x0CBD, 0x0854, 0x7A28, 0x5504, 0x237F, 0x0E36,
                                         0x272B, 0x19E4, 0x5673, 0x356B};
    PutWords(image, kPalette, palette);
    // Every index appears: a pattern of stripes and blocks.
    std::vector<std::uint8_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            pixels[static_cast<std::size_t>(y * kWidth + x)] =
                static_cast<std::uint8_t>((x / 4 + y / 8 * 3 + (x ^ y) % 3) % 16);
        }
    }
    const Bytes tiles = screenshot_sheet::Snes4Tiles(pixels, kWidth, kHeight);
    std::copy(tiles.begin(), tiles.end(), image.begin() + kTiles);
    std::mt19937 rng(11);
    const std::vector<std::uint32_t> decoys = {0x0100, 0x3001, 0xC010, 0xE555};
    for (std::size_t d = 0; d < decoys.size(); ++d) {
        std::vector<Bgr555> run = palette;
        // One colour swapped out (never black, which the bytes around hold anyway).
        run[std::size_t{2} + 5 * d % 13] = static_cast<Bgr555>(0x6318 + d);
        std::shuffle(run.begin(), run.end(), rng);
        PutWords(image, decoys[d], run);
    }
    const Screenshot shot =
        screenshot_sheet::Render(image, kTiles, kWidth / 8 * (kHeight / 8), kWidth / 8, kPalette);
    const std::vector<ColourCount> seen = DistinctColours(shot, WholeScreen(shot));
    ASSERT_EQ(seen.size(), 16u);
    ColourSetQuery q;
    for (const ColourCount& c : seen) {
        q.colours.push_back(c.colour);
    }
    for (ScanKernel kernel : Kernels()) {
        SCOPED_TRACE(ScanKernelName(kernel));
        const auto found = FindColourSetWith(kernel, image.data(), 0x10000, q);
        ASSERT_GE(found.size(), 1 + decoys.size());
        EXPECT_EQ(found[0].offset, kPalette);
        EXPECT_EQ(found[0].matched, 16u);
        for (std::size_t d = 0; d < decoys.size(); ++d) {
            EXPECT_EQ(found[1 + d].offset, decoys[d]);
            EXPECT_EQ(found[1 + d].matched, 15u);
        }
        for (const RunCandidate& c : found) {
            EXPECT_FALSE(c.offset != kPalette && c.offset + 32 > kPalette &&
                         c.offset < kPalette + 32)
                << c.offset << " overlaps the palette";
        }
    }
    // A sprite that shows four of the colours: every run holding all four is listed, the
    // palette's own start among them.
    q.colours = {palette[1], palette[2], palette[6], palette[7]};
    const auto four = FindColourSetWith(BestScanKernel(), image.data(), 0x10000, q);
    ASSERT_FALSE(four.empty());
    EXPECT_EQ(four[0].matched, 4u);
    EXPECT_TRUE(std::any_of(four.begin(), four.end(), [](const RunCandidate& c) {
        return c.offset == kPalette && c.matched == 4;
    }));
}

} // namespace
