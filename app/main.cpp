// Qt takes its own options out of the arguments; the rest are the program's.
#include "app/command_line.h"
#include "app/editor_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TINTARA_VERSION));
    // Wayland matches the window to its desktop entry, and so to the icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("example.brackwood.Tintara"));
    theApp.m_strStartFile = StartFileFromCommandLine(QApplication::arguments());
    theApp.InitInstance();
    return theApp.ExitInstance();
}
