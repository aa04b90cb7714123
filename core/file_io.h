// Reading a whole file for a look at it, and writing a file so that it is either all there
// or not changed at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the whole regular file at path, opened for reading only: a file need not be writable
// to be looked at. A file that is no regular file (a directory, a pipe, a device) is refused
// without waiting on it. On failure bytes is empty and error says why, naming no path.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Writes data to a new file in path's folder, flushes it to the device and renames it over
// path, so that on any failure path keeps what it had (or stays absent) and no temporary
// file is left behind. A file already at path keeps its permission bits; a new one gets the
// usual ones for the user's umask. Something at path that is not a regular file (a
// directory, a device, a pipe) is refused rather than replaced. error says why, naming no
// path.
bool WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                         std::string& error);
