#include "core/colour_scan.h"
#include "core/colour_search.h"

#include "tests/core/search_hits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

SearchQuery Colour(std::int32_t red, std::int32_t green, std::int32_t blue,
                   IndexLimit limit = IndexLimit::None, std::int32_t index = 0,
                   bool autoconvert = false) {
    SearchQuery q;
    q.red = red;
    q.green = green;
    q.blue = blue;
    q.autoconvert = autoconvert;
    q.limit = limit;
    q.index = index;
    return q;
}

SearchQuery Auto(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return Colour(red, green, blue, IndexLimit::None, 0, true);
}

std::vector<SearchHit> Find(const Bytes& image, const SearchQuery& q) {
    return FindMatches(image.data(), static_cast<std::uint32_t>(image.size()), q);
}

// The plain search, one occurrence at a time: memchr for the low byte, then limit, bound and
// high byte at each occurrence.
std::vector<SearchHit> ReferenceFind(const std::uint8_t* data, std::uint32_t length,
                                     const SearchQuery& q) {
    std::int32_t r = q.red, g = q.green, b = q.blue;
    if (q.autoconvert) {
        r /= 8;
        g /= 8;
        b /= 8;
    }
    const std::uint32_t word = ((std::uint32_t(std::uint8_t(b)) << 10) |
                                (std::uint32_t(std::uint8_t(g)) << 5) | std::uint8_t(r)) &
                               0xFFFF;
    const std::uint8_t low = word & 0xFF;
    const std::uint32_t high = word >> 8;
    std::vector<SearchHit> hits;
    if (length == 0) {
        return hits;
    }
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + length;
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, low, end - p))) != nullptr) {
        const std::uint32_t at = static_cast<std::uint32_t>(p - data);
        const std::int64_t want = 2 * std::int64_t{q.index};
        const bool inPalette = q.limit == IndexLimit::None ||
                               (q.limit == IndexLimit::Palette8 && (at & 15) == want) ||
                               (q.limit == IndexLimit::Palette16 && (at & 31) == want);
        if (inPalette && at + 1 < length && (data[at + 1] & 0x7F) == high) {
            hits.push_back({at, data[at], data[at + 1]});
        }
        ++p;
    }
    return hits;
}

Bytes Filled(std::size_t n, std::uint8_t value) {
    return Bytes(n, value);
}

Bytes With(Bytes image, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        image[at++] = b;
    }
    return image;
}

