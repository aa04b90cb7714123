// tintara-cli bookmarks and bookmark: the names of a ROM's palettes, kept in a file beside it.
#include "cli/cli_support.h"

#include "cli/cli_bookmarks.h"
#include "cli/cli_output.h"

#include "core/bookmarks/bookmark_file.h"
#include "core/hex_text.h"

#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

// "the bookmark at 008000 runs past the end of ROM (32768 bytes)", when it does.
void TellPastEnd(const Bookmark& b, std::size_t length, const std::string& rom) {
    // Tells and returns nothing, so a bookmark past the end stays a notice: neither caller changes
    // its exit status for it.
    if (b.PastEnd(length)) {
        WriteAll(STDERR_FILENO, std::string(kProgram) + ": the bookmark at " +
                                    FormatOffset6(b.address) + " runs past the end of " + rom +
                                    " (" + std::to_string(length) + " bytes)\n");
    }
}

// Reads the ROM first, since ReadRomBookmarks takes its bytes along with the path and the length
// is needed to tell which runs go past the end. An unreadable ROM therefore ends the command
// before its bookmarks are looked at.
int RunBookmarks(const Command& /*c*/, const CArgs& args) {
    const std::string& path = args.Positional()[0];
    const auto rom = ReadRom(path);
    if (!rom) {
        return rom.Status();
    }
    const auto found = ReadRomBookmarks(path, *rom);
    if (!found) {
        return found.Status();
    }
    COutput out(STDOUT_FILENO);
    for (const Bookmark& b : found->read.set.Bookmarks()) {
        out.Append(FormatBookmarkLine(b) + "\n");
        // The notice goes straight to standard error, not into out, so standard output holds
        // bookmark lines alone and can be piped or parsed.
        TellPastEnd(b, rom->size(), path);
    }
    return Finish(out);
}

// Works in three stages: the arguments are checked without touching a file, then ADDRESS is
// resolved against the ROM, then the set is changed in memory and written back only if it differs.
// A usage mistake is thus told even when the ROM cannot be read.
int RunBookmark(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    const bool remove = args.Has("--delete");
    Bookmark wanted;
    if (remove) {
        // The command's row allows any number of arguments from 2 on, so what --delete forbids is
        // checked here: a third argument, as in "ROM 8000 16 --delete", is refused, not ignored.
        if (pos.size() > 2 || args.Has("--note")) {
            return UsageError(c, "--delete takes the ROM and the ADDRESS alone");
        }
    } else {
        // pos[2] and pos[3] are read below, so fewer than four arguments must stop here.
        if (pos.size() < 4) {
            return UsageError(c, "give the COUNT and the NAME, or --delete");
        }
        if (!ParseNumber(pos[2], 1, kMaxBookmarkWords, wanted.count)) {
            return UsageError(c,
                              "COUNT takes a decimal number of colors 1-256, not '" + pos[2] + "'");
        }
        // The words of an unquoted name, each blank between them one space.
        std::string name;
        // NAME starts at argument 3, which gets no blank in front: the arguments Sky, at, dusk
        // become "Sky at dusk". Blanks inside one quoted argument stay as they were typed.
        for (std::size_t k = 3; k < pos.size(); ++k) {
            name += (k > 3 ? " " : "") + pos[k];
        }
        // Trimmed after the join, so blanks at either end of the whole name go, and before
        // ValidBookmark, so what is checked is what gets stored.
        wanted.name = std::string(TrimBlanks(name));
        wanted.note = std::string(TrimBlanks(args.Value("--note")));
        std::string why;
        // The address is not part of this check yet: it can only be resolved with the ROM in hand
        // and is filled in just before Put.
        if (!ValidBookmark(wanted, &why)) {
            return UsageError(c, why);
        }
    }

    const std::string& path = pos[0];
    const auto rom = ReadRom(path);
    if (!rom) {
        return rom.Status();
    }
    // The cast loses nothing, because ReadRom refuses a file longer than a 32-bit length.
    const auto length = static_cast<std::uint32_t>(rom->size());
    // The layout may have to be told from the ROM's own bytes, so ADDRESS, though parsed earlier,
    // becomes a file offset only now. Bookmarks are keyed by that offset, so two ways of writing
    // one address reach the same bookmark.
    const auto offset =
        ResolveAddress(a->address, ChooseLayout(a->layout, rom->data(), length), length, path);
    if (!offset) {
        return offset.Status();
    }
    auto found = ReadRomBookmarks(path, *rom);
    if (!found) {
        return found.Status();
    }
    // A reference into found, not a copy: WriteRomBookmarks is handed found below and must see the
    // change made through set.
    CBookmarkSet& set = found->read.set;
    std::string said;
    if (remove) {
        const Bookmark* old = set.At(*offset);
        if (old == nullptr) {
            return Fail("no bookmark of " + path + " is at " + FormatOffset6(*offset));
        }
        // The line is built before Remove, because old points at a bookmark of the set and must
        // not be used once that bookmark is gone.
        said = "deleted " + FormatBookmarkLine(*old);
        set.Remove(*offset);
    } else {
        wanted.address = *offset;
        // Put decides by what the set already holds. The word chosen here is also what the test
        // before the write looks at, so changing "unchanged " means changing that test too.
        switch (set.Put(wanted)) {
        case CBookmarkSet::PutResult::Added:
            said = "added ";
            break;
        case CBookmarkSet::PutResult::Replaced:
            said = "replaced ";
            break;
        case CBookmarkSet::PutResult::Unchanged:
            said = "unchanged ";
            break;
        }
        said += FormatBookmarkLine(wanted);
    }
    // Rewriting is skipped when the same bookmark was already there. The test looks at the start
    // of the text, where the outcome word stands, so a bookmark that is itself named "unchanged"
    // does not match.
    if (!said.starts_with("unchanged")) {
        if (const int status = WriteRomBookmarks(*found); status != kExitOk) {
            return status;
        }
    }
    // Told only after a successful write, and for a new or repeated bookmark alone; a deleted one
    // has no run left to warn about.
    if (!remove) {
        TellPastEnd(wanted, length, path);
    }
    return Print(said + "\n");
}

