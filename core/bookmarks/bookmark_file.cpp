/*
 * Turns a set of bookmarks into text lines and back, and moves that text to and from disk. Reading
 * checks the file's kind and size, loads its bytes, then cuts them into lines; a line that is not
 * the head, blank or a comment goes to the single-line parser. The raw line travels beside the
 * parsed bookmark in the set, and that is how writing can give untouched lines back. The escaping
 * and unescaping functions are two halves of one format and have to change together. No state
 * outlives a call.
 */
#include "core/bookmarks/bookmark_file.h"

#include "core/crc32.h"
#include "core/file_io.h"
#include "core/hex_text.h"
#include "core/snes_layout.h"
#include "core/sys_file.h"

#include <cerrno>
#include <unordered_set>

namespace {

// The writer and the parser share these two strings. If either changes, the head of an existing
// file no longer matches, is kept as an ordinary comment, and the next write puts a second head
// above it.
constexpr std::string_view kHeadStart = "# Tintara bookmarks for ";
constexpr std::string_view kHeadCrc = ", CRC-32 ";
// A bookmarks file is a page of text; anything this large is something else.
constexpr std::uint64_t kMaxFileSize = 16u << 20;
// How many line numbers a message lists before it counts the rest.
constexpr std::size_t kListedLines = 5;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Gives -1 for a character that is no hex digit, so callers test for >= 0 before they do
// arithmetic with it.
int HexValue(char c) {
    const auto v = ParseHexDigits(std::string_view(&c, 1), 1);
    return v ? static_cast<int>(*v) : -1;
}

// Takes an unsigned char because the test against 0x20 would catch bytes from 0x80 up if they were
// negative. Those bytes pass through unchanged, which keeps UTF-8 sequences whole; 0x07 becomes
// \x07.
void AppendEscaped(std::string& out, unsigned char c) {
    switch (c) {
    case '\\':
        out += "\\\\";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
        out += "\\x";
        AppendHex(out, c, 2);
        return;
    }
    out += static_cast<char>(c);
}

// The next blank-separated token of text from pos on, past the blanks before it.
std::string_view Token(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) {
        ++pos;
    }
    // Empty when only blanks were left. Otherwise pos stops on the blank after the token, so
    // successive calls walk along the line.
    return text.substr(start, pos - start);
}

std::string_view TrimEndBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsBlankOrComment(std::string_view line) {
    std::size_t k = 0;
    while (k < line.size() && IsBlank(line[k])) {
        ++k;
    }
    return k == line.size() || line[k] == '#';
}

// "7", "7 and 9", "7, 9, 12, 15, 20 and 6 others"
std::string LineList(const std::vector<std::size_t>& lines) {
    std::string text;
    const std::size_t listed = std::min(lines.size(), kListedLines);
    for (std::size_t k = 0; k < listed; ++k) {
        if (k > 0) {
            // Compares with the full count, not the listed one: with nine lines the fifth number
            // still gets a comma, since " and 4 others" follows it.
            text += k + 1 == lines.size() ? " and " : ", ";
        }
        text += std::to_string(lines[k]);
    }
    if (lines.size() > listed) {
        text += " and " + std::to_string(lines.size() - listed) + " others";
    }
    return text;
}

} // namespace

std::uint32_t BookmarksRomCrc(const std::uint8_t* image, std::size_t length) {
    // The length alone decides whether a header is there; the bytes are not looked at.
    if (HasCopierHeader(length)) {
        return Crc32(image + kCopierHeaderSize, length - kCopierHeaderSize);
    }
    return Crc32(image, length);
}

