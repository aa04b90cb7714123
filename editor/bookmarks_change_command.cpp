/*
 * Swaps the step's set with the document's, so one exchange serves both undo and redo in turn.
 */
#include "editor/bookmarks_change_command.h"

#include "editor/bookmarks_document.h"

#include <utility>

CBookmarksChangeCommand::CBookmarksChangeCommand(CBookmarksDocument& doc, CBookmarkSet after,
                                                 const QString& text)
    : QUndoCommand(text), m_doc(doc), m_set(std::move(after)) {}

void CBookmarksChangeCommand::Swap() {
    m_doc.Swap(m_set);
}
