// tintara-cli find-image, find-cgram and preview run as processes on screenshots rendered from
// known tiles: the lines they print, the PNG preview writes, and their failures.
#include "core/screenshot/colour_set_search.h"
#include "core/screenshot/screenshot.h"
#include "core/screenshot/screenshot_png.h"
#include "tests/screenshot_sheet.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#ifndef TINTARA_CLI_PATH
#error "TINTARA_CLI_PATH must name the tintara-cli program"
#endif

namespace {

using screenshot_sheet::Bytes;
using screenshot_sheet::PutWord;
using screenshot_sheet::PutWords;
using test_files::CTempDir;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Words(const Bytes& image, std::uint32_t at, int count) {
    std::string text;
    char buf[8];
    for (int k = 0; k < count; ++k) {
        std::snprintf(buf, sizeof buf, " %02X%02X", image[at + 2 * k + 1], image[at + 2 * k]);
        text += buf;
    }
    return text;
}

// A ROM of 32 KiB: a sheet of 4 x 2 snes4 tiles at 0x4000 using all 16 colours of the palette
// at the odd address 0x2401, and two decoys holding all of them but one, shuffled.
class CliScreenshotTest : public testing::Test {
public:
    static constexpr std::uint32_t kPalette = 0x2401;
    static constexpr std::uint32_t kTiles = 0x4000;
    static constexpr std::uint32_t kDecoyA = 0x0801;
    static constexpr std::uint32_t kDecoyB = 0x6000;

    void SetUp() override {
        std::mt19937 rng(27);
        m_rom = Bytes(0x8000);
        for (auto& b : m_rom) {
            b = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>(rng());
        }
        m_palette = {0x7C1F, 0x0001, 0x7FFF, 0x5B5F, 0x3659, 0x1951, 0x0CBD, 0x0854,
                     0x7A28, 0x5504, 0x237F, 0x0E36, 0x272B, 0x19E4, 0x5673, 0x356B};
        PutWords(m_rom, kPalette, m_palette);
        std::vector<Bgr555> decoy = m_palette;
        decoy[3] = 0x4321;
        std::shuffle(decoy.begin(), decoy.end(), rng);
        PutWords(m_rom, kDecoyA, decoy);
        decoy = m_palette;
        decoy[9] = 0x1234;
        decoy[0] |= 0x8000; // top bits count for nothing
        std::reverse(decoy.begin(), decoy.end());
        PutWords(m_rom, kDecoyB, decoy);
        std::vector<std::uint8_t> pixels(32 * 16);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>((i / 2 + i / 32) % 16);
        }
        const Bytes tiles = screenshot_sheet::Snes4Tiles(pixels, 32, 16);
        std::copy(tiles.begin(), tiles.end(), m_rom.begin() + kTiles);
        m_temp.Put("game.sfc", m_rom);
        m_shot = screenshot_sheet::Render(m_rom, kTiles, 8, 4, kPalette);
        PutPng("shot.png", m_shot);
    }

    void PutPng(const std::string& name, const Screenshot& shot) {
        Bytes png;
        std::string error;
        ASSERT_TRUE(EncodeRgbPng(shot, png, error)) << error;
        m_temp.Put(name, png);
    }

    Screenshot GetPng(const std::string& name) {
        const Bytes bytes = CTempDir::Get(m_temp.PathOf(name));
        Screenshot shot;
        std::string error;
        EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), shot, error)) << error;
        return shot;
    }

    Result Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {TINTARA_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = m_output.PathOf("out.txt");
        const std::string err = m_output.PathOf("err.txt");
        const ProgramRun run = RunProgram(argv, test_files::Utf8(m_temp.Dir()), out, err);
        Result result;
        EXPECT_TRUE(run.started && run.exited);
        result.status = run.exited ? run.status : -1;
        const Bytes o = CTempDir::Get(out);
        const Bytes e = CTempDir::Get(err);
        result.out.assign(o.begin(), o.end());
        result.err.assign(e.begin(), e.end());
        return result;
    }

protected:
    CTempDir m_temp;
    CTempDir m_output;
    Bytes m_rom;
    std::vector<Bgr555> m_palette;
    Screenshot m_shot;
};

