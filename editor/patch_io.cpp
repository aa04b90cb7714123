#include "editor/patch_io.h"

#include "editor/save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {

struct KindInfo {
    PatchFileKind kind;
    const char* extension;
    const char* filter;
};

// Written BPS first: it carries the checksums and reaches past 16 MiB.
constexpr KindInfo kKinds[] = {
    {PatchFileKind::Bps, "bps", "BPS patches (*.bps)"},
    {PatchFileKind::Ips, "ips", "IPS patches (*.ips)"},
};

PatchFileChooser& OpenChooser() {
    static PatchFileChooser chooser;
    return chooser;
}

PatchFileChooser& SaveChooser() {
    static PatchFileChooser chooser;
    return chooser;
}

const KindInfo* KindOfFilter(const QString& filter) {
    for (const KindInfo& info : kKinds) {
        if (filter == QString::fromLatin1(info.filter)) {
            return &info;
        }
    }
    return nullptr;
}

const KindInfo* KindOfExtension(const QString& suffix) {
    for (const KindInfo& info : kKinds) {
        if (suffix.compare(QString::fromLatin1(info.extension), Qt::CaseInsensitive) == 0) {
            return &info;
        }
    }
    return nullptr;
}

QString RunOpenDialog(QWidget* parent, const QString& caption, const QStringList& filters,
                      const QString& startPath, QString* selectedFilter) {
    const PatchFileChooser& chooser = OpenChooser();
    if (chooser) {
        return chooser(parent, caption, filters, startPath, selectedFilter);
    }
    return QFileDialog::getOpenFileName(parent, caption, startPath,
                                        filters.join(QStringLiteral(";;")), selectedFilter);
}

} // namespace

PatchFileChooser SetPatchOpenChooser(PatchFileChooser chooser) {
    return std::exchange(OpenChooser(), std::move(chooser));
}

PatchFileChooser SetPatchSaveChooser(PatchFileChooser chooser) {
    return std::exchange(SaveChooser(), std::move(chooser));
}

QStringList PatchOpenFilters() {
    return {QStringLiteral("Patches (*.ips *.bps)"), QStringLiteral("IPS patches (*.ips)"),
            QStringLiteral("BPS patches (*.bps)"), QStringLiteral("All files (*)")};
}

QStringList PatchSaveFilters() {
    QStringList filters;
    for (const KindInfo& info : kKinds) {
        filters << QString::fromLatin1(info.filter);
    }
    return filters;
}

QString ChoosePatchToOpen(QWidget* parent, const QString& caption, const QString& folder) {
    const QStringList filters = PatchOpenFilters();
    QString selected = filters.front();
    return RunOpenDialog(parent, caption, filters, folder, &selected);
}

QString ChooseRomToOpen(QWidget* parent, const QString& caption, const QString& folder) {
    QString selected;
    return RunOpenDialog(parent, caption, {}, folder, &selected);
}

std::optional<PatchSaveTarget> ChoosePatchToSave(QWidget* parent, const QString& caption,
                                                 const QString& suggested) {
    const QStringList filters = PatchSaveFilters();
    QString selected = filters.front();
    if (const KindInfo* info = KindOfExtension(QFileInfo(suggested).suffix())) {
        selected = QString::fromLatin1(info->filter);
    }
    const PatchFileChooser& chooser = SaveChooser();
    QString path =
        chooser ? chooser(parent, caption, filters, suggested, &selected)
                : RunSaveFileDialog(
                      parent, caption, filters, suggested, &selected, [](const QString& filter) {
                          const KindInfo* info = KindOfFilter(filter);
                          return info != nullptr ? QString::fromLatin1(info->extension) : QString();
                      });
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const QString suffix = QFileInfo(path).suffix();
    if (const KindInfo* typed = KindOfExtension(suffix)) {
        return PatchSaveTarget{path, typed->kind};
    }
    const KindInfo* info = KindOfFilter(selected);
    if (info == nullptr) {
        info = &kKinds[0];
    }
    if (suffix.isEmpty() &&
        !AddExtensionAsking(parent, path, QString::fromLatin1(info->extension))) {
        return std::nullopt;
    }
    return PatchSaveTarget{path, info->kind};
}
