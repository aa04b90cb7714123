// tintara-cli bps and apply-patch: BPS patches, with the checksums that tell a wrong ROM,
// and either kind of patch applied by what its first bytes say.
#include "cli/cli_support.h"

#include "core/bps_patch.h"
#include "core/ips_patch.h"

#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

int RunBps(const Command&, const CArgs& args) {
    return WritePatchOf(args, CreateBpsPatch);
}

int RunApplyPatch(const Command&, const CArgs& args) {
    const auto& pos = args.Positional();
    auto read = ReadImageAndPatch(args);
    if (!read) {
        return read.Status();
    }
    std::vector<std::uint8_t>* image = &read->image;
    const std::vector<std::uint8_t>* patch = &read->patch;
    switch (DetectPatchKind(patch->data(), patch->size())) {
    case PatchKind::Ips: {
        std::string error;
        const IpsTarget target =
            args.Has("--headered") ? IpsTarget::AfterCopierHeader : IpsTarget::WholeFile;
        if (!ApplyIpsPatch(patch->data(), patch->size(), *image, error, target)) {
            return Fail(pos[1] + ": " + error);
        }
        break;
    }
    case PatchKind::Bps: {
        BpsApplyOptions options;
        options.ignoreChecksum = args.Has("--ignore-checksum");
        const BpsResult r = ApplyBpsPatch(patch->data(), patch->size(), *image, options);
        if (!r.Ok()) {
            const bool canIgnore =
                r.failure == BpsFailure::SourceCrc || r.failure == BpsFailure::TargetCrc;
            return Fail(pos[1] + ": " + r.message +
                        (canIgnore ? " (--ignore-checksum applies it anyway)" : ""));
        }
        if (const int status = WriteFile(pos[2], *image); status != kExitOk) {
            return status;
        }
        for (const std::string& note : r.notes) {
            WriteAll(STDERR_FILENO, std::string(kProgram) + ": " + pos[1] + ": " + note + "\n");
        }
        return kExitOk;
    }
    case PatchKind::Unknown:
        return Fail(pos[1] + ": not a patch (it starts with neither PATCH nor BPS1)");
    }
    return WriteFile(pos[2], *image);
}

const Command kCommands[] = {
    {"bps", "ORIGINAL EDITED OUT", "write a BPS patch of the differences",
     "Writes to OUT a BPS patch that turns ORIGINAL into EDITED. The files may have\n"
     "any sizes. The patch carries the CRC-32 of both files and of itself, so that it\n"
     "is never applied to the wrong ROM, and finds blocks of 32 bytes or more that\n"
     "moved, which keeps it small when data was inserted.\n",
     "", false, 3, 3, RunBps},
    {"apply-patch", "ROM PATCH OUT [--ignore-checksum] [--headered]",
     "write a copy of an image patched by an IPS or BPS patch",
     "Applies PATCH, an IPS or a BPS patch as its first bytes tell, to ROM and\n"
     "writes the result to OUT; ROM itself is not changed unless OUT names it. The\n"
     "whole patch is checked first, and nothing is written when a check fails.\n"
     "A BPS patch refuses a ROM whose size or CRC-32 is not the one it was made\n"
     "for, and a result whose CRC-32 is not the one it records; --ignore-checksum\n"
     "applies it to a ROM whose CRC-32 differs, and says so. When the ROM has a\n"
     "512-byte copier header that the BPS patch was not made for, it applies after\n"
     "the header, keeps the header in front, and says so. An IPS patch has no\n"
     "checksum to tell: --headered applies it after the copier header.\n",
     "--ignore-checksum --headered", false, 3, 3, RunApplyPatch},
};

} // namespace

std::span<const Command> BpsCommands() {
    return kCommands;
}

} // namespace cli
