#include "editor/palette_io.h"

#include "core/file_io.h"

#include "editor/save_dialog.h"
#include "platform/core_path.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <string>
#include <utility>

namespace {

constexpr qsizetype kMaxTableColours = 256;

const char kImageExtensions[] = "*.png *.gif *.bmp";
const char kNoColourTable[] = "%1 has no color table. Only an indexed image, one with a palette "
                              "of up to 256 colors, holds colors to read; save it as an "
                              "indexed PNG, GIF or BMP image first.";
const char kTooManyColours[] = "%1 has %2 colors in its color table; a palette holds at most 256.";

PaletteFileChooser& OpenChooser() {
    static PaletteFileChooser chooser;
    return chooser;
}

PaletteFileChooser& SaveChooser() {
    static PaletteFileChooser chooser;
    return chooser;
}

// The folder of the last palette file chosen, where the next dialog starts.
QString& LastFolder() {
    static QString folder;
    return folder;
}

const PaletteFormatInfo* WritableFormatOfFilter(const QString& filter) {
    for (const PaletteFormatInfo& info : PaletteFormats()) {
        if (info.Writable() && filter == QString::fromLatin1(info.filter)) {
            return &info;
        }
    }
    return nullptr;
}

// A message of the core's that names the path already stands alone; one about the
// content says where in the file, and gets the file's name in front.
QString NamedError(const QString& path, const std::string& error) {
    const QString text = QString::fromStdString(error);
    if (text.contains(path)) {
        return text;
    }
    return QFileInfo(path).fileName() + QStringLiteral(": ") + text;
}

bool ReadColourTable(const QList<QRgb>& table, const QString& path, std::vector<Bgr555>& colours,
                     QString& error) {
    const QString name = QFileInfo(path).fileName();
    if (table.isEmpty()) {
        error = QString::fromLatin1(kNoColourTable).arg(name);
        return false;
    }
    if (table.size() > kMaxTableColours) {
        error = QString::fromLatin1(kTooManyColours).arg(name).arg(table.size());
        return false;
    }
    for (const QRgb rgb : table) {
        colours.push_back(MakeBgr555(static_cast<std::uint8_t>(qRed(rgb) >> 3),
                                     static_cast<std::uint8_t>(qGreen(rgb) >> 3),
                                     static_cast<std::uint8_t>(qBlue(rgb) >> 3), false));
    }
    return true;
}

// Qt decodes a GIF into true colour and keeps no colour table, so the table is
// taken from the file: the global one, else the first image's own.
QList<QRgb> GifColourTable(const QByteArray& bytes) {
    const auto at = [&bytes](qsizetype i) {
        return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : -1;
    };
    const auto table = [&bytes](qsizetype start, int flags) {
        QList<QRgb> colours;
        const qsizetype n = qsizetype{2} << (flags & 7);
        if (start + 3 * n > bytes.size()) {
            return colours;
        }
        for (qsizetype k = 0; k < n; ++k) {
            const auto* rgb =
                reinterpret_cast<const std::uint8_t*>(bytes.constData() + start + 3 * k);
            colours << qRgb(rgb[0], rgb[1], rgb[2]);
        }
        return colours;
    };
    constexpr qsizetype kScreenFlags = 10; // after the signature, width and height
    constexpr qsizetype kBlocks = 13;
    if (at(kScreenFlags) < 0) {
        return {};
    }
    if (at(kScreenFlags) & 0x80) {
        return table(kBlocks, at(kScreenFlags));
    }
    qsizetype pos = kBlocks;
    for (;;) {
        const int block = at(pos);
        if (block == 0x21) { // an extension: its label, then sub-blocks up to an empty one
            pos += 2;
            for (int size = at(pos); size > 0; size = at(pos)) {
                pos += size + 1;
            }
            if (at(pos) < 0) {
                return {};
            }
            ++pos;
        } else if (block == 0x2C) { // an image: position and size, then its flags
            const int flags = at(pos + 9);
            return flags >= 0 && (flags & 0x80) ? table(pos + 10, flags) : QList<QRgb>();
        } else {
            return {};
        }
    }
}

} // namespace

PaletteFileChooser SetPaletteOpenChooser(PaletteFileChooser chooser) {
    return std::exchange(OpenChooser(), std::move(chooser));
}

PaletteFileChooser SetPaletteSaveChooser(PaletteFileChooser chooser) {
    return std::exchange(SaveChooser(), std::move(chooser));
}

QStringList PaletteOpenFilters() {
    QStringList patterns;
    QStringList filters;
    for (const PaletteFormatInfo& info : PaletteFormats()) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(info.extension);
        if (!patterns.contains(pattern)) {
            patterns << pattern;
        }
        filters << QString::fromLatin1(info.filter);
    }
    const QString images = QString::fromLatin1(kImageExtensions);
    filters.prepend(QStringLiteral("Palettes and indexed images (%1 %2)")
                        .arg(patterns.join(QLatin1Char(' ')), images));
    filters << QStringLiteral("Indexed images (%1)").arg(images) << QStringLiteral("All files (*)");
    return filters;
}

QStringList PaletteSaveFilters() {
    QStringList filters;
    for (const PaletteFormatInfo& info : PaletteFormats()) {
        if (info.Writable()) {
            filters << QString::fromLatin1(info.filter);
        }
    }
    return filters;
}

