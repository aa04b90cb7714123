/*
 * Tests SNES layout detection, header scoring, address conversion and parsing, and checksums on
 * images built in memory. The layout tests build or fill an image, pass it through Detect and
 * compare the mapping found. The address tests walk tables of BusCase rows in both directions,
 * then check that the two conversions agree. The checksum tests compare SnesChecksum with
 * MirroredSum, a separate sum worked out here. The tests share no state, but inside Scoring the
 * steps build on one another.
 */
#include "core/snes_layout.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using test_files::Bytes;
using test_files::TestHeader;
using test_files::WithCopierHeader;

constexpr std::uint32_t KiB = 1024;
constexpr std::uint32_t MiB = 1024 * 1024;

Bytes Random(std::size_t n, unsigned seed) {
    return test_files::RandomBytes(n, seed);
}

Bytes MakeRom(std::uint32_t size, SnesMapping mapping, const TestHeader& header) {
    return test_files::MakeTestRom(size, mapping, header);
}

// Leaves the copier header for DetectSnesLayout to find. The length is narrowed to 32 bits, which
// images of a few MiB fit.
SnesLayout Detect(const Bytes& file) {
    return DetectSnesLayout(file.data(), static_cast<std::uint32_t>(file.size()));
}

// The name serves both as the suffix of the test's name and as the text in failures, so it has to
// be unique and made of letters and digits.
struct LayoutCase {
    const char* name;
    SnesMapping mapping;
    std::uint32_t size;
    std::uint8_t mapMode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase; without it a failing case would print as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, FoundWithAndWithoutCopierHeader) {
    const LayoutCase& c = GetParam();
    TestHeader made;
    made.mapMode = c.mapMode;
    const Bytes rom = MakeRom(c.size, c.mapping, made);

    const SnesLayout plain = Detect(rom);
    EXPECT_FALSE(plain.copierHeader);
    EXPECT_EQ(plain.mapping, c.mapping);
    EXPECT_EQ(plain.RomStart(), 0u);

    // The same image behind 512 more bytes must give the same mapping, with RomStart moved from 0
    // to 512.
    const Bytes copied = WithCopierHeader(rom);
    const SnesLayout shifted = Detect(copied);
    EXPECT_TRUE(shifted.copierHeader);
    EXPECT_EQ(shifted.mapping, c.mapping);
    EXPECT_EQ(shifted.RomStart(), 512u);

    // Read without the copier header, everything is 512 bytes off and nothing fits.
    const SnesLayout wrong =
        DetectSnesLayout(copied.data(), static_cast<std::uint32_t>(copied.size()), false);
    EXPECT_EQ(wrong.mapping, SnesMapping::Unknown);

    const auto header = ReadInternalHeader(rom.data(), c.size, c.mapping);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(SnesTitleText(*header), "TEST GAME");
    EXPECT_EQ(header->complement ^ header->checksum, 0xFFFF);
    // Summing again at the offset the header was read from ties the stored value to its place in
    // the image.
    EXPECT_EQ(header->checksum, SnesChecksum(rom.data(), c.size, header->offset));
}

INSTANTIATE_TEST_SUITE_P(
    Mappings, LayoutTable,
    testing::Values(LayoutCase{"LoRom", SnesMapping::LoRom, 256 * KiB, 0x20},
                    LayoutCase{"LoRomFast", SnesMapping::LoRom, 1 * MiB, 0x30},
                    LayoutCase{"LoRom32K", SnesMapping::LoRom, 32 * KiB, 0x20},
                    LayoutCase{"HiRom", SnesMapping::HiRom, 512 * KiB, 0x21},
                    LayoutCase{"HiRomFast", SnesMapping::HiRom, 3 * MiB, 0x31},
                    LayoutCase{"ExHiRom", SnesMapping::ExHiRom, 6 * MiB, 0x35}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(SnesLayout, NoHeaderIsUnknown) {
    // 0x20 is a blank as well as a LoROM map mode, so the blank file matches on map mode at 0x7FC0
    // and must still be turned down. The empty file has length zero, where data() may be null.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"zeros", Bytes(512 * KiB, 0x00)},
        {"ones", Bytes(512 * KiB, 0xFF)},
        {"blanks", Bytes(512 * KiB, 0x20)},
        {"random", Random(2 * MiB, 7)},
        {"too short for any header", Bytes(0x7FC0 + kSnesHeaderSize - 1, 0x20)},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Detect(c.file).mapping, SnesMapping::Unknown) << c.what;
    }
}

