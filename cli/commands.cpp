// tintara-cli's command table, its help texts and the dispatch to the command families.
#include "cli/commands.h"

#include "cli/cli_args.h"
#include "cli/cli_support.h"

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef TINTARA_VERSION
#define TINTARA_VERSION "0"
#endif

namespace cli {

namespace {

// Every family's commands, in the order the overview lists them.
const std::vector<Command>& AllCommands() {
    static const std::vector<Command> all = [] {
        std::vector<Command> commands;
        for (auto family : {FindCommands(), WordCommands(), PaletteCommands(), SnesCommands(),
                            PatchCommands(), BpsCommands(), ColourCommands(), RenderCommands(),
                            CompressCommands(), BookmarkCommands(), ScreenshotCommands()}) {
            commands.insert(commands.end(), family.begin(), family.end());
        }
        return commands;
    }();
    return all;
}

constexpr char kLayoutOptions[] = " --layout= --header --no-header";

constexpr char kLayoutHelp[] =
    "The layout is the one the ROM's internal header shows. --layout\n"
    "lorom|hirom|exhirom gives it, and --header or --no-header says whether a\n"
    "512-byte copier header comes first; by default a file 512 bytes past a\n"
    "multiple of 1024 has one.\n";

constexpr char kAddressHelp[] =
    "ADDRESS is a file offset in hex (1802, 0x1802, $1802) or a bus address BB:AAAA\n"
    "(80:9802, $C0:1802), turned into a file offset through the ROM's layout.\n";

const Command* FindCommand(const std::string& name) {
    for (const Command& c : AllCommands()) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

constexpr char kFilesHelp[] =
    "OUT files are written to a temporary file in the same folder and renamed, so a\n"
    "failure leaves nothing half-written.\n";

constexpr char kExitHelp[] =
    "Exit status: 0 on success, 1 when a file cannot be read or written or a value is\n"
    "out of range (one line on standard error says why; no file is changed), 2 when\n"
    "the command line is wrong.\n";

constexpr char kOverviewUsage[] = "Usage: tintara-cli COMMAND ARGUMENTS...\n";

std::string Overview() {
    std::string text =
        std::string(kOverviewUsage) + "Palettes in SNES ROM images, from scripts.\n\nCommands:\n";
    for (const Command& c : AllCommands()) {
        text += std::string("  ") + c.name + " " + c.synopsis + "\n      " + c.summary + "\n";
    }
    text += std::string("\n") + kAddressHelp + kLayoutHelp + "\n" + kFilesHelp + "\n" + kExitHelp +
            "\n" + "Run '" + kProgram + " COMMAND --help' for one command.\n";
    return text;
}

std::string CommandHelp(const Command& c) {
    std::string text = UsageLine(c) + "\n" + c.details;
    if (std::strstr(c.synopsis, "ADDRESS") != nullptr) {
        text += std::string("\n") + kAddressHelp;
    }
    if (c.layout) {
        text += std::string(std::strstr(c.synopsis, "ADDRESS") ? "" : "\n") + kLayoutHelp;
    }
    if (std::strstr(c.synopsis, "OUT") != nullptr) {
        text += std::string("\n") + kFilesHelp;
    }
    return text;
}

} // namespace

int RunTintaraCli(const std::vector<std::string>& args) {
    if (args.empty()) {
        WriteAll(STDERR_FILENO, Overview());
        return kExitUsage;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        if (args.size() > 1) {
            if (const Command* c = FindCommand(args[1])) {
                return Print(CommandHelp(*c));
            }
        }
        return Print(Overview());
    }
    if (first == "--version") {
        return Print(std::string(kProgram) + " " + TINTARA_VERSION + "\n");
    }
    const Command* c = FindCommand(first);
    if (c == nullptr) {
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": unknown command '" + first + "'\n" +
                                    kOverviewUsage + "Run '" + kProgram +
                                    " --help' for the commands.\n");
        return kExitUsage;
    }
    CArgs parsed;
    std::string error;
    const std::string options = std::string(c->options) + (c->layout ? kLayoutOptions : "");
    if (!parsed.Parse(std::vector<std::string>(args.begin() + 1, args.end()), options, error)) {
        return UsageError(*c, error);
    }
    if (parsed.WantsHelp()) {
        return Print(CommandHelp(*c));
    }
    const std::size_t n = parsed.Positional().size();
    if (n < c->minArgs) {
        return UsageError(*c, "too few arguments");
    }
    if (n > c->maxArgs) {
        return UsageError(*c, "too many arguments");
    }
    return c->run(*c, parsed);
}

} // namespace cli
