// tintara-cli decompress, compress, insert and scan: the compressed streams games keep their
// graphics in, read, written, put back where they lie and found.
#include "cli/cli_compress.h"
#include "cli/cli_output.h"
#include "cli/cli_support.h"

#include "core/hex_text.h"

#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

// IN's bytes as the shortest stream of format; a failure names IN.
Result<std::vector<std::uint8_t>> Compress(const CompressionFormat& format,
                                           const std::vector<std::uint8_t>& data,
                                           const std::string& name) {
    std::vector<std::uint8_t> stream;
    std::string error;
    // Fail tells the message and returns the status, which Failed carries to the caller. The
    // caller only passes it on and must not tell the failure again.
    if (!format.encode(data, stream, error)) {
        return Failed{Fail("cannot compress " + name + ": " + error)};
    }
    return stream;
}

// Checks ADDRESS and FORMAT first, then decodes the whole stream in memory before OUT is written,
// so a stream that breaks off halfway leaves no partial file.
int RunDecompress(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    const auto format = ReadCompressionFormat(c, pos[2], "FORMAT");
    if (!format) {
        return format.Status();
    }
    const auto rom = ReadRom(pos[0]);
    if (!rom) {
        return rom.Status();
    }
    const auto length = static_cast<std::uint32_t>(rom->size());
    const auto offset =
        ResolveAddress(a->address, ChooseLayout(a->layout, rom->data(), length), length, pos[0]);
    if (!offset) {
        return offset.Status();
    }
    // format is a Result holding a pointer to the format, so the first * opens the Result and the
    // second follows the pointer.
    const auto stream = DecodeStreamAt(**format, *rom, *offset);
    if (!stream) {
        return stream.Status();
    }
    if (const int status = WriteFile(pos[3], stream->bytes); status != kExitOk) {
        return status;
    }
    // consumed is the stream's length in the ROM, and it is what insert later allows a replacement
    // to fill.
    return Print(StreamLine(*offset, stream->consumed, stream->bytes.size()));
}

int RunCompress(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto format = ReadCompressionFormat(c, pos[0], "FORMAT");
    if (!format) {
        return format.Status();
    }
    const auto data = ReadFile(pos[1]);
    if (!data) {
        return data.Status();
    }
    const auto stream = Compress(**format, *data, pos[1]);
    if (!stream) {
        return stream.Status();
    }
    if (const int status = WriteFile(pos[2], *stream); status != kExitOk) {
        return status;
    }
    // There is no ROM and so no address, hence std::nullopt: the line starts at the byte counts.
    return Print(StreamLine(std::nullopt, stream->size(), data->size()));
}

// Compresses IN before the ROM is opened, then measures the stream now at ADDRESS by decoding it,
// since its length is known only once its end marker is reached. The new stream is written over it
// only if it fits.
int RunInsert(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    const auto format = ReadCompressionFormat(c, pos[2], "FORMAT");
    if (!format) {
        return format.Status();
    }
    const auto data = ReadFile(pos[3]);
    if (!data) {
        return data.Status();
    }
    const auto compressed = Compress(**format, *data, pos[3]);
    if (!compressed) {
        return compressed.Status();
    }
    const std::vector<std::uint8_t>& stream = *compressed;

    RomImage image;
    if (const int status = LoadForEditing(image, pos[0]); status != kExitOk) {
        return status;
    }
    // Uses the image as loaded for editing, so the offset, the old stream's length and the write
    // all refer to the same bytes.
    const auto offset = ResolveAddress(
        a->address, ChooseLayout(a->layout, image.Data(), image.Length()), image.Length(), pos[0]);
    if (!offset) {
        return offset.Status();
    }
    // A failure here also stops an insert at an address where no FORMAT stream lies, before a byte
    // is changed.
    const auto old = DecodeStreamAt(**format, {image.Data(), image.Length()}, *offset);
    if (!old) {
        return old.Status();
    }
    // In place only: the bytes after the old stream belong to something else.
    if (stream.size() > old->consumed) {
        // An equal length still fits. With 1000 bytes there, a block of 1000 is written and one of
        // 1001 ends here, before the image is touched.
        return Fail("the block needs " + std::to_string(stream.size()) + " bytes; the stream at " +
                    FormatOffset6(*offset) + " holds " + std::to_string(old->consumed));
    }
    // Writes only the new stream's bytes. A stream of 900 over one of 1000 leaves the last 100 as
    // they were; they are not cleared, and decoding ends at the new end marker before it reaches
    // them.
    image.WriteBytes(*offset, stream.data(), stream.size());
    if (const int status = SaveEdited(image); status != kExitOk) {
        return status;
    }
    return Print(StreamLine(*offset, stream.size(), data->size()));
}

