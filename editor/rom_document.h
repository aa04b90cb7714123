// CRomDocument: owns the ROM image being edited, its path, undo history and file watch.
//
// The modified state is the history's: clean at the load and at each save.
// Every view (the editor dialog, Find Palette, later windows) reads the image here and
// listens to the signals; none of them writes the image or keeps a copy of its state.
// The ways to change the image:
//  - WriteBytes / WriteWords: one edit, recorded as one undo step. Edits that carry the
//    same run key at the same offset merge into one step until EndEditRun() (a drag on
//    a slider, digits typed into one field).
//  - BeginPreview, PreviewBytes..., then CommitPreview(text) or CancelPreview(): live
//    changes (a dialog's sliders) that become one undo step on commit or are taken back
//    on cancel.
//  - ReplaceAll(bytes, text): the whole image at once, its length too (a patch), as one
//    undo step.
//  - Undo() / Redo(), Load / Reload.
// Each undo step holds one set of bytes (or one image) and makes its change itself: its
// first redo() is the edit, and undo() and redo() exchange what it holds with the image.
// Each change is announced: BytesChanged for bytes in place (undo and redo too, followed
// by StepApplied), ImageReplaced for a new, reloaded or resized image.
// A document need not be a file's: the file's part (Save, Reload, the watch and the names)
// is virtual, and a compressed block's document (CBlockDocument) takes its bytes from, and
// saves them back into, a range of a ROM's document.
#pragma once

#include "core/bgr555.h"
#include "core/rom_image.h"
#include "core/save_journal.h"
#include "editor/disk_watch.h"
#include "editor/edit_position.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRomDocument : public QObject {
    Q_OBJECT
public:
    using Bytes = std::vector<std::uint8_t>;

    // SaveNotFinished: the file's last save was interrupted and could not be finished
    // now; it is not opened, so that nothing is edited over a half-written file.
    enum class LoadResult { Loaded, OpenFailed, NoColourWord, SaveNotFinished };
    // Why the image was replaced: a file opened, the file reloaded after an outside
    // change, or the bytes replaced by ReplaceAll or its undo and redo.
    enum class Replacement { Opened, Reloaded, Replaced };

    explicit CRomDocument(QObject* parent = nullptr);
    ~CRomDocument() override;

    // Reading
    const RomImage& Image() const { return m_image; }
    const std::uint8_t* Data() const { return m_image.Data(); }
    std::uint32_t Length() const { return m_image.Length(); }
    bool HasBytes() const { return m_image.HasBytes(); }
    // Loaded, and not shut by a failed save; the views also clear it while they fill
    // their own controls (SetLoaded), so that their change handlers stay quiet.
    bool IsLoaded() const { return m_image.IsLoaded(); }
    void SetLoaded(bool loaded) { m_image.SetLoaded(loaded); }
    // There is an image to edit: true from a load or reload on, false after a failed
    // load (no image) or a failed save (the bytes stay, shut until the next load).
    bool IsEditable() const { return m_bEditable; }
    Bgr555 ReadWord(std::uint32_t address) const { return m_image.ReadWord(address); }
    // Requires Length() >= 2.
    std::uint32_t LastWordAddress() const { return m_image.Length() - 2; }
    // How many of wanted words fit from address to the image's end.
    std::size_t WordsFitting(std::uint32_t address, std::size_t wanted) const;
    std::vector<Bgr555> ReadWords(std::uint32_t address, std::size_t wanted) const;
    // The image's path, and its last part, as the user reads them.
    virtual QString Path() const;
    virtual QString FileName() const;
    // Whether the document is a file's, which File, Open may replace by another.
    virtual bool OpensFiles() const { return true; }

    // Where the editor stands in the image; the views that follow it listen to its signal.
    CEditPosition& Position() { return m_position; }
    const CEditPosition& Position() const { return m_position; }

    // The file
    // Reads the file at path in place of the image; every edit of the image before it is
    // gone, whatever the outcome. A file of fewer than 2 bytes is refused. An interrupted
    // save of the file is finished first; recovery, when given, tells what was found
    // (Completed: the user is told once), and error why a finish failed.
    LoadResult Load(const QString& path, JournalRecovery* recovery = nullptr,
                    std::string* error = nullptr);
    // Writes the image over its file, only the bytes that differ, so that the file ends
    // either as it was or as the image. overwriteChanged: the user chose to overwrite a
    // file someone else changed, which then becomes exactly the image, length included;
    // so does a file whose image changed its length (ReplaceAll). Otherwise the file
    // keeps its length. On failure the image stays, shut until the next load, and the
    // file as it was; its own writes are never taken for an outside change.
    virtual SaveResult Save(bool overwriteChanged = false);
    // The file again after an outside change; false (the image as it is) when it cannot
    // be loaded now, as when it was caught half-written.
    virtual bool Reload();
    // Forgets the image's bytes, the file and its watch.
    void Close();

    // The file on disk was written by someone since the load or the last save.
    virtual bool ChangedOnDisk() { return m_watch.ChangedSinceStamp(); }
    // A save can go ahead without overwriting someone else's change.
    virtual bool DiskFileUnchanged() const { return !HasBytes() || m_watch.StampHolds(); }
    // Looks at the disk again a little later (a view could not ask now).
    virtual void LookAtDiskLater() { m_watch.LookAgainLater(); }
    // The user keeps this version over the changed file: no question until the next
    // load or save.
    bool DiskChangeKept() const { return m_bDiskChangeKept; }
    void KeepDiskChange() { m_bDiskChangeKept = true; }

    // History and the modified state
    QUndoStack& UndoStack() { return m_undoStack; }
    bool IsModified() const { return !m_undoStack.isClean(); }
    bool CanUndo() const { return m_undoStack.canUndo(); }
    bool CanRedo() const { return m_undoStack.canRedo(); }
    void Undo();
    void Redo();
    // The next edit starts an undo step of its own.
    void EndEditRun() { m_nRunKey = 0; }
    // An undo or redo is writing its bytes back (BytesChanged comes from it).
    bool ApplyingStep() const { return m_bApplyingStep; }

    // Writing
    // Writes bytes at offset as one undo step; false when they were there already (no
    // step). runKey 0 is a step of its own; a nonzero key (a control's id) merges into the
    // step before while the run lasts and the offset is the same.
    bool WriteBytes(std::uint32_t offset, const Bytes& bytes, const QString& undoText,
                    int runKey = 0);
    // The words little-endian, as WriteBytes.
    bool WriteWords(std::uint32_t address, const std::vector<Bgr555>& words,
                    const QString& undoText, int runKey = 0);

    // Remembers the image as it is for a preview; writes by PreviewBytes then change the
    // image without a step until CommitPreview or CancelPreview. A load, reload or
    // replacement ends the preview (its changes are then gone with the old image).
    void BeginPreview();
    bool InPreview() const { return m_preview.has_value(); }
    void PreviewBytes(std::uint32_t offset, const Bytes& bytes);
    // One undo step from the remembered image to this one; false when nothing changed.
    bool CommitPreview(const QString& undoText);
    // The remembered bytes back.
    void CancelPreview();

    // The whole image replaced by bytes (of any length, at least 2) as one undo step;
    // false when bytes are too short, the same as the image, or do not fit in memory.
    bool ReplaceAll(const Bytes& bytes, const QString& undoText);

    // The history's side of the image, for its steps (editor/*_command.*): a step's undo()
    // and redo() exchange the bytes it holds with the image's and announce them. The first
    // redo() of a step is the edit the step records, announced as that edit; later ones
    // are undo and redo (BytesChanged and StepApplied, or ImageReplaced).
    void SwapStepBytes(std::uint32_t offset, Bytes& bytes);
    void SwapStepImage(std::unique_ptr<std::uint8_t[]>& bytes, std::uint32_t& length);

