#include "platform/core_path.h"

#include <QByteArray>
#include <QFile>

std::string CorePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString PathFromCore(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
