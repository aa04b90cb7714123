// Bookmarks: named runs of colour words at file offsets, and the set of them one ROM has.
//
// The set keeps the lines of its file in their order, so that what a person wrote there
// (comments, blank lines, lines that are no bookmark) goes back into the file unchanged and
// in its place when the set is written again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A bookmark covers count words from a file offset: the bytes address to End() - 1.
inline constexpr std::uint32_t kMaxBookmarkWords = 256;

struct Bookmark {
    std::uint32_t address = 0;
    std::uint32_t count = 16; // words, 1 to kMaxBookmarkWords
    std::string name;         // UTF-8, not empty, no blanks at either end
    std::string note;         // UTF-8, no blanks at either end; may be empty

    std::uint64_t End() const { return std::uint64_t{address} + 2 * std::uint64_t{count}; }
    bool Holds(std::uint64_t offset) const { return offset >= address && offset < End(); }
    // Some of its words lie past the end of an image of imageLength bytes.
    bool PastEnd(std::uint64_t imageLength) const { return End() > imageLength; }

    bool operator==(const Bookmark& other) const = default;
};

// text without the blanks (spaces and tabs) at its ends, as names and notes are kept.
std::string_view TrimBlanks(std::string_view text);
// Whether text is well-formed UTF-8, as names and notes must be.
bool IsUtf8(std::string_view text);

class CBookmarkSet {
public:
    // A line of the file: a bookmark, or a line kept as it was written (a comment, a blank
    // line, or one that is no bookmark). text is the line as read; empty for a bookmark
    // made or changed since, which is written out afresh.
    struct Line {
        std::optional<Bookmark> bookmark;
        std::string text;

        bool operator==(const Line& other) const = default;
    };

    const std::vector<Line>& Lines() const { return m_lines; }
    // The bookmarks by ascending address.
    std::vector<Bookmark> Bookmarks() const;
    std::size_t Count() const { return m_nBookmarks; }
    bool Empty() const { return m_nBookmarks == 0; }
    const Bookmark* At(std::uint32_t address) const;

    enum class PutResult { Added, Replaced, Unchanged };
    // Adds the bookmark, or replaces the one at its address where that one stands. A new
    // one goes after the last bookmark below its address (before the first one above it
    // when there is none), so that a file in address order stays so. The bookmark must be
    // valid (ValidBookmark).
    PutResult Put(const Bookmark& bookmark);
    // The bookmark at from becomes bookmark, in its place in the file, taking another one
    // at bookmark's address away; false when there is none at from. bookmark must be valid.
    bool Replace(std::uint32_t from, const Bookmark& bookmark);
    // Deletes the bookmark at address; false when there is none.
    bool Remove(std::uint32_t address);
    // Appends a line as read: a bookmark (whose address must not be taken yet), or a kept
    // line when bookmark is empty.
    void AppendLine(std::optional<Bookmark> bookmark, std::string text);
    // Appends a whole file's lines as AppendLine does, indexing once: a file of thousands of
    // bookmarks reads in a moment.
    void AppendLines(std::vector<Line> lines);

    // The innermost bookmark whose range holds offset: of those that hold it, the one with
    // the fewest words, and of equal ones the one that starts last. Null when none does.
    const Bookmark* Innermost(std::uint64_t offset) const;

    // Merging another set's bookmarks in by address: a new address is added, the same
    // bookmark again changes nothing, and a different one at an address taken is a clash
    // that decide settles.
    struct Clash {
        Bookmark current;
        Bookmark incoming;
    };
    enum class ClashChoice { KeepCurrent, TakeIncoming, Stop };
    struct MergeCount {
        std::size_t added = 0;
        std::size_t replaced = 0;
        std::size_t kept = 0; // clashes settled for the current bookmark
        std::size_t same = 0;
        bool stopped = false; // decide said Stop: the set holds what was merged until then
    };
    MergeCount Merge(const std::vector<Bookmark>& incoming,
                     const std::function<ClashChoice(const Clash& clash)>& decide);

    bool operator==(const CBookmarkSet& other) const { return m_lines == other.m_lines; }

private:
    std::ptrdiff_t IndexOf(std::uint32_t address) const;
    // Put without rebuilding the lookup of Innermost, for changes made many at a time.
    PutResult PutUnindexed(const Bookmark& bookmark);
    // Rebuilds the lookup of Innermost after a change.
    void Reindex();

    std::vector<Line> m_lines;
    std::size_t m_nBookmarks = 0;
    // Innermost's lookup: the offsets where the innermost bookmark changes, ascending, and
    // for the stretch from each of them on the line whose bookmark it is (-1: none).
    std::vector<std::uint64_t> m_bounds;
    std::vector<std::ptrdiff_t> m_owners;
};

// A name and note as the set keeps them (trimmed), and whether a bookmark may go into a
// set: a name left, 1 to kMaxBookmarkWords words, UTF-8 text. why says what is wrong.
bool ValidBookmark(const Bookmark& bookmark, std::string* why = nullptr);
