// The few file-system calls the core makes, behind one interface: sys_file_posix.cpp on
// POSIX systems and sys_file_win32.cpp on Windows, one of them chosen by CMake. Paths are
// UTF-8 everywhere; Windows gets them as UTF-16 for its wide-character calls. Errors are
// errno values on both (Windows' own codes mapped onto the ones that mean the same), so
// that a message reads the same on every system. For the core and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sysio {

// The error of the last failed call of this interface on this thread.
int LastError();
// The system's text for an error, as a user reads it ("No such file or directory").
std::string ErrorText(int error);
// The disk or the user's quota is full.
bool IsOutOfSpace(int error);
// Another opener holds the file to itself (kExclusive).
bool IsInUse(int error);

// Link only from Stat with followLinks false: a symbolic link itself.
enum class Kind { Regular, Directory, Link, Other };

struct Info {
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    // Which file it is: device and inode, or volume serial number and file index.
    std::uint64_t device = 0;
    std::uint64_t fileId = 0;
    // Last modification, in nanoseconds since 1970 (Windows keeps 100 ns steps).
    std::int64_t mtimeNs = 0;
    // Some write permission bit is set, or the read-only attribute is clear.
    bool writable = false;
    // A kernel file that makes its contents up when read (/proc), no image to edit.
    bool synthetic = false;
    // The permission bits, to give a replacement the ones of what it replaces (POSIX).
    std::uint32_t mode = 0;
    // Who owns it: the user id (on Windows always CurrentUser(), as the files a user can
    // write there are the user's to replace).
    std::uint64_t owner = 0;
    // How many names the file has (hard links).
    std::uint64_t links = 1;
};

enum OpenFlags : unsigned {
    kRead = 1u << 0,
    kWrite = 1u << 1,
    kReadWrite = kRead | kWrite,
    // Make the file, which must not exist yet.
    kCreateNew = 1u << 2,
    // Nobody else may have the file open meanwhile for reading or writing (an
    // exclusive lock that fails at once, or share mode 0).
    kExclusive = 1u << 3,
    // The last part of the path must not be a symbolic link (the open fails with ELOOP).
    kNoFollow = 1u << 4,
    // A new file only its owner may read and write.
    kPrivate = 1u << 5,
};

// An open file, closed on every path out. Opening never blocks on a FIFO or a device.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kNone; }
    File& operator=(File&& other) noexcept;
    ~File() { Close(); }

    // Not open when it fails; LastError() tells why.
    static File Open(const std::string& path, unsigned flags);

    bool IsOpen() const { return m_handle != kNone; }

    bool Stat(Info& info) const;
    // Exactly size bytes from or to offset, retried over short and interrupted calls;
    // running into the end of the file is a failure (error 0).
    bool ReadAt(std::uint64_t offset, void* buf, std::size_t size) const;
    bool WriteAt(std::uint64_t offset, const void* buf, std::size_t size) const;
    // Up to size bytes at the current position; 0 at the end, -1 on failure.
    long long Read(void* buf, std::size_t size) const;
    // The file becomes size bytes long.
    bool Truncate(std::uint64_t size) const;
    // Makes sure the blocks of [offset, offset + size) exist, so that writing them cannot
    // run out of space; a file system that cannot tell is no failure.
    bool Reserve(std::uint64_t offset, std::uint64_t size) const;
    // Waits until what was written is on the device.
    bool Sync() const;
    // Gives the file the permission bits mode (POSIX; nothing to do on Windows).
    bool SetMode(std::uint32_t mode) const;
    // The result of the close: some file systems only report a failed write here. The
    // file is closed even when it fails.
    bool Close();

private:
    static constexpr std::intptr_t kNone = -1;
    explicit File(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle = kNone; // a descriptor, or a HANDLE
};

// What is at path: false when nothing is (LastError() ENOENT) or it cannot be looked
// at. followLinks decides whether a symbolic link or the file it names is described.
bool Stat(const std::string& path, Info& info, bool followLinks = true);
// The path with every symbolic link and ".." resolved; path itself when that cannot be
// told.
std::string RealPath(const std::string& path);
// Whether path is a symbolic link; then target is the file it leads to.
bool ResolveLink(const std::string& path, std::string& target, bool& isLink);
// Whether this process may open the file for reading, or reading and writing (kRead,
// kReadWrite); nothing is opened on POSIX.
bool MayOpen(const std::string& path, unsigned flags);
// Puts from in to's place, replacing what was there, and waits until the move is on the
// device as far as the system offers (Windows: write-through).
bool Replace(const std::string& from, const std::string& to);
bool Remove(const std::string& path);
// Flushes a folder's entries after a rename in it; best effort.
void SyncFolder(const std::string& folder);
// The permission bits a new file gets (0666 less the umask); 0 where there are none.
std::uint32_t NewFileMode();

// The position of the last separator in path, npos when there is none: '/' everywhere,
// also '\\' and a drive's ':' on Windows.
std::size_t LastSeparator(std::string_view path);

unsigned long ProcessId();
// The user this process acts for, as Info::owner tells owners.
std::uint64_t CurrentUser();

// Memory the system could give this process now without swapping, or its physical
// memory where it does not tell; 0 when neither is known.
std::uint64_t AvailableMemory();

} // namespace sysio
