// tintara-cli render: tiles drawn with the colours of a palette address, as an indexed PNG.
#include "cli/cli_compress.h"
#include "cli/cli_support.h"

#include "core/hex_text.h"
#include "core/screenshot/screenshot_png.h"
#include "core/tile_format.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

namespace {

constexpr std::uint32_t kMaxTiles = 1u << 20;
constexpr std::uint32_t kMaxColumns = 256;

// "1bpp, snes2, ... or gba4": every format of the table.
std::string FormatNames() {
    std::vector<std::string> names;
    for (const TileFormat& format : TileFormats())
        names.emplace_back(format.name);
    return Listed(names);
}

// The --format paragraph of the help, from the table: the default first, then the others.
std::string FormatHelp() {
    const TileFormat& first = DefaultTileFormat();
    std::vector<std::string> items{std::string(first.name) + " (the default: " + first.about + ")"};
    for (const TileFormat& format : TileFormats()) {
        if (&format != &first)
            items.push_back(std::string(format.name) + " (" + format.about + ")");
    }
    return Wrapped("--format is " + Listed(items) +
                       ". Tiles and palette may start at any byte, odd ones too; when they run "
                       "past the end of ROM nothing is written.",
                   78);
}

bool TryResize(std::vector<std::uint8_t>& bytes, std::size_t size) {
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// The PNG goes into a buffer sized beforehand for the worst case, so that libpng's write
// callback never allocates: it cannot let an exception through libpng's C frames.
int RunRender(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    std::uint32_t count = 0;
    if (!ParseNumber(pos[2], 1, kMaxTiles, count)) {
        return UsageError(c, "COUNT takes a decimal number of tiles 1-" +
                                 std::to_string(kMaxTiles) + ", not '" + pos[2] + "'");
    }
    if (!args.Has("--palette")) {
        return UsageError(c, "give the palette's address with --palette ADDRESS");
    }
    AddressedArgs palette = *a;
    if (!ParseAddress(args.Value("--palette"), palette.address)) {
        return UsageError(c, "--palette: '" + args.Value("--palette") +
                                 "' is no address: give a hex offset (1400, 0x1400, $1400) "
                                 "or a bus address BB:AAAA");
    }
    const TileFormat* format = &DefaultTileFormat();
    if (args.Has("--format")) {
        format = FindTileFormat(args.Value("--format"));
        if (format == nullptr) {
            return UsageError(c, "--format takes " + FormatNames() + ", not '" +
                                     args.Value("--format") + "'");
        }
    }
    const CompressionFormat* compression = nullptr;
    if (args.Has("--compression")) {
        const auto named = ReadCompressionFormat(c, args.Value("--compression"), "--compression");
        if (!named) {
            return named.Status();
        }
        compression = *named;
    }
    std::uint32_t columns = 16;
    if (args.Has("--columns") && !ParseNumber(args.Value("--columns"), 1, kMaxColumns, columns)) {
        return UsageError(c, "--columns takes a decimal number 1-" + std::to_string(kMaxColumns) +
                                 ", not '" + args.Value("--columns") + "'");
    }

    const std::string& romPath = pos[0];
    const auto rom = ReadRom(romPath);
    if (!rom) {
        return rom.Status();
    }
    const auto length = static_cast<std::uint32_t>(rom->size());
    const SnesLayout layout = ChooseLayout(a->layout, rom->data(), length);
    const auto tiles = ResolveAddress(a->address, layout, length, romPath);
    if (!tiles) {
        return tiles.Status();
    }
    // With a compression format the tiles are the output of the stream at ADDRESS, from its
    // first byte on.
    std::vector<std::uint8_t> output;
    const std::uint8_t* source = rom->data() + *tiles;
    std::uint64_t sourceLength = length - *tiles;
    if (compression != nullptr) {
        auto stream = DecodeStreamAt(*compression, *rom, *tiles);
        if (!stream) {
            return stream.Status();
        }
        output = std::move(stream->bytes);
        source = output.data();
        sourceLength = output.size();
    }
    const std::uint64_t tileBytes = std::uint64_t{count} * format->bytesPerTile;
    if (tileBytes > sourceLength) {
        const std::string tilesText = std::to_string(count) + (count == 1 ? " tile" : " tiles") +
                                      " of " + std::to_string(format->bytesPerTile) + " bytes";
        if (compression != nullptr) {
            return Fail(tilesText + " would run past the end of the " + compression->name +
                        " stream's output at " + FormatOffset6(*tiles) + " (" +
                        std::to_string(sourceLength) + " bytes)");
        }
        return Fail(tilesText + " from " + FormatOffset6(*tiles) + " would run past the end of " +
                    romPath + " (" + std::to_string(length) + " bytes)");
    }
    const auto paletteAt = ResolveAddress(palette.address, layout, length, romPath);
    if (!paletteAt) {
        return paletteAt.Status();
    }
    const std::uint32_t colours = format->Colours();
    std::vector<Bgr555> words(colours);
    if (ReadTileColours(rom->data(), length, *paletteAt, colours, words.data()) != colours) {
        return Fail("the palette's " + std::to_string(colours) + " colors from " +
                    FormatOffset6(*paletteAt) + " would run past the end of " + romPath + " (" +
                    std::to_string(length) + " bytes)");
    }
    std::vector<std::uint32_t> plte(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        plte[i] = Bgr555ToRgb888(words[i]);
    }

    const std::uint32_t rows = (count + columns - 1) / columns;
    const std::uint32_t width = kTileSize * columns;
    const std::uint32_t height = kTileSize * rows;
    std::vector<std::uint8_t> indices;
    if (!TryResize(indices, std::size_t{width} * height)) {
        return Fail("not enough memory for a picture of " + std::to_string(width) + "x" +
                    std::to_string(height) + " pixels");
    }
    DecodeTileSheet(*format, source, count, static_cast<int>(columns), indices.data(), width);
    std::vector<std::uint8_t> png;
    std::string error;
    if (!EncodeIndexedPng(indices.data(), width, height, plte, png, error)) {
        return Fail("cannot make the PNG for " + pos[3] + ": " + error);
    }
    return WriteFile(pos[3], png);
}

const std::string& RenderDetails() {
    static const std::string details =
        "Draws COUNT 8x8 tiles (decimal, 1-1048576) stored from ADDRESS on, left to\n"
        "right, N to a row (--columns N, 1-256, default 16), and writes them to OUT as\n"
        "an indexed PNG 8*N pixels wide and 8 pixels high for each row; the cells after\n"
        "the last tile hold color 0. Color index i is the word at the --palette\n"
        "ADDRESS + 2*i; the PNG's palette holds the 2, 4, 16 or 256 colors the format\n"
        "can reach, each 5-bit component c shown as (c << 3) | (c >> 2).\n"
        "\n" +
        FormatHelp() +
        "\n"
        "--compression lz1, lz2 or hal: ADDRESS is where a stream of that format starts\n"
        "(see compress --help), and the tiles are drawn from its output; the palette\n"
        "is still read from ROM.\n";
    return details;
}

} // namespace

std::span<const Command> RenderCommands() {
    static const Command commands[] = {
        {"render",
         "ROM ADDRESS COUNT OUT --palette ADDRESS [--format snes4] [--columns 16] "
         "[--compression FORMAT]",
         "draw tiles with a palette's colors as an indexed PNG", RenderDetails().c_str(),
         "--palette= --format= --columns= --compression=", true, 4, 4, RunRender},
    };
    return commands;
}

} // namespace cli
