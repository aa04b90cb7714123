// BPS patches: "BPS1", then the source size, the target size and the metadata size (with
// the metadata) as variable-length numbers, then actions that build the target from start
// to end (SourceRead: bytes of the source at the same place; TargetRead: bytes carried in
// the patch; SourceCopy and TargetCopy: bytes from elsewhere in the source or from what is
// already written, at offsets relative to the last copy of that kind), then the CRC-32 of
// the source, of the target and of the patch before it, little-endian.
#pragma once

#include "core/rom_image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest source or target a patch may have: the longest image this program holds.
inline constexpr std::uint64_t kBpsMaxTarget = kMaxRomLength;

// What a patch says about itself.
struct BpsHeader {
    std::uint64_t sourceSize = 0;
    std::uint64_t targetSize = 0;
    std::string metadata;
    std::uint32_t sourceCrc = 0;
    std::uint32_t targetCrc = 0;
    std::uint32_t patchCrc = 0;
    std::size_t actionsStart = 0; // byte of the first action
};

// Which check a patch failed, in the order they are made.
enum class BpsFailure {
    None,
    NotBps,     // it does not start with "BPS1"
    Truncated,  // too short for a header and the three checksums
    PatchCrc,   // the patch's own CRC-32 is not the one it records: it is damaged
    Header,     // a size in the header is cut short, too large, or the metadata overruns
    SourceSize, // the ROM (also without a copier header) is not the size the patch is for
    SourceCrc,  // the ROM's CRC-32 is not the source's
    Action,     // an action is cut short or reads or writes out of bounds, or the actions
                // do not make exactly the target's size
    TargetCrc,  // the result's CRC-32 is not the target's
    Memory,     // not enough memory for the result
};

struct BpsApplyOptions {
    // Applies to a ROM whose CRC-32 differs from the source's, and keeps a result whose
    // CRC-32 differs from the target's; the result's notes tell both.
    bool ignoreChecksum = false;
};

struct BpsResult {
    BpsFailure failure = BpsFailure::None;
    // On failure, which check failed and why, with both CRC-32 values for a CRC check.
    std::string message;
    // The two values of the CRC check that failed (or that ignoreChecksum let pass):
    // what the bytes have, and what the patch records.
    std::uint32_t actualCrc = 0;
    std::uint32_t expectedCrc = 0;
    // Applied to the ROM after its 512-byte copier header, which stays in front.
    bool headered = false;
    bool sourceCrcIgnored = false;
    bool targetCrcIgnored = false;
    // On success, sentences to tell the user: the header rule used, checksums ignored.
    std::vector<std::string> notes;

    bool Ok() const { return failure == BpsFailure::None; }
};

// Reads and checks the header and the patch's own CRC-32; the actions are not looked at.
BpsResult ReadBpsHeader(const std::uint8_t* patch, std::size_t patchSize, BpsHeader& header);

// Applies the patch to image. Everything is checked before image changes: the patch's
// CRC-32, the source's size and CRC-32, every action's bounds, and the result's CRC-32.
// Nothing is allocated for the result before its size is known to be at most kBpsMaxTarget,
// the actions are known to make exactly that many bytes, and the system has that much memory
// to give now (else Memory); the result then takes memory only as the actions write it.
// When the size or CRC-32 does not match but the image without its first 512 bytes (a
// copier header) does, the patch applies after them and they stay in front (headered). On
// failure image is left as it was.
BpsResult ApplyBpsPatch(const std::uint8_t* patch, std::size_t patchSize,
                        std::vector<std::uint8_t>& image,
                        const BpsApplyOptions& options = {}) noexcept;

// The patch that turns source into target: SourceRead where the bytes are equal at the same
// place, SourceCopy for blocks of at least 32 bytes found elsewhere in the source (by a hash
// of 16-byte blocks), TargetCopy for runs of one byte value, TargetRead for the rest. Fails,
// with a message in error and patch empty, when memory runs out or target is too large.
bool CreateBpsPatch(const std::uint8_t* source, std::size_t sourceSize, const std::uint8_t* target,
                    std::size_t targetSize, std::vector<std::uint8_t>& patch,
                    std::string& error) noexcept;

enum class PatchKind { Unknown, Ips, Bps };

// IPS ("PATCH") or BPS ("BPS1") by the patch's first bytes.
PatchKind DetectPatchKind(const std::uint8_t* patch, std::size_t patchSize);
