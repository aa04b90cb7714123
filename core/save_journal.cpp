#include "core/save_journal.h"

#include "core/rom_image.h"
#include "core/sys_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// ---- the system calls, in one place (the file layer), as errno values

std::string Reason(int err) {
    return sysio::ErrorText(err);
}

// 0 for a call that worked, else its error; running into the end of a file is EIO.
int Err(bool ok) {
    if (ok) {
        return 0;
    }
    const int err = sysio::LastError();
    return err != 0 ? err : EIO;
}

int ReadAt(const sysio::File& file, std::uint8_t* buf, std::size_t size, std::uint64_t at) {
    return Err(file.ReadAt(at, buf, size));
}

int WriteAt(const sysio::File& file, const std::uint8_t* buf, std::size_t size, std::uint64_t at) {
    return Err(file.WriteAt(at, buf, size));
}

int Sync(const sysio::File& file) {
    return Err(file.Sync());
}

int Truncate(const sysio::File& file, std::uint64_t size) {
    return Err(file.Truncate(size));
}

// Makes sure the blocks of [at, at + size) exist, so that writing them cannot run out of space.
int Reserve(const sysio::File& file, std::uint64_t at, std::uint64_t size) {
    return Err(file.Reserve(at, size));
}

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    bool regular = false;
};

int Identify(const sysio::File& file, FileId& id) {
    sysio::Info info;
    if (!file.Stat(info)) {
        return Err(false);
    }
    id.device = info.device;
    id.inode = info.fileId;
    id.size = info.size;
    id.regular = info.kind == sysio::Kind::Regular;
    return 0;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = sysio::LastSeparator(path);
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The rename or removal of a file reaches the device with its folder.
void SyncFolder(const std::string& file) {
    sysio::SyncFolder(FolderOf(file));
}

int Remove(const std::string& path) {
    return sysio::Remove(path) || sysio::LastError() == ENOENT ? 0 : sysio::LastError();
}

void RemoveJournal(const std::string& journal) {
    Remove(journal);
    SyncFolder(journal);
}

SaveStepHook& Hook() {
    static SaveStepHook hook;
    return hook;
}

int Step(SaveStep step, std::size_t index = 0) {
    const SaveStepHook& hook = Hook();
    return hook ? hook(step, index) : 0;
}

// ---- what is at the journal's name

// Why the file info describes is not a journal of this user's own, or nothing when it is. Only
// a regular file with no other name, owned by this user and writable by nobody else, cannot
// hold bytes someone else put there (through a hard link, or by writing it).
std::string NotOwnJournal(const sysio::Info& info) {
    switch (info.kind) {
    case sysio::Kind::Regular:
        break;
    case sysio::Kind::Directory:
        return "it is a folder";
    case sysio::Kind::Link:
        return "it is a symbolic link";
    case sysio::Kind::Other:
        return "it is not a regular file";
    }
    if (info.links != 1) {
        return "it has other names (hard links)";
    }
    if (info.owner != sysio::CurrentUser()) {
        return "it belongs to another user";
    }
    if ((info.mode & 022) != 0) {
        return "other users may write it";
    }
    return std::string();
}

enum class NameHolds { Nothing, OwnJournal, SomethingElse };

// Looks at what is at the journal's name without following a link or opening what is no
// regular file, and opens it for reading when it is this user's own journal, as the open file
// shows (the name may have been given to another file meanwhile). why says what else is there.
NameHolds OpenJournalName(const std::string& journal, sysio::File& file, std::string& why) {
    sysio::Info info;
    if (!sysio::Stat(journal, info, false)) {
        // A name too long for the folder holds no journal either.
        const int err = sysio::LastError();
        if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG) {
            return NameHolds::Nothing;
        }
        why = "it cannot be looked at (" + Reason(err) + ")";
        return NameHolds::SomethingElse;
    }
    why = NotOwnJournal(info);
    if (!why.empty()) {
        return NameHolds::SomethingElse;
    }
    file = sysio::File::Open(journal, sysio::kRead | sysio::kNoFollow);
    if (!file.IsOpen()) {
        const int err = sysio::LastError();
        if (err == ENOENT) {
            return NameHolds::Nothing;
        }
        why = err == ELOOP ? "it is a symbolic link" : "it cannot be opened (" + Reason(err) + ")";
        return NameHolds::SomethingElse;
    }
    if (!file.Stat(info)) {
        why = "it cannot be looked at (" + Reason(Err(false)) + ")";
        file.Close();
        return NameHolds::SomethingElse;
    }
    why = NotOwnJournal(info);
    if (!why.empty()) {
        file.Close();
        return NameHolds::SomethingElse;
    }
    return NameHolds::OwnJournal;
}

