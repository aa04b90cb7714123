#include "editor/rom_document.h"

#include "editor/colour_edit_command.h"
#include "platform/core_path.h"

#include <QFileInfo>
#include <QUndoCommand>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

namespace {

// One undo step that holds the whole image before and after (a patch).
class CReplaceImageCommand : public QUndoCommand {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Apply = std::function<void(const Bytes& bytes)>;

    // The replacement has been made already: the first redo() only records it.
    CReplaceImageCommand(const QString& text, Bytes before, Bytes after, Apply apply)
        : QUndoCommand(text), m_before(std::move(before)), m_after(std::move(after)),
          m_apply(std::move(apply)) {}

    void undo() override { m_apply(m_before); }
    void redo() override {
        if (!m_bRecorded) {
            m_bRecorded = true;
            return;
        }
        m_apply(m_after);
    }

private:
    Bytes m_before;
    Bytes m_after;
    Apply m_apply;
    bool m_bRecorded = false;
};

// Where now differs from before, as [first, end); empty (first == end) where nothing does.
std::pair<std::size_t, std::size_t> ChangedSpan(const std::vector<std::uint8_t>& before,
                                                const std::uint8_t* now, std::size_t length) {
    length = std::min(length, before.size());
    std::size_t first = 0;
    while (first < length && before[first] == now[first]) {
        ++first;
    }
    std::size_t end = length;
    while (end > first && before[end - 1] == now[end - 1]) {
        --end;
    }
    return {first, end};
}

} // namespace

CRomDocument::CRomDocument(QObject* parent) : QObject(parent) {
    connect(&m_undoStack, &QUndoStack::cleanChanged, this,
            [this](bool clean) { emit ModifiedChanged(!clean); });
    connect(&m_watch, &CDiskWatch::Settled, this, &CRomDocument::OutsideChange);
}

CRomDocument::~CRomDocument() {
    // The steps refer to this document; they go before it does.
    m_undoStack.clear();
}

std::size_t CRomDocument::WordsFitting(std::uint32_t address, std::size_t wanted) const {
    if (address >= m_image.Length()) {
        return 0;
    }
    return std::min<std::size_t>(wanted, (m_image.Length() - address) / 2);
}

std::vector<Bgr555> CRomDocument::ReadWords(std::uint32_t address, std::size_t wanted) const {
    const std::size_t n = WordsFitting(address, wanted);
    std::vector<Bgr555> words;
    words.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        words.push_back(m_image.ReadWord(address + 2 * static_cast<std::uint32_t>(k)));
    }
    return words;
}

QString CRomDocument::Path() const {
    return PathFromCore(m_image.Path());
}

QString CRomDocument::FileName() const {
    return QFileInfo(Path()).fileName();
}

CRomDocument::LoadResult CRomDocument::Load(const QString& path, JournalRecovery* recovery,
                                            std::string* error) {
    const std::string native = CorePath(path);
    std::string why;
    const JournalRecovery found = RecoverInterruptedSave(native, &why);
    if (recovery != nullptr) {
        *recovery = found;
    }
    if (found == JournalRecovery::Failed) {
        if (error != nullptr) {
            *error = why;
        }
        Close();
        return LoadResult::SaveNotFinished;
    }
    const bool loaded = m_image.Load(native);
    m_preview.reset();
    m_undoStack.clear();
    EndEditRun();
    if (!loaded) {
        m_watch.Stop();
        SetEditable(false);
        return LoadResult::OpenFailed;
    }
    // A file of 0 or 1 byte has no word address at all: refused as a failed load is.
    if (m_image.Length() < 2) {
        m_image.Release();
        m_watch.Stop();
        SetEditable(false);
        return LoadResult::NoColourWord;
    }
    m_bDiskChangeKept = false;
    m_fileLength = m_image.Length();
    m_watch.Watch(m_image.Path(), Path());
    ImageChanged(Replacement::Opened);
    return LoadResult::Loaded;
}

SaveResult CRomDocument::Save(bool overwriteChanged) {
    EndEditRun();
    const SaveResult result =
        m_image.SaveInPlace(overwriteChanged || m_image.Length() != m_fileLength);
    // Once the file was opened it is what this save made it, the image or (on failure)
    // what it held: either way no one else's change, so it is stamped afresh.
    if (result.failure != SaveFailure::Open) {
        m_watch.Watch(m_image.Path(), Path());
    }
    if (!result.Ok()) {
        m_image.SetLoaded(false);
        SetEditable(false);
        return result;
    }
    m_undoStack.setClean();
    m_bDiskChangeKept = false;
    m_fileLength = m_image.Length();
    return result;
}

bool CRomDocument::Reload() {
    RomImage fresh;
    // A file caught half-written, or one no longer loadable, leaves the image as it
    // is; the writer's next change brings another look.
    if (!fresh.Load(m_image.Path()) || fresh.Length() < 2) {
        return false;
    }
    m_image.Swap(fresh);
    m_preview.reset();
    m_undoStack.clear();
    EndEditRun();
    m_bDiskChangeKept = false;
    m_fileLength = m_image.Length();
    m_watch.Watch(m_image.Path(), Path());
    ImageChanged(Replacement::Reloaded);
    return true;
}

