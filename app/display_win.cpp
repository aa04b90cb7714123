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
    // Before joining: a console's handles would lead somewhere afterwards, though the C
    // runtime set up its streams from the ones the program started with.
    const bool out = LeadsSomewhere(STD_OUTPUT_HANDLE);
    const bool err = LeadsSomewhere(STD_ERROR_HANDLE);
    // Qt's parser prints only where it sees a console or handles passed at start-up, else it
    // shows a message box: joined to the parent's console it prints, also where a command
    // prompt redirected the output (the handles are inherited, not passed).
    if (GetConsoleWindow() != nullptr || !AttachConsole(ATTACH_PARENT_PROCESS)) {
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
