// Finding every place in an image where a colour is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RomImage;

enum class IndexLimit { None, Palette8, Palette16 };

// Values exactly as typed; nothing is range-checked.
struct SearchQuery {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    bool autoconvert = false;
    IndexLimit limit = IndexLimit::None;
    std::int32_t index = 0;
};

struct SearchHit {
    std::uint32_t offset; // of the word's low byte
    std::uint8_t low;     // as stored
    std::uint8_t high;    // as stored, MSB included
};

std::uint16_t MakeSearchWord(const SearchQuery& query);

// Hits in ascending offset order, overlapping ones included; the stored top bit is
// ignored. An index outside its palette (negative, or 8/16 and above) finds nothing.
// These throw std::bad_alloc when the hits do not fit in memory.
std::vector<SearchHit> FindMatches(const RomImage& image, const SearchQuery& query);
std::vector<SearchHit> FindMatches(const std::uint8_t* data, std::uint32_t length,
                                   const SearchQuery& query);

enum class SearchStatus { Ok, OutOfMemory };

// The same search for callers that must survive a result too large for memory: on
// OutOfMemory, hits is left empty rather than holding a partial list.
SearchStatus FindMatches(const std::uint8_t* data, std::uint32_t length, const SearchQuery& query,
                         std::vector<SearchHit>& hits) noexcept;
SearchStatus FindMatches(const RomImage& image, const SearchQuery& query,
                         std::vector<SearchHit>& hits) noexcept;

// "%06X: %02X%02X" of offset, high, low.
std::string FormatHitRow(const SearchHit& hit);
// Writes the same text into buf (at least 16 chars) and returns its length; no allocation.
std::size_t FormatHitRow(const SearchHit& hit, char* buf, std::size_t size);
// "%d matches"
std::string FormatMatchCount(std::size_t count);