std::string NotOwnJournalText(const std::string& journal, const std::string& why) {
    return journal + " is not a journal of this user's own (" + why + ")";
}

// ---- the journal: a header, the ranges, a checksum

constexpr char kMagic[16] = {'T', 'I', 'N', 'T', 'A', 'R', 'A', ' ',
                             'J', 'O', 'U', 'R', 'N', 'A', 'L', '2'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 5 * 8;
constexpr std::size_t kRangeHeaderSize = 2 * 8;
constexpr std::size_t kChecksumSize = 8;
// Pieces in which journals and files are read and compared.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// FNV-1a, 64 bits: enough to tell a journal cut short or scribbled on from a whole one.
class CChecksum {
public:
    void Add(const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            m_value = (m_value ^ p[i]) * 0x100000001B3ull;
        }
    }
    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value = 0xCBF29CE484222325ull;
};

void Put64(std::uint8_t* p, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) {
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

std::uint64_t Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) {
        v = (v << 8) | p[k];
    }
    return v;
}

struct Range {
    std::uint64_t offset;
    std::uint64_t length;
};

// How many bytes of a range the file held before the save: the part below its old length.
// Each range carries its new bytes and then these.
std::uint64_t OldPart(const Range& r, std::uint64_t oldSize) {
    return r.offset >= oldSize ? 0 : std::min(r.length, oldSize - r.offset);
}

struct Plan {
    FileId file;
    std::uint64_t newSize = 0;
    std::vector<Range> ranges; // within [0, min(file.size, newSize)), then at most one past it
};

// Writes the journal through a buffer, summing what it writes.
class CJournalWriter {
public:
    explicit CJournalWriter(const sysio::File& file) : m_file(file) { m_buffer.reserve(kBuffer); }

    int Add(const std::uint8_t* p, std::size_t n) {
        m_sum.Add(p, n);
        while (n > 0) {
            const std::size_t take = std::min(n, kBuffer - m_buffer.size());
            m_buffer.insert(m_buffer.end(), p, p + take);
            p += take;
            n -= take;
            if (m_buffer.size() == kBuffer) {
                if (const int err = Flush()) {
                    return err;
                }
            }
        }
        return 0;
    }
    int Add64(std::uint64_t v) {
        std::uint8_t b[8];
        Put64(b, v);
        return Add(b, 8);
    }
    int Finish() {
        std::uint8_t b[8];
        Put64(b, m_sum.Value());
        m_buffer.insert(m_buffer.end(), b, b + 8);
        return Flush();
    }
    int Flush() {
        const int err = WriteAt(m_file, m_buffer.data(), m_buffer.size(), m_at);
        m_at += m_buffer.size();
        m_buffer.clear();
        return err;
    }

private:
    static constexpr std::size_t kBuffer = 1 << 16;
    const sysio::File& m_file;
    std::uint64_t m_at = 0;
    std::vector<std::uint8_t> m_buffer;
    CChecksum m_sum;
};

