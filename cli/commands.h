// tintara-cli: the palette editor's work for scripts and build servers.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // a file, format or range problem; nothing was changed
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

// Runs the command line args (without the program's name) and returns the exit status.
int RunTintaraCli(const std::vector<std::string>& args);

} // namespace cli
