#include "core/colour_ops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace {

double ChannelToLinear(unsigned c) {
    return SrgbToLinear(static_cast<double>((c << 3) | (c >> 2)) / 255.0);
}

// The edges of the sRGB cube are lines of one hue, but beside them the hue's plane bulges
// a little below 0 (by up to 7e-4 of the colour's largest channel), so darker pure blue,
// which lies on such an edge, would not count as shown. A channel may dip below 0 by
// 1e-3 of the largest, which still rounds to 0 and shrinks to nothing toward black;
// above 1 only the conversions' own error is allowed, which keeps L = 1 white.
constexpr double kBelowZeroShare = 1e-3;
constexpr double kAboveOne = 1.0 + 1e-9;

std::uint8_t LinearToChannel(double linear) {
    const double v = std::floor(31.0 * LinearToSrgb(linear) + 0.5);
    // Written so that NaN, which every comparison fails, reads as 0 rather than reaching the
    // cast: std::clamp passes it through.
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= 31.0 ? 31 : static_cast<std::uint8_t>(v);
}

bool IsFinite(const ColourAdjust& adjust) {
    return std::isfinite(adjust.hueDegrees) && std::isfinite(adjust.chromaPercent) &&
           std::isfinite(adjust.lightnessPercent);
}

bool Fits(const Oklch& c) {
    return InSrgbGamut(OklabToLinear(OklchToOklab(c)));
}

double Lerp(double from, double to, double t) {
    return from + (to - from) * t;
}

} // namespace

double SrgbToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v) {
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

LinearRgb Bgr555ToLinear(Bgr555 w) {
    return {ChannelToLinear(Bgr555Red(w)), ChannelToLinear(Bgr555Green(w)),
            ChannelToLinear(Bgr555Blue(w))};
}

Bgr555 LinearToBgr555(const LinearRgb& c, bool msb) {
    return MakeBgr555(LinearToChannel(c.r), LinearToChannel(c.g), LinearToChannel(c.b), msb);
}

// The matrices are Ottosson's, from linear sRGB through his cone-like LMS space.
Oklab LinearToOklab(const LinearRgb& c) {
    const double l = std::cbrt(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b);
    const double m = std::cbrt(0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b);
    const double s = std::cbrt(0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

LinearRgb OklabToLinear(const Oklab& c) {
    const double l1 = c.L + 0.3963377774 * c.a + 0.2158037573 * c.b;
    const double m1 = c.L - 0.1055613458 * c.a - 0.0638541728 * c.b;
    const double s1 = c.L - 0.0894841775 * c.a - 1.2914855480 * c.b;
    const double l = l1 * l1 * l1;
    const double m = m1 * m1 * m1;
    const double s = s1 * s1 * s1;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Oklch OklabToOklch(const Oklab& c) {
    double h = std::atan2(c.b, c.a) * (180.0 / std::numbers::pi);
    if (h < 0) {
        h += 360.0;
    }
    return {c.L, std::hypot(c.a, c.b), h};
}

Oklab OklchToOklab(const Oklch& c) {
    const double h = c.h * (std::numbers::pi / 180.0);
    return {c.L, c.C * std::cos(h), c.C * std::sin(h)};
}

bool InSrgbGamut(const LinearRgb& c) {
    const double low = -kBelowZeroShare * std::max({c.r, c.g, c.b, 0.0});
    const auto fits = [low](double v) { return v >= low && v <= kAboveOne; };
    return fits(c.r) && fits(c.g) && fits(c.b);
}

Bgr555 AdjustColour(Bgr555 w, const ColourAdjust& adjust) {
    if (!IsFinite(adjust)) {
        return w;
    }
    const double hue = std::clamp(adjust.hueDegrees, -180.0, 180.0);
    const double chroma = std::clamp(adjust.chromaPercent, -100.0, 100.0) / 100.0;
    const double lightness = std::clamp(adjust.lightnessPercent, -100.0, 100.0) / 100.0;

    Oklch c = OklabToOklch(LinearToOklab(Bgr555ToLinear(w)));
    c.L += (lightness < 0 ? c.L : 1.0 - c.L) * lightness;
    c.C *= 1.0 + chroma;
    c.h = std::fmod(c.h + hue + 360.0, 360.0);

    if (!Fits(c)) {
        // Grey of the same lightness always fits, and at one hue and lightness the colours
        // that fit form one run of chroma from 0, so halving finds its end.
        double inside = 0;
        double outside = c.C;
        for (int i = 0; i < 40; ++i) {
            const double mid = (inside + outside) / 2;
            (Fits({c.L, mid, c.h}) ? inside : outside) = mid;
        }
        c.C = inside;
    }
    const LinearRgb rgb = OklabToLinear(OklchToOklab(c));
    return LinearToBgr555(rgb, Bgr555Msb(w));
}

bool AdjustColours(std::span<Bgr555> words, const ColourAdjust& adjust) {
    if (!IsFinite(adjust)) {
        return false;
    }
    for (std::size_t i = adjust.skipFirst ? 1 : 0; i < words.size(); ++i) {
        words[i] = AdjustColour(words[i], adjust);
    }
    return true;
}

void MakeGradient(std::span<Bgr555> words, GradientSpace space) {
    if (words.size() < 3) {
        return;
    }
    const std::size_t last = words.size() - 1;
    const LinearRgb from = Bgr555ToLinear(words.front());
    const LinearRgb to = Bgr555ToLinear(words.back());
    const Oklab labFrom = LinearToOklab(from);
    const Oklab labTo = LinearToOklab(to);
    for (std::size_t i = 1; i < last; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(last);
        LinearRgb rgb;
        if (space == GradientSpace::Oklab) {
            rgb = OklabToLinear({Lerp(labFrom.L, labTo.L, t), Lerp(labFrom.a, labTo.a, t),
                                 Lerp(labFrom.b, labTo.b, t)});
        } else {
            rgb = {Lerp(from.r, to.r, t), Lerp(from.g, to.g, t), Lerp(from.b, to.b, t)};
        }
        words[i] = LinearToBgr555(rgb, Bgr555Msb(words[i]));
    }
}
