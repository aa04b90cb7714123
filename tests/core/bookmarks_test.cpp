// Bookmarks: the file's lines, what is kept of a hand-written file, the innermost lookup,
// merging, and where the file lives.
#include "core/bookmarks/bookmark_file.h"
#include "core/bookmarks/bookmark_place.h"
#include "core/bookmarks/bookmark_set.h"
#include "core/crc32.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Failures show bookmarks as their lines.
void PrintTo(const Bookmark& b, std::ostream* os) {
    *os << FormatBookmarkLine(b);
}

namespace {

using test_files::Bytes;
using test_files::CTempDir;

Bookmark Mark(std::uint32_t address, std::uint32_t count, std::string name, std::string note = {}) {
    return Bookmark{address, count, std::move(name), std::move(note)};
}

CBookmarkSet SetOf(const std::vector<Bookmark>& bookmarks) {
    CBookmarkSet set;
    for (const Bookmark& b : bookmarks) {
        set.Put(b);
    }
    return set;
}

// Names and notes of every kind go into a line and come back the same; ordinary ones stand
// in the line as they are.
TEST(BookmarkLine, NamesAndNotesRoundTrip) {
    struct Case {
        Bookmark bookmark;
        std::string line;
    };
    const std::vector<Case> cases = {
        {Mark(0x1400, 16, "Sprite palette"), "001400 16 Sprite palette"},
        {Mark(0x140C, 2, "Hero shirt", "colors 6 and 7"), "00140C 2 Hero shirt  # colors 6 and 7"},
        {Mark(0x1041, 1, "Héros — 勇者 🎮", "ノート # 2"), "001041 1 Héros — 勇者 🎮  # ノート # 2"},
        {Mark(0x10, 256, "Boss #2"), "000010 256 Boss #2"},
        {Mark(0x10, 8, "Two  spaces"), "000010 8 Two  spaces"},
        // A '#' where the note would start is escaped; one anywhere else is not.
        {Mark(0x10, 8, "#boss"), "000010 8 \\#boss"},
        {Mark(0x10, 8, "A  #B", "n"), "000010 8 A  \\#B  # n"},
        {Mark(0x10, 8, "##"), "000010 8 \\##"},
        {Mark(0x10, 8, "C:\\path", "a\\b"), "000010 8 C:\\\\path  # a\\\\b"},
        {Mark(0x10, 8, "tab\there\nand\x01", "line\nbreak\rx"),
         "000010 8 tab\\there\\nand\\x01  # line\\nbreak\\rx"},
        {Mark(0x1000000, 3, "past 16 MiB"), "1000000 3 past 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(ValidBookmark(c.bookmark));
        EXPECT_EQ(FormatBookmarkLine(c.bookmark), c.line);
        const std::optional<Bookmark> back = ParseBookmarkLine(c.line);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.bookmark);
    }
}

// Lines as a person may write them by hand: how each reads.
TEST(BookmarkLine, HandWrittenLines) {
    struct Case {
        const char* line;
        std::optional<Bookmark> bookmark;
    };
    const std::vector<Case> cases = {
        {"  1400\t16   Sprites  ", Mark(0x1400, 16, "Sprites")},
        {"$1400 016 Sprites", Mark(0x1400, 16, "Sprites")},
        {"0x1400 1 A\t\t#\tnote  ", Mark(0x1400, 1, "A", "note")},
        // One blank before a '#' is part of the name; two start the note.
        {"1400 16 Fire # hot", Mark(0x1400, 16, "Fire # hot")},
        {"1400 16 Fire  #hot", Mark(0x1400, 16, "Fire", "hot")},
        // A name may start with an unescaped '#', even after two blanks.
        {"1400 16  #boss  # note", Mark(0x1400, 16, "#boss", "note")},
        {"1400 16 A\\q\\", Mark(0x1400, 16, "A\\q\\")},
        {"1400 16 \\x80", Mark(0x1400, 16, "\\x80")},
        {"1400 16 Fire  #", Mark(0x1400, 16, "Fire")},
        {"# 1400 16 comment", std::nullopt},
        {"", std::nullopt},
        {"1400 16", std::nullopt},
        {"1400 0 Zero", std::nullopt},
        {"1400 257 Too many", std::nullopt},
        {"1400 -1 Negative", std::nullopt},
        {"1400 1e1 Float", std::nullopt},
        {"123456789 16 Nine digits", std::nullopt},
        {"G400 16 Not hex", std::nullopt},
        {"1400 16 \\x20", std::nullopt},
        {"1400 16 \xC3\x28", std::nullopt}, // no UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseBookmarkLine(c.line), c.bookmark);
    }
}

// A file written by hand and by others: every line it had comes back in its place, bookmarks
// changed since are written afresh, and what is no bookmark is told once, by line number.
TEST(BookmarksText, KeepsEveryLineAndTellsWhichAreNoBookmarks) {
    const std::string text = "\xEF\xBB\xBF# Tintara bookmarks for old, CRC-32 name.sfc, CRC-32 "
                             "0A1B2C3D\r\n"
                             "# palettes of the first level\r\n"
                             "1000 16 Fire\r\n"
                             "\r\n"
                             "001020   16  Sea  # hand-made\n"
                             "just some words\n"
                             "001400 300 Too long\n"
                             "1000 8 Fire again\n"
                             "001800 8 Eight";
    BookmarksText read = ParseBookmarksText(text);
    ASSERT_TRUE(read.romName.has_value());
    EXPECT_EQ(*read.romName, "old, CRC-32 name.sfc");
    EXPECT_EQ(read.romCrc, 0x0A1B2C3Du);
    EXPECT_EQ(read.set.Count(), 3u);
    EXPECT_EQ(read.unreadLines, (std::vector<std::size_t>{6, 7}));
    EXPECT_EQ(read.repeatedLines, (std::vector<std::size_t>{8}));
    EXPECT_EQ(KeptLinesMessages(read, "name.tintara-bookmarks"),
              (std::vector<std::string>{
                  "lines 6 and 7 of name.tintara-bookmarks are not bookmarks; kept as they are",
                  "line 8 of name.tintara-bookmarks bookmarks an address an earlier line "
                  "bookmarks; kept as it is"}));

    read.set.Put(Mark(0x1020, 16, "Deep sea"));
    read.set.Put(Mark(0x1010, 8, "New"));
    read.set.Remove(0x1800);
    EXPECT_EQ(FormatBookmarksText(read.set, "name.sfc", 0xDEADBEEF),
              "# Tintara bookmarks for name.sfc, CRC-32 DEADBEEF\n"
              "# palettes of the first level\n"
              "1000 16 Fire\n"
              "001010 8 New\n"
              "\n"
              "001020 16 Deep sea\n"
              "just some words\n"
              "001400 300 Too long\n"
              "1000 8 Fire again\n");

    // One line that is no bookmark is told in the singular; a first line that is no
    // header of this program is a line of the file like any other.
    const BookmarksText one = ParseBookmarksText("# my own notes\n1400 16 A\n\n\n\nB\nG 1 D\n");
    EXPECT_FALSE(one.romCrc.has_value());
    EXPECT_EQ(one.set.Lines().front().text, "# my own notes");
    EXPECT_EQ(KeptLinesMessages(one, "x.tintara-bookmarks"),
              (std::vector<std::string>{"lines 6 and 7 of x.tintara-bookmarks are not "
                                        "bookmarks; kept as they are"}));
    EXPECT_EQ(KeptLinesMessages(ParseBookmarksText("1 1 a\n\nnothing\n"), "x"),
              (std::vector<std::string>{"line 3 of x is not a bookmark; kept as it is"}));
    std::string many;
    for (int k = 0; k < 8; ++k) {
        many += "?\n";
    }
    EXPECT_EQ(KeptLinesMessages(ParseBookmarksText(many), "x"),
              (std::vector<std::string>{
                  "lines 1, 2, 3, 4, 5 and 3 others of x are not bookmarks; kept as they are"}));
}

TEST(BookmarksText, WrittenSetReadsBackTheSame) {
    const CBookmarkSet set =
        SetOf({Mark(0x1400, 16, "#1 Sprite palette", "the sheet at 002000"),
               Mark(0x140C, 2, "Hero shirt"), Mark(0x1000, 16, "Fire  \\#", "a\nb")});
    const std::string text = FormatBookmarksText(set, "sprites, CRC-32 2.sfc", 0x0000ABCD);
    const BookmarksText read = ParseBookmarksText(text);
    EXPECT_EQ(read.romName, "sprites, CRC-32 2.sfc");
    EXPECT_EQ(read.romCrc, 0x0000ABCDu);
    EXPECT_TRUE(read.unreadLines.empty());
    EXPECT_EQ(read.set.Bookmarks(), set.Bookmarks());
    // Read and written again, the text does not change.
    EXPECT_EQ(FormatBookmarksText(read.set, "sprites, CRC-32 2.sfc", 0x0000ABCD), text);
}

// Of the bookmarks that hold an address, the one with the fewest words names it.
TEST(BookmarkSet, InnermostBookmarkNamesAnAddress) {
    const CBookmarkSet set = SetOf({
        Mark(0x1400, 16, "Sprites"),   // 1400-141F
        Mark(0x140C, 2, "Hero shirt"), // 140C-140F
        Mark(0x1410, 8, "Items"),      // 1410-141F
        Mark(0x1418, 8, "Later"),      // 1418-1427, as long as Items
        Mark(0x2000, 1, "Alone"),      // 2000-2001
        Mark(0xFFFFFFFE, 256, "Past 4 GiB"),
    });
    struct Case {
        std::uint64_t offset;
        const char* name; // null: none
    };
    const std::vector<Case> cases = {
        {0x13FF, nullptr},          {0x1400, "Sprites"},         {0x140B, "Sprites"},
        {0x140C, "Hero shirt"},     {0x140F, "Hero shirt"},      {0x1410, "Items"},
        {0x1417, "Items"},          {0x1418, "Later"},           {0x141F, "Later"},
        {0x1420, "Later"},          {0x1427, "Later"},           {0x1428, nullptr},
        {0x2000, "Alone"},          {0x2001, "Alone"},           {0x2002, nullptr},
        {0xFFFFFFFF, "Past 4 GiB"}, {0x1000001FD, "Past 4 GiB"}, {0x1000001FE, nullptr},
    };
    // The set a file reads into answers as the one made bookmark by bookmark.
    const BookmarksText read = ParseBookmarksText(FormatBookmarksText(set, "game.sfc", 0));
    for (const CBookmarkSet* which : {&set, &read.set}) {
        SCOPED_TRACE(which == &set ? "put" : "read");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.offset);
            const Bookmark* b = which->Innermost(c.offset);
            if (c.name == nullptr) {
                EXPECT_EQ(b, nullptr) << b->name;
            } else {
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->name, c.name);
            }
        }
    }
    EXPECT_EQ(CBookmarkSet().Innermost(0), nullptr);
    EXPECT_TRUE(set.At(0x2000)->PastEnd(0x2001));
    EXPECT_FALSE(set.At(0x2000)->PastEnd(0x2002));
}

