#include "platform/core_path.h"

#include <QByteArray>

std::string CorePath(const QString& path) {
    return path.toUtf8().toStdString();
}

QString PathFromCore(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}
