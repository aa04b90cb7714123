// Draws the program's desktop icons into a folder: tintara-N.png for each
// hicolor size, tintara.svg, and tintara.ico with every size for the Windows
// executables. The picture is the program's palette: sixteen
// swatches on a dark board. Every size has its own layout in whole pixels, so
// each edge falls on a pixel boundary and no size is a blurred copy of another.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// The sixteen colours of the window icon, row by row.
constexpr QRgb kSwatches[16] = {
    0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x800000, 0x808000, 0x008000, 0x008080,
    0x0000FF, 0xFF00FF, 0xFFFFFF, 0xC0C0C0, 0x000080, 0x800080, 0x808080, 0x000000,
};
// A 16-pixel icon has room for three rows of three.
constexpr int kSmallSwatches[9] = {0, 1, 2, 3, 8, 9, 10, 11, 4};

constexpr QRgb kBoard = 0x262626;
constexpr int kShadowAlpha = 110;

struct Layout {
    int size;    // the icon's width and height
    int columns; // swatches per row and rows
    int margin;  // board's left and top edge
    int gap;     // board between and around the swatches
    int cell;    // a swatch's width and height
    int radius;  // the board's corners
    int cellRadius;
    int shadow; // the shadow's offset to the right and down
};

constexpr Layout kLayouts[] = {
    {16, 3, 0, 1, 4, 0, 0, 0},  {32, 4, 1, 1, 6, 0, 0, 1},   {48, 4, 2, 2, 8, 3, 0, 2},
    {64, 4, 2, 2, 12, 4, 0, 2}, {128, 4, 4, 4, 24, 8, 2, 4}, {256, 4, 8, 8, 48, 16, 4, 8},
};

int BoardSize(const Layout& l) {
    return l.columns * l.cell + (l.columns + 1) * l.gap;
}

QRgb SwatchColour(const Layout& l, int index) {
    return kSwatches[l.columns == 3 ? kSmallSwatches[index] : index];
}

void FillBox(QPainter& p, const QRect& box, int radius, const QColor& colour) {
    if (radius == 0) {
        p.fillRect(box, colour);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(box), radius, radius);
    p.fillPath(path, colour);
}

QImage Draw(const Layout& l) {
    QImage image(l.size, l.size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int board = BoardSize(l);
    const QRect boardBox(l.margin, l.margin, board, board);
    if (l.shadow > 0) {
        FillBox(p, boardBox.translated(l.shadow, l.shadow), l.radius,
                QColor(0, 0, 0, kShadowAlpha));
    }
    FillBox(p, boardBox, l.radius, QColor(kBoard));
    for (int i = 0; i < l.columns * l.columns; ++i) {
        const int x = l.margin + l.gap + (i % l.columns) * (l.cell + l.gap);
        const int y = l.margin + l.gap + (i / l.columns) * (l.cell + l.gap);
        FillBox(p, QRect(x, y, l.cell, l.cell), l.cellRadius, QColor(SwatchColour(l, i)));
    }
    return image;
}

QString Hex(QRgb rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// The largest layout as a vector picture.
QString Svg(const Layout& l) {
    QString text;
    QTextStream out(&text);
    const int board = BoardSize(l);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << l.size << "\" height=\""
        << l.size << "\" viewBox=\"0 0 " << l.size << ' ' << l.size << "\">\n"
        << "  <title>Tintara</title>\n";
    out << "  <rect x=\"" << l.margin + l.shadow << "\" y=\"" << l.margin + l.shadow
        << "\" width=\"" << board << "\" height=\"" << board << "\" rx=\"" << l.radius
        << "\" fill=\"#000000\" fill-opacity=\"" << QString::number(kShadowAlpha / 255.0, 'f', 3)
        << "\"/>\n";
    out << "  <rect x=\"" << l.margin << "\" y=\"" << l.margin << "\" width=\"" << board
        << "\" height=\"" << board << "\" rx=\"" << l.radius << "\" fill=\"" << Hex(kBoard)
        << "\"/>\n";
    for (int i = 0; i < l.columns * l.columns; ++i) {
        const int x = l.margin + l.gap + (i % l.columns) * (l.cell + l.gap);
        const int y = l.margin + l.gap + (i / l.columns) * (l.cell + l.gap);
        out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << l.cell << "\" height=\""
            << l.cell << "\" rx=\"" << l.cellRadius << "\" fill=\"" << Hex(SwatchColour(l, i))
            << "\"/>\n";
    }
    out << "</svg>\n";
    return text;
}

void PutLe(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

// An icon image as Windows' icon resources hold one below 256 pixels: a bitmap
// header of twice the height, the 32-bit pixels bottom-up, then the 1-bit mask
// (set where the picture is clear) that programs without alpha draw with.
QByteArray IconBitmap(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int maskStride = (size + 31) / 32 * 4;
    QByteArray out;
    PutLe(out, 40, 4); // header size
    PutLe(out, static_cast<std::uint32_t>(size), 4);
    PutLe(out, static_cast<std::uint32_t>(2 * size), 4);
    PutLe(out, 1, 2);  // planes
    PutLe(out, 32, 2); // bits per pixel
    PutLe(out, 0, 4);  // no compression
    PutLe(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size), 4);
    out.append(16, 0); // resolution and colour counts
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            PutLe(out, image.pixel(x, y), 4); // B, G, R, A in memory
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) {
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
            }
        }
        out.append(row);
    }
    return out;
}

// Every size in one icon file, smallest first; the 256-pixel one as PNG, as
// Windows keeps it.
QByteArray IconFile(const std::vector<QImage>& pictures) {
    std::vector<QByteArray> data;
    for (const QImage& picture : pictures) {
        if (picture.width() < 256) {
            data.push_back(IconBitmap(picture));
            continue;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        data.push_back(png);
    }
    QByteArray out;
    PutLe(out, 0, 2); // reserved
    PutLe(out, 1, 2); // an icon, not a cursor
    PutLe(out, static_cast<std::uint32_t>(pictures.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int size = pictures[i].width();
        PutLe(out, size >= 256 ? 0 : static_cast<std::uint32_t>(size), 1); // width
        PutLe(out, size >= 256 ? 0 : static_cast<std::uint32_t>(size), 1); // height
        PutLe(out, 0, 1);                                                  // no palette
        PutLe(out, 0, 1);                                                  // reserved
        PutLe(out, 1, 2);                                                  // planes
        PutLe(out, 32, 2);                                                 // bits per pixel
        PutLe(out, static_cast<std::uint32_t>(data[i].size()), 4);
        PutLe(out, offset, 4);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const QByteArray& d : data) {
        out.append(d);
    }
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int status = 0;
    std::vector<QImage> pictures;
    for (const Layout& l : kLayouts) {
        pictures.push_back(Draw(l));
        const QString path = folder.filePath(QStringLiteral("tintara-%1.png").arg(l.size));
        if (!pictures.back().save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            status = 1;
        }
    }
    const QString svgPath = folder.filePath(QStringLiteral("tintara.svg"));
    if (!WriteFile(svgPath, Svg(kLayouts[std::size(kLayouts) - 1]).toUtf8())) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(svgPath));
        status = 1;
    }
    const QString icoPath = folder.filePath(QStringLiteral("tintara.ico"));
    if (!WriteFile(icoPath, IconFile(pictures))) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(icoPath));
        status = 1;
    }
    return status;
}
