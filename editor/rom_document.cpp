#include "editor/rom_document.h"

#include "editor/colour_edit_command.h"
#include "editor/replace_image_command.h"
#include "platform/core_path.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QUndoCommand>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace {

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
    // A journal removed or left alone is told, with what was found, as a failure is.
    if (found == JournalRecovery::Discarded || found == JournalRecovery::Ignored) {
        if (error != nullptr) {
            *error = why;
        }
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

bool CRomDocument::TakeBytes(const Bytes& bytes, Replacement why) {
    if (bytes.size() < 2 || bytes.size() > UINT32_MAX) {
        return false;
    }
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[bytes.size()]);
    if (copy == nullptr) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), copy.get());
    auto length = static_cast<std::uint32_t>(bytes.size());
    m_image.ExchangeBytes(copy, length);
    m_preview.reset();
    m_undoStack.clear();
    EndEditRun();
    m_bDiskChangeKept = false;
    m_fileLength = m_image.Length();
    ImageChanged(why);
    return true;
}

void CRomDocument::MarkSaved() {
    EndEditRun();
    m_undoStack.setClean();
    m_bDiskChangeKept = false;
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
    if (std::equal(bytes.begin(), bytes.end(), m_image.Data() + offset)) {
        return false;
    }
    auto* step = new CColourEditCommand(*this, offset, bytes, MergeIdFor(runKey, offset));
    step->setText(undoText);
    PushStep(step, StepSwap::Edit);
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

void CRomDocument::PushStep(QUndoCommand* step, StepSwap swap) {
    const QScopedValueRollback<StepSwap> first(m_stepSwap, swap);
    m_undoStack.push(step);
}

void CRomDocument::SwapStepBytes(std::uint32_t offset, Bytes& bytes) {
    if (m_stepSwap == StepSwap::Shown) {
        // The preview made the edit; the step keeps what was there before it.
        return;
    }
    const std::uint8_t* at = m_image.Data() + offset;
    Bytes held(at, at + bytes.size());
    if (m_stepSwap == StepSwap::Edit) {
        Put(offset, bytes);
    } else {
        EndEditRun();
        m_bApplyingStep = true;
        Put(offset, bytes);
        m_bApplyingStep = false;
        emit StepApplied(offset, static_cast<std::uint32_t>(bytes.size()));
    }
    bytes.swap(held);
}

void CRomDocument::SwapStepImage(std::unique_ptr<std::uint8_t[]>& bytes, std::uint32_t& length) {
    EndEditRun();
    m_image.ExchangeBytes(bytes, length);
    ImageChanged(Replacement::Replaced);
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
    const auto [first, end] = ChangedSpan(before, m_image.Data(), m_image.Length());
    if (first == end) {
        return false;
    }
    // The image shows the edit already: the step starts with the bytes it undoes to.
    auto* step = new CColourEditCommand(*this, static_cast<std::uint32_t>(first),
                                        Bytes(before.begin() + first, before.begin() + end), -1);
    step->setText(undoText);
    PushStep(step, StepSwap::Shown);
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
    if (bytes.size() == m_image.Length() &&
        std::equal(bytes.begin(), bytes.end(), m_image.Data())) {
        return false;
    }
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[bytes.size()]);
    if (copy == nullptr) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), copy.get());
    m_preview.reset();
    EndEditRun();
    PushStep(new CReplaceImageCommand(*this, undoText, std::move(copy),
                                      static_cast<std::uint32_t>(bytes.size())),
             StepSwap::Edit);
    return true;
}