// old holds the ranges' old parts, one after another.
int WriteJournalBody(const sysio::File& file, const Plan& plan, const std::uint8_t* data,
                     const std::vector<std::uint8_t>& old) {
    CJournalWriter out(file);
    int err = out.Add(reinterpret_cast<const std::uint8_t*>(kMagic), sizeof kMagic);
    for (std::uint64_t v : {plan.file.device, plan.file.inode, plan.file.size, plan.newSize,
                            std::uint64_t{plan.ranges.size()}}) {
        err = err ? err : out.Add64(v);
    }
    err = err ? err : out.Flush();
    err = err ? err : Step(SaveStep::JournalBegun);
    std::size_t oldAt = 0;
    for (const Range& r : plan.ranges) {
        const auto before = static_cast<std::size_t>(OldPart(r, plan.file.size));
        err = err ? err : out.Add64(r.offset);
        err = err ? err : out.Add64(r.length);
        err = err ? err : out.Add(data + r.offset, static_cast<std::size_t>(r.length));
        err = err ? err : out.Add(old.data() + oldAt, before);
        oldAt += before;
    }
    return err ? err : out.Finish();
}

// A journal that cannot be made here: the folder takes no new file (no permission, read-only),
// or the disk has no room for it. The save then goes on without one, as far as the blocks it
// needs can be reserved.
bool NoRoomForJournal(int err) {
    return err == EACCES || err == EPERM || err == EROFS || sysio::IsOutOfSpace(err);
}

// Creates, writes and flushes the journal. journaled stays false where none is made: where
// none can be (NoRoomForJournal), and where the name was taken meanwhile or cannot hold a new
// file, which note then tells. Any other failure is returned, and leaves no journal.
int WriteJournal(const std::string& journal, const Plan& plan, const std::uint8_t* data,
                 const std::vector<std::uint8_t>& old, bool& journaled, std::string& note) {
    journaled = false;
    // Never through a link: a new file of this user's own, or nothing.
    sysio::File file = sysio::File::Open(journal, sysio::kWrite | sysio::kCreateNew |
                                                      sysio::kNoFollow | sysio::kPrivate);
    if (!file.IsOpen()) {
        const int err = sysio::LastError();
        if (err == EEXIST) {
            note = journal + " was made by someone else while this save began: it was left "
                             "alone, and the file saved without a journal";
        } else if (!NoRoomForJournal(err)) {
            note = journal + " cannot be made (" + Reason(err) +
                   "): the file was saved without a journal";
        }
        return 0;
    }
    int err = WriteJournalBody(file, plan, data, old);
    err = err ? err : Sync(file);
    if (!file.Close() && err == 0) {
        err = Err(false);
    }
    if (err != 0) {
        RemoveJournal(journal);
        return sysio::IsOutOfSpace(err) ? 0 : err;
    }
    SyncFolder(journal);
    journaled = true;
    if (const int stop = Step(SaveStep::JournalWritten)) {
        RemoveJournal(journal);
        journaled = false;
        return stop;
    }
    return 0;
}

// Reads a journal from its start in pieces, summing what it reads, never past its size.
class CJournalReader {
public:
    CJournalReader(const sysio::File& file, std::uint64_t size) : m_file(file), m_size(size) {}

    std::uint64_t At() const { return m_at; }
    std::uint64_t Left() const { return m_size - m_at; }
    std::uint64_t Sum() const { return m_sum.Value(); }

    // Requires n <= Left().
    int Read(std::uint8_t* out, std::size_t n) {
        while (n > 0) {
            if (m_next == m_buffer.size()) {
                if (const int err = Fill()) {
                    return err;
                }
            }
            const std::size_t take = std::min(n, m_buffer.size() - m_next);
            std::memcpy(out, m_buffer.data() + m_next, take);
            m_sum.Add(out, take);
            m_next += take;
            m_at += take;
            out += take;
            n -= take;
        }
        return 0;
    }
    int Read64(std::uint64_t& v) {
        std::uint8_t b[8];
        const int err = Read(b, 8);
        v = Get64(b);
        return err;
    }
    // Reads past n bytes, summing them. Requires n <= Left().
    int Skip(std::uint64_t n) {
        std::uint8_t scratch[4096];
        while (n > 0) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch));
            if (const int err = Read(scratch, take)) {
                return err;
            }
            n -= take;
        }
        return 0;
    }