// The last fields of a row are options, layout, minArgs, maxArgs and run. An option ending in "="
// takes a value (--note=), one without is a switch (--delete). kMany leaves the upper count open
// for a NAME of several words.
const Command kCommands[] = {
    {"bookmarks", "ROM", "list the bookmarks of a ROM",
     "Lists the bookmarks kept for ROM, by address, one a line as its bookmarks file\n"
     "holds them: \"ADDRESS COUNT NAME\" (the file offset in hex, the number of color\n"
     "words, the name), then \"  # NOTE\" when it has a note. Prints nothing when ROM has\n"
     "none. Standard error tells bookmarks that run past the end of ROM, lines of the\n"
     "file that are no bookmark (they are kept as they are), and a file written for a\n"
     "ROM whose CRC-32 (without a copier header) is another.\n"
     "\n"
     "The bookmarks file is NAME.tintara-bookmarks beside ROM, NAME ROM's whole file\n"
     "name (those of game.sfc are in game.sfc.tintara-bookmarks). Where ROM's folder\n"
     "cannot be written, it is kept in the user's data folder instead,\n"
     "$XDG_DATA_HOME/Brackwood/Tintara/bookmarks (by default under ~/.local/share; on\n"
     "Windows under %APPDATA%), named after ROM and a key of its full path, and found\n"
     "there first: the editor keeps it in the same place.\n"
     "\n"
     "In a name, a backslash starts an escape: \\\\ is a backslash, \\# a '#' where a\n"
     "note would start (at the start of the name and after two blanks), \\t, \\n, \\r\n"
     "and \\xHH control characters.\n",
     "", false, 1, 1, RunBookmarks},
    {"bookmark", "ROM ADDRESS COUNT NAME [--note TEXT] | ROM ADDRESS --delete",
     "name a run of colors, or forget the name",
     "Bookmarks COUNT color words (1-256, decimal) from ADDRESS on as NAME, with the\n"
     "note TEXT if given, and writes ROM's bookmarks file (see bookmarks); a bookmark\n"
     "already at ADDRESS is replaced. NAME may be several words: they are joined by one\n"
     "blank. With --delete, the bookmark at ADDRESS is deleted. Prints what was done:\n"
     "\"added\", \"replaced\", \"unchanged\" or \"deleted\" and the bookmark's line. ROM\n"
     "itself is not changed. ADDRESS must be a byte of ROM; the words may run past its\n"
     "end (standard error says so).\n",
     "--note= --delete", true, 2, kMany, RunBookmark},
};

} // namespace

std::span<const Command> BookmarkCommands() {
    return kCommands;
}

} // namespace cli
