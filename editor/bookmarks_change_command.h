// One step of the bookmarks' history: the set of bookmarks on the other side of a change.
#pragma once

#include "core/bookmarks/bookmark_set.h"

#include <QUndoCommand>

class CBookmarksDocument;

class CBookmarksChangeCommand : public QUndoCommand {
public:
    // after is the set the change makes; the first redo() makes it.
    CBookmarksChangeCommand(CBookmarksDocument& doc, CBookmarkSet after, const QString& text);

    // Both exchange the step's set with the document's.
    void undo() override { Swap(); }
    void redo() override { Swap(); }

private:
    void Swap();

    CBookmarksDocument& m_doc;
    CBookmarkSet m_set;
};
