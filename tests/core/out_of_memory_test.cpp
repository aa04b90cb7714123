// The searches and the patch applier when memory runs out: this program's own operator new
// refuses large blocks while a limit is set, as a full machine would.
#include "core/bps_patch.h"
#include "core/colour_search.h"
#include "core/crc32.h"
#include "core/palette_search.h"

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

// A patch of a few bytes for an empty ROM whose result is "A" and then a TargetCopy of
// `copied` more: a target of 1 + copied bytes, or of claimed bytes where the header says so.
Bytes RunPatch(std::uint64_t copied, std::uint64_t claimed) {
    Bytes patch = {'B', 'P', 'S', '1'};
    auto number = [&patch](std::uint64_t v) {
        for (;;) {
            const auto x = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
            if (v == 0) {
                patch.push_back(static_cast<std::uint8_t>(0x80 | x));
                return;
            }
            patch.push_back(x);
            --v;
        }
    };
    number(0);
    number(claimed);
    number(0);
    number(1); // TargetRead of one byte
    patch.push_back('A');
    number((copied - 1) << 2 | 3); // TargetCopy from the byte just written
    number(0);
    auto put32 = [&patch](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            patch.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        }
    };
    put32(0); // the empty source's CRC-32
    put32(0); // what a 4 GiB run of "A" happens to have
    put32(Crc32(patch.data(), patch.size()));
    return patch;
}

// A patch of 31 bytes asks for a result of 4 GiB - 1. Nothing is allocated for the result
// until the actions are known to make it, and a result that cannot be had is refused with
// Memory, the image as it was.
TEST(OutOfMemory, ATinyPatchOfAHugeResult) {
    constexpr std::uint64_t kLargest = kBpsMaxTarget;
    const struct {
        const char* name;
        std::uint64_t copied;
        std::uint64_t claimed;
        BpsFailure failure;
    } cases[] = {
        {"the largest result", kLargest - 1, kLargest, BpsFailure::Memory},
        {"actions a byte short of the size claimed", kLargest - 2, kLargest, BpsFailure::Action},
        {"a result past the largest image", kLargest, kLargest + 1, BpsFailure::Header},
        {"small enough", 1000, 1001, BpsFailure::TargetCrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes patch = RunPatch(c.copied, c.claimed);
        if (c.copied == kLargest - 1) {
            EXPECT_EQ(patch.size(), 31u);
        }
        Bytes image;
        BpsResult r;
        {
            const CAllocationLimit limit(std::size_t{1} << 20);
            r = ApplyBpsPatch(patch.data(), patch.size(), image);
        }
        EXPECT_EQ(r.failure, c.failure) << r.message;
        if (c.failure == BpsFailure::Memory) {
            EXPECT_NE(r.message.find("not enough memory"), std::string::npos) << r.message;
        }
        EXPECT_TRUE(image.empty());
    }
}

} // namespace
