#include "app/display.h"

#include <windows.h>

#include <cstdio>

namespace {

// Whether a standard handle leads to a console, pipe or file (one a parent gave).
bool LeadsSomewhere(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

bool HasDisplay() {
    // A Windows program runs on a desktop; the window system never aborts for lack of one.
    return true;
}

bool DisplayCanBeMissing() {
    return false;
}

void PrepareTextOnlyRun() {}

void SendTextToParentConsole() {
    const bool out = LeadsSomewhere(STD_OUTPUT_HANDLE);
    const bool err = LeadsSomewhere(STD_ERROR_HANDLE);
    if ((out && err) || GetConsoleWindow() != nullptr || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    // Redirected output stays redirected; the rest goes to the command prompt's window.
    if (!out) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!err) {
        std::freopen("CONOUT$", "w", stderr);
    }
}
