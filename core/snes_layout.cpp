#include "core/snes_layout.h"

#include "core/hex_text.h"

#include <cassert>
#include <cstddef>

namespace {

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint8_t MapModeNumber(SnesMapping mapping) {
    switch (mapping) {
    case SnesMapping::HiRom:
        return 1;
    case SnesMapping::ExHiRom:
        return 5;
    default:
        return 0;
    }
}

bool IsTitleByte(std::uint8_t b) {
    return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

// The sum of rom[from, to) with the four bytes at check (complement, then checksum) read as
// FF FF 00 00.
std::uint64_t SumWithBlankedChecksum(const std::uint8_t* rom, std::uint32_t from, std::uint32_t to,
                                     std::uint32_t check) {
    std::uint64_t sum = 0;
    for (std::uint32_t i = from; i < to; ++i) {
        sum += rom[i];
    }
    static constexpr std::uint8_t kBlank[4] = {0xFF, 0xFF, 0x00, 0x00};
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t at = check + k;
        if (at >= from && at < to) {
            sum = sum - rom[at] + kBlank[k];
        }
    }
    return sum;
}

} // namespace

const char* SnesMappingName(SnesMapping mapping) {
    switch (mapping) {
    case SnesMapping::LoRom:
        return "LoROM";
    case SnesMapping::HiRom:
        return "HiROM";
    case SnesMapping::ExHiRom:
        return "ExHiROM";
    case SnesMapping::Unknown:
        break;
    }
    return "unknown";
}

bool HasCopierHeader(std::uint64_t fileLength) {
    return fileLength % 1024 == kCopierHeaderSize;
}

std::uint32_t SnesHeaderOffset(SnesMapping mapping) {
    switch (mapping) {
    case SnesMapping::LoRom:
        return 0x7FC0;
    case SnesMapping::HiRom:
        return 0xFFC0;
    case SnesMapping::ExHiRom:
        return 0x40FFC0;
    case SnesMapping::Unknown:
        break;
    }
    return 0;
}

std::optional<SnesInternalHeader> ReadInternalHeader(const std::uint8_t* rom,
                                                     std::uint32_t romLength, SnesMapping mapping) {
    if (mapping == SnesMapping::Unknown) {
        return std::nullopt;
    }
    const std::uint32_t at = SnesHeaderOffset(mapping);
    if (romLength < at || romLength - at < kSnesHeaderSize) {
        return std::nullopt;
    }
    const std::uint8_t* p = rom + at;
    SnesInternalHeader h;
    h.offset = at;
    for (std::uint32_t i = 0; i < kSnesTitleSize; ++i) {
        h.title[i] = p[kSnesTitleField + i];
    }
    h.mapMode = p[kSnesMapModeField];
    h.romSize = p[kSnesRomSizeField];
    h.complement = Le16(p + kSnesComplementField);
    h.checksum = Le16(p + kSnesChecksumField);
    h.resetVector = Le16(p + kSnesResetVectorField);
    return h;
}

int ScoreInternalHeader(const SnesInternalHeader& header, SnesMapping mapping) {
    if (mapping == SnesMapping::Unknown) {
        return 0;
    }
    int score = 0;
    if ((header.complement ^ header.checksum) == 0xFFFF) {
        score += 4;
    }
    // Bit 4 is FastROM and says nothing about the mapping.
    if ((header.mapMode & 0xEF) == (0x20 | MapModeNumber(mapping))) {
        score += 2;
    }
    bool printable = true;
    bool blank = true;
    for (std::uint8_t b : header.title) {
        printable = printable && IsTitleByte(b);
        blank = blank && b == ' ';
    }
    if (printable && !blank) {
        score += 2;
    }
    if (header.resetVector >= 0x8000) {
        score += 1;
    }
    return score;
}