TEST(SnesLayout, BestScoringCandidateWins) {
    // A HiROM image whose LoROM place holds a printable title and nothing else that fits.
    Bytes rom = MakeRom(512 * KiB, SnesMapping::HiRom, TestHeader{"REAL ONE", 0x21});
    std::memcpy(&rom[0x7FC0], "DECOY TITLE          ", kSnesTitleSize);
    rom[0x7FC0 + kSnesMapModeField] = 0x20;
    // Both values get a zero in the byte at the same position, so their XOR has 0x00 there and
    // never the 0xFF a matching pair needs, whatever the other two bytes hold.
    rom[0x7FC0 + kSnesComplementField] = 0;
    rom[0x7FC0 + kSnesChecksumField] = 0;
    EXPECT_EQ(Detect(rom).mapping, SnesMapping::HiRom);

    // A hacked image with a stale checksum still has its map mode and title.
    TestHeader stale;
    stale.fixChecksum = false;
    EXPECT_EQ(Detect(MakeRom(256 * KiB, SnesMapping::LoRom, stale)).mapping, SnesMapping::LoRom);
}

// The expected scores show the weights: a wrong map mode costs 2 (9 to 7), a reset vector below
// 0x8000 costs 1 and a bad title costs 2. That leaves 4 while the checksum pair matches, as 0x1234
// ^ 0xEDCB = 0xFFFF does throughout.
TEST(SnesLayout, Scoring) {
    SnesInternalHeader h;
    std::memcpy(h.title, "TITLE                ", kSnesTitleSize);
    h.mapMode = 0x21;
    h.checksum = 0x1234;
    h.complement = 0xEDCB;
    h.resetVector = 0x8000;
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::HiRom), 9);
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::LoRom), 7);   // map mode is HiROM's
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::ExHiRom), 7); // 25 or 35 for ExHiROM
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::Unknown), 0);
    // Changes pile up from here: the reset vector stays below 0x8000 to the end, so 8 is the most
    // the later HiROM scores can reach.
    h.resetVector = 0x7FFF;
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::HiRom), 8);
    h.title[3] = 0x07; // a control character
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::HiRom), 6);
    // An all-blank title earns no more than one with a control character: 9 - 1 - 2 = 6.
    std::memset(h.title, ' ', kSnesTitleSize);
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::HiRom), 6);
    h.title[0] = 0xB1; // half-width katakana, as Japanese titles are stored
    EXPECT_EQ(ScoreInternalHeader(h, SnesMapping::HiRom), 8);
    // The byte outside ASCII is shown as a dot and the blanks behind it are trimmed.
    EXPECT_EQ(SnesTitleText(h), ".");
}

// The length divided by 1024 has to leave 512: 1 MiB + 512 does, while 1024 leaves 0 and the two
// neighbours leave 511 and 513.
TEST(SnesLayout, CopierHeaderByLength) {
    EXPECT_FALSE(HasCopierHeader(0));
    EXPECT_TRUE(HasCopierHeader(512));
    EXPECT_FALSE(HasCopierHeader(1024));
    EXPECT_TRUE(HasCopierHeader(1 * MiB + 512));
    EXPECT_FALSE(HasCopierHeader(1 * MiB + 511));
    EXPECT_FALSE(HasCopierHeader(1 * MiB + 513));
}

// Used in both directions. An empty rom means the bus address reaches no ROM; in the ROM to bus
// table a bus of 0 means the offset has no address.
struct BusCase {
    SnesMapping mapping;
    std::uint32_t bus;
    std::optional<std::uint32_t> rom;
};

