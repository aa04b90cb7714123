// tintara-cli run as a process on files made here: what it prints, how it exits, and that
// it changes no file when it fails.
#include "core/bookmarks/bookmark_file.h"
#include "core/bps_patch.h"
#include "core/colour_ops.h"
#include "core/colour_search.h"
#include "core/compress/compression.h"
#include "core/crc32.h"
#include "core/ips_patch.h"
#include "core/palette_file.h"
#include "core/palette_search.h"
#include "core/rom_image.h"
#include "core/save_journal.h"
#include "core/snes_layout.h"
#include "core/tile_format.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#ifndef TINTARA_CLI_PATH
#error "TINTARA_CLI_PATH must name the tintara-cli program"
#endif

namespace {

using test_files::Bytes;
using test_files::CTempDir;

constexpr std::uint32_t KiB = 1024;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string AsText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

class CliTest : public testing::Test {
public:
    void SetUp() override {
        // A LoROM image with a good header, one with a stale checksum, one behind a copier
        // header, a HiROM one, and one with no header at all.
        m_lorom = test_files::MakeTestRom(32 * KiB, SnesMapping::LoRom, {"CLI TEST"});
        Put("lorom.sfc", m_lorom);
        test_files::TestHeader stale;
        stale.fixChecksum = false;
        Put("stale.sfc", test_files::MakeTestRom(32 * KiB, SnesMapping::LoRom, stale));
        Put("copier.smc", test_files::WithCopierHeader(m_lorom));
        m_hirom = test_files::MakeTestRom(64 * KiB, SnesMapping::HiRom, {"HIGH", 0x31}, 2);
        Put("hirom.sfc", m_hirom);
        // The colour search's worked example: 1F 00 1F 80 00 1F 00 00.
        Put("small.bin", {0x1F, 0x00, 0x1F, 0x80, 0x00, 0x1F, 0x00, 0x00});
        // Bookmarks that cannot be kept beside a ROM go to the user's data folder: one of
        // the test's own, not the user's.
        SetEnvironment("XDG_DATA_HOME", test_files::Utf8(m_data.Dir()));
    }

    std::string PathOf(const std::string& name) const { return m_temp.PathOf(name); }
    std::string Put(const std::string& name, const Bytes& bytes) { return m_temp.Put(name, bytes); }
    Bytes Get(const std::string& name) const { return CTempDir::Get(PathOf(name)); }

    // Runs the program in the temporary folder, so that arguments can name its files;
    // standard output and error go to files outside it.
    Result Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {TINTARA_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = m_output.PathOf("out.txt");
        const std::string err = m_output.PathOf("err.txt");
        const ProgramRun run = RunProgram(argv, test_files::Utf8(m_temp.Dir()), out, err);
        Result result;
        EXPECT_TRUE(run.started) << "cannot start " << TINTARA_CLI_PATH;
        if (!run.started) {
            return result;
        }
        EXPECT_TRUE(run.exited) << "ended by a signal";
        result.status = run.exited ? run.status : -1;
        result.out = AsText(CTempDir::Get(out));
        result.err = AsText(CTempDir::Get(err));
        return result;
    }

protected:
    CTempDir m_temp;
    CTempDir m_output;
    CTempDir m_data;
    Bytes m_lorom;
    Bytes m_hirom;
};

struct OutputCase {
    std::vector<std::string> args;
    std::string out;
};

// Runs each case and compares what it printed, expecting success and silence on stderr.
void ExpectOutputs(CliTest& t, const std::vector<OutputCase>& cases) {
    for (const OutputCase& c : cases) {
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        const Result r = t.Run(c.args);
        EXPECT_EQ(r.status, 0) << line << r.err;
        EXPECT_EQ(r.out, c.out) << line;
        EXPECT_EQ(r.err, "") << line;
    }
}

TEST_F(CliTest, FindPrintsThePanesRows) {
    ExpectOutputs(
        *this,
        {
            {{"find", "small.bin", "31", "0", "0"},
             "000000: 001F\n000002: 801F\n000005: 001F\n3 matches\n"},
            {{"find", "small.bin", "248", "0", "0", "--autoconvert"},
             "000000: 001F\n000002: 801F\n000005: 001F\n3 matches\n"},
            {{"find", "small.bin", "255", "7", "0", "--autoconvert"},
             "000000: 001F\n000002: 801F\n000005: 001F\n3 matches\n"},
            {{"find", "small.bin", "31", "0", "0", "--limit", "8", "--index", "1"},
             "000002: 801F\n1 matches\n"},
            {{"find", "--limit=8", "--index=0", "small.bin", "31", "0", "0"},
             "000000: 001F\n1 matches\n"},
            {{"find", "small.bin", "31", "0", "0", "--limit", "16", "--index", "16"},
             "0 matches\n"},
            {{"find", "small.bin", "31", "0", "0", "--limit", "8", "--index", "-1"}, "0 matches\n"},
            // Black: overlapping words, the last one ending on the last byte.
            {{"find", "small.bin", "0", "0", "0"}, "000006: 0000\n1 matches\n"},
            // Red 1024 keeps its low eight bits: red 0.
            {{"find", "small.bin", "1024", "0", "0"}, "000006: 0000\n1 matches\n"},
            // -8 / 8 truncates toward zero to -1, whose low eight bits make red 31 and
            // green 7: not in the image.
            {{"find", "small.bin", "-8", "0", "0", "--autoconvert"}, "0 matches\n"},
            {{"find", "small.bin", "-2147483648", "2147483647", "0"}, "0 matches\n"},
        });
}

TEST_F(CliTest, FindAgreesWithTheSearchOnAWholeImage) {
    const Bytes image = test_files::RandomBytes(256 * KiB, 42);
    Put("random.bin", image);
    SearchQuery q;
    q.red = 3;
    q.green = 1;
    std::string expected;
    const auto hits = FindMatches(image.data(), static_cast<std::uint32_t>(image.size()), q);
    ASSERT_GT(hits.size(), 0u);
    for (const SearchHit& h : hits) {
        expected += FormatHitRow(h) + "\n";
    }
    expected += FormatMatchCount(hits.size()) + "\n";
    ExpectOutputs(*this, {{{"find", "random.bin", "3", "1", "0"}, expected}});
}

// The line show prints for the word at offset of file, as the format gives it.
std::string ShowLine(const Bytes& file, std::uint32_t offset) {
    const auto w = static_cast<unsigned>(file[offset] | file[offset + 1] << 8);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%06X: %04X %u %u %u %u\n", offset, w, w & 0x1F, (w >> 5) & 0x1F,
                  (w >> 10) & 0x1F, w >> 15);
    return buf;
}

TEST_F(CliTest, ShowPrintsWords) {
    Bytes words(64, 0);
    words[0x10] = 0x1F;
    words[0x11] = 0x80; // 801F: red, top bit set
    words[0x12] = 0xE0;
    words[0x13] = 0x03; // 03E0: green
    Put("words.bin", words);
    const Bytes copier = Get("copier.smc");
    ExpectOutputs(
        *this,
        {
            {{"show", "words.bin", "10"}, "000010: 801F 31 0 0 1\n"},
            {{"show", "words.bin", "0x10", "2"}, "000010: 801F 31 0 0 1\n000012: 03E0 0 31 0 0\n"},
            {{"show", "words.bin", "$11"}, "000011: E080 0 4 24 1\n"},
            {{"show", "words.bin", "3E", "1"}, "00003E: 0000 0 0 0 0\n"},
            {{"show", "lorom.sfc", "80:9802"}, ShowLine(m_lorom, 0x1802)},
            {{"show", "lorom.sfc", "$00:8000", "2"}, ShowLine(m_lorom, 0) + ShowLine(m_lorom, 2)},
            {{"show", "lorom.sfc", "0x80:FFFE"}, ShowLine(m_lorom, 0x7FFE)},
            // Bus addresses skip the copier header; file offsets do not.
            {{"show", "copier.smc", "80:8000"}, ShowLine(copier, 0x200)},
            {{"show", "copier.smc", "1802"}, ShowLine(copier, 0x1802)},
            {{"show", "copier.smc", "80:8000", "--no-header", "--layout", "lorom"},
             ShowLine(copier, 0)},
            {{"show", "hirom.sfc", "C0:1802"}, ShowLine(m_hirom, 0x1802)},
            {{"show", "hirom.sfc", "00:FFFE"}, ShowLine(m_hirom, 0xFFFE)},
            {{"show", "hirom.sfc", "80:8000", "--layout", "lorom"}, ShowLine(m_hirom, 0)},
        });
}

TEST_F(CliTest, SetWritesWordsInPlace) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t at; // file offset of the first word
        Bytes bytes;      // what must stand there afterwards
    } cases[] = {
        {{"set", "lorom.sfc", "1802", "801F"}, 0x1802, {0x1F, 0x80}},
        {{"set", "lorom.sfc", "$1803", "7fff", "0x03E0"}, 0x1803, {0xFF, 0x7F, 0xE0, 0x03}},
        {{"set", "lorom.sfc", "80:FFFE", "1234"}, 0x7FFE, {0x34, 0x12}},
        {{"set", "copier.smc", "80:8000", "ABCD"}, 0x200, {0xCD, 0xAB}},
    };
    for (const Case& c : cases) {
        const std::string& name = c.args[1];
        Bytes expected = Get(name);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.at);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[2] << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(Get(name) == expected) << c.args[2];
    }
}

// The CRC-32 as ROM lists print it, worked out here bit by bit.
std::string Crc(const Bytes& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        c ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08X", ~c);
    return text;
}

TEST_F(CliTest, InfoAndChecksum) {
    const auto checksum = [](const Bytes& rom, std::uint32_t header) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X",
                      SnesChecksum(rom.data(), static_cast<std::uint32_t>(rom.size()), header));
        return std::string(buf);
    };
    const Bytes stale = Get("stale.sfc");
    const std::string sum = checksum(m_lorom, 0x7FC0);
    const std::string staleSum = checksum(stale, 0x7FC0);
    const Bytes plain = test_files::RandomBytes(4 * KiB, 5);
    Put("plain.bin", plain);
    const Bytes copier = Get("copier.smc");
    const std::string loromCrc = "crc32: " + Crc(m_lorom) + "\n";
    const std::string copierCrc =
        "crc32: " + Crc(copier) + "\ncrc32 without header: " + Crc(m_lorom) + "\n";
    ExpectOutputs(
        *this,
        {
            {{"info", "lorom.sfc"},
             "header: no\nlayout: LoROM\ntitle: CLI TEST\nchecksum: " + sum + " stored " + sum +
                 " ok\n" + loromCrc},
            {{"info", "copier.smc"},
             "header: yes\nlayout: LoROM\ntitle: CLI TEST\nchecksum: " + sum + " stored " + sum +
                 " ok\n" + copierCrc},
            {{"info", "stale.sfc"},
             "header: no\nlayout: LoROM\ntitle: TEST GAME\nchecksum: " + staleSum +
                 " stored 3412 bad\ncrc32: " + Crc(stale) + "\n"},
            {{"info", "hirom.sfc"},
             "header: no\nlayout: HiROM\ntitle: HIGH\nchecksum: " + checksum(m_hirom, 0xFFC0) +
                 " stored " + checksum(m_hirom, 0xFFC0) + " ok\ncrc32: " + Crc(m_hirom) + "\n"},
            {{"info", "plain.bin"}, "header: no\nlayout: unknown\ncrc32: " + Crc(plain) + "\n"},
            {{"info", "copier.smc", "--no-header"},
             "header: no\nlayout: unknown\ncrc32: " + Crc(copier) + "\n"},
            {{"checksum", "lorom.sfc"}, sum + "\n"},
            {{"checksum", "copier.smc"}, sum + "\n"},
            {{"checksum", "stale.sfc"}, staleSum + "\n"},
        });
}