TEST(ColourSearch, WorkedExamples) {
    const Bytes a = {0x1F, 0x00, 0x1F, 0x80, 0x00, 0x1F, 0x00, 0x00};
    const Bytes b = With(With(With(Filled(64, 0x11), 0x02, {0xE0, 0x83}), 0x12, {0xE0, 0x03}), 0x22,
                         {0xE0, 0x03});
    const std::vector<std::string> aRows = {"000000: 001F", "000002: 801F", "000005: 001F"};
    struct Case {
        const char* name;
        Bytes image;
        SearchQuery query;
        std::vector<std::string> rows;
        std::string count;
    };
    const Case cases[] = {
        {"A red 31", a, Colour(31, 0, 0), aRows, "3 matches"},
        {"A red 248 autoconvert", a, Auto(248, 0, 0), aRows, "3 matches"},
        {"A red 255 green 7 autoconvert", a, Auto(255, 7, 0), aRows, "3 matches"},
        {"A Palette8 index 1",
         a,
         Colour(31, 0, 0, IndexLimit::Palette8, 1),
         {"000002: 801F"},
         "1 matches"},
        {"A Palette8 index 0",
         a,
         Colour(31, 0, 0, IndexLimit::Palette8, 0),
         {"000000: 001F"},
         "1 matches"},
        {"B no limit",
         b,
         Colour(0, 31, 0),
         {"000002: 83E0", "000012: 03E0", "000022: 03E0"},
         "3 matches"},
        {"B Palette16 index 1",
         b,
         Colour(0, 31, 0, IndexLimit::Palette16, 1),
         {"000002: 83E0", "000022: 03E0"},
         "2 matches"},
        {"B Palette8 index 1",
         b,
         Colour(0, 31, 0, IndexLimit::Palette8, 1),
         {"000002: 83E0", "000012: 03E0", "000022: 03E0"},
         "3 matches"},
        {"B Palette8 index 8", b, Colour(0, 31, 0, IndexLimit::Palette8, 8), {}, "0 matches"},
        {"C high byte is the last byte",
         {0x00, 0x00, 0x1F, 0x00},
         Colour(31, 0, 0),
         {"000002: 001F"},
         "1 matches"},
        {"D low byte is the last byte",
         {0x00, 0x00, 0x00, 0x1F},
         Colour(31, 0, 0),
         {},
         "0 matches"},
        {"E overlapping words",
         {0x00, 0x00, 0x00, 0x00},
         Colour(0, 0, 0),
         {"000000: 0000", "000001: 0000", "000002: 0000"},
         "3 matches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = Find(c.image, c.query);
        EXPECT_EQ(Rows(hits), c.rows);
        EXPECT_EQ(FormatMatchCount(hits.size()), c.count);
    }
}

TEST(ColourSearch, EdgeCases) {
    const Bytes zeros = Filled(100, 0x00);
    const Bytes oddOnly = With(With(Filled(64, 0x55), 0x03, {0x1F, 0x00}), 0x21, {0x1F, 0x80});
    // Blue 32 after scaling puts the sought top bit in place: nothing can match it.
    Bytes everyPair;
    for (unsigned w = 0; w <= 0xFFFF; ++w) {
        everyPair.push_back(w & 0xFF);
        everyPair.push_back(w >> 8);
    }
    struct Case {
        const char* name;
        Bytes image;
        SearchQuery query;
        std::vector<std::uint32_t> offsets;
    };
    const Case cases[] = {
        {"length 0", {}, Colour(0, 0, 0), {}},
        {"length 1", {0x00}, Colour(0, 0, 0), {}},
        {"odd hits without a limit", oddOnly, Colour(31, 0, 0), {0x03, 0x21}},
        {"no odd hits under Palette8", oddOnly, Colour(31, 0, 0, IndexLimit::Palette8, 1), {}},
        {"no odd hits under Palette16", oddOnly, Colour(31, 0, 0, IndexLimit::Palette16, 1), {}},
        {"Palette8 index -1", zeros, Colour(0, 0, 0, IndexLimit::Palette8, -1), {}},
        {"Palette8 index 8", zeros, Colour(0, 0, 0, IndexLimit::Palette8, 8), {}},
        {"Palette16 index 16", zeros, Colour(0, 0, 0, IndexLimit::Palette16, 16), {}},
        {"Palette16 index -1", zeros, Colour(0, 0, 0, IndexLimit::Palette16, -1), {}},
        // Twice these wraps to 8 in 32 bits; still not an entry of any palette.
        {"Palette8 index INT_MIN + 4",
         zeros,
         Colour(0, 0, 0, IndexLimit::Palette8, INT_MIN + 4),
         {}},
        {"Palette16 index INT_MAX", zeros, Colour(0, 0, 0, IndexLimit::Palette16, INT_MAX), {}},
        {"Palette16 index 15", zeros, Colour(0, 0, 0, IndexLimit::Palette16, 15), {30, 62, 94}},
        {"Palette8 index 7",
         zeros,
         Colour(0, 0, 0, IndexLimit::Palette8, 7),
         {14, 30, 46, 62, 78, 94}},
        {"blue 32 finds nothing", everyPair, Colour(0, 0, 32), {}},
        {"blue 63 finds nothing", everyPair, Colour(31, 31, 63), {}},
        {"blue 256 autoconvert finds nothing", everyPair, Auto(0, 0, 256), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Offsets(Find(c.image, c.query)), c.offsets);
    }
}

TEST(ColourSearch, AllZeroImageHitsEveryOffsetButTheLast) {
    for (std::size_t n : {2u, 3u, 64u, 65u, 66u, 129u, 4096u, 4161u, 10000u}) {
        const auto hits = Find(Filled(n, 0x00), Colour(0, 0, 0));
        ASSERT_EQ(hits.size(), n - 1) << n;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            ASSERT_EQ(hits[i].offset, i) << n;
        }
        EXPECT_EQ(FormatMatchCount(hits.size()), std::to_string(n - 1) + " matches");
    }
}

TEST(ColourSearch, SearchWordScalesAndSpillsWithoutChecks) {
    struct Case {
        SearchQuery query;
        std::uint16_t word;
    };
    const Case cases[] = {
        {Colour(31, 31, 31), 0x7FFF},  {Colour(32, 0, 0), 0x0020}, // red 32 searches for green 1
        {Colour(0, 0, 32), 0x8000},  // blue 32: the sought top bit is set
        {Colour(0, 0, 64), 0x0000},  // blue 64 searches as blue 0
        {Colour(256, 0, 0), 0x0000}, // red 256 as red 0
        {Colour(-1, 0, 0), 0x00FF},  // only the low eight bits count
        {Colour(0, 0, -1), 0xFC00},    {Auto(248, 248, 248), 0x7FFF},
        {Auto(255, 0, 0), 0x001F},     {Auto(7, 7, 7), 0x0000},
        {Auto(8, 0, 0), 0x0001},       {Auto(-7, 0, 0), 0x0000}, // truncates toward zero
        {Auto(-8, 0, 0), 0x00FF},                                // -1
        {Auto(-9, 0, 0), 0x00FF},                                // -1, not -2
        {Auto(0, 0, 256), 0x8000},                               // 32 after scaling
        {Auto(INT_MIN, 0, 0), 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeSearchWord(c.query), c.word)
            << c.query.red << "," << c.query.green << "," << c.query.blue << " auto "
            << c.query.autoconvert;
    }
    // The word found is the word composed: red 32 finds a stored green 1.
    EXPECT_EQ(Offsets(Find({0x00, 0x20, 0x00, 0x21}, Colour(32, 0, 0))),
              (std::vector<std::uint32_t>{1}));
}

