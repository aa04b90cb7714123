// The Screenshot and CGRAM dump windows over a document of their own: a screenshot rendered
// from known tiles pasted, opened and dropped, a rectangle dragged and a pixel clicked, Find
// and its candidates, the preview against a fresh render of the edited image, Save Preview as
// PNG, the hover line; a dump's blocks and choosing them.
#include "controls/screenshot_canvas.h"
#include "core/screenshot/cgram_cover.h"
#include "editor/cgram_dlg.h"
#include "editor/rom_document.h"
#include "editor/screenshot_dlg.h"
#include "platform/message_box.h"
#include "tests/screenshot_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// Failures show texts as text; found through the argument's namespace.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using screenshot_sheet::Bytes;
using screenshot_sheet::PutWord;
using screenshot_sheet::PutWords;

QImage ToImage(const Screenshot& shot) {
    QImage image(static_cast<int>(shot.width), static_cast<int>(shot.height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y,
                           0xFF000000u | shot.At(static_cast<std::uint32_t>(x),
                                                 static_cast<std::uint32_t>(y)));
        }
    }
    return image;
}

// A 16 KiB image: a sheet of 8 x 4 snes4 tiles at 0x2000 using every colour of the palette at
// the odd address 0x1001, and a decoy at 0x0400 holding all of them but one, shuffled.
class ScreenshotDlgTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kPalette = 0x1001;
    static constexpr std::uint32_t kTiles = 0x2000;
    static constexpr std::uint32_t kDecoy = 0x0400;
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldPresenter = SetMessageBoxPresenter(
            [this](QWidget*, const QString&, const QString& text, win::UINT) {
                m_messages << text;
                return win::kIDOK;
            });
        m_oldBeep = SetBeepHandler([this](win::UINT) { ++m_beeps; });
        std::mt19937 rng(7);
        m_image = Bytes(0x4000);
        for (auto& b : m_image) {
            b = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>(rng());
        }
        m_palette = {0x7C1F, 0x0421, 0x7FFF, 0x5B5F, 0x3659, 0x1951, 0x0CBD, 0x0854,
                     0x7A28, 0x5504, 0x237F, 0x0E36, 0x272B, 0x19E4, 0x5673, 0x356B};
        PutWords(m_image, kPalette, m_palette);
        std::vector<Bgr555> decoy = m_palette;
        decoy[6] = 0x6318;
        std::shuffle(decoy.begin(), decoy.end(), rng);
        PutWords(m_image, kDecoy, decoy);
        std::vector<std::uint8_t> pixels(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pixels[static_cast<std::size_t>(y * kWidth + x)] =
                    static_cast<std::uint8_t>((x / 4 + y / 8 * 4) % 16);
            }
        }
        const Bytes tiles = screenshot_sheet::Snes4Tiles(pixels, kWidth, kHeight);
        std::copy(tiles.begin(), tiles.end(), m_image.begin() + kTiles);
        m_romPath = m_dir.filePath(QStringLiteral("game.sfc"));
        Put(m_romPath, m_image);
        ASSERT_EQ(m_doc.Load(m_romPath), CRomDocument::LoadResult::Loaded);
        m_shot = Render(m_image);
        CScreenshotDlg::Host host;
        host.goToWord = [this](std::uint32_t offset) { m_wentTo.push_back(offset); };
        m_dlg = std::make_unique<CScreenshotDlg>(nullptr, m_doc, host);
        m_dlg->resize(900, 600);
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void TearDown() override {
        m_dlg.reset();
        CScreenshotDlg::SetOpenChooser(nullptr);
        CScreenshotDlg::SetSaveChooser(nullptr);
        SetBeepHandler(std::move(m_oldBeep));
        SetMessageBoxPresenter(std::move(m_oldPresenter));
    }

    static void Put(const QString& path, const Bytes& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }

    QImage Render(const Bytes& image,
                  screenshot_sheet::Expansion e = screenshot_sheet::Expansion::Full) const {
        return ToImage(screenshot_sheet::Render(image, kTiles, kWidth / 8 * (kHeight / 8),
                                                kWidth / 8, kPalette, e));
    }

    // The image as the document holds it now.
    Bytes Current() const { return Bytes(m_doc.Data(), m_doc.Data() + m_doc.Length()); }

    CScreenshotCanvas* Canvas() const { return m_dlg->Canvas(); }

    // The widget point in the middle of pixel (x, y) of the screenshot.
    QPoint PointOf(int x, int y) const {
        const int zoom = Canvas()->Zoom();
        return QPoint(x * zoom + zoom / 2, y * zoom + zoom / 2);
    }

    void Move(QPoint at, Qt::MouseButtons buttons = Qt::NoButton) const {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), Canvas()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(Canvas(), &move);
    }

    // Drags from pixel a to pixel b on the canvas.
    void Drag(QPoint a, QPoint b) const {
        QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, PointOf(a.x(), a.y()));
        Move((PointOf(a.x(), a.y()) + PointOf(b.x(), b.y())) / 2, Qt::LeftButton);
        Move(PointOf(b.x(), b.y()), Qt::LeftButton);
        QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, PointOf(b.x(), b.y()));
    }

    // The screenshot, pasted from the clipboard with Ctrl+V.
    void Paste(const QImage& picture) {
        QGuiApplication::clipboard()->setImage(picture);
        QTest::keyClick(Canvas(), Qt::Key_V, Qt::ControlModifier);
    }

    QStringList Rows(const QListWidget* list) const {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) {
            rows << list->item(i)->text();
        }
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_romPath;
    Bytes m_image;
    std::vector<Bgr555> m_palette;
    QImage m_shot;
    CRomDocument m_doc;
    std::unique_ptr<CScreenshotDlg> m_dlg;
    std::vector<std::uint32_t> m_wentTo;
    QStringList m_messages;
    int m_beeps = 0;
    MessageBoxPresenter m_oldPresenter;
    BeepHandler m_oldBeep;
};