private:
    int Fill() {
        const std::uint64_t filled = m_at;
        m_buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, m_size - filled)));
        m_next = 0;
        return ReadAt(m_file, m_buffer.data(), m_buffer.size(), filled);
    }

    const sysio::File& m_file;
    std::uint64_t m_size;
    std::uint64_t m_at = 0;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_next = 0;
    CChecksum m_sum;
};

struct JournalHeader {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t oldSize = 0;
    std::uint64_t newSize = 0;
    std::uint64_t count = 0;
};

// Beside errno values: the journal is not one this program wrote whole; a walk over the
// ranges was stopped.
constexpr int kDamaged = -1;
constexpr int kStopped = -2;

// Calls each(range, where its new bytes start in the journal) for every range, in order, after
// checking that it lies after the one before and within the new size, that growth is one last
// range, and that the journal holds its bytes. A non-zero return of each stops the walk with that
// value.

template <class Each> int WalkRanges(CJournalReader& in, const JournalHeader& h, Each each) {
    std::uint64_t end = 0;
    for (std::uint64_t k = 0; k < h.count; ++k) {
        Range r{};
        if (in.Left() < kRangeHeaderSize + kChecksumSize) {
            return kDamaged;
        }
        if (const int err = in.Read64(r.offset); err != 0) {
            return err;
        }
        if (const int err = in.Read64(r.length); err != 0) {
            return err;
        }
        if (r.length == 0 || r.offset < end || r.offset > h.newSize ||
            r.length > h.newSize - r.offset) {
            return kDamaged;
        }
        // A save writes ranges within the bytes the file keeps, and what it grows by as one
        // last range: a journal that does not carry its growth could lengthen the file with
        // bytes it does not hold.
        const bool growth = r.offset == h.oldSize && r.offset + r.length == h.newSize;
        if (r.offset + r.length > std::min(h.oldSize, h.newSize) && !growth) {
            return kDamaged;
        }
        const std::uint64_t bytes = r.length + OldPart(r, h.oldSize);
        if (bytes > in.Left() - kChecksumSize) {
            return kDamaged;
        }
        if (const int stop = each(r, in.At())) {
            return stop;
        }
        if (const int err = in.Skip(bytes)) {
            return err;
        }
        end = r.offset + r.length;
    }
    return h.newSize > h.oldSize && end != h.newSize ? kDamaged : 0;
}

// Reads the header, which must be this format's, with sizes a ROM image can have and a range
// count its new size can hold, in a journal no larger than those ranges make it.
int ReadHeader(CJournalReader& in, JournalHeader& h) {
    if (in.Left() < kHeaderSize + kChecksumSize) {
        return kDamaged;
    }
    std::uint8_t magic[sizeof kMagic];
    int err = in.Read(magic, sizeof magic);
    for (std::uint64_t* v : {&h.device, &h.inode, &h.oldSize, &h.newSize, &h.count}) {
        err = err ? err : in.Read64(*v);
    }
    if (err != 0) {
        return err;
    }
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0 || h.oldSize > kMaxRomLength ||
        h.newSize > kMaxRomLength || h.count > h.newSize) {
        return kDamaged;
    }
    // Each range takes its header and its new bytes, and its old ones below the old size.
    const std::uint64_t largest = kHeaderSize + h.count * kRangeHeaderSize + h.newSize +
                                  std::min(h.oldSize, h.newSize) + kChecksumSize;
    return in.Left() + kHeaderSize > largest ? kDamaged : 0;
}

