/*
 * Previews on a screenshot how edited colors would look. DetectExpansion learns from the pixels
 * how 5-bit components were widened to 8 bits, ChangedColours compares two copies of the data and
 * lists a new color for each old one, and PreviewScreenshot uses both results to repaint the
 * pixels. They meet on the 15-bit color word, which indexes tables of 32768 entries. Pixels are
 * matched by color alone, so every pixel showing an old color is repainted, whichever stored word
 * it came from.
 */
#include "core/screenshot/screenshot_preview.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kWords = std::size_t{1} << 15;

// Repeats the top bits of c in the low ones, so that 31 reaches 255; 17 gives 136 | 4 = 140.
constexpr std::uint8_t FullValue(int c) {
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}

// Reads a little-endian word without its top bit: bytes 0x34, 0x92 give 0x1234. The caller must
// ensure that p + 1 is inside the data.
unsigned ColourAt(const std::uint8_t* data, std::uint32_t p) {
    return data[p] | ((data[p + 1] & 0x7Fu) << 8);
}

} // namespace

ScreenExpansion DetectExpansion(const Screenshot& shot) {
    // How often each channel shows each value: the rest reads these.
    std::array<std::array<std::uint64_t, 256>, 3> seen{};
    for (std::uint32_t px : shot.pixels) {
        ++seen[0][(px >> 16) & 0xFF];
        ++seen[1][(px >> 8) & 0xFF];
        ++seen[2][px & 0xFF];
    }
    bool full = true;
    bool shift = true;
    for (const auto& values : seen) {
        for (int v = 0; v < 256; ++v) {
            if (values[v] == 0) {
                continue;
            }
            // One value that does not fit rules the formula out for all three channels.
            full = full && v == FullValue(v >> 3);
            shift = shift && v == ((v >> 3) << 3);
        }
    }
    ScreenExpansion e;
    // Full wins when both formulas fit, as in an all-black picture or one without pixels.
    e.kind = full    ? ScreenExpansion::Kind::Full
             : shift ? ScreenExpansion::Kind::Shift
                     : ScreenExpansion::Kind::Measured;
    for (std::size_t ch = 0; ch < 3; ++ch) {
        std::array<int, 32> shown{}; // the value shown for c, -1 for none
        bool any = false;
        for (int c = 0; c < 32; ++c) {
            shown[c] = -1;
            std::uint64_t most = 0;
            for (int v = c << 3; v < (c + 1) << 3; ++v) {
                // Among the eight values that shift down to c, the most frequent wins, and the
                // strict comparison keeps the lowest on a tie.
                if (seen[ch][v] > most) {
                    most = seen[ch][v];
                    shown[c] = v;
                }
            }
            any = any || shown[c] >= 0;
        }
        for (int c = 0; c < 32; ++c) {
            std::uint8_t value = FullValue(c);
            if (e.kind == ScreenExpansion::Kind::Shift) {
                value = static_cast<std::uint8_t>(c << 3);
            } else if (e.kind == ScreenExpansion::Kind::Measured && any) {
                if (shown[c] >= 0) {
                    value = static_cast<std::uint8_t>(shown[c]);
                } else {
                    // The nearest c shown, the lower one on a tie, lends its low bits.
                    for (int d = 1; d < 32; ++d) {
                        // If 10 is not shown but 9 is shown as 75, the low bits 75 & 7 = 3 give 80
                        // | 3 = 83. The value still shifts back to its own c.
                        const int near = c - d >= 0 && shown[c - d] >= 0   ? shown[c - d]
                                         : c + d < 32 && shown[c + d] >= 0 ? shown[c + d]
                                                                           : -1;
                        if (near >= 0) {
                            value = static_cast<std::uint8_t>((c << 3) | (near & 7));
                            break;
                        }
                    }
                }
            }
            e.channel[ch][c] = value;
        }
    }
    return e;
}

