// What every tintara-cli command shares: the command table's row, failures told on standard
// error, the ROM read for a look or loaded for editing, addresses resolved through the
// layout, and the search rows printed. Each command family (cmd_*.cpp) builds on this.
#pragma once

#include "cli/cli_args.h"
#include "cli/commands.h"

#include "core/bgr555.h"
#include "core/colour_search.h"
#include "core/palette_file.h"
#include "core/rom_image.h"
#include "core/snes_layout.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace cli {

inline constexpr char kProgram[] = "tintara-cli";
inline constexpr std::size_t kMany = std::numeric_limits<std::size_t>::max();

class CBookmarkNames;
class COutput;
struct Command;
using Runner = int (*)(const Command& command, const CArgs& args);

// One subcommand: adding one is a row in its family's table and its function.
struct Command {
    const char* name;
    const char* synopsis; // after the name
    const char* summary;  // its line in the overview
    const char* details;  // the rest of its --help
    const char* options;  // as CArgs::Parse takes them
    bool layout;          // takes the layout options (with ADDRESS arguments, or alone)
    std::size_t minArgs;
    std::size_t maxArgs;
    Runner run;
};

// The families, in the order the overview lists them.
std::span<const Command> FindCommands();    // cmd_find.cpp: find, find-palette
std::span<const Command> WordCommands();    // cmd_words.cpp: show, set
std::span<const Command> PaletteCommands(); // cmd_palette.cpp: export, import
std::span<const Command> SnesCommands();    // cmd_snes.cpp: info, checksum
std::span<const Command> PatchCommands();   // cmd_patch.cpp: ips, apply-ips
std::span<const Command> BpsCommands();     // cmd_bps.cpp: bps, apply-patch
std::span<const Command> ColourCommands();  // cmd_colours.cpp: adjust, gradient
std::span<const Command> RenderCommands();  // cmd_render.cpp: render
// cmd_compress.cpp: decompress, compress, insert, scan
std::span<const Command> CompressCommands();
// cmd_bookmarks.cpp: bookmarks, bookmark
std::span<const Command> BookmarkCommands();
// cmd_screenshot.cpp: find-image, find-cgram, preview
std::span<const Command> ScreenshotCommands();

// A failure that has been told on standard error, and the exit status it ends the command
// with.
struct Failed {
    int status;
};

// A value, or the failure that was told instead of it.
template <class T> class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failed failed) : m_status(failed.status) {}

    explicit operator bool() const { return m_value.has_value(); }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    // The exit status of the failure.
    int Status() const { return m_status; }

private:
    std::optional<T> m_value;
    int m_status = kExitOk;
};

// "a, b, ... or z".
std::string Listed(const std::vector<std::string>& items);
// text in lines of at most width characters, broken at blanks, with a line end after the last.
std::string Wrapped(const std::string& text, std::size_t width);

// Writes all of text to fd; a failed write has nowhere left to be told.
void WriteAll(int fd, const std::string& text);
// "tintara-cli: message" on standard error; returns kExitFailure.
int Fail(const std::string& message);
Failed FailWith(const std::string& message);
std::string Synopsis(const Command& c);
std::string UsageLine(const Command& c);
// The message and the usage on standard error; returns kExitUsage.
int UsageError(const Command& c, const std::string& message);
Failed UsageFailure(const Command& c, const std::string& message);
// Flushes what a command printed; a failed write fails the command.
int Finish(COutput& out);
// text on standard output, through Finish.
int Print(const std::string& text);

// Finishes an interrupted save of the ROM at path, saying so in one line on standard error:
// every command that opens a ROM does this first. kExitOk or the failure's status.
int RecoverRom(const std::string& path);
// A ROM read whole for a look at it, no larger than a 32-bit length (told before reading),
// after RecoverRom.
Result<std::vector<std::uint8_t>> ReadRom(const std::string& path);
// Any file read whole (palettes, patches).
Result<std::vector<std::uint8_t>> ReadFile(const std::string& path);
// Replaces path with bytes, all or nothing; kExitOk or the failure's status.
int WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Opens the ROM for editing in place, after RecoverRom: kExitOk or the failure's status.
int LoadForEditing(RomImage& image, const std::string& path);
// Saves an image loaded for editing back over its file through the save journal; a failure
// says why and leaves the file as it was. kExitOk or the failure's status.
int SaveEdited(RomImage& image);

struct LayoutChoice {
    std::optional<bool> header;
    std::optional<SnesMapping> mapping;
};

// The layout options alone, for the commands that take no ADDRESS.
Result<LayoutChoice> ReadLayoutOnly(const Command& c, const CArgs& args);
SnesLayout ChooseLayout(const LayoutChoice& choice, const std::uint8_t* data, std::uint32_t length);

// The layout options and the address of an addressing command (positional argument 1),
// checked before any file is read.
struct AddressedArgs {
    LayoutChoice layout;
    AddressArg address;
};
Result<AddressedArgs> ReadAddressed(const Command& c, const CArgs& args);

// The file offset of an address, which must hold a byte of the image.
Result<std::uint32_t> ResolveAddress(const AddressArg& address, const SnesLayout& layout,
                                     std::uint32_t length, const std::string& rom);
// count words from offset must lie inside the image: kExitOk or the failure's status.
int WordsFit(std::uint32_t offset, std::uint64_t count, std::uint32_t length,
             const std::string& rom);

// The ROM read for a look at count words from the address, and where they start.
struct RomWords {
    std::vector<std::uint8_t> rom;
    std::uint32_t offset = 0;
};
Result<RomWords> ReadWords(const std::string& path, const AddressedArgs& a, std::uint64_t count);
// Loads the ROM for writing count words from the address; the offset they start at.
Result<std::uint32_t> LoadWords(const std::string& path, const AddressedArgs& a,
                                std::uint64_t count, RomImage& image);

// The most colours a palette argument may hold.
inline constexpr std::uint32_t kMaxPalette = 256;
// The --format a palette file is read as, when given (pal, gpl, act, bin, riff): without it the
// format is told by the content, which never takes a text file for raw words.
Result<std::optional<PaletteFormat>> ReadFormatOption(const Command& c, const CArgs& args);
// The colours of a palette file: of the format given, else of any format the core reads, told
// by its content.
Result<std::vector<Bgr555>> ReadPaletteArg(const std::string& path,
                                           std::optional<PaletteFormat> format = std::nullopt);

// show's rows for count words from offset: "OFFSET: WORD RED GREEN BLUE MSB".
void AppendWordRows(COutput& out, const std::uint8_t* bytes, std::uint32_t offset,
                    std::uint32_t count);

// A patch maker of the core (CreateIpsPatch, CreateBpsPatch).
using PatchMaker = bool (*)(const std::uint8_t* original, std::size_t originalSize,
                            const std::uint8_t* edited, std::size_t editedSize,
                            std::vector<std::uint8_t>& patch, std::string& error) noexcept;
// ORIGINAL EDITED OUT: reads both images, makes the patch and writes it to OUT.
int WritePatchOf(const CArgs& args, PatchMaker make);

// ROM PATCH ...: the image and the patch, read whole.
struct ImageAndPatch {
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> patch;
};
Result<ImageAndPatch> ReadImageAndPatch(const CArgs& args);

// The search pane's rows, then the count; each row with the name of a bookmark that holds
// its offset when names are given (cli_bookmarks.h).
int PrintHits(SearchStatus status, const std::vector<SearchHit>& hits,
              const CBookmarkNames* names = nullptr);

} // namespace cli
