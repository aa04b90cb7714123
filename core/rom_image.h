// The whole ROM image file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// The longest image this program holds: its lengths are 32-bit. A file, a patch's result or
// a journal's size beyond it is no ROM image here.
inline constexpr std::uint64_t kMaxRomLength = 0xFFFFFFFFu;

enum class SaveFailure { None, Open, Write };

struct SaveResult {
    SaveFailure failure = SaveFailure::None;
    std::string reason; // the system's text, e.g. "No space left on device"
    // Said also of a save that worked: why it went without a journal (see WriteInPlace).
    std::string note;
    bool Ok() const { return failure == SaveFailure::None; }
};

class RomImage {
public:
    RomImage() = default;
    RomImage(const RomImage&) = delete;
    RomImage& operator=(const RomImage&) = delete;

    // Releases the bytes held, then reads the whole file. The file must exist, be a
    // regular file (after following symlinks; not a FIFO, device, directory or
    // /proc file) and open for reading and writing (the editor must be able to
    // save what it opens); a file with no write permission bit at all is
    // read-only, for root too. It is locked (flock, exclusive) while it is read,
    // and one locked by another editor does not open. Opening never blocks. A
    // failed open, a failed or short read, or
    // a file too large for a 32-bit length leaves no bytes held and the loaded
    // flag clear; the path then keeps its previous value. A file of 0 bytes
    // loads as held bytes of length 0.
    bool Load(const std::string& path);

    // Writes the bytes back to the file at the stored path, opened, checked and locked as for
    // a load (a path that is no longer a writable regular file fails with Open), never
    // creating or renaming it. Only the ranges that differ from the file's current bytes are
    // written, through a journal beside the file (see core/save_journal.h), so that the file
    // ends either as it was or as the image, also when the save is cut short; the bytes reach
    // the device before success is reported. With exact false the file keeps its length: as
    // many bytes are written as it now holds, at most Length(). With exact true it becomes
    // exactly the image, length included (for overwriting a file changed by someone else).
    // A failure clears the loaded flag and keeps bytes and path; the file then holds what it
    // held. Write failures carry the system's reason. A success leaves the flag as it was.
    // With no bytes held nothing is written and the save fails with Open.
    SaveResult SaveInPlace(bool exact = false);
    bool Save() { return SaveInPlace().Ok(); }

    // Releases the bytes and clears the flag; the path stays. Used by a caller
    // that refuses what a load brought in.
    void Release();

    // Exchanges everything held with other: a caller can load into a second image
    // and take it only once that load has succeeded.
    void Swap(RomImage& other) noexcept {
        m_path.swap(other.m_path);
        m_bytes.swap(other.m_bytes);
        std::swap(m_length, other.m_length);
        std::swap(m_bLoaded, other.m_bLoaded);
    }

    // Require address + 2 <= Length().
    std::uint16_t ReadWord(std::uint32_t address) const;
    void WriteWord(std::uint32_t address, std::uint16_t word);
    // Requires offset + count <= Length().
    void WriteBytes(std::uint32_t offset, const std::uint8_t* bytes, std::size_t count);
    // Exchanges the bytes held, and their length, with bytes of length (a patch may change
    // the length, and its undo step keeps the other image); nothing is copied, and the path
    // and the loaded flag stay.
    void ExchangeBytes(std::unique_ptr<std::uint8_t[]>& bytes, std::uint32_t& length) noexcept {
        m_bytes.swap(bytes);
        std::swap(m_length, length);
    }

    const std::uint8_t* Data() const { return m_bytes.get(); }
    std::uint32_t Length() const { return m_length; }
    const std::string& Path() const { return m_path; }
    bool HasBytes() const { return m_bytes != nullptr; }
    bool IsLoaded() const { return m_bLoaded; }
    void SetLoaded(bool loaded) { m_bLoaded = loaded; }

private:
    std::string m_path;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::uint32_t m_length = 0;
    bool m_bLoaded = false;
};
