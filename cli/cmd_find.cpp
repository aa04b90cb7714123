// tintara-cli find and find-palette: every place where a colour or a run of colours is stored.
#include "cli/cli_support.h"

#include "cli/cli_bookmarks.h"

#include "core/colour_text.h"
#include "core/palette_search.h"

#include <algorithm>
#include <string>
#include <vector>

namespace cli {

namespace {

int RunFind(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    SearchQuery query;
    std::int32_t* components[] = {&query.red, &query.green, &query.blue};
    for (int k = 0; k < 3; ++k) {
        if (!ParseDecimal32(pos[1 + k], *components[k])) {
            return UsageError(c, "'" + pos[1 + k] + "' is no decimal number");
        }
    }
    query.autoconvert = args.Has("--autoconvert");
    if (args.Has("--limit") != args.Has("--index")) {
        return UsageError(c, "--limit and --index go together");
    }
    if (args.Has("--limit")) {
        const std::string limit = args.Value("--limit");
        if (limit == "8") {
            query.limit = IndexLimit::Palette8;
        } else if (limit == "16") {
            query.limit = IndexLimit::Palette16;
        } else {
            return UsageError(c, "--limit takes 8 or 16, not '" + limit + "'");
        }
        if (!ParseDecimal32(args.Value("--index"), query.index)) {
            return UsageError(c, "--index takes a decimal number, not '" + args.Value("--index") +
                                     "'");
        }
    }

    const auto rom = ReadRom(pos[0]);
    if (!rom) {
        return rom.Status();
    }
    const CBookmarkNames names(pos[0], *rom);
    std::vector<SearchHit> hits;
    return PrintHits(FindMatches(rom->data(), static_cast<std::uint32_t>(rom->size()), query, hits),
                     hits, &names);
}

int RunFindPalette(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    PaletteQuery query;
    const bool fromFile = args.Has("--file");
    if (fromFile == (pos.size() > 1)) {
        return UsageError(c, fromFile ? "give the colors or --file, not both"
                                      : "give the colors to find, or --file");
    }
    if (!fromFile && (args.Has("--first") || args.Has("--count") || args.Has("--format"))) {
        return UsageError(c, "--format, --first and --count go with --file");
    }
    std::string text;
    for (std::size_t k = 1; k < pos.size(); ++k) {
        text += pos[k] + " ";
    }
    std::string bad;
    if (!ParseColourList(text, query.colours, bad)) {
        return UsageError(c, "'" + bad +
                                 "' is no color: give a hex word such as 801F, or "
                                 "#RRGGBB");
    }
    if (query.colours.size() > kMaxPalette) {
        return UsageError(c, "a palette has at most 256 colors");
    }
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    if (args.Has("--first") && !ParseNumber(args.Value("--first"), 0, kMaxPalette - 1, first)) {
        return UsageError(c, "--first takes a decimal number 0-255, not '" + args.Value("--first") +
                                 "'");
    }
    if (args.Has("--count") && !ParseNumber(args.Value("--count"), 1, kMaxPalette, count)) {
        return UsageError(c, "--count takes a decimal number 1-256, not '" + args.Value("--count") +
                                 "'");
    }
    if (args.Has("--tolerance")) {
        std::uint32_t t = 0;
        if (!ParseNumber(args.Value("--tolerance"), 0, 31, t)) {
            return UsageError(c, "--tolerance takes a decimal number 0-31, not '" +
                                     args.Value("--tolerance") + "'");
        }
        query.tolerance = static_cast<int>(t);
    }
    query.anyFirst = args.Has("--any-first");
    if (args.Has("--align")) {
        const std::string align = args.Value("--align");
        if (align == "8") {
            query.align = IndexLimit::Palette8;
        } else if (align == "16") {
            query.align = IndexLimit::Palette16;
        } else {
            return UsageError(c, "--align takes 8 or 16, not '" + align + "'");
        }
    }

    const auto rom = ReadRom(pos[0]);
    if (!rom) {
        return rom.Status();
    }
    if (fromFile) {
        const std::string file = args.Value("--file");
        const auto format = ReadFormatOption(c, args);
        if (!format) {
            return format.Status();
        }
        const auto colours = ReadPaletteArg(file, *format);
        if (!colours) {
            return colours.Status();
        }
        const std::size_t held = colours->size();
        const std::size_t take =
            args.Has("--count") ? count : held - std::min<std::size_t>(first, held);
        if (first >= held || take > held - first) {
            return Fail(file + " holds " + std::to_string(held) + " colors, so colors " +
                        std::to_string(first) + " to " + std::to_string(first + take - 1) +
                        " are not all there");
        }
        if (take > kMaxPalette) {
            return Fail(file + " holds " + std::to_string(held) +
                        " colors, and a palette search takes at most 256: give --count (and "
                        "--first)");
        }
        query.colours.assign(colours->begin() + first, colours->begin() + first + take);
    }
    const CBookmarkNames names(pos[0], *rom);
    std::vector<SearchHit> hits;
    return PrintHits(FindPalette(rom->data(), static_cast<std::uint32_t>(rom->size()), query, hits),
                     hits, &names);
}

const Command kCommands[] = {
    {"find", "ROM R G B [--autoconvert] [--limit 8|16 --index K]",
     "list every place where a color is stored",
     "Lists every place in ROM where the color R G B is stored, as the editor's\n"
     "search pane does: one row \"OFFSET: WORD\" per match, in file order (offset and\n"
     "word in hex, the word as stored, top bit included), then \"N matches\".\n"
     "\n"
     "R, G and B are 0-31, or 0-248 with --autoconvert (then divided by 8). With\n"
     "--limit 8 or --limit 16, only places that would be color K of an aligned\n"
     "8- or 16-color palette count; an index outside the palette finds nothing.\n"
     "The numbers are decimal and may be negative; they mean what they mean in the\n"
     "search pane.\n"
     "\n"
     "When ROM has a bookmarks file, a row whose offset a bookmark holds ends with\n"
     "the bookmark's name (see bookmarks).\n",
     "--autoconvert --limit= --index=", false, 4, 4, RunFind},
    {"find-palette",
     "ROM [COLOR...] [--file F [--format K] [--first N] [--count N]] [--tolerance T] "
     "[--any-first] "
     "[--align 8|16]",
     "list every place where a run of colors is stored",
     "Lists every place in ROM where the colors are stored one word after another,\n"
     "in the same rows as find: the offset of the first word and that word as stored,\n"
     "then \"N matches\". The colors are hex words (801F, $7FFF, 0x1F) or #RRGGBB,\n"
     "1 to 256 of them, or come from the palette file F (any format Tintara reads,\n"
     "told by its content, or the one --format names: pal, gpl, act, bin or riff):\n"
     "all of it, or --count N colors (at most 256) from color --first N on (0 is the\n"
     "first). Top bits are ignored, in the image as in the colors.\n"
     "\n"
     "--tolerance T (0-31) lets each of red, green and blue differ by up to T;\n"
     "--any-first lets the first color match any word, as a sprite's transparent\n"
     "color is often stored as anything; --align 8 or 16 finds only palettes that\n"
     "start at a multiple of 16 or 32 bytes.\n"
     "\n"
     "When ROM has a bookmarks file, a row whose offset a bookmark holds ends with\n"
     "the bookmark's name (see bookmarks).\n",
     "--file= --format= --first= --count= --tolerance= --any-first --align=", false, 1, kMany,
     RunFindPalette},
};

} // namespace

std::span<const Command> FindCommands() {
    return kCommands;
}

} // namespace cli