TEST_F(CliTest, ChecksumFixWritesTheHeader) {
    Bytes expected = Get("stale.sfc");
    WriteSnesChecksum(expected.data(), static_cast<std::uint32_t>(expected.size()), 0x7FC0);
    const Result fixed = Run({"checksum", "stale.sfc", "--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_TRUE(Get("stale.sfc") == expected);
    const Result info = Run({"info", "stale.sfc"});
    EXPECT_NE(info.out.find(" ok\n"), std::string::npos) << info.out;

    // Already right: the file is left as it is.
    const auto lorom = test_files::PathFromUtf8(PathOf("lorom.sfc"));
    const auto before = std::filesystem::last_write_time(lorom);
    const Result again = Run({"checksum", "--fix", "lorom.sfc"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Get("lorom.sfc") == m_lorom);
    EXPECT_TRUE(std::filesystem::last_write_time(lorom) == before);
}

TEST_F(CliTest, IpsRoundTrip) {
    Bytes edited = m_lorom;
    std::fill(edited.begin() + 0x1000, edited.begin() + 0x1400, 0xEA);
    edited[0x1802] ^= 0xFF;
    edited.resize(48 * KiB, 0x00); // a longer edited file
    Put("edited.sfc", edited);
    Bytes expectedPatch;
    std::string error;
    ASSERT_TRUE(CreateIpsPatch(m_lorom.data(), m_lorom.size(), edited.data(), edited.size(),
                               expectedPatch, error));

    const Result made = Run({"ips", "lorom.sfc", "edited.sfc", "game.ips"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out + made.err, "");
    EXPECT_TRUE(Get("game.ips") == expectedPatch);

    const Result applied = Run({"apply-ips", "lorom.sfc", "game.ips", "patched.sfc"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out + applied.err, "");
    EXPECT_TRUE(Get("patched.sfc") == edited);
    EXPECT_TRUE(Get("lorom.sfc") == m_lorom);

    // Applied onto the image itself, through its own name.
    const Result inPlace = Run({"apply-ips", "lorom.sfc", "game.ips", "lorom.sfc"});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_TRUE(Get("lorom.sfc") == edited);
}

TEST_F(CliTest, BpsMadeAndApplied) {
    Bytes edited = m_lorom;
    std::fill(edited.begin() + 0x1000, edited.begin() + 0x1400, 0xEA);
    edited[0x1802] ^= 0xFF;
    edited.insert(edited.begin() + 0x2000, 300, 0x42); // a longer edited file, moved along
    Put("edited.sfc", edited);
    Bytes expectedPatch;
    std::string error;
    ASSERT_TRUE(CreateBpsPatch(m_lorom.data(), m_lorom.size(), edited.data(), edited.size(),
                               expectedPatch, error));

    const Result made = Run({"bps", "lorom.sfc", "edited.sfc", "game.bps"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out + made.err, "");
    EXPECT_TRUE(Get("game.bps") == expectedPatch);

    const Result applied = Run({"apply-patch", "lorom.sfc", "game.bps", "patched.sfc"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out + applied.err, "");
    EXPECT_TRUE(Get("patched.sfc") == edited);
    EXPECT_TRUE(Get("lorom.sfc") == m_lorom);

    // Behind a copier header: applied after it, the header kept, and said.
    const Result headered = Run({"apply-patch", "copier.smc", "game.bps", "patched.smc"});
    EXPECT_EQ(headered.status, 0) << headered.err;
    EXPECT_EQ(headered.out, "");
    EXPECT_EQ(headered.err, "tintara-cli: game.bps: the ROM has a 512-byte copier header the patch "
                            "was not made for: the patch was applied after it, and the header "
                            "kept\n");
    EXPECT_TRUE(Get("patched.smc") == test_files::WithCopierHeader(edited));

    // Onto the image itself, through its own name.
    const Result inPlace = Run({"apply-patch", "lorom.sfc", "game.bps", "lorom.sfc"});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_TRUE(Get("lorom.sfc") == edited);
}

// A ROM of the right size whose CRC-32 differs is refused, with both values; asked to, the
// patch applies anyway and says so.
TEST_F(CliTest, ApplyPatchChecksumRefusedUnlessIgnored) {
    Bytes edited = m_lorom;
    edited[0x100] ^= 1;
    Put("edited.sfc", edited);
    ASSERT_EQ(Run({"bps", "lorom.sfc", "edited.sfc", "game.bps"}).status, 0);
    const Bytes stale = Get("stale.sfc");

    const auto before = m_temp.Snapshot();
    const Result refused = Run({"apply-patch", "stale.sfc", "game.bps", "out.sfc"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tintara-cli: game.bps: the ROM is not the one the patch was made for: "
                           "its CRC-32 is " +
                               Crc(stale) + ", the patch records " + Crc(m_lorom) +
                               " (--ignore-checksum applies it anyway)\n");
    EXPECT_TRUE(m_temp.Snapshot() == before);

    const Result forced =
        Run({"apply-patch", "stale.sfc", "game.bps", "out.sfc", "--ignore-checksum"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find("the ROM's CRC-32 is " + Crc(stale) + ", not the " + Crc(m_lorom) +
                              " the patch was made for: applied anyway"),
              std::string::npos)
        << forced.err;
    Bytes expected = stale;
    expected[0x100] = edited[0x100];
    EXPECT_TRUE(Get("out.sfc") == expected);
}

// apply-patch takes IPS patches too, told by their first bytes; --headered applies one after
// a copier header.
TEST_F(CliTest, ApplyPatchTakesIps) {
    Bytes edited = m_lorom;
    edited[0x1802] ^= 0xFF;
    Put("edited.sfc", edited);
    ASSERT_EQ(Run({"ips", "lorom.sfc", "edited.sfc", "game.ips"}).status, 0);

    const Result plain = Run({"apply-patch", "lorom.sfc", "game.ips", "out.sfc"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out + plain.err, "");
    EXPECT_TRUE(Get("out.sfc") == edited);

    const Result headered = Run({"apply-patch", "--headered", "copier.smc", "game.ips", "out.smc"});
    EXPECT_EQ(headered.status, 0) << headered.err;
    EXPECT_EQ(headered.out + headered.err, "");
    EXPECT_TRUE(Get("out.smc") == test_files::WithCopierHeader(edited));
}

// Leaves path with the journal of a save that was killed after its first range: the bytes
// from 0x4000 on were being set to 0xEE.
void CrashASave(const std::string& path) {
    const std::optional<int> status = RunInChild([&] {
        SetSaveStepHook([](SaveStep step, std::size_t) {
            if (step == SaveStep::RangeWritten) {
                EndAtOnce(42);
            }
            return 0;
        });
        RomImage image;
        if (!image.Load(path)) {
            return 1;
        }
        for (std::uint32_t at = 0x4000; at < 0x4100; at += 2) {
            image.WriteWord(at, 0xEEEE);
        }
        image.WriteWord(0x6000, 0xEEEE); // a second range, not written
        image.SaveInPlace();
        return 0;
    });
    ASSERT_EQ(status, 42);
    ASSERT_TRUE(std::filesystem::exists(SaveJournalPath(path)));
}

// Every command that opens a ROM first finishes its interrupted save and says so once.
TEST_F(CliTest, InterruptedSavesAreCompletedBeforeAnyCommand) {
    if (!RunInChild([] { return 0; })) {
        GTEST_SKIP() << "crashing a save half-way takes a forked copy of the test, which Windows "
                        "cannot make";
    }
    Put("pal.gpl",
        Bytes(std::begin("GIMP Palette\n255 0 0\n"), std::end("GIMP Palette\n255 0 0\n") - 1));
    Put("empty.ips", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'});
    const std::vector<std::vector<std::string>> commands = {
        {"info", "rom.sfc"},
        {"show", "rom.sfc", "0"},
        {"find", "rom.sfc", "0", "0", "0"},
        {"find-palette", "rom.sfc", "0000"},
        {"set", "rom.sfc", "0", "0000"},
        {"checksum", "rom.sfc"},
        {"checksum", "rom.sfc", "--fix"},
        {"export", "rom.sfc", "0", "1", "out.gpl"},
        {"import", "rom.sfc", "0", "pal.gpl"},
        {"adjust", "rom.sfc", "0", "2", "--hue", "10"},
        {"gradient", "rom.sfc", "0", "4"},
        {"render", "rom.sfc", "0", "1", "out.png", "--palette", "0"},
        {"ips", "rom.sfc", "lorom.sfc", "out.ips"},
        {"ips", "lorom.sfc", "rom.sfc", "out.ips"},
        {"apply-ips", "rom.sfc", "empty.ips", "out.sfc"},
        {"bps", "rom.sfc", "lorom.sfc", "out.bps"},
        {"bps", "lorom.sfc", "rom.sfc", "out.bps"},
        {"apply-patch", "rom.sfc", "empty.ips", "out.sfc"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const std::string path = Put("rom.sfc", m_lorom);
        CrashASave(path);
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "tintara-cli: the last save of rom.sfc was interrupted; it has now been "
                         "completed\n");
        EXPECT_FALSE(std::filesystem::exists(SaveJournalPath(path)));
        const Bytes now = Get("rom.sfc");
        ASSERT_EQ(now.size(), m_lorom.size());
        EXPECT_TRUE(std::all_of(now.begin() + 0x4000, now.begin() + 0x4100,
                                [](std::uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(now[0x6000], 0xEE);
    }
    // Once finished, nothing more is said.
    const Result again = Run({"info", "rom.sfc"});
    EXPECT_EQ(again.err, "");
}

// Something at a ROM's journal name that is not a journal of this user's own (here a folder)
// is left alone and said once per command that meets it: reading goes on, and a save goes
// through without a journal.
TEST_F(CliTest, AForeignThingAtTheJournalNameIsNamedAndBlocksNothing) {
    const std::string path = Put("rom.sfc", m_lorom);
    const std::string journal = SaveJournalPath(path);
    ASSERT_TRUE(std::filesystem::create_directory(test_files::PathFromUtf8(journal)));
    const std::string found = "tintara-cli: " + journal +
                              " is not a journal of this user's own (it is a folder): it was left "
                              "alone\n";
    const Result info = Run({"info", "rom.sfc"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out, "");
    EXPECT_EQ(info.err, found);

    const Result set = Run({"set", "rom.sfc", "1802", "7FFF"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, found + "tintara-cli: " + journal +
                           " is not a journal of this user's own (it is a folder): it was left "
                           "alone, and the file saved without a journal\n");
    const Bytes now = Get("rom.sfc");
    EXPECT_EQ(now[0x1802], 0xFF);
    EXPECT_EQ(now[0x1803], 0x7F);
    EXPECT_TRUE(std::filesystem::is_directory(test_files::PathFromUtf8(journal)));
}

// A file the user may not write is not replaced by any command that writes OUT; the message
// names it and says why, and it keeps its bytes.
TEST_F(CliTest, AReadOnlyOutIsNotReplaced) {
    Bytes edited = m_lorom;
    edited[0x1802] ^= 0xFF;
    Put("edited.sfc", edited);
    ASSERT_EQ(Run({"ips", "lorom.sfc", "edited.sfc", "game.ips"}).status, 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"ips", "lorom.sfc", "edited.sfc", "out"}, "cannot write out: it is read-only"},
        {{"bps", "lorom.sfc", "edited.sfc", "out"}, "cannot write out: it is read-only"},
        {{"apply-patch", "lorom.sfc", "game.ips", "out"}, "cannot write out: it is read-only"},
        {{"export", "lorom.sfc", "0", "4", "out", "--format", "gpl"},
         "Cannot write out: it is read-only"},
        {{"render", "lorom.sfc", "0", "1", "out", "--palette", "0"},
         "cannot write out: it is read-only"},
    };
    const std::filesystem::path out = test_files::PathFromUtf8(PathOf("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Put("out", {'k', 'e', 'p', 't'});
        std::filesystem::permissions(out,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tintara-cli: " + c.message + "\n");
        EXPECT_EQ(AsText(Get("out")), "kept");
        std::filesystem::permissions(out, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
}

// set and import on a full disk, where their words fall into a hole of a sparse image: exit 1
// with the reason, and not one byte of the file changed. checksum --fix, whose bytes need no
// new block, is still written.
TEST_F(CliTest, AFullDiskChangesNothingAndSaysWhy) {
    const CFullFileSystem disk(PathOf("small"));
    if (!disk.Ok()) {
        GTEST_SKIP() << "no file system can be mounted here";
    }
    Put("pal.gpl",
        Bytes(std::begin("GIMP Palette\n255 0 0\n"), std::end("GIMP Palette\n255 0 0\n") - 1));
    test_files::TestHeader stale;
    stale.fixChecksum = false;
    Bytes staleRom = test_files::MakeTestRom(32 * KiB, SnesMapping::LoRom, stale);
    Put("small/stale.sfc", staleRom);
    Bytes sparse(32 * KiB, 0);
    std::copy_n(m_lorom.begin(), 4096, sparse.begin());
    Put("small/sparse.sfc", Bytes(sparse.begin(), sparse.begin() + 4096));
    std::filesystem::resize_file(PathOf("small/sparse.sfc"), sparse.size());
    disk.Fill();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "small/sparse.sfc", "5000", "1234", "5678"},
          std::vector<std::string>{"import", "small/sparse.sfc", "5000", "pal.gpl"}}) {
        SCOPED_TRACE(args[0]);
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tintara-cli: cannot write small/sparse.sfc: No space left on device\n");
        EXPECT_TRUE(Get("small/sparse.sfc") == sparse);
        EXPECT_FALSE(std::filesystem::exists(SaveJournalPath(PathOf("small/sparse.sfc"))));
    }
    const Result fixed = Run({"checksum", "small/stale.sfc", "--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    WriteSnesChecksum(staleRom.data(), static_cast<std::uint32_t>(staleRom.size()), 0x7FC0);
    EXPECT_TRUE(Get("small/stale.sfc") == staleRom);
}

// A ROM too large is refused before it is read (reading 4 GiB would take seconds and the
// memory with it); IPS sizes are told in decimal.
TEST_F(CliTest, TooLargeFilesAreRefusedUnreadAndIpsSizesAreDecimal) {
    const std::string huge = Put("huge.sfc", {});
    std::filesystem::resize_file(huge, (std::uintmax_t{1} << 32) + 1); // sparse
    Put("empty.ips", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'});
    const std::vector<std::vector<std::string>> commands = {
        {"info", "huge.sfc"},
        {"show", "huge.sfc", "0"},
        {"find", "huge.sfc", "0", "0", "0"},
        {"export", "huge.sfc", "0", "1", "out.gpl"},
        {"set", "huge.sfc", "0", "0000"},
        {"render", "huge.sfc", "0", "1", "out.png", "--palette", "0"},
        {"ips", "lorom.sfc", "huge.sfc", "out.ips"},
        {"apply-ips", "huge.sfc", "empty.ips", "out.sfc"},
        {"bps", "lorom.sfc", "huge.sfc", "out.bps"},
        {"apply-patch", "huge.sfc", "empty.ips", "out.sfc"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("too large for a ROM image (more than 4 GiB)"), std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.gpl")));

    const std::string longer = Put("longer.sfc", {});
    std::filesystem::resize_file(longer, (std::uintmax_t{16} << 20) + 2);
    const std::string shorter = Put("shorter.sfc", {});
    std::filesystem::resize_file(shorter, std::uintmax_t{16} << 20);
    const Result cut = Run({"ips", "longer.sfc", "shorter.sfc", "out.ips"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "tintara-cli: cannot make a patch of shorter.sfc: the edited file is "
                       "shorter, and an IPS patch cannot cut a file to 16777216 bytes\n");
}

TEST_F(CliTest, Help) {
    const Result all = Run({"--help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out.rfind("Usage: tintara-cli COMMAND", 0), 0u) << all.out;
    for (const char* name :
         {"find",   "find-palette", "show",    "set",        "export",   "import",
          "info",   "checksum",     "ips",     "apply-ips",  "bps",      "apply-patch",
          "adjust", "gradient",     "render",  "decompress", "compress", "insert",
          "scan",   "bookmarks",    "bookmark"}) {
        EXPECT_NE(all.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
        const Result one = Run({name, "--help"});
        EXPECT_EQ(one.status, 0) << name;
        EXPECT_EQ(one.out.rfind(std::string("Usage: tintara-cli ") + name + " ", 0), 0u) << one.out;
        EXPECT_EQ(one.err, "");
        EXPECT_EQ(Run({"help", name}).out, one.out) << name;
    }
    EXPECT_EQ(Run({"-h"}).out, all.out);

    const Result none = Run({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, all.out);

    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tintara-cli ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

std::string CrcText(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

// Bookmarks are added, replaced and deleted by address, each change written to the file beside
// the ROM at once; the ROM itself is not touched.
TEST_F(CliTest, BookmarkAddsReplacesAndDeletesByAddress) {
    ExpectOutputs(
        *this,
        {
            {{"bookmark", "lorom.sfc", "80:9400", "16", "Sprite", "palette", "--note",
              " the sheet "},
             "added 001400 16 Sprite palette  # the sheet\n"},
            {{"bookmark", "lorom.sfc", "140C", "2", "Hero shirt"}, "added 00140C 2 Hero shirt\n"},
            {{"bookmark", "lorom.sfc", "1000", "16", "#1  勇者 #2"},
             "added 001000 16 \\#1  勇者 #2\n"},
            {{"bookmark", "lorom.sfc", "140C", "2", "Hero shirt"},
             "unchanged 00140C 2 Hero shirt\n"},
            {{"bookmark", "lorom.sfc", "140C", "4", "Hero shirt"},
             "replaced 00140C 4 Hero shirt\n"},
            {{"bookmarks", "lorom.sfc"},
             "001000 16 \\#1  勇者 #2\n001400 16 Sprite palette  # the sheet\n00140C 4 Hero "
             "shirt\n"},
            {{"bookmark", "lorom.sfc", "$140C", "--delete"}, "deleted 00140C 4 Hero shirt\n"},
            // Behind a copier header, bus addresses skip it and the CRC-32 leaves it out.
            {{"bookmark", "copier.smc", "80:8000", "1", "Start"}, "added 000200 1 Start\n"},
        });
    const std::string crc = CrcText(Crc32(m_lorom.data(), m_lorom.size()));
    EXPECT_EQ(AsText(Get("lorom.sfc.tintara-bookmarks")),
              "# Tintara bookmarks for lorom.sfc, CRC-32 " + crc +
                  "\n001000 16 \\#1  勇者 #2\n001400 16 Sprite palette  # the sheet\n");
    EXPECT_EQ(AsText(Get("copier.smc.tintara-bookmarks")),
              "# Tintara bookmarks for copier.smc, CRC-32 " + crc + "\n000200 1 Start\n");
    EXPECT_TRUE(Get("lorom.sfc") == m_lorom);
    ExpectOutputs(*this, {{{"bookmarks", "hirom.sfc"}, ""}});
}

// find and find-palette end a row with the name of the innermost bookmark holding its offset,
// and only then.
TEST_F(CliTest, FindRowsEndWithTheBookmarkNameHoldingThem) {
    const std::string text = "0 4 Outer\n2 1 Inner #1  # the red with its top bit\n";
    Put("small.bin.tintara-bookmarks", Bytes(text.begin(), text.end()));
    ExpectOutputs(
        *this,
        {
            {{"find", "small.bin", "31", "0", "0"},
             "000000: 001F Outer\n000002: 801F Inner #1\n000005: 001F Outer\n3 matches\n"},
            {{"find", "small.bin", "0", "0", "0"}, "000006: 0000 Outer\n1 matches\n"},
            {{"find-palette", "small.bin", "801F", "1F00"}, "000002: 801F Inner #1\n1 matches\n"},
        });
    // A file that cannot be read is told; the rows come without names.
    std::filesystem::remove(PathOf("small.bin.tintara-bookmarks"));
    std::filesystem::create_directory(PathOf("small.bin.tintara-bookmarks"));
    const Result r = Run({"find", "small.bin", "0", "0", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "000006: 0000\n1 matches\n");
    EXPECT_EQ(r.err,
              "tintara-cli: cannot read the bookmarks file small.bin.tintara-bookmarks: it is "
              "a folder\ntintara-cli: the matches are listed without bookmark names\n");
    const Result edit = Run({"bookmark", "small.bin", "0", "1", "A"});
    EXPECT_EQ(edit.status, 1);
    EXPECT_EQ(edit.out, "");
    EXPECT_EQ(edit.err,
              "tintara-cli: cannot read the bookmarks file small.bin.tintara-bookmarks: it "
              "is a folder\n");
}

// Lines of the file that are no bookmark, a CRC-32 of another ROM and bookmarks past the end are
// told on standard error; a change keeps every line and brings the CRC-32 up to date.
TEST_F(CliTest, BookmarksFileProblemsAreToldAndItsLinesKept) {
    const std::string text = "# Tintara bookmarks for other.sfc, CRC-32 00000001\n"
                             "1400 16 A\n"
                             "not a bookmark\n"
                             "7FFF 16 End\n";
    Put("lorom.sfc.tintara-bookmarks", Bytes(text.begin(), text.end()));
    const std::string crc = CrcText(Crc32(m_lorom.data(), m_lorom.size()));
    const Result list = Run({"bookmarks", "lorom.sfc"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "001400 16 A\n007FFF 16 End\n");
    EXPECT_EQ(
        list.err,
        "tintara-cli: line 3 of lorom.sfc.tintara-bookmarks is not a bookmark; kept as it is\n"
        "tintara-cli: lorom.sfc.tintara-bookmarks was written for a ROM with CRC-32 00000001 "
        "(other.sfc); lorom.sfc has CRC-32 " +
            crc +
            "\n"
            "tintara-cli: the bookmark at 007FFF runs past the end of lorom.sfc (32768 "
            "bytes)\n");
    const Result add = Run({"bookmark", "lorom.sfc", "1000", "1", "B"});
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(AsText(Get("lorom.sfc.tintara-bookmarks")),
              "# Tintara bookmarks for lorom.sfc, CRC-32 " + crc +
                  "\n001000 1 B\n1400 16 A\nnot a bookmark\n7FFF 16 End\n");
    const Result past = Run({"bookmark", "lorom.sfc", "7FFE", "2", "Last"});
    EXPECT_EQ(past.out, "added 007FFE 2 Last\n");
    EXPECT_EQ(
        past.err,
        "tintara-cli: line 4 of lorom.sfc.tintara-bookmarks is not a bookmark; kept as it is\n"
        "tintara-cli: the bookmark at 007FFE runs past the end of lorom.sfc (32768 bytes)\n");
}

TEST_F(CliTest, BookmarkRefusesWrongArgumentsAndChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // its first line
    };
    std::vector<Case> cases = {
        {{"bookmark", "lorom.sfc", "1400"}, 2, "give the COUNT and the NAME, or --delete"},
        {{"bookmark", "lorom.sfc", "1400", "16"}, 2, "give the COUNT and the NAME, or --delete"},
        {{"bookmark", "lorom.sfc", "1400", "0", "A"},
         2,
         "COUNT takes a decimal number of colors 1-256, not '0'"},
        {{"bookmark", "lorom.sfc", "1400", "257", "A"},
         2,
         "COUNT takes a decimal number of colors 1-256, not '257'"},
        {{"bookmark", "lorom.sfc", "1400", "16", " \t"}, 2, "a bookmark needs a name"},
        {{"bookmark", "lorom.sfc", "1400", "16", "A", "--delete"},
         2,
         "--delete takes the ROM and the ADDRESS alone"},
        {{"bookmark", "lorom.sfc", "1400", "--delete", "--note", "x"},
         2,
         "--delete takes the ROM and the ADDRESS alone"},
        {{"bookmark", "lorom.sfc", "14:00", "1", "A"}, 1, "$14:0000 maps to no ROM byte in LoROM"},
        {{"bookmark", "lorom.sfc", "8000", "1", "A"},
         1,
         "offset 008000 is past the end of lorom.sfc (32768 bytes)"},
        {{"bookmark", "lorom.sfc", "1400", "--delete"}, 1, "no bookmark of lorom.sfc is at 001400"},
        {{"bookmarks", "none.sfc"}, 1, "cannot read none.sfc: No such file or directory"},
    };
    if (ArgumentsAreBytes()) {
        cases.push_back(
            {{"bookmark", "lorom.sfc", "1400", "16", "\xFF"}, 2, "names and notes are UTF-8 text"});
    }
    const auto before = m_temp.Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tintara-cli: " + c.err);
    }
    EXPECT_TRUE(m_temp.Snapshot() == before);
}

// Where the ROM's folder takes no new file, the bookmarks go to the user's data folder, keyed
// by the ROM's full path, and are found there from then on.
TEST_F(CliTest, BookmarksGoToTheUserDataFolderWhereTheRomsFolderIsClosed) {
    std::filesystem::create_directory(PathOf("closed"));
    std::filesystem::create_directory(PathOf("other"));
    Put("closed/game.sfc", m_lorom);
    Put("other/game.sfc", m_lorom);
    const CClosedFolder closed(PathOf("closed"));
    if (!closed.Ok()) {
        GTEST_SKIP() << "no folder can be closed to new files here";
    }
    const Result add = Run({"bookmark", "closed/game.sfc", "1400", "16", "Sprites"});
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(add.out, "added 001400 16 Sprites\n");
    const std::filesystem::path folder = m_data.Dir() / "Brackwood" / "Tintara" / "bookmarks";
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    const std::string name = test_files::Utf8(kept[0].filename());
    EXPECT_EQ(name.rfind("game.sfc-", 0), 0u) << name;
    EXPECT_EQ(add.err.rfind("tintara-cli: cannot write the bookmarks file "
                            "closed/game.sfc.tintara-bookmarks (",
                            0),
              0u)
        << add.err;
    EXPECT_TRUE(
        add.err.ends_with("); the bookmarks are kept in " + test_files::Utf8(kept[0]) + "\n"))
        << add.err;
    EXPECT_FALSE(std::filesystem::exists(PathOf("closed/game.sfc.tintara-bookmarks")));
    ExpectOutputs(*this,
                  {{{"bookmark", "closed/game.sfc", "1000", "1", "Fire"}, "added 001000 1 Fire\n"},
                   {{"bookmarks", "closed/game.sfc"}, "001000 1 Fire\n001400 16 Sprites\n"},
                   // Another ROM of the same name has bookmarks of its own.
                   {{"bookmarks", "other/game.sfc"}, ""}});
}

std::string Rows(const std::vector<SearchHit>& hits) {
    std::string text;
    for (const SearchHit& h : hits) {
        text += FormatHitRow(h) + "\n";
    }
    return text + FormatMatchCount(hits.size()) + "\n";
}

std::vector<Bgr555> WordsOf(const Bytes& image, std::uint32_t at, std::size_t count) {
    std::vector<Bgr555> words;
    for (std::size_t k = 0; k < count; ++k) {
        words.push_back(static_cast<Bgr555>(image[at + 2 * k] | image[at + 2 * k + 1] << 8));
    }
    return words;
}

// A ROM with one 16-colour palette at 0x2000 and a near copy of it (every component off by
// at most 2, colour 0 different) at the odd offset 0x3001.
class CliPaletteTest : public CliTest {
public:
    void SetUp() override {
        CliTest::SetUp();
        m_image = Bytes(0x4000, 0xEE);
        for (int k = 0; k < 16; ++k) {
            const auto c = static_cast<Bgr555>(MakeBgr555(
                static_cast<std::uint8_t>(2 * k), 31, static_cast<std::uint8_t>(31 - k), k == 3));
            m_palette.push_back(static_cast<Bgr555>(c & 0x7FFF));
            const auto near =
                k == 0 ? Bgr555{0x1234} : static_cast<Bgr555>(c - (k % 3)); // red a little less
            m_image[0x2000 + 2 * k] = static_cast<std::uint8_t>(c & 0xFF);
            m_image[0x2001 + 2 * k] = static_cast<std::uint8_t>(c >> 8);
            m_image[0x3001 + 2 * k] = static_cast<std::uint8_t>(near & 0xFF);
            m_image[0x3002 + 2 * k] = static_cast<std::uint8_t>(near >> 8);
        }
        Put("pal.sfc", m_image);
        std::string error;
        ASSERT_TRUE(WritePaletteFile(PathOf("pal.gpl"), PaletteFormat::Gimp, m_palette, error));
    }

    std::string Find(const PaletteQuery& q) const {
        std::vector<SearchHit> hits;
        EXPECT_EQ(FindPalette(m_image.data(), static_cast<std::uint32_t>(m_image.size()), q, hits),
                  SearchStatus::Ok);
        return Rows(hits);
    }

protected:
    Bytes m_image;
    std::vector<Bgr555> m_palette;
};

TEST_F(CliPaletteTest, FindPalettePrintsTheRowsOfThePaletteSearch) {
    PaletteQuery exact;
    exact.colours = m_palette;
    PaletteQuery tolerant = exact;
    tolerant.tolerance = 2;
    tolerant.anyFirst = true;
    PaletteQuery aligned = tolerant;
    aligned.align = IndexLimit::Palette16;
    PaletteQuery part;
    part.colours.assign(m_palette.begin() + 4, m_palette.begin() + 7);
    PaletteQuery typed;
    typed.colours = {0x7FFF, 0x001F, 0x03E0};
    // The queries find what they should, so that the rows below mean something.
    ASSERT_EQ(Find(exact).substr(0, 8), "002000: ");
    ASSERT_NE(Find(exact).find("\n1 matches\n"), std::string::npos);
    ASSERT_NE(Find(tolerant).find("003001: "), std::string::npos); // the near copy counts too
    ASSERT_EQ(Find(aligned).find("003001: "), std::string::npos);  // but is not aligned
    std::vector<std::string> wordArgs = {"find-palette", "pal.sfc"};
    for (Bgr555 c : m_palette) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "$%04x", c | 0x8000); // top bits are ignored
        wordArgs.push_back(buf);
    }
    ExpectOutputs(
        *this,
        {
            {wordArgs, Find(exact)},
            {{"find-palette", "pal.sfc", "--file", "pal.gpl"}, Find(exact)},
            {{"find-palette", "pal.sfc", "--file", "pal.gpl", "--tolerance", "2", "--any-first"},
             Find(tolerant)},
            {{"find-palette", "pal.sfc", "--file=pal.gpl", "--tolerance=2", "--any-first",
              "--align=16"},
             Find(aligned)},
            {{"find-palette", "pal.sfc", "--file", "pal.gpl", "--first", "4", "--count", "3"},
             Find(part)},
            {{"find-palette", "pal.sfc", "#FFFFFF,1F", "0x3E0"}, Find(typed)},
        });
}

TEST_F(CliPaletteTest, ExportWritesEachFormat) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        PaletteFormat format;
    } cases[] = {
        {{"export", "pal.sfc", "2000", "16", "a.pal"}, "a.pal", PaletteFormat::JascPal},
        {{"export", "pal.sfc", "2000", "16", "a.gpl"}, "a.gpl", PaletteFormat::Gimp},
        {{"export", "pal.sfc", "2000", "16", "a.act"}, "a.act", PaletteFormat::Act},
        {{"export", "pal.sfc", "2000", "16", "a.bin"}, "a.bin", PaletteFormat::Raw},
        {{"export", "pal.sfc", "2000", "16", "a.txt", "--format", "gpl"},
         "a.txt",
         PaletteFormat::Gimp},
    };
    const std::vector<Bgr555> words = WordsOf(m_image, 0x2000, 16);
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 0) << c.out << r.err;
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_TRUE(Get(c.out) == WritePalette(c.format, words, "a")) << c.out;
    }
}

TEST_F(CliPaletteTest, ImportKeepsTheImagesTopBits) {
    // The image's words at 0x100 carry top bits of their own, which the file cannot hold.
    Bytes expected = m_image;
    for (int k = 0; k < 16; ++k) {
        m_image[0x100 + 2 * k + 1] = static_cast<std::uint8_t>(k % 2 == 0 ? 0x80 : 0x00);
        m_image[0x100 + 2 * k] = 0x00;
        const auto word = static_cast<Bgr555>(m_palette[k] | (k % 2 == 0 ? 0x8000 : 0));
        expected[0x100 + 2 * k] = static_cast<std::uint8_t>(word & 0xFF);
        expected[0x101 + 2 * k] = static_cast<std::uint8_t>(word >> 8);
    }
    Put("pal.sfc", m_image);
    const Result r = Run({"import", "pal.sfc", "100", "pal.gpl"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "16 colors written\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Get("pal.sfc") == expected);

    // Export then import through every writable format gives the same words back.
    for (const char* name : {"b.pal", "b.gpl", "b.act", "b.bin"}) {
        Put("pal.sfc", m_image);
        EXPECT_EQ(Run({"export", "pal.sfc", "2000", "16", name}).status, 0) << name;
        EXPECT_EQ(Run({"import", "pal.sfc", "$80:A000", name, "--layout", "lorom"}).out,
                  "16 colors written\n");
        EXPECT_TRUE(Get("pal.sfc") == m_image) << name;
    }
}

// A file of text is refused as a palette unless --format names the raw format; a palette
// longer than a search takes must be cut with --count.
TEST_F(CliPaletteTest, TextIsRawWordsOnlyWithFormatBinAndLongFilesNeedACount) {
    Put("note.txt", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    const Result refused = Run({"import", "pal.sfc", "100", "note.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Unknown palette format"), std::string::npos) << refused.err;
    EXPECT_TRUE(Get("pal.sfc") == m_image);

    const Result raw = Run({"import", "pal.sfc", "100", "note.txt", "--format", "bin"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.out, "6 colors written\n");
    Bytes expected = m_image;
    const std::string text = "hello world!";
    for (int k = 0; k < 12; k += 2) {
        const auto word = static_cast<Bgr555>((text[k] | text[k + 1] << 8) & 0x7FFF);
        const int msb = m_image[0x101 + k] & 0x80;
        expected[0x100 + k] = static_cast<std::uint8_t>(word & 0xFF);
        expected[0x101 + k] = static_cast<std::uint8_t>((word >> 8) | msb);
    }
    EXPECT_TRUE(Get("pal.sfc") == expected);

    const Result bad = Run({"import", "pal.sfc", "100", "note.txt", "--format", "png"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--format takes pal, gpl, act, bin or riff, not 'png'"),
              std::string::npos)
        << bad.err;

    std::vector<Bgr555> many(448);
    for (std::size_t k = 0; k < many.size(); ++k) {
        many[k] = static_cast<Bgr555>(k * 73 & 0x7FFF);
    }
    std::string gpl = "GIMP Palette\nName: many\n#\n";
    for (Bgr555 c : many) {
        gpl += std::to_string(Bgr555Red(c) << 3 | Bgr555Red(c) >> 2) + " " +
               std::to_string(Bgr555Green(c) << 3 | Bgr555Green(c) >> 2) + " " +
               std::to_string(Bgr555Blue(c) << 3 | Bgr555Blue(c) >> 2) + "\n";
    }
    Put("many.gpl", Bytes(gpl.begin(), gpl.end()));
    const Result whole = Run({"find-palette", "pal.sfc", "--file", "many.gpl"});
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.err, "tintara-cli: many.gpl holds 448 colors, and a palette search takes at "
                         "most 256: give --count (and --first)\n");
    const Result cut = Run({"find-palette", "pal.sfc", "--file", "many.gpl", "--count", "16"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, "0 matches\n");
}

TEST_F(CliPaletteTest, AdjustAndGradientRecolourInPlaceAndPrintTheWords) {
    using Change = void (*)(std::span<Bgr555>);
    struct Case {
        std::vector<std::string> args;
        std::uint32_t at;
        std::uint32_t count;
        Change change; // what the core makes of the words
    } cases[] = {
        {{"adjust", "pal.sfc", "2000", "16", "--hue", "-90", "--chroma=40", "--lightness", "-25",
          "--skip-first"},
         0x2000,
         16,
         [](std::span<Bgr555> w) {
             AdjustColours(w, {-90, 40, -25, true});
         }},
        {{"adjust", "pal.sfc", "$80:B001", "5", "--hue", "180", "--layout", "lorom"},
         0x3001,
         5,
         [](std::span<Bgr555> w) {
             AdjustColours(w, {180, 0, 0});
         }},
        {{"adjust", "pal.sfc", "2004", "3", "--lightness=100"},
         0x2004,
         3,
         [](std::span<Bgr555> w) {
             AdjustColours(w, {0, 0, 100});
         }},
        {{"gradient", "pal.sfc", "2000", "16"},
         0x2000,
         16,
         [](std::span<Bgr555> w) { MakeGradient(w); }},
        {{"gradient", "pal.sfc", "3001", "7", "--space", "rgb"},
         0x3001,
         7,
         [](std::span<Bgr555> w) { MakeGradient(w, GradientSpace::LinearRgb); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        Put("pal.sfc", m_image);
        std::vector<Bgr555> words = WordsOf(m_image, c.at, c.count);
        c.change(words);
        ASSERT_NE(words, WordsOf(m_image, c.at, c.count)); // the case changes something
        Bytes expected = m_image;
        std::string rows;
        for (std::uint32_t k = 0; k < c.count; ++k) {
            expected[c.at + 2 * k] = static_cast<std::uint8_t>(words[k] & 0xFF);
            expected[c.at + 2 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
            rows += ShowLine(expected, c.at + 2 * k);
        }
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, rows);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(Get("pal.sfc") == expected);
    }
    // Colour 3 of the palette carries a top bit, and keeps it.
    EXPECT_EQ(Get("pal.sfc")[0x2007] & 0x80, 0x80);

    // With nothing to change the words stay as they are, and are printed.
    Put("pal.sfc", m_image);
    const Result same = Run({"adjust", "pal.sfc", "2000", "2"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, ShowLine(m_image, 0x2000) + ShowLine(m_image, 0x2002));
    EXPECT_TRUE(Get("pal.sfc") == m_image);
}

// A PNG as libpng reads it back: the header's fields, the PLTE and the pixels as indices.
struct Png {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = -1;
    std::vector<std::uint32_t> plte; // 0x00RRGGBB
    Bytes pixels;                    // one byte per pixel, row by row
};

struct PngSource {
    const Bytes* bytes;
    std::size_t at = 0;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t size) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (size > source->bytes->size() - source->at)
        png_error(png, "cut short");
    std::memcpy(out, source->bytes->data() + source->at, size);
    source->at += size;
}

// Reads file into png; on any libpng error png.ok stays false. The vectors are sized before
// the rows are read, so an error jumps over no allocation.
void ReadPng(const Bytes& file, Png& out) {
    PngSource source{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_set_read_fn(png, &source, ReadPngBytes);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.depth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries) == PNG_INFO_PLTE) {
        out.plte.resize(static_cast<std::size_t>(entries));
        for (int i = 0; i < entries; ++i)
            out.plte[static_cast<std::size_t>(i)] =
                std::uint32_t{plte[i].red} << 16 | std::uint32_t{plte[i].green} << 8 | plte[i].blue;
    }
    if (out.depth == 8 && out.colourType == PNG_COLOR_TYPE_PALETTE) {
        out.pixels.resize(std::size_t{out.width} * out.height);
        for (png_uint_32 y = 0; y < out.height; ++y)
            png_read_row(png, out.pixels.data() + std::size_t{y} * out.width, nullptr);
        png_read_end(png, nullptr);
        out.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
}

Png ReadPngFile(const Bytes& file) {
    Png png;
    ReadPng(file, png);
    return png;
}

// Tile-like bytes at an odd offset and a 256-colour palette at another, in an image with no
// header.
class CliRenderTest : public CliTest {
public:
    static constexpr std::uint32_t kTiles = 0x1001;
    static constexpr std::uint32_t kPalette = 0x0201;

    void SetUp() override {
        CliTest::SetUp();
        m_image = Bytes(0x4000, 0);
        std::uint32_t state = 0x1234;
        for (std::uint32_t a = kTiles; a < kTiles + 0x1000; ++a) {
            state = state * 1103515245u + 12345u;
            m_image[a] = static_cast<std::uint8_t>(state >> 16);
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto w = static_cast<Bgr555>(i * 0x0421 + (i & 1 ? 0x8000 : 0) + i / 32);
            m_image[kPalette + 2 * i] = static_cast<std::uint8_t>(w & 0xFF);
            m_image[kPalette + 2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
        }
        Put("tiles.bin", m_image);
    }

protected:
    Bytes m_image;
};

// For every format the PNG holds what the core's decoder gives for the same bytes, laid out
// COLUMNS to a row with the rest of the last row in colour 0, and its PLTE the format's
// colours from the palette address, expanded as (c << 3) | (c >> 2).
TEST_F(CliRenderTest, WritesTheTilesAsAnIndexedPng) {
    for (const TileFormat& format : TileFormats()) {
        SCOPED_TRACE(format.name);
        const Result r = Run({"render", "tiles.bin", "1001", "7", "out.png", "--palette", "$201",
                              "--format", format.name, "--columns", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        const Png png = ReadPngFile(Get("out.png"));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.depth, 8);
        ASSERT_EQ(png.width, 24u);
        ASSERT_EQ(png.height, 24u);
        ASSERT_EQ(png.plte.size(), format.Colours());
        for (std::uint32_t i = 0; i < format.Colours(); ++i) {
            const auto w =
                static_cast<Bgr555>(m_image[kPalette + 2 * i] | m_image[kPalette + 2 * i + 1] << 8);
            ASSERT_EQ(png.plte[i], Bgr555ToRgb888(w)) << "color " << i;
        }
        Bytes expected(24 * 24, 0xEE);
        DecodeTileSheet(format, m_image.data() + kTiles, 7, 3, expected.data(), 24);
        EXPECT_TRUE(png.pixels == expected);
        EXPECT_EQ(png.pixels[24 * 16 + 8], 0); // after the last tile
    }
}

// The help and the refusal of an unknown format come from the core's table: every format is
// named, the help with its words and the default first.
TEST_F(CliRenderTest, TheHelpAndTheRefusalNameEveryFormatOfTheTable) {
    const Result help = Run({"render", "--help"});
    ASSERT_EQ(help.status, 0);
    std::string flat = help.out;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    const Result bad =
        Run({"render", "tiles.bin", "0", "1", "out.png", "--palette", "0", "--format", "snes3"});
    ASSERT_EQ(bad.status, 2);
    const std::string refusal = bad.err.substr(0, bad.err.find('\n'));
    std::string names;
    for (const TileFormat& format : TileFormats()) {
        SCOPED_TRACE(format.name);
        const std::string about = &format == &DefaultTileFormat()
                                      ? std::string("(the default: ") + format.about + ")"
                                      : std::string("(") + format.about + ")";
        EXPECT_NE(flat.find(std::string(format.name) + " " + about), std::string::npos) << flat;
        names += std::string(names.empty() ? "" : ", ") + format.name;
    }
    EXPECT_NE(flat.find(std::string("--format is ") + DefaultTileFormat().name + " ("),
              std::string::npos);
    const std::string last = TileFormats().back().name;
    names.replace(names.rfind(", " + last), 2 + last.size(), " or " + last);
    EXPECT_EQ(refusal, "tintara-cli: --format takes " + names + ", not 'snes3'");
}

// One hand-made snes4 tile: the pixels are known without the decoder, and the defaults
// (snes4, 16 columns) hold. Bus addresses go through the layout; OUT is replaced.
TEST_F(CliRenderTest, DefaultsBusAddressesAndReplacingOut) {
    Bytes rom = m_lorom;
    const std::uint32_t tile = 0x0101;
    std::fill(rom.begin() + tile, rom.begin() + tile + 32, 0);
    rom[tile + 2 * 5 + 1] = 0x10;  // row 5, plane 1: pixel 3
    rom[tile + 16 + 2 * 5] = 0x10; // row 5, plane 2: pixel 3
    rom[tile + 2 * 7] = 0x01;      // row 7, plane 0: pixel 7
    for (int i = 0; i < 16; ++i) {
        rom[0x0400 + 2 * i] = static_cast<std::uint8_t>(i); // red i
        rom[0x0401 + 2 * i] = 0;
    }
    Put("sprite.sfc", rom);
    Put("old.png", {'o', 'l', 'd'});
    const Result r =
        Run({"render", "sprite.sfc", "80:8101", "1", "old.png", "--palette", "$80:8400"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png png = ReadPngFile(Get("old.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 128u);
    ASSERT_EQ(png.height, 8u);
    ASSERT_EQ(png.plte.size(), 16u);
    EXPECT_EQ(png.plte[6], 0x310000u); // red 6: 48 | 1
    EXPECT_EQ(png.plte[15], 0x7B0000u);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) {
            int want = 0;
            if (x == 3 && y == 5)
                want = 6;
            if (x == 7 && y == 7)
                want = 1;
            ASSERT_EQ(png.pixels[y * 128 + x], want) << x << "," << y;
        }
}

// Tile-like bytes, compressed by the core into an image at an odd offset, behind zeros.
class CliCompressTest : public CliTest {
public:
    static constexpr std::uint32_t kStream = 0x1001;

    static Bytes Data() {
        Bytes data(4096, 0);
        std::uint32_t state = 0x2222;
        for (std::size_t i = 0; i < data.size(); ++i) {
            state = state * 1103515245u + 12345u;
            // Zeros, bytes, and rows repeating the tile before, as tiles hold.
            data[i] = (state >> 28) < 8 ? 0 : static_cast<std::uint8_t>(state >> 16);
            if (i >= 32 * 8 && (i / 32) % 4 != 0)
                data[i] = data[i - 32 * 4];
        }
        return data;
    }

    static Bytes Compressed(const char* format, const Bytes& data) {
        Bytes stream;
        std::string error;
        EXPECT_TRUE(FindCompressionFormat(format)->encode(data, stream, error)) << error;
        return stream;
    }

    Bytes ImageWith(const Bytes& stream) {
        Bytes image(0x4000, 0);
        std::copy(stream.begin(), stream.end(), image.begin() + kStream);
        return image;
    }
};

std::string SizesLine(const std::string& address, std::size_t consumed, std::size_t output) {
    return (address.empty() ? "" : address + ": ") + std::to_string(consumed) + " bytes -> " +
           std::to_string(output) + " bytes\n";
}

// The formats' help comes from the core's table: compress names each with its words,
// decompress names them all, and their prose is wrapped to 80 columns.
TEST_F(CliCompressTest, TheHelpNamesEveryFormatOfTheTable) {
    const Result compress = Run({"compress", "--help"});
    const Result decompress = Run({"decompress", "--help"});
    ASSERT_EQ(compress.status, 0);
    ASSERT_EQ(decompress.status, 0);
    std::string flat = compress.out;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    std::string names;
    const auto formats = CompressionFormats();
    for (std::size_t k = 0; k < formats.size(); ++k) {
        SCOPED_TRACE(formats[k].name);
        EXPECT_NE(flat.find(std::string(formats[k].name) + " (" + formats[k].help + ")"),
                  std::string::npos)
            << flat;
        names += (k == 0 ? "" : k + 1 == formats.size() ? " or " : ", ");
        names += formats[k].name;
    }
    std::string flatDecompress = decompress.out;
    std::replace(flatDecompress.begin(), flatDecompress.end(), '\n', ' ');
    EXPECT_NE(flatDecompress.find("FORMAT is " + names + " (see compress --help)."),
              std::string::npos)
        << flatDecompress;
    // The usage line, built as every command's is, comes first; the prose after it is wrapped.
    for (const std::string& text : {compress.out, decompress.out}) {
        std::size_t start = text.find('\n') + 1;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        }
    }
}

TEST_F(CliCompressTest, CompressDecompressAndScanAgreeWithTheCore) {
    const Bytes data = Data();
    Put("data.bin", data);
    for (const CompressionFormat& format : CompressionFormats()) {
        SCOPED_TRACE(format.name);
        const Bytes stream = Compressed(format.name, data);
        ExpectOutputs(*this, {{{"compress", format.name, "data.bin", "data.lz"},
                               SizesLine("", stream.size(), data.size())}});
        EXPECT_EQ(Get("data.lz"), stream);

        Put("game.bin", ImageWith(stream));
        ExpectOutputs(*this, {{{"decompress", "game.bin", "1001", format.name, "out.bin"},
                               SizesLine("001001", stream.size(), data.size())},
                              {{"scan", "game.bin", format.name},
                               SizesLine("001001", stream.size(), data.size())},
                              {{"scan", "game.bin", format.name, "--min", "4097"}, ""}});
        EXPECT_EQ(Get("out.bin"), data);
    }
    // Bus addresses through the layout, an empty file and an empty stream.
    Bytes rom = m_lorom;
    const Bytes stream = Compressed("lz1", data);
    std::copy(stream.begin(), stream.end(), rom.begin() + 0x0100);
    Put("bus.sfc", rom);
    Put("empty.bin", {});
    ExpectOutputs(*this, {{{"decompress", "bus.sfc", "80:8100", "lz1", "bus.bin"},
                           SizesLine("000100", stream.size(), data.size())},
                          {{"compress", "hal", "empty.bin", "empty.hal"}, SizesLine("", 1, 0)}});
    EXPECT_EQ(Get("bus.bin"), data);
    EXPECT_EQ(Get("empty.hal"), Bytes{0xFF});
}

// Insert writes the new stream over the old one and saves in place; the bytes between the new
// stream's end and the old one's stay, and decompress then gives the edited bytes.
TEST_F(CliCompressTest, InsertPutsAnEditedBlockBackInPlace) {
    const Bytes data = Data();
    const Bytes stream = Compressed("lz2", data);
    Bytes image = ImageWith(stream);
    // What lies after the stream is another's: it must stay.
    std::fill(image.begin() + kStream + static_cast<std::ptrdiff_t>(stream.size()),
              image.begin() + kStream + static_cast<std::ptrdiff_t>(stream.size()) + 16, 0xAB);
    Put("game.bin", image);
    Bytes edited = data;
    std::fill(edited.begin() + 100, edited.begin() + 140, 0x00); // easier to compress
    Put("edited.bin", edited);
    const Bytes shorter = Compressed("lz2", edited);
    ASSERT_LT(shorter.size(), stream.size());

    ExpectOutputs(*this, {{{"insert", "game.bin", "1001", "lz2", "edited.bin"},
                           SizesLine("001001", shorter.size(), edited.size())},
                          {{"decompress", "game.bin", "1001", "lz2", "back.bin"},
                           SizesLine("001001", shorter.size(), edited.size())}});
    EXPECT_EQ(Get("back.bin"), edited);
    Bytes expected = image;
    std::copy(shorter.begin(), shorter.end(), expected.begin() + kStream);
    EXPECT_EQ(Get("game.bin"), expected);

    // Tiles drawn from the stream's output, not from the bytes at the address.
    Bytes tiles(2 * 32 * 8 * 8, 0xEE);
    DecodeTileSheet(*FindTileFormat("snes4"), edited.data(), 16, 2, tiles.data(), 16);
    const Result r = Run({"render", "game.bin", "1001", "16", "out.png", "--palette", "0",
                          "--columns", "2", "--compression", "lz2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png png = ReadPngFile(Get("out.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 16u);
    ASSERT_EQ(png.height, 64u);
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), tiles.begin()));
}

struct BadCase {
    std::vector<std::string> args;
    int status;
    const char* message; // a part of the one line on stderr
};

void PrintTo(const BadCase& c, std::ostream* os) {
    for (const auto& a : c.args) {
        *os << a << " ";
    }
}

constexpr char kTwoColours[] = "GIMP Palette\nName: two\n#\n255 0 0\n0 255 0\n";
constexpr char kBrokenPalette[] = "GIMP Palette\n255 0\n";

class CliBadInput : public CliTest, public testing::WithParamInterface<BadCase> {};

// Every failure says why on stderr, prints nothing on stdout and leaves every file as it
// was (and makes none).
TEST_P(CliBadInput, ChangesNothing) {
    BadCase c = GetParam();
    Put("broken.ips", {'P', 'A', 'T', 'C', 'H', 0x00, 0x10, 0x00, 0x00, 0x05, 0x01, 0x02});
    Put("junk.ips", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F', 0x00});
    Put("notpatch.ips", {'I', 'P', 'S', '!'});
    Put("out.sfc", {0x01, 0x02, 0x03});
    // A BPS patch for lorom.sfc, the same damaged, and one whose result's CRC-32 is wrong.
    Bytes bps;
    Bytes ips;
    std::string error;
    Bytes edited = m_lorom;
    edited[5] ^= 1;
    ASSERT_TRUE(
        CreateBpsPatch(m_lorom.data(), m_lorom.size(), edited.data(), edited.size(), bps, error));
    ASSERT_TRUE(
        CreateIpsPatch(m_lorom.data(), m_lorom.size(), edited.data(), edited.size(), ips, error));
    Put("game.bps", bps);
    Put("game.ips", ips);
    Bytes damaged = bps;
    damaged[6] ^= 1;
    Put("damaged.bps", damaged);
    Bytes wrong = bps;
    wrong[wrong.size() - 5] ^= 1; // the target's CRC-32, then the patch's made right again
    const std::uint32_t crc = Crc32(wrong.data(), wrong.size() - 4);
    for (int k = 0; k < 4; ++k) {
        wrong[wrong.size() - 4 + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(crc >> (8 * k));
    }
    Put("wrong-result.bps", wrong);
    Put("tiny.bin", {0x00});
    // An lz2 stream of 2048 zero bytes at 0x100 (7 bytes), and data that needs more.
    Bytes packed = m_lorom;
    const Bytes zeros = {0xE7, 0xFF, 0x00, 0xE7, 0xFF, 0x00, 0xFF};
    std::copy(zeros.begin(), zeros.end(), packed.begin() + 0x100);
    const Bytes copyFirst = {0x80, 0x00, 0x00, 0xFF}; // a copy before anything is written
    std::copy(copyFirst.begin(), copyFirst.end(), packed.begin() + 0x200);
    Put("packed.sfc", packed);
    Put("big.bin", Bytes(70000, 0x11));
    Put("pal.gpl", Bytes(std::begin(kTwoColours), std::end(kTwoColours) - 1));
    Put("broken.gpl", Bytes(std::begin(kBrokenPalette), std::end(kBrokenPalette) - 1));
    // The table's "fifo" is whatever the system has that is no regular file.
    const std::string special = MakeSpecialFile(test_files::Utf8(m_temp.Dir()), "fifo");
    ASSERT_FALSE(special.empty());
    for (std::string& a : c.args) {
        if (a == "fifo") {
            a = special;
        }
    }
    std::string message = c.message;
    if (const std::size_t at = message.find("fifo"); at != std::string::npos) {
        message.replace(at, 4, special);
    }
    ASSERT_TRUE(std::filesystem::create_directory(m_temp.Dir() / "folder"));
    const auto before = m_temp.Snapshot();

    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tintara-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    if (c.status == 1) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
        EXPECT_NE(r.err.find("Usage: tintara-cli"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(m_temp.Snapshot() == before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliBadInput,
    testing::Values(
        // Files
        BadCase{{"find", "missing.sfc", "0", "0", "0"}, 1, "cannot read missing.sfc: No such"},
        BadCase{{"find", "folder", "0", "0", "0"}, 1, "cannot read folder: it is a folder"},
        BadCase{{"info", "fifo"}, 1, "cannot read fifo: it is not a regular file"},
        BadCase{{"show", "missing.sfc", "0"}, 1, "cannot read missing.sfc"},
        BadCase{{"set", "missing.sfc", "0", "0000"}, 1, "cannot open missing.sfc for editing"},
        BadCase{{"set", "folder", "0", "0000"}, 1, "it is a folder"},
        BadCase{{"checksum", "missing.sfc", "--fix"}, 1, "cannot open missing.sfc"},
        BadCase{{"ips", "lorom.sfc", "missing.sfc", "new.ips"}, 1, "cannot read missing.sfc"},
        BadCase{{"ips", "lorom.sfc", "stale.sfc", "folder"}, 1, "cannot write folder"},
        BadCase{{"ips", "lorom.sfc", "stale.sfc", "fifo"}, 1, "it is not a regular file"},
        BadCase{{"ips", "lorom.sfc", "stale.sfc", "nowhere/new.ips"}, 1, "cannot write"},
        BadCase{{"apply-ips", "lorom.sfc", "missing.ips", "out.sfc"}, 1, "cannot read"},
        // Patches
        BadCase{{"apply-ips", "lorom.sfc", "broken.ips", "out.sfc"},
                1,
                "broken.ips: the IPS patch is cut short in the record at byte 5"},
        BadCase{{"apply-ips", "lorom.sfc", "junk.ips", "out.sfc"},
                1,
                "unexpected bytes after its EOF marker"},
        BadCase{{"apply-ips", "lorom.sfc", "notpatch.ips", "new.sfc"}, 1, "not an IPS patch"},
        BadCase{{"apply-ips", "lorom.sfc", "tiny.bin", "new.sfc"}, 1, "not an IPS patch"},
        BadCase{{"bps", "lorom.sfc", "missing.sfc", "new.bps"}, 1, "cannot read missing.sfc"},
        BadCase{{"bps", "lorom.sfc", "stale.sfc", "folder"}, 1, "cannot write folder"},
        BadCase{{"apply-patch", "lorom.sfc", "missing.bps", "out.sfc"}, 1, "cannot read"},
        BadCase{{"apply-patch", "lorom.sfc", "notpatch.ips", "new.sfc"},
                1,
                "notpatch.ips: not a patch (it starts with neither PATCH nor BPS1)"},
        BadCase{{"apply-patch", "lorom.sfc", "broken.ips", "out.sfc"}, 1, "cut short"},
        BadCase{{"apply-patch", "lorom.sfc", "damaged.bps", "out.sfc"},
                1,
                "damaged.bps: the BPS patch is damaged: its CRC-32 is"},
        BadCase{{"apply-patch", "hirom.sfc", "game.bps", "out.sfc"},
                1,
                "the patch is for a ROM of 32768 bytes, and this one has 65536"},
        BadCase{{"apply-patch", "lorom.sfc", "wrong-result.bps", "out.sfc", "--headered"},
                1,
                "the patched ROM's CRC-32 is"},
        BadCase{{"apply-patch", "lorom.sfc", "game.ips", "out.sfc", "--headered"},
                1,
                "game.ips: the ROM has no 512-byte copier header"},
        // Numbers
        BadCase{{"find", "lorom.sfc", "1.5", "0", "0"}, 2, "'1.5' is no decimal number"},
        BadCase{{"find", "lorom.sfc", "0x1F", "0", "0"}, 2, "is no decimal number"},
        BadCase{{"find", "lorom.sfc", "+1", "0", "0"}, 2, "is no decimal number"},
        BadCase{{"find", "lorom.sfc", "", "0", "0"}, 2, "is no decimal number"},
        BadCase{{"find", "lorom.sfc", "-", "0", "0"}, 2, "is no decimal number"},
        BadCase{{"find", "lorom.sfc", "2147483648", "0", "0"}, 2, "is no decimal number"},
        BadCase{{"find", "lorom.sfc", "0", "-2147483649", "0"}, 2, "is no decimal number"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--limit", "4", "--index", "0"},
                2,
                "--limit takes 8 or 16"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--limit", "8"}, 2, "go together"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--index", "1"}, 2, "go together"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--limit", "8", "--index", "x"},
                2,
                "--index takes a decimal number"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--limit"}, 2, "--limit needs a value"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--autoconvert=1"}, 2, "takes no value"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--autoconvert", "--autoconvert"},
                2,
                "given twice"},
        BadCase{{"show", "lorom.sfc", "0", "0"}, 2, "COUNT takes a decimal number"},
        BadCase{{"show", "lorom.sfc", "0", "-1"}, 2, "COUNT takes"},
        BadCase{{"show", "lorom.sfc", "0", "0x10"}, 2, "COUNT takes"},
        BadCase{{"set", "lorom.sfc", "0", "1F"}, 2, "'1F' is no color word"},
        BadCase{{"set", "lorom.sfc", "0", "12345"}, 2, "is no color word"},
        BadCase{{"set", "lorom.sfc", "0", "0000", "GHIJ"}, 2, "'GHIJ' is no color word"},
        // Addresses
        BadCase{{"show", "lorom.sfc", "zz"}, 2, "'zz' is no address"},
        BadCase{{"show", "lorom.sfc", "123456789"}, 2, "is no address"},
        BadCase{{"show", "lorom.sfc", "80:12345"}, 2, "is no address"},
        BadCase{{"show", "lorom.sfc", "180:8000"}, 2, "is no address"},
        BadCase{{"show", "lorom.sfc", "8000"}, 1, "offset 008000 is past the end of lorom.sfc"},
        BadCase{{"show", "lorom.sfc", "7FFF"}, 1, "1 word from 007FFF would run past the end"},
        BadCase{{"show", "lorom.sfc", "7FF0", "9"}, 1, "9 words from 007FF0 would run past"},
        BadCase{{"show", "lorom.sfc", "7E:8000"}, 1, "$7E:8000 maps to no ROM byte in LoROM"},
        BadCase{{"show", "lorom.sfc", "80:7FFF"}, 1, "$80:7FFF maps to no ROM byte"},
        BadCase{{"show", "lorom.sfc", "81:8000"},
                1,
                "$81:8000 (LoROM ROM offset 008000) is past the end of lorom.sfc"},
        BadCase{{"show", "hirom.sfc", "00:1802"}, 1, "maps to no ROM byte in HiROM"},
        BadCase{{"show", "small.bin", "80:8000"}, 1, "give --layout"},
        BadCase{{"set", "lorom.sfc", "7FFE", "0000", "0000"},
                1,
                "2 words from 007FFE would run past the end"},
        BadCase{{"set", "lorom.sfc", "81:8000", "0000"}, 1, "is past the end"},
        BadCase{{"set", "small.bin", "80:8000", "0000"}, 1, "give --layout"},
        BadCase{{"show", "lorom.sfc", "0", "--layout", "snes"}, 2, "--layout takes lorom"},
        BadCase{{"show", "lorom.sfc", "0", "--header", "--no-header"}, 2, "exclude each other"},
        // Headers and checksums
        BadCase{{"checksum", "small.bin"}, 1, "small.bin has no internal header"},
        BadCase{{"checksum", "small.bin", "--fix"}, 1, "has no internal header"},
        BadCase{{"checksum", "small.bin", "--layout", "lorom"},
                1,
                "too short for the LoROM internal header"},
        BadCase{{"info", "lorom.sfc", "--layout", "exhirom"},
                1,
                "too short for the ExHiROM internal header"},
        // Palettes
        BadCase{{"find-palette", "lorom.sfc"}, 2, "give the colors to find, or --file"},
        BadCase{{"find-palette", "lorom.sfc", "001F", "--file", "pal.gpl"}, 2, "not both"},
        BadCase{{"find-palette", "lorom.sfc", "001F", "xyz"}, 2, "'xyz' is no color"},
        BadCase{{"find-palette", "lorom.sfc", "12345"}, 2, "'12345' is no color"},
        BadCase{{"find-palette", "lorom.sfc", "001F", "--first", "1"}, 2, "go with --file"},
        BadCase{{"find-palette", "lorom.sfc", "001F", "--tolerance", "32"},
                2,
                "--tolerance takes a decimal number 0-31"},
        BadCase{{"find-palette", "lorom.sfc", "001F", "--tolerance", "-1"}, 2, "--tolerance"},
        BadCase{{"find-palette", "lorom.sfc", "001F", "--align", "4"}, 2, "--align takes 8 or 16"},
        BadCase{
            {"find-palette", "lorom.sfc", "--file", "pal.gpl", "--count", "0"}, 2, "--count takes"},
        BadCase{{"find-palette", "lorom.sfc", "--file", "pal.gpl", "--first", "256"},
                2,
                "--first takes"},
        BadCase{{"find-palette", "lorom.sfc", "--file", "pal.gpl", "--first", "2"},
                1,
                "pal.gpl holds 2 colors, so colors 2 to 1 are not all there"},
        BadCase{{"find-palette", "lorom.sfc", "--file", "pal.gpl", "--count", "3"},
                1,
                "pal.gpl holds 2 colors, so colors 0 to 2 are not all there"},
        BadCase{{"find-palette", "lorom.sfc", "--file", "broken.gpl"}, 1, "GIMP palette: line"},
        BadCase{{"find-palette", "lorom.sfc", "--file", "missing.gpl"}, 1, "missing.gpl"},
        BadCase{{"find-palette", "missing.sfc", "--file", "pal.gpl"}, 1, "cannot read missing"},
        BadCase{{"export", "lorom.sfc", "0", "0", "new.pal"}, 2, "COUNT takes"},
        BadCase{{"export", "lorom.sfc", "0", "257", "new.pal"}, 2, "COUNT takes"},
        BadCase{{"export", "lorom.sfc", "0", "2", "new.xyz"}, 2, "give --format pal, gpl"},
        BadCase{{"export", "lorom.sfc", "0", "2", "new.pal", "--format", "riff"},
                2,
                "--format takes pal, gpl, act or bin, not 'riff'"},
        BadCase{{"export", "lorom.sfc", "7FFC", "3", "new.pal"}, 1, "3 words from 007FFC"},
        BadCase{
            {"export", "lorom.sfc", "0", "2", "folder", "--format", "pal"}, 1, "it is a folder"},
        BadCase{{"export", "lorom.sfc", "0", "2", "fifo", "--format", "pal"},
                1,
                "it is not a regular file"},
        BadCase{{"export", "missing.sfc", "0", "2", "new.pal"}, 1, "cannot read missing"},
        BadCase{{"import", "lorom.sfc", "0", "broken.gpl"}, 1, "GIMP palette: line"},
        BadCase{{"import", "lorom.sfc", "0", "missing.gpl"}, 1, "missing.gpl"},
        BadCase{{"import", "lorom.sfc", "7FFE", "pal.gpl"}, 1, "2 words from 007FFE"},
        BadCase{{"import", "lorom.sfc", "7E:8000", "pal.gpl"}, 1, "maps to no ROM byte"},
        BadCase{{"import", "missing.sfc", "0", "pal.gpl"}, 1, "cannot open missing.sfc"},
        // Recolouring
        BadCase{
            {"adjust", "lorom.sfc", "0", "1"}, 2, "COUNT takes a decimal number of colors 2-256"},
        BadCase{{"gradient", "lorom.sfc", "0", "257"}, 2, "not '257'"},
        BadCase{{"adjust", "lorom.sfc", "0", "16", "--hue", "181"},
                2,
                "--hue takes a whole number of degrees from -180 to 180, not '181'"},
        BadCase{{"adjust", "lorom.sfc", "0", "16", "--chroma", "-101"},
                2,
                "--chroma takes a whole number of percent from -100 to 100"},
        BadCase{{"adjust", "lorom.sfc", "0", "16", "--lightness", "1.5"}, 2, "--lightness takes"},
        BadCase{{"adjust", "lorom.sfc", "0", "16", "--hue"}, 2, "--hue needs a value"},
        BadCase{{"adjust", "lorom.sfc", "0", "16", "--space", "rgb"}, 2, "unknown option --space"},
        BadCase{{"gradient", "lorom.sfc", "0", "16", "--space", "hsv"},
                2,
                "--space takes oklab or rgb, not 'hsv'"},
        BadCase{{"adjust", "lorom.sfc", "7FF0", "9", "--hue", "10"}, 1, "9 words from 007FF0"},
        BadCase{{"gradient", "lorom.sfc", "7E:8000", "4"}, 1, "maps to no ROM byte"},
        BadCase{{"gradient", "missing.sfc", "0", "4"}, 1, "cannot open missing.sfc for editing"},
        BadCase{{"adjust", "folder", "0", "4", "--hue", "10"}, 1, "it is a folder"},
        // Rendering tiles
        BadCase{{"render", "lorom.sfc", "0", "1", "new.png"}, 2, "--palette ADDRESS"},
        BadCase{{"render", "lorom.sfc", "0", "0", "new.png", "--palette", "0"}, 2, "COUNT takes"},
        BadCase{
            {"render", "lorom.sfc", "0", "1048577", "new.png", "--palette", "0"}, 2, "COUNT takes"},
        BadCase{{"render", "lorom.sfc", "0", "1", "new.png", "--palette", "zz"},
                2,
                "'zz' is no address"},
        BadCase{{"render", "lorom.sfc", "0", "1", "new.png", "--palette", "0", "--format", "snes3"},
                2,
                "--format takes 1bpp, snes2, "},
        BadCase{{"render", "lorom.sfc", "0", "1", "new.png", "--palette", "0", "--columns", "0"},
                2,
                "--columns takes"},
        BadCase{{"render", "lorom.sfc", "0", "1", "new.png", "--palette", "0", "--columns", "257"},
                2,
                "--columns takes"},
        BadCase{{"render", "lorom.sfc", "7FE0", "2", "new.png", "--palette", "0"},
                1,
                "2 tiles of 32 bytes from 007FE0 would run past the end of lorom.sfc"},
        BadCase{
            {"render", "lorom.sfc", "7FF9", "1", "new.png", "--palette", "0", "--format", "1bpp"},
            1,
            "1 tile of 8 bytes from 007FF9"},
        BadCase{{"render", "lorom.sfc", "0", "1", "new.png", "--palette", "7FE1"},
                1,
                "the palette's 16 colors from 007FE1 would run past the end of lorom.sfc"},
        BadCase{
            {"render", "lorom.sfc", "0", "1", "new.png", "--palette", "7FFC", "--format", "snes2"},
            1,
            "the palette's 4 colors from 007FFC"},
        BadCase{{"render", "lorom.sfc", "0", "1", "new.png", "--palette", "8000"},
                1,
                "offset 008000 is past the end"},
        BadCase{{"render", "lorom.sfc", "0", "1", "folder", "--palette", "0"}, 1, "it is a folder"},
        BadCase{{"render", "lorom.sfc", "0", "1", "nowhere/new.png", "--palette", "0"},
                1,
                "cannot write nowhere/new.png"},
        BadCase{{"render", "missing.sfc", "0", "1", "new.png", "--palette", "0"},
                1,
                "cannot read missing.sfc"},
        // Compressed streams
        BadCase{{"decompress", "packed.sfc", "100", "lz3", "out.bin"},
                2,
                "FORMAT takes lz1, lz2 or hal, not 'lz3'"},
        BadCase{{"decompress", "packed.sfc", "0", "lz2", "new.bin"},
                1,
                "the lz2 stream at 000000 does not decode: the chunk at"},
        BadCase{{"decompress", "packed.sfc", "7FFF", "lz2", "new.bin"},
                1,
                "the chunk at 007FFF runs past the end of the image"},
        BadCase{{"decompress", "packed.sfc", "8000", "lz2", "new.bin"}, 1, "past the end"},
        BadCase{{"decompress", "packed.sfc", "100", "lz2", "folder"}, 1, "it is a folder"},
        BadCase{{"compress", "lz2", "missing.bin", "new.lz2"}, 1, "cannot read missing.bin"},
        BadCase{{"compress", "hal", "big.bin", "new.hal"},
                1,
                "cannot compress big.bin: hal holds at most 65536 bytes, not 70000"},
        BadCase{{"insert", "packed.sfc", "100", "lz2", "big.bin"},
                1,
                "the block needs 208 bytes; the stream at 000100 holds 7"},
        BadCase{{"insert", "packed.sfc", "200", "lz2", "tiny.bin"},
                1,
                "the lz2 stream at 000200 does not decode: the chunk at 000200 copies from output "
                "byte 0, outside the 0 bytes written so far"},
        BadCase{{"insert", "packed.sfc", "100", "lz2", "missing.bin"}, 1, "cannot read"},
        BadCase{{"insert", "missing.sfc", "100", "lz2", "tiny.bin"}, 1, "cannot open missing"},
        BadCase{{"scan", "packed.sfc", "lz2", "--min", "0"}, 2, "--min takes"},
        BadCase{{"scan", "packed.sfc", "LZ2"}, 2, "FORMAT takes"},
        BadCase{{"scan", "missing.sfc", "lz2"}, 1, "cannot read missing.sfc"},
        BadCase{{"render", "packed.sfc", "100", "1", "new.png", "--palette", "0", "--compression",
                 "lz9"},
                2,
                "--compression takes lz1, lz2 or hal"},
        BadCase{{"render", "packed.sfc", "100", "65", "new.png", "--palette", "0", "--compression",
                 "lz2"},
                1,
                "65 tiles of 32 bytes would run past the end of the lz2 stream's output at 000100 "
                "(2048 bytes)"},
        BadCase{{"render", "packed.sfc", "200", "1", "new.png", "--palette", "0", "--compression",
                 "lz2"},
                1,
                "the lz2 stream at 000200 does not decode"},
        // The command line itself
        BadCase{{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        BadCase{{"find", "lorom.sfc", "0", "0"}, 2, "too few arguments"},
        BadCase{{"info", "lorom.sfc", "extra"}, 2, "too many arguments"},
        BadCase{{"info", "lorom.sfc", "--fix"}, 2, "unknown option --fix"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "--layout", "lorom"},
                2,
                "unknown option --layout"},
        BadCase{{"find", "lorom.sfc", "0", "0", "0", "-x"}, 2, "unknown option -x"}));

} // namespace
