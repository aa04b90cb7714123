// One undo step of the editor: bytes of the image at one address, before and after.
#pragma once

#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <vector>

class CColourEditCommand : public QUndoCommand {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Writes bytes into the image at address and shows that address in every view.
    using Apply = std::function<void(std::uint32_t address, const Bytes& bytes)>;

    // The edit has been made already: the first redo() only records it. A step
    // with a merge id (a control's id) takes in the next step of the same id at
    // the same address, so that one gesture is one undo; -1 never merges.
    CColourEditCommand(std::uint32_t address, Bytes before, Bytes after, int mergeId, Apply apply);

    void undo() override;
    void redo() override;
    int id() const override { return m_nMergeId; }
    bool mergeWith(const QUndoCommand* other) override;

    std::uint32_t Address() const { return m_address; }

private:
    std::uint32_t m_address;
    Bytes m_before;
    Bytes m_after;
    int m_nMergeId;
    Apply m_apply;
    bool m_bRecorded = false;
};
