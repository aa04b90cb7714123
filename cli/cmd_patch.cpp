// tintara-cli ips and apply-ips: patches of the differences between two images.
#include "cli/cli_support.h"

#include "core/ips_patch.h"

#include <string>
#include <vector>

namespace cli {

namespace {

int RunIps(const Command&, const CArgs& args) {
    return WritePatchOf(args, CreateIpsPatch);
}

int RunApplyIps(const Command&, const CArgs& args) {
    auto read = ReadImageAndPatch(args);
    if (!read) {
        return read.Status();
    }
    std::string error;
    if (!ApplyIpsPatch(read->patch.data(), read->patch.size(), read->image, error)) {
        return Fail(args.Positional()[1] + ": " + error);
    }
    return WriteFile(args.Positional()[2], read->image);
}

const Command kCommands[] = {
    {"ips", "ORIGINAL EDITED OUT", "write an IPS patch of the differences",
     "Writes to OUT an IPS patch that turns ORIGINAL into EDITED. EDITED may be\n"
     "longer; a shorter one is recorded as a length after EOF, as common patchers\n"
     "do. The files may not differ past 16 MiB, the most an IPS patch can reach.\n",
     "", false, 3, 3, RunIps},
    {"apply-ips", "ROM PATCH OUT", "write a patched copy of an image",
     "Applies the IPS patch PATCH to ROM and writes the result to OUT; ROM itself is\n"
     "not changed unless OUT names it. The whole patch is checked first: a broken\n"
     "one writes nothing.\n",
     "", false, 3, 3, RunApplyIps},
};

} // namespace

std::span<const Command> PatchCommands() {
    return kCommands;
}

} // namespace cli
