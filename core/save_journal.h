// Writing a file in place so that a crash, a kill or a full disk leaves it either as it was or
// as it was meant to become, never torn: the bytes about to be written go to a journal beside
// the file first, and an interrupted save is finished from it the next time the file is opened.
//
// The journal of NAME is ".NAME.tintara-journal" in NAME's folder (after symbolic links). It
// holds which file it is for (device, inode, its size before and after), each range with its
// new bytes and the bytes it held before, and a checksum over all of that. Only a journal that
// is this user's own is ever read: a regular file with no other name, owned by this user and
// writable by nobody else, looked at on the open file, which was opened without following a
// link. Anything else at the name is left alone.
#pragma once

#include "core/sys_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class JournalRecovery { None, Completed, Discarded, Ignored, Failed };

// Looks for the journal of romPath's interrupted save and finishes the save from it
// (Completed) when it is whole, written for this very file, and the file's bytes in its ranges
// are each still what they held before or already what they were to become, its length
// between the two: whatever point the save reached. Its sizes are checked against what a ROM
// image can have before anything else is read, and it is read in pieces, never whole.
//
// A journal that is incomplete or damaged, was written for another file, or no longer matches
// the file (restored from a backup, edited since) is removed and the file left as it is
// (Discarded). Something at the journal's name that is not this user's own journal is neither
// read nor removed, and blocks nothing (Ignored); so is this user's journal while the file
// cannot be opened for writing (it waits for a time it can). For both, message says, in a
// sentence that names the journal, what was found and done. None when there is no journal or
// the file is locked by another editor (which may be saving it right now). Failed, with
// message the system's reason, when a
// journal of this user's could not be read or replayed; it is kept, so that a later open can
// finish the save.
JournalRecovery RecoverInterruptedSave(const std::string& romPath, std::string* message = nullptr);

// Where the journal of path lives.
std::string SaveJournalPath(const std::string& path);

// Makes the file open as fd (for reading and writing; path names it, for the journal) hold data.
// Only the ranges that differ from its current bytes are written. With exact false the file
// keeps its length: the first min(size, file size) bytes are compared and written. With exact
// true it becomes exactly data, length included.
//
// Blocks are reserved (posix_fallocate where there is one) before anything is written, and the
// journal is written and flushed before the first byte of the file changes; the file then grows
// (if it does), the ranges are written and flushed, a file that gets shorter is cut last, and
// the journal is removed. Where no journal can be made (the folder takes no new file, or the
// disk has no room for it) the ranges are written directly, once their blocks are reserved, so
// a full disk still takes a save that needs no new blocks; where the journal's name is taken by
// something that is not this user's own journal, that is left alone, the save goes on without
// a journal, and note (when given) says so, naming it. A write that fails puts back the bytes
// already written, the length and a cut tail included. Either way, on failure the file holds
// what it held (or, if even that failed, the journal stays and the next open finishes the
// save). reason is the system's text for what failed.
bool WriteInPlace(const sysio::File& fd, const std::string& path, const std::uint8_t* data,
                  std::size_t size, bool exact, std::string& reason, std::string* note = nullptr);

// For tests: called at each step of WriteInPlace. A non-zero return fails the step with that
// errno, as if the system had; a hook may also end the process to stand for a crash there.
enum class SaveStep {
    JournalBegun,   // the journal's header is written, its ranges not yet
    JournalWritten, // the journal is complete and flushed; the file is not touched yet
    FileGrown,      // a file that gets longer has its new length; no range is written yet
    RangeWritten,   // range number `index` of the file is written
    FileFlushed,    // every range is written and flushed, a shorter file cut; the journal stays
};
using SaveStepHook = std::function<int(SaveStep step, std::size_t index)>;
void SetSaveStepHook(SaveStepHook hook);
