// The Graphics View window over a document of its own: what it shows against the command
// line's render of the same bytes, its fields and keys, the line under the tiles, and Save
// as PNG.
#include "controls/hex_field.h"
#include "controls/offset_text.h"
#include "core/tile_format.h"
#include "editor/graphics_view_dlg.h"
#include "editor/rom_document.h"
#include "platform/message_box.h"
#include "tests/unicode_names.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#ifndef TINTARA_CLI_PATH
#error "TINTARA_CLI_PATH must name the tintara-cli program"
#endif

// Failures show texts as text; found through the argument's namespace.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Bytes = std::vector<std::uint8_t>;

class GraphicsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldPresenter = SetMessageBoxPresenter(
            [this](QWidget*, const QString&, const QString& text, win::UINT) {
                m_messages << text;
                return win::kIDOK;
            });
        m_oldBeep = SetBeepHandler([this](win::UINT) { ++m_beeps; });
        m_image.resize(0x4000);
        std::uint32_t state = 0x5EED;
        for (auto& b : m_image) {
            state = state * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(state >> 16);
        }
        m_romPath = PathOf(QStringLiteral("tiles.bin"));
        QFile rom(m_romPath);
        ASSERT_TRUE(rom.open(QIODevice::WriteOnly));
        rom.write(reinterpret_cast<const char*>(m_image.data()),
                  static_cast<qint64>(m_image.size()));
        rom.close();
        ASSERT_EQ(m_doc.Load(m_romPath), CRomDocument::LoadResult::Loaded);
        m_doc.Position().SetAddress(0x0123); // where the editor stands
        CGraphicsViewDlg::Host host;
        host.goToWord = [this](std::uint32_t offset) { m_wentTo.push_back(offset); };
        m_dlg = std::make_unique<CGraphicsViewDlg>(nullptr, m_doc, host);
        m_dlg->resize(700, 600);
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void TearDown() override {
        m_dlg.reset();
        SetBeepHandler(std::move(m_oldBeep));
        SetMessageBoxPresenter(std::move(m_oldPresenter));
    }

    static void Retype(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    void SetFormat(const char* name) { SetFormat(*m_dlg, name); }
    static void SetFormat(CGraphicsViewDlg& dlg, const char* name) {
        QComboBox* combo = dlg.FormatCombo();
        combo->setCurrentIndex(combo->findData(QString::fromLatin1(name)));
    }

    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // The command line's render of the image file; its exit code, and its message with the
    // image's path as the window names it.
    struct Rendered {
        int exitCode = -1;
        QString message;
    };
    Rendered Render(const QStringList& args) const {
        QProcess cli;
        cli.start(QStringLiteral(TINTARA_CLI_PATH),
                  QStringList{QStringLiteral("render"), m_romPath} + args);
        Rendered r;
        if (!cli.waitForFinished(30000)) {
            ADD_FAILURE() << "render did not finish";
            return r;
        }
        r.exitCode = cli.exitCode();
        r.message = QString::fromLocal8Bit(cli.readAllStandardError())
                        .trimmed()
                        .replace(m_romPath, QStringLiteral("tiles.bin"));
        return r;
    }

    // The window made as tall as it takes for the tiles' window to hold rows rows.
    void SetRows(int rows) {
        const int side = 8 * m_dlg->Canvas()->Zoom();
        m_dlg->resize(m_dlg->width(), m_dlg->height() + rows * side - m_dlg->Canvas()->height());
        Settle();
        ASSERT_EQ(m_dlg->Canvas()->Rows(), rows);
    }

    // Posted layout requests handled: the tiles' window settles its scroll bar and rows over
    // two or three of them after the rows change width.
    static void Settle() {
        for (int k = 0; k < 3; ++k)
            QCoreApplication::processEvents();
    }

    // A wheel's turn over widget, angle in eighths of a degree (a notch is 120).
    static void Wheel(QWidget* widget, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }

    // Writes bytes into the document as an edit would.
    void Write(std::uint32_t at, const Bytes& bytes) {
        ASSERT_TRUE(m_doc.WriteBytes(at, bytes, QStringLiteral("test")));
    }

    QTemporaryDir m_dir;
    Bytes m_image; // as the file holds it
    QString m_romPath;
    CRomDocument m_doc;
    std::unique_ptr<CGraphicsViewDlg> m_dlg;
    std::vector<std::uint32_t> m_wentTo;
    QStringList m_messages;
    int m_beeps = 0;
    MessageBoxPresenter m_oldPresenter;
    BeepHandler m_oldBeep;
};