TEST(SnesAddress, BusToRomAtBankEdges) {
    const auto Lo = SnesMapping::LoRom;
    const auto Hi = SnesMapping::HiRom;
    const auto Ex = SnesMapping::ExHiRom;
    const std::optional<std::uint32_t> none;
    // LoROM takes 32 KiB from the upper half of a bank: 0x018000 is bank 1, so 1 * 0x8000 + 0 =
    // 0x008000. HiROM keeps the low 22 bits, so 0xC01802 gives 0x001802. ExHiROM does the same but
    // adds 0x400000 when the top bit is clear: 0x00FFFC gives 0x40FFFC. Banks 7E and 7F are work
    // RAM and give nothing, though LoROM does reach ROM through FE and FF.
    const BusCase cases[] = {
        {Lo, 0x008000, 0x000000},
        {Lo, 0x00FFFF, 0x007FFF},
        {Lo, 0x007FFF, none},
        {Lo, 0x018000, 0x008000},
        {Lo, 0x3FFFFF, 0x1FFFFF},
        {Lo, 0x7DFFFF, 0x3EFFFF},
        {Lo, 0x7E8000, none},
        {Lo, 0x7FFFFF, none},
        {Lo, 0x808000, 0x000000},
        {Lo, 0x80FFFF, 0x007FFF},
        {Lo, 0xFE8000, 0x3F0000},
        {Lo, 0xFFFFFF, 0x3FFFFF},
        {Lo, 0xC00000, none},
        {Lo, 0x1000000, none},

        {Hi, 0x000000, none},
        {Hi, 0x007FFF, none},
        {Hi, 0x008000, 0x008000},
        {Hi, 0x00FFFF, 0x00FFFF},
        {Hi, 0x3F8000, 0x3F8000},
        {Hi, 0x400000, 0x000000},
        {Hi, 0x407FFF, 0x007FFF},
        {Hi, 0x7DFFFF, 0x3DFFFF},
        {Hi, 0x7E0000, none},
        {Hi, 0x7FFFFF, none},
        {Hi, 0x807FFF, none},
        {Hi, 0x808000, 0x008000},
        {Hi, 0xBFFFFF, 0x3FFFFF},
        {Hi, 0xC00000, 0x000000},
        {Hi, 0xC01802, 0x001802},
        {Hi, 0xFFFFFF, 0x3FFFFF},

        {Ex, 0xC00000, 0x000000},
        {Ex, 0xFFFFFF, 0x3FFFFF},
        {Ex, 0x400000, 0x400000},
        {Ex, 0x7DFFFF, 0x7DFFFF},
        {Ex, 0x7E0000, none},
        {Ex, 0x008000, 0x408000},
        {Ex, 0x00FFFC, 0x40FFFC},
        {Ex, 0x3FFFFF, 0x7FFFFF},
        {Ex, 0x007FFF, none},
        {Ex, 0x808000, 0x008000},
        {Ex, 0xBF7FFF, none},

        {SnesMapping::Unknown, 0x808000, none},
    };
    for (const BusCase& c : cases) {
        EXPECT_EQ(SnesBusToRom(c.mapping, c.bus), c.rom)
            << SnesMappingName(c.mapping) << " " << std::hex << c.bus;
    }
}

TEST(SnesAddress, RomToBusIsCanonical) {
    const auto Lo = SnesMapping::LoRom;
    const auto Hi = SnesMapping::HiRom;
    const auto Ex = SnesMapping::ExHiRom;
    const std::optional<std::uint32_t> none;
    // Of the mirrors of a byte, one is expected: banks from 80 up for LoROM, from C0 up for HiROM.
    // ExHiROM's second half starts at bank 40, but offsets from 0x7E0000 would land in work RAM,
    // so they go through banks 3E and 3F, where the upper halves alone reach ROM: 0x7E8000 becomes
    // 0x3E8000 and 0x7E7FFF has no address.
    const BusCase cases[] = {
        {Lo, 0x808000, 0x000000}, {Lo, 0x80FFFF, 0x007FFF}, {Lo, 0x818000, 0x008000},
        {Lo, 0xFFFFFF, 0x3FFFFF}, {Lo, 0, 0x400000},

        {Hi, 0xC00000, 0x000000}, {Hi, 0xC0FFFF, 0x00FFFF}, {Hi, 0xC10000, 0x010000},
        {Hi, 0xFFFFFF, 0x3FFFFF}, {Hi, 0, 0x400000},

        {Ex, 0xC00000, 0x000000}, {Ex, 0xFFFFFF, 0x3FFFFF}, {Ex, 0x400000, 0x400000},
        {Ex, 0x7DFFFF, 0x7DFFFF}, {Ex, 0, 0x7E0000},        {Ex, 0, 0x7E7FFF},
        {Ex, 0x3E8000, 0x7E8000}, {Ex, 0x3FFFFF, 0x7FFFFF}, {Ex, 0, 0x800000},
    };
    for (const BusCase& c : cases) {
        const auto bus = SnesRomToBus(c.mapping, *c.rom);
        // The marker 0 is turned into an empty optional first, because an optional holding 0 would
        // not equal an empty one.
        EXPECT_EQ(bus, c.bus == 0 ? std::optional<std::uint32_t>() : c.bus)
            << SnesMappingName(c.mapping) << " " << std::hex << *c.rom;
    }
    EXPECT_EQ(SnesRomToBus(SnesMapping::Unknown, 0), none);
}

