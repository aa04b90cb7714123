// Patch files as the window reads and writes them: the file dialogs of Apply Patch and
// Create Patch, which tests replace, and patches written whole or not at all.
#pragma once

#include "editor/save_dialog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// Runs instead of a file dialog when set (tests), as the palette file choosers do.
// filters are the dialog's filter lines; selectedFilter comes in as the one to preselect
// and goes out as the one chosen. Returns the chosen path, empty when the user cancels.
using PatchFileChooser = FileDialogChooser;
// The open dialog for a patch to apply and for the original ROM to make a patch against.
PatchFileChooser SetPatchOpenChooser(PatchFileChooser chooser);
// The save dialog for a patch made.
PatchFileChooser SetPatchSaveChooser(PatchFileChooser chooser);

enum class PatchFileKind { Ips, Bps };

// "Patches (*.ips *.bps)", then one line per kind and all files.
QStringList PatchOpenFilters();
// One line per kind that is written: BPS first, then IPS.
QStringList PatchSaveFilters();

// The open dialog over PatchOpenFilters, starting in folder; empty when cancelled.
QString ChoosePatchToOpen(QWidget* parent, const QString& caption, const QString& folder);
// The open dialog with no filter, for a ROM; empty when cancelled.
QString ChooseRomToOpen(QWidget* parent, const QString& caption, const QString& folder);

struct PatchSaveTarget {
    QString path;
    PatchFileKind kind;
};
// The save dialog over PatchSaveFilters, starting at suggested. The kind is the one a
// typed extension (.ips, .bps) names, else the chosen filter's, whose extension is added
// when none was typed; when that names a file that is already there, the user is asked
// before it is replaced. Nothing when the user cancels.
std::optional<PatchSaveTarget> ChoosePatchToSave(QWidget* parent, const QString& caption,
                                                 const QString& suggested);