// For every format, the window's picture as Save as PNG writes it and the command line's
// render of the same tiles with the same palette agree pixel for pixel and colour for
// colour.
TEST_F(GraphicsViewTest, TheWindowAndRenderAgree) {
    QFile rom(PathOf(QStringLiteral("tiles.bin")));
    ASSERT_TRUE(rom.open(QIODevice::WriteOnly));
    rom.write(reinterpret_cast<const char*>(m_image.data()), static_cast<qint64>(m_image.size()));
    rom.close();
    for (const TileFormat& format : TileFormats()) {
        SCOPED_TRACE(format.name);
        SetFormat(format.name);
        Retype(m_dlg->AddressField()->Edit(), QStringLiteral("1001"));
        Retype(m_dlg->PaletteField()->Edit(), QStringLiteral("0203"));
        m_dlg->ColumnsSpin()->setValue(5);
        const int shown = m_dlg->Canvas()->TilesShown();
        ASSERT_GE(m_dlg->Canvas()->Rows(), 2);
        ASSERT_EQ(m_dlg->Canvas()->Address(), 0x1001u);
        ASSERT_EQ(m_dlg->Canvas()->Palette(), 0x203u);
        const QString window = PathOf(QStringLiteral("window.png"));
        ASSERT_TRUE(m_dlg->SaveAsPng(window));

        const QString rendered = PathOf(QStringLiteral("render.png"));
        QProcess cli;
        cli.start(QStringLiteral(TINTARA_CLI_PATH),
                  {QStringLiteral("render"), m_romPath, QStringLiteral("1001"),
                   QString::number(shown), rendered, QStringLiteral("--palette"),
                   QStringLiteral("0203"), QStringLiteral("--format"),
                   QString::fromLatin1(format.name), QStringLiteral("--columns"),
                   QStringLiteral("5")});
        ASSERT_TRUE(cli.waitForFinished(30000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

        const QImage a(window);
        const QImage b(rendered);
        ASSERT_EQ(a.format(), QImage::Format_Indexed8);
        ASSERT_EQ(b.format(), QImage::Format_Indexed8);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a.size(), QSize(40, 8 * m_dlg->Canvas()->Rows()));
        ASSERT_EQ(a.colorCount(), static_cast<int>(format.Colours()));
        EXPECT_EQ(a.colorTable(), b.colorTable());
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                ASSERT_EQ(a.pixelIndex(x, y), b.pixelIndex(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

// Up and Down step one tile, Page Up and Page Down one screen, keeping the address's place
// within a tile: never before the image, and on no further than the last full screen; the
// scroll bar walks rows of tiles and keeps the address's place within a row, down to the
// screen whose bottom row holds the image's last tile.
TEST_F(GraphicsViewTest, KeysAndTheScrollBarMoveTheGraphicsAddress) {
    SetFormat("snes2");
    m_dlg->ColumnsSpin()->setValue(4);
    CHexFieldEdit* edit = m_dlg->AddressField()->Edit();
    Retype(edit, QStringLiteral("105"));
    EXPECT_EQ(edit->text(), QStringLiteral("105"));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("000115"));
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x0F5u);
    const std::uint32_t screen = 16u * static_cast<std::uint32_t>(m_dlg->Canvas()->TilesShown());
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x0F5u + screen);
    QTest::keyClick(edit, Qt::Key_PageUp);
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x005u) << "the first tile at that place";

    // At the end: every cell holds a tile, the last cell the image's last whole tile.
    const std::uint32_t lastTop =
        5 + ((0x4000 - 5) / 16 - static_cast<std::uint32_t>(m_dlg->Canvas()->TilesShown())) * 16;
    for (int i = 0; i < 0x4000 / 16; ++i) {
        QTest::keyClick(edit, Qt::Key_PageDown);
    }
    EXPECT_EQ(m_dlg->Canvas()->Address(), lastTop);
    EXPECT_EQ(m_dlg->Canvas()->TilesInside(), m_dlg->Canvas()->TilesShown());
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(m_dlg->Canvas()->Address(), lastTop);
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(m_dlg->Canvas()->Address(), lastTop - screen);
    // An address typed past the last full screen is not taken back by a step on.
    Retype(edit, QStringLiteral("3FF5"));
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x3FF5u);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x3FE5u);

    Retype(edit, QStringLiteral("105"));
    QScrollBar* bar = m_dlg->ScrollBar();
    const int rows = m_dlg->Canvas()->Rows();
    EXPECT_EQ(bar->value(), 0x105 / 64);
    EXPECT_EQ(bar->pageStep(), rows);
    // 1023 whole tiles from 000005 on: 256 rows of 4, the last of 3.
    EXPECT_EQ(bar->maximum(), 256 - rows);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x105u + 64);
    bar->setValue(bar->maximum());
    EXPECT_EQ(m_dlg->Canvas()->Address(), 5u + 64u * static_cast<std::uint32_t>(256 - rows));
    EXPECT_EQ(m_dlg->Canvas()->TilesInside(), m_dlg->Canvas()->TilesShown() - 1);
}

