/*
 * Looks up compression formats by name, lists them for messages and help, and decodes a stream
 * with the format found. Names and help come from the table behind CompressionFormats, so the
 * texts follow its rows. The two functions returning a Result report the error themselves, so a
 * caller just passes the status on.
 */
#include "cli/cli_compress.h"

#include "core/hex_text.h"

namespace cli {

Result<const CompressionFormat*> ReadCompressionFormat(const Command& c, const std::string& text,
                                                       const char* what) {
    if (const CompressionFormat* format = FindCompressionFormat(text)) {
        return format;
    }
    // A bad name is a usage error, so the command's usage line is shown along with the accepted
    // names.
    return UsageFailure(c, std::string(what) + " takes " + CompressionFormatNames() + ", not '" +
                               text + "'");
}

std::string CompressionFormatNames() {
    std::vector<std::string> names;
    for (const CompressionFormat& format : CompressionFormats()) {
        names.emplace_back(format.name);
    }
    return Listed(names);
}

std::string CompressionFormatHelp() {
    std::vector<std::string> items;
    for (const CompressionFormat& format : CompressionFormats()) {
        items.push_back(std::string(format.name) + " (" + format.help + ")");
    }
    return Wrapped("FORMAT is " + Listed(items) + ".", 80);
}

Result<DecodedStream> DecodeStreamAt(const CompressionFormat& format,
                                     std::span<const std::uint8_t> rom, std::uint32_t offset) {
    // A failed decode still returns a stream, whose details DescribeStreamError turns into the
    // reason.
    DecodedStream stream = format.decode(rom, offset);
    if (!stream.Ok()) {
        return FailWith(std::string("the ") + format.name + " stream at " + FormatOffset6(offset) +
                        " does not decode: " + DescribeStreamError(format, stream));
    }
    return stream;
}

std::string StreamLine(std::optional<std::uint32_t> address, std::uint64_t consumed,
                       std::uint64_t output) {
    // An absent address drops the prefix, while address 0 is printed as "000000: ".
    return (address ? FormatOffset6(*address) + ": " : std::string()) + std::to_string(consumed) +
           " bytes -> " + std::to_string(output) + " bytes\n";
}

} // namespace cli