signals:
    // Bytes offset to offset + length - 1 changed in place.
    void BytesChanged(std::uint32_t offset, std::uint32_t length);
    // An undo or redo wrote these bytes back (after their BytesChanged): the views show
    // their address.
    void StepApplied(std::uint32_t offset, std::uint32_t length);
    // A new image: every view shows it from scratch (its length may differ).
    void ImageReplaced(CRomDocument::Replacement why);
    void ModifiedChanged(bool modified);
    void EditableChanged(bool editable);
    // Someone wrote the file on disk, or its folder, and the writes have settled;
    // ChangedOnDisk() tells whether the file now differs from the image's.
    void OutsideChange();

protected:
    // The image becomes bytes (at least 2), as a file read in would: no history, clean,
    // open for editing, announced as why. False when bytes are too short or do not fit in
    // memory; the image is then as it was.
    bool TakeBytes(const Bytes& bytes, Replacement why);
    // The image as it is now is the saved one: clean, and no changed file kept over.
    void MarkSaved();

private:
    // What a step's next swap is: the edit being pushed, an edit the image already shows
    // (a committed preview, which the step records without writing), or undo and redo.
    enum class StepSwap { Replay, Edit, Shown };

    // Writes bytes in place without a step and announces them.
    void Put(std::uint32_t offset, const Bytes& bytes);
    // Pushes step, whose first redo() is the edit as swap tells.
    void PushStep(QUndoCommand* step, StepSwap swap);
    void ImageChanged(Replacement why);
    void SetEditable(bool editable);
    int MergeIdFor(int runKey, std::uint32_t offset);

    RomImage m_image;
    CEditPosition m_position;
    QUndoStack m_undoStack; // the edits since the load; clean at the load and each save
    CDiskWatch m_watch;
    bool m_bDiskChangeKept = false;
    bool m_bEditable = false;
    std::uint32_t m_fileLength = 0; // the file's length at the load or the last save

    // The edit run: the key whose edits merge into the top step, where, and which run.
    int m_nRunKey = 0;
    std::uint32_t m_runOffset = 0;
    int m_nRunSerial = 0; // tells one run from the next with the same key
    bool m_bApplyingStep = false;
    StepSwap m_stepSwap = StepSwap::Replay;

    std::optional<Bytes> m_preview; // the image as BeginPreview found it
};
