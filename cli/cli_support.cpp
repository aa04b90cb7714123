#include "cli/cli_support.h"

#include "cli/cli_bookmarks.h"
#include "cli/cli_output.h"

#include "core/file_io.h"
#include "core/hex_text.h"
#include "core/palette_file.h"
#include "core/save_journal.h"
#include "core/sys_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace cli {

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

Failed FailWith(const std::string& message) {
    return Failed{Fail(message)};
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

Failed UsageFailure(const Command& c, const std::string& message) {
    return Failed{UsageError(c, message)};
}

int Finish(COutput& out) {
    if (!out.Flush()) {
        return Fail("cannot write the output: " + out.Error());
    }
    return kExitOk;
}

int Print(const std::string& text) {
    COutput out(STDOUT_FILENO);
    out.Append(text);
    return Finish(out);
}

int RecoverRom(const std::string& path) {
    std::string error;
    switch (RecoverInterruptedSave(path, &error)) {
    case JournalRecovery::Completed:
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": the last save of " + path +
                                    " was interrupted; it has now been completed\n");
        return kExitOk;
    case JournalRecovery::Failed:
        return Fail("the last save of " + path +
                    " was interrupted, and it cannot be completed now: " + error);
    case JournalRecovery::Discarded:
    case JournalRecovery::Ignored:
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + error + "\n");
        break;
    case JournalRecovery::None:
        break;
    }
    return kExitOk;
}

Result<std::vector<std::uint8_t>> ReadRom(const std::string& path) {
    if (const int status = RecoverRom(path); status != kExitOk) {
        return Failed{status};
    }
    // Told before reading: a file of 4 GiB takes seconds to read only to be refused.
    if (sysio::Info info; sysio::Stat(path, info) && info.kind == sysio::Kind::Regular &&
                          info.size > std::numeric_limits<std::uint32_t>::max()) {
        return FailWith(path + " is too large for a ROM image (more than 4 GiB)");
    }
    auto bytes = ReadFile(path);
    if (bytes && bytes->size() > std::numeric_limits<std::uint32_t>::max()) {
        return FailWith(path + " is too large for a ROM image (more than 4 GiB)");
    }
    return bytes;
}

Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        return FailWith("cannot read " + path + ": " + error);
    }
    return bytes;
}

int WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size(), error)) {
        return Fail("cannot write " + path + ": " + error);
    }
    return kExitOk;
}

namespace {

// Why an image cannot be opened for editing, as far as can be told from outside.
std::string WhyNotEditable(const std::string& path) {
    sysio::Info info;
    if (!sysio::Stat(path, info)) {
        return sysio::ErrorText(sysio::LastError());
    }
    if (info.kind == sysio::Kind::Directory) {
        return "it is a folder";
    }
    if (info.kind != sysio::Kind::Regular) {
        return "it is not a regular file";
    }
    if (!info.writable || !sysio::MayOpen(path, sysio::kReadWrite)) {
        return "it is read-only";
    }
    if (info.size > std::numeric_limits<std::uint32_t>::max()) {
        return "it is too large for a ROM image (more than 4 GiB)";
    }
    return "it is in use by another program, or cannot be read";
}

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

} // namespace

int LoadForEditing(RomImage& image, const std::string& path) {
    if (const int status = RecoverRom(path); status != kExitOk) {
        return status;
    }
    if (!image.Load(path)) {
        return Fail("cannot open " + path + " for editing: " + WhyNotEditable(path));
    }
    return kExitOk;
}

int SaveEdited(RomImage& image) {
    const SaveResult result = image.SaveInPlace();
    if (!result.note.empty()) {
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + result.note + "\n");
    }
    switch (result.failure) {
    case SaveFailure::None:
        break;
    case SaveFailure::Open:
        return Fail("cannot open " + image.Path() + " for writing: " + result.reason);
    case SaveFailure::Write:
        // The save puts back what it wrote: the file is as it was.
        return Fail("cannot write " + image.Path() + ": " + result.reason);
    }
    return kExitOk;
}

