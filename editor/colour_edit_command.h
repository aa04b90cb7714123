// One undo step of bytes in place: an edit of one or more colour words at one address, a
// paste, an import, a recolouring.
#pragma once

#include <QUndoCommand>

#include <cstdint>
#include <vector>

class CRomDocument;

class CColourEditCommand : public QUndoCommand {
public:
    using Bytes = std::vector<std::uint8_t>;

    // bytes: what the step puts at address when it is pushed (its first redo() makes the
    // edit). From then on it holds what undo() or redo() puts back: each exchanges them with
    // the image's. A step with a merge id (a control's id) takes in the next step of the
    // same id at the same address, so that one gesture is one undo; -1 never merges.
    CColourEditCommand(CRomDocument& doc, std::uint32_t address, Bytes bytes, int mergeId);

    void undo() override { Swap(); }
    void redo() override { Swap(); }
    int id() const override { return m_nMergeId; }
    bool mergeWith(const QUndoCommand* other) override;

    std::uint32_t Address() const { return m_address; }

private:
    void Swap();

    CRomDocument& m_doc;
    std::uint32_t m_address;
    Bytes m_bytes;
    int m_nMergeId;
};
