// The file layer on POSIX systems: descriptors, stat, rename and fsync.
#include "core/sys_file.h"

#include "core/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#else
#include <sys/file.h>
#endif

namespace sysio {
namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

void FillInfo(const struct stat& st, Info& info) {
    info.kind = S_ISREG(st.st_mode)   ? Kind::Regular
                : S_ISDIR(st.st_mode) ? Kind::Directory
                : S_ISLNK(st.st_mode) ? Kind::Link
                                      : Kind::Other;
    info.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.fileId = static_cast<std::uint64_t>(st.st_ino);
#ifdef __APPLE__
    info.mtimeNs =
        static_cast<std::int64_t>(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    info.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    // Without any write bit a file is read-only for everyone: root would write it anyway.
    info.writable = (st.st_mode & 0222) != 0;
    info.synthetic = false;
    info.mode = static_cast<std::uint32_t>(st.st_mode & 0777);
    info.owner = static_cast<std::uint64_t>(st.st_uid);
    info.links = static_cast<std::uint64_t>(st.st_nlink);
}

template <class Step> bool TransferAll(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = 0;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Closes what was opened without losing the error that made the open fail.
File Failed(File& file) {
    const int error = errno;
    file.Close();
    errno = error;
    return File();
}

} // namespace

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

bool IsOutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT;
}

bool IsInUse(int error) {
    return error == EWOULDBLOCK || error == EAGAIN;
}

File File::Open(const std::string& path, unsigned flags) {
    int oflags = (flags & kReadWrite) == kReadWrite ? O_RDWR
                 : (flags & kWrite) != 0            ? O_WRONLY
                                                    : O_RDONLY;
    if ((flags & kCreateNew) != 0) {
        oflags |= O_CREAT | O_EXCL;
    }
    if ((flags & kNoFollow) != 0) {
        oflags |= O_NOFOLLOW;
    }
    // Non-blocking, so that a FIFO with no writer or a device cannot hold the open up.
    const int fd =
        OpenRetrying(path.c_str(), oflags | O_NONBLOCK, (flags & kPrivate) != 0 ? 0600 : 0666);
    if (fd < 0) {
        return File();
    }
    File file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return Failed(file);
    }
    // Regular files read and write as usual; anything else stays non-blocking, for the
    // caller to refuse.
    if (S_ISREG(st.st_mode)) {
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
            return Failed(file);
        }
    }
    if ((flags & kExclusive) != 0) {
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            return Failed(file);
        }
    }
    return file;
}

bool File::Stat(Info& info) const {
    struct stat st {};
    if (::fstat(Fd(m_handle), &st) != 0) {
        return false;
    }
    FillInfo(st, info);
#ifdef __linux__
    struct statfs fs {};
    if (::fstatfs(Fd(m_handle), &fs) != 0) {
        return false;
    }
    info.synthetic = fs.f_type == PROC_SUPER_MAGIC;
#endif
    return true;
}

bool File::ReadAt(std::uint64_t offset, void* buf, std::size_t size) const {
    auto* bytes = static_cast<std::uint8_t*>(buf);
    return TransferAll(size, [&](std::size_t done) {
        return ::pread(Fd(m_handle), bytes + done, size - done, static_cast<off_t>(offset + done));
    });
}

bool File::WriteAt(std::uint64_t offset, const void* buf, std::size_t size) const {
    const auto* bytes = static_cast<const std::uint8_t*>(buf);
    return TransferAll(size, [&](std::size_t done) {
        return ::pwrite(Fd(m_handle), bytes + done, size - done, static_cast<off_t>(offset + done));
    });
}

long long File::Read(void* buf, std::size_t size) const {
    ssize_t n;
    do {
        n = ::read(Fd(m_handle), buf, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool File::Truncate(std::uint64_t size) const {
    int rc;
    do {
        rc = ::ftruncate(Fd(m_handle), static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool File::Reserve(std::uint64_t offset, std::uint64_t size) const {
    if (size == 0) {
        return true;
    }
    int rc;
    do {
        rc = ::posix_fallocate(Fd(m_handle), static_cast<off_t>(offset), static_cast<off_t>(size));
    } while (rc == EINTR);
    if (rc == 0 || rc == EOPNOTSUPP || rc == ENOSYS) {
        return true;
    }
    errno = rc;
    return false;
}

bool File::Sync() const {
    return SyncRetrying(Fd(m_handle));
}

bool File::SetMode(std::uint32_t mode) const {
    return ::fchmod(Fd(m_handle), static_cast<mode_t>(mode)) == 0;
}

bool File::Close() {
    if (m_handle == kNone) {
        return true;
    }
    // The descriptor is gone after close() even when it fails; never retry it.
    const bool ok = ::close(Fd(m_handle)) == 0;
    m_handle = kNone;
    return ok;
}

bool Stat(const std::string& path, Info& info, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return false;
    }
    FillInfo(st, info);
    return true;
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string result = real;
    std::free(real);
    return result;
}

bool ResolveLink(const std::string& path, std::string& target, bool& isLink) {
    target = path;
    isLink = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return true;
    }
    isLink = true;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return false;
    }
    target = real;
    std::free(real);
    return true;
}

bool MayOpen(const std::string& path, unsigned flags) {
    return ::access(path.c_str(), (flags & kWrite) != 0 ? R_OK | W_OK : R_OK) == 0;
}

bool Replace(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

void SyncFolder(const std::string& folder) {
    const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        SyncRetrying(fd);
        ::close(fd);
    }
}

std::uint32_t NewFileMode() {
    // The umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<std::uint32_t>(0666 & ~mask);
}

std::size_t LastSeparator(std::string_view path) {
    return path.rfind('/');
}

unsigned long ProcessId() {
    return static_cast<unsigned long>(::getpid());
}

std::uint64_t CurrentUser() {
    return static_cast<std::uint64_t>(::geteuid());
}

std::uint64_t AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:") {
            return kib * 1024;
        }
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace sysio