TEST(ColourSearch, FormatsRowsAndCounts) {
    struct Row {
        SearchHit hit;
        const char* text;
    };
    const Row rows[] = {
        {{0x000000, 0x1F, 0x80}, "000000: 801F"},     {{0x00ABCD, 0x0A, 0x0B}, "00ABCD: 0B0A"},
        {{0xFFFFFF, 0xFF, 0x7F}, "FFFFFF: 7FFF"},     {{0x1000000, 0x00, 0x00}, "1000000: 0000"},
        {{0xFFFFFFFF, 0xEF, 0xBE}, "FFFFFFFF: BEEF"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FormatHitRow(r.hit), r.text);
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        const std::size_t n = FormatHitRow(r.hit, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, n), r.text);
        EXPECT_EQ(buf[n], '\0');
    }
    for (std::size_t count : {0u, 1u, 3u, 67108863u}) {
        EXPECT_EQ(FormatMatchCount(count), std::to_string(count) + " matches");
    }
}

// The fast scans against the plain search: many lengths (around the vector and block
// sizes), dense and sparse bytes, every limit and index, shifted starts, and every kernel
// this machine can run.
TEST(ColourSearch, KernelsMatchTheSimpleSearch) {
    std::mt19937 rng(12345);
    // Few distinct values make hits dense; 0x80 and 0x9F give stored words with the MSB set.
    const std::uint8_t alphabet[] = {0x00, 0x1F, 0x80, 0x9F, 0x03, 0xE0};
    auto randomImage = [&](std::size_t n, bool dense) {
        Bytes image(n);
        for (auto& b : image) {
            b = dense ? alphabet[rng() % sizeof alphabet] : static_cast<std::uint8_t>(rng());
        }
        return image;
    };
    std::vector<Bytes> images;
    for (std::size_t n = 0; n <= 200; ++n) {
        images.push_back(randomImage(n, n % 2 == 0));
    }
    for (std::size_t n : {4095u, 4096u, 4097u, 4160u, 4161u, 4162u, 12345u}) {
        images.push_back(randomImage(n, true));
        images.push_back(randomImage(n, false));
    }
    // Density that changes along the image: the result grows on a wrong guess, then shrinks.
    Bytes zerosThenRandom = randomImage(20000, false);
    std::fill(zerosThenRandom.begin(), zerosThenRandom.begin() + 5000, 0x00);
    images.push_back(zerosThenRandom);
    Bytes randomThenZeros = randomImage(20000, false);
    std::fill(randomThenZeros.begin() + 15000, randomThenZeros.end(), 0x00);
    images.push_back(randomThenZeros);
    // The last byte is a would-be low byte with no high byte after it.
    for (std::size_t n : {65u, 129u, 4161u}) {
        Bytes image = randomImage(n, true);
        image.back() = 0x00;
        images.push_back(image);
    }

    std::vector<SearchQuery> queries = {
        Colour(0, 0, 0),  Colour(31, 0, 0),
        Colour(0, 31, 0), Colour(0, 0, 0, IndexLimit::None, 0, true),
        Colour(7, 31, 0), Colour(0, 0, 32)};
    for (std::int32_t index : {-1, 0, 1, 7, 8, 15, 16}) {
        queries.push_back(Colour(0, 0, 0, IndexLimit::Palette8, index));
        queries.push_back(Colour(31, 0, 0, IndexLimit::Palette16, index));
    }
    std::vector<ScanKernel> kernels;
    for (ScanKernel k : {ScanKernel::Portable, ScanKernel::Sse2, ScanKernel::Avx2}) {
        if (ScanKernelAvailable(k)) {
            kernels.push_back(k);
        }
    }
    ASSERT_FALSE(kernels.empty());

    for (const Bytes& full : images) {
        for (std::size_t shift = 0; shift < (full.size() > 64 ? 2u : 1u); ++shift) {
            // The image ends where its buffer ends, so that the sanitizer sees any read past
            // it; the shift puts its start off the vector alignment.
            Bytes buffer(shift + full.size());
            std::copy(full.begin(), full.end(),
                      buffer.begin() + static_cast<std::ptrdiff_t>(shift));
            const std::uint8_t* data = buffer.data() + shift;
            const auto length = static_cast<std::uint32_t>(full.size());
            for (const SearchQuery& q : queries) {
                const auto expected = ReferenceFind(data, length, q);
                for (ScanKernel k : kernels) {
                    ASSERT_TRUE(Same(FindMatchesWith(k, data, length, q), expected))
                        << ScanKernelName(k) << " length " << length << " color " << q.red << ","
                        << q.green << "," << q.blue << " limit " << int(q.limit) << " index "
                        << q.index;
                }
                ASSERT_TRUE(Same(FindMatches(data, length, q), expected));
            }
        }
    }
}