// The true palette first with every colour, the decoys next with one fewer, each line the
// run's words as stored; options narrow the colours and the runs.
TEST_F(CliScreenshotTest, FindImageListsTheRunsHoldingTheMostColours) {
    const Result all = Run({"find-image", "game.sfc", "shot.png", "--limit", "3"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out, "002401: 16/16" + Words(m_rom, kPalette, 16) + "\n" + "000801: 15/16" +
                           Words(m_rom, kDecoyA, 16) + "\n" + "006000: 15/16" +
                           Words(m_rom, kDecoyB, 16) + "\n");

    // The default limit is 20 lines, each a candidate of the core's search in its order.
    const Result twenty = Run({"find-image", "game.sfc", "shot.png"});
    ASSERT_EQ(twenty.status, 0) << twenty.err;
    ColourSetQuery q;
    for (const ColourCount& c : DistinctColours(m_shot, WholeScreen(m_shot))) {
        q.colours.push_back(c.colour);
    }
    std::vector<RunCandidate> found;
    ASSERT_EQ(FindColourSet(m_rom.data(), 0x8000, q, found), SearchStatus::Ok);
    ASSERT_EQ(found.size(), 20u);
    std::string want;
    for (const RunCandidate& c : found) {
        char head[32];
        std::snprintf(head, sizeof head, "%06X: %u/16", c.offset, c.matched);
        want += head + Words(m_rom, c.offset, 16) + "\n";
    }
    EXPECT_EQ(twenty.out, want);

    // The top row of tile 0 shows colours 0-3 (pixel x, y has colour (x / 2 + y) % 16). Every
    // run of 8 words from 0023F9 to 002401 holds them, the first one listed first; of the runs
    // aligned to 16 bytes only the decoy stored backwards at 006000 holds them (in its words
    // 12 to 15), as the palette is at an odd address.
    const Result row = Run(
        {"find-image", "game.sfc", "shot.png", "--rect", "0,0,8,1", "--run", "8", "--limit", "1"});
    ASSERT_EQ(row.status, 0) << row.err;
    EXPECT_EQ(row.out, "0023F9: 4/4" + Words(m_rom, 0x23F9, 8) + "\n");
    const Result aligned = Run({"find-image", "game.sfc", "shot.png", "--rect", "0,0,8,1", "--run",
                                "8", "--align", "--limit", "1"});
    ASSERT_EQ(aligned.status, 0) << aligned.err;
    EXPECT_EQ(aligned.out, "006010: 4/4" + Words(m_rom, 0x6010, 8) + "\n");

    // Colours off by one in green are found only with a tolerance.
    Screenshot off = m_shot;
    for (std::uint32_t& px : off.pixels) {
        const Bgr555 w = ScreenWord(px);
        px = screenshot_sheet::Expand(MakeBgr555(Bgr555Red(w),
                                                 static_cast<std::uint8_t>(Bgr555Green(w) ^ 1),
                                                 Bgr555Blue(w), false),
                                      screenshot_sheet::Expansion::Full);
    }
    PutPng("off.png", off);
    EXPECT_EQ(Run({"find-image", "game.sfc", "off.png", "--tolerance", "1", "--limit", "1"})
                  .out.substr(0, 14),
              "002401: 16/16 ");
    EXPECT_NE(Run({"find-image", "game.sfc", "off.png", "--limit", "1"}).out.substr(0, 14),
              "002401: 16/16 ");
}

// With a bookmarks file beside the ROM, a line whose address a bookmark holds ends with its
// name, as find's rows do; the others are as they were.
TEST_F(CliScreenshotTest, LinesEndWithTheBookmarkNameHoldingThem) {
    const std::string text = "2401 16 Sprites\n0801 1 Decoy  # only its first word\n";
    m_temp.Put("game.sfc.tintara-bookmarks", Bytes(text.begin(), text.end()));
    const Result image = Run({"find-image", "game.sfc", "shot.png", "--limit", "3"});
    ASSERT_EQ(image.status, 0) << image.err;
    EXPECT_EQ(image.err, "");
    EXPECT_EQ(image.out, "002401: 16/16" + Words(m_rom, kPalette, 16) + " Sprites\n" +
                             "000801: 15/16" + Words(m_rom, kDecoyA, 16) + " Decoy\n" +
                             "006000: 15/16" + Words(m_rom, kDecoyB, 16) + "\n");
    Bytes dump(512, 0);
    for (std::uint32_t k = 0; k < 256; ++k) {
        PutWord(dump, 2 * k, static_cast<Bgr555>(0x4000 + 3 * k)); // nowhere in the ROM
    }
    PutWords(dump, 2 * 0x20, m_palette);
    m_temp.Put("cgram.bin", dump);
    const Result cgram = Run({"find-cgram", "game.sfc", "cgram.bin"});
    ASSERT_EQ(cgram.status, 0) << cgram.err;
    EXPECT_NE(cgram.out.find("\nCGRAM 20-2F: 002401 Sprites\n"), std::string::npos) << cgram.out;
    EXPECT_EQ(cgram.out.find("not found Sprites"), std::string::npos) << cgram.out;
}

// A dump of four blocks planted in the ROM (16 colours, 15 to entries 1-15 with entry 0
// nowhere, the palette held once more at another place) and the rest not found.
TEST_F(CliScreenshotTest, FindCgramListsTheBlocks) {
    Bytes rom = m_rom;
    Bytes dump(512, 0);
    std::mt19937 rng(3);
    for (std::size_t k = 0; k < 256; ++k) {
        PutWord(dump, static_cast<std::uint32_t>(2 * k), static_cast<Bgr555>(0x4000 | rng()));
    }
    PutWords(dump, 2 * 0x10, m_palette); // 10-1F: the palette, at 002401 only
    PutWords(dump, 2 * 0x21,
             {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x0888, 0x0999, 0x0AAA,
              0x0BBB, 0x0CCC, 0x0DDD, 0x0EEE, 0x0FFF});
    PutWords(rom, 0x7001,
             {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x0888, 0x0999, 0x0AAA,
              0x0BBB, 0x0CCC, 0x0DDD, 0x0EEE, 0x0FFF});
    PutWords(rom, 0x7101,
             {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x0888, 0x0999, 0x0AAA,
              0x0BBB, 0x0CCC, 0x0DDD, 0x0EEE, 0x0FFF});
    m_temp.Put("cgram.sfc", rom);
    m_temp.Put("cgram.bin", dump);
    const Result r = Run({"find-cgram", "cgram.sfc", "cgram.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "CGRAM 00-0F: not found\n"
                     "CGRAM 10-1F: 002401\n"
                     "CGRAM 20-20: not found\n"
                     "CGRAM 21-2F: 007001 (+1 more)\n"
                     "CGRAM 30-FF: not found\n");
}

// The preview of edits is the render of the edited ROM, pixel for pixel; --range keeps to its
// words; a colour that two changed words held shows the first one's and is counted.
TEST_F(CliScreenshotTest, PreviewRecoloursTheScreenshot) {
    Bytes edited = m_rom;
    PutWord(edited, kPalette + 2 * 4, 0x001F);
    PutWord(edited, kPalette + 2 * 12, 0x7C00);
    m_temp.Put("edited.sfc", edited);
    const Result r = Run({"preview", "game.sfc", "edited.sfc", "shot.png", "out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Screenshot want = screenshot_sheet::Render(edited, kTiles, 8, 4, kPalette);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i) {
        differ += want.pixels[i] != m_shot.pixels[i] ? 1 : 0;
    }
    EXPECT_EQ(r.out, std::to_string(differ) + " pixels changed\n");
    EXPECT_EQ(GetPng("out.png").pixels, want.pixels);

    // Only colour 12, through a bus address of a LoROM layout given on the command line.
    const Result one = Run({"preview", "game.sfc", "edited.sfc", "shot.png", "one.png", "--range",
                            "80:A419", "1", "--layout", "lorom", "--no-header"});
    ASSERT_EQ(one.status, 0) << one.err;
    Bytes partly = m_rom;
    PutWord(partly, kPalette + 2 * 12, 0x7C00);
    EXPECT_EQ(GetPng("one.png").pixels,
              screenshot_sheet::Render(partly, kTiles, 8, 4, kPalette).pixels);

    // The decoy at 006000 holds colour 4 too; changed to another colour than the palette's
    // word, and both in the ranges, the palette's word (the first by address) wins.
    Bytes clash = m_rom;
    PutWord(clash, kPalette + 2 * 4, 0x001F);
    PutWord(clash, kDecoyB + 2 * (15 - 4), 0x03E0);
    m_temp.Put("clash.sfc", clash);
    const Result both = Run({"preview", "game.sfc", "clash.sfc", "shot.png", "both.png", "--range",
                             "2401", "16", "--range=6000", "16"});
    ASSERT_EQ(both.status, 0) << both.err;
    std::size_t four = 0;
    for (std::uint32_t px : m_shot.pixels) {
        four += ScreenWord(px) == m_palette[4] ? 1 : 0;
    }
    EXPECT_EQ(both.out, std::to_string(four) + " pixels changed\n" + std::to_string(four) +
                            " of them show a color that several changed words held; the first "
                            "word's new color is shown\n");
    Bytes first = m_rom;
    PutWord(first, kPalette + 2 * 4, 0x001F);
    EXPECT_EQ(GetPng("both.png").pixels,
              screenshot_sheet::Render(first, kTiles, 8, 4, kPalette).pixels);

    // Nothing edited: nothing changes, and the screenshot comes back as it was.
    const Result same = Run({"preview", "game.sfc", "game.sfc", "shot.png", "same.png"});
    EXPECT_EQ(same.out, "0 pixels changed\n");
    EXPECT_EQ(GetPng("same.png").pixels, m_shot.pixels);
}

struct BadCase {
    std::vector<std::string> args;
    int status;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    for (const auto& a : c.args) {
        *os << a << " ";
    }
}

class CliScreenshotBad : public CliScreenshotTest, public testing::WithParamInterface<BadCase> {};

// One line on stderr (with the usage for a wrong command line), nothing on stdout, no file
// made or changed.
TEST_P(CliScreenshotBad, ChangesNothing) {
    const BadCase& c = GetParam();
    m_temp.Put("short.bin", Bytes(500, 0));
    m_temp.Put("notpng.png", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0});
    m_temp.Put("cut.png", [&] {
        Bytes png;
        std::string error;
        EXPECT_TRUE(EncodeRgbPng(m_shot, png, error));
        png.resize(png.size() / 2);
        return png;
    }());
    const auto before = m_temp.Snapshot();
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status == 1) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
        EXPECT_NE(r.err.find("Usage: tintara-cli"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(m_temp.Snapshot() == before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliScreenshotBad,
    testing::Values(
        BadCase{{"find-image", "game.sfc", "notpng.png"},
                1,
                "cannot read notpng.png: it is not a PNG image"},
        BadCase{{"find-image", "game.sfc", "cut.png"}, 1, "cannot read cut.png: its PNG data is"},
        BadCase{{"find-image", "game.sfc", "missing.png"}, 1, "cannot read missing.png"},
        BadCase{{"find-image", "game.sfc", "shot.png", "--rect", "30,0,3,1"},
                1,
                "the rectangle 30,0,3,1 is not inside shot.png (32x16 pixels)"},
        BadCase{{"find-image", "game.sfc", "shot.png", "--rect", "0,0,0,1"}, 2, "--rect takes"},
        BadCase{{"find-image", "game.sfc", "shot.png", "--rect", "1,2,3"}, 2, "--rect takes"},
        BadCase{{"find-image", "game.sfc", "shot.png", "--run", "1"}, 2, "--run takes"},
        BadCase{{"find-image", "game.sfc", "shot.png", "--run", "257"}, 2, "--run takes"},
        BadCase{{"find-image", "game.sfc", "shot.png", "--tolerance", "32"}, 2, "--tolerance"},
        BadCase{{"find-image", "game.sfc", "shot.png", "--limit", "0"}, 2, "--limit takes"},
        BadCase{{"find-image", "game.sfc"}, 2, "too few arguments"},
        BadCase{{"find-cgram", "game.sfc", "short.bin"},
                1,
                "short.bin holds 500 bytes, not the 512 of a CGRAM dump"},
        BadCase{{"find-cgram", "game.sfc", "missing.bin"}, 1, "cannot read missing.bin"},
        BadCase{{"preview", "game.sfc", "game.sfc", "notpng.png", "new.png"}, 1, "not a PNG image"},
        BadCase{
            {"preview", "game.sfc", "short.bin", "shot.png", "new.png", "--range", "7FF0", "16"},
            1,
            "16 words from 007FF0 would run past the end of game.sfc"},
        BadCase{{"preview", "game.sfc", "short.bin", "shot.png", "new.png", "--range", "1F0", "16"},
                1,
                "16 words from 0001F0 would run past the end of short.bin"},
        BadCase{{"preview", "game.sfc", "game.sfc", "shot.png", "new.png", "--range", "100"},
                2,
                "--range needs 2 values"},
        BadCase{{"preview", "game.sfc", "game.sfc", "shot.png", "new.png", "--range", "zz", "1"},
                2,
                "--range: 'zz' is no address"},
        BadCase{{"preview", "game.sfc", "game.sfc", "shot.png", "new.png", "--range", "10", "0"},
                2,
                "--range: COUNT takes"},
        BadCase{
            {"preview", "game.sfc", "game.sfc", "shot.png", "new.png", "--range", "80:0000", "1"},
            1,
            "no internal header"}));

TEST_F(CliScreenshotTest, HelpNamesTheCommands) {
    const Result all = Run({"--help"});
    for (const char* name : {"find-image", "find-cgram", "preview"}) {
        EXPECT_NE(all.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
        const Result one = Run({name, "--help"});
        EXPECT_EQ(one.status, 0) << name;
        EXPECT_EQ(one.out.rfind(std::string("Usage: tintara-cli ") + name + " ", 0), 0u);
    }
    EXPECT_NE(Run({"preview", "--help"}).out.find("--layout"), std::string::npos);
}

} // namespace
