#include "core/colour_ops.h"

#include "core/bgr555.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// The 5-bit channel a reference sRGB value may round to: the reference finds its gamut
// edge by stepping, so a value within kBand of a rounding edge may go either way.
constexpr double kBand = 0.06;

void ExpectNearReference(Bgr555 got, const LinearRgb& reference, bool msb) {
    const auto expect = [](unsigned channel, double linear, const char* name) {
        const double v = 31.0 * LinearToSrgb(linear) + 0.5;
        const double lo = std::clamp(std::floor(v - kBand), 0.0, 31.0);
        const double hi = std::clamp(std::floor(v + kBand), 0.0, 31.0);
        EXPECT_TRUE(channel >= lo && channel <= hi)
            << name << " " << channel << ", reference " << v - 0.5;
    };
    expect(Bgr555Red(got), reference.r, "red");
    expect(Bgr555Green(got), reference.g, "green");
    expect(Bgr555Blue(got), reference.b, "blue");
    EXPECT_EQ(Bgr555Msb(got), msb);
}

// Converts CIE XYZ (D65) to linear sRGB with the inverse of the sRGB standard's matrix.
LinearRgb XyzToLinear(double x, double y, double z) {
    return {3.2409699419 * x - 1.5373831776 * y - 0.4986107603 * z,
            -0.9692436363 * x + 1.8759675015 * y + 0.0415550574 * z,
            0.0556300797 * x - 0.2039769589 * y + 1.0569715142 * z};
}

TEST(ColourOps, MatchesThePublishedOklabValues) {
    // Ottosson's table of XYZ values and their OKLab, given to three places.
    struct XyzCase {
        double x, y, z, L, a, b;
    };
    constexpr XyzCase xyz[] = {
        {0.950, 1.000, 1.089, 1.000, 0.000, 0.000},
        {1.000, 0.000, 0.000, 0.450, 1.236, -0.019},
        {0.000, 1.000, 0.000, 0.922, -0.671, 0.263},
        {0.000, 0.000, 1.000, 0.153, -1.415, -0.449},
    };
    for (const XyzCase& c : xyz) {
        SCOPED_TRACE(testing::Message() << "XYZ " << c.x << " " << c.y << " " << c.z);
        const Oklab lab = LinearToOklab(XyzToLinear(c.x, c.y, c.z));
        EXPECT_NEAR(lab.L, c.L, 2e-3);
        EXPECT_NEAR(lab.a, c.a, 2e-3);
        EXPECT_NEAR(lab.b, c.b, 2e-3);
    }

    // The sRGB primaries and white as the CSS colour module lists them in OKLab and OKLCh.
    struct RgbCase {
        Bgr555 word;
        double L, a, b, C, h;
    };
    constexpr RgbCase rgb[] = {
        {0x7FFF, 1.000000, 0.000000, 0.000000, 0.000000, -1},
        {0x001F, 0.627955, 0.224863, 0.125846, 0.257683, 29.2339},
        {0x03E0, 0.866440, -0.233888, 0.179498, 0.294827, 142.4953},
        {0x7C00, 0.452014, -0.032457, -0.311528, 0.313214, 264.0520},
    };
    for (const RgbCase& c : rgb) {
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << c.word);
        const Oklab lab = LinearToOklab(Bgr555ToLinear(c.word));
        EXPECT_NEAR(lab.L, c.L, 1e-5);
        EXPECT_NEAR(lab.a, c.a, 1e-5);
        EXPECT_NEAR(lab.b, c.b, 1e-5);
        const Oklch lch = OklabToOklch(lab);
        EXPECT_NEAR(lch.C, c.C, 1e-5);
        if (c.h >= 0) {
            EXPECT_NEAR(lch.h, c.h, 1e-3);
        }
        const Oklab back = OklchToOklab(lch);
        EXPECT_NEAR(back.a, lab.a, 1e-12);
        EXPECT_NEAR(back.b, lab.b, 1e-12);
    }
}

