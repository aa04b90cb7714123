#include "editor/png_file.h"

#include "platform/message_box.h"
#include "platform/win_defs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

QString ChoosePngPath(QWidget* parent, const QString& caption, const QString& suggested,
                      const PngPathChooser& chooser) {
    if (chooser) {
        QString path = chooser(parent, suggested);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".png");
        return path;
    }
    // The dialog adds ".png" before it asks about replacing a file of that name.
    QFileDialog dialog(parent, caption, suggested, QStringLiteral("PNG images (*.png)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().front();
    return QString();
}

bool WritePngFile(const QImage& picture, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    // A save file would be renamed over a pipe or a device node named by mistake.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        AfxMessageBox(QStringLiteral("Could not write %1: it is not a regular file.").arg(shown),
                      win::kMB_OK, 0);
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QImageWriter writer(&file, "png");
        if (writer.write(picture) && file.commit())
            return true;
        if (file.error() == QFileDevice::NoError) {
            AfxMessageBox(QStringLiteral("Could not write %1: %2").arg(shown, writer.errorString()),
                          win::kMB_OK, 0);
            return false;
        }
    }
    // An uncommitted QSaveFile removes its temporary file: nothing half-written stays.
    AfxMessageBox(QStringLiteral("Could not write %1: %2").arg(shown, file.errorString()),
                  win::kMB_OK, 0);
    return false;
}
