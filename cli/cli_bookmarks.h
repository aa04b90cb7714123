// A ROM's bookmarks for the command line: where their file is, read with what is wrong in it
// told once on standard error, and the names that lines of addresses carry.
#pragma once

#include "cli/cli_support.h"

#include "core/bookmarks/bookmark_file.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cli {

// The bookmarks file of the ROM at romPath as the editor finds it: in the user's data folder
// when one is there (it only is where the ROM's folder could not be written), else beside
// the ROM.
struct RomBookmarks {
    std::string romPath;
    std::string path;      // where the file is, or is written first
    bool exists = false;   // there is a file there
    bool fallback = false; // in the user's data folder
    BookmarksText read;
    std::uint32_t romCrc = 0; // of the ROM as read, without a copier header
};

// Reads the ROM's bookmarks file, if it has one, and tells on standard error the lines kept
// that are no bookmarks and a CRC-32 that is not this ROM's. A file that is there but cannot
// be read fails.
Result<RomBookmarks> ReadRomBookmarks(const std::string& romPath,
                                      const std::vector<std::uint8_t>& rom);
// Writes the set back where it was read from, or beside the ROM; where that folder cannot
// take it, into the user's data folder, saying so. kExitOk or the failure's status.
int WriteRomBookmarks(RomBookmarks& bookmarks);

// The names lines of addresses end with, when the ROM has a bookmarks file: the name of the
// innermost bookmark holding an address, as the file writes it.
class CBookmarkNames {
public:
    // The ROM's bookmarks, if it has any; a file that cannot be read is told and gives none.
    CBookmarkNames(const std::string& romPath, const std::vector<std::uint8_t>& rom);
    // The names point into the set: no copies.
    CBookmarkNames(const CBookmarkNames&) = delete;
    CBookmarkNames& operator=(const CBookmarkNames&) = delete;

    // No bookmark to name anything (no file, or none in it).
    bool Empty() const { return m_set.Empty(); }
    // " NAME" appended to line when a bookmark holds offset; nothing otherwise.
    void Append(std::string& line, std::uint64_t offset) const;
    // The same name, without the blank; null when no bookmark holds offset.
    const std::string* NameAt(std::uint64_t offset) const;

private:
    CBookmarkSet m_set;
    std::unordered_map<const Bookmark*, std::string> m_names;
};

} // namespace cli