// By address: adding, replacing in place, deleting, and the lookup following each change.
TEST(BookmarkSet, PutReplacesAndRemovesByAddress) {
    CBookmarkSet set;
    EXPECT_EQ(set.Put(Mark(0x20, 4, "B")), CBookmarkSet::PutResult::Added);
    EXPECT_EQ(set.Put(Mark(0x10, 4, "A")), CBookmarkSet::PutResult::Added);
    EXPECT_EQ(set.Put(Mark(0x30, 4, "C")), CBookmarkSet::PutResult::Added);
    EXPECT_EQ(set.Put(Mark(0x20, 4, "B")), CBookmarkSet::PutResult::Unchanged);
    EXPECT_EQ(set.Put(Mark(0x20, 2, "B2")), CBookmarkSet::PutResult::Replaced);
    EXPECT_EQ(set.Count(), 3u);
    ASSERT_EQ(set.Lines().size(), 3u);
    EXPECT_EQ(set.Lines()[0].bookmark->name, "A");
    EXPECT_EQ(set.Lines()[1].bookmark->name, "B2");
    EXPECT_EQ(set.Innermost(0x23)->name, "B2");
    EXPECT_EQ(set.Innermost(0x24), nullptr);
    // Replacing moves a bookmark in its place, taking another at its new address away.
    EXPECT_TRUE(set.Replace(0x30, Mark(0x10, 8, "C moved")));
    EXPECT_FALSE(set.Replace(0x30, Mark(0x40, 1, "none")));
    ASSERT_EQ(set.Lines().size(), 2u);
    EXPECT_EQ(set.Lines()[0].bookmark->name, "B2");
    EXPECT_EQ(set.Lines()[1].bookmark->name, "C moved");
    EXPECT_EQ(set.Innermost(0x1F)->name, "C moved");
    EXPECT_EQ(set.Count(), 2u);
    EXPECT_TRUE(set.Remove(0x10));
    EXPECT_TRUE(set.Put(Mark(0x10, 4, "A")) == CBookmarkSet::PutResult::Added);
    EXPECT_TRUE(set.Remove(0x20));
    EXPECT_FALSE(set.Remove(0x20));
    EXPECT_EQ(set.Innermost(0x20), nullptr);
    EXPECT_EQ(set.At(0x20), nullptr);
    EXPECT_EQ(set.Count(), 1u);
}

