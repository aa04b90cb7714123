// What a file on disk looks like now, to tell whether someone changed it.
#pragma once

#include <cstdint>
#include <string>

struct FileStamp {
    bool exists = false;   // a regular file is there (after symlinks)
    bool readable = false; // and this process may read it
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0; // modification time, nanoseconds since the epoch

    // Same file, same contents as far as the file system tells.
    bool SameAs(const FileStamp& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && mtimeNs == other.mtimeNs;
    }
};

FileStamp StampFile(const std::string& path);