// A notch of the wheel is a row of tiles, over the tiles and over the scroll bar alike; half
// notches add up; a sideways wheel scrolls rows wider than the window across; Ctrl and the
// wheel zoom.
TEST_F(GraphicsViewTest, AWheelNotchMovesOneRow) {
    m_dlg->ColumnsSpin()->setValue(8);
    Settle();
    Retype(m_dlg->AddressField()->Edit(), QStringLiteral("1000"));
    const std::uint32_t row = 8 * 32;
    QWidget* tiles = m_dlg->TilesArea()->viewport();
    Wheel(m_dlg->Canvas(), QPoint(0, -120));
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x1000u + row);
    Wheel(m_dlg->ScrollBar(), QPoint(0, -120));
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x1000u + 2 * row);
    Wheel(tiles, QPoint(0, 60));
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x1000u + 2 * row);
    Wheel(tiles, QPoint(0, 60));
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x1000u + row);
    Wheel(m_dlg.get(), QPoint(0, 240)); // elsewhere in the window
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x1000u - row);

    m_dlg->ColumnsSpin()->setValue(64);
    Settle();
    QScrollBar* across = m_dlg->TilesArea()->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    const std::uint32_t address = m_dlg->Canvas()->Address();
    // Over the tiles, a wheel the tiles do not take goes on to their window.
    Wheel(tiles, QPoint(-120, 0));
    EXPECT_GT(across->value(), 0);
    EXPECT_EQ(m_dlg->Canvas()->Address(), address);

    Wheel(m_dlg->Canvas(), QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(m_dlg->Canvas()->Zoom(), 3);
    EXPECT_EQ(m_dlg->Canvas()->Address(), address);
}