TEST(BookmarkSet, MergeByAddressAsksAboutClashes) {
    const CBookmarkSet start = SetOf({Mark(0x10, 4, "A"), Mark(0x20, 4, "B"), Mark(0x30, 4, "C")});
    const std::vector<Bookmark> incoming = {Mark(0x10, 4, "A"), Mark(0x20, 4, "B from patch"),
                                            Mark(0x30, 8, "C"), Mark(0x40, 1, "D")};
    std::vector<std::uint32_t> asked;
    CBookmarkSet set = start;
    const auto count = set.Merge(incoming, [&](const CBookmarkSet::Clash& clash) {
        asked.push_back(clash.current.address);
        EXPECT_NE(clash.current, clash.incoming);
        return clash.current.address == 0x20 ? CBookmarkSet::ClashChoice::TakeIncoming
                                             : CBookmarkSet::ClashChoice::KeepCurrent;
    });
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0x20, 0x30}));
    EXPECT_EQ(count.added, 1u);
    EXPECT_EQ(count.replaced, 1u);
    EXPECT_EQ(count.kept, 1u);
    EXPECT_EQ(count.same, 1u);
    EXPECT_FALSE(count.stopped);
    EXPECT_EQ(set.Bookmarks(),
              (std::vector<Bookmark>{Mark(0x10, 4, "A"), Mark(0x20, 4, "B from patch"),
                                     Mark(0x30, 4, "C"), Mark(0x40, 1, "D")}));

    CBookmarkSet stopped = start;
    const auto stop = stopped.Merge(
        incoming, [](const CBookmarkSet::Clash&) { return CBookmarkSet::ClashChoice::Stop; });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stopped, start);

    // The lookup follows what a merge put in, also one stopped half way.
    ASSERT_NE(set.Innermost(0x41), nullptr);
    EXPECT_EQ(set.Innermost(0x21)->name, "B from patch");
    EXPECT_EQ(set.Innermost(0x41)->name, "D");
    CBookmarkSet half = start;
    half.Merge({Mark(0x40, 1, "D"), Mark(0x20, 4, "B from patch")},
               [](const CBookmarkSet::Clash&) { return CBookmarkSet::ClashChoice::Stop; });
    ASSERT_NE(half.Innermost(0x40), nullptr);
    EXPECT_EQ(half.Innermost(0x40)->name, "D");
    EXPECT_EQ(half.Innermost(0x21)->name, "B");
}

