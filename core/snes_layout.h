// Where things are in an SNES image file: the copier header, the cartridge's internal
// header, how the console's bus addresses reach ROM bytes, and the header's checksum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class SnesMapping { Unknown, LoRom, HiRom, ExHiRom };

// "LoROM", "HiROM", "ExHiROM" or "unknown".
const char* SnesMappingName(SnesMapping mapping);

// Copier programs put 512 bytes of their own in front of the ROM; such a file is 512 bytes
// past a multiple of 1024.
inline constexpr std::uint32_t kCopierHeaderSize = 512;
bool HasCopierHeader(std::uint64_t fileLength);

// Fields of the internal header, relative to its start.
inline constexpr std::uint32_t kSnesTitleField = 0x00;
inline constexpr std::uint32_t kSnesTitleSize = 21;
inline constexpr std::uint32_t kSnesMapModeField = 0x15;
inline constexpr std::uint32_t kSnesRomSizeField = 0x17;
inline constexpr std::uint32_t kSnesComplementField = 0x1C;
inline constexpr std::uint32_t kSnesChecksumField = 0x1E;
inline constexpr std::uint32_t kSnesResetVectorField = 0x3C;
// Bytes from the header's start to the end of the reset vector.
inline constexpr std::uint32_t kSnesHeaderSize = 0x40;

// ROM offset of the internal header a mapping puts its header at; 0 for Unknown.
std::uint32_t SnesHeaderOffset(SnesMapping mapping);

struct SnesInternalHeader {
    std::uint32_t offset = 0; // ROM offset of the header
    std::uint8_t title[kSnesTitleSize] = {};
    std::uint8_t mapMode = 0;
    std::uint8_t romSize = 0;
    std::uint16_t complement = 0;
    std::uint16_t checksum = 0;
    std::uint16_t resetVector = 0;
};

// The header where the mapping puts it; nullopt for Unknown or when the ROM is too short.
std::optional<SnesInternalHeader> ReadInternalHeader(const std::uint8_t* rom,
                                                     std::uint32_t romLength, SnesMapping mapping);

// How much a header looks like a real one of the mapping: the checksum and complement
// agree (4); the map mode is that mapping's: 20 plus 0 for LoROM, 1 for HiROM, 5 for
// ExHiROM, plus 10 for FastROM (2); the title is printable ASCII or half-width katakana and
// not all blank (2); the reset vector points at 8000 or above (1). Below kSnesMinScore it is
// not taken for a header.
inline constexpr int kSnesMinScore = 4;
int ScoreInternalHeader(const SnesInternalHeader& header, SnesMapping mapping);

// The title as text: trailing blanks cut, bytes outside printable ASCII shown as '.'.
std::string SnesTitleText(const SnesInternalHeader& header);

struct SnesLayout {
    bool copierHeader = false;
    SnesMapping mapping = SnesMapping::Unknown;

    std::uint32_t RomStart() const { return copierHeader ? kCopierHeaderSize : 0; }
};

// The copier header by the file's length, then the best scoring of the LoROM, HiROM and
// ExHiROM headers (the first of them on a tie); Unknown when none reaches kSnesMinScore.
SnesLayout DetectSnesLayout(const std::uint8_t* file, std::uint32_t fileLength);
// The same with the copier header given rather than guessed.
SnesLayout DetectSnesLayout(const std::uint8_t* file, std::uint32_t fileLength, bool copierHeader);

// A bus address as debuggers and assemblers write it: an optional "$" or "0x", then 1-2 hex
// digits of bank, a colon and 1-4 hex digits of address ("80:9802", "$C0:1802"). Gives
// bank << 16 | address; nullopt for anything else.
std::optional<std::uint32_t> ParseSnesBusAddress(std::string_view text);
// The same, or a long address of exactly six hex digits with no colon ("C08000", "$C08000"),
// as traces print them. Fewer digits without a colon are refused: "8000" could as well be
// meant as a file offset.
std::optional<std::uint32_t> ParseSnesLongAddress(std::string_view text);

// Bus addresses are bank << 16 | address within the bank, as $BB:AAAA. Gives the ROM offset
// the mapping puts there, or nullopt where it puts no ROM (I/O, work RAM, the lower half of
// a LoROM bank). Work RAM banks 7E and 7F are never ROM. ExHiROM reaches its upper 4 MiB
// through banks 40-7D and the upper halves of banks 00-3F.
std::optional<std::uint32_t> SnesBusToRom(SnesMapping mapping, std::uint32_t bus);

// The canonical bus address of a ROM offset (LoROM banks 80-FF, HiROM C0-FF, ExHiROM C0-FF
// for its first 4 MiB and 40-7D or 3E-3F above); nullopt past what the mapping can reach.
std::optional<std::uint32_t> SnesRomToBus(SnesMapping mapping, std::uint32_t romOffset);

// The 16-bit sum of every ROM byte, the four bytes of complement and checksum in the header
// at headerOffset counted as FF FF 00 00 (so that the stored values do not matter). A length
// that is no power of two is summed as its largest power of two below plus the rest repeated
// to fill that size again, as the console's mirroring shows it. Requires
// headerOffset + kSnesHeaderSize <= romLength.
std::uint16_t SnesChecksum(const std::uint8_t* rom, std::uint32_t romLength,
                           std::uint32_t headerOffset);

// Stores the checksum of rom and its complement into the header at headerOffset. Same
// requirement as SnesChecksum.
void WriteSnesChecksum(std::uint8_t* rom, std::uint32_t romLength, std::uint32_t headerOffset);
