// Draws the program's desktop icons into a folder: tintara-N.png for each
// hicolor size and tintara.svg. The picture is the program's palette: sixteen
// swatches on a dark board. Every size has its own layout in whole pixels, so
// each edge falls on a pixel boundary and no size is a blurred copy of another.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <iterator>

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int status = 0;
    for (const Layout& l : kLayouts) {
        const QString path = folder.filePath(QStringLiteral("tintara-%1.png").arg(l.size));
        if (!Draw(l).save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            status = 1;
        }
    }
    const QString svgPath = folder.filePath(QStringLiteral("tintara.svg"));
    QFile svg(svgPath);
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        svg.write(Svg(kLayouts[std::size(kLayouts) - 1]).toUtf8()) < 0 || !svg.flush()) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(svgPath));
        status = 1;
    }
    return status;
}
