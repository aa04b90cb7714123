// Writing a file whole on POSIX systems: an unnamed temporary file (O_TMPFILE) linked in
// and renamed over the old one, keeping its owner, mode and extended attributes.
#include "core/file_io.h"
#include "core/file_io_system.h"

#include "core/save_journal.h"
#include "core/sys_file.h"
#include "core/unique_fd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string Reason(int err) {
    return std::strerror(err);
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

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Whether the symbolic link at path (described by link) may be followed. In a folder where
// anyone may add files but only their owners remove them (sticky and writable by all, as /tmp
// is), a link is followed only when it belongs to this user or to the folder's owner, as the
// kernel's protected_symlinks rule has it: else anyone could plant one there that makes this
// program replace a file of the user's elsewhere.
bool MayFollow(const std::string& path, const struct stat& link) {
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The file to replace: path itself, or the file the symbolic links from path lead to, so that
// a link stays a link. Refused: a link that may not be followed (MayFollow), what is no
// regular file, and a file this user may not write, which is not replaced behind its back (a
// file with no write permission bit at all is read-only for root too).
bool ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st,
                   std::string& error) {
    target = path;
    exists = false;
    std::string at = path;
    for (int links = 0;; ++links) {
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT && links == 0) {
                return true;
            }
            error = links == 0 ? Reason(errno) : "it is a symbolic link to " + Reason(errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            break;
        }
        if (links == 40) {
            error = Reason(ELOOP);
            return false;
        }
        if (!MayFollow(at, st)) {
            error = "it is a symbolic link that belongs to another user, in a folder that "
                    "everyone can write to";
            return false;
        }
        std::vector<char> to(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        if (n < 0 || static_cast<std::size_t>(n) >= to.size()) {
            error = "it is a symbolic link that cannot be read (" +
                    Reason(n < 0 ? errno : ENAMETOOLONG) + ")";
            return false;
        }
        const std::string next(to.data(), static_cast<std::size_t>(n));
        at = !next.empty() && next[0] == '/' ? next : FolderOf(at) + "/" + next;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    if ((st.st_mode & 0222) == 0 || ::access(at.c_str(), W_OK) != 0) {
        error = (st.st_mode & 0222) != 0 && errno == EROFS ? Reason(EROFS) : "it is read-only";
        return false;
    }
    if (at != path) {
        char* real = ::realpath(at.c_str(), nullptr);
        if (real == nullptr) {
            error = "it is a symbolic link to " + Reason(errno);
            return false;
        }
        target = real;
        std::free(real);
    }
    exists = true;
    return true;
}

bool FolderRefusesNewFiles(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// A new file in folder that has no name yet (so that nothing is left behind if the process is
// killed), or, where the file system cannot make one, a named one: temp then holds its name.
int CreateTemporary(const std::string& folder, const std::string& base, std::string& temp) {
    temp.clear();
#ifdef O_TMPFILE
    const int fd = OpenRetrying(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0 || FolderRefusesNewFiles(errno) || errno == ENOSPC || errno == EDQUOT) {
        return fd;
    }
#endif
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temp = folder + "." + base + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(attempt);
        const int named = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (named >= 0 || errno != EEXIST) {
            if (named < 0) {
                temp.clear();
            }
            return named;
        }
    }
    temp.clear();
    errno = EEXIST;
    return -1;
}

// Gives a file with no name the name `name`; fails with EEXIST when the name is taken.
int LinkUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    // Without /proc; this form needs a privilege most users lack.
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// The name a complete new file has for the moment between being linked in and being renamed
// over the file it replaces. A run killed in that moment leaves it; the next run that writes
// the same file removes it (RemoveLeftover), so that no full copy stays behind.
std::string StagingName(const std::string& folder, const std::string& base) {
    return folder + "." + base + ".tintara-new";
}

// Removes a staging file left by a run that was killed: one of this user's, regular, with one
// name, that no writer holds locked (each holds its new file locked until it is in place).
void RemoveLeftover(const std::string& name) {
    CUniqueFd fd(OpenRetrying(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_uid != ::geteuid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    // Still the file looked at, not one linked in since.
    struct stat now {};
    if (::lstat(name.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
        ::unlink(name.c_str());
    }
}

// Copies every extended attribute of the file at source (ACLs among them) to fd and removes
// those fd got that source lacks (an ACL inherited from the folder). False when one could not
// be copied.
bool CopyAttributes(const std::string& source, int fd) {
    CUniqueFd from(OpenRetrying(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
    if (!from.IsOpen()) {
        return false;
    }
    auto names = [](int file, std::vector<char>& list) {
        for (;;) {
            const ssize_t n = ::flistxattr(file, nullptr, 0);
            if (n < 0) {
                return errno == ENOTSUP;
            }
            list.resize(static_cast<std::size_t>(n));
            const ssize_t got = ::flistxattr(file, list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                return true;
            }
            if (errno != ERANGE) {
                return false;
            }
        }
    };
    std::vector<char> wanted;
    std::vector<char> present;
    if (!names(from.Get(), wanted) || !names(fd, present)) {
        return false;
    }
    auto listed = [](const std::vector<char>& list, const char* name) {
        for (std::size_t at = 0; at < list.size(); at += std::strlen(list.data() + at) + 1) {
            if (std::strcmp(list.data() + at, name) == 0) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t at = 0; at < present.size(); at += std::strlen(present.data() + at) + 1) {
        const char* name = present.data() + at;
        if (!listed(wanted, name)) {
            ::fremovexattr(fd, name);
        }
    }
    bool ok = true;
    std::vector<char> value;
    for (std::size_t at = 0; at < wanted.size(); at += std::strlen(wanted.data() + at) + 1) {
        const char* name = wanted.data() + at;
        ssize_t n = ::fgetxattr(from.Get(), name, nullptr, 0);
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            n = ::fgetxattr(from.Get(), name, value.data(), value.size());
        }
        ok = n >= 0 && ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(n), 0) == 0 &&
             ok;
    }
    return ok;
}

} // namespace

bool WriteAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                     std::string& error) {
    std::string target;
    bool exists = false;
    struct stat st {};
    if (!ResolveTarget(path, target, exists, st, error)) {
        return false;
    }
    // Replacing one name of several would split the file from its other names.
    if (exists && st.st_nlink > 1) {
        return WriteFileInPlace(target, data, size, error);
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    if (exists) {
        RemoveLeftover(StagingName(folder, base));
    }
    std::string temp;
    const int fd = CreateTemporary(folder.empty() ? std::string("./") : folder, base, temp);
    if (fd < 0) {
        const int err = errno;
        if (exists && FolderRefusesNewFiles(err)) {
            return WriteFileInPlace(target, data, size, error);
        }
        error = Reason(err);
        return false;
    }
    CUniqueFd file(fd);
    auto discard = [&] {
        file.Close();
        if (!temp.empty()) {
            ::unlink(temp.c_str());
        }
    };
    bool ok = WriteAll(fd, data, size, error);
    // After the bytes, since writing to a file clears its set-user-ID bits, and the owner
    // before the mode, since a change of owner clears them too.
    if (ok && exists) {
        bool kept = ::fchown(fd, st.st_uid, st.st_gid) == 0;
        kept = CopyAttributes(target, fd) && kept;
        // What a new file cannot carry over stays with the file itself when it is written
        // over; where that cannot be done either, the new file keeps what it could.
        std::string why;
        if (!kept && WriteFileInPlace(target, data, size, why)) {
            discard();
            return true;
        }
    }
    if (ok && ::fchmod(fd, exists ? (st.st_mode & 07777)
                                  : static_cast<mode_t>(sysio::NewFileMode())) != 0) {
        error = Reason(errno);
        ok = false;
    }
    if (ok && !SyncRetrying(fd)) {
        error = Reason(errno);
        ok = false;
    }
    if (ok && temp.empty()) {
        // Straight to its name when nothing is there; else under the staging name, held
        // locked, and renamed over it at once. While another run is replacing the same file,
        // a name of this run's own.
        std::string name = target;
        int err = 0;
        if (exists) {
            name = StagingName(folder, base);
            err = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? LinkUnnamed(fd, name) : errno;
            if (err == EEXIST) {
                RemoveLeftover(name);
                err = LinkUnnamed(fd, name);
            }
            for (unsigned attempt = 0; err == EEXIST && attempt < 100; ++attempt) {
                name = folder + "." + base + ".tmp" + std::to_string(::getpid()) + "-" +
                       std::to_string(attempt);
                err = LinkUnnamed(fd, name);
            }
        } else {
            err = LinkUnnamed(fd, name);
        }
        if (err == EEXIST && !exists) {
            error = "another program created it meanwhile";
            ok = false;
        } else if (err != 0) {
            error = Reason(err);
            ok = false;
        } else if (exists) {
            temp = name;
        }
    }
    // Renamed while still open: the lock that tells a staging file from a leftover holds
    // until it is in place.
    if (ok && !temp.empty() && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = Reason(errno);
        ok = false;
    }
    if (!file.Close() && ok) {
        error = Reason(errno);
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    // The rename itself reaches the device with the folder; the file is in place either way,
    // so a folder that cannot be flushed is no failure of the write.
    CUniqueFd dir(OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.Get() >= 0) {
        SyncRetrying(dir.Get());
    }
    return true;
}
