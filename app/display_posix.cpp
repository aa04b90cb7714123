#include "app/display.h"

#include <QByteArray>
#include <QtGlobal>

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool DisplayCanBeMissing() {
    return true;
}

void PrepareTextOnlyRun() {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

void SendTextToParentConsole() {}
