// tintara-cli find-image, find-cgram and preview: from a screenshot or a CGRAM dump to the
// bytes that color it, and the screenshot as it would look with the edits.
#include "cli/cli_bookmarks.h"
#include "cli/cli_output.h"
#include "cli/cli_support.h"

#include "core/hex_text.h"
#include "core/screenshot/cgram_cover.h"
#include "core/screenshot/colour_set_search.h"
#include "core/screenshot/screenshot.h"
#include "core/screenshot/screenshot_png.h"
#include "core/screenshot/screenshot_preview.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace cli {

namespace {

// Links a screenshot or a dump of colour memory to the words of an image that hold its colours,
// and redraws a screenshot with the colours of an edited image. The two searches turn their input
// into a list of colours, search the image and print one line per result, with bookmark names
// added. The preview compares two images, turns the changed words into colour changes, applies
// them to the pixels and writes a PNG before it prints its counts. Options are parsed before files
// are read, and whatever depends on a file's size is checked after.
constexpr std::uint32_t kMaxCandidates = 1000000;

// A failed read is passed on by wrapping its status in Failed, because the file's result and this
// one hold different types. A file that can be read but not decoded gets a message with its path
// and the decoder's reason.
Result<Screenshot> ReadScreenshot(const std::string& path) {
    const auto bytes = ReadFile(path);
    if (!bytes) {
        return Failed{bytes.Status()};
    }
    Screenshot shot;
    std::string error;
    if (!DecodePng(bytes->data(), bytes->size(), shot, error)) {
        return FailWith("cannot read " + path + ": " + error);
    }
    return shot;
}

// "X,Y,W,H", four decimal numbers, W and H at least 1.
bool ParseRect(const std::string& text, ScreenRect& rect) {
    std::uint32_t v[4] = {};
    std::size_t from = 0;
    for (int k = 0; k < 4; ++k) {
        // No comma follows the last number, so for k = 3 the end of the text takes its place. In
        // "8,16,32,24" the commas are found at 1, 4 and 7, and the last number is characters 8 and
        // 9. A fifth number would leave a comma in that last piece, for the number parser to
        // refuse.
        const std::size_t comma = k < 3 ? text.find(',', from) : text.size();
        if (comma == std::string::npos ||
            !ParseNumber(text.substr(from, comma - from), k < 2 ? 0 : 1, 0xFFFFFFFFu, v[k])) {
            return false;
        }
        from = comma + 1;
    }
    // Written only once all four numbers are accepted, so a false return leaves the caller's
    // rectangle unchanged.
    rect = ScreenRect{v[0], v[1], v[2], v[3]};
    return true;
}

// Keeps the order and the commas of --rect, so a rectangle in an error message can be typed back
// as it stands.
std::string RectText(const ScreenRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// One line of find-image: "ADDRESS: MATCHED/DISTINCT" and the run's words as stored; the name of
// a bookmark holding the address is appended to it, as to find's rows.
std::string FindImageLine(const RunCandidate& c, std::size_t distinct,
                          const std::vector<std::uint8_t>& rom, int run) {
    std::string line =
        FormatOffset6(c.offset) + ": " + std::to_string(c.matched) + "/" + std::to_string(distinct);
    for (int i = 0; i < run; ++i) {
        // The offset counts bytes and may be odd, and the words follow it two bytes apart. Nothing
        // is checked here: a candidate must have all 2 * run bytes inside the image.
        const std::size_t at = c.offset + 2 * static_cast<std::size_t>(i);
        line += ' ';
        // The low byte comes first in the image, so the bytes 1F 00 appear as 001F; the fixed four
        // digits keep the words in columns.
        AppendHex(line, static_cast<std::uint32_t>(rom[at] | (rom[at + 1] << 8)), 4);
    }
    return line;
}

// One line of find-cgram: "CGRAM SS-EE: ADDRESS (+N more)" or "CGRAM SS-EE: not found"; the
// name of a bookmark holding the address is appended to a block found.
std::string CgramLine(const CgramBlock& b) {
    return FormatCgramBlock(b);
}

// Gathers the distinct colours of the chosen area and lists the runs of words that hold the most
// of them. Two checks have to wait for the screenshot: whether the rectangle lies inside it, and
// whether its colours are few enough to search for.
int RunFindImage(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    ColourSetQuery query;
    std::optional<ScreenRect> rect;
    if (args.Has("--rect")) {
        ScreenRect r;
        if (!ParseRect(args.Value("--rect"), r)) {
            return UsageError(c, "--rect takes X,Y,W,H in pixels (decimal, W and H from 1), not '" +
                                     args.Value("--rect") + "'");
        }
        // Left empty without --rect, because the whole picture cannot be expressed as a rectangle
        // before its size is known.
        rect = r;
    }
    // Shared by the three numeric options below. Each copies it into the query right after its own
    // parse, and an option that is not given leaves the query's default in place.
    std::uint32_t value = 0;
    if (args.Has("--run")) {
        if (!ParseNumber(args.Value("--run"), kMinColourSetRun, kMaxColourSetRun, value)) {
            return UsageError(c, "--run takes a decimal number of words 2-256, not '" +
                                     args.Value("--run") + "'");
        }
        query.run = static_cast<int>(value);
    }
    if (args.Has("--tolerance")) {
        if (!ParseNumber(args.Value("--tolerance"), 0, kMaxColourSetTolerance, value)) {
            return UsageError(c, "--tolerance takes a decimal number 0-31, not '" +
                                     args.Value("--tolerance") + "'");
        }
        query.tolerance = static_cast<int>(value);
    }
    if (args.Has("--limit")) {
        if (!ParseNumber(args.Value("--limit"), 1, kMaxCandidates, value)) {
            return UsageError(c, "--limit takes a decimal number 1-" +
                                     std::to_string(kMaxCandidates) + ", not '" +
                                     args.Value("--limit") + "'");
        }
        query.limit = value;
    }
    query.align = args.Has("--align");

    const auto rom = ReadRom(pos[0]);
    if (!rom) {
        return rom.Status();
    }
    const auto shot = ReadScreenshot(pos[1]);
    if (!shot) {
        return shot.Status();
    }
    const ScreenRect area = rect ? *rect : WholeScreen(*shot);
    // Has to come before DistinctColours, which is handed the rectangle to go through.
    // WholeScreen's result takes the same path as a typed rectangle.
    if (!RectInside(*shot, area)) {
        return Fail("the rectangle " + RectText(area) + " is not inside " + pos[1] + " (" +
                    std::to_string(shot->width) + "x" + std::to_string(shot->height) + " pixels)");
    }
    // The pixel counts are dropped here, so a colour seen in one pixel weighs as much in the
    // search as the one that fills the background.
    for (const ColourCount& colour : DistinctColours(*shot, area)) {
        query.colours.push_back(colour.colour);
    }
    // The limit applies to the words the colours stand for once the tolerance has widened them,
    // not to the colours alone. At tolerance 1, a colour whose components are all between 1 and 30
    // already matches 3 * 3 * 3 = 27 words. That is why the message offers a smaller rectangle and
    // a lower tolerance as ways out.
    if (ColourSetWords(query) > kMaxColourSetWords) {
        return Fail(std::to_string(query.colours.size()) + " colors within a tolerance of " +
                    std::to_string(query.tolerance) +
                    " are too many to look for: choose a smaller rectangle or a lower tolerance");
    }
    std::vector<RunCandidate> found;
    if (FindColourSet(rom->data(), static_cast<std::uint32_t>(rom->size()), query, found) !=
        SearchStatus::Ok) {
        return Fail("not enough memory to search " + pos[0]);
    }
    const CBookmarkNames names(pos[0], *rom);
    COutput out(STDOUT_FILENO);
    for (const RunCandidate& candidate : found) {
        // The number of colours searched for becomes the DISTINCT part of each line. The run
        // length is taken from the query and not from the option, so it also holds when --run is
        // absent.
        std::string line = FindImageLine(candidate, query.colours.size(), *rom, query.run);
        // The name has to be added before the line break, so that it ends the candidate's own row.
        names.Append(line, candidate.offset);
        out.Append(line + "\n");
    }
    return Finish(out);
}

// Looks up the blocks of a colour memory dump in the image. The arguments are two paths and no
// options, so nothing here can be a usage error and the command itself is not needed.
int RunFindCgram(const Command&, const CArgs& args) {
    const auto& pos = args.Positional();
    // ROM FILE, both read whole: the dump is read as a patch would be.
    const auto files = ReadImageAndPatch(args);
    if (!files) {
        return files.Status();
    }
    const std::vector<std::uint8_t>& dump = files->patch;
    std::vector<Bgr555> entries;
    // 256 entries of two bytes make the 512 bytes asked for. A dump that is refused ends the
    // command before any search, with its real size in the message.
    if (!ReadCgramDump(dump.data(), dump.size(), entries)) {
        return Fail(pos[1] + " holds " + std::to_string(dump.size()) +
                    (dump.size() == 1 ? " byte" : " bytes") + ", not the 512 of a CGRAM dump");
    }
    std::vector<CgramBlock> blocks;
    if (CoverCgram(files->image.data(), static_cast<std::uint32_t>(files->image.size()), entries,
                   blocks) != SearchStatus::Ok) {
        return Fail("not enough memory to search " + pos[0]);
    }
    const CBookmarkNames names(pos[0], files->image);
    COutput out(STDOUT_FILENO);
    // Neighbouring entries without a match are joined just before printing: if entries 10, 11 and
    // 12 are not found, they give one line for 10-12 instead of three.
    for (const CgramBlock& b : JoinNotFound(blocks)) {
        std::string line = CgramLine(b);
        // A block that was not found has no address to look up, so its address is left unread and
        // its line gets no name.
        if (b.found) {
            names.Append(line, b.address);
        }
        out.Append(line + "\n");
    }
    return Finish(out);
}

// Handles the ranges in two passes. Their text is parsed before any file is read, but an address
// can become an offset only once the original image is loaded, since its layout and length decide
// where the address leads.
int RunPreview(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto layout = ReadLayoutOnly(c, args);
    if (!layout) {
        return layout.Status();
    }
    const std::vector<std::string> rangeArgs = args.Values("--range");
    std::vector<std::pair<AddressArg, std::uint32_t>> ranges;
    // Each --range adds two strings to one flat list, so addresses sit at even places and counts
    // at odd ones; two ranges give k = 0 and k = 2. Writing k + 1 < size() keeps the second access
    // in bounds and also works for an empty list, where size() - 1 would wrap.
    for (std::size_t k = 0; k + 1 < rangeArgs.size(); k += 2) {
        AddressArg address;
        std::uint32_t count = 0;
        if (!ParseAddress(rangeArgs[k], address)) {
            return UsageError(c, "--range: '" + rangeArgs[k] +
                                     "' is no address: give a hex offset (1400, 0x1400, $1400) "
                                     "or a bus address BB:AAAA");
        }
        // The bound keeps the size in bytes within 32 bits: 2 * 0x7FFFFFFF is 4294967294. Whether
        // so many words exist is tested later, against both images.
        if (!ParseNumber(rangeArgs[k + 1], 1, 0x7FFFFFFFu, count)) {
            return UsageError(c, "--range: COUNT takes a decimal number of words, not '" +
                                     rangeArgs[k + 1] + "'");
        }
        ranges.emplace_back(address, count);
    }

    const auto original = ReadRom(pos[0]);
    if (!original) {
        return original.Status();
    }
    const auto edited = ReadRom(pos[1]);
    if (!edited) {
        return edited.Status();
    }
    const auto shot = ReadScreenshot(pos[2]);
    if (!shot) {
        return shot.Status();
    }
    const auto originalLength = static_cast<std::uint32_t>(original->size());
    const auto editedLength = static_cast<std::uint32_t>(edited->size());
    // Taken from the original alone. The edited image is read at the same offsets, so a range
    // means the same bytes in both even when the edit touched what the layout is told by.
    const SnesLayout snes = ChooseLayout(*layout, original->data(), originalLength);
    std::vector<WordRange> words;
    for (const auto& [address, count] : ranges) {
        const auto offset = ResolveAddress(address, snes, originalLength, pos[0]);
        if (!offset) {
            return offset.Status();
        }
        // The words are compared at equal offsets in the two images, so each range has to fit in
        // both. Pairing length and path lets the error name the file that is too short.
        for (const auto& [length, name] :
             {std::pair{originalLength, pos[0]}, std::pair{editedLength, pos[1]}}) {
            if (const int status = WordsFit(*offset, count, length, name); status != kExitOk) {
                return status;
            }
        }
        words.push_back(WordRange{*offset, count});
    }
    // Without --range the list of words is empty, and that stands for the whole image, not for
    // nothing to compare.
    const std::vector<ColourChange> changes =
        ChangedColours(original->data(), originalLength, edited->data(), editedLength, words);
    Screenshot preview;
    // The way the screenshot widens 5-bit components to 8 bits is worked out from its own pixels,
    // so that new colours match their surroundings: a component of 16 is 128 as c << 3 but 132 as
    // (c << 3) | (c >> 2).
    const PreviewCounts counts = PreviewScreenshot(*shot, DetectExpansion(*shot), changes, preview);
    std::vector<std::uint8_t> png;
    std::string error;
    if (!EncodeRgbPng(preview, png, error)) {
        return Fail("cannot make the PNG for " + pos[3] + ": " + error);
    }
    // The picture is written before the counts are printed, so a failed write returns its status
    // without reporting pixels as changed.
    if (const int status = WriteFile(pos[3], png); status != kExitOk) {
        return status;
    }
    std::string text = std::to_string(counts.changed) +
                       (counts.changed == 1 ? " pixel changed\n" : " pixels changed\n");
    // These pixels are already part of the changed ones, hence "of them". They arise when two
    // changed words held the same old colour and now differ: if 001F became 03E0 in the first and
    // 7C00 in the second, the pixel shows 03E0.
    if (counts.ambiguous > 0) {
        text += std::to_string(counts.ambiguous) + " of them " +
                (counts.ambiguous == 1 ? "shows" : "show") +
                " a color that several changed words held; the first word's new color is shown\n";
    }
    return Print(text);
}

// In --range:2 the number is how many arguments follow each use, and the step of 2 in RunPreview
// depends on it. The defaults named in find-image's help, 16 words and 20 lines, are not set in
// its handler but come with ColourSetQuery, so a change there has to be repeated in this text.
const Command kCommands[] = {
    {"find-image", "ROM IMAGE [--rect X,Y,W,H] [--run N] [--align] [--tolerance T] [--limit M]",
     "list the runs of words holding the most of a screenshot's colors",
     "Reads the colors of IMAGE, a screenshot saved as a PNG (8-bit RGB, RGBA, grey\n"
     "or indexed), or of the rectangle --rect X,Y,W,H of it (in pixels, from the\n"
     "top left), each channel v taken as the console's v >> 3, and lists the runs of\n"
     "N words in ROM (--run N, 2-256, default 16) that hold the most of those\n"
     "colors, in any order: one line \"ADDRESS: MATCHED/DISTINCT\" per run, best\n"
     "first (the most colors held, then the lowest address), followed by the run's\n"
     "words as stored, at most M lines (--limit M, default 20). Runs may start at any\n"
     "byte, odd ones too, or only at multiples of 2N bytes with --align. A run that\n"
     "overlaps one holding more colors is left out, so that a palette is listed once\n"
     "rather than with each of its shifted copies. Top bits are ignored; --tolerance\n"
     "T (0-31) lets each of red, green and blue differ by up to T, for emulators that\n"
     "correct colors.\n",
     "--rect= --run= --align --tolerance= --limit=", false, 2, 2, RunFindImage},
    {"find-cgram", "ROM DUMP", "find where the palettes of a CGRAM dump are stored",
     "DUMP is the console's color memory as debuggers save it: 512 bytes, 256\n"
     "words. From entry 00 up, at each entry the longest run of entries from there\n"
     "that ROM holds word after word (top bits ignored, at any offset, at least 3\n"
     "words) is found and listed as \"CGRAM SS-EE: ADDRESS\" (the entries SS to EE\n"
     "and where ROM holds them first), with \"(+N more)\" after it when N other\n"
     "places hold the same run; the search goes on after its last entry. Entries\n"
     "no run covers are listed as \"CGRAM SS-EE: not found\", consecutive ones\n"
     "together. Games copy palettes into CGRAM as blocks (often 16 colors, or 15 to\n"
     "entries 1-15), and each block is found however it was copied.\n",
     "", false, 2, 2, RunFindCgram},
    {"preview", "ORIGINAL EDITED IMAGE OUT [--range ADDRESS COUNT]...",
     "recolor a screenshot by the edits made to its ROM",
     "IMAGE is a PNG screenshot of the game running from ORIGINAL; EDITED is the same\n"
     "ROM with colors changed. Writes IMAGE to OUT (an RGB PNG of the same size) with\n"
     "every pixel whose color was that of a word which changed shown in the word's\n"
     "new color, each component expanded as the screenshot expands them\n"
     "((c << 3) | (c >> 2) or c << 3, or what it shows for each value), and prints\n"
     "how many pixels changed; every other pixel keeps its bytes. Where several\n"
     "changed words held a pixel's color and now hold different ones, the first\n"
     "word's new color is shown, and a second line says how many pixels that was.\n"
     "Without --range every word that changed counts, at any offset; with --range\n"
     "ADDRESS COUNT (given as often as needed) only the COUNT words from each\n"
     "ADDRESS, which are read through ORIGINAL's layout.\n",
     "--range:2", true, 4, 4, RunPreview},
};

} // namespace

std::span<const Command> ScreenshotCommands() {
    return kCommands;
}

} // namespace cli
