// Comparing and printing search results in the search tests.
#pragma once

#include "core/colour_search.h"

#include <cstdint>
#include <string>
#include <vector>

// The rows keep the order of the hits, and no hits give no rows.
inline std::vector<std::string> Rows(const std::vector<SearchHit>& hits) {
    std::vector<std::string> rows;
    for (const SearchHit& h : hits) {
        rows.push_back(FormatHitRow(h));
    }
    return rows;
}

inline std::vector<std::uint32_t> Offsets(const std::vector<SearchHit>& hits) {
    std::vector<std::uint32_t> offsets;
    for (const SearchHit& h : hits) {
        offsets.push_back(h.offset);
    }
    return offsets;
}

// Offsets and stored bytes alike.
inline bool Same(const std::vector<SearchHit>& a, const std::vector<SearchHit>& b) {
    // Size goes first because the loop indexes b by a's length, and a shorter b would be read past
    // its end. Order matters: the same hits swapped around are not the same.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].offset != b[i].offset || a[i].low != b[i].low || a[i].high != b[i].high) {
            return false;
        }
    }
    return true;
}