// Checks the journal whole in one pass: its structure and its checksum.
int CheckJournal(const sysio::File& journal, std::uint64_t size, const JournalHeader& h) {
    CJournalReader in(journal, size);
    JournalHeader again;
    int err = ReadHeader(in, again);
    err = err ? err : WalkRanges(in, h, [](const Range&, std::uint64_t) { return 0; });
    if (err != 0) {
        return err;
    }
    if (in.Left() != kChecksumSize) {
        return kDamaged;
    }
    const std::uint64_t sum = in.Sum();
    std::uint64_t recorded = 0;
    if (const int readErr = in.Read64(recorded)) {
        return readErr;
    }
    return recorded == sum ? 0 : kDamaged;
}

// Whether every byte of the file in the journal's ranges is either what the save found there
// or what it was to write (past the old end: 0, as the file grows, or the new byte), as far as
// the file now reaches: the file is the one the save was cut short on, at some point of it.
int MatchesTheSave(const sysio::File& journal, std::uint64_t size, const JournalHeader& h,
                   const sysio::File& rom, std::uint64_t romSize, bool& matches) {
    matches = true;
    std::vector<std::uint8_t> now(kPiece);
    std::vector<std::uint8_t> wanted(kPiece);
    std::vector<std::uint8_t> before(kPiece);
    CJournalReader in(journal, size);
    JournalHeader again;
    int err = ReadHeader(in, again);
    err = err ? err : WalkRanges(in, h, [&](const Range& r, std::uint64_t dataAt) {
        const std::uint64_t oldPart = OldPart(r, h.oldSize);
        for (std::uint64_t done = 0; done < r.length && r.offset + done < romSize; done += kPiece) {
            const std::uint64_t at = r.offset + done;
            const auto n = static_cast<std::size_t>(
                std::min({std::uint64_t{kPiece}, r.length - done, romSize - at}));
            const auto oldN = static_cast<std::size_t>(
                done < oldPart ? std::min<std::uint64_t>(n, oldPart - done) : 0);
            int readErr = ReadAt(journal, wanted.data(), n, dataAt + done);
            readErr =
                readErr ? readErr : ReadAt(journal, before.data(), oldN, dataAt + r.length + done);
            readErr = readErr ? readErr : ReadAt(rom, now.data(), n, at);
            if (readErr != 0) {
                return readErr;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t old = i < oldN ? before[i] : 0;
                if (now[i] != wanted[i] && now[i] != old) {
                    matches = false;
                    return kStopped;
                }
            }
        }
        return 0;
    });
    return err == kStopped ? 0 : err;
}

// Writes every range's new bytes from the journal into the file, at its new length.
int Replay(const sysio::File& journal, std::uint64_t size, const JournalHeader& h,
           const sysio::File& rom, std::uint64_t romSize) {
    int err = romSize < h.newSize ? Truncate(rom, h.newSize) : 0;
    std::vector<std::uint8_t> piece(kPiece);
    CJournalReader in(journal, size);
    JournalHeader again;
    err = err ? err : ReadHeader(in, again);
    err = err ? err : WalkRanges(in, h, [&](const Range& r, std::uint64_t dataAt) {
        for (std::uint64_t done = 0; done < r.length; done += kPiece) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, r.length - done));
            int ioErr = ReadAt(journal, piece.data(), n, dataAt + done);
            ioErr = ioErr ? ioErr : WriteAt(rom, piece.data(), n, r.offset + done);
            if (ioErr != 0) {
                return ioErr;
            }
        }
        return 0;
    });
    if (err == 0 && romSize > h.newSize) {
        err = Truncate(rom, h.newSize);
    }
    return err ? err : Sync(rom);
}

// ---- writing in place

