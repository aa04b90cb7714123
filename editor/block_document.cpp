/*
 * Decodes a compressed stream inside a ROM's document into a document of its own, and encodes it
 * back on Save(). Open(), Save() and Reload() keep m_base equal to the decoded bytes last read or
 * written, which is what ChangedOnDisk() compares the ROM with. Changes in the ROM only start the
 * m_look timer, whose timeout raises OutsideChange. The ROM and the format are held by reference
 * and must outlive the block.
 */
#include "editor/block_document.h"

#include "controls/offset_text.h"

#include <algorithm>
#include <string>
#include <vector>

std::unique_ptr<CBlockDocument> CBlockDocument::Open(CRomDocument& rom, std::uint32_t address,
                                                     const CompressionFormat& format,
                                                     QString& why) {
    const QString label = QString::fromLatin1(format.label);
    if (!rom.HasBytes()) {
        why = QStringLiteral("No image is open.");
        return nullptr;
    }
    const DecodedStream stream = format.decode({rom.Data(), rom.Length()}, address);
    if (!stream.Ok()) {
        why = QStringLiteral("The %1 stream at %2 does not decode: %3.")
                  .arg(label, OffsetText(address),
                       QString::fromStdString(DescribeStreamError(format, stream)));
        return nullptr;
    }
    if (stream.bytes.size() < 2) {
        why = QStringLiteral("The %1 stream at %2 holds no color word: it decodes to %3.")
                  .arg(label, OffsetText(address),
                       stream.bytes.empty() ? QStringLiteral("nothing") : QStringLiteral("1 byte"));
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique.
    std::unique_ptr<CBlockDocument> doc(new CBlockDocument(rom, address, format));
    // The room is the compressed length, not the decoded one: a stream of 300 bytes that decodes
    // to 512 leaves a room of 300.
    doc->m_room = static_cast<std::uint32_t>(stream.consumed);
    doc->m_extent = doc->m_room;
    doc->m_base = stream.bytes;
    if (!doc->TakeBytes(stream.bytes, Replacement::Opened)) {
        why = QStringLiteral("There is not enough memory for the %1 bytes of the %2 stream at %3.")
                  .arg(stream.bytes.size())
                  .arg(label, OffsetText(address));
        return nullptr;
    }
    return doc;
}

CBlockDocument::CBlockDocument(CRomDocument& rom, std::uint32_t address,
                               const CompressionFormat& format)
    : m_rom(rom), m_address(address), m_format(format) {
    // Starting a running timer again restarts it, so several changes before the event loop runs
    // again end in one OutsideChange.
    m_look.setSingleShot(true);
    m_look.setInterval(0);
    connect(&m_look, &QTimer::timeout, this, &CRomDocument::OutsideChange);
    connect(&m_rom, &CRomDocument::BytesChanged, this, &CBlockDocument::OnRomBytesChanged);
    // A replaced image gives no range to test, so it is always looked at.
    connect(&m_rom, &CRomDocument::ImageReplaced, this, [this] { m_look.start(0); });
}

QString CBlockDocument::Title() const {
    return QStringLiteral("%1 @ %2 (%3)")
        .arg(m_rom.FileName(), OffsetText(m_address), QString::fromLatin1(m_format.label));
}

QString CBlockDocument::StepText() const {
    return QStringLiteral("Save %1 Block at %2")
        .arg(QString::fromLatin1(m_format.label), OffsetText(m_address));
}

std::span<const std::uint8_t> CBlockDocument::RomBytes() const {
    return m_rom.HasBytes() ? std::span<const std::uint8_t>(m_rom.Data(), m_rom.Length())
                            : std::span<const std::uint8_t>();
}

void CBlockDocument::OnRomBytesChanged(std::uint32_t offset, std::uint32_t length) {
    // Its own save is no outside change; bytes before the stream or past what it reads
    // cannot change what it decodes to.
    const std::uint64_t end = std::uint64_t{offset} + length;
    // With the block at 0x4000, a room of 0x100 and an extent of 0x120, a change at 0x411F counts
    // and one at 0x4120 does not. The sums are 64-bit so that they cannot wrap near the top of the
    // address range.
    const std::uint64_t reach = std::uint64_t{m_address} + std::max(m_room, m_extent);
    if (!m_bPutting && end > m_address && offset < reach) {
        // The 0 is passed each time because LookAtDiskLater() leaves its longer interval in the
        // timer.
        m_look.start(0);
    }
}

SaveResult CBlockDocument::Save(bool) {
    EndEditRun();
    SaveResult result;
    // Set ahead of the checks, so each early return reports a failure; only the end of the method
    // clears it.
    result.failure = SaveFailure::Write;
    if (!m_rom.IsLoaded()) {
        result.reason = "the ROM's window has no image open for editing";
        return result;
    }
    if (m_rom.InPreview()) {
        result.reason =
            "the ROM's window is showing a change that is not made yet; finish it first";
        return result;
    }
    std::vector<std::uint8_t> stream;
    std::string error;
    if (!m_format.encode({Data(), Length()}, stream, error)) {
        result.reason = error;
        return result;
    }
    // The room: what the block had, or more where the stream there now is longer; never
    // past the ROM's end.
    std::uint64_t room = m_room;
    // With a room of 300 and a stream there now of 320 bytes, 320 may be overwritten; if nothing
    // decodes there, 300 stands.
    if (const DecodedStream there = m_format.decode(RomBytes(), m_address); there.Ok()) {
        room = std::max<std::uint64_t>(room, there.consumed);
    }
    // The inner min keeps the subtraction from wrapping when the ROM has become shorter than the
    // address; the room is then 0.
    room = std::min<std::uint64_t>(room, m_rom.Length() - std::min(m_address, m_rom.Length()));
    if (stream.size() > room) {
        result.reason = "the block needs " + std::to_string(stream.size()) +
                        " bytes; the stream at " + FormatOffset6(m_address) + " holds " +
                        std::to_string(room) + ", " + std::to_string(stream.size() - room) +
                        (stream.size() - room == 1 ? " byte" : " bytes") + " too many";
        return result;
    }
    // OnRomBytesChanged() ignores what is signalled while this is set, so it has to span the whole
    // write.
    m_bPutting = true;
    m_rom.WriteBytes(m_address, stream, StepText());
    m_bPutting = false;
    m_base.assign(Data(), Data() + Length());
    m_room = static_cast<std::uint32_t>(room);
    // The extent follows the new stream but the room does not shrink: after 250 bytes are saved
    // into a room of 300, a later stream of 290 still fits.
    m_extent = static_cast<std::uint32_t>(stream.size());
    MarkSaved();
    result.failure = SaveFailure::None;
    return result;
}

// Compares decoded bytes, so a stream packed differently that gives the same bytes is no change.
bool CBlockDocument::ChangedOnDisk() {
    const DecodedStream now = m_format.decode(RomBytes(), m_address);
    return !now.Ok() || now.bytes != m_base;
}

bool CBlockDocument::Reload() {
    const DecodedStream now = m_format.decode(RomBytes(), m_address);
    if (!now.Ok() || !TakeBytes(now.bytes, Replacement::Reloaded)) {
        return false;
    }
    // Reached only once the new bytes are taken; a failed reload leaves the base, extent and room
    // as they were.
    m_base = now.bytes;
    m_extent = static_cast<std::uint32_t>(now.consumed);
    m_room = std::max(m_room, m_extent);
    return true;
}