TEST(ColourOps, ChannelsReadAsEightBitSrgbAndRoundBackClamped) {
    // 5-bit c is the 8-bit (c << 3) | (c >> 2): 31 is 255, 16 is 132, 1 is 8.
    EXPECT_NEAR(LinearToSrgb(Bgr555ToLinear(0x001F).r), 1.0, 1e-12);
    EXPECT_NEAR(LinearToSrgb(Bgr555ToLinear(16 << 5).g), 132.0 / 255.0, 1e-12);
    EXPECT_NEAR(LinearToSrgb(Bgr555ToLinear(1 << 10).b), 8.0 / 255.0, 1e-12);
    EXPECT_EQ(Bgr555ToLinear(0x8000).r, 0.0);

    // floor(31 v + 0.5) of the sRGB value, clamped: 0.5 linear is sRGB 0.7354 -> 22.8.
    EXPECT_EQ(LinearToBgr555({2.0, -1.0, 0.5}, false), MakeBgr555(31, 0, 23, false));
    EXPECT_EQ(LinearToBgr555({0.0, 0.0, 0.0}, true), 0x8000);
    // Half a step rounds up.
    EXPECT_EQ(Bgr555Red(LinearToBgr555({SrgbToLinear(0.51 / 31.0), 0, 0}, false)), 1);
    EXPECT_EQ(Bgr555Red(LinearToBgr555({SrgbToLinear(0.49 / 31.0), 0, 0}, false)), 0);
}

// Every colour a word can hold goes to OKLab and OKLCh and back to itself, top bit
// included; and adjusting by nothing changes no word.
TEST(ColourOps, EveryColourRoundTripsAndAZeroAdjustChangesNothing) {
    for (unsigned w = 0; w <= 0xFFFF; ++w) {
        const auto word = static_cast<Bgr555>(w);
        const Oklab lab = LinearToOklab(Bgr555ToLinear(word));
        ASSERT_EQ(LinearToBgr555(OklabToLinear(lab), Bgr555Msb(word)), word) << std::hex << w;
        ASSERT_EQ(LinearToBgr555(OklabToLinear(OklchToOklab(OklabToOklch(lab))), Bgr555Msb(word)),
                  word)
            << std::hex << w;
        ASSERT_EQ(AdjustColour(word, {}), word) << std::hex << w;
    }
}

// The plain way: turn a and b by the angle, scale them, move L, then step the chroma
// down from the asked value until the colour lies in the sRGB cube (below 0 by no more
// than a thousandth of its largest channel, as darker pure blue needs).
LinearRgb ReferenceAdjust(Bgr555 w, double hue, double chroma, double lightness) {
    const Oklab lab = LinearToOklab(Bgr555ToLinear(w));
    const double angle = hue * std::numbers::pi / 180.0;
    const double scale = 1.0 + chroma / 100.0;
    const double a = (lab.a * std::cos(angle) - lab.b * std::sin(angle)) * scale;
    const double b = (lab.a * std::sin(angle) + lab.b * std::cos(angle)) * scale;
    const double share = lightness / 100.0;
    const double L = share < 0 ? lab.L * (1.0 + share) : lab.L + (1.0 - lab.L) * share;
    constexpr int kSteps = 4000;
    for (int step = kSteps; step > 0; --step) {
        const double f = static_cast<double>(step) / kSteps;
        const LinearRgb rgb = OklabToLinear({L, a * f, b * f});
        const auto inside = [&rgb](double v) {
            return v >= -1e-3 * std::max({rgb.r, rgb.g, rgb.b, 0.0}) && v <= 1.0 + 1e-9;
        };
        if (inside(rgb.r) && inside(rgb.g) && inside(rgb.b)) {
            return rgb;
        }
    }
    return OklabToLinear({L, 0, 0});
}

std::vector<Bgr555> SampleWords() {
    std::vector<Bgr555> words;
    for (unsigned w = 0; w < 0x8000; w += 97) {
        words.push_back(static_cast<Bgr555>(w | ((w & 2) << 14)));
    }
    for (Bgr555 w : {0x001F, 0x03E0, 0x7C00, 0x03FF, 0x7C1F, 0x7FE0, 0x7FFF, 0x0000, 0x4210}) {
        words.push_back(w);
    }
    return words;
}

TEST(ColourOps, AdjustMatchesTheSlowReference) {
    struct Case {
        double hue, chroma, lightness;
    };
    constexpr Case cases[] = {{180, 0, 0},   {-180, 0, 0},   {90, 0, 0},     {-37, 0, 0},
                              {0, 100, 0},   {0, -50, 0},    {0, 35, 0},     {0, 0, -30},
                              {0, 0, 45},    {120, 60, -20}, {-90, -20, 70}, {15, 100, 100},
                              {60, 80, -100}};
    const std::vector<Bgr555> words = SampleWords();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "hue " << c.hue << " chroma " << c.chroma << " lightness " << c.lightness);
        for (Bgr555 w : words) {
            SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << w);
            ExpectNearReference(AdjustColour(w, {c.hue, c.chroma, c.lightness}),
                                ReferenceAdjust(w, c.hue, c.chroma, c.lightness), Bgr555Msb(w));
        }
    }
}