// Every bus address that reaches ROM comes back from its offset as an address that reaches
// the same byte, and every reachable offset has a canonical address.
TEST(SnesAddress, BothWaysAgree) {
    for (SnesMapping m : {SnesMapping::LoRom, SnesMapping::HiRom, SnesMapping::ExHiRom}) {
        for (std::uint32_t bank = 0; bank < 0x100; ++bank) {
            // Both edges of each half bank, plus one address inside each half.
            for (std::uint32_t addr : {0x0000u, 0x1802u, 0x7FFFu, 0x8000u, 0x9802u, 0xFFFFu}) {
                const std::uint32_t bus = bank << 16 | addr;
                const auto rom = SnesBusToRom(m, bus);
                if (!rom) {
                    continue;
                }
                const auto back = SnesRomToBus(m, *rom);
                ASSERT_TRUE(back.has_value()) << SnesMappingName(m) << " " << std::hex << bus;
                // Compares ROM offsets, not bus addresses, since mirrors come back changed: HiROM
                // 0x008000 gives offset 0x008000, which returns as 0xC08000 and still reaches
                // 0x008000.
                EXPECT_EQ(SnesBusToRom(m, *back), rom)
                    << SnesMappingName(m) << " " << std::hex << bus;
            }
        }
        // The step is one short of 0x4000, so the offsets drift through the banks instead of
        // hitting the same place in each. Offsets without an address, such as LoROM's from
        // 0x400000, are passed over.
        for (std::uint32_t rom = 0; rom < 0x800000; rom += 0x3FFF) {
            const auto bus = SnesRomToBus(m, rom);
            if (bus) {
                EXPECT_EQ(SnesBusToRom(m, *bus), rom)
                    << SnesMappingName(m) << " " << std::hex << rom;
            }
        }
    }
}

// Each text as the command line (banked only) and the Go to box (banked or long) read it.
TEST(SnesAddress, ParsedAsTyped) {
    const std::optional<std::uint32_t> none;
    struct Case {
        const char* text;
        std::optional<std::uint32_t> banked;
        std::optional<std::uint32_t> longForm;
    } cases[] = {
        {"80:9802", 0x809802, 0x809802},
        {"$C0:1802", 0xC01802, 0xC01802},
        {"0x80:8000", 0x808000, 0x808000},
        {"0X7e:ffff", 0x7EFFFF, 0x7EFFFF},
        {"0:8000", 0x008000, 0x008000},
        {"c0:0", 0xC00000, 0xC00000},
        {"FF:FFFF", 0xFFFFFF, 0xFFFFFF},
        // A long address needs all six digits; fewer could be a file offset.
        {"C08000", none, 0xC08000},
        {"$c08000", none, 0xC08000},
        {"0x008000", none, 0x008000},
        {"8000", none, none},
        {"0C08000", none, none},
        // Too many digits, a missing part, other characters, doubled prefixes.
        {"180:8000", none, none},
        {"80:12345", none, none},
        {"80:", none, none},
        {":8000", none, none},
        {"80:80:00", none, none},
        {"80 :8000", none, none},
        {" 80:8000", none, none},
        {"$$80:8000", none, none},
        {"$0x80:8000", none, none},
        {"-1:8000", none, none},
        {"G0:8000", none, none},
        {"$", none, none},
        {"", none, none},
    };
    // The two results differ just for six digits without a colon. Parsing does not ask whether ROM
    // is there: c0:0 is accepted although LoROM has none at 0xC00000.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSnesBusAddress(c.text), c.banked) << '"' << c.text << '"';
        EXPECT_EQ(ParseSnesLongAddress(c.text), c.longForm) << '"' << c.text << '"';
    }
}