// The ranges where data differs from the file's bytes, read in pieces. Differences close
// together become one range: a few unchanged bytes cost less than another write.
int PlanRanges(const sysio::File& fd, const std::uint8_t* data, std::size_t size, bool exact,
               Plan& plan) {
    constexpr std::size_t kComparePiece = std::size_t{1} << 20;
    constexpr std::uint64_t kJoin = 64;
    const std::uint64_t common = std::min<std::uint64_t>(size, plan.file.size);
    plan.newSize = exact ? size : plan.file.size;
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(common, kComparePiece)));
    for (std::uint64_t at = 0; at < common; at += piece.size()) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kComparePiece, common - at));
        if (const int err = ReadAt(fd, piece.data(), n, at)) {
            return err;
        }
        const std::uint8_t* want = data + at;
        for (std::size_t i = 0; i < n;) {
            // Whole blocks that match are skipped at memcmp's pace.
            constexpr std::size_t kBlock = 64;
            if (i + kBlock <= n && std::memcmp(piece.data() + i, want + i, kBlock) == 0) {
                i += kBlock;
                continue;
            }
            if (piece[i] == want[i]) {
                ++i;
                continue;
            }
            const std::uint64_t pos = at + i;
            if (!plan.ranges.empty() &&
                pos <= plan.ranges.back().offset + plan.ranges.back().length + kJoin) {
                plan.ranges.back().length = pos + 1 - plan.ranges.back().offset;
            } else {
                plan.ranges.push_back({pos, 1});
            }
            ++i;
        }
    }
    if (exact && size > plan.file.size) {
        plan.ranges.push_back({plan.file.size, size - plan.file.size});
    }
    return 0;
}

// Puts back the bytes of the first `written` ranges, the tail a cut took off (when given) and
// the file's length, then flushes.
int Undo(const sysio::File& fd, const Plan& plan, const std::vector<std::uint8_t>& old,
         std::size_t written, const std::vector<std::uint8_t>* tail) {
    // The tail first: a file cut short gets its length back with its own bytes, not zeros.
    int err = tail != nullptr ? WriteAt(fd, tail->data(), tail->size(), plan.newSize) : 0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < plan.ranges.size() && k < written; ++k) {
        const auto n = static_cast<std::size_t>(OldPart(plan.ranges[k], plan.file.size));
        err = err ? err : WriteAt(fd, old.data() + at, n, plan.ranges[k].offset);
        at += n;
    }
    FileId now;
    err = err ? err : Identify(fd, now);
    if (err == 0 && now.size != plan.file.size) {
        err = Truncate(fd, plan.file.size);
    }
    return err ? err : Sync(fd);
}

// Removes a journal of this user's own left at the name by an earlier save that was not
// replayed: were it to stay, the next open would write its bytes over this save. Anything else
// there is left alone, and note says the save goes on without a journal. False, with reason,
// when a journal of ours cannot be removed.
bool ClearJournalName(const std::string& journal, bool& usable, std::string& note,
                      std::string& reason) {
    sysio::File stale;
    std::string why;
    usable = true;
    switch (OpenJournalName(journal, stale, why)) {
    case NameHolds::Nothing:
        return true;
    case NameHolds::SomethingElse:
        usable = false;
        note = NotOwnJournalText(journal, why) +
               ": it was left alone, and the file saved without a journal";
        return true;
    case NameHolds::OwnJournal:
        break;
    }
    stale.Close();
    if (const int err = Remove(journal)) {
        reason =
            "the journal of an interrupted save beside it cannot be removed (" + Reason(err) + ")";
        return false;
    }
    return true;
}

