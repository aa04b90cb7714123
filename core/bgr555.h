// The console's 16-bit colour word and its conversions.
//
// A 5-bit component c becomes an 8-bit channel in two ways, and both are kept on purpose:
//  - c x 8 (0-248; Bgr555ToColorref): the editor's own controls, the palette strip and the
//    recolour dialogs' swatches, as the editor has always shown them. Its tool tips give the
//    component back as channel / 8, and the search pane's "0-248" scale is the same factor.
//  - (c << 3) | (c >> 2) (0-255; ExpandComponent, Bgr555ToRgb888): the Graphics View and
//    tintara-cli render, which show tiles as the console puts them on screen and emulators
//    and their screenshots show them, with 31 full white; v >> 3 still gives c back.
#pragma once

#include <cstdint>

// Bits 0-4 red, 5-9 green, 10-14 blue, bit 15 the spare top bit ("MSB").
using Bgr555 = std::uint16_t;

// Display colour in the 0x00BBGGRR layout; each channel is a component times 8.
using Colorref = std::uint32_t;

// The display colour of an empty swatch. No word converts to it.
inline constexpr Colorref NO_COLOR = 0xFFFFFFFFu;

constexpr std::uint8_t Bgr555Red(Bgr555 w) {
    return static_cast<std::uint8_t>(w & 0x1F);
}
constexpr std::uint8_t Bgr555Green(Bgr555 w) {
    return static_cast<std::uint8_t>((w >> 5) & 0x1F);
}
constexpr std::uint8_t Bgr555Blue(Bgr555 w) {
    return static_cast<std::uint8_t>((w >> 10) & 0x1F);
}
constexpr bool Bgr555Msb(Bgr555 w) {
    return (w & 0x8000) != 0;
}

// Components above 31 spill into their neighbours; callers clamp first.
constexpr Bgr555 MakeBgr555(std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool msb) {
    auto w = static_cast<Bgr555>((unsigned{blue} << 10) | (unsigned{green} << 5) | unsigned{red});
    return msb ? static_cast<Bgr555>(w | 0x8000) : w;
}

constexpr Colorref Bgr555ToColorref(Bgr555 w) {
    return Colorref{Bgr555Red(w)} * 8 | (Colorref{Bgr555Green(w)} * 8) << 8 |
           (Colorref{Bgr555Blue(w)} * 8) << 16;
}

// A component 0-31 shown as 0-255: (c << 3) | (c >> 2), so that 31 is full white.
constexpr std::uint8_t ExpandComponent(std::uint8_t c) {
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}

// The word's colour as 0x00RRGGBB (the layout of QRgb without alpha and of a PNG's PLTE order).
constexpr std::uint32_t Bgr555ToRgb888(Bgr555 w) {
    return std::uint32_t{ExpandComponent(Bgr555Red(w))} << 16 |
           std::uint32_t{ExpandComponent(Bgr555Green(w))} << 8 |
           std::uint32_t{ExpandComponent(Bgr555Blue(w))};
}