std::string SnesTitleText(const SnesInternalHeader& header) {
    std::string text;
    for (std::uint8_t b : header.title) {
        text += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

SnesLayout DetectSnesLayout(const std::uint8_t* file, std::uint32_t fileLength, bool copierHeader) {
    SnesLayout layout;
    layout.copierHeader = copierHeader;
    const std::uint32_t start = layout.RomStart();
    if (fileLength < start) {
        return layout;
    }
    int best = kSnesMinScore - 1;
    for (SnesMapping m : {SnesMapping::LoRom, SnesMapping::HiRom, SnesMapping::ExHiRom}) {
        const auto header = ReadInternalHeader(file + start, fileLength - start, m);
        if (!header) {
            continue;
        }
        const int score = ScoreInternalHeader(*header, m);
        if (score > best) {
            best = score;
            layout.mapping = m;
        }
    }
    return layout;
}

SnesLayout DetectSnesLayout(const std::uint8_t* file, std::uint32_t fileLength) {
    return DetectSnesLayout(file, fileLength, HasCopierHeader(fileLength));
}

std::optional<std::uint32_t> ParseSnesBusAddress(std::string_view text) {
    const std::string_view body = WithoutHexPrefix(text);
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto bank = ParseHexDigits(body.substr(0, colon), 2);
    const auto addr = ParseHexDigits(body.substr(colon + 1), 4);
    if (!bank || !addr) {
        return std::nullopt;
    }
    return *bank << 16 | *addr;
}

std::optional<std::uint32_t> ParseSnesLongAddress(std::string_view text) {
    if (text.find(':') != std::string_view::npos) {
        return ParseSnesBusAddress(text);
    }
    const std::string_view digits = WithoutHexPrefix(text);
    if (digits.size() != 6) {
        return std::nullopt;
    }
    return ParseHexDigits(digits, 6);
}

std::optional<std::uint32_t> SnesBusToRom(SnesMapping mapping, std::uint32_t bus) {
    if (bus > 0xFFFFFF) {
        return std::nullopt;
    }
    const std::uint32_t bank = bus >> 16;
    const std::uint32_t addr = bus & 0xFFFF;
    if (bank == 0x7E || bank == 0x7F) { // work RAM
        return std::nullopt;
    }
    const bool upperHalf = addr >= 0x8000;
    switch (mapping) {
    case SnesMapping::LoRom:
        if (!upperHalf) {
            return std::nullopt;
        }
        return (bank & 0x7F) * 0x8000 + (addr - 0x8000);
    case SnesMapping::HiRom:
        if (bank < 0x40 || (bank >= 0x80 && bank < 0xC0)) {
            if (!upperHalf) {
                return std::nullopt;
            }
        }
        return (bank & 0x3F) * 0x10000 + addr;
    case SnesMapping::ExHiRom:
        if (bank >= 0xC0) {
            return (bank & 0x3F) * 0x10000 + addr;
        }
        if (bank >= 0x40 && bank < 0x80) {
            return 0x400000 + (bank & 0x3F) * 0x10000 + addr;
        }
        if (!upperHalf) {
            return std::nullopt;
        }
        return (bank >= 0x80 ? 0 : 0x400000) + (bank & 0x3F) * 0x10000 + addr;
    case SnesMapping::Unknown:
        break;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> SnesRomToBus(SnesMapping mapping, std::uint32_t romOffset) {
    switch (mapping) {
    case SnesMapping::LoRom:
        if (romOffset >= 0x400000) {
            return std::nullopt;
        }
        return (0x80 + (romOffset >> 15)) << 16 | (0x8000 + (romOffset & 0x7FFF));
    case SnesMapping::HiRom:
        if (romOffset >= 0x400000) {
            return std::nullopt;
        }
        return 0xC00000 + romOffset;
    case SnesMapping::ExHiRom:
        if (romOffset < 0x400000) {
            return 0xC00000 + romOffset;
        }
        if (romOffset < 0x7E0000) {
            return romOffset; // banks 40-7D
        }
        // Banks 7E and 7F are work RAM: the last 128 KiB shows only in the upper halves
        // of banks 3E and 3F.
        if (romOffset < 0x800000 && (romOffset & 0xFFFF) >= 0x8000) {
            return romOffset - 0x400000;
        }
        return std::nullopt;
    case SnesMapping::Unknown:
        break;
    }
    return std::nullopt;
}

std::uint16_t SnesChecksum(const std::uint8_t* rom, std::uint32_t romLength,
                           std::uint32_t headerOffset) {
    assert(headerOffset <= romLength && romLength - headerOffset >= kSnesHeaderSize);
    const std::uint32_t check = headerOffset + kSnesComplementField;
    if (romLength == 0 || (romLength & (romLength - 1)) == 0) {
        return static_cast<std::uint16_t>(SumWithBlankedChecksum(rom, 0, romLength, check));
    }
    std::uint32_t base = 1;
    while (base <= romLength / 2) {
        base *= 2;
    }
    const std::uint32_t rest = romLength - base;
    std::uint64_t sum = SumWithBlankedChecksum(rom, 0, base, check);
    sum += SumWithBlankedChecksum(rom, base, romLength, check) * (base / rest);
    sum += SumWithBlankedChecksum(rom, base, base + base % rest, check);
    return static_cast<std::uint16_t>(sum);
}

void WriteSnesChecksum(std::uint8_t* rom, std::uint32_t romLength, std::uint32_t headerOffset) {
    const std::uint16_t checksum = SnesChecksum(rom, romLength, headerOffset);
    PutLe16(rom + headerOffset + kSnesComplementField,
            static_cast<std::uint16_t>(checksum ^ 0xFFFF));
    PutLe16(rom + headerOffset + kSnesChecksumField, checksum);
}
