// Where the editor's tool windows (Find Palette, Graphics View, ...) first appear.
#pragma once

class QWidget;

// Moves tool, sized to its contents, beside the editor's window rather than over it, so
// that the results list stays in view: at its right if the screen has room, else at its
// left, else at the screen's right edge.
void PlaceBesideEditor(QWidget* tool, const QWidget* editor);

// Shows tool in front with the focus in focus: placed beside its parent's window the first
// time (placed says whether it has been).
void PresentBesideEditor(QWidget* tool, bool& placed, QWidget* focus);
