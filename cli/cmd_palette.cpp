// tintara-cli export and import: colour words to and from palette files.
#include "cli/cli_support.h"

#include "cli/cli_output.h"

#include "core/bgr555.h"
#include "core/palette_file.h"

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

// "pal, gpl, act or bin": the formats that can be written.
std::string WritableFormatKeys() {
    std::vector<std::string> keys;
    for (const PaletteFormatInfo& info : PaletteFormats()) {
        if (info.Writable()) {
            keys.push_back(info.key);
        }
    }
    std::string text;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        text += (k == 0 ? "" : k + 1 == keys.size() ? " or " : ", ") + keys[k];
    }
    return text;
}

int RunExport(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    std::uint32_t count = 0;
    if (!ParseNumber(pos[2], 1, kMaxPalette, count)) {
        return UsageError(c, "COUNT takes a decimal number of colors 1-256, not '" + pos[2] + "'");
    }
    const std::string& outPath = pos[3];
    std::optional<PaletteFormat> format;
    if (args.Has("--format")) {
        format = PaletteFormatFromName(args.Value("--format"));
        if (!format || !PaletteFormatInfoOf(*format).Writable()) {
            return UsageError(c, "--format takes " + WritableFormatKeys() + ", not '" +
                                     args.Value("--format") + "'");
        }
    } else {
        format = PaletteFormatFromPath(outPath);
        if (!format) {
            return UsageError(c, "the format cannot be told from '" + outPath +
                                     "'; give --format " + WritableFormatKeys());
        }
    }

    const auto words = ReadWords(pos[0], *a, count);
    if (!words) {
        return words.Status();
    }
    std::vector<Bgr555> colours;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t at = words->offset + 2 * k;
        colours.push_back(static_cast<Bgr555>(words->rom[at] | words->rom[at + 1] << 8));
    }
    std::string error;
    if (!WritePaletteFile(outPath, *format, colours, error)) {
        return Fail(error);
    }
    return kExitOk;
}

int RunImport(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    const auto format = ReadFormatOption(c, args);
    if (!format) {
        return format.Status();
    }
    const auto read = ReadPaletteArg(pos[2], *format);
    if (!read) {
        return read.Status();
    }
    const std::vector<Bgr555>& colours = *read;
    RomImage image;
    const auto offset = LoadWords(pos[0], *a, colours.size(), image);
    if (!offset) {
        return offset.Status();
    }
    for (std::size_t k = 0; k < colours.size(); ++k) {
        const auto at = static_cast<std::uint32_t>(*offset + 2 * k);
        // A palette file carries no top bit: the one the image holds is kept, since games
        // use it as a flag of their own.
        const auto msb = static_cast<Bgr555>(image.ReadWord(at) & 0x8000);
        image.WriteWord(at, static_cast<Bgr555>((colours[k] & 0x7FFF) | msb));
    }
    if (const int status = SaveEdited(image); status != kExitOk) {
        return status;
    }
    COutput out(STDOUT_FILENO);
    out.Append(std::to_string(colours.size()) + (colours.size() == 1 ? " color" : " colors") +
               " written\n");
    return Finish(out);
}

const Command kCommands[] = {
    {"export", "ROM ADDRESS COUNT OUT [--format pal|gpl|act|bin]",
     "write color words to a palette file",
     "Writes COUNT colors (1-256, decimal) from ADDRESS on to the palette file OUT:\n"
     "pal (JASC-PAL), gpl (GIMP), act (Adobe color table) or bin (raw SNES words),\n"
     "chosen by OUT's extension or by --format. Each 5-bit component c is written\n"
     "as the 8-bit (c << 3) | (c >> 2), so that import reads the same colors back;\n"
     "the top bits are not kept.\n",
     "--format=", true, 4, 4, RunExport},
    {"import", "ROM ADDRESS FILE [--format pal|gpl|act|bin|riff]",
     "write a palette file's colors into the image",
     "Writes the colors of the palette file FILE (any format Tintara reads, told by\n"
     "its content, or the one --format names) into ROM from ADDRESS on, and saves\n"
     "the file in place, as set does; each word keeps the top bit the image held\n"
     "there, since palette files have none. Prints \"N colors written\". Nothing is\n"
     "written when any color would fall outside the image. A file of text is read as\n"
     "raw SNES words only with --format bin.\n",
     "--format=", true, 3, 3, RunImport},
};

} // namespace

std::span<const Command> PaletteCommands() {
    return kCommands;
}

} // namespace cli
