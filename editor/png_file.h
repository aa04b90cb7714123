// PNG files the tool windows write (the Graphics View's tiles, a screenshot's preview): where,
// chosen in a save dialog, and the file written whole or not at all.
#pragma once

#include <QString>

#include <functional>

class QImage;
class QWidget;

// Runs instead of the save dialog when set (tests): returns the chosen path, empty when the
// user cancels.
using PngPathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

// Where to save a PNG, suggested first: the chooser's answer when there is one, else the save
// dialog's; a name without an extension gets ".png". Empty when the user cancels.
QString ChoosePngPath(QWidget* parent, const QString& caption, const QString& suggested,
                      const PngPathChooser& chooser);

// Writes picture to path as a PNG through a file that replaces path only once it is complete;
// false, with the reason shown, when it cannot.
bool WritePngFile(const QImage& picture, const QString& path);
