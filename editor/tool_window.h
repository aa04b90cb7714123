// Where the editor's tool windows (Find Palette, Graphics View, ...) first appear.
#pragma once

class QWidget;

// Moves tool, sized to its contents, beside the editor's window rather than over it, so
// that the results list stays in view: at its right if the screen has room, else at its
// left, else at the screen's right edge.
void PlaceBesideEditor(QWidget* tool, const QWidget* editor);

// Shows tool (a window of the editor's), brings it to the front and puts the focus into
// focus; the first time (placed is false, and becomes true) beside the editor, its parent.
void PresentToolWindow(QWidget* tool, bool& placed, QWidget* focus);