// More columns or a larger zoom leave the window where it is and as large as it is: rows
// wider than it are scrolled across, and the scroll bar stays beside the tiles.
TEST_F(GraphicsViewTest, WideRowsScrollAcrossAndTheWindowKeepsItsPlace) {
    const QRect placed = m_dlg->geometry();
    QScrollArea* area = m_dlg->TilesArea();
    QScrollBar* across = area->horizontalScrollBar();
    EXPECT_EQ(across->maximum(), 0) << "16 columns at 2x fit";
    const struct {
        int columns;
        int zoom;
    } steps[] = {{16, 8}, {64, 8}, {64, 1}, {5, 2}, {16, 8}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.columns << " columns at " << step.zoom << "x");
        m_dlg->ColumnsSpin()->setValue(step.columns);
        m_dlg->ZoomCombo()->setCurrentIndex(step.zoom - 1);
        Settle();
        EXPECT_EQ(m_dlg->geometry(), placed);
        const int sheet = step.columns * 8 * step.zoom;
        EXPECT_EQ(m_dlg->Canvas()->width(), sheet);
        EXPECT_EQ(across->maximum(), std::max(0, sheet - area->viewport()->width()));
        EXPECT_LE(area->width(), sheet) << "no wider than the rows";
        // Beside the tiles' window, not at the far side of the dialog.
        EXPECT_EQ(m_dlg->ScrollBar()->geometry().left(), area->geometry().right() + 3);
        // Rows fill the height the tiles' window leaves them.
        EXPECT_EQ(m_dlg->Canvas()->Rows(),
                  std::max(1, area->viewport()->height() / (8 * step.zoom)));
    }
    // The last column is within reach.
    across->setValue(across->maximum());
    const QPoint right =
        m_dlg->Canvas()->mapTo(area->viewport(), QPoint(m_dlg->Canvas()->width() - 1, 0));
    EXPECT_EQ(right.x(), area->viewport()->width() - 1);
}

// The line under the tiles names the tile, the pixel, its colour index and the word; a click
// asks the editor to go to that word; From Editor takes the editor's address; a palette that
// runs past the image end is counted.
TEST_F(GraphicsViewTest, HoverClickAndPaletteAddress) {
    SetFormat("snes4");
    Retype(m_dlg->AddressField()->Edit(), QStringLiteral("2001"));
    QTest::mouseClick(m_dlg->FromEditorButton(), Qt::LeftButton);
    EXPECT_EQ(m_dlg->PaletteField()->Edit()->text(), QStringLiteral("000123"));
    CTileCanvas* canvas = m_dlg->Canvas();
    const int zoom = canvas->Zoom();
    ASSERT_EQ(zoom, 2);
    // Tile 17 (row 1, column 1 at 16 columns), pixel 3,5.
    const QPoint at((8 + 3) * zoom, (8 + 5) * zoom);
    const auto hit = canvas->HitAt(at);
    ASSERT_TRUE(hit.has_value());
    QTest::mouseMove(canvas, at);
    auto hex6 = [](std::uint32_t v) {
        return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')).toUpper();
    };
    const QString expected = QStringLiteral("tile %1, pixel 3,5: color %2 = %3")
                                 .arg(hex6(0x2001 + 17 * 32))
                                 .arg(hit->index)
                                 .arg(hex6(0x123 + 2 * static_cast<std::uint32_t>(hit->index)));
    EXPECT_EQ(m_dlg->StatusLabel()->text(), expected);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    ASSERT_EQ(m_wentTo.size(), 1u);
    EXPECT_EQ(m_wentTo[0], 0x123u + 2 * static_cast<std::uint32_t>(hit->index));

    // Colours 8-15 of a palette at 3FF0 lie past the end.
    Retype(m_dlg->PaletteField()->Edit(), QStringLiteral("3FF0"));
    EXPECT_EQ(canvas->MissingColours(), 8);
    QTest::mouseMove(canvas, QPoint(canvas->width() - 1, canvas->height() - 1));
    QTest::mouseMove(m_dlg->FromEditorButton());
    EXPECT_EQ(m_dlg->StatusLabel()->text(),
              QStringLiteral("8 of the palette's 16 colors lie past the image end"));
    // A pixel in a missing colour: no word to go to.
    const std::size_t before = m_wentTo.size();
    for (int y = 0; y < 8 * zoom; ++y)
        for (int x = 0; x < 8 * zoom; ++x)
            if (const auto h = canvas->HitAt(QPoint(x, y)); h && !h->inside) {
                QTest::mouseMove(canvas, QPoint(x, y));
                QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, y));
                EXPECT_EQ(m_wentTo.size(), before);
                EXPECT_EQ(m_beeps, 1);
                EXPECT_TRUE(m_dlg->StatusLabel()->text().contains(
                    QStringLiteral("past the image end\n8 of the palette's 16 colors")));
                return;
            }
    ADD_FAILURE() << "no pixel in a missing colour";
}

