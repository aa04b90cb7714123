#include "cli/commands.h"

#include "cli/cli_args.h"
#include "cli/cli_output.h"

#include "core/bgr555.h"
#include "core/colour_search.h"
#include "core/colour_text.h"
#include "core/file_io.h"
#include "core/ips_patch.h"
#include "core/palette_file.h"
#include "core/palette_search.h"
#include "core/rom_image.h"
#include "core/snes_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifndef TINTARA_VERSION
#define TINTARA_VERSION "0"
#endif

namespace {

constexpr char kProgram[] = "tintara-cli";
constexpr std::size_t kMany = std::numeric_limits<std::size_t>::max();

struct Command;
using Runner = int (*)(const Command& command, const CArgs& args);

// One subcommand: adding one is a row here and its function.
struct Command {
    const char* name;
    const char* synopsis; // after the name
    const char* summary;  // its line in the overview
    const char* details;  // the rest of its --help
    const char* options;  // as CArgs::Parse takes them
    bool layout;          // takes the layout options (with ADDRESS arguments, or alone)
    std::size_t minArgs;
    std::size_t maxArgs;
    Runner run;
};

constexpr char kLayoutOptions[] = " --layout= --header --no-header";

constexpr char kLayoutHelp[] =
    "The layout is the one the ROM's internal header shows. --layout\n"
    "lorom|hirom|exhirom gives it, and --header or --no-header says whether a\n"
    "512-byte copier header comes first; by default a file 512 bytes past a\n"
    "multiple of 1024 has one.\n";

constexpr char kAddressHelp[] =
    "ADDRESS is a file offset in hex (1802, 0x1802, $1802) or a bus address BB:AAAA\n"
    "(80:9802, $C0:1802), turned into a file offset through the ROM's layout.\n";

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return; // nowhere left to say so
        }
        done += static_cast<std::size_t>(n);
    }
}

int Fail(const std::string& message) {
    WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + message + "\n");
    return kExitFailure;
}

std::string Synopsis(const Command& c) {
    return std::string(c.synopsis) + (c.layout ? " [--layout L] [--header|--no-header]" : "");
}

std::string UsageLine(const Command& c) {
    return std::string("Usage: ") + kProgram + " " + c.name + " " + Synopsis(c) + "\n";
}

int UsageError(const Command& c, const std::string& message) {
    WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + message + "\n" + UsageLine(c) + "Run '" +
                                kProgram + " " + c.name + " --help' for more.\n");
    return kExitUsage;
}

// Everything printed on standard output goes out through here; a failed write is a failure
// of the command.
int Finish(COutput& out) {
    if (!out.Flush()) {
        return Fail("cannot write the output: " + out.Error());
    }
    return kExitOk;
}

bool ReadRom(const std::string& path, std::vector<std::uint8_t>& bytes, int& status) {
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        status = Fail("cannot read " + path + ": " + error);
        return false;
    }
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        status = Fail(path + " is too large for a ROM image (more than 4 GiB)");
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, int& status) {
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        status = Fail("cannot read " + path + ": " + error);
        return false;
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, int& status) {
    std::string error;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size(), error)) {
        status = Fail("cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

// Why an image cannot be opened for editing, as far as can be told from outside.
std::string WhyNotEditable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "it is a folder";
    }
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    }
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), R_OK | W_OK) != 0) {
        return "it is read-only";
    }
    if (static_cast<unsigned long long>(st.st_size) > std::numeric_limits<std::uint32_t>::max()) {
        return "it is too large for a ROM image (more than 4 GiB)";
    }
    return "it is in use by another program, or cannot be read";
}

bool LoadForEditing(RomImage& image, const std::string& path, int& status) {
    if (!image.Load(path)) {
        status = Fail("cannot open " + path + " for editing: " + WhyNotEditable(path));
        return false;
    }
    return true;
}

int SaveEdited(RomImage& image) {
    if (!image.Save()) {
        return Fail("cannot write " + image.Path() + ": the file could not be opened or written");
    }
    return kExitOk;
}

struct LayoutChoice {
    std::optional<bool> header;
    std::optional<SnesMapping> mapping;
};