TEST(ColourOps, AdjustEndsOfTheRanges) {
    for (unsigned w = 0; w < 0x10000; w += 7) {
        const auto word = static_cast<Bgr555>(w);
        const bool msb = Bgr555Msb(word);
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << w);
        const Bgr555 grey = AdjustColour(word, {0, -100, 0});
        EXPECT_EQ(Bgr555Red(grey), Bgr555Green(grey));
        EXPECT_EQ(Bgr555Green(grey), Bgr555Blue(grey));
        EXPECT_EQ(Bgr555Msb(grey), msb);
        // A grey has no hue to turn.
        EXPECT_EQ(AdjustColour(grey, {137, 0, 0}), grey);
        EXPECT_EQ(AdjustColour(word, {0, 0, 100}), msb ? 0xFFFF : 0x7FFF);
        EXPECT_EQ(AdjustColour(word, {0, 0, -100}), msb ? 0x8000 : 0x0000);
        // Out-of-range values are taken as the ends of their ranges.
        EXPECT_EQ(AdjustColour(word, {0, -250, 0}), grey);
        EXPECT_EQ(AdjustColour(word, {0, 0, 400}), msb ? 0xFFFF : 0x7FFF);
    }
}

// A value that is no number is refused rather than carried into the conversion, and the
// conversion itself gives a word for every input.
TEST(ColourOps, NonFiniteAdjustmentsAreRefusedAndTheConversionIsTotal) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ColourAdjust refused[] = {
        {nan, 0, 0}, {0, nan, 0}, {0, 0, nan}, {inf, 0, 0}, {0, -inf, 0}, {0, 0, inf},
    };
    const std::vector<Bgr555> before = {0x801F, 0x03E0, 0x2529};
    for (const ColourAdjust& adjust : refused) {
        SCOPED_TRACE(testing::Message() << adjust.hueDegrees << " " << adjust.chromaPercent << " "
                                        << adjust.lightnessPercent);
        for (Bgr555 w : before) {
            EXPECT_EQ(AdjustColour(w, adjust), w);
        }
        std::vector<Bgr555> words = before;
        EXPECT_FALSE(AdjustColours(words, adjust));
        EXPECT_EQ(words, before);
    }
    std::vector<Bgr555> words = before;
    EXPECT_TRUE(AdjustColours(words, {30, 0, 0}));
    EXPECT_NE(words, before);

    const struct {
        double value;
        unsigned channel;
    } channels[] = {{nan, 0}, {-nan, 0}, {inf, 31}, {-inf, 0}, {1e300, 31}, {-1e300, 0}};
    for (const auto& c : channels) {
        SCOPED_TRACE(c.value);
        const Bgr555 w = LinearToBgr555({c.value, 0.5, c.value}, true);
        EXPECT_EQ(Bgr555Red(w), c.channel);
        EXPECT_EQ(Bgr555Green(w), 23u);
        EXPECT_EQ(Bgr555Blue(w), c.channel);
        EXPECT_TRUE(Bgr555Msb(w));
    }
}

// The cube's edges from black are lines of one hue: darkening a pure primary or secondary
// keeps it pure, with its zero channels at 0 and its full ones equal.
TEST(ColourOps, DarkerPureColoursStayPure) {
    for (Bgr555 w : {0x001F, 0x03E0, 0x7C00, 0x03FF, 0x7C1F, 0x7FE0}) {
        for (double lightness : {-10.0, -30.0, -60.0, -85.0}) {
            SCOPED_TRACE(testing::Message()
                         << "word 0x" << std::hex << w << " lightness " << std::dec << lightness);
            const Bgr555 got = AdjustColour(w, {0, 0, lightness});
            const unsigned level = std::max({Bgr555Red(got), Bgr555Green(got), Bgr555Blue(got)});
            EXPECT_GT(level, 0u);
            EXPECT_LT(level, 31u);
            EXPECT_EQ(Bgr555Red(got), Bgr555Red(w) ? level : 0u);
            EXPECT_EQ(Bgr555Green(got), Bgr555Green(w) ? level : 0u);
            EXPECT_EQ(Bgr555Blue(got), Bgr555Blue(w) ? level : 0u);
        }
    }
}

