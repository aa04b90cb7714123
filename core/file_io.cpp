#include "core/file_io.h"

#include "core/unique_fd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

bool ReadAll(int fd, std::uint8_t* buf, std::size_t size, std::string& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = Reason(errno);
            return false;
        }
        if (n == 0) {
            error = "the file got shorter while it was read";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, std::string& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? Reason(errno) : "nothing could be written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncRetrying(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

mode_t NewFileMode() {
    // The umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file to replace: path itself, or the file a symbolic link at path names, so that the
// link stays a link.
bool ResolveTarget(const std::string& path, std::string& target, bool& exists, mode_t& mode,
                   std::string& error) {
    target = path;
    exists = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = Reason(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            error = "it is a symbolic link to " + Reason(errno);
            return false;
        }
        target = real;
        std::free(real);
        if (::stat(target.c_str(), &st) != 0) {
            error = Reason(errno);
            return false;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    exists = true;
    mode = st.st_mode & 0777;
    return true;
}

bool WriteAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                     std::string& error) {
    std::string target;
    bool exists = false;
    mode_t mode = 0;
    if (!ResolveTarget(path, target, exists, mode, error)) {
        return false;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = (slash == std::string::npos ? std::string() : folder) + "." + base + ".tmp" +
               std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = Reason(errno);
            return false;
        }
    }
    if (fd < 0) {
        error = "no temporary file name is free in its folder";
        return false;
    }
    CUniqueFd file(fd);
    bool ok = ::fchmod(fd, exists ? mode : NewFileMode()) == 0;
    if (!ok) {
        error = Reason(errno);
    }
    ok = ok && WriteAll(fd, data, size, error);
    if (ok && !SyncRetrying(fd)) {
        error = Reason(errno);
        ok = false;
    }
    if (!file.Close() && ok) {
        error = Reason(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = Reason(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the device with the folder; the file is in place either way,
    // so a folder that cannot be flushed is no failure of the write.
    CUniqueFd dir(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.Get() >= 0) {
        SyncRetrying(dir.Get());
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes = std::vector<std::uint8_t>();
    // Non-blocking, so that a pipe with no writer does not hold the open up.
    CUniqueFd file(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK));
    if (file.Get() < 0) {
        error = Reason(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) {
        error = Reason(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = Reason(errno);
        return false;
    }
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read it";
        return false;
    } catch (const std::length_error&) {
        error = "not enough memory to read it";
        return false;
    }
    if (!ReadAll(file.Get(), bytes.data(), bytes.size(), error)) {
        bytes = std::vector<std::uint8_t>();
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                         std::string& error) {
    try {
        return WriteAtomically(path, data, size, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
    } catch (const std::length_error&) {
        error = "not enough memory";
    }
    return false;
}
