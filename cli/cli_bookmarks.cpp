/*
 * Finds, reads and writes the bookmarks file of a ROM, and looks up bookmark names for address
 * listings. ReadRomBookmarks settles on one of two places for the file and records it in
 * RomBookmarks, which WriteRomBookmarks uses to write back to the same place. CBookmarkNames reads
 * through the same function, then keeps the set and a table of escaped names. Warnings go to
 * standard error, apart from the listings.
 */
#include "cli/cli_bookmarks.h"

#include "core/bookmarks/bookmark_place.h"
#include "core/hex_text.h"
#include "core/sys_file.h"

#include <unistd.h>

namespace cli {

namespace {

std::string FileNameOf(const std::string& path) {
    const std::size_t cut = sysio::LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string CrcText(std::uint32_t crc) {
    std::string text;
    AppendHex(text, crc, 8);
    return text;
}

void Tell(const std::string& message) {
    WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + message + "\n");
}

// Empty when there is no user data folder, which both callers take as having no second place.
std::string FallbackPathOf(const std::string& romPath) {
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : FallbackBookmarksPath(data, AbsolutePath(romPath));
}

} // namespace

Result<RomBookmarks> ReadRomBookmarks(const std::string& romPath,
                                      const std::vector<std::uint8_t>& rom) {
    RomBookmarks found;
    found.romPath = romPath;
    found.romCrc = BookmarksRomCrc(rom.data(), rom.size());
    std::string error;
    const std::string fallback = FallbackPathOf(romPath);
    // Starting as Missing sends a ROM without a fallback path straight to the file beside it.
    BookmarksRead how = BookmarksRead::Missing;
    if (!fallback.empty()) {
        how = ReadBookmarksFile(fallback, found.read, error);
        found.path = fallback;
        found.fallback = true;
    }
    // Only a missing fallback leads on to the file beside the ROM. One that exists but cannot be
    // read is reported below, not passed over for another file. If both are missing, path is left
    // beside the ROM, where a first write goes.
    if (how == BookmarksRead::Missing) {
        found.path = BookmarksPathBeside(romPath);
        found.fallback = false;
        how = ReadBookmarksFile(found.path, found.read, error);
    }
    if (how == BookmarksRead::Failed) {
        return FailWith("cannot read the bookmarks file " + found.path + ": " + error);
    }
    found.exists = how == BookmarksRead::Read;
    if (!found.exists) {
        return found;
    }
    const std::string name = FileNameOf(found.path);
    for (const std::string& message : KeptLinesMessages(found.read, name)) {
        Tell(message);
    }
    // A differing CRC-32 is a warning; the bookmarks are still returned.
    if (found.read.romCrc && *found.read.romCrc != found.romCrc) {
        Tell(name + " was written for a ROM with CRC-32 " + CrcText(*found.read.romCrc) +
             (found.read.romName ? " (" + *found.read.romName + ")" : std::string()) + "; " +
             romPath + " has CRC-32 " + CrcText(found.romCrc));
    }
    return found;
}

int WriteRomBookmarks(RomBookmarks& bookmarks) {
    const std::string romName = FileNameOf(bookmarks.romPath);
    std::string error;
    if (WriteBookmarksFile(bookmarks.path, bookmarks.read.set, romName, bookmarks.romCrc, error)) {
        return kExitOk;
    }
    // The later calls reuse error, so the first reason is saved for the messages below.
    const std::string besideError = error;
    // Empty if the failed write was already to the fallback, so the same path is not tried twice.
    const std::string fallback =
        bookmarks.fallback ? std::string() : FallbackPathOf(bookmarks.romPath);
    if (fallback.empty()) {
        return Fail("cannot write the bookmarks file " + bookmarks.path + ": " + besideError);
    }
    const std::size_t cut = sysio::LastSeparator(fallback);
    if (!MakeFolders(fallback.substr(0, cut), error) ||
        !WriteBookmarksFile(fallback, bookmarks.read.set, romName, bookmarks.romCrc, error)) {
        return Fail("cannot write the bookmarks file " + bookmarks.path + ": " + besideError +
                    "; nor " + fallback + ": " + error);
    }
    Tell("cannot write the bookmarks file " + bookmarks.path + " (" + besideError +
         "); the bookmarks are kept in " + fallback);
    // Remembers the new place, so another write of this object goes straight there.
    bookmarks.path = fallback;
    bookmarks.fallback = true;
    return kExitOk;
}

CBookmarkNames::CBookmarkNames(const std::string& romPath, const std::vector<std::uint8_t>& rom) {
    auto found = ReadRomBookmarks(romPath, rom);
    if (!found) {
        // ReadRomBookmarks has already told the reason; this adds what it means for the listing.
        // The set stays empty.
        Tell("the matches are listed without bookmark names");
        return;
    }
    // The set must be in place before the loop, as m_names is keyed by the addresses of the
    // bookmarks inside m_set. Changing m_set later would leave those keys stale.
    m_set = std::move(found->read.set);
    for (const CBookmarkSet::Line& line : m_set.Lines()) {
        if (line.bookmark) {
            // Escaped once here, so naming a row costs a lookup and no new string.
            m_names[&*line.bookmark] = EscapeBookmarkName(line.bookmark->name);
        }
    }
}

const std::string* CBookmarkNames::NameAt(std::uint64_t offset) const {
    // The pointer leads into m_set, so it can serve as the key for m_names.
    const Bookmark* b = m_set.Innermost(offset);
    if (b == nullptr) {
        return nullptr;
    }
    const auto it = m_names.find(b);
    return it == m_names.end() ? nullptr : &it->second;
}

void CBookmarkNames::Append(std::string& line, std::uint64_t offset) const {
    if (const std::string* name = NameAt(offset)) {
        line += ' ';
        line += *name;
    }
}

} // namespace cli
