// The program's command line: tintara [options] [FILE].
#pragma once

#include <QString>
#include <QStringList>

// Reads the arguments (program name first) as QCommandLineParser's process()
// does: --help, --version and a bad option print Qt's own texts and end the
// process there, with 0 for the first two and a failure code for the last.
// Returns the file to open once the window shows (the first of several), or
// an empty string for none. Needs the application object.
QString StartFileFromCommandLine(const QStringList& arguments);

// Whether the arguments are valid and ask for help or the version, which the
// program prints without opening a window. Needs no application object, so
// main() can ask before the window system is opened.
bool AsksOnlyForText(const QStringList& arguments);

// Whether the arguments read without an error before Qt has taken out its own
// options (so "-platform xcb" counts as an error here). Needs no application object.
bool ParsesCleanly(const QStringList& arguments);
