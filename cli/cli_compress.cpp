#include "cli/cli_compress.h"

#include "core/hex_text.h"

namespace cli {

Result<const CompressionFormat*> ReadCompressionFormat(const Command& c, const std::string& text,
                                                       const char* what) {
    if (const CompressionFormat* format = FindCompressionFormat(text)) {
        return format;
    }
    std::string names;
    const auto formats = CompressionFormats();
    for (std::size_t k = 0; k < formats.size(); ++k) {
        names += (k == 0 ? "" : k + 1 == formats.size() ? " or " : ", ");
        names += formats[k].name;
    }
    return UsageFailure(c, std::string(what) + " takes " + names + ", not '" + text + "'");
}

Result<DecodedStream> DecodeStreamAt(const CompressionFormat& format,
                                     std::span<const std::uint8_t> rom, std::uint32_t offset) {
    DecodedStream stream = format.decode(rom, offset);
    if (!stream.Ok()) {
        return FailWith(std::string("the ") + format.name + " stream at " + FormatOffset6(offset) +
                        " does not decode: " + DescribeStreamError(format, stream));
    }
    return stream;
}

std::string StreamLine(std::optional<std::uint32_t> address, std::uint64_t consumed,
                       std::uint64_t output) {
    return (address ? FormatOffset6(*address) + ": " : std::string()) + std::to_string(consumed) +
           " bytes -> " + std::to_string(output) + " bytes\n";
}

} // namespace cli
