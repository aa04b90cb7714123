#include "editor/colour_edit_command.h"

#include <utility>

CColourEditCommand::CColourEditCommand(std::uint32_t address, Bytes before, Bytes after,
                                       int mergeId, Apply apply)
    : m_address(address), m_before(std::move(before)), m_after(std::move(after)),
      m_nMergeId(mergeId), m_apply(std::move(apply)) {}

void CColourEditCommand::undo() {
    m_apply(m_address, m_before);
}

void CColourEditCommand::redo() {
    if (!m_bRecorded) {
        m_bRecorded = true;
        return;
    }
    m_apply(m_address, m_after);
}

bool CColourEditCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const CColourEditCommand*>(other);
    if (next->m_address != m_address || next->m_after.size() != m_after.size()) {
        return false;
    }
    m_after = next->m_after;
    // A gesture that ends where it began changed nothing.
    setObsolete(m_after == m_before);
    return true;
}
