// Qt takes its own options out of the arguments; the rest are the program's.
#include "app/command_line.h"
#include "app/editor_app.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // Help and the version are only printed: they need no display, so that
    // they work in a terminal without one too.
    if (AsksOnlyForText(arguments)) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TINTARA_VERSION));
    // Wayland matches the window to its desktop entry, and so to the icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("example.brackwood.Tintara"));
    theApp.m_strStartFile = StartFileFromCommandLine(QApplication::arguments());
    theApp.InitInstance();
    return theApp.ExitInstance();
}
