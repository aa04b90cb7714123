#include "editor/colour_edit_command.h"

#include "editor/rom_document.h"

#include <algorithm>
#include <utility>

CColourEditCommand::CColourEditCommand(CRomDocument& doc, std::uint32_t address, Bytes bytes,
                                       int mergeId)
    : m_doc(doc), m_address(address), m_bytes(std::move(bytes)), m_nMergeId(mergeId) {}

void CColourEditCommand::Swap() {
    m_doc.SwapStepBytes(m_address, m_bytes);
}

bool CColourEditCommand::mergeWith(const QUndoCommand* other) {
    // Both steps are made: this one holds what the run found, the next one what this one
    // wrote, which the run no longer needs.
    const auto* next = static_cast<const CColourEditCommand*>(other);
    if (next->m_address != m_address || next->m_bytes.size() != m_bytes.size()) {
        return false;
    }
    // A gesture that ends where it began changed nothing.
    setObsolete(std::equal(m_bytes.begin(), m_bytes.end(), m_doc.Data() + m_address));
    return true;
}