bool WriteInPlaceChecked(const sysio::File& fd, const std::string& path, const std::uint8_t* data,
                         std::size_t size, bool exact, std::string& reason, std::string& note) {
    Plan plan;
    int err = Identify(fd, plan.file);
    err = err ? err : PlanRanges(fd, data, size, exact, plan);
    if (err != 0) {
        reason = Reason(err);
        return false;
    }
    if (plan.ranges.empty() && plan.newSize == plan.file.size) {
        // Nothing differs; what is there may still be waiting in the cache.
        err = Sync(fd);
        reason = err ? Reason(err) : std::string();
        return err == 0;
    }

    // The bytes the ranges replace, for the journal and to put back if a write fails half-way.
    std::vector<std::uint8_t> old;
    std::uint64_t oldSize = 0;
    for (const Range& r : plan.ranges) {
        oldSize += OldPart(r, plan.file.size);
    }
    old.resize(static_cast<std::size_t>(oldSize));
    std::size_t oldAt = 0;
    for (const Range& r : plan.ranges) {
        const auto n = static_cast<std::size_t>(OldPart(r, plan.file.size));
        if (n != 0) {
            err = err ? err : ReadAt(fd, old.data() + oldAt, n, r.offset);
            err = err ? err : Reserve(fd, r.offset, r.length);
            oldAt += n;
        }
    }
    // What a shorter file loses, to put back if the save fails once it is cut.
    std::vector<std::uint8_t> tail;
    if (err == 0 && plan.newSize < plan.file.size) {
        tail.resize(static_cast<std::size_t>(plan.file.size - plan.newSize));
        err = ReadAt(fd, tail.data(), tail.size(), plan.newSize);
    }
    if (err != 0) {
        reason = Reason(err);
        return false;
    }

    const std::string journal = SaveJournalPath(path);
    bool usable = true;
    if (!ClearJournalName(journal, usable, note, reason)) {
        return false;
    }
    bool journaled = false;
    err = usable ? WriteJournal(journal, plan, data, old, journaled, note) : 0;
    if (err != 0) {
        reason = Reason(err);
        return false;
    }

    // From here each step may have changed the file; a failure undoes what the steps did.
    std::size_t written = 0;
    bool cut = false;
    if (plan.newSize > plan.file.size) {
        // Where the file system cannot reserve, or does it by writing a byte per block (glibc
        // without fallocate), a crash here leaves any length between old and new: the journal
        // finishes the save from each of them.
        err = Reserve(fd, plan.file.size, plan.newSize - plan.file.size);
        FileId now;
        err = err ? err : Identify(fd, now);
        if (err == 0 && now.size < plan.newSize) {
            err = Truncate(fd, plan.newSize);
        }
        err = err ? err : Step(SaveStep::FileGrown);
    }
    for (const Range& r : plan.ranges) {
        if (err != 0) {
            break;
        }
        // Counted before the write: a write that fails may still have changed some bytes.
        ++written;
        err = WriteAt(fd, data + r.offset, static_cast<std::size_t>(r.length), r.offset);
        err = err ? err : Step(SaveStep::RangeWritten, written - 1);
    }
    err = err ? err : Sync(fd);
    // Cut last, once everything else is on the disk; the tail stays in memory until the end.
    if (err == 0 && plan.newSize < plan.file.size) {
        cut = true;
        err = Truncate(fd, plan.newSize);
        err = err ? err : Sync(fd);
    }
    err = err ? err : Step(SaveStep::FileFlushed);
    if (err != 0) {
        reason = Reason(err);
        // With the old bytes back the journal must go, or the next open would redo the save;
        // without them it must stay, so that the next open can finish it.
        if (Undo(fd, plan, old, written, cut ? &tail : nullptr) == 0 && journaled) {
            RemoveJournal(journal);
        }
        return false;
    }
    if (journaled) {
        RemoveJournal(journal);
    }
    return true;
}