TEST(ColourOps, AdjustColoursKeepsTopBitsAndCanSkipTheFirst) {
    const std::vector<Bgr555> before = {0x801F, 0x03E0, 0xFC00, 0x2529, 0x8000, 0x7FFF};
    for (bool skipFirst : {false, true}) {
        SCOPED_TRACE(skipFirst ? "skip first" : "all");
        std::vector<Bgr555> words = before;
        const ColourAdjust adjust{-120, 20, -10, skipFirst};
        AdjustColours(words, adjust);
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(Bgr555Msb(words[i]), Bgr555Msb(before[i])) << i;
            EXPECT_EQ(words[i], i == 0 && skipFirst ? before[0] : AdjustColour(before[i], adjust))
                << i;
        }
        EXPECT_NE(words[1], before[1]);
    }
}

// The plain way: each word of the ramp on its own, from the two ends.
LinearRgb ReferenceRamp(Bgr555 first, Bgr555 last, std::size_t i, std::size_t count,
                        GradientSpace space) {
    const double t = static_cast<double>(i) / static_cast<double>(count - 1);
    const LinearRgb p = Bgr555ToLinear(first);
    const LinearRgb q = Bgr555ToLinear(last);
    if (space == GradientSpace::LinearRgb) {
        return {p.r * (1 - t) + q.r * t, p.g * (1 - t) + q.g * t, p.b * (1 - t) + q.b * t};
    }
    const Oklab a = LinearToOklab(p);
    const Oklab b = LinearToOklab(q);
    return OklabToLinear(
        {a.L * (1 - t) + b.L * t, a.a * (1 - t) + b.a * t, a.b * (1 - t) + b.b * t});
}

TEST(ColourOps, GradientMatchesTheSlowReferenceAndKeepsTopBits) {
    std::mt19937 random(20);
    std::uniform_int_distribution<unsigned> anyWord(0, 0xFFFF);
    for (GradientSpace space : {GradientSpace::Oklab, GradientSpace::LinearRgb}) {
        for (std::size_t count : {3, 4, 16, 33, 256}) {
            for (int run = 0; run < 8; ++run) {
                SCOPED_TRACE(testing::Message()
                             << (space == GradientSpace::Oklab ? "OKLab" : "linear") << " count "
                             << count << " run " << run);
                std::vector<Bgr555> words(count);
                for (Bgr555& w : words) {
                    w = static_cast<Bgr555>(anyWord(random));
                }
                if (run == 0) {
                    words.front() = 0x0000;
                    words.back() = 0xFFFF;
                }
                const std::vector<Bgr555> before = words;
                MakeGradient(words, space);
                EXPECT_EQ(words.front(), before.front());
                EXPECT_EQ(words.back(), before.back());
                for (std::size_t i = 1; i + 1 < count; ++i) {
                    SCOPED_TRACE(testing::Message() << "word " << i);
                    ExpectNearReference(
                        words[i], ReferenceRamp(before.front(), before.back(), i, count, space),
                        Bgr555Msb(before[i]));
                }
            }
        }
    }
}

TEST(ColourOps, GradientOfFewWordsOrOneColour) {
    std::vector<Bgr555> two = {0x001F, 0xFC00};
    MakeGradient(two);
    EXPECT_EQ(two, (std::vector<Bgr555>{0x001F, 0xFC00}));

    // Between a colour and itself every word becomes that colour, each with its top bit.
    std::vector<Bgr555> same = {0x1234, 0x8000, 0x7FFF, 0x1234};
    MakeGradient(same);
    EXPECT_EQ(same, (std::vector<Bgr555>{0x1234, 0x9234, 0x1234, 0x1234}));

    // Black to white in linear light: evenly spaced light, so sRGB values bunch at the top.
    std::vector<Bgr555> ramp(5, 0);
    ramp.back() = 0x7FFF;
    MakeGradient(ramp, GradientSpace::LinearRgb);
    const std::uint8_t expected[] = {0, 17, 23, 27, 31}; // 31 * sRGB(0.25, 0.5, 0.75)
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        EXPECT_EQ(ramp[i], MakeBgr555(expected[i], expected[i], expected[i], false)) << i;
    }
}

} // namespace
