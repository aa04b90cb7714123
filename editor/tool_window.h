// Where the editor's tool windows (Find Palette, Graphics View, ...) first appear.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Moves tool, sized to its contents, beside the editor's window rather than over it, so
// that the results list stays in view: at its right if the screen has room, else at its
// left, else at the screen's right edge.
void PlaceBesideEditor(QWidget* tool, const QWidget* editor);

// Shows tool (a window of the editor's), brings it to the front and puts the focus into
// focus; the first time (placed is false, and becomes true) beside the editor, its parent.
void PresentToolWindow(QWidget* tool, bool& placed, QWidget* focus);

// The name of the bookmark holding an offset, as the editor gives it to its windows; empty
// when none does.
using BookmarkNamer = std::function<QString(std::uint64_t offset)>;
// A row that shows offset, then a blank and that name when there is one.
QString WithBookmarkName(QString row, const BookmarkNamer& namer, std::uint64_t offset);