bool ReadLayoutOptions(const CArgs& args, LayoutChoice& choice, std::string& error) {
    if (args.Has("--header") && args.Has("--no-header")) {
        error = "--header and --no-header exclude each other";
        return false;
    }
    if (args.Has("--header") || args.Has("--no-header")) {
        choice.header = args.Has("--header");
    }
    if (args.Has("--layout")) {
        choice.mapping = ParseMapping(args.Value("--layout"));
        if (!choice.mapping) {
            error = "--layout takes lorom, hirom or exhirom, not '" + args.Value("--layout") + "'";
            return false;
        }
    }
    return true;
}

SnesLayout ChooseLayout(const LayoutChoice& choice, const std::uint8_t* data,
                        std::uint32_t length) {
    SnesLayout layout = choice.header ? DetectSnesLayout(data, length, *choice.header)
                                      : DetectSnesLayout(data, length);
    if (choice.mapping) {
        layout.mapping = *choice.mapping;
    }
    return layout;
}

std::string Hex6(std::uint32_t value) {
    std::string text;
    AppendHex(text, value, 6);
    return text;
}

// The file offset of an address, which must hold a byte of the image.
bool ResolveAddress(const AddressArg& address, const SnesLayout& layout, std::uint32_t length,
                    const std::string& rom, std::uint32_t& offset, int& status) {
    if (!address.bus) {
        if (address.value >= length) {
            status = Fail("offset " + Hex6(address.value) + " is past the end of " + rom + " (" +
                          std::to_string(length) + " bytes)");
            return false;
        }
        offset = address.value;
        return true;
    }
    const std::string bus = FormatBusAddress(address.value);
    if (layout.mapping == SnesMapping::Unknown) {
        status = Fail(rom + " has no internal header that tells its layout, so " + bus +
                      " cannot be converted; give --layout lorom, hirom or exhirom");
        return false;
    }
    const auto romOffset = SnesBusToRom(layout.mapping, address.value);
    const char* mapping = SnesMappingName(layout.mapping);
    if (!romOffset) {
        status = Fail(bus + " maps to no ROM byte in " + mapping);
        return false;
    }
    const std::uint64_t fileOffset = std::uint64_t{*romOffset} + layout.RomStart();
    if (fileOffset >= length) {
        status = Fail(bus + " (" + mapping + " ROM offset " + Hex6(*romOffset) +
                      ") is past the end of " + rom + " (" + std::to_string(length) + " bytes)");
        return false;
    }
    offset = static_cast<std::uint32_t>(fileOffset);
    return true;
}

// count words from offset must lie inside the image.
bool WordsFit(std::uint32_t offset, std::uint64_t count, std::uint32_t length,
              const std::string& rom, int& status) {
    if (offset + 2 * count > length) {
        status = Fail(std::to_string(count) + (count == 1 ? " word" : " words") + " from " +
                      Hex6(offset) + " would run past the end of " + rom + " (" +
                      std::to_string(length) + " bytes)");
        return false;
    }
    return true;
}

// The layout options and the address of an addressing command, checked before any file is
// read.
struct AddressedArgs {
    LayoutChoice layout;
    AddressArg address;
};

bool ReadAddressed(const Command& c, const CArgs& args, AddressedArgs& out, int& status) {
    std::string error;
    if (!ReadLayoutOptions(args, out.layout, error)) {
        status = UsageError(c, error);
        return false;
    }
    const std::string& text = args.Positional()[1];
    if (!ParseAddress(text, out.address)) {
        status = UsageError(c, "'" + text +
                                   "' is no address: give a hex offset (1802, 0x1802, $1802) "
                                   "or a bus address BB:AAAA");
        return false;
    }
    return true;
}

// Reads the ROM for a look at count words from the address, and where they start.
bool ReadWords(const std::string& path, const AddressedArgs& a, std::uint64_t count,
               std::vector<std::uint8_t>& rom, std::uint32_t& offset, int& status) {
    if (!ReadRom(path, rom, status)) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(rom.size());
    return ResolveAddress(a.address, ChooseLayout(a.layout, rom.data(), length), length, path,
                          offset, status) &&
           WordsFit(offset, count, length, path, status);
}

// Loads the ROM for writing count words from the address, and where they start.
bool LoadWords(const std::string& path, const AddressedArgs& a, std::uint64_t count,
               RomImage& image, std::uint32_t& offset, int& status) {
    return LoadForEditing(image, path, status) &&
           ResolveAddress(a.address, ChooseLayout(a.layout, image.Data(), image.Length()),
                          image.Length(), path, offset, status) &&
           WordsFit(offset, count, image.Length(), path, status);
}

