// Finding where a set of colors read off a screenshot is stored: the runs of N consecutive
// words that hold the most of them, in any order. A screenshot shows which colors a sprite
// uses, not their order in its palette, nor whether it uses all of them.
#pragma once

#include "core/bgr555.h"
#include "core/colour_scan.h"
#include "core/colour_search.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class RomImage;

inline constexpr int kMinColourSetRun = 2;
inline constexpr int kMaxColourSetRun = 256;
inline constexpr int kMaxColourSetTolerance = 31;
// The most stored words a query may stand for (each colour with every word within the
// tolerance), so that a broad query is refused rather than filling memory.
inline constexpr std::uint64_t kMaxColourSetWords = std::uint64_t{1} << 24;

struct ColourSetQuery {
    // The colours sought, compared on their 15 colour bits; repeats count once.
    std::vector<Bgr555> colours;
    // N: the words of a run, 2-256.
    int run = 16;
    // Only runs starting at multiples of 2N bytes, as palettes of N colours are aligned.
    bool align = false;
    // 0-31: a stored word holds a colour when each of its red, green and blue differs from
    // the colour's by at most this much.
    int tolerance = 0;
    // The most candidates wanted.
    std::size_t limit = 20;
};

struct RunCandidate {
    std::uint32_t offset;  // of the run's first word
    std::uint32_t matched; // how many of the distinct colours the run holds, at least 1
};

// The distinct colours of the query (top bits cleared), ascending: K.
std::vector<Bgr555> DistinctQueryColours(const ColourSetQuery& query);

// How many stored words the query stands for: more than kMaxColourSetWords finds nothing.
std::uint64_t ColourSetWords(const ColourSetQuery& query);

// The runs that hold the most of the colours, best first: by colours held, most first, then
// by offset. A run is a candidate when it holds at least one colour and no run overlapping it
// holds more, so that one palette is listed once rather than with each of its shifted
// copies (runs that hold as many are all listed). At most query.limit of them; every word
// lies inside the image. A query with no colours, a run or tolerance out of range, a limit of
// 0 or too many words finds nothing (status Ok). On OutOfMemory, candidates is left empty.
SearchStatus FindColourSet(const std::uint8_t* data, std::uint32_t length,
                           const ColourSetQuery& query,
                           std::vector<RunCandidate>& candidates) noexcept;
SearchStatus FindColourSet(const RomImage& image, const ColourSetQuery& query,
                           std::vector<RunCandidate>& candidates) noexcept;

// The same search with a chosen kernel (an unavailable one falls back to Portable), for
// checking each kernel and measuring it. Throws std::bad_alloc when memory runs out.
std::vector<RunCandidate> FindColourSetWith(ScanKernel kernel, const std::uint8_t* data,
                                            std::uint32_t length, const ColourSetQuery& query);

// Whether a stored word holds a colour: each component within tolerance (top bits ignored).
bool WordNear(Bgr555 word, Bgr555 colour, int tolerance);

// Which word of the run of `run` words from offset holds the colour (0 is the first), the
// first one that does; nullopt when none does or the run leaves the image.
std::optional<int> WordOfRun(const std::uint8_t* data, std::uint32_t length, std::uint32_t offset,
                             int run, Bgr555 colour, int tolerance);