// Pasted with Ctrl+V, the whole screenshot's sixteen colours show as swatches with their
// counts; Find lists the palette first with every colour and the decoy next; choosing one
// moves the editor there.
TEST_F(ScreenshotDlgTest, APastedScreenshotFindsItsPalette) {
    EXPECT_FALSE(m_dlg->FindButton()->isEnabled());
    Paste(m_shot);
    EXPECT_EQ(Canvas()->Picture().size(), m_shot.size());
    EXPECT_TRUE(m_dlg->FindButton()->isEnabled());
    ASSERT_EQ(m_dlg->Colours().size(), 16u);
    ASSERT_EQ(m_dlg->SwatchList()->count(), 16);
    // Each tile column of 4 pixels is one colour: 8 of 32 pixels a row, 2 rows of tiles.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m_dlg->SwatchList()->item(i)->text(), QStringLiteral("128")) << i;
    }
    EXPECT_EQ(m_dlg->SelectionLabel()->text(),
              QStringLiteral("The clipboard, 64x32 pixels: 16 colors. Drag a rectangle or click "
                             "a pixel."));
    QTest::mouseClick(m_dlg->FindButton(), Qt::LeftButton);
    const QStringList rows = Rows(m_dlg->CandidateList());
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("001001: 16 of 16"));
    EXPECT_EQ(rows[1], QStringLiteral("000400: 15 of 16"));
    EXPECT_TRUE(m_wentTo.empty());
    m_dlg->CandidateList()->setCurrentRow(1);
    m_dlg->CandidateList()->setCurrentRow(0);
    EXPECT_EQ(m_wentTo, (std::vector<std::uint32_t>{kDecoy, kPalette}));

    // Another file opened: the candidates were places in the last one, and go; the same
    // screenshot is looked for in the new one.
    Bytes moved(0x2000, 0xEA);
    PutWords(moved, 0x0300, m_palette);
    const QString other = m_dir.filePath(QStringLiteral("other.sfc"));
    Put(other, moved);
    ASSERT_EQ(m_doc.Load(other), CRomDocument::LoadResult::Loaded);
    EXPECT_EQ(m_dlg->CandidateList()->count(), 0);
    EXPECT_TRUE(m_dlg->Candidates().empty());
    QTest::mouseClick(m_dlg->FindButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(m_dlg->CandidateList()).value(0), QStringLiteral("000300: 16 of 16"));
}