// The search pane's rows, then the count.
int PrintHits(SearchStatus status, const std::vector<SearchHit>& hits) {
    if (status != SearchStatus::Ok) {
        return Fail("not enough memory to list every match");
    }
    COutput out(STDOUT_FILENO);
    for (const SearchHit& hit : hits) {
        char* row = out.Reserve(32);
        const std::size_t n = FormatHitRow(hit, row, 24);
        row[n] = '\n';
        out.Commit(n + 1);
    }
    out.Append(FormatMatchCount(hits.size()) + "\n");
    return Finish(out);
}

// --- find ------------------------------------------------------------------------------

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

    std::vector<std::uint8_t> rom;
    int status = kExitOk;
    if (!ReadRom(pos[0], rom, status)) {
        return status;
    }
    std::vector<SearchHit> hits;
    return PrintHits(FindMatches(rom.data(), static_cast<std::uint32_t>(rom.size()), query, hits),
                     hits);
}

// --- show ------------------------------------------------------------------------------

int RunShow(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    AddressedArgs a;
    int status = kExitOk;
    if (!ReadAddressed(c, args, a, status)) {
        return status;
    }
    std::uint32_t count = 1;
    if (pos.size() > 2 &&
        !ParseNumber(pos[2], 1, std::numeric_limits<std::uint32_t>::max(), count)) {
        return UsageError(c,
                          "COUNT takes a decimal number of words from 1 on, not '" + pos[2] + "'");
    }

    std::vector<std::uint8_t> rom;
    std::uint32_t offset = 0;
    if (!ReadWords(pos[0], a, count, rom, offset, status)) {
        return status;
    }
    COutput out(STDOUT_FILENO);
    std::string line;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t at = offset + 2 * k;
        const auto word = static_cast<Bgr555>(rom[at] | rom[at + 1] << 8);
        line.clear();
        AppendHex(line, at, 6);
        line += ": ";
        AppendHex(line, word, 4);
        for (int v : {int{Bgr555Red(word)}, int{Bgr555Green(word)}, int{Bgr555Blue(word)},
                      int{Bgr555Msb(word)}}) {
            line += ' ';
            line += std::to_string(v);
        }
        line += '\n';
        out.Append(line);
    }
    return Finish(out);
}

// --- set -------------------------------------------------------------------------------

int RunSet(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    AddressedArgs a;
    int status = kExitOk;
    if (!ReadAddressed(c, args, a, status)) {
        return status;
    }
    std::vector<std::uint16_t> words;
    for (std::size_t k = 2; k < pos.size(); ++k) {
        std::uint16_t word = 0;
        if (!ParseWord(pos[k], word)) {
            return UsageError(c, "'" + pos[k] +
                                     "' is no colour word: give four hex digits, "
                                     "such as 801F");
        }
        words.push_back(word);
    }

    RomImage image;
    std::uint32_t offset = 0;
    if (!LoadWords(pos[0], a, words.size(), image, offset, status)) {
        return status;
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        image.WriteWord(static_cast<std::uint32_t>(offset + 2 * k), words[k]);
    }
    return SaveEdited(image);
}

// --- info and checksum -----------------------------------------------------------------

// The internal header the layout points at, or a failure when there is none.
bool HeaderOf(const SnesLayout& layout, const std::uint8_t* data, std::uint32_t length,
              const std::string& rom, SnesInternalHeader& header, int& status) {
    if (layout.mapping == SnesMapping::Unknown) {
        status = Fail(rom + " has no internal header that tells its layout; give --layout "
                            "lorom, hirom or exhirom");
        return false;
    }
    const std::uint32_t start = std::min(layout.RomStart(), length);
    const auto found = ReadInternalHeader(data + start, length - start, layout.mapping);
    if (!found) {
        status = Fail(rom + " is too short for the " + SnesMappingName(layout.mapping) +
                      " internal header");
        return false;
    }
    header = *found;
    return true;
}

std::uint16_t ChecksumOf(const SnesLayout& layout, const std::uint8_t* data, std::uint32_t length,
                         const SnesInternalHeader& header) {
    return SnesChecksum(data + layout.RomStart(), length - layout.RomStart(), header.offset);
}

