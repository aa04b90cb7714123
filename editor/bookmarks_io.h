// Bookmarks files as Import Bookmarks and Export Bookmarks choose them: their file dialogs,
// which tests replace.
#pragma once

#include "editor/save_dialog.h"

#include <QString>
#include <QStringList>

class QWidget;

// Runs instead of a file dialog when set (tests), as the palette and patch choosers do.
using BookmarksFileChooser = FileDialogChooser;
BookmarksFileChooser SetBookmarksOpenChooser(BookmarksFileChooser chooser);
BookmarksFileChooser SetBookmarksSaveChooser(BookmarksFileChooser chooser);

// "Bookmarks (*.tintara-bookmarks)" and all files.
QStringList BookmarksFilters();

// The open dialog, starting in folder; empty when cancelled.
QString ChooseBookmarksToOpen(QWidget* parent, const QString& caption, const QString& folder);
// The save dialog, starting at suggested; the extension is added to a bare name (asking
// before that name's file is replaced). Empty when cancelled.
QString ChooseBookmarksToSave(QWidget* parent, const QString& caption, const QString& suggested);
