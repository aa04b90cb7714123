#include "core/rom_image.h"

#include "core/save_journal.h"
#include "core/sys_file.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>
#include <new>

namespace {

// One open regular file, held against a second editor for as long as it is open (an
// exclusive lock, or on Windows a share mode of none).
class CLockedFile {
public:
    // Never created or truncated: the file must exist and keeps its bytes until written.
    // The open never waits on a FIFO or a device; what was opened is looked at before
    // anything is read or written.
    explicit CLockedFile(const std::string& path)
        : m_file(sysio::File::Open(path, sysio::kReadWrite | sysio::kExclusive)) {
        if (!m_file.IsOpen()) {
            const int err = sysio::LastError();
            m_error = sysio::IsInUse(err) ? "it is open in another editor" : sysio::ErrorText(err);
            return;
        }
        if (!IsWritableRegularFile()) {
            m_error = "it is not a writable regular file";
            Close();
        }
    }

    bool IsOpen() const { return m_file.IsOpen(); }
    const sysio::File& File() const { return m_file; }
    // Why the open failed.
    const std::string& Error() const { return m_error; }

    // The current size, or -1 when it cannot be told.
    long long Size() const {
        sysio::Info info;
        if (!m_file.Stat(info)) {
            return -1;
        }
        return static_cast<long long>(info.size);
    }

    // Reads exactly size bytes from offset 0; running into the end early is a failure.
    bool ReadAll(std::uint8_t* buf, std::size_t size) const { return m_file.ReadAt(0, buf, size); }

    // Reports whether the close succeeded: some file systems only report a failed write here.
    bool Close() { return m_file.Close(); }

private:
    // Only a regular file holds an image; a FIFO, a device or a directory does not, nor
    // does a kernel file that makes up its contents when read. A file with no write
    // permission at all (or the read-only attribute) is read-only for everyone: root opens
    // it for writing anyway.
    bool IsWritableRegularFile() const {
        sysio::Info info;
        return m_file.Stat(info) && info.kind == sysio::Kind::Regular && info.writable &&
               !info.synthetic;
    }

    sysio::File m_file;
    std::string m_error;
};

} // namespace

bool RomImage::Load(const std::string& path) {
    Release();

    CLockedFile file(path);
    if (!file.IsOpen()) {
        return false;
    }
    const long long size = file.Size();
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxRomLength) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(size);
    // At least one byte, so that an empty file still counts as bytes held.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow)
                                              std::uint8_t[length == 0 ? 1 : length]);
    if (!bytes || !file.ReadAll(bytes.get(), length)) {
        return false;
    }
    file.Close();

    m_path = path;
    m_bytes = std::move(bytes);
    m_length = length;
    m_bLoaded = true;
    return true;
}

SaveResult RomImage::SaveInPlace(bool exact) {
    SaveResult result;
    if (!HasBytes()) {
        m_bLoaded = false;
        result.failure = SaveFailure::Open;
        result.reason = "no image is held";
        return result;
    }
    CLockedFile file(m_path);
    if (!file.IsOpen()) {
        result.failure = SaveFailure::Open;
        result.reason = file.Error();
    } else if (!WriteInPlace(file.File(), m_path, m_bytes.get(), m_length, exact, result.reason,
                             &result.note)) {
        result.failure = SaveFailure::Write;
    }
    if (!file.Close() && result.Ok()) {
        result.failure = SaveFailure::Write;
        result.reason = sysio::ErrorText(sysio::LastError());
    }
    if (!result.Ok()) {
        m_bLoaded = false;
    }
    return result;
}

void RomImage::Release() {
    m_bytes.reset();
    m_length = 0;
    m_bLoaded = false;
}

std::uint16_t RomImage::ReadWord(std::uint32_t address) const {
    assert(std::size_t{address} + 2 <= m_length);
    return static_cast<std::uint16_t>(m_bytes[address] | (m_bytes[address + 1] << 8));
}

void RomImage::WriteWord(std::uint32_t address, std::uint16_t word) {
    assert(std::size_t{address} + 2 <= m_length);
    m_bytes[address] = static_cast<std::uint8_t>(word & 0xFF);
    m_bytes[address + 1] = static_cast<std::uint8_t>(word >> 8);
}

void RomImage::WriteBytes(std::uint32_t offset, const std::uint8_t* bytes, std::size_t count) {
    assert(std::size_t{offset} + count <= m_length);
    std::copy(bytes, bytes + count, m_bytes.get() + offset);
}
