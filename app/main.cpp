// The program takes no arguments: Qt's own are all the application object sees.
#include "app/editor_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    theApp.InitInstance();
    return theApp.ExitInstance();
}