// The palette limits against the full search of the same kernel with its hits cut down to
// the palette entry: every entry of both palette sizes, over images that end at and around
// the scan's spans and blocks, dense enough that most spans mix hits and misses.
TEST(ColourSearch, PaletteLimitsMatchTheFullSearchFiltered) {
    std::mt19937 rng(2024);
    struct Image {
        std::size_t length;
        int zeroPercent; // the rest random bytes
    };
    const Image images[] = {{127, 40},  {128, 40},   {129, 90},   {255, 40},
                            {4095, 40}, {4096, 90},  {4097, 40},  {4224, 40},
                            {4254, 90}, {70001, 40}, {70001, 100}};
    std::vector<ScanKernel> kernels;
    for (ScanKernel k : {ScanKernel::Portable, ScanKernel::Sse2, ScanKernel::Avx2}) {
        if (ScanKernelAvailable(k)) {
            kernels.push_back(k);
        }
    }
    for (const Image& image : images) {
        for (std::size_t shift : {0u, 5u}) {
            Bytes buffer(shift + image.length);
            for (std::size_t i = shift; i < buffer.size(); ++i) {
                const bool zero = static_cast<int>(rng() % 100) < image.zeroPercent;
                // 0x80 stands for a stored top bit, which the search ignores.
                buffer[i] =
                    zero ? (rng() % 4 == 0 ? 0x80 : 0x00) : static_cast<std::uint8_t>(rng());
            }
            const std::uint8_t* data = buffer.data() + shift;
            const auto length = static_cast<std::uint32_t>(image.length);
            for (ScanKernel k : kernels) {
                for (const SearchQuery& colour : {Colour(0, 0, 0), Colour(0, 4, 0)}) {
                    const auto all = FindMatchesWith(k, data, length, colour);
                    for (const auto& [limit, colours] : {std::pair{IndexLimit::Palette8, 8u},
                                                         std::pair{IndexLimit::Palette16, 16u}}) {
                        for (std::uint32_t index = 0; index < colours; ++index) {
                            std::vector<SearchHit> expected;
                            for (const SearchHit& hit : all) {
                                if (hit.offset % (2 * colours) == 2 * index) {
                                    expected.push_back(hit);
                                }
                            }
                            SearchQuery q = colour;
                            q.limit = limit;
                            q.index = static_cast<std::int32_t>(index);
                            ASSERT_TRUE(Same(FindMatchesWith(k, data, length, q), expected))
                                << ScanKernelName(k) << " length " << length << " shift " << shift
                                << " green " << colour.green << " colors " << colours << " index "
                                << index;
                        }
                    }
                }
            }
        }
    }
}

} // namespace

// A list of hits that cannot fit is reported, never thrown and never handed back cut short;
// a search whose hits fit under the same cap still succeeds in full.
TEST(ColourSearch, RunningOutOfMemoryIsReportedWithNoPartialList) {
    const Bytes zeros(64 * 1024, 0);
    const auto length = static_cast<std::uint32_t>(zeros.size());
    struct Case {
        const char* name;
        SearchQuery query;
        std::size_t hits;
    };
    const Case cases[] = {
        {"every offset", Colour(0, 0, 0), zeros.size() - 1},
        {"16-color entry 0", Colour(0, 0, 0, IndexLimit::Palette16, 0), zeros.size() / 32},
        {"8-color entry 3", Colour(0, 0, 0, IndexLimit::Palette8, 3), zeros.size() / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t old = SetHitMemoryLimit(c.hits * sizeof(SearchHit) - 1);
        std::vector<SearchHit> hits(3, SearchHit{1, 2, 3});
        EXPECT_EQ(FindMatches(zeros.data(), length, c.query, hits), SearchStatus::OutOfMemory);
        EXPECT_TRUE(hits.empty());

        SetHitMemoryLimit(c.hits * sizeof(SearchHit));
        EXPECT_EQ(FindMatches(zeros.data(), length, c.query, hits), SearchStatus::Ok);
        EXPECT_EQ(hits.size(), c.hits);
        SetHitMemoryLimit(old);
    }
}
