// Recolouring runs of words in a perceptual colour space: hue, chroma and lightness
// changes in OKLCh, and ramps between two colours in OKLab or in linear light.
#pragma once

#include "core/bgr555.h"

#include <span>

// Linear-light sRGB, each channel 0-1 for colours the screen can show.
struct LinearRgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// L is 0 (black) to 1 (white); a and b stay within about -0.5 to 0.5.
struct Oklab {
    double L = 0;
    double a = 0;
    double b = 0;
};

// Chroma C is the distance from the grey axis; hue h is in degrees, 0 to 360.
struct Oklch {
    double L = 0;
    double C = 0;
    double h = 0;
};

// The sRGB transfer curve and its inverse, for values 0-1.
double SrgbToLinear(double v);
double LinearToSrgb(double v);

// A word's colour in linear light: each 5-bit channel c is the sRGB value
// ((c << 3) | (c >> 2)) / 255, so 31 is full intensity. The top bit plays no part.
LinearRgb Bgr555ToLinear(Bgr555 w);
// Back per channel as floor(31 * v + 0.5) of the sRGB value v, clamped to 0-31, so
// every colour a word can hold comes back as itself. Defined for every input: infinities
// clamp like any large value, and NaN gives 0.
Bgr555 LinearToBgr555(const LinearRgb& c, bool msb);

LinearRgb OklabToLinear(const Oklab& c);
Oklab LinearToOklab(const LinearRgb& c);
Oklch OklabToOklch(const Oklab& c);
Oklab OklchToOklab(const Oklch& c);

// True when the colour lies in the sRGB cube, allowing the conversions' error and, below
// 0, a sliver far under half a 5-bit step.
bool InSrgbGamut(const LinearRgb& c);

struct ColourAdjust {
    // -180 to 180: turns the OKLCh hue.
    double hueDegrees = 0;
    // -100 to 100: -100 makes grey, 0 keeps the chroma, 100 doubles it.
    double chromaPercent = 0;
    // -100 to 100: moves the lightness toward black (below 0) or white (above 0) by
    // that share of the way.
    double lightnessPercent = 0;
    // Leaves the first word alone (colour 0 of a palette is transparent).
    bool skipFirst = false;
};

// The adjusted colour, keeping its hue and lightness and losing only chroma where the
// result would lie outside what sRGB can show. Values outside their ranges are
// clamped. The top bit is kept; all three at 0 give the word back unchanged. An
// adjustment with a value that is no finite number (NaN, an infinity) is refused: the
// word comes back unchanged.
Bgr555 AdjustColour(Bgr555 w, const ColourAdjust& adjust);
// Adjusts every word (but the first, with skipFirst). False, with the words left alone,
// when the adjustment is refused as above.
bool AdjustColours(std::span<Bgr555> words, const ColourAdjust& adjust);

enum class GradientSpace { Oklab, LinearRgb };

// Replaces the words between the first and the last with an evenly spaced ramp
// between those two, interpolated in the given space (a colour of an OKLab ramp that
// sRGB cannot show is clamped per channel). Each word keeps its own top bit; fewer than
// three words are left as they are.
void MakeGradient(std::span<Bgr555> words, GradientSpace space = GradientSpace::Oklab);