std::vector<ColourChange> ChangedColours(const std::uint8_t* baseline, std::uint32_t baselineLength,
                                         const std::uint8_t* current, std::uint32_t currentLength,
                                         const std::vector<WordRange>& ranges) {
    const std::uint32_t length =
        baseline != nullptr && current != nullptr ? std::min(baselineLength, currentLength) : 0;
    if (length < 2) {
        return {};
    }
    // The words to look at, ascending.
    std::vector<std::uint32_t> words;
    if (ranges.empty()) {
        // A changed byte changes the word it starts and the one it ends.
        std::uint32_t p = 0;
        while (p < length) {
            if (baseline[p] == current[p]) {
                // Equal stretches are skipped a block at a time.
                constexpr std::uint32_t kStep = 64;
                if (length - p >= kStep && std::memcmp(baseline + p, current + p, kStep) == 0) {
                    p += kStep;
                } else {
                    ++p;
                }
                continue;
            }
            // The previous byte may already have added p - 1. With bytes 5 and 6 changed, the
            // words are 4, 5 and 6, each once and in order.
            if (p > 0 && (words.empty() || words.back() != p - 1)) {
                words.push_back(p - 1);
            }
            if (p + 1 < length) {
                words.push_back(p);
            }
            ++p;
        }
    } else {
        for (const WordRange& r : ranges) {
            for (std::uint64_t k = 0; k < r.count; ++k) {
                const std::uint64_t at = r.address + 2 * k;
                // Addresses rise with k, so the first word that would cross the end finishes this
                // range.
                if (at + 2 > length) {
                    break;
                }
                words.push_back(static_cast<std::uint32_t>(at));
            }
        }
        // Ranges may overlap or come in any order; sorting makes the first change below the one at
        // the lowest address.
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
    }
    // By baseline colour: the first change, and whether a later one disagrees.
    std::vector<std::int32_t> first(kWords, -1);
    std::vector<ColourChange> changes;
    for (std::uint32_t at : words) {
        const unsigned from = ColourAt(baseline, at);
        const unsigned to = ColourAt(current, at);
        // Words that differ only in the top bit show the same color, so they are no change.
        if (from == to) {
            continue;
        }
        if (first[from] < 0) {
            first[from] = static_cast<std::int32_t>(changes.size());
            changes.push_back(
                ColourChange{static_cast<Bgr555>(from), static_cast<Bgr555>(to), at, false});
        } else if (changes[static_cast<std::size_t>(first[from])].to != to) {
            // The entry keeps the target and address of its first change; a different later target
            // only sets the flag.
            changes[static_cast<std::size_t>(first[from])].several = true;
        }
    }
    // Sorting has to wait until here, because first holds positions in changes.
    std::sort(changes.begin(), changes.end(),
              [](const ColourChange& a, const ColourChange& b) { return a.from < b.from; });
    return changes;
}

PreviewCounts PreviewScreenshot(const Screenshot& shot, const ScreenExpansion& expansion,
                                const std::vector<ColourChange>& changes, Screenshot& out) {
    // out receives a full copy first, so with no changes it is simply the original picture.
    out.width = shot.width;
    out.height = shot.height;
    out.pixels = shot.pixels;
    PreviewCounts counts;
    if (changes.empty()) {
        return counts;
    }
    // Per screen colour: its new 0x00RRGGBB plus a mark bit, or 0 for none.
    constexpr std::uint32_t kMapped = 1u << 24;
    constexpr std::uint32_t kSeveral = 1u << 25;
    std::vector<std::uint32_t> map(kWords, 0);
    for (const ColourChange& c : changes) {
        // The mark bit sets a change to black, whose RGB is 0, apart from an entry with no change.
        map[c.from & 0x7FFF] = expansion.Rgb(c.to) | kMapped | (c.several ? kSeveral : 0);
    }
    for (std::uint32_t& px : out.pixels) {
        const std::uint32_t m = map[ScreenWord(px)];
        if (m == 0) {
            continue;
        }
        const std::uint32_t recoloured = (px & 0xFF000000u) | (m & 0x00FFFFFFu);
        // Only pixels whose RGB really differs are counted, and ambiguous is the part of them
        // whose old color had several targets. The top byte is carried over and left out of the
        // comparison.
        if (((recoloured ^ px) & 0x00FFFFFFu) != 0) {
            ++counts.changed;
            counts.ambiguous += (m & kSeveral) != 0 ? 1 : 0;
        }
        px = recoloured;
    }
    return counts;
}
