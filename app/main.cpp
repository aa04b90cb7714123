// Qt takes its own options out of the arguments; the rest are the program's.
#include "app/command_line.h"
#include "app/display.h"
#include "app/editor_app.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // Help and the version are only printed: they need no display, so that
    // they work in a terminal without one too. So is a wrong option where there
    // is no display, rather than ending in the window system's abort.
    const bool textOnly = AsksOnlyForText(arguments);
    const bool noDisplay = !HasDisplay();
    const bool parses = ParsesCleanly(arguments);
    if (noDisplay && !textOnly && parses) {
        // A window to show (a file to open, or none) and nowhere to show it: the window
        // system would abort, so say so instead.
        std::fprintf(stderr, "tintara: no display to show the window on\n");
        return 1;
    }
    const bool toTellOnly = textOnly || (noDisplay && !parses);
    if (toTellOnly) {
        PrepareTextOnlyRun();
    }
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TINTARA_VERSION));
    // Wayland matches the window to its desktop entry, and so to the icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("example.brackwood.Tintara"));
    // What is left once Qt took out its own options: help, the version or an error is printed.
    const QStringList remaining = QApplication::arguments();
    if (AsksOnlyForText(remaining) || !ParsesCleanly(remaining)) {
        SendTextToParentConsole();
    }
    theApp.m_strStartFile = StartFileFromCommandLine(remaining);
    if (toTellOnly) {
        // Only Qt's own options were new to the early look, and there is still no
        // display to show the window on: never run unseen.
        std::fprintf(stderr, "tintara: no display to show the window on\n");
        return 1;
    }
    theApp.InitInstance();
    return theApp.ExitInstance();
}
