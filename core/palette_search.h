// Finding every place in an image where a run of colours is stored, word after word.
#pragma once

#include "core/bgr555.h"
#include "core/colour_scan.h"
#include "core/colour_search.h"

#include <cstdint>
#include <vector>

class RomImage;

struct PaletteQuery {
    // 1-256 colours, compared on their 15 colour bits: a top bit set here is ignored, as
    // the stored one is.
    std::vector<Bgr555> colours;
    // 0-31: a stored word matches a colour when each of its red, green and blue differs
    // from the colour's by at most this much.
    int tolerance = 0;
    // Colour 0 matches any word (a sprite palette's transparent colour is often stored as
    // anything).
    bool anyFirst = false;
    // None: any offset, odd ones included. Palette8: offsets that are multiples of 16,
    // Palette16: multiples of 32, as the palettes of that size are aligned.
    IndexLimit align = IndexLimit::None;
};

// Every offset p where the words at p, p + 2, p + 4, ... match the query's colours in
// order, ascending; all the words must lie inside the image. Each hit's low and high are
// the first word as stored (top bit included), so hits print with FormatHitRow. A query
// with no colours, more than 256, or a tolerance outside 0-31 finds nothing (status Ok).
// On OutOfMemory, hits is left empty rather than holding a partial list.
SearchStatus FindPalette(const std::uint8_t* data, std::uint32_t length, const PaletteQuery& query,
                         std::vector<SearchHit>& hits) noexcept;
SearchStatus FindPalette(const RomImage& image, const PaletteQuery& query,
                         std::vector<SearchHit>& hits) noexcept;

// The same search with a chosen kernel (an unavailable one falls back to Portable), for
// checking each kernel and measuring it. Throws std::bad_alloc when the hits do not fit.
std::vector<SearchHit> FindPaletteWith(ScanKernel kernel, const std::uint8_t* data,
                                       std::uint32_t length, const PaletteQuery& query);