// A rectangle dragged over the first two tile columns, or one pixel clicked, narrows the
// colours; Find then looks for those alone, and the options reach the search.
TEST_F(ScreenshotDlgTest, ARectangleOrAPixelChoosesTheColours) {
    m_dlg->SetScreenshot(m_shot, QStringLiteral("shot.png"));
    Drag(QPoint(6, 1), QPoint(1, 9)); // any corner first: pixels 1-6 across, 1-9 down
    EXPECT_EQ(Canvas()->Selection(), QRect(1, 1, 6, 9));
    EXPECT_EQ(m_dlg->SelectionLabel()->text(), QStringLiteral("4 colors in 6x9 pixels at 1,1"));
    ASSERT_EQ(m_dlg->Colours().size(), 4u);
    // Colour (x / 4 + y / 8 * 4) % 16: colours 0 and 1 in rows 1-7, 4 and 5 in rows 8-9,
    // three columns each.
    EXPECT_EQ(m_dlg->Colours()[0].pixels, 21u);
    EXPECT_TRUE(m_dlg->SwatchList()->item(0)->toolTip().endsWith(QStringLiteral(": 21 pixels")))
        << m_dlg->SwatchList()->item(0)->toolTip().toStdString();
    EXPECT_EQ(m_dlg->Colours()[3].pixels, 6u);
    EXPECT_EQ(m_dlg->Colours()[3].colour, m_palette[4]); // equal counts go by word
    m_dlg->RunSpin()->setValue(4);
    QTest::mouseClick(m_dlg->FindButton(), Qt::LeftButton);
    // Colours 0, 1, 4 and 5 lie in six words from 001001: no run of four holds them all.
    ASSERT_FALSE(m_dlg->Candidates().empty());
    EXPECT_LT(m_dlg->Candidates()[0].matched, 4u);
    m_dlg->RunSpin()->setValue(6);
    QTest::mouseClick(m_dlg->FindButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(m_dlg->CandidateList()).value(0), QStringLiteral("001001: 4 of 4"));
    m_dlg->AlignCheck()->setChecked(true);
    QTest::mouseClick(m_dlg->FindButton(), Qt::LeftButton);
    EXPECT_NE(Rows(m_dlg->CandidateList()).value(0), QStringLiteral("001001: 4 of 4"));

    QTest::mouseClick(Canvas(), Qt::LeftButton, Qt::NoModifier, PointOf(20, 3));
    EXPECT_EQ(Canvas()->Selection(), QRect(20, 3, 1, 1));
    ASSERT_EQ(m_dlg->Colours().size(), 1u);
    EXPECT_EQ(m_dlg->Colours()[0].colour, m_palette[5]);
    EXPECT_EQ(m_dlg->SelectionLabel()->text(), QStringLiteral("1 color in 1x1 pixels at 20,3"));
    ASSERT_EQ(m_dlg->SwatchList()->count(), 1);
    EXPECT_TRUE(m_dlg->SwatchList()->item(0)->toolTip().endsWith(QStringLiteral(": 1 pixel")))
        << m_dlg->SwatchList()->item(0)->toolTip().toStdString();
}

