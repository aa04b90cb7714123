// The searches when memory runs out: this program's own operator new refuses large blocks
// while a limit is set, as a full machine would.
#include "core/colour_search.h"
#include "core/palette_search.h"
#include "core/screenshot/cgram_cover.h"
#include "core/screenshot/colour_set_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {

std::size_t g_limit = std::numeric_limits<std::size_t>::max();

// Refuses any block above bytes while it lives.
class CAllocationLimit {
public:
    explicit CAllocationLimit(std::size_t bytes) { g_limit = bytes; }
    CAllocationLimit(const CAllocationLimit&) = delete;
    CAllocationLimit& operator=(const CAllocationLimit&) = delete;
    ~CAllocationLimit() { g_limit = std::numeric_limits<std::size_t>::max(); }
};

} // namespace

void* operator new(std::size_t size) {
    if (size > g_limit) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Black at every offset of a zero image: a hit per byte, far more than the limit lets through.
TEST(OutOfMemory, SearchesReportItAndHoldNoPartialList) {
    const Bytes zeros(std::size_t{1} << 20, 0);
    const auto length = static_cast<std::uint32_t>(zeros.size());
    PaletteQuery palette;
    palette.colours = {0x0000, 0x0000};
    const SearchQuery colour;
    struct Case {
        const char* name;
        SearchStatus (*search)(const Bytes&, std::uint32_t, const PaletteQuery&, const SearchQuery&,
                               std::vector<SearchHit>&);
    };
    const Case cases[] = {
        {"palette",
         [](const Bytes& image, std::uint32_t n, const PaletteQuery& p, const SearchQuery&,
            std::vector<SearchHit>& hits) { return FindPalette(image.data(), n, p, hits); }},
        {"color",
         [](const Bytes& image, std::uint32_t n, const PaletteQuery&, const SearchQuery& c,
            std::vector<SearchHit>& hits) { return FindMatches(image.data(), n, c, hits); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SearchHit> hits = {{1, 2, 3}};
        SearchStatus status;
        {
            const CAllocationLimit limit(std::size_t{1} << 16);
            status = c.search(zeros, length, palette, colour, hits);
        }
        EXPECT_EQ(status, SearchStatus::OutOfMemory);
        EXPECT_TRUE(hits.empty());
        // With memory to spare the same search finds them all.
        EXPECT_EQ(c.search(zeros, length, palette, colour, hits), SearchStatus::Ok);
        EXPECT_GE(hits.size(), zeros.size() - 3);
    }
}

// The screenshot searches on the same image: every run of black is a candidate when the whole
// list is asked for, and a dump of black is held at every offset.
TEST(OutOfMemory, ScreenshotSearchesReportItAndHoldNothingPartial) {
    const Bytes zeros(std::size_t{1} << 20, 0);
    const auto length = static_cast<std::uint32_t>(zeros.size());
    ColourSetQuery query;
    query.colours = {0x0000};
    query.run = 2;
    query.limit = SIZE_MAX;
    std::vector<RunCandidate> candidates = {{1, 1}};
    const std::vector<Bgr555> dump(kCgramEntries, 0x0000);
    std::vector<CgramBlock> blocks = {{0, 0, false, 0, 0}};
    {
        const CAllocationLimit limit(std::size_t{1} << 16);
        EXPECT_EQ(FindColourSet(zeros.data(), length, query, candidates),
                  SearchStatus::OutOfMemory);
        EXPECT_EQ(CoverCgram(zeros.data(), length, dump, blocks), SearchStatus::OutOfMemory);
    }
    EXPECT_TRUE(candidates.empty());
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(FindColourSet(zeros.data(), length, query, candidates), SearchStatus::Ok);
    EXPECT_EQ(candidates.size(), zeros.size() - 3);
    EXPECT_EQ(CoverCgram(zeros.data(), length, dump, blocks), SearchStatus::Ok);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].others, zeros.size() - 512);
}

} // namespace
