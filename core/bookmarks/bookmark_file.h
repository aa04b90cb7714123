// The bookmarks file: UTF-8 text with LF line ends that a person can read, edit and diff.
//
//     # Tintara bookmarks for sample.sfc, CRC-32 1A2B3C4D
//     001400 16 Sprite palette  # the sheet at 002000
//     00140C 2 Hero shirt
//
// The first line names the ROM and its CRC-32 (without a copier header) when the file was
// written. Every other line is a bookmark, ADDRESS (hex file offset) COUNT (words, decimal)
// NAME, with a note after two blanks and a '#'; or a comment ('#' first), a blank line, or a
// line that is no bookmark, all of which are kept as they are.
//
// Names and notes are written as they are but for a backslash escape where the line would
// otherwise read differently: "\\" a backslash, "\t" "\n" "\r" and "\xHH" control
// characters, and in a name "\#" for a '#' that starts it or follows two blanks (where the
// note would start). Other backslashes read as themselves.
#pragma once

#include "core/bookmarks/bookmark_set.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "NAME.tintara-bookmarks"
inline constexpr char kBookmarksExtension[] = ".tintara-bookmarks";

// The CRC-32 the file records of a ROM image: without its copier header, the figure ROM
// lists give.
std::uint32_t BookmarksRomCrc(const std::uint8_t* image, std::size_t length);

// A name or note as a line holds it, and back.
std::string EscapeBookmarkName(std::string_view name);
std::string EscapeBookmarkNote(std::string_view note);
std::string UnescapeBookmarkText(std::string_view text);

// "001400 16 Sprite palette  # the sheet at 002000"
std::string FormatBookmarkLine(const Bookmark& bookmark);
// The bookmark a line gives; nullopt for anything else (comments and blank lines too).
std::optional<Bookmark> ParseBookmarkLine(std::string_view line);

struct BookmarksText {
    CBookmarkSet set;
    // What the first line says, when it is the file's own first line.
    std::optional<std::string> romName;
    std::optional<std::uint32_t> romCrc;
    // Lines (numbered from 1) that are no bookmark, no comment and no blank line, and
    // lines that bookmark an address an earlier line has bookmarked; both are kept.
    std::vector<std::size_t> unreadLines;
    std::vector<std::size_t> repeatedLines;
};

// Reads the file's text; nothing in it is refused, and every line of it is kept. A UTF-8
// byte order mark and CR before LF are taken off.
BookmarksText ParseBookmarksText(std::string_view text);
// The file's text: the first line for romName and romCrc, then the set's lines, each line
// read and not changed since as it was.
std::string FormatBookmarksText(const CBookmarkSet& set, std::string_view romName,
                                std::uint32_t romCrc);

// What is wrong with the lines ParseBookmarksText kept, for the file named fileName: at most
// one message for the lines that are no bookmark ("line 7 of sample.sfc.tintara-bookmarks is
// not a bookmark; kept as it is") and one for repeated addresses. Empty when nothing is.
std::vector<std::string> KeptLinesMessages(const BookmarksText& read, std::string_view fileName);

enum class BookmarksRead { Read, Missing, Failed };
// Reads the bookmarks file at path: Missing when there is none, Failed with the reason in
// error (naming no path) when it cannot be read or is too large to be one.
BookmarksRead ReadBookmarksFile(const std::string& path, BookmarksText& read, std::string& error);
// Replaces the file at path with the set's text, all or nothing, as the program's other
// written files are replaced. error says why, naming no path.
bool WriteBookmarksFile(const std::string& path, const CBookmarkSet& set, std::string_view romName,
                        std::uint32_t romCrc, std::string& error);