QString ChoosePaletteToOpen(QWidget* parent, const QString& caption, const QString& folder,
                            std::optional<PaletteFormat>* readAs) {
    const QStringList filters = PaletteOpenFilters();
    QString selected = filters.front();
    const QString start = LastFolder().isEmpty() ? folder : LastFolder();
    const PaletteFileChooser& chooser = OpenChooser();
    const QString path =
        chooser ? chooser(parent, caption, filters, start, &selected)
                : QFileDialog::getOpenFileName(parent, caption, start,
                                               filters.join(QStringLiteral(";;")), &selected);
    if (!path.isEmpty()) {
        LastFolder() = QFileInfo(path).absolutePath();
    }
    if (readAs != nullptr) {
        readAs->reset();
        if (selected == QString::fromLatin1(PaletteFormatInfoOf(PaletteFormat::Raw).filter)) {
            *readAs = PaletteFormat::Raw;
        }
    }
    return path;
}

std::optional<PaletteSaveTarget> ChoosePaletteToSave(QWidget* parent, const QString& caption,
                                                     const QString& suggested) {
    const QStringList filters = PaletteSaveFilters();
    QString selected = filters.front();
    if (const std::optional<PaletteFormat> format = PaletteFormatFromPath(CorePath(suggested))) {
        selected = QString::fromLatin1(PaletteFormatInfoOf(*format).filter);
    }
    const QString start = LastFolder().isEmpty()
                              ? suggested
                              : QDir(LastFolder()).filePath(QFileInfo(suggested).fileName());
    const PaletteFileChooser& chooser = SaveChooser();
    QString path =
        chooser ? chooser(parent, caption, filters, start, &selected)
                : RunSaveFileDialog(
                      parent, caption, filters, start, &selected, [](const QString& filter) {
                          const PaletteFormatInfo* info = WritableFormatOfFilter(filter);
                          return info != nullptr ? QString::fromLatin1(info->extension) : QString();
                      });
    if (path.isEmpty()) {
        return std::nullopt;
    }
    LastFolder() = QFileInfo(path).absolutePath();
    const QString suffix = QFileInfo(path).suffix();
    if (const std::optional<PaletteFormat> typed =
            PaletteFormatFromExtension(suffix.toStdString())) {
        return PaletteSaveTarget{path, *typed};
    }
    const PaletteFormatInfo* info = WritableFormatOfFilter(selected);
    if (info == nullptr) {
        info = WritableFormatOfFilter(filters.front());
    }
    if (suffix.isEmpty() &&
        !AddExtensionAsking(parent, path, QString::fromLatin1(info->extension))) {
        return std::nullopt;
    }
    return PaletteSaveTarget{path, info->format};
}

bool ReadPaletteColours(const QString& path, std::vector<Bgr555>& colours, QString& error,
                        QString* what, std::optional<PaletteFormat> readAs) {
    colours.clear();
    error.clear();
    if (readAs) {
        std::string coreError;
        if (!ReadPaletteFileAs(*readAs, CorePath(path), colours, coreError)) {
            error = NamedError(path, coreError);
            return false;
        }
        if (what != nullptr) {
            *what = QString::fromLatin1(PaletteFormatInfoOf(*readAs).label);
        }
        return true;
    }
    // Only a regular file is offered to the image reader, which would wait on a
    // pipe; the palette reader refuses anything else with its own message.
    if (QFileInfo(path).isFile()) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QByteArray format = reader.format().toLower();
        if (format == "png" || format == "gif" || format == "bmp") {
            QImage image;
            if (reader.read(&image)) {
                QList<QRgb> table = image.colorTable();
                if (format == "gif") {
                    QFile file(path);
                    table = file.open(QIODevice::ReadOnly) ? GifColourTable(file.readAll())
                                                           : QList<QRgb>();
                }
                if (!ReadColourTable(table, path, colours, error)) {
                    colours.clear();
                    return false;
                }
                if (what != nullptr) {
                    *what = QString::fromLatin1(format.toUpper()) + QStringLiteral(" image");
                }
                return true;
            }
            // A bitmap is known by "BM" alone, which raw colour words may start
            // with too: such a file is left to the palette reader.
            if (format != "bmp") {
                error = QStringLiteral("%1: not a readable %2 image: %3")
                            .arg(QFileInfo(path).fileName(), QString::fromLatin1(format.toUpper()),
                                 reader.errorString());
                return false;
            }
        }
    }
    std::string coreError;
    PaletteFormat detected = PaletteFormat::Raw;
    if (!ReadPaletteFile(CorePath(path), colours, coreError, &detected)) {
        error = NamedError(path, coreError);
        return false;
    }
    if (what != nullptr) {
        *what = QString::fromLatin1(PaletteFormatInfoOf(detected).label);
    }
    return true;
}

bool WritePaletteColours(const QString& path, PaletteFormat format,
                         const std::vector<Bgr555>& colours, QString& error) {
    const std::vector<std::uint8_t> bytes =
        WritePalette(format, colours, QFileInfo(path).completeBaseName().toStdString());
    const QString shown = QDir::toNativeSeparators(path);
    if (bytes.empty()) {
        error =
            QStringLiteral("Could not write %1: a palette file holds 1 to 256 colors.").arg(shown);
        return false;
    }
    // A pipe or a device node named by mistake is refused, never renamed over.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        error = QStringLiteral("Could not write %1: it is not a regular file.").arg(shown);
        return false;
    }
    std::string reason;
    if (!WriteFileAtomically(CorePath(path), bytes.data(), bytes.size(), reason)) {
        error = QStringLiteral("Could not write %1: %2").arg(shown, QString::fromStdString(reason));
        return false;
    }
    return true;
}
