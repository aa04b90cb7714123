#include "editor/bookmarks_io.h"

#include "core/bookmarks/bookmark_file.h"

#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {

BookmarksFileChooser& OpenChooser() {
    static BookmarksFileChooser chooser;
    return chooser;
}

BookmarksFileChooser& SaveChooser() {
    static BookmarksFileChooser chooser;
    return chooser;
}

QString Extension() {
    return QString::fromLatin1(kBookmarksExtension + 1);
}

} // namespace

BookmarksFileChooser SetBookmarksOpenChooser(BookmarksFileChooser chooser) {
    return std::exchange(OpenChooser(), std::move(chooser));
}

BookmarksFileChooser SetBookmarksSaveChooser(BookmarksFileChooser chooser) {
    return std::exchange(SaveChooser(), std::move(chooser));
}

QStringList BookmarksFilters() {
    return {QStringLiteral("Bookmarks (*%1)").arg(QString::fromLatin1(kBookmarksExtension)),
            QStringLiteral("All files (*)")};
}

QString ChooseBookmarksToOpen(QWidget* parent, const QString& caption, const QString& folder) {
    const QStringList filters = BookmarksFilters();
    QString selected = filters.front();
    const BookmarksFileChooser& chooser = OpenChooser();
    return chooser ? chooser(parent, caption, filters, folder, &selected)
                   : QFileDialog::getOpenFileName(parent, caption, folder,
                                                  filters.join(QStringLiteral(";;")), &selected);
}

QString ChooseBookmarksToSave(QWidget* parent, const QString& caption, const QString& suggested) {
    const QStringList filters = BookmarksFilters();
    QString selected = filters.front();
    const BookmarksFileChooser& chooser = SaveChooser();
    QString path =
        chooser ? chooser(parent, caption, filters, suggested, &selected)
                : RunSaveFileDialog(parent, caption, filters, suggested, &selected,
                                    [filters](const QString& filter) {
                                        return filter == filters.front() ? Extension() : QString();
                                    });
    if (!path.isEmpty() && selected == filters.front() && QFileInfo(path).suffix().isEmpty() &&
        !AddExtensionAsking(parent, path, Extension())) {
        return {};
    }
    return path;
}