// A changed word repaints the tiles at once (the document's change, no event loop between);
// Save as PNG refuses what is no regular file and
// replaces a file that is there.
TEST_F(GraphicsViewTest, ChangesShowAtOnceAndSavingReplacesOrRefuses) {
    SetFormat("1bpp");
    Retype(m_dlg->AddressField()->Edit(), QStringLiteral("0"));
    Retype(m_dlg->PaletteField()->Edit(), QStringLiteral("3000"));
    Write(0, {0xFF});            // row 0 of tile 0: colour 1
    Write(0x3002, {0x1F, 0x00}); // colour 1: red
    const QImage shown = m_dlg->Canvas()->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(15, 1) & 0xFFFFFF, 0xFF0000u);

    const QString path = PathOf(QStringLiteral("old.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(m_dlg->SaveAsPng(path));
    const QImage saved(path);
    EXPECT_EQ(saved.format(), QImage::Format_Indexed8);
    EXPECT_EQ(saved.colorCount(), 2);
    EXPECT_EQ(saved.pixelIndex(0, 0), 1);
    EXPECT_EQ(saved.color(1) & 0xFFFFFF, 0xFF0000u);

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    EXPECT_FALSE(m_dlg->SaveAsPng(PathOf(QStringLiteral("folder"))));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Could not write")))
        << m_messages[0].toStdString();
    EXPECT_FALSE(m_dlg->SaveAsPng(PathOf(QStringLiteral("nowhere/x.png"))));
    EXPECT_EQ(m_messages.size(), 2);

    // Save as PNG... asks for the file; a name without an extension gets ".png".
    const auto oldChooser = CGraphicsViewDlg::SetPngChooser(
        [this](QWidget*, const QString&) { return PathOf(QStringLiteral("chosen")); });
    QTest::mouseClick(m_dlg->SaveButton(), Qt::LeftButton);
    CGraphicsViewDlg::SetPngChooser(oldChooser);
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("chosen.png"))))
        << m_messages.join(' ').toStdString();
}

// The window as it first opens: its fields in the order Tab visits them, the formats named
// once each, and the line under the tiles whole at the default width, both of its lines.
TEST_F(GraphicsViewTest, TheWindowAtItsDefaultSize) {
    CGraphicsViewDlg dlg(nullptr, m_doc, {});
    dlg.adjustSize();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    QStringList formats;
    for (int i = 0; i < dlg.FormatCombo()->count(); ++i) {
        formats << dlg.FormatCombo()->itemText(i);
    }
    EXPECT_EQ(formats, (QStringList{"1bpp", "snes2 (2 bpp)", "snes4 (4 bpp)", "snes8 (8 bpp)",
                                    "linear8 (8 bpp)", "gba4 (4 bpp)"}));

    // Across the first row, then the second and the third, then the buttons. The stream
    // steps are off without a compression format, and Tab passes them by.
    const std::vector<QWidget*> order = {
        dlg.AddressField()->Edit(), dlg.FormatCombo(),      dlg.ColumnsSpin(),
        dlg.PaletteField()->Edit(), dlg.FromEditorButton(), dlg.ZoomCombo(),
        dlg.CompressionCombo(),     dlg.SaveButton(),       dlg.CloseButton()};
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    order.front()->setFocus();
    for (std::size_t i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()])
            << "after " << i << " Tabs: " << QApplication::focusWidget()->metaObject()->className();
    }

    // The longest lines it says: a pixel in a missing color, and how many are missing.
    Retype(dlg.PaletteField()->Edit(), QStringLiteral("3E10"));
    SetFormat(dlg, "snes8");
    ASSERT_EQ(dlg.Canvas()->MissingColours(), 8);
    CTileCanvas* canvas = dlg.Canvas();
    const auto missingPixel = [canvas]() -> std::optional<QPoint> {
        for (int y = 0; y < canvas->height(); ++y)
            for (int x = 0; x < canvas->width(); ++x)
                if (const auto hit = canvas->HitAt(QPoint(x, y)); hit && !hit->inside)
                    return QPoint(x, y);
        return std::nullopt;
    }();
    ASSERT_TRUE(missingPixel.has_value());
    // To the canvas itself: the fixture's window lies under the same point.
    QMouseEvent move(QEvent::MouseMove, QPointF(*missingPixel),
                     canvas->mapToGlobal(QPointF(*missingPixel)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QLabel* status = dlg.StatusLabel();
    const QStringList lines = status->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << status->text().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(", past the image end")));
    EXPECT_EQ(lines[1], QStringLiteral("8 of the palette's 256 colors lie past the image end"));
    for (const QString& line : lines) {
        EXPECT_LE(status->fontMetrics().horizontalAdvance(line), status->contentsRect().width())
            << line.toStdString();
    }
    EXPECT_GE(status->contentsRect().height(), 2 * status->fontMetrics().lineSpacing());
}