// The preview follows every change of the words as it is made (a step, its undo, a live
// preview of a dialog) and equals a fresh render of the edited image pixel for pixel; with a
// candidate chosen only its run's words count.
TEST_F(ScreenshotDlgTest, ThePreviewIsAFreshRenderOfTheEditedImage) {
    Paste(m_shot);
    EXPECT_EQ(m_dlg->Shown(), m_dlg->Canvas()->Picture());
    m_dlg->PreviewCheck()->setChecked(true);
    EXPECT_EQ(Canvas()->Picture(), m_shot.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(m_dlg->PreviewCounted().changed, 0u);

    ASSERT_TRUE(m_doc.WriteWords(kPalette + 2 * 3, {0x001F, 0x7C00}, QStringLiteral("Edit")));
    EXPECT_EQ(Canvas()->Picture(), Render(Current()));
    EXPECT_EQ(m_dlg->PreviewCounted().changed, 2u * 128u);
    EXPECT_EQ(m_dlg->PreviewLabel()->text(), QStringLiteral("Preview: 256 pixels changed."));
    m_dlg->PreviewCheck()->setChecked(false);
    EXPECT_EQ(Canvas()->Picture(), m_shot);
    m_dlg->PreviewCheck()->setChecked(true);

    // A dialog's live changes, then taken back.
    m_doc.BeginPreview();
    m_doc.PreviewBytes(kPalette + 2 * 9, {0x34, 0x12});
    EXPECT_EQ(Canvas()->Picture(), Render(Current()));
    m_doc.CancelPreview();
    m_doc.Undo();
    EXPECT_EQ(Canvas()->Picture(), m_shot);

    // The decoy holds colour 2 too: changed to another colour there than in the palette, the
    // first word by address (the decoy's) wins, and the conflict is counted. With the
    // palette's run chosen, its own edit alone shows.
    std::uint32_t decoyWord = kDecoy;
    while (m_doc.ReadWord(decoyWord) != m_palette[2]) {
        decoyWord += 2;
    }
    ASSERT_TRUE(m_doc.WriteWords(decoyWord, {0x0010}, QStringLiteral("Edit")));
    ASSERT_TRUE(m_doc.WriteWords(kPalette + 2 * 2, {0x03E0}, QStringLiteral("Edit")));
    EXPECT_EQ(m_dlg->PreviewCounted().ambiguous, 128u);
    Bytes decoyWins = m_image;
    PutWord(decoyWins, kPalette + 2 * 2, 0x0010);
    EXPECT_EQ(Canvas()->Picture(), Render(decoyWins));
    QTest::mouseClick(m_dlg->FindButton(), Qt::LeftButton);
    m_dlg->CandidateList()->setCurrentRow(0);
    EXPECT_EQ(Canvas()->Picture(), Render(Current()));
    EXPECT_EQ(m_dlg->PreviewCounted().ambiguous, 0u);
    EXPECT_EQ(m_dlg->PreviewLabel()->text(),
              QStringLiteral("Preview: 128 pixels changed by the run at 001001."));
}

// One pixel of a colour two changed words held: the line under the picture counts it as one.
TEST_F(ScreenshotDlgTest, ThePreviewLineCountsOneConflictingPixelAsOne) {
    m_dlg->SetScreenshot(m_shot.copy(8, 0, 1, 1), QStringLiteral("pixel.png")); // colour 2
    m_dlg->PreviewCheck()->setChecked(true);
    std::uint32_t decoyWord = kDecoy;
    while (m_doc.ReadWord(decoyWord) != m_palette[2]) {
        decoyWord += 2;
    }
    ASSERT_TRUE(m_doc.WriteWords(decoyWord, {0x0010}, QStringLiteral("Edit")));
    ASSERT_TRUE(m_doc.WriteWords(kPalette + 2 * 2, {0x03E0}, QStringLiteral("Edit")));
    EXPECT_EQ(m_dlg->PreviewLabel()->text(),
              QStringLiteral("Preview: 1 pixel changed; 1 of them shows a color that several "
                             "changed words held, in the first one's new color."));
}

// A screenshot whose emulator shows components as c << 3 keeps that expansion in its preview.
TEST_F(ScreenshotDlgTest, ThePreviewKeepsTheScreenshotsExpansion) {
    m_dlg->SetScreenshot(Render(m_image, screenshot_sheet::Expansion::Shift),
                         QStringLiteral("shift.png"));
    m_dlg->PreviewCheck()->setChecked(true);
    ASSERT_TRUE(m_doc.WriteWords(kPalette + 2 * 2, {0x4210}, QStringLiteral("Edit")));
    EXPECT_EQ(Canvas()->Picture(), Render(Current(), screenshot_sheet::Expansion::Shift));
}

// The line under the picture: the pixel's 5-bit components and word, the word of the chosen
// run that colours it, and what the preview shows there.
TEST_F(ScreenshotDlgTest, HoveringSaysTheColourAndItsWord) {
    Paste(m_shot);
    Move(PointOf(9, 2)); // tile column 2: colour 2, white
    EXPECT_EQ(m_dlg->StatusLabel()->text(), QStringLiteral("pixel 9,2: 31 31 31 = 7FFF"));
    QTest::mouseClick(m_dlg->FindButton(), Qt::LeftButton);
    m_dlg->CandidateList()->setCurrentRow(0);
    Move(PointOf(9, 3));
    EXPECT_EQ(m_dlg->StatusLabel()->text(),
              QStringLiteral("pixel 9,3: 31 31 31 = 7FFF, word 2 of the run (001005)"));
    m_dlg->CandidateList()->setCurrentRow(1); // the decoy, which lacks colour 6
    Move(PointOf(25, 3));
    EXPECT_EQ(m_dlg->StatusLabel()->text(),
              QStringLiteral("pixel 25,3: 29 5 3 = 0CBD, held by no word of the run"));
    m_dlg->CandidateList()->setCurrentRow(0);
    m_dlg->PreviewCheck()->setChecked(true);
    ASSERT_TRUE(m_doc.WriteWords(kPalette + 2 * 6, {0x0000}, QStringLiteral("Edit")));
    Move(PointOf(25, 2));
    EXPECT_EQ(m_dlg->StatusLabel()->text(),
              QStringLiteral("pixel 25,2: 29 5 3 = 0CBD, word 6 of the run (00100D), shown as "
                             "0 0 0 = 0000"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Canvas(), &leave);
    EXPECT_EQ(m_dlg->StatusLabel()->text(), QStringLiteral("Point at a pixel to see its color."));
}

// Open reads the picture formats Qt reads and refuses what is no picture; a dropped file
// loads too; an empty clipboard is said to be so.
TEST_F(ScreenshotDlgTest, OpenDropAndPaste) {
    const QString bmp = m_dir.filePath(QStringLiteral("shot.bmp"));
    ASSERT_TRUE(m_shot.save(bmp, "BMP"));
    const QString junk = m_dir.filePath(QStringLiteral("junk.png"));
    Put(junk, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    QString chosen = bmp;
    CScreenshotDlg::SetOpenChooser([&](QWidget*) { return chosen; });
    QTest::mouseClick(m_dlg->OpenButton(), Qt::LeftButton);
    EXPECT_EQ(Canvas()->Picture(), m_shot);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_TRUE(m_dlg->SelectionLabel()->text().startsWith(QStringLiteral("shot.bmp, 64x32")));
    EXPECT_TRUE(m_dlg->SelectionLabel()->toolTip().isEmpty());

    // An emulator's long file name is one word the line cannot wrap: it is shortened in the
    // middle to fit, and named whole in the tooltip.
    const QString longName =
        QStringLiteral("Super_Game_Adventure_Deluxe_Edition_(USA)_2027-01-03_02-06-01-000.bmp");
    chosen = m_dir.filePath(longName);
    ASSERT_TRUE(m_shot.save(chosen, "BMP"));
    QTest::mouseClick(m_dlg->OpenButton(), Qt::LeftButton);
    const QLabel* label = m_dlg->SelectionLabel();
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Super_Game")))
        << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(
        QStringLiteral("000.bmp, 64x32 pixels: 16 colors. Drag a rectangle or click a pixel.")))
        << label->text().toStdString();
    for (const QString& word : label->text().split(u' ')) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->contentsRect().width())
            << word.toStdString();
    }
    EXPECT_EQ(label->toolTip(), longName);
    chosen = bmp;

    chosen = junk;
    QTest::mouseClick(m_dlg->OpenButton(), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Could not open ") +
                                         QDir::toNativeSeparators(junk) + QStringLiteral(": ")))
        << m_messages[0].toStdString();
    EXPECT_EQ(Canvas()->Picture(), m_shot); // the screenshot stays

    QImage other = m_shot.copy(0, 0, 16, 8);
    const QString png = m_dir.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(other.save(png, "PNG"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(png)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dlg.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dlg.get(), &drop);
    EXPECT_EQ(Canvas()->Picture().size(), QSize(16, 8));
    // A picture dropped without a file names itself; the line starts a sentence.
    QMimeData picture;
    picture.setImageData(m_shot);
    QDragEnterEvent enterPicture(QPoint(10, 10), Qt::CopyAction, &picture, Qt::LeftButton,
                                 Qt::NoModifier);
    QApplication::sendEvent(m_dlg.get(), &enterPicture);
    ASSERT_TRUE(enterPicture.isAccepted());
    QDropEvent dropPicture(QPoint(10, 10), Qt::CopyAction, &picture, Qt::LeftButton,
                           Qt::NoModifier);
    QApplication::sendEvent(m_dlg.get(), &dropPicture);
    EXPECT_TRUE(m_dlg->SelectionLabel()->text().startsWith(
        QStringLiteral("The dropped picture, 64x32 pixels: 16 colors.")))
        << m_dlg->SelectionLabel()->text().toStdString();

    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    m_messages.clear();
    QTest::mouseClick(m_dlg->PasteButton(), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("The clipboard holds no picture.")));
    EXPECT_EQ(Canvas()->Picture().size(), QSize(64, 32));
}

