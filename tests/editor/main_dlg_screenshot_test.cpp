// Palette, Screenshot... and Find Palettes in CGRAM Dump... in the editor: the menu items, the
// sample's sprites found from a screenshot of them, the editor (and an open Graphics View)
// moved to the palette chosen, and the preview following the editor's own edits.
#include "controls/screenshot_canvas.h"
#include "core/tile_format.h"
#include "editor/bookmarks_document.h"
#include "editor/cgram_dlg.h"
#include "editor/graphics_view_dlg.h"
#include "editor/screenshot_dlg.h"
#include "tests/editor/editor_fixture.h"
#include "tools/sample/sample_image.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

namespace {

class ScreenshotEditorTest : public EditorTest {
protected:
    void TearDown() override {
        CCgramDlg::SetOpenChooser(nullptr);
        EditorTest::TearDown();
    }

    void OpenSample() {
        const std::vector<std::uint8_t> sample = MakeSampleImage();
        OpenThroughMenu(WriteFile(QStringLiteral("sample.sfc"),
                                  QByteArray(reinterpret_cast<const char*>(sample.data()),
                                             static_cast<qsizetype>(sample.size()))));
    }

    // The sample's sprite sheet as the console shows it, from the image as it stands.
    QImage Sprites() {
        const RomImage& image = Dlg().Image();
        std::vector<std::uint8_t> indices(kSampleSheetWidth * kSampleSheetHeight);
        DecodeTileSheet(DefaultTileFormat(), image.Data() + kSampleSpriteSheet, kSampleSheetTiles,
                        kSampleSheetWidth / 8, indices.data(), kSampleSheetWidth);
        QImage sheet(kSampleSheetWidth, kSampleSheetHeight, QImage::Format_RGB32);
        for (int y = 0; y < kSampleSheetHeight; ++y) {
            for (int x = 0; x < kSampleSheetWidth; ++x) {
                const std::uint8_t i = indices[static_cast<std::size_t>(y * kSampleSheetWidth + x)];
                sheet.setPixel(x, y, 0xFF000000u | Bgr555ToRgb888(image.ReadWord(0x1400 + 2 * i)));
            }
        }
        return sheet;
    }
};

TEST_F(ScreenshotEditorTest, ThePaletteMenuOffersBothWindowsWithAnImage) {
    QAction* shot = MenuAction(ID_PALETTE_SCREENSHOT);
    QAction* cgram = MenuAction(ID_PALETTE_CGRAM);
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(cgram, nullptr);
    EXPECT_EQ(shot->text(), QStringLiteral("&Screenshot..."));
    EXPECT_EQ(cgram->text(), QStringLiteral("Find Palettes in &CGRAM Dump..."));
    ForEachImageState([&](bool loaded) {
        EXPECT_EQ(ShowPopupOf(ID_PALETTE_SCREENSHOT)->isEnabled(), loaded);
        EXPECT_EQ(ShowPopupOf(ID_PALETTE_CGRAM)->isEnabled(), loaded);
        if (!loaded) {
            // Run anyway, as a key would: nothing opens without an image.
            Dlg().OnCommand(ID_PALETTE_SCREENSHOT);
            EXPECT_EQ(Dlg().ScreenshotDialog(), nullptr);
        }
    });
}

// The screenshot of the sample's sprites finds their palette at 001400; choosing it moves the
// editor and the open Graphics View's palette there, and the editor's own edits show in the
// preview as they are typed.
TEST_F(ScreenshotEditorTest, TheSpritesPaletteFoundMovesTheEditorAndThePreviewFollows) {
    OpenSample();
    Retype(Address()->Edit(), QStringLiteral("1000"));
    Dlg().OnCommand(ID_PALETTE_GRAPHICS);
    CGraphicsViewDlg* view = Dlg().GraphicsViewDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->PaletteField()->Edit()->text(), QStringLiteral("001000"));
    MenuAction(ID_PALETTE_SCREENSHOT)->trigger();
    CScreenshotDlg* window = Dlg().ScreenshotDialog();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QImage sprites = Sprites();
    ASSERT_TRUE(window->SetScreenshot(sprites, QStringLiteral("sprites.png")));
    QTest::mouseClick(window->FindButton(), Qt::LeftButton);
    ASSERT_GT(window->CandidateList()->count(), 0);
    // Every colour but the one no sprite uses (15 of the 16).
    EXPECT_EQ(window->CandidateList()->item(0)->text(), QStringLiteral("001400: 15 of 15"));
    window->CandidateList()->setCurrentRow(0);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("001400"));
    EXPECT_EQ(view->PaletteField()->Edit()->text(), QStringLiteral("001400"));

    // A bookmark names the candidate, and a new name shows at once.
    ASSERT_TRUE(Dlg().Bookmarks().Put(Bookmark{0x1400, 16, "Sprite palette", ""},
                                      QStringLiteral("Add Bookmark")));
    EXPECT_EQ(window->CandidateList()->item(0)->text(),
              QStringLiteral("001400: 15 of 15 Sprite palette"));
    ASSERT_TRUE(Dlg().Bookmarks().Put(Bookmark{0x1400, 16, "Sprites", ""},
                                      QStringLiteral("Rename Bookmark")));
    EXPECT_EQ(window->CandidateList()->item(0)->text(), QStringLiteral("001400: 15 of 15 Sprites"));

    // The hero's hair (colour 5) retyped in the editor shows in the preview at once.
    window->PreviewCheck()->setChecked(true);
    Retype(Address()->Edit(), QStringLiteral("140A"));
    Retype(RawColor()->Edit(), QStringLiteral("4C4C"));
    ASSERT_EQ(ImageWord(0x140A), 0x4C4C);
    EXPECT_EQ(window->Canvas()->Picture(), Sprites());
    EXPECT_GT(window->PreviewCounted().changed, 0u);
    // Undo in the editor takes it back.
    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(window->Canvas()->Picture(), sprites);

    // A second open brings the same window back.
    window->hide();
    MenuAction(ID_PALETTE_SCREENSHOT)->trigger();
    EXPECT_EQ(Dlg().ScreenshotDialog(), window);
    EXPECT_TRUE(window->isVisible());
}

