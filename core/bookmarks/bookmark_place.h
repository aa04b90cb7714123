// Where a ROM's bookmarks file lives: beside the ROM, named after it; or, where the ROM's
// folder cannot be written, in the user's data folder under a name keyed by the ROM's full
// path. The editor and the command line find it by the same rules. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

// "sample.sfc" gives "sample.sfc.tintara-bookmarks": the whole file name, as the save journal
// is named, so that game.sfc and game.smc in one folder keep their own bookmarks.
std::string BookmarksFileName(std::string_view fileName);
// The bookmarks file beside the file at path (a ROM or a patch).
std::string BookmarksPathBeside(std::string_view path);

// path made absolute against the working folder, "." and ".." taken out, with '/' between
// its parts: the full path the fallback name is keyed by. path itself when that fails.
std::string AbsolutePath(const std::string& path);
// The fallback file for the ROM at absolutePath, in dataFolder: dataFolder/bookmarks/
// NAME-KEY.tintara-bookmarks, NAME the ROM's whole file name, KEY 16 hex digits of a hash of
// the full path.
std::string FallbackBookmarksPath(std::string_view dataFolder, std::string_view absolutePath);

// The user's data folder as the editor's Qt names it for the organisation "Brackwood" and
// the application "Tintara" (QStandardPaths::AppDataLocation): $XDG_DATA_HOME/Brackwood/
// Tintara, by default ~/.local/share/Brackwood/Tintara; on Windows the roaming application
// data folder's Brackwood\Tintara. Empty when the system names none.
std::string UserDataFolder();

// Makes the folder at path and the ones above it that are missing; error says why.
bool MakeFolders(const std::string& path, std::string& error);
