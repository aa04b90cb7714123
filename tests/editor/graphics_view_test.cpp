// The Graphics View window over a document of its own: what it shows against the command
// line's render of the same bytes, its fields and keys, the line under the tiles, and Save
// as PNG.
#include "controls/hex_field.h"
#include "core/tile_format.h"
#include "editor/graphics_view_dlg.h"
#include "editor/rom_document.h"
#include "platform/message_box.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#ifndef TINTARA_CLI_PATH
#error "TINTARA_CLI_PATH must name the tintara-cli program"
#endif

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

    void SetFormat(const char* name) {
        QComboBox* combo = m_dlg->FormatCombo();
        combo->setCurrentIndex(combo->findData(QString::fromLatin1(name)));
    }

    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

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

// Up and Down step one tile, Page Up and Page Down one screen; the scroll bar walks rows of
// tiles and keeps the address's place within a row.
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
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0u); // not before the image

    Retype(edit, QStringLiteral("105"));
    QScrollBar* bar = m_dlg->ScrollBar();
    EXPECT_EQ(bar->value(), 0x105 / 64);
    EXPECT_EQ(bar->pageStep(), m_dlg->Canvas()->Rows());
    EXPECT_EQ(bar->maximum(), (0x4000 - 0x105 % 64 - 1) / 64);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m_dlg->Canvas()->Address(), 0x105u + 64);
    bar->setValue(bar->maximum());
    EXPECT_EQ(m_dlg->Canvas()->Address() % 64, 0x105u % 64);
    EXPECT_LT(m_dlg->Canvas()->Address(), 0x4000u);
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
                    QStringLiteral("past the image end; 8 of the palette's 16 colors")));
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

} // namespace
