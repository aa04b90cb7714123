// The user's data folder on Windows: the roaming application data folder, as Qt asks the
// shell for it.
#include "core/bookmarks/bookmark_place.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>

std::string UserDataFolder() {
    PWSTR wide = nullptr;
    std::string folder;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &wide))) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (n > 1) {
            folder.resize(static_cast<std::size_t>(n - 1));
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, folder.data(), n, nullptr, nullptr);
        }
    }
    CoTaskMemFree(wide);
    if (folder.empty()) {
        return folder;
    }
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    return folder + "/Brackwood/Tintara";
}