// Takes no ADDRESS or layout options: the whole file is searched and the addresses printed are
// file offsets.
int RunScan(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto format = ReadCompressionFormat(c, pos[1], "FORMAT");
    if (!format) {
        return format.Status();
    }
    // Stands when --min is not given. When it is, ParseNumber stores the number here, and 0 is
    // refused because the range starts at 1.
    std::uint32_t minimum = kDefaultScanMinimum;
    if (args.Has("--min") &&
        !ParseNumber(args.Value("--min"), 1, std::numeric_limits<std::uint32_t>::max(), minimum)) {
        return UsageError(c, "--min takes a decimal number of bytes from 1 on, not '" +
                                 args.Value("--min") + "'");
    }
    const auto rom = ReadRom(pos[0]);
    if (!rom) {
        return rom.Status();
    }
    std::vector<FoundStream> found;
    // The scan reports only whether it could run. Finding no stream is a success that prints
    // nothing.
    if (!(*format)->scan(*rom, minimum, found)) {
        return Fail("not enough memory to scan " + pos[0]);
    }
    COutput out(STDOUT_FILENO);
    for (const FoundStream& s : found) {
        // Unlike the bookmark rows, this line gets no line end added here or where it is printed
        // alone, so StreamLine has to supply it.
        out.Append(StreamLine(s.address, s.consumed, s.output));
    }
    return Finish(out);
}

// The help texts that name the formats, from the core's table.
const std::string& DecompressDetails() {
    // Built on the first call and kept until the program ends, which the command table relies on:
    // its row stores only the c_str() pointer. The text before Wrapped ends its line, so the 80
    // columns are counted from the start of a new one.
    static const std::string details =
        "Decodes the FORMAT stream that starts at ADDRESS and writes its bytes to OUT,\n"
        "then prints \"ADDRESS: C bytes -> D bytes\": the stream's length, end marker\n"
        "included, and the output's. A stream that runs past the end of ROM, copies\n"
        "from outside what it wrote, or (hal) writes past 64 KiB writes nothing and says\n" +
        Wrapped("at which chunk it failed. FORMAT is " + CompressionFormatNames() +
                    " (see compress --help).",
                80);
    return details;
}

const std::string& CompressDetails() {
    // Static for the same reason as the text above: the table keeps a pointer into it. The format
    // descriptions are joined on at run time, so a format added to the core's table needs no
    // change here.
    static const std::string details =
        "Writes to OUT the shortest FORMAT stream that decodes to the bytes of IN (an\n"
        "optimal parse over every command, length and header form), and prints\n"
        "\"C bytes -> D bytes\": the stream's length and IN's.\n"
        "\n" +
        CompressionFormatHelp();
    return details;
}

// The first two rows call the functions above while the table is being set up, so these must
// return text that outlives it. scan is the only row without ADDRESS that reads a ROM, which is
// why its layout field is false.
const Command kCommands[] = {
    {"decompress", "ROM ADDRESS FORMAT OUT", "write what a compressed stream holds",
     DecompressDetails().c_str(), "", true, 4, 4, RunDecompress},
    {"compress", "FORMAT IN OUT", "compress a file as a game would", CompressDetails().c_str(), "",
     false, 3, 3, RunCompress},
    {"insert", "ROM ADDRESS FORMAT IN", "put a file back, compressed, where a stream lies",
     "Compresses IN as compress does and writes the stream over the FORMAT stream at\n"
     "ADDRESS, saving ROM in place as set does, when it is no longer than the stream\n"
     "there; the bytes between the new stream's end and the old one's stay as they\n"
     "were. Prints \"ADDRESS: C bytes -> D bytes\" for the new stream. When it is\n"
     "longer, nothing is written and the message says by how much: \"the block needs\n"
     "N bytes; the stream at ADDRESS holds M\".\n",
     "", true, 4, 4, RunInsert},
    {"scan", "ROM FORMAT [--min BYTES]", "find the compressed streams in an image",
     "Lists every plausible FORMAT stream in ROM, one \"ADDRESS: C bytes -> D bytes\"\n"
     "a line in address order: one that ends in its end marker, copies only from what\n"
     "it wrote, and writes at least BYTES (decimal, default 1024) and 1.5 times its\n"
     "own length. Streams that overlap are listed once: of the starts that run into\n"
     "the same end marker the earliest, unless it lies in zero padding or reads\n"
     "chunks no compressor writes (such as a literal chunk that another continues),\n"
     "and of overlapping streams with different ends the one writing the most. Bytes\n"
     "that are no stream can look like one: the scan finds candidates, and\n"
     "decompress or the Graphics View tells which hold graphics.\n",
     "--min=", false, 2, 2, RunScan},
};

} // namespace

// The span points at the table itself, which lives as long as the program, so callers may keep it
// and its rows.
std::span<const Command> CompressCommands() {
    return kCommands;
}

} // namespace cli