TEST(BookmarkSet, ValidBookmarks) {
    std::string why;
    EXPECT_TRUE(ValidBookmark(Mark(0, 1, "a")));
    EXPECT_FALSE(ValidBookmark(Mark(0, 0, "a"), &why));
    EXPECT_EQ(why, "a bookmark covers 1 to 256 colors");
    EXPECT_FALSE(ValidBookmark(Mark(0, 257, "a")));
    EXPECT_FALSE(ValidBookmark(Mark(0, 1, " \t\n"), &why));
    EXPECT_EQ(why, "a bookmark needs a name");
    EXPECT_FALSE(ValidBookmark(Mark(0, 1, "a "), &why));
    EXPECT_FALSE(ValidBookmark(Mark(0, 1, "a", "\xFF"), &why));
    EXPECT_EQ(why, "names and notes are UTF-8 text");
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(IsUtf8(bad)) << bad;
    }
    EXPECT_TRUE(IsUtf8("\xF0\x9F\x8E\xAE \xE2\x82\xAC \xC3\xA9"));
}

TEST(BookmarksFile, RomCrcLeavesTheCopierHeaderOut) {
    const Bytes rom = test_files::RandomBytes(32 * 1024, 3);
    const Bytes copier = test_files::WithCopierHeader(rom);
    EXPECT_EQ(BookmarksRomCrc(rom.data(), rom.size()), Crc32(rom.data(), rom.size()));
    EXPECT_EQ(BookmarksRomCrc(copier.data(), copier.size()), Crc32(rom.data(), rom.size()));
}