// Find Palettes in CGRAM Dump asks for the dump at once, lists its blocks, and choosing one
// moves the editor; the next time it only comes back.
TEST_F(ScreenshotEditorTest, ACgramDumpIsAskedForAndItsBlocksMoveTheEditor) {
    OpenSample();
    QByteArray dump(512, '\0');
    for (int k = 0; k < 16; ++k) {
        const std::uint16_t w = ImageWord(0x1400 + 2 * static_cast<std::uint32_t>(k));
        dump[2 * (0x40 + k)] = static_cast<char>(w & 0xFF);
        dump[2 * (0x40 + k) + 1] = static_cast<char>(w >> 8);
    }
    const QString path = WriteFile(QStringLiteral("cgram.bin"), dump);
    int asked = 0;
    CCgramDlg::SetOpenChooser([&](QWidget*) {
        ++asked;
        return path;
    });
    MenuAction(ID_PALETTE_CGRAM)->trigger();
    CCgramDlg* cgram = Dlg().CgramDialog();
    ASSERT_NE(cgram, nullptr);
    EXPECT_EQ(asked, 1);
    int sprite = -1;
    for (int i = 0; i < cgram->BlockList()->count(); ++i) {
        if (cgram->BlockList()->item(i)->text() == QStringLiteral("CGRAM 40-4F: 001400")) {
            sprite = i;
        }
    }
    ASSERT_GE(sprite, 0);
    cgram->BlockList()->setCurrentRow(sprite);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("001400"));
    // A bookmark names the block found.
    ASSERT_TRUE(Dlg().Bookmarks().Put(Bookmark{0x1400, 16, "Sprite palette", ""},
                                      QStringLiteral("Add Bookmark")));
    EXPECT_EQ(cgram->BlockList()->item(sprite)->text(),
              QStringLiteral("CGRAM 40-4F: 001400 Sprite palette"));
    MenuAction(ID_PALETTE_CGRAM)->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Dlg().CgramDialog(), cgram);
}

} // namespace