// The sum as the console's mirroring shows a ROM: the image laid out to the next power of
// two, the part past the largest power of two below its size repeated over and over.
std::uint16_t MirroredSum(Bytes rom, std::uint32_t header) {
    // The image is taken by value, so these writes stay in the copy. Any matching pair adds up to
    // the same as FF FF 00 00: for 0x1234 and 0xEDCB, 0x12 + 0xED and 0x34 + 0xCB are 0xFF each,
    // 0x1FE together.
    rom[header + kSnesComplementField] = 0xFF;
    rom[header + kSnesComplementField + 1] = 0xFF;
    rom[header + kSnesChecksumField] = 0x00;
    rom[header + kSnesChecksumField + 1] = 0x00;
    std::size_t base = 1;
    while (base * 2 <= rom.size()) {
        base *= 2;
    }
    Bytes laid(rom.begin(), rom.begin() + static_cast<std::ptrdiff_t>(base));
    if (base < rom.size()) {
        const std::size_t rest = rom.size() - base;
        // For 3 MiB, base is 2 MiB and the last 1 MiB is laid twice, making 4 MiB. The rest need
        // not divide base: for 0x38000 bytes, 0x18000 are laid once and their first 0x8000 again.
        for (std::size_t i = 0; i < base; ++i) {
            laid.push_back(rom[base + i % rest]);
        }
    }
    unsigned sum = 0;
    for (std::uint8_t b : laid) {
        sum += b;
    }
    // The checksum is the low 16 bits. The largest image here is laid out to 8 MiB, whose sum
    // still fits 32 bits.
    return static_cast<std::uint16_t>(sum);
}

TEST(SnesChecksum, KnownValue) {
    // Nothing but the four checksum bytes, read as FF FF 00 00.
    Bytes rom(32 * KiB, 0);
    // 0xFF + 0xFF = 0x1FE; the 0x10 set next raises it to 0x20E.
    EXPECT_EQ(SnesChecksum(rom.data(), 32 * KiB, 0x7FC0), 0x01FE);
    rom[0] = 0x10;
    rom[0x7FDC] = 0xAB; // stored values do not count
    rom[0x7FDF] = 0xCD;
    EXPECT_EQ(SnesChecksum(rom.data(), 32 * KiB, 0x7FC0), 0x020E);
}

TEST(SnesChecksum, PowerOfTwoAndOddSizes) {
    struct Case {
        std::uint32_t size;
        std::uint32_t header;
    } cases[] = {
        {32 * KiB, 0x7FC0},   {1 * MiB, 0x7FC0},      {4 * MiB, 0xFFC0},      {3 * MiB, 0xFFC0},
        {1536 * KiB, 0x7FC0}, {2560 * KiB, 0xFFC0},   {5 * MiB, 0x40FFC0},    {6 * MiB, 0x40FFC0},
        {0x38000, 0x7FC0},    {32 * KiB + 1, 0x7FC0}, {64 * KiB - 1, 0xFFBF},
    };
    // The size doubles as the seed. The odd sizes leave a rest that is a single byte or does not
    // divide base, where the repeating is easiest to get wrong.
    for (const Case& c : cases) {
        const Bytes rom = Random(c.size, c.size);
        EXPECT_EQ(SnesChecksum(rom.data(), c.size, c.header), MirroredSum(rom, c.header))
            << std::hex << c.size;
    }
}

TEST(SnesChecksum, WrittenChecksumVerifies) {
    Bytes rom = Random(3 * MiB, 3);
    WriteSnesChecksum(rom.data(), 3 * MiB, 0xFFC0);
    // Apart from the checksum bytes the image is random, so reading a header must not depend on a
    // plausible title.
    const auto header = ReadInternalHeader(rom.data(), 3 * MiB, SnesMapping::HiRom);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->checksum, MirroredSum(rom, 0xFFC0));
    EXPECT_EQ(header->complement, header->checksum ^ 0xFFFF);
    // Writing it changed nothing that counts.
    EXPECT_EQ(SnesChecksum(rom.data(), 3 * MiB, 0xFFC0), header->checksum);
}

} // namespace