TEST(BookmarksFile, WrittenReadMissingAndFailed) {
    CTempDir temp;
    const std::string path = temp.PathOf("rom.tintara-bookmarks");
    BookmarksText read;
    std::string error;
    EXPECT_EQ(ReadBookmarksFile(path, read, error), BookmarksRead::Missing);
    const CBookmarkSet set = SetOf({Mark(0x1400, 16, "Sprites")});
    ASSERT_TRUE(WriteBookmarksFile(path, set, "rom.sfc", 0x12345678, error)) << error;
    const Bytes written = CTempDir::Get(path);
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "# Tintara bookmarks for rom.sfc, CRC-32 12345678\n001400 16 Sprites\n");
    ASSERT_EQ(ReadBookmarksFile(path, read, error), BookmarksRead::Read);
    EXPECT_EQ(read.set.Bookmarks(), set.Bookmarks());
    EXPECT_EQ(ReadBookmarksFile(temp.PathOf(""), read, error), BookmarksRead::Failed);
    EXPECT_EQ(error, "it is a folder");
    EXPECT_FALSE(WriteBookmarksFile(temp.PathOf("none/x.tintara-bookmarks"), set, "r", 0, error));
}

TEST(BookmarksPlace, NamedAfterTheRom) {
    struct Case {
        const char* path;
        const char* beside;
    };
    const std::vector<Case> cases = {
        {"sample.sfc", "sample.sfc.tintara-bookmarks"},
        {"game.sfc", "game.sfc.tintara-bookmarks"},
        {"game.smc", "game.smc.tintara-bookmarks"},
        {"/roms/Game (USA).smc", "/roms/Game (USA).smc.tintara-bookmarks"},
        {"/roms/my.game.sfc", "/roms/my.game.sfc.tintara-bookmarks"},
        {"/roms/game", "/roms/game.tintara-bookmarks"},
        {"/roms/.hidden", "/roms/.hidden.tintara-bookmarks"},
        {"/ro.ms/game", "/ro.ms/game.tintara-bookmarks"},
        {"hack.bps", "hack.bps.tintara-bookmarks"},
        {"/roms/勇者.sfc", "/roms/勇者.sfc.tintara-bookmarks"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BookmarksPathBeside(c.path), c.beside) << c.path;
    }
}

// The fallback name is keyed by the whole path, the same for each spelling of it.
TEST(BookmarksPlace, FallbackIsKeyedByTheFullPath) {
    const std::string a = FallbackBookmarksPath("/data/Brackwood/Tintara", "/roms/game.sfc");
    EXPECT_EQ(a.rfind("/data/Brackwood/Tintara/bookmarks/game.sfc-", 0), 0u) << a;
    EXPECT_TRUE(a.ends_with(".tintara-bookmarks")) << a;
    EXPECT_EQ(a.size(), std::string("/data/Brackwood/Tintara/bookmarks/game.sfc-").size() + 16 +
                            std::string(".tintara-bookmarks").size());
    EXPECT_EQ(FallbackBookmarksPath("/data/Brackwood/Tintara/", "/roms/game.sfc"), a);
    EXPECT_NE(FallbackBookmarksPath("/data", "/other/game.sfc").substr(5),
              FallbackBookmarksPath("/data", "/roms/game.sfc").substr(5));
    EXPECT_EQ(FallbackBookmarksPath("D", "c:\\roms\\game.sfc"),
              FallbackBookmarksPath("D", "C:/roms/game.sfc"));
    EXPECT_TRUE(AbsolutePath("/roms/./x/../game.sfc").ends_with("/roms/game.sfc"));
    const std::string relative = AbsolutePath("game.sfc");
    EXPECT_TRUE(test_files::PathFromUtf8(relative).is_absolute()) << relative;
    EXPECT_TRUE(relative.ends_with("/game.sfc")) << relative;
}

TEST(BookmarksPlace, MakeFoldersMakesEveryMissingOne) {
    CTempDir temp;
    std::string error;
    const std::string deep = temp.PathOf("a/b/c");
    ASSERT_TRUE(MakeFolders(deep, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(test_files::PathFromUtf8(deep)));
    EXPECT_TRUE(MakeFolders(deep, error)) << error;
    temp.Put("file", {1});
    EXPECT_FALSE(MakeFolders(temp.PathOf("file/d"), error));
    EXPECT_FALSE(error.empty());
}

} // namespace