// Save Preview as PNG writes the preview, with ".png" added to a bare name.
TEST_F(ScreenshotDlgTest, SavePreviewWritesThePreview) {
    EXPECT_FALSE(m_dlg->SaveButton()->isEnabled());
    Paste(m_shot);
    ASSERT_TRUE(m_doc.WriteWords(kPalette + 2 * 7, {0x1111}, QStringLiteral("Edit")));
    QString suggested;
    CScreenshotDlg::SetSaveChooser([&](QWidget*, const QString& name) {
        suggested = name;
        return m_dir.filePath(QStringLiteral("after"));
    });
    QTest::mouseClick(m_dlg->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(suggested, QStringLiteral("screenshot-preview.png"));
    QImage saved(m_dir.filePath(QStringLiteral("after.png")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Render(Current()));
    EXPECT_TRUE(m_messages.isEmpty());
    // A folder in its place is refused.
    EXPECT_FALSE(m_dlg->SavePreview(m_dir.path()));
    EXPECT_EQ(m_messages.size(), 1);
}

TEST_F(ScreenshotDlgTest, ZoomAndItsWheel) {
    Paste(m_shot);
    m_dlg->ZoomCombo()->setCurrentIndex(3); // 4x
    EXPECT_EQ(Canvas()->size(), QSize(kWidth * 4, kHeight * 4));
    QWheelEvent wheel(QPointF(5, 5), Canvas()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Canvas(), &wheel);
    EXPECT_EQ(m_dlg->ZoomCombo()->currentText(), QStringLiteral("6x"));
    EXPECT_EQ(Canvas()->size(), QSize(kWidth * 6, kHeight * 6));
    // A selection stays where it was in the picture's pixels.
    QTest::mouseClick(Canvas(), Qt::LeftButton, Qt::NoModifier, PointOf(40, 20));
    m_dlg->ZoomCombo()->setCurrentIndex(0);
    EXPECT_EQ(Canvas()->Selection(), QRect(40, 20, 1, 1));
}

// A dump with the palette at entries 10-1F and the decoy's first three colours at 01-03 (the
// decoy is shuffled, so only its own order finds it); the rest nowhere.
class CgramDlgTest : public ScreenshotDlgTest {};

TEST_F(CgramDlgTest, ADumpsBlocksAreListedAndChosen) {
    CCgramDlg::Host host;
    host.goToWord = [this](std::uint32_t offset) { m_wentTo.push_back(offset); };
    CCgramDlg cgram(nullptr, m_doc, host);
    cgram.show();
    Bytes dump(512);
    for (std::size_t k = 0; k < 256; ++k) {
        PutWord(dump, static_cast<std::uint32_t>(2 * k), static_cast<Bgr555>(0x4000 + 3 * k));
    }
    for (int k = 0; k < 3; ++k) {
        PutWord(dump, static_cast<std::uint32_t>(2 * (1 + k)),
                m_doc.ReadWord(kDecoy + 2 * static_cast<std::uint32_t>(k)));
    }
    PutWords(dump, 2 * 0x10, m_palette);
    const QString path = m_dir.filePath(QStringLiteral("cgram.bin"));
    Put(path, dump);
    CCgramDlg::SetOpenChooser([&](QWidget*) { return path; });
    QTest::mouseClick(cgram.OpenButton(), Qt::LeftButton);
    CCgramDlg::SetOpenChooser(nullptr);
    EXPECT_EQ(Rows(cgram.BlockList()), (QStringList{"CGRAM 00-00: not found", "CGRAM 01-03: 000400",
                                                    "CGRAM 04-0F: not found", "CGRAM 10-1F: 001001",
                                                    "CGRAM 20-FF: not found"}));
    EXPECT_EQ(cgram.FileLabel()->text(),
              QStringLiteral("cgram.bin: 19 of the 256 entries found, in 2 blocks."));
    cgram.BlockList()->setCurrentRow(3);
    cgram.BlockList()->setCurrentRow(1);
    EXPECT_EQ(m_wentTo, (std::vector<std::uint32_t>{kPalette, kDecoy}));
    cgram.BlockList()->setCurrentRow(0);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(m_wentTo.size(), 2u);

    // Not a dump: said so, and the list stays.
    const QString small = m_dir.filePath(QStringLiteral("small.bin"));
    Put(small, Bytes(500, 0));
    EXPECT_FALSE(cgram.LoadDump(small));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], QDir::toNativeSeparators(small) +
                                 QStringLiteral(" is not a CGRAM dump: a dump holds 512 bytes, "
                                                "the 256 color words of the console's color "
                                                "memory; this file holds 500 bytes."));
    EXPECT_FALSE(cgram.LoadDump(m_dir.filePath(QStringLiteral("missing.bin"))));
    EXPECT_EQ(m_messages.size(), 2);
    EXPECT_EQ(cgram.BlockList()->count(), 5);

    // Another image opened: the same dump is looked for in it.
    Bytes moved(0x4000, 0xEA);
    PutWords(moved, 0x0201, m_palette);
    const QString other = m_dir.filePath(QStringLiteral("other.sfc"));
    Put(other, moved);
    ASSERT_EQ(m_doc.Load(other), CRomDocument::LoadResult::Loaded);
    EXPECT_EQ(Rows(cgram.BlockList()).value(1), QStringLiteral("CGRAM 10-1F: 000201"));
    EXPECT_TRUE(cgram.FileLabel()->toolTip().isEmpty());

    // A debugger's long file name is shortened in the middle, so that the window need not
    // grow past the screen for it, and named whole in the tooltip.
    const QString longName =
        QStringLiteral("Super_Game_Adventure_Deluxe_Edition_(USA)_2027-01-03_02-06-01.cgram.bin");
    Put(m_dir.filePath(longName), dump);
    ASSERT_TRUE(cgram.LoadDump(m_dir.filePath(longName)));
    const QString text = cgram.FileLabel()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Super_Game"))) << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(QStringLiteral(".cgram.bin: 16 of the 256 entries found, in 1 block.")))
        << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral(".cgram.bin:")), longName.size() - 10);
    EXPECT_EQ(cgram.FileLabel()->toolTip(), longName);
}

} // namespace