// Save as PNG writes what the view shows of the image: the rows that hold its tiles, and the
// palette's colors that lie in it, and says what it leaves out. Where nothing real would be
// written it refuses, as render does, in render's words, and asks for no file.
TEST_F(GraphicsViewTest, SavingWritesWhatIsShownOfTheImageAndSaysWhatIsLeftOut) {
    m_dlg->ColumnsSpin()->setValue(16);
    SetRows(23);
    const QString png = PathOf(QStringLiteral("cut.png"));
    int chosen = 0;
    const auto oldChooser = CGraphicsViewDlg::SetPngChooser([&](QWidget*, const QString&) {
        ++chosen;
        return png;
    });

    // 12 rows of tiles (and 2 more tiles) to the image's end: 23 rows shown.
    SetFormat("snes4");
    Retype(m_dlg->AddressField()->Edit(), QString::number(0x4000 - (12 * 16 + 2) * 32 - 7, 16));
    Retype(m_dlg->PaletteField()->Edit(), QStringLiteral("0203"));
    QTest::mouseClick(m_dlg->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0],
              QStringLiteral("cut.png holds the 194 of the 368 tiles shown that lie in the image: "
                             "the others would run past the end of tiles.bin (16384 bytes)."));
    const QImage saved(png);
    ASSERT_EQ(saved.size(), QSize(128, 13 * 8));
    EXPECT_EQ(saved.colorCount(), 16);
    // The same as render's picture of those 194 tiles, the cells after them in color 0.
    const QString rendered = PathOf(QStringLiteral("render.png"));
    ASSERT_EQ(Render({OffsetText(m_dlg->Canvas()->Address()), QStringLiteral("194"), rendered,
                      QStringLiteral("--palette"), QStringLiteral("0203")})
                  .exitCode,
              0);
    const QImage expected(rendered);
    ASSERT_EQ(expected.size(), saved.size());
    EXPECT_EQ(expected.colorTable(), saved.colorTable());
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            ASSERT_EQ(saved.pixelIndex(x, y), expected.pixelIndex(x, y)) << x << "," << y;

    // Colors past the image end that no tile saved uses: a shorter color table, and a word.
    m_messages.clear();
    SetFormat("1bpp");
    Retype(m_dlg->AddressField()->Edit(), QStringLiteral("0"));
    Write(0, Bytes(8 * static_cast<std::size_t>(m_dlg->Canvas()->TilesShown()), 0));
    Retype(m_dlg->PaletteField()->Edit(), QStringLiteral("3FFE"));
    ASSERT_EQ(m_dlg->Canvas()->MissingColours(), 1);
    EXPECT_TRUE(m_dlg->SaveAsPng(png));
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral(
                  "The PNG's palette holds color 0 only: color 1 would run past the end of "
                  "tiles.bin (16384 bytes).")});
    const QImage zeros(png);
    EXPECT_EQ(zeros.colorCount(), 1);
    EXPECT_EQ(zeros.size(), QSize(128, 23 * 8));

    // Nothing real to save: no file asked for, none written, and render's own words.
    QFile::remove(png);
    const struct {
        const char* name;
        const char* format;
        const char* address;
        const char* palette;
        const char* said; // before render's words; render itself refuses too
    } refusals[] = {
        {"graphics past the end", "snes4", "4000", "0203", "Nothing to save as PNG: "},
        {"a tile cut by the end", "snes8", "3FC1", "0203", "Nothing to save as PNG: "},
        {"palette past the end", "snes2", "0", "4000", "Nothing to save as PNG: "},
        {"missing colors in use", "snes4", "0", "3FF0", "Could not save as PNG: "},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        chosen = 0;
        SetFormat(c.format);
        Retype(m_dlg->AddressField()->Edit(), QString::fromLatin1(c.address));
        Retype(m_dlg->PaletteField()->Edit(), QString::fromLatin1(c.palette));
        QTest::mouseClick(m_dlg->SaveButton(), Qt::LeftButton);
        EXPECT_EQ(chosen, 0);
        EXPECT_FALSE(m_dlg->SaveAsPng(png));
        EXPECT_FALSE(QFile::exists(png));
        ASSERT_EQ(m_messages.size(), 2);
        EXPECT_EQ(m_messages[0], m_messages[1]);
        const Rendered r =
            Render({QString::fromLatin1(c.address), QString::number(m_dlg->Canvas()->TilesShown()),
                    png, QStringLiteral("--palette"), QString::fromLatin1(c.palette),
                    QStringLiteral("--format"), QString::fromLatin1(c.format),
                    QStringLiteral("--columns"), QStringLiteral("16")});
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_TRUE(r.message.startsWith(QStringLiteral("tintara-cli: ")));
        const QString words = r.message.mid(13);
        EXPECT_TRUE(m_messages[0].startsWith(QString::fromLatin1(c.said) + words))
            << m_messages[0].toStdString() << "\n"
            << words.toStdString();
    }
    EXPECT_EQ(
        m_messages[0],
        QStringLiteral("Could not save as PNG: the palette's 16 colors from 003FF0 would run "
                       "past the end of tiles.bin (16384 bytes), and the tiles use some of the "
                       "colors past that end."));
    CGraphicsViewDlg::SetPngChooser(oldChooser);
}

