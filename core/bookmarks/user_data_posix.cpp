// The user's data folder on POSIX systems, by the XDG rule Qt follows.
#include "core/bookmarks/bookmark_place.h"

#include <cstdlib>

namespace {

std::string Cleaned(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative one does not count, as the XDG rule says.
    std::string data = xdg != nullptr && xdg[0] == '/' ? Cleaned(xdg) : std::string();
    if (data.empty()) {
        const char* home = std::getenv("HOME");
        data = home != nullptr && home[0] != 0 ? Cleaned(home) : std::string("/");
        data += data.back() == '/' ? ".local/share" : "/.local/share";
    }
    return data + "/Brackwood/Tintara";
}
