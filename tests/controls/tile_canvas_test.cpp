#include "controls/tile_canvas.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An image of tile-like bytes with a 16-colour palette at an odd address.
Bytes MakeImage(std::size_t size) {
    Bytes image(size);
    std::uint32_t state = 0xC0FFEE;
    for (auto& b : image) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return image;
}

void PutWord(Bytes& image, std::uint32_t at, Bgr555 word) {
    image[at] = static_cast<std::uint8_t>(word & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

struct View {
    const char* format;
    std::uint32_t address;
    int columns;
    std::uint32_t palette;
    int zoom;
};

// What a canvas shows, painted: as the screen would get it.
QImage Shown(CTileCanvas& canvas) {
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A canvas drawn from scratch over the same bytes, to compare a changed one with.
QImage Fresh(const Bytes& image, const View& v, QSize size) {
    CTileCanvas canvas;
    canvas.resize(size);
    canvas.SetView(*FindTileFormat(v.format), v.address, v.columns, v.palette, v.zoom);
    canvas.SetImage(image.data(), static_cast<std::uint32_t>(image.size()));
    return Shown(canvas);
}

} // namespace

// The pixels are the decoder's indices in the palette's colours, each a zoom x zoom block,
// the colour of a word (c << 3) | (c >> 2) per component.
TEST(TileCanvasTest, DrawsTheDecodedTilesInThePalettesColours) {
    Bytes image = MakeImage(0x2000);
    for (int i = 0; i < 16; ++i)
        PutWord(image, 0x101 + 2 * static_cast<std::uint32_t>(i),
                MakeBgr555(static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(31 - i),
                           static_cast<std::uint8_t>(i), i % 2 == 1));
    CTileCanvas canvas;
    canvas.resize(4 * 8 * 3, 2 * 8 * 3);
    canvas.SetView(*FindTileFormat("snes4"), 0x401, 4, 0x101, 3);
    canvas.SetImage(image.data(), static_cast<std::uint32_t>(image.size()));
    ASSERT_EQ(canvas.Rows(), 2);
    ASSERT_EQ(canvas.TilesShown(), 8);
    EXPECT_EQ(canvas.MissingColours(), 0);

    Bytes indices(32 * 16);
    DecodeTileSheet(*FindTileFormat("snes4"), image.data() + 0x401, 8, 4, indices.data(), 32);
    const QImage shown = Shown(canvas);
    for (int y = 0; y < 16 * 3; ++y) {
        for (int x = 0; x < 32 * 3; ++x) {
            const int i = indices[static_cast<std::size_t>((y / 3) * 32 + x / 3)];
            const auto word = static_cast<Bgr555>(image[0x101 + 2 * i] | image[0x102 + 2 * i] << 8);
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, Bgr555ToRgb888(word)) << x << "," << y;
        }
    }
    const QImage picture = canvas.IndexedPicture();
    EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
    ASSERT_EQ(picture.size(), QSize(32, 16));
    EXPECT_EQ(picture.colorCount(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(picture.pixelIndex(x, y), indices[static_cast<std::size_t>(y * 32 + x)]);
}

// After any change the canvas shows what a canvas drawn afresh over the same bytes shows:
// tile bytes, colour words (also the one past the last colour, which changes nothing), a
// palette that starts inside a tile, and words at the image end.
TEST(TileCanvasTest, ChangesShowAsAFreshDrawingWould) {
    struct Step {
        std::uint32_t at;
        Bytes bytes;
    };
    struct Case {
        View view;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {{"snes4", 0x400, 8, 0x101, 2},
         {{0x101 + 2 * 5, {0x1F, 0x00}},  // colour 5
          {0x101 + 2 * 16, {0xFF, 0x7F}}, // after the palette: nothing
          {0x400 + 32 * 3 + 7, {0x00}},   // a tile byte
          {0x3F0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}}},
        // The palette lies inside the tiles shown: one write changes both.
        {{"snes2", 0x200, 4, 0x210, 1}, {{0x20F, {0xAA, 0x55, 0x0F}}, {0x213, {0x00}}}},
        {{"snes8", 0x000, 3, 0x1F01, 1}, {{0x1F01 + 2 * 100, {0x00, 0x7C}}, {0x1F81, {0xEE}}}},
        {{"gba4", 0x1, 5, 0x1FE1, 4}, {{0x1FE1 + 2 * 14, {0x34, 0x12}}, {0x21, {0x99, 0x88}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.format);
        Bytes image = MakeImage(0x2000);
        CTileCanvas canvas;
        const int side = 8 * c.view.zoom;
        canvas.resize(c.view.columns * side, 3 * side + side / 2);
        canvas.SetView(*FindTileFormat(c.view.format), c.view.address, c.view.columns,
                       c.view.palette, c.view.zoom);
        canvas.SetImage(image.data(), static_cast<std::uint32_t>(image.size()));
        const QImage before = Shown(canvas);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "change at " << s.at);
            std::copy(s.bytes.begin(), s.bytes.end(), image.begin() + s.at);
            canvas.BytesChanged(s.at, static_cast<std::uint32_t>(s.bytes.size()));
            EXPECT_TRUE(Shown(canvas) == Fresh(image, c.view, canvas.size()));
        }
        EXPECT_FALSE(Shown(canvas) == before);
    }
}

// A palette that runs past the image end: its missing colours show as a grey checkerboard,
// they are counted, and the tiles past the end are not drawn; a hit tells tile, pixel, index
// and word.
TEST(TileCanvasTest, PaletteAndTilesPastTheImageEnd) {
    Bytes image(0xFC, 0);
    // One 1bpp tile at 0xF0 whose first row is all colour 1, the rest colour 0; the next
    // tile would end past the image.
    image[0xF0] = 0xFF;
    PutWord(image, 0xFA, 0x001F); // colour 0 red; colour 1 lies past the end
    CTileCanvas canvas;
    canvas.resize(4 * 8, 8);
    canvas.SetView(*FindTileFormat("1bpp"), 0xF0, 4, 0xFA, 1);
    canvas.SetImage(image.data(), static_cast<std::uint32_t>(image.size()));
    EXPECT_EQ(canvas.MissingColours(), 1);
    const QImage shown = Shown(canvas);
    EXPECT_EQ(shown.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    // Row 0: the checkerboard, two greys in squares of two pixels.
    EXPECT_NE(shown.pixel(0, 0), shown.pixel(2, 0));
    EXPECT_EQ(shown.pixel(0, 0), shown.pixel(1, 0));
    EXPECT_EQ(qRed(shown.pixel(0, 0)), qGreen(shown.pixel(0, 0)));
    EXPECT_EQ(qRed(shown.pixel(2, 0)), qBlue(shown.pixel(2, 0)));
    EXPECT_EQ(shown.pixel(8, 0), shown.pixel(31, 7)); // no tile: background
    EXPECT_NE(shown.pixel(8, 0) & 0xFFFFFF, 0xFF0000u);

    const auto hit = canvas.HitAt(QPoint(3, 0));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->tile, 0xF0u);
    EXPECT_EQ(hit->x, 3);
    EXPECT_EQ(hit->y, 0);
    EXPECT_EQ(hit->index, 1);
    EXPECT_EQ(hit->word, 0xFCu);
    EXPECT_FALSE(hit->inside);
    const auto red = canvas.HitAt(QPoint(5, 6));
    ASSERT_TRUE(red.has_value());
    EXPECT_EQ(red->index, 0);
    EXPECT_TRUE(red->inside);
    EXPECT_FALSE(canvas.HitAt(QPoint(9, 0)).has_value());
    EXPECT_FALSE(canvas.HitAt(QPoint(40, 0)).has_value());

    // The picture of what lies in the image: the one tile's row, the one colour's table.
    EXPECT_EQ(canvas.TilesInside(), 1);
    const QImage picture = canvas.IndexedPicture();
    ASSERT_EQ(picture.size(), QSize(32, 8));
    EXPECT_EQ(picture.colorTable(), QList<QRgb>{0xFFFF0000u});
    EXPECT_EQ(picture.pixelIndex(0, 0), 1);
    EXPECT_EQ(picture.pixelIndex(8, 0), 0) << "the cells after the last tile";
    // Nothing of it lies in the image: no picture.
    canvas.SetView(*FindTileFormat("1bpp"), 0xF5, 4, 0xFA, 1);
    EXPECT_EQ(canvas.TilesInside(), 0);
    EXPECT_TRUE(canvas.IndexedPicture().isNull());
}

// Zoom and columns set the size; the rows follow the height; clicks and hovers report the
// pixel under the pointer, Ctrl+wheel asks for another zoom.
TEST(TileCanvasTest, RowsFollowTheHeightAndThePointerIsReported) {
    Bytes image = MakeImage(0x1000);
    CTileCanvas canvas;
    canvas.SetView(*FindTileFormat("snes4"), 0x10, 2, 0x0, 4);
    canvas.SetImage(image.data(), static_cast<std::uint32_t>(image.size()));
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    QSignalSpy rows(&canvas, &CTileCanvas::RowsChanged);
    canvas.resize(64, 32 * 3 + 31);
    EXPECT_EQ(canvas.Rows(), 3);
    EXPECT_EQ(canvas.TilesShown(), 6);
    ASSERT_GE(rows.count(), 1);
    EXPECT_EQ(rows.last().at(0).toInt(), 3);

    QSignalSpy clicked(&canvas, &CTileCanvas::Clicked);
    QSignalSpy hovered(&canvas, &CTileCanvas::Hovered);
    // Tile 3 (row 1, column 1), pixel 2,5 at zoom 4.
    const QPoint at(32 + 2 * 4 + 1, 32 + 5 * 4 + 3);
    QTest::mouseMove(&canvas, at);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.count(), 1);
    const auto hit = clicked.front().at(0).value<CTileCanvas::Hit>();
    EXPECT_EQ(hit.tile, 0x10u + 3 * 32);
    EXPECT_EQ(hit.x, 2);
    EXPECT_EQ(hit.y, 5);
    EXPECT_EQ(hit.word, 2u * static_cast<std::uint32_t>(hit.index));
    EXPECT_GE(hovered.count(), 1);

    QSignalSpy zoom(&canvas, &CTileCanvas::ZoomWheel);
    QWheelEvent up(QPointF(at), canvas.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 240),
                   Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &up);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_EQ(zoom.front().at(0).toInt(), 2);
}