// A ROM image and the picture kept under names that are not ASCII: the document opens
// the one and Save as PNG writes the other, under the name chosen.
class UnicodePngTest : public GraphicsViewTest,
                       public ::testing::WithParamInterface<UnicodeName> {};

TEST_P(UnicodePngTest, SavesThePictureUnderTheChosenName) {
    const UnicodeName& n = GetParam();
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(Utf8(n.folder)));
    const QDir folder(PathOf(Utf8(n.folder)));
    const QString rom = folder.filePath(Utf8(n.stem) + QStringLiteral(".sfc"));
    ASSERT_TRUE(QFile::copy(m_romPath, rom));
    ASSERT_EQ(m_doc.Load(rom), CRomDocument::LoadResult::Loaded);
    EXPECT_EQ(m_doc.Path(), rom);

    const QString chosen = folder.filePath(Utf8(n.stem));
    const auto oldChooser =
        CGraphicsViewDlg::SetPngChooser([&chosen](QWidget*, const QString&) { return chosen; });
    QTest::mouseClick(m_dlg->SaveButton(), Qt::LeftButton);
    CGraphicsViewDlg::SetPngChooser(oldChooser);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(' ').toStdString();
    const QImage saved(chosen + QStringLiteral(".png"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved, m_dlg->Canvas()->IndexedPicture());
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodePngTest, ::testing::ValuesIn(kUnicodeNames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
