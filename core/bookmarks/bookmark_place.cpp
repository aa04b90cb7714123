/*
 * Works out where a bookmarks file goes from UTF-8 path strings, and creates folders. The name
 * beside a file is plain text work, while the fallback name hashes the path's spelling, so a path
 * should go through AbsolutePath first, or two spellings of one place get two keys. No state is
 * kept between calls.
 */
#include "core/bookmarks/bookmark_place.h"

#include "core/bookmarks/bookmark_file.h"
#include "core/hex_text.h"
#include "core/sys_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

// A char8_t string makes the path read the bytes as UTF-8; plain char would mean the code page on
// Windows.
std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

} // namespace

std::string BookmarksFileName(std::string_view fileName) {
    return std::string(fileName) + kBookmarksExtension;
}

std::string BookmarksPathBeside(std::string_view path) {
    const std::size_t cut = sysio::LastSeparator(path);
    // The separator stays with the folder: "roms/a.sfc" cuts at 4 and the name starts at 5.
    const std::size_t start = cut == std::string_view::npos ? 0 : cut + 1;
    return std::string(path.substr(0, start)) + BookmarksFileName(path.substr(start));
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(PathOf(path), error);
    if (error) {
        return path;
    }
    // Works on the text alone: symbolic links are not resolved, and the file need not exist.
    return Utf8Of(full.lexically_normal().generic_u8string());
}

std::string FallbackBookmarksPath(std::string_view dataFolder, std::string_view absolutePath) {
    // Both separators and a drive letter's case name the same file on Windows; the editor
    // and the command line may spell them differently.
    std::string key(absolutePath);
    for (char& c : key) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (key.size() >= 2 && key[1] == ':' && key[0] >= 'a' && key[0] <= 'z') {
        key[0] = static_cast<char>(key[0] - 'a' + 'A');
    }
    // FNV-1a, 64 bits: the same on every machine and every run.
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : key) {
        // Without the cast, a signed char above 0x7F would sign-extend and change the key between
        // platforms.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    }
    const std::size_t cut = key.rfind('/');
    std::string file = cut == std::string::npos ? key : key.substr(cut + 1);
    file += '-';
    AppendHex(file, static_cast<std::uint32_t>(hash >> 32), 8);
    AppendHex(file, static_cast<std::uint32_t>(hash), 8);
    file += kBookmarksExtension;
    std::string folder(dataFolder);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder + "bookmarks/" + file;
}

bool MakeFolders(const std::string& path, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(PathOf(path), code);
    // An existing folder is no error, though create_directories returns false for it, so the code
    // is tested instead.
    if (code) {
        error = code.message();
        return false;
    }
    return true;
}