JournalRecovery Recover(const std::string& romPath, std::string* message) {
    auto say = [message](std::string text) {
        if (message != nullptr) {
            *message = std::move(text);
        }
    };
    const std::string journal = SaveJournalPath(romPath);
    sysio::File jfd;
    std::string why;
    switch (OpenJournalName(journal, jfd, why)) {
    case NameHolds::Nothing:
        return JournalRecovery::None;
    case NameHolds::SomethingElse:
        say(NotOwnJournalText(journal, why) + ": it was left alone");
        return JournalRecovery::Ignored;
    case NameHolds::OwnJournal:
        break;
    }
    auto discard = [&](const std::string& what) {
        jfd.Close();
        RemoveJournal(journal);
        say("the journal " + journal + " of an interrupted save " + what +
            ": it was removed, and the file left as it is");
        return JournalRecovery::Discarded;
    };
    auto failed = [&](int err) {
        say(Reason(err == kDamaged ? EIO : err));
        return JournalRecovery::Failed;
    };

    // A file locked by another editor may be in the middle of its save: leave both alone.
    const sysio::File rom = sysio::File::Open(romPath, sysio::kReadWrite | sysio::kExclusive);
    if (!rom.IsOpen()) {
        // Not there: the journal belongs to nothing. Locked: another editor may be saving it.
        // There but not writable: it cannot be saved either, so the journal waits for a time
        // it can be; until then what is read may be half-saved, and the reader is told so.
        const int openErr = sysio::LastError();
        if (sysio::IsInUse(openErr)) {
            return JournalRecovery::None;
        }
        if (openErr != ENOENT) {
            say("the journal " + journal + " of an interrupted save was left alone, since " +
                romPath + " cannot be written now (" + Reason(openErr) +
                "): until the save is finished, when the file can be written and is opened " +
                "again, it may hold a save cut short");
            return JournalRecovery::Ignored;
        }
        jfd.Close();
        RemoveJournal(journal);
        say("the journal " + journal + " of an interrupted save was removed: its file is gone");
        return JournalRecovery::Discarded;
    }
    FileId romId;
    if (const int err = Identify(rom, romId)) {
        return failed(err);
    }
    FileId jid;
    if (const int err = Identify(jfd, jid)) {
        return failed(err);
    }
    if (!romId.regular) {
        return discard("is beside something that is not a regular file");
    }

    // Everything the header says is checked before more of the journal is read.
    CJournalReader in(jfd, jid.size);
    JournalHeader h;
    int err = ReadHeader(in, h);
    if (err == kDamaged) {
        return discard("is incomplete or damaged");
    }
    if (err != 0) {
        return failed(err);
    }
    if (h.device != romId.device || h.inode != romId.inode) {
        return discard("was written for another file");
    }
    const std::uint64_t lo = std::min(h.oldSize, h.newSize);
    const std::uint64_t hi = std::max(h.oldSize, h.newSize);
    if (romId.size < lo || romId.size > hi) {
        return discard("no longer matches the file, whose length has changed since");
    }
    err = CheckJournal(jfd, jid.size, h);
    if (err == kDamaged) {
        return discard("is incomplete or damaged");
    }
    if (err != 0) {
        return failed(err);
    }
    bool matches = false;
    err = MatchesTheSave(jfd, jid.size, h, rom, romId.size, matches);
    if (err != 0) {
        return failed(err);
    }
    if (!matches) {
        return discard("no longer matches the file, which has changed since");
    }
    if (const int replayErr = Replay(jfd, jid.size, h, rom, romId.size)) {
        return failed(replayErr);
    }
    jfd.Close();
    RemoveJournal(journal);
    return JournalRecovery::Completed;
}

} // namespace

std::string SaveJournalPath(const std::string& path) {
    const std::string real = sysio::RealPath(path);
    const std::size_t slash = sysio::LastSeparator(real);
    if (slash == std::string::npos) {
        return "." + real + ".tintara-journal";
    }
    return real.substr(0, slash + 1) + "." + real.substr(slash + 1) + ".tintara-journal";
}

bool WriteInPlace(const sysio::File& fd, const std::string& path, const std::uint8_t* data,
                  std::size_t size, bool exact, std::string& reason, std::string* note) {
    std::string said;
    bool ok = false;
    try {
        ok = WriteInPlaceChecked(fd, path, data, size, exact, reason, said);
    } catch (const std::bad_alloc&) {
        reason = Reason(ENOMEM);
    } catch (const std::length_error&) {
        reason = Reason(ENOMEM);
    }
    if (note != nullptr) {
        *note = std::move(said);
    }
    return ok;
}

JournalRecovery RecoverInterruptedSave(const std::string& romPath, std::string* message) {
    try {
        return Recover(romPath, message);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (message != nullptr) {
        *message = Reason(ENOMEM);
    }
    return JournalRecovery::Failed;
}

void SetSaveStepHook(SaveStepHook hook) {
    Hook() = std::move(hook);
}
