// tintara-cli adjust and gradient: a run of colour words recoloured together in OKLab.
#include "cli/cli_support.h"

#include "cli/cli_output.h"

#include "core/bgr555.h"
#include "core/colour_ops.h"

#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

constexpr std::uint32_t kMinRun = 2;

// COUNT, positional argument 2: 2-256 words.
bool ReadRunCount(const Command& c, const CArgs& args, std::uint32_t& count, int& status) {
    const std::string& text = args.Positional()[2];
    if (!ParseNumber(text, kMinRun, kMaxPalette, count)) {
        status = UsageError(c, "COUNT takes a decimal number of colors 2-256, not '" + text + "'");
        return false;
    }
    return true;
}

// An option's whole number from -limit to limit, 0 when it is not given.
bool ReadAmount(const Command& c, const CArgs& args, const std::string& option, std::int32_t limit,
                const char* unit, double& value, int& status) {
    if (!args.Has(option)) {
        return true;
    }
    std::int32_t v = 0;
    if (!ParseDecimal32(args.Value(option), v) || v < -limit || v > limit) {
        status = UsageError(c, option + " takes a whole number of " + unit + " from " +
                                   std::to_string(-limit) + " to " + std::to_string(limit) +
                                   ", not '" + args.Value(option) + "'");
        return false;
    }
    value = v;
    return true;
}

// Loads the image, hands count words from the address to change, writes them back, saves
// the file in place and prints the words as show does.
template <class Change>
int RecolourRun(const std::string& rom, const AddressedArgs& a, std::uint32_t count,
                Change change) {
    RomImage image;
    const auto offset = LoadWords(rom, a, count, image);
    if (!offset) {
        return offset.Status();
    }
    std::vector<Bgr555> words(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        words[k] = image.ReadWord(*offset + 2 * k);
    }
    change(words);
    for (std::uint32_t k = 0; k < count; ++k) {
        image.WriteWord(*offset + 2 * k, words[k]);
    }
    if (const int status = SaveEdited(image); status != kExitOk) {
        return status;
    }
    COutput out(STDOUT_FILENO);
    AppendWordRows(out, image.Data(), *offset, count);
    return Finish(out);
}

int RunAdjust(const Command& c, const CArgs& args) {
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    std::uint32_t count = 0;
    ColourAdjust adjust;
    int status = kExitOk;
    if (!ReadRunCount(c, args, count, status) ||
        !ReadAmount(c, args, "--hue", 180, "degrees", adjust.hueDegrees, status) ||
        !ReadAmount(c, args, "--chroma", 100, "percent", adjust.chromaPercent, status) ||
        !ReadAmount(c, args, "--lightness", 100, "percent", adjust.lightnessPercent, status)) {
        return status;
    }
    adjust.skipFirst = args.Has("--skip-first");
    return RecolourRun(args.Positional()[0], *a, count,
                       [&adjust](std::vector<Bgr555>& words) { AdjustColours(words, adjust); });
}

int RunGradient(const Command& c, const CArgs& args) {
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    std::uint32_t count = 0;
    int status = kExitOk;
    if (!ReadRunCount(c, args, count, status)) {
        return status;
    }
    GradientSpace space = GradientSpace::Oklab;
    if (args.Has("--space")) {
        const std::string& name = args.Value("--space");
        if (name == "rgb") {
            space = GradientSpace::LinearRgb;
        } else if (name != "oklab") {
            return UsageError(c, "--space takes oklab or rgb, not '" + name + "'");
        }
    }
    return RecolourRun(args.Positional()[0], *a, count,
                       [space](std::vector<Bgr555>& words) { MakeGradient(words, space); });
}

const Command kCommands[] = {
    {"adjust", "ROM ADDRESS COUNT [--hue D] [--chroma P] [--lightness P] [--skip-first]",
     "turn the hue, chroma and lightness of a run of colors",
     "Changes COUNT colors (2-256, decimal) from ADDRESS on in the OKLCh color\n"
     "space, where equal steps look equal, and saves the file in place, as set does:\n"
     "  --hue D        turns the hue by D degrees (-180 to 180)\n"
     "  --chroma P     changes the chroma by P percent (-100 to 100): -100 makes\n"
     "                 gray, 100 doubles it\n"
     "  --lightness P  moves the lightness P percent of the way toward white, or\n"
     "                 toward black when P is below 0 (-100 to 100)\n"
     "  --skip-first   leaves the first color alone (color 0 of a palette is\n"
     "                 transparent)\n"
     "A color the screen cannot show loses chroma, keeping its hue and lightness.\n"
     "Each word keeps its top bit. Prints the new words as show does. Nothing is\n"
     "written when any color would fall outside the image.\n",
     "--hue= --chroma= --lightness= --skip-first", true, 3, 3, RunAdjust},
    {"gradient", "ROM ADDRESS COUNT [--space oklab|rgb]",
     "fill a run of colors with a ramp between its ends",
     "Replaces the colors between the first and the last of COUNT colors (2-256,\n"
     "decimal) from ADDRESS on with an evenly spaced ramp between those two, and\n"
     "saves the file in place, as set does. The ramp is mixed in OKLab (--space\n"
     "oklab, the default: even steps as the eye sees them) or in linear light\n"
     "(--space rgb). Each word keeps its top bit. Prints the new words as show does.\n"
     "Nothing is written when any color would fall outside the image.\n",
     "--space=", true, 3, 3, RunGradient},
};

} // namespace

std::span<const Command> ColourCommands() {
    return kCommands;
}

} // namespace cli