bool ChecksumStored(const SnesInternalHeader& header, std::uint16_t checksum) {
    return header.checksum == checksum && header.complement == (checksum ^ 0xFFFF);
}

bool ReadLayoutOnly(const Command& c, const CArgs& args, LayoutChoice& choice, int& status) {
    std::string error;
    if (!ReadLayoutOptions(args, choice, error)) {
        status = UsageError(c, error);
        return false;
    }
    return true;
}

int RunInfo(const Command& c, const CArgs& args) {
    LayoutChoice choice;
    int status = kExitOk;
    if (!ReadLayoutOnly(c, args, choice, status)) {
        return status;
    }
    const std::string& path = args.Positional()[0];
    std::vector<std::uint8_t> rom;
    if (!ReadRom(path, rom, status)) {
        return status;
    }
    const auto length = static_cast<std::uint32_t>(rom.size());
    const SnesLayout layout = ChooseLayout(choice, rom.data(), length);
    std::string text = std::string("header: ") + (layout.copierHeader ? "yes" : "no") + "\n";
    text += std::string("layout: ") + SnesMappingName(layout.mapping) + "\n";
    if (layout.mapping != SnesMapping::Unknown) {
        SnesInternalHeader header;
        if (!HeaderOf(layout, rom.data(), length, path, header, status)) {
            return status;
        }
        const std::uint16_t checksum = ChecksumOf(layout, rom.data(), length, header);
        text += "title: " + SnesTitleText(header) + "\n";
        text += "checksum: ";
        AppendHex(text, checksum, 4);
        text += " stored ";
        AppendHex(text, header.checksum, 4);
        text += ChecksumStored(header, checksum) ? " ok\n" : " bad\n";
    }
    COutput out(STDOUT_FILENO);
    out.Append(text);
    return Finish(out);
}

int RunChecksum(const Command& c, const CArgs& args) {
    LayoutChoice choice;
    int status = kExitOk;
    if (!ReadLayoutOnly(c, args, choice, status)) {
        return status;
    }
    const std::string& path = args.Positional()[0];
    const bool fix = args.Has("--fix");
    // Only a fix needs the file writable.
    RomImage image;
    std::vector<std::uint8_t> bytes;
    if (fix ? !LoadForEditing(image, path, status) : !ReadRom(path, bytes, status)) {
        return status;
    }
    const std::uint8_t* data = fix ? image.Data() : bytes.data();
    const auto length = fix ? image.Length() : static_cast<std::uint32_t>(bytes.size());

    const SnesLayout layout = ChooseLayout(choice, data, length);
    SnesInternalHeader header;
    if (!HeaderOf(layout, data, length, path, header, status)) {
        return status;
    }
    const std::uint16_t checksum = ChecksumOf(layout, data, length, header);
    if (fix && !ChecksumStored(header, checksum)) {
        const std::uint32_t at = layout.RomStart() + header.offset;
        image.WriteWord(at + kSnesComplementField, static_cast<std::uint16_t>(checksum ^ 0xFFFF));
        image.WriteWord(at + kSnesChecksumField, checksum);
        status = SaveEdited(image);
        if (status != kExitOk) {
            return status;
        }
    }
    std::string text;
    AppendHex(text, checksum, 4);
    text += '\n';
    COutput out(STDOUT_FILENO);
    out.Append(text);
    return Finish(out);
}

// --- IPS -------------------------------------------------------------------------------

int RunIps(const Command&, const CArgs& args) {
    const auto& pos = args.Positional();
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> edited;
    int status = kExitOk;
    if (!ReadFile(pos[0], original, status) || !ReadFile(pos[1], edited, status)) {
        return status;
    }
    std::vector<std::uint8_t> patch;
    std::string error;
    if (!CreateIpsPatch(original.data(), original.size(), edited.data(), edited.size(), patch,
                        error)) {
        return Fail("cannot make a patch of " + pos[1] + ": " + error);
    }
    return WriteFile(pos[2], patch, status) ? kExitOk : status;
}

int RunApplyIps(const Command&, const CArgs& args) {
    const auto& pos = args.Positional();
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> patch;
    int status = kExitOk;
    if (!ReadFile(pos[0], image, status) || !ReadFile(pos[1], patch, status)) {
        return status;
    }
    std::string error;
    if (!ApplyIpsPatch(patch.data(), patch.size(), image, error)) {
        return Fail(pos[1] + ": " + error);
    }
    return WriteFile(pos[2], image, status) ? kExitOk : status;
}

