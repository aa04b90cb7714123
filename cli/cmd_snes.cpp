// tintara-cli info and checksum: the copier header, the layout and the internal header.
#include "cli/cli_support.h"

#include "cli/cli_output.h"

#include "core/crc32.h"
#include "core/hex_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

// The internal header the layout points at, or a failure when there is none.
Result<SnesInternalHeader> HeaderOf(const SnesLayout& layout, const std::uint8_t* data,
                                    std::uint32_t length, const std::string& rom) {
    if (layout.mapping == SnesMapping::Unknown) {
        return FailWith(rom + " has no internal header that tells its layout; give --layout "
                              "lorom, hirom or exhirom");
    }
    const std::uint32_t start = std::min(layout.RomStart(), length);
    const auto found = ReadInternalHeader(data + start, length - start, layout.mapping);
    if (!found) {
        return FailWith(rom + " is too short for the " + SnesMappingName(layout.mapping) +
                        " internal header");
    }
    return *found;
}

std::uint16_t ChecksumOf(const SnesLayout& layout, const std::uint8_t* data, std::uint32_t length,
                         const SnesInternalHeader& header) {
    return SnesChecksum(data + layout.RomStart(), length - layout.RomStart(), header.offset);
}

bool ChecksumStored(const SnesInternalHeader& header, std::uint16_t checksum) {
    return header.checksum == checksum && header.complement == (checksum ^ 0xFFFF);
}

int RunInfo(const Command& c, const CArgs& args) {
    const auto choice = ReadLayoutOnly(c, args);
    if (!choice) {
        return choice.Status();
    }
    const std::string& path = args.Positional()[0];
    const auto rom = ReadRom(path);
    if (!rom) {
        return rom.Status();
    }
    const auto length = static_cast<std::uint32_t>(rom->size());
    const SnesLayout layout = ChooseLayout(*choice, rom->data(), length);
    std::string text = std::string("header: ") + (layout.copierHeader ? "yes" : "no") + "\n";
    text += std::string("layout: ") + SnesMappingName(layout.mapping) + "\n";
    if (layout.mapping != SnesMapping::Unknown) {
        const auto found = HeaderOf(layout, rom->data(), length, path);
        if (!found) {
            return found.Status();
        }
        const SnesInternalHeader& header = *found;
        const std::uint16_t checksum = ChecksumOf(layout, rom->data(), length, header);
        text += "title: " + SnesTitleText(header) + "\n";
        text += "checksum: ";
        AppendHex(text, checksum, 4);
        text += " stored ";
        AppendHex(text, header.checksum, 4);
        text += ChecksumStored(header, checksum) ? " ok\n" : " bad\n";
    }
    // The figures ROM lists give, of the file and of the ROM behind a copier header.
    text += "crc32: ";
    AppendHex(text, Crc32(rom->data(), rom->size()), 8);
    text += "\n";
    if (layout.copierHeader && length >= kCopierHeaderSize) {
        text += "crc32 without header: ";
        AppendHex(text, Crc32(rom->data() + kCopierHeaderSize, length - kCopierHeaderSize), 8);
        text += "\n";
    }
    COutput out(STDOUT_FILENO);
    out.Append(text);
    return Finish(out);
}

int RunChecksum(const Command& c, const CArgs& args) {
    const auto choice = ReadLayoutOnly(c, args);
    if (!choice) {
        return choice.Status();
    }
    const std::string& path = args.Positional()[0];
    const bool fix = args.Has("--fix");
    // Only a fix needs the file writable.
    RomImage image;
    Result<std::vector<std::uint8_t>> bytes{std::vector<std::uint8_t>{}};
    if (fix) {
        if (const int status = LoadForEditing(image, path); status != kExitOk) {
            return status;
        }
    } else if (bytes = ReadRom(path); !bytes) {
        return bytes.Status();
    }
    const std::uint8_t* data = fix ? image.Data() : bytes->data();
    const auto length = fix ? image.Length() : static_cast<std::uint32_t>(bytes->size());

    const SnesLayout layout = ChooseLayout(*choice, data, length);
    const auto found = HeaderOf(layout, data, length, path);
    if (!found) {
        return found.Status();
    }
    const SnesInternalHeader& header = *found;
    const std::uint16_t checksum = ChecksumOf(layout, data, length, header);
    if (fix && !ChecksumStored(header, checksum)) {
        const std::uint32_t at = layout.RomStart() + header.offset;
        image.WriteWord(at + kSnesComplementField, static_cast<std::uint16_t>(checksum ^ 0xFFFF));
        image.WriteWord(at + kSnesChecksumField, checksum);
        if (const int status = SaveEdited(image); status != kExitOk) {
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

const Command kCommands[] = {
    {"info", "ROM", "show the copier header, layout, title and checksum",
     "Prints these lines:\n"
     "  header: yes|no                 whether a 512-byte copier header comes first\n"
     "  layout: LoROM|HiROM|ExHiROM|unknown\n"
     "  title: TITLE                   the internal header's title\n"
     "  checksum: XXXX stored XXXX ok|bad\n"
     "  crc32: XXXXXXXX                the CRC-32 of the whole file\n"
     "  crc32 without header: XXXXXXXX the same without the copier header, if any\n"
     "the checksum computed over the ROM, the one the header holds, and \"ok\" when\n"
     "the header's checksum and complement both match it. When no internal header is\n"
     "found (layout unknown), the title and checksum lines are left out. The CRC-32\n"
     "figures are the ones ROM lists give.\n",
     "", true, 1, 1, RunInfo},
    {"checksum", "ROM [--fix]", "compute the checksum, or correct the header's",
     "Prints the checksum that the internal header should hold, in hex. With --fix it\n"
     "also writes the checksum and its complement into the header, in place, when\n"
     "they differ.\n",
     "--fix", true, 1, 1, RunChecksum},
};

} // namespace

std::span<const Command> SnesCommands() {
    return kCommands;
}

} // namespace cli
