/*
 * Passes the held buffer and length by reference to SwapStepImage(), which leaves the displaced
 * image in them, ready for the next undo or redo.
 */
#include "editor/replace_image_command.h"

#include "editor/rom_document.h"

#include <utility>

CReplaceImageCommand::CReplaceImageCommand(CRomDocument& doc, const QString& text,
                                           std::unique_ptr<std::uint8_t[]> bytes,
                                           std::uint32_t length)
    : QUndoCommand(text), m_doc(doc), m_bytes(std::move(bytes)), m_length(length) {}

void CReplaceImageCommand::Swap() {
    m_doc.SwapStepImage(m_bytes, m_length);
}