// --- palettes --------------------------------------------------------------------------

constexpr std::uint32_t kMaxPalette = 256;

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

bool ReadPaletteArg(const std::string& path, std::vector<Bgr555>& colours, int& status) {
    std::string error;
    if (!ReadPaletteFile(path, colours, error)) {
        status = Fail(error);
        return false;
    }
    return true;
}

int RunFindPalette(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    PaletteQuery query;
    const bool fromFile = args.Has("--file");
    if (fromFile == (pos.size() > 1)) {
        return UsageError(c, fromFile ? "give the colours or --file, not both"
                                      : "give the colours to find, or --file");
    }
    if (!fromFile && (args.Has("--first") || args.Has("--count"))) {
        return UsageError(c, "--first and --count go with --file");
    }
    std::string text;
    for (std::size_t k = 1; k < pos.size(); ++k) {
        text += pos[k] + " ";
    }
    std::string bad;
    if (!ParseColourList(text, query.colours, bad)) {
        return UsageError(c, "'" + bad +
                                 "' is no colour: give a hex word such as 801F, or "
                                 "#RRGGBB");
    }
    if (query.colours.size() > kMaxPalette) {
        return UsageError(c, "a palette has at most 256 colours");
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

    std::vector<std::uint8_t> rom;
    int status = kExitOk;
    if (!ReadRom(pos[0], rom, status)) {
        return status;
    }
    if (fromFile) {
        const std::string file = args.Value("--file");
        std::vector<Bgr555> colours;
        if (!ReadPaletteArg(file, colours, status)) {
            return status;
        }
        const std::size_t held = colours.size();
        const std::size_t take =
            args.Has("--count") ? count : held - std::min<std::size_t>(first, held);
        if (first >= held || take > held - first) {
            return Fail(file + " holds " + std::to_string(held) + " colours, so colours " +
                        std::to_string(first) + " to " + std::to_string(first + take - 1) +
                        " are not all there");
        }
        query.colours.assign(colours.begin() + first, colours.begin() + first + take);
    }
    std::vector<SearchHit> hits;
    return PrintHits(FindPalette(rom.data(), static_cast<std::uint32_t>(rom.size()), query, hits),
                     hits);
}

int RunExport(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    AddressedArgs a;
    int status = kExitOk;
    if (!ReadAddressed(c, args, a, status)) {
        return status;
    }
    std::uint32_t count = 0;
    if (!ParseNumber(pos[2], 1, kMaxPalette, count)) {
        return UsageError(c, "COUNT takes a decimal number of colours 1-256, not '" + pos[2] + "'");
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

    std::vector<std::uint8_t> rom;
    std::uint32_t offset = 0;
    if (!ReadWords(pos[0], a, count, rom, offset, status)) {
        return status;
    }
    std::vector<Bgr555> colours;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t at = offset + 2 * k;
        colours.push_back(static_cast<Bgr555>(rom[at] | rom[at + 1] << 8));
    }
    std::string error;
    if (!WritePaletteFile(outPath, *format, colours, error)) {
        return Fail(error);
    }
    return kExitOk;
}

int RunImport(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    AddressedArgs a;
    int status = kExitOk;
    if (!ReadAddressed(c, args, a, status)) {
        return status;
    }
    std::vector<Bgr555> colours;
    if (!ReadPaletteArg(pos[2], colours, status)) {
        return status;
    }
    RomImage image;
    std::uint32_t offset = 0;
    if (!LoadWords(pos[0], a, colours.size(), image, offset, status)) {
        return status;
    }
    for (std::size_t k = 0; k < colours.size(); ++k) {
        const auto at = static_cast<std::uint32_t>(offset + 2 * k);
        // A palette file carries no top bit: the one the image holds is kept, since games
        // use it as a flag of their own.
        const auto msb = static_cast<Bgr555>(image.ReadWord(at) & 0x8000);
        image.WriteWord(at, static_cast<Bgr555>((colours[k] & 0x7FFF) | msb));
    }
    status = SaveEdited(image);
    if (status != kExitOk) {
        return status;
    }
    COutput out(STDOUT_FILENO);
    out.Append(std::to_string(colours.size()) + (colours.size() == 1 ? " colour" : " colours") +
               " written\n");
    return Finish(out);
}

// --- the table -------------------------------------------------------------------------

const Command kCommands[] = {
    {"find", "ROM R G B [--autoconvert] [--limit 8|16 --index K]",
     "list every place where a colour is stored",
     "Lists every place in ROM where the colour R G B is stored, as the editor's\n"
     "search pane does: one row \"OFFSET: WORD\" per match, in file order (offset and\n"
     "word in hex, the word as stored, top bit included), then \"N matches\".\n"
     "\n"
     "R, G and B are 0-31, or 0-248 with --autoconvert (then divided by 8). With\n"
     "--limit 8 or --limit 16, only places that would be colour K of an aligned\n"
     "8- or 16-colour palette count; an index outside the palette finds nothing.\n"
     "The numbers are decimal and may be negative; they mean what they mean in the\n"
     "search pane.\n",
     "--autoconvert --limit= --index=", false, 4, 4, RunFind},
    {"find-palette",
     "ROM [COLOUR...] [--file F [--first N] [--count N]] [--tolerance T] [--any-first] "
     "[--align 8|16]",
     "list every place where a run of colours is stored",
     "Lists every place in ROM where the colours are stored one word after another,\n"
     "in the same rows as find: the offset of the first word and that word as stored,\n"
     "then \"N matches\". The colours are hex words (801F, $7FFF, 0x1F) or #RRGGBB,\n"
     "1 to 256 of them, or come from the palette file F (any format Tintara reads,\n"
     "told by its content): all of it, or --count N colours from colour --first N on\n"
     "(0 is the first). Top bits are ignored, in the image as in the colours.\n"
     "\n"
     "--tolerance T (0-31) lets each of red, green and blue differ by up to T;\n"
     "--any-first lets the first colour match any word, as a sprite's transparent\n"
     "colour is often stored as anything; --align 8 or 16 finds only palettes that\n"
     "start at a multiple of 16 or 32 bytes.\n",
     "--file= --first= --count= --tolerance= --any-first --align=", false, 1, kMany,
     RunFindPalette},
    {"show", "ROM ADDRESS [COUNT]", "print colour words",
     "Prints COUNT colour words (1 if not given; decimal) from ADDRESS on, one line\n"
     "each: \"OFFSET: WORD RED GREEN BLUE MSB\", the file offset and the word in hex,\n"
     "the components 0-31 and the top bit 0 or 1 in decimal.\n",
     "", true, 2, 3, RunShow},
    {"set", "ROM ADDRESS WORD...", "write colour words into the image",
     "Writes the colour words (four hex digits each, such as 801F) into ROM from\n"
     "ADDRESS on, low byte first, and saves the file in place: it keeps its size and\n"
     "is never created. Nothing is written when any word would fall outside it.\n",
     "", true, 3, kMany, RunSet},
    {"export", "ROM ADDRESS COUNT OUT [--format pal|gpl|act|bin]",
     "write colour words to a palette file",
     "Writes COUNT colours (1-256, decimal) from ADDRESS on to the palette file OUT:\n"
     "pal (JASC-PAL), gpl (GIMP), act (Adobe colour table) or bin (raw SNES words),\n"
     "chosen by OUT's extension or by --format. Each 5-bit component c is written\n"
     "as the 8-bit (c << 3) | (c >> 2), so that import reads the same colours back;\n"
     "the top bits are not kept.\n",
     "--format=", true, 4, 4, RunExport},
    {"import", "ROM ADDRESS FILE", "write a palette file's colours into the image",
     "Writes the colours of the palette file FILE (any format Tintara reads, told by\n"
     "its content) into ROM from ADDRESS on, and saves the file in place, as set\n"
     "does; each word keeps the top bit the image held there, since palette files\n"
     "have none. Prints \"N colours written\". Nothing is written when any colour\n"
     "would fall outside the image.\n",
     "", true, 3, 3, RunImport},
    {"info", "ROM", "show the copier header, layout, title and checksum",
     "Prints four lines:\n"
     "  header: yes|no                 whether a 512-byte copier header comes first\n"
     "  layout: LoROM|HiROM|ExHiROM|unknown\n"
     "  title: TITLE                   the internal header's title\n"
     "  checksum: XXXX stored XXXX ok|bad\n"
     "the checksum computed over the ROM, the one the header holds, and \"ok\" when\n"
     "the header's checksum and complement both match it. When no internal header is\n"
     "found (layout unknown), the last two lines are left out.\n",
     "", true, 1, 1, RunInfo},
    {"checksum", "ROM [--fix]", "compute the checksum, or correct the header's",
     "Prints the checksum that the internal header should hold, in hex. With --fix it\n"
     "also writes the checksum and its complement into the header, in place, when\n"
     "they differ.\n",
     "--fix", true, 1, 1, RunChecksum},
    {"ips", "ORIGINAL EDITED OUT", "write an IPS patch of the differences",
     "Writes to OUT an IPS patch that turns ORIGINAL into EDITED. EDITED may be\n"
     "longer; a shorter one is recorded as a length after EOF, as common patchers\n"
     "do. The files may not differ past 16 MiB, the most an IPS patch can reach.\n",
     "", false, 3, 3, RunIps},
    {"apply-ips", "ROM PATCH OUT", "write a patched copy of an image",
     "Applies the IPS patch PATCH to ROM and writes the result to OUT; ROM itself is\n"
     "not changed unless OUT names it. The whole patch is checked first: a broken\n"
     "one writes nothing.\n",
     "", false, 3, 3, RunApplyIps},
};

const Command* FindCommand(const std::string& name) {
    for (const Command& c : kCommands) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

constexpr char kFilesHelp[] =
    "OUT files are written to a temporary file in the same folder and renamed, so a\n"
    "failure leaves nothing half-written.\n";

constexpr char kExitHelp[] =
    "Exit status: 0 on success, 1 when a file cannot be read or written or a value is\n"
    "out of range (one line on standard error says why; no file is changed), 2 when\n"
    "the command line is wrong.\n";

constexpr char kOverviewUsage[] = "Usage: tintara-cli COMMAND ARGUMENTS...\n";

std::string Overview() {
    std::string text =
        std::string(kOverviewUsage) + "Palettes in SNES ROM images, from scripts.\n\nCommands:\n";
    for (const Command& c : kCommands) {
        text += std::string("  ") + c.name + " " + c.synopsis + "\n      " + c.summary + "\n";
    }
    text += std::string("\n") + kAddressHelp + kLayoutHelp + "\n" + kFilesHelp + "\n" + kExitHelp +
            "\n" + "Run '" + kProgram + " COMMAND --help' for one command.\n";
    return text;
}

std::string CommandHelp(const Command& c) {
    std::string text = UsageLine(c) + "\n" + c.details;
    if (std::strstr(c.synopsis, "ADDRESS") != nullptr) {
        text += std::string("\n") + kAddressHelp;
    }
    if (c.layout) {
        text += std::string(std::strstr(c.synopsis, "ADDRESS") ? "" : "\n") + kLayoutHelp;
    }
    if (std::strstr(c.synopsis, "OUT") != nullptr) {
        text += std::string("\n") + kFilesHelp;
    }
    return text;
}

int Print(const std::string& text) {
    COutput out(STDOUT_FILENO);
    out.Append(text);
    return Finish(out);
}

} // namespace

int RunTintaraCli(const std::vector<std::string>& args) {
    if (args.empty()) {
        WriteAll(STDERR_FILENO, Overview());
        return kExitUsage;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        if (args.size() > 1) {
            if (const Command* c = FindCommand(args[1])) {
                return Print(CommandHelp(*c));
            }
        }
        return Print(Overview());
    }
    if (first == "--version") {
        return Print(std::string(kProgram) + " " + TINTARA_VERSION + "\n");
    }
    const Command* c = FindCommand(first);
    if (c == nullptr) {
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": unknown command '" + first + "'\n" +
                                    kOverviewUsage + "Run '" + kProgram +
                                    " --help' for the commands.\n");
        return kExitUsage;
    }
    CArgs parsed;
    std::string error;
    const std::string options = std::string(c->options) + (c->layout ? kLayoutOptions : "");
    if (!parsed.Parse(std::vector<std::string>(args.begin() + 1, args.end()), options, error)) {
        return UsageError(*c, error);
    }
    if (parsed.WantsHelp()) {
        return Print(CommandHelp(*c));
    }
    const std::size_t n = parsed.Positional().size();
    if (n < c->minArgs) {
        return UsageError(*c, "too few arguments");
    }
    if (n > c->maxArgs) {
        return UsageError(*c, "too many arguments");
    }
    return c->run(*c, parsed);
}