void CRomDocument::Close() {
    m_preview.reset();
    m_undoStack.clear();
    EndEditRun();
    m_watch.Stop();
    if (m_image.HasBytes()) {
        m_image.Release();
    }
    SetEditable(false);
}

void CRomDocument::SetEditable(bool editable) {
    if (editable != m_bEditable) {
        m_bEditable = editable;
        emit EditableChanged(editable);
    }
}

void CRomDocument::ImageChanged(Replacement why) {
    // A file read in is open for editing from here on, also after a failed save; a view
    // that refreshes from the signal finds it so.
    if (why != Replacement::Replaced) {
        m_image.SetLoaded(true);
        SetEditable(true);
    }
    emit ImageReplaced(why);
}

void CRomDocument::Undo() {
    if (m_undoStack.canUndo()) {
        m_undoStack.undo();
    }
}

void CRomDocument::Redo() {
    if (m_undoStack.canRedo()) {
        m_undoStack.redo();
    }
}

int CRomDocument::MergeIdFor(int runKey, std::uint32_t offset) {
    if (runKey == 0) {
        EndEditRun();
        return -1;
    }
    if (m_nRunKey != runKey || m_runOffset != offset) {
        m_nRunSerial = (m_nRunSerial + 1) & 0x3FFFF;
        m_nRunKey = runKey;
        m_runOffset = offset;
    }
    return m_nRunSerial << 12 | (runKey & 0xFFF);
}

void CRomDocument::Put(std::uint32_t offset, const Bytes& bytes) {
    if (bytes.empty()) {
        return;
    }
    m_image.WriteBytes(offset, bytes.data(), bytes.size());
    emit BytesChanged(offset, static_cast<std::uint32_t>(bytes.size()));
}

bool CRomDocument::WriteBytes(std::uint32_t offset, const Bytes& bytes, const QString& undoText,
                              int runKey) {
    if (!m_image.HasBytes() || std::size_t{offset} + bytes.size() > m_image.Length()) {
        return false;
    }
    const std::uint8_t* data = m_image.Data() + offset;
    Bytes before(data, data + bytes.size());
    if (before == bytes) {
        return false;
    }
    Put(offset, bytes);
    auto* step = new CColourEditCommand(
        offset, std::move(before), bytes, MergeIdFor(runKey, offset),
        [this](std::uint32_t at, const Bytes& stepBytes) { ApplyStep(at, stepBytes); });
    step->setText(undoText);
    m_undoStack.push(step);
    return true;
}

bool CRomDocument::WriteWords(std::uint32_t address, const std::vector<Bgr555>& words,
                              const QString& undoText, int runKey) {
    Bytes bytes;
    bytes.reserve(2 * words.size());
    for (Bgr555 w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return WriteBytes(address, bytes, undoText, runKey);
}

void CRomDocument::ApplyStep(std::uint32_t offset, const Bytes& bytes) {
    EndEditRun();
    m_bApplyingStep = true;
    Put(offset, bytes);
    m_bApplyingStep = false;
    emit StepApplied(offset, static_cast<std::uint32_t>(bytes.size()));
}

void CRomDocument::BeginPreview() {
    EndEditRun();
    m_preview.emplace(m_image.Data(), m_image.Data() + m_image.Length());
}

void CRomDocument::PreviewBytes(std::uint32_t offset, const Bytes& bytes) {
    if (!m_preview || std::size_t{offset} + bytes.size() > m_image.Length()) {
        return;
    }
    Put(offset, bytes);
}

bool CRomDocument::CommitPreview(const QString& undoText) {
    if (!m_preview) {
        return false;
    }
    const Bytes before = std::move(*m_preview);
    m_preview.reset();
    const std::uint8_t* now = m_image.Data();
    const auto [first, end] = ChangedSpan(before, now, m_image.Length());
    if (first == end) {
        return false;
    }
    const auto offset = static_cast<std::uint32_t>(first);
    auto* step = new CColourEditCommand(
        offset, Bytes(before.begin() + first, before.begin() + end), Bytes(now + first, now + end),
        -1, [this](std::uint32_t at, const Bytes& stepBytes) { ApplyStep(at, stepBytes); });
    step->setText(undoText);
    m_undoStack.push(step);
    return true;
}

void CRomDocument::CancelPreview() {
    if (!m_preview) {
        return;
    }
    const Bytes before = std::move(*m_preview);
    m_preview.reset();
    const auto [first, end] = ChangedSpan(before, m_image.Data(), m_image.Length());
    Put(static_cast<std::uint32_t>(first), Bytes(before.begin() + first, before.begin() + end));
}

bool CRomDocument::ReplaceAll(const Bytes& bytes, const QString& undoText) {
    if (!m_image.HasBytes() || bytes.size() < 2 || bytes.size() > UINT32_MAX) {
        return false;
    }
    Bytes before(m_image.Data(), m_image.Data() + m_image.Length());
    if (before == bytes ||
        !m_image.Assign(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
        return false;
    }
    m_preview.reset();
    EndEditRun();
    ImageChanged(Replacement::Replaced);
    m_undoStack.push(new CReplaceImageCommand(undoText, std::move(before), bytes,
                                              [this](const Bytes& b) { ApplyReplacement(b); }));
    return true;
}

void CRomDocument::ApplyReplacement(const Bytes& bytes) {
    EndEditRun();
    if (m_image.Assign(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
        ImageChanged(Replacement::Replaced);
    }
}
