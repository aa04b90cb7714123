// CBlockDocument: a compressed block of a ROM's document, decoded, as a document of its own.
//
// Its bytes come from the stream of a format at an address of the ROM's document, and its
// Save puts them back there, compressed, as one undo step of the ROM's history, when the new
// stream fits the room the block had (the ROM's window then shows its unsaved edit and saves
// the file as usual); when it does not fit, nothing changes and the failure says by how many
// bytes. Views cannot tell it from a file's document: its file is the ROM's range. A change
// of the ROM's bytes there that another hand made (an undo in the ROM's window, a reload of
// the file, a patch) is its outside change, told as a file's is, and Reload reads the block
// again from the ROM.
#pragma once

#include "core/compress/compression.h"
#include "editor/rom_document.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class CBlockDocument : public CRomDocument {
    Q_OBJECT
public:
    // The block of format at address in rom; null, with why in a sentence, when its stream
    // does not decode or holds no color word (fewer than 2 bytes).
    static std::unique_ptr<CBlockDocument> Open(CRomDocument& rom, std::uint32_t address,
                                                const CompressionFormat& format, QString& why);

    CRomDocument& Rom() const { return m_rom; }
    std::uint32_t Address() const { return m_address; }
    const CompressionFormat& Format() const { return m_format; }
    // The stream bytes the block may take in the ROM: its stream's length when it was read.
    std::uint32_t Room() const { return m_room; }
    // "sample.sfc @ 004000 (LZ2)"
    QString Title() const;
    // The undo step's name in the ROM's history: "Save LZ2 Block at 004000".
    QString StepText() const;

    QString Path() const override { return m_rom.Path(); }
    QString FileName() const override { return Title(); }
    bool OpensFiles() const override { return false; }
    // Compresses the bytes and writes the stream into the ROM's document as one undo step;
    // fails, changing nothing, when it needs more room than the block has, or when the ROM
    // is not open for editing or is in the middle of a previewed change.
    SaveResult Save(bool overwriteChanged = false) override;
    // The block read again from the ROM; false (the bytes as they are) when its stream
    // there no longer decodes.
    bool Reload() override;
    // The ROM's stream no longer decodes to the bytes the block was read as or saved.
    bool ChangedOnDisk() override;
    bool DiskFileUnchanged() const override { return true; }
    void LookAtDiskLater() override { m_look.start(kLookAgainMs); }

private:
    static constexpr int kLookAgainMs = 150;

    CBlockDocument(CRomDocument& rom, std::uint32_t address, const CompressionFormat& format);
    std::span<const std::uint8_t> RomBytes() const;
    void OnRomBytesChanged(std::uint32_t offset, std::uint32_t length);

    CRomDocument& m_rom;
    std::uint32_t m_address;
    const CompressionFormat& m_format;
    std::uint32_t m_room = 0;   // never less than the stream it was read from
    std::uint32_t m_extent = 0; // the ROM's bytes the stream there reads, as last decoded
    Bytes m_base;               // what the block was read as or last saved
    bool m_bPutting = false;    // its own write into the ROM
    QTimer m_look;              // one look for a burst of the ROM's changes
};
