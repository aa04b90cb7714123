// A screenshot recolored by the edits made since it was taken: each pixel whose color was
// that of a word that has changed shows the word's new color, in the screenshot's own
// expansion of 5-bit components to 8 bits, and every other pixel stays as it was, byte for
// byte.
#pragma once

#include "core/bgr555.h"
#include "core/screenshot/screenshot.h"

#include <array>
#include <cstdint>
#include <vector>

// How a screenshot shows a 5-bit component c as an 8-bit channel.
struct ScreenExpansion {
    enum class Kind {
        Full,     // (c << 3) | (c >> 2), so that 31 is 255
        Shift,    // c << 3
        Measured, // neither fits every pixel: what the screenshot shows for each c
    };
    Kind kind = Kind::Full;
    // The 8-bit value for each 5-bit one, red, green and blue.
    std::array<std::array<std::uint8_t, 32>, 3> channel{};

    // The word's color as this screenshot would show it, 0x00RRGGBB.
    std::uint32_t Rgb(Bgr555 word) const {
        return std::uint32_t{channel[0][Bgr555Red(word)]} << 16 |
               std::uint32_t{channel[1][Bgr555Green(word)]} << 8 |
               std::uint32_t{channel[2][Bgr555Blue(word)]};
    }
};

// The expansion every channel of every pixel fits, Full before Shift (a picture of only dark
// colors fits both). Where neither fits all of them, each channel's value for c is the one its
// pixels show most for c (of those whose v >> 3 is c), and for a c no pixel shows, c << 3 with
// the low three bits of the nearest c that is shown; a channel with no pixels at all, and an
// empty picture, take Full.
ScreenExpansion DetectExpansion(const Screenshot& shot);

// The words address, address + 2, ... (count of them).
struct WordRange {
    std::uint32_t address;
    std::uint32_t count;
};

struct ColourChange {
    Bgr555 from;           // the color as the screenshot shows it (top bit clear)
    Bgr555 to;             // what it becomes: the new color of the first word that held it
    std::uint32_t address; // of that word
    bool several;          // a later word that held the same color now holds another one
};

// The colors of the words that changed color (top bits ignored) from baseline to current, one
// change per baseline color, by address: the lowest address wins. Only the words of ranges
// count when ranges are given, else every word at every offset, odd ones too; only words
// inside both images. Ascending by from.
std::vector<ColourChange> ChangedColours(const std::uint8_t* baseline, std::uint32_t baselineLength,
                                         const std::uint8_t* current, std::uint32_t currentLength,
                                         const std::vector<WordRange>& ranges);

struct PreviewCounts {
    std::uint64_t changed = 0;   // pixels whose color is not what it was
    std::uint64_t ambiguous = 0; // of those, pixels whose color several words held
};

// Writes shot recolored by the changes into out (the same size): a pixel whose color is a
// change's from gets expansion's color of its to, keeping its top byte; the others are copied.
PreviewCounts PreviewScreenshot(const Screenshot& shot, const ScreenExpansion& expansion,
                                const std::vector<ColourChange>& changes, Screenshot& out);
