// Writing a file whole on Windows: a temporary file beside it, flushed, then put in its
// place with ReplaceFileW, which keeps the old file's attributes and security.
#include "core/file_io.h"
#include "core/file_io_system.h"

#include "core/save_journal.h"
#include "core/sys_file.h"

#include <cerrno>

namespace {

std::string Reason(int err) {
    return sysio::ErrorText(err);
}

// The file to replace: path itself, or the file a symbolic link at path names, so that the
// link stays a link; not one marked read-only.
bool ResolveTarget(const std::string& path, std::string& target, bool& exists, sysio::Info& info,
                   std::string& error) {
    exists = false;
    bool isLink = false;
    if (!sysio::ResolveLink(path, target, isLink)) {
        error = "it is a symbolic link to " + Reason(sysio::LastError());
        return false;
    }
    if (!sysio::Stat(target, info)) {
        const int err = sysio::LastError();
        if (!isLink && err == ENOENT) {
            return true;
        }
        error = Reason(err);
        return false;
    }
    if (info.kind != sysio::Kind::Regular) {
        error = info.kind == sysio::Kind::Directory ? "it is a folder" : "it is not a regular file";
        return false;
    }
    // A file marked read-only is not replaced behind its back.
    if (!info.writable) {
        error = "it is read-only";
        return false;
    }
    exists = true;
    return true;
}

bool FolderRefusesNewFiles(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

} // namespace

bool WriteAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                     std::string& error) {
    std::string target;
    bool exists = false;
    sysio::Info info;
    if (!ResolveTarget(path, target, exists, info, error)) {
        return false;
    }
    // Replacing one name of several would split the file from its other names.
    if (exists && info.links > 1) {
        return WriteFileInPlace(target, data, size, error);
    }
    const std::size_t slash = sysio::LastSeparator(target);
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    sysio::File file;
    for (unsigned attempt = 0; !file.IsOpen() && attempt < 100; ++attempt) {
        temp = folder + "." + base + ".tmp" + std::to_string(sysio::ProcessId()) + "-" +
               std::to_string(attempt);
        file = sysio::File::Open(temp, sysio::kWrite | sysio::kCreateNew);
        if (!file.IsOpen() && sysio::LastError() != EEXIST) {
            break;
        }
    }
    if (!file.IsOpen()) {
        const int err = sysio::LastError();
        if (exists && FolderRefusesNewFiles(err)) {
            return WriteFileInPlace(target, data, size, error);
        }
        error = err == EEXIST ? "no temporary file name is free in its folder" : Reason(err);
        return false;
    }
    bool ok = true;
    if (!file.WriteAt(0, data, size)) {
        const int err = sysio::LastError();
        error = err != 0 ? Reason(err) : "nothing could be written";
        ok = false;
    }
    if (ok && !file.Sync()) {
        error = Reason(sysio::LastError());
        ok = false;
    }
    if (!file.Close() && ok) {
        error = Reason(sysio::LastError());
        ok = false;
    }
    if (ok && !sysio::Replace(temp, target)) {
        error = Reason(sysio::LastError());
        ok = false;
    }
    if (!ok) {
        sysio::Remove(temp);
        return false;
    }
    return true;
}