// The test for two blanks looks at the escaped output, where a tab is already a backslash and a t,
// so only real spaces count. "a  #b" becomes "a  \#b": the backslash now stands before the '#',
// and ParseBookmarkLine finds no note there.
std::string EscapeBookmarkName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        // A '#' that starts the name or follows two blanks would start a note.
        if (c == '#' && (out.empty() || out.ends_with("  "))) {
            out += "\\#";
        } else {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// A '#' needs no escape here, because the parser stops at the first one that opens a note and
// takes the rest whole. The ROM name in the head line is escaped this way too.
std::string EscapeBookmarkNote(std::string_view note) {
    std::string out;
    out.reserve(note.size());
    for (const char c : note) {
        AppendEscaped(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::string UnescapeBookmarkText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\' || k + 1 == text.size()) {
            out += text[k];
            continue;
        }
        const char next = text[k + 1];
        switch (next) {
        case '\\':
        case '#':
            out += next;
            ++k;
            continue;
        case 't':
            out += '\t';
            ++k;
            continue;
        case 'n':
            out += '\n';
            ++k;
            continue;
        case 'r':
            out += '\r';
            ++k;
            continue;
        case 'x':
            // Only ASCII: a byte above would be a piece of a character, no character.
            if (k + 3 < text.size() && HexValue(text[k + 2]) >= 0 && HexValue(text[k + 3]) >= 0) {
                // "\x41" gives 4 * 16 + 1 = 65, an 'A'. Moving k by 3 here and by 1 in the loop
                // passes all four characters.
                const int value = HexValue(text[k + 2]) * 16 + HexValue(text[k + 3]);
                if (value < 0x80) {
                    out += static_cast<char>(value);
                    k += 3;
                    continue;
                }
            }
            break;
        default:
            break;
        }
        // Reached when no escape matched. Only the backslash is written and k stays on it, so the
        // next round copies the following character as ordinary text: "\q" remains "\q".
        out += '\\';
    }
    return out;
}

std::string FormatBookmarkLine(const Bookmark& bookmark) {
    std::string line = FormatOffset6(bookmark.address);
    line += ' ';
    line += std::to_string(bookmark.count);
    line += ' ';
    line += EscapeBookmarkName(bookmark.name);
    if (!bookmark.note.empty()) {
        line += "  # ";
        line += EscapeBookmarkNote(bookmark.note);
    }
    return line;
}

std::optional<Bookmark> ParseBookmarkLine(std::string_view line) {
    if (!IsUtf8(line) || IsBlankOrComment(line)) {
        return std::nullopt;
    }
    std::size_t pos = 0;
    const auto address = ParseHexDigits(WithoutHexPrefix(Token(line, pos)), 8);
    const std::string_view countText = Token(line, pos);
    // At most three digits are let through, so the sum below ends at 999 at most and cannot
    // overflow.
    if (!address || countText.empty() || countText.size() > 3 ||
        countText.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    Bookmark bookmark;
    bookmark.address = *address;
    bookmark.count = 0;
    for (const char digit : countText) {
        bookmark.count = bookmark.count * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    while (pos < line.size() && IsBlank(line[pos])) {
        ++pos;
    }
    const std::string_view rest = line.substr(pos);
    // The note starts at the first '#' after two blanks, past the name's first character
    // (which may be a '#' itself).
    std::size_t hash = std::string_view::npos;
    // The rest starts with a non-blank, so the earliest place with two blanks before it is index
    // 3, as in "a  # note". The search runs on the still escaped text; unescaping first would turn
    // a "\#" of the name into the start of a note.
    for (std::size_t k = 3; k < rest.size(); ++k) {
        if (rest[k] == '#' && IsBlank(rest[k - 1]) && IsBlank(rest[k - 2])) {
            hash = k;
            break;
        }
    }
    const std::string_view name =
        TrimEndBlanks(hash == std::string_view::npos ? rest : rest.substr(0, hash));
    bookmark.name = std::string(TrimBlanks(UnescapeBookmarkText(name)));
    if (hash != std::string_view::npos) {
        bookmark.note = std::string(TrimBlanks(UnescapeBookmarkText(rest.substr(hash + 1))));
    }
    // The digit tests admit counts from 0 to 999; whether the bookmark as a whole is acceptable is
    // decided here.
    if (!ValidBookmark(bookmark)) {
        return std::nullopt;
    }
    return bookmark;
}

BookmarksText ParseBookmarksText(std::string_view text) {
    BookmarksText read;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<CBookmarkSet::Line> lines;
    std::unordered_set<std::uint32_t> taken;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A line end closes a line and opens none, so "a\nb" and "a\nb\n" both give two lines.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        ++number;
        if (number == 1 && line.starts_with(kHeadStart)) {
            // Searches from the end because the ROM's name may itself contain the CRC label; the
            // last one is the real one.
            const std::size_t crcAt = line.rfind(kHeadCrc);
            // Keeps the name's length, a subtraction of unsigned values, from wrapping. Equality
            // is allowed and gives an empty name.
            if (crcAt != std::string_view::npos && crcAt >= kHeadStart.size()) {
                const std::string_view digits = line.substr(crcAt + kHeadCrc.size());
                const auto crc = digits.size() == 8 ? ParseHexDigits(digits, 8) : std::nullopt;
                if (crc) {
                    read.romName = UnescapeBookmarkText(
                        line.substr(kHeadStart.size(), crcAt - kHeadStart.size()));
                    read.romCrc = *crc;
                    // The head is not added to the lines, since FormatBookmarksText writes a new
                    // one. A first line that fails these tests falls through and is kept as a
                    // comment.
                    continue;
                }
            }
        }
        if (IsBlankOrComment(line)) {
            lines.push_back({std::nullopt, std::string(line)});
            continue;
        }
        std::optional<Bookmark> bookmark = ParseBookmarkLine(line);
        if (!bookmark) {
            read.unreadLines.push_back(number);
        } else if (!taken.insert(bookmark->address).second) {
            read.repeatedLines.push_back(number);
            // Without its bookmark the repeated line enters the set as plain text, which keeps the
            // addresses unique there.
            bookmark.reset();
        }
        lines.push_back({std::move(bookmark), std::string(line)});
    }
    read.set.AppendLines(std::move(lines));
    return read;
}

std::string FormatBookmarksText(const CBookmarkSet& set, std::string_view romName,
                                std::uint32_t romCrc) {
    std::string text(kHeadStart);
    text += EscapeBookmarkNote(romName);
    text += kHeadCrc;
    AppendHex(text, romCrc, 8);
    text += '\n';
    for (const CBookmarkSet::Line& line : set.Lines()) {
        // A bookmark with empty text is formatted afresh. Empty text without a bookmark is a blank
        // line and is written as one.
        text += line.bookmark && line.text.empty() ? FormatBookmarkLine(*line.bookmark) : line.text;
        text += '\n';
    }
    return text;
}

std::vector<std::string> KeptLinesMessages(const BookmarksText& read, std::string_view fileName) {
    std::vector<std::string> messages;
    const std::string of = " of " + std::string(fileName);
    if (const auto& lines = read.unreadLines; !lines.empty()) {
        messages.push_back(
            lines.size() == 1
                ? "line " + LineList(lines) + of + " is not a bookmark; kept as it is"
                : "lines " + LineList(lines) + of + " are not bookmarks; kept as they are");
    }
    if (const auto& lines = read.repeatedLines; !lines.empty()) {
        messages.push_back(
            lines.size() == 1 ? "line " + LineList(lines) + of +
                                    " bookmarks an address an earlier line bookmarks; kept as it is"
                              : "lines " + LineList(lines) + of +
                                    " bookmark addresses earlier lines bookmark; kept as they are");
    }
    return messages;
}

BookmarksRead ReadBookmarksFile(const std::string& path, BookmarksText& read, std::string& error) {
    // Emptied first, so a missing or failed read leaves no bookmarks from an earlier call behind.
    // For a missing file, error is left as it was.
    read = BookmarksText();
    sysio::Info info;
    if (!sysio::Stat(path, info)) {
        const int err = sysio::LastError();
        if (err == ENOENT) {
            return BookmarksRead::Missing;
        }
        error = sysio::ErrorText(err);
        return BookmarksRead::Failed;
    }
    if (info.kind == sysio::Kind::Regular && info.size > kMaxFileSize) {
        error = "it is too large for a bookmarks file";
        return BookmarksRead::Failed;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) {
        return BookmarksRead::Failed;
    }
    // The parser copies what it keeps into strings, so the byte buffer may go when this function
    // returns. An empty file gives an empty set and counts as read.
    read = ParseBookmarksText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return BookmarksRead::Read;
}

bool WriteBookmarksFile(const std::string& path, const CBookmarkSet& set, std::string_view romName,
                        std::uint32_t romCrc, std::string& error) {
    // The whole text is built in memory before the file is touched.
    const std::string text = FormatBookmarksText(set, romName, romCrc);
    return WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                               text.size(), error);
}