Result<LayoutChoice> ReadLayoutOnly(const Command& c, const CArgs& args) {
    LayoutChoice choice;
    std::string error;
    if (!ReadLayoutOptions(args, choice, error)) {
        return UsageFailure(c, error);
    }
    return choice;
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

Result<AddressedArgs> ReadAddressed(const Command& c, const CArgs& args) {
    AddressedArgs out;
    std::string error;
    if (!ReadLayoutOptions(args, out.layout, error)) {
        return UsageFailure(c, error);
    }
    const std::string& text = args.Positional()[1];
    if (!ParseAddress(text, out.address)) {
        return UsageFailure(c, "'" + text +
                                   "' is no address: give a hex offset (1802, 0x1802, $1802) "
                                   "or a bus address BB:AAAA");
    }
    return out;
}

Result<std::uint32_t> ResolveAddress(const AddressArg& address, const SnesLayout& layout,
                                     std::uint32_t length, const std::string& rom) {
    if (!address.bus) {
        if (address.value >= length) {
            return FailWith("offset " + FormatOffset6(address.value) + " is past the end of " +
                            rom + " (" + std::to_string(length) + " bytes)");
        }
        return address.value;
    }
    const std::string bus = FormatBusAddress(address.value);
    if (layout.mapping == SnesMapping::Unknown) {
        return FailWith(rom + " has no internal header that tells its layout, so " + bus +
                        " cannot be converted; give --layout lorom, hirom or exhirom");
    }
    const auto romOffset = SnesBusToRom(layout.mapping, address.value);
    const char* mapping = SnesMappingName(layout.mapping);
    if (!romOffset) {
        return FailWith(bus + " maps to no ROM byte in " + mapping);
    }
    const std::uint64_t fileOffset = std::uint64_t{*romOffset} + layout.RomStart();
    if (fileOffset >= length) {
        return FailWith(bus + " (" + mapping + " ROM offset " + FormatOffset6(*romOffset) +
                        ") is past the end of " + rom + " (" + std::to_string(length) + " bytes)");
    }
    return static_cast<std::uint32_t>(fileOffset);
}

int WordsFit(std::uint32_t offset, std::uint64_t count, std::uint32_t length,
             const std::string& rom) {
    if (offset + 2 * count > length) {
        return Fail(std::to_string(count) + (count == 1 ? " word" : " words") + " from " +
                    FormatOffset6(offset) + " would run past the end of " + rom + " (" +
                    std::to_string(length) + " bytes)");
    }
    return kExitOk;
}

Result<RomWords> ReadWords(const std::string& path, const AddressedArgs& a, std::uint64_t count) {
    auto rom = ReadRom(path);
    if (!rom) {
        return Failed{rom.Status()};
    }
    const auto length = static_cast<std::uint32_t>(rom->size());
    const auto offset =
        ResolveAddress(a.address, ChooseLayout(a.layout, rom->data(), length), length, path);
    if (!offset) {
        return Failed{offset.Status()};
    }
    if (const int status = WordsFit(*offset, count, length, path); status != kExitOk) {
        return Failed{status};
    }
    return RomWords{std::move(*rom), *offset};
}

Result<std::uint32_t> LoadWords(const std::string& path, const AddressedArgs& a,
                                std::uint64_t count, RomImage& image) {
    if (const int status = LoadForEditing(image, path); status != kExitOk) {
        return Failed{status};
    }
    const auto offset = ResolveAddress(
        a.address, ChooseLayout(a.layout, image.Data(), image.Length()), image.Length(), path);
    if (!offset) {
        return offset;
    }
    if (const int status = WordsFit(*offset, count, image.Length(), path); status != kExitOk) {
        return Failed{status};
    }
    return offset;
}

Result<std::optional<PaletteFormat>> ReadFormatOption(const Command& c, const CArgs& args) {
    if (!args.Has("--format")) {
        return std::optional<PaletteFormat>();
    }
    const std::optional<PaletteFormat> format = PaletteFormatFromName(args.Value("--format"));
    if (!format) {
        std::string keys;
        const auto formats = PaletteFormats();
        for (std::size_t k = 0; k < formats.size(); ++k) {
            keys += (k == 0 ? "" : k + 1 == formats.size() ? " or " : ", ");
            keys += formats[k].key;
        }
        return UsageFailure(c, "--format takes " + keys + ", not '" + args.Value("--format") + "'");
    }
    return format;
}

Result<std::vector<Bgr555>> ReadPaletteArg(const std::string& path,
                                           std::optional<PaletteFormat> format) {
    std::vector<Bgr555> colours;
    std::string error;
    if (format ? !ReadPaletteFileAs(*format, path, colours, error)
               : !ReadPaletteFile(path, colours, error)) {
        return FailWith(format ? path + ": " + error : error);
    }
    return colours;
}

void AppendWordRows(COutput& out, const std::uint8_t* bytes, std::uint32_t offset,
                    std::uint32_t count) {
    std::string line;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t at = offset + 2 * k;
        const auto word = static_cast<Bgr555>(bytes[at] | bytes[at + 1] << 8);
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
}

int WritePatchOf(const CArgs& args, PatchMaker make) {
    const auto& pos = args.Positional();
    const auto original = ReadRom(pos[0]);
    if (!original) {
        return original.Status();
    }
    const auto edited = ReadRom(pos[1]);
    if (!edited) {
        return edited.Status();
    }
    std::vector<std::uint8_t> patch;
    std::string error;
    if (!make(original->data(), original->size(), edited->data(), edited->size(), patch, error)) {
        return Fail("cannot make a patch of " + pos[1] + ": " + error);
    }
    return WriteFile(pos[2], patch);
}

Result<ImageAndPatch> ReadImageAndPatch(const CArgs& args) {
    const auto& pos = args.Positional();
    auto image = ReadRom(pos[0]);
    if (!image) {
        return Failed{image.Status()};
    }
    auto patch = ReadFile(pos[1]);
    if (!patch) {
        return Failed{patch.Status()};
    }
    return ImageAndPatch{std::move(*image), std::move(*patch)};
}

int PrintHits(SearchStatus status, const std::vector<SearchHit>& hits,
              const CBookmarkNames* names) {
    if (status != SearchStatus::Ok) {
        return Fail("not enough memory to list every match");
    }
    COutput out(STDOUT_FILENO);
    if (names != nullptr && names->Empty()) {
        names = nullptr; // the rows as ever, at full speed
    }
    for (const SearchHit& hit : hits) {
        char* row = out.Reserve(32);
        const std::size_t n = FormatHitRow(hit, row, 24);
        const std::string* name = names != nullptr ? names->NameAt(hit.offset) : nullptr;
        if (name == nullptr) {
            row[n] = '\n';
            out.Commit(n + 1);
            continue;
        }
        row[n] = ' ';
        out.Commit(n + 1);
        out.Append(*name);
        out.Append("\n", 1);
    }
    out.Append(FormatMatchCount(hits.size()) + "\n");
    return Finish(out);
}

std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        text += (k == 0 ? "" : k + 1 == items.size() ? " or " : ", ") + items[k];
    }
    return text;
}

std::string Wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::size_t word = end - at;
        if (line > 0 && line + 1 + word > width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out.append(text, at, word);
        line += word;
        at = end + 1;
    }
    return out + '\n';
}

} // namespace cli
