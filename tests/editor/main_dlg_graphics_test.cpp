// Palette, Graphics View in the editor: the menu item, the window beside the editor on the
// sample's sprites, a click that moves the editor, and a slider drag that recolours live.
#include "editor/graphics_view_dlg.h"
#include "tests/editor/editor_fixture.h"
#include "tools/sample/sample_image.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

class GraphicsEditorTest : public EditorTest {
protected:
    // Shortcuts reach the active window only.
    void ActivateDialog() {
        Dlg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
    }

    // The sample opened, the window opened by its key on the sprites and their palette.
    CGraphicsViewDlg* OpenSampleSprites() {
        const std::vector<std::uint8_t> sample = MakeSampleImage();
        OpenThroughMenu(WriteFile(QStringLiteral("sample.sfc"),
                                  QByteArray(reinterpret_cast<const char*>(sample.data()),
                                             static_cast<qsizetype>(sample.size()))));
        Retype(Address()->Edit(), QStringLiteral("1400"));
        ActivateDialog();
        QTest::keyClick(Address()->Edit(), Qt::Key_T, Qt::ControlModifier);
        CGraphicsViewDlg* view = Dlg().GraphicsViewDialog();
        if (view == nullptr) {
            ADD_FAILURE() << "Ctrl+T opened no window";
            return nullptr;
        }
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->PaletteField()->Edit()->text(), QStringLiteral("001400"));
        Retype(view->AddressField()->Edit(), QStringLiteral("2000"));
        return view;
    }

    // The widget point of pixel (x, y) of the sheet, tile by tile as the sample lays it out.
    static QPoint PixelOf(const CGraphicsViewDlg* view, int x, int y) {
        const int zoom = view->Canvas()->Zoom();
        return QPoint(x * zoom + zoom / 2, y * zoom + zoom / 2);
    }

    // The pointer moved over the canvas. The event goes to the canvas itself: the screen
    // of the offscreen platform is too small for the two windows side by side, and a
    // moved cursor would find the editor's window first.
    static void HoverOver(QWidget* canvas, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }

    static QRgb ShownAt(CGraphicsViewDlg* view, QPoint at) {
        return view->Canvas()->grab().toImage().pixel(at);
    }
};

TEST_F(GraphicsEditorTest, ThePaletteMenuOffersTheWindowWithAnImage) {
    QAction* item = MenuAction(ID_PALETTE_GRAPHICS);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Graphics &View...\tCtrl+T"));
    // Right after Find Palette, the other window of the menu.
    QMenu* palette = nullptr;
    for (QMenu* menu : Dlg().MenuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(item))
            palette = menu;
    ASSERT_NE(palette, nullptr);
    const auto actions = palette->actions();
    const auto at = actions.indexOf(item);
    ASSERT_GT(at, 0);
    EXPECT_EQ(GetCommandID(actions[at - 1]), ID_PALETTE_FIND);

    ForEachImageState([&](bool loaded) {
        EXPECT_EQ(ShowPopupOf(ID_PALETTE_GRAPHICS)->isEnabled(), loaded);
        if (!loaded) {
            ActivateDialog();
            QTest::keyClick(&Dlg(), Qt::Key_T, Qt::ControlModifier);
            EXPECT_TRUE(Dlg().GraphicsViewDialog() == nullptr ||
                        !Dlg().GraphicsViewDialog()->isVisible());
        }
    });
    // Until it is asked for there is no window.
    EXPECT_EQ(Dlg().GraphicsViewDialog(), nullptr);
}

// A click on the hero's red shirt moves the editor to the word of that colour; the red
// slider, dragged, recolours the shirt step by step, and the view's picture is the one
// Save as PNG would write of the edited bytes.
TEST_F(GraphicsEditorTest, AClickMovesTheEditorAndASliderDragRecoloursLive) {
    CGraphicsViewDlg* view = OpenSampleSprites();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // The shirt at (16, 18) of the sheet: colour 6 of the sprite palette.
    const auto& art = SampleSpriteSheet();
    ASSERT_EQ(art[18 * kSampleSheetWidth + 16], 6);
    const QPoint shirt = PixelOf(view, 16, 18);
    HoverOver(view->Canvas(), shirt);
    EXPECT_EQ(view->StatusLabel()->text(),
              QStringLiteral("tile 002440, pixel 0,2: color 6 = 00140C"));
    QTest::mouseClick(view->Canvas(), Qt::LeftButton, {}, shirt);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("00140C"));
    ExpectShowsWordAt(0x140C);

    // The friend's shirt at (48, 18) is colour 12: another word.
    const QPoint friendShirt = PixelOf(view, 48, 18);
    const QRgb friendBefore = ShownAt(view, friendShirt);
    QSlider* red = Slider(IDC_RED_SLIDER);
    const int start = red->value();
    red->setSliderDown(true);
    for (int pos : {start - 4, start - 9, 3}) {
        red->setSliderPosition(pos);
        // No event loop turn between the step and the look.
        const Bgr555 w = ImageWord(0x140C);
        EXPECT_EQ(Bgr555Red(w), pos);
        EXPECT_EQ(ShownAt(view, shirt) & 0xFFFFFF, Bgr555ToRgb888(w)) << "at " << pos;
        EXPECT_EQ(ShownAt(view, friendShirt), friendBefore);
    }
    red->setSliderDown(false);

    // Undo brings the shirt's colour back, through the same change signals.
    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(ShownAt(view, shirt) & 0xFFFFFF, Bgr555ToRgb888(SampleSpritePalette()[6]));

    // From Editor takes the address the editor stands at now.
    QTest::mouseClick(view->FromEditorButton(), Qt::LeftButton);
    EXPECT_EQ(view->PaletteField()->Edit()->text(), QStringLiteral("00140C"));
}

// The window goes with the editor: hidden when the editor's dialog ends; and a new image
// shows at once.
TEST_F(GraphicsEditorTest, TheWindowGoesWithTheEditorAndFollowsANewImage) {
    CGraphicsViewDlg* view = OpenSampleSprites();
    ASSERT_NE(view, nullptr);
    const QPoint shirt = PixelOf(view, 16, 18);
    const QRgb before = ShownAt(view, shirt);
    // Another image: all zero bytes, so every pixel shows colour 0, which is a word 0 black.
    OpenThroughMenu(WriteFile(QStringLiteral("zeros.bin"), QByteArray(0x4000, 0)));
    EXPECT_NE(ShownAt(view, shirt), before);
    EXPECT_EQ(ShownAt(view, shirt) & 0xFFFFFF, 0u);
    EXPECT_TRUE(view->isVisible());
    Dlg().done(0);
    EXPECT_FALSE(view->isVisible());
}

} // namespace
