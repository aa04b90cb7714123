// Takes screenshots of the editor as a person sees it, popups and tips
// included, for a look by eye. Needs a real display (run it under Xvfb):
//   look_shot IMAGE OUTPUT_FOLDER
// It opens IMAGE (loaded.png), searches for red 31, green 0, blue 0 and picks the second
// hit (search.png), shows the longest count (count.png), opens the File and Edit
// menus (file_menu.png, edit_menu.png), asks before closing an edited image
// (question.png), points at the toolbar's Open button until its tip shows (tool_tip.png), opens
// Go to SNES Address by its key (goto.png) and refuses an address there (goto_refused.png),
// opens the Palette menu (palette_menu.png), finds the sample's sprite palette loaded from a
// GIMP palette file in the Find Palette window (find_palette.png, and with the editor and its
// results list: find_palette_results.png), shows Export Palette's dialog (export_palette.png)
// opens the Graphics View on the sample's sprites, clicks the hero's shirt and drags the green
// slider (graphics_view.png, the picture of README), zooms it to 8x (graphics_view_wide.png),
// pages to the image's end with a palette cut there (graphics_view_end.png), shows the sprites
// compressed as lz2 at 004000 (graphics_view_lz2.png) and in a block window of their own,
// edited and saved back (block_window.png), opens Adjust Colors and Gradient over 256 colors
// (adjust_256.png, gradient_256.png), opens the Bookmarks window on the sample's bookmarks
// (bookmarks.png) and Add Bookmark (add_bookmark.png), finds the sprites' palette from a
// pasted screenshot with the preview on (screenshot_empty.png, screenshot_window.png, a
// picture of README) and the blocks of a CGRAM dump (cgram.png), and opens the about box
// (about.png).
#include "app/editor_app.h"
#include "controls/hex_field.h"
#include "controls/hit_list_view.h"
#include "controls/palette_strip.h"
#include "controls/screenshot_canvas.h"
#include "core/compress/compression.h"
#include "core/palette_file.h"
#include "core/tile_format.h"
#include "editor/add_bookmark_dlg.h"
#include "editor/bookmarks_dlg.h"
#include "editor/cgram_dlg.h"
#include "editor/find_palette_dlg.h"
#include "editor/goto_snes_dlg.h"
#include "editor/graphics_view_dlg.h"
#include "editor/main_dlg.h"
#include "editor/recolour_dlg.h"
#include "editor/resource.h"
#include "editor/screenshot_dlg.h"
#include "platform/core_path.h"
#include "platform/dialog_template.h"
#include "platform/toolbar.h"
#include "tools/sample/sample_image.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <string>
#include <utility>

namespace {

QDir g_out;

// The screen, popups included, cut to rect with a margin around it.
bool Shoot(const QString& name, QRect rect) {
    QScreen* screen = QGuiApplication::primaryScreen();
    rect = rect.adjusted(-8, -8, 8, 8).intersected(screen->geometry());
    const QPixmap shot = screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height());
    const bool saved = shot.save(g_out.filePath(name));
    std::fprintf(stderr, "%s: %s\n", qPrintable(name), saved ? "saved" : "FAILED");
    return saved;
}

QRect OnScreen(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// A game's screen as an emulator would save it: a backdrop of the sea palette's blue, the
// sample's sprites from the image as it stands (transparent colour 0 shows the backdrop),
// each component shown as (c << 3) | (c >> 2).
QImage GameScreen(const RomImage& image) {
    QImage screen(256, 224, QImage::Format_RGB32);
    const std::uint32_t backdrop = Bgr555ToRgb888(image.ReadWord(0x1020 + 2 * 3));
    screen.fill(QColor::fromRgb(backdrop));
    std::vector<std::uint8_t> indices(kSampleSheetWidth * kSampleSheetHeight);
    DecodeTileSheet(DefaultTileFormat(), image.Data() + kSampleSpriteSheet, kSampleSheetTiles,
                    kSampleSheetWidth / 8, indices.data(), kSampleSheetWidth);
    for (int y = 0; y < kSampleSheetHeight; ++y) {
        for (int x = 0; x < kSampleSheetWidth; ++x) {
            const std::uint8_t index = indices[static_cast<std::size_t>(y * kSampleSheetWidth + x)];
            if (index != 0) {
                screen.setPixel(64 + x, 120 + y,
                                0xFF000000u | Bgr555ToRgb888(image.ReadWord(0x1400 + 2 * index)));
            }
        }
    }
    return screen;
}

// The sample's sprites found from a screenshot pasted into the Screenshot window: the hero
// dragged round, Find, the first candidate chosen, Preview on, and the hero's hair recoloured
// in the editor (screenshot_window.png, the picture of README; before the paste
// screenshot_empty.png); then a CGRAM dump made of
// the sprite palette and the fire palette (cgram.png).
bool LookAtScreenshotWindow(CMainDlg& dlg) {
    QWidget* client = dlg.Client();
    QGuiApplication::clipboard()->setImage(GameScreen(dlg.Image()));
    dlg.OnCommand(ID_PALETTE_SCREENSHOT);
    CScreenshotDlg* window = dlg.ScreenshotDialog();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "screenshot_window.png: no window\n");
        return false;
    }
    QTest::qWait(300);
    bool ok = Shoot(QStringLiteral("screenshot_empty.png"), window->frameGeometry());
    QTest::keyClick(window->Canvas(), Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(200);
    window->ZoomCombo()->setCurrentIndex(1); // 2x
    const int zoom = window->Canvas()->Zoom();
    const QPoint from((64 + 2) * zoom, (120 + 1) * zoom);
    const QPoint to((64 + 29) * zoom, (120 + 30) * zoom);
    QTest::mousePress(window->Canvas(), Qt::LeftButton, Qt::NoModifier, from);
    for (int k = 1; k <= 8; ++k) {
        QTest::mouseMove(window->Canvas(), from + (to - from) * k / 8);
    }
    QTest::mouseRelease(window->Canvas(), Qt::LeftButton, Qt::NoModifier, to);
    QTest::mouseClick(window->FindButton(), Qt::LeftButton);
    QTest::qWait(100);
    window->CandidateList()->setCurrentRow(0);
    window->PreviewCheck()->setChecked(true);
    QTest::qWait(100);
    // The hair (colour 5) a dark purple, typed into the editor's raw color field.
    GetDlgItemAs<CHexField>(client, IDC_ADDRESS)->SetValue(0x1400 + 2 * 5, 6);
    QLineEdit* raw = GetDlgItemAs<CHexField>(client, IDC_RAW_COLOR)->Edit();
    raw->selectAll();
    QTest::keyClicks(raw, QStringLiteral("4C4C"));
    QTest::qWait(200);
    // Point at the hair: the line under the picture names its word.
    const QPoint hair((64 + 12) * zoom + 1, (120 + 4) * zoom + 1);
    QTest::mouseMove(window->Canvas(), hair - QPoint(zoom, 0));
    QTest::mouseMove(window->Canvas(), hair);
    window->ScrollArea()->ensureVisible(to.x(), to.y());
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("screenshot_window.png"),
               dlg.frameGeometry().united(window->frameGeometry())) &&
         ok;
    window->hide();

    // The console's color memory with the sprite palette at 80-8F and the fire palette's
    // colours 1-15 at 01-0F, the rest black.
    QTemporaryDir dir;
    QFile dump(dir.filePath(QStringLiteral("cgram.bin")));
    std::vector<std::uint8_t> bytes(512, 0);
    for (int k = 0; k < 16; ++k) {
        const Bgr555 sprite = dlg.Image().ReadWord(0x1400 + 2 * static_cast<std::uint32_t>(k));
        bytes[2 * (0x80 + k)] = static_cast<std::uint8_t>(sprite & 0xFF);
        bytes[2 * (0x80 + k) + 1] = static_cast<std::uint8_t>(sprite >> 8);
        if (k > 0) {
            const Bgr555 fire = dlg.Image().ReadWord(0x1000 + 2 * static_cast<std::uint32_t>(k));
            bytes[2 * k] = static_cast<std::uint8_t>(fire & 0xFF);
            bytes[2 * k + 1] = static_cast<std::uint8_t>(fire >> 8);
        }
    }
    if (!dump.open(QIODevice::WriteOnly) ||
        dump.write(reinterpret_cast<const char*>(bytes.data()), 512) != 512) {
        std::fprintf(stderr, "cgram.png: no dump\n");
        return false;
    }
    dump.close();
    const auto oldChooser = CCgramDlg::SetOpenChooser([&](QWidget*) { return dump.fileName(); });
    dlg.OnCommand(ID_PALETTE_CGRAM);
    CCgramDlg::SetOpenChooser(oldChooser);
    CCgramDlg* cgram = dlg.CgramDialog();
    if (cgram == nullptr || !QTest::qWaitForWindowExposed(cgram)) {
        std::fprintf(stderr, "cgram.png: no window\n");
        return false;
    }
    cgram->BlockList()->setCurrentRow(1);
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("cgram.png"), dlg.frameGeometry().united(cgram->frameGeometry())) &&
         ok;
    cgram->hide();
    dlg.activateWindow();
    QTest::qWait(200);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IMAGE OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    InitAppResources();
    g_out = QDir(QString::fromLocal8Bit(argv[2]));

    CMainDlg dlg;
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) {
        return 1;
    }
    dlg.activateWindow();
    (void)QTest::qWaitForWindowActive(&dlg);
    dlg.LoadFile(QString::fromLocal8Bit(argv[1]));
    if (!dlg.Image().IsLoaded()) {
        return 1;
    }
    QWidget* client = dlg.Client();
    // Just after the load, before anything else takes the focus.
    QTest::qWait(300);
    bool ok = Shoot(QStringLiteral("loaded.png"), dlg.frameGeometry());
    if (GetDlgItemAs<QAbstractButton>(client, IDC_SEARCH_TOGGLE)->text().startsWith(u'S')) {
        QTest::mouseClick(GetDlgItem(client, IDC_SEARCH_TOGGLE), Qt::LeftButton);
    }
    QTest::keyClicks(GetDlgItemAs<QLineEdit>(client, IDC_SEARCH_RED), QStringLiteral("31"));
    QTest::keyClicks(GetDlgItemAs<QLineEdit>(client, IDC_SEARCH_GREEN), QStringLiteral("0"));
    QTest::keyClicks(GetDlgItemAs<QLineEdit>(client, IDC_SEARCH_BLUE), QStringLiteral("0"));
    QTest::mouseClick(GetDlgItem(client, IDC_FIND_MATCHES), Qt::LeftButton);
    auto* list = GetDlgItemAs<CHitListView>(client, IDC_RESULTS_LIST);
    if (list->GetCount() > 1) {
        const QRect row = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    }
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("search.png"), dlg.frameGeometry()) && ok;

    // The longest count a 32-bit image can give, in the count's own place.
    auto* count = GetDlgItemAs<QLabel>(client, IDC_MATCH_COUNT);
    const QString found = count->text();
    count->setText(QStringLiteral("4294967295 matches"));
    QTest::qWait(100);
    ok = Shoot(QStringLiteral("count.png"), QRect(client->mapToGlobal(QPoint(0, count->y() - 20)),
                                                  QSize(client->width(), 60))) &&
         ok;
    count->setText(found);

    // The File menu, opened by a click on the bar.
    QMenuBar* bar = dlg.MenuBar();
    QAction* file = bar->actions().value(0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center());
    QTest::qWait(400);
    if (QMenu* menu = file->menu(); menu != nullptr && menu->isVisible()) {
        ok = Shoot(
            QStringLiteral("file_menu.png"),
            OnScreen(&dlg)
                .united(menu->geometry())
                .intersected(QRect(dlg.pos(), QSize(dlg.width(), menu->geometry().bottom()))));
        menu->hide();
    } else {
        std::fprintf(stderr, "file_menu.png: the menu did not open\n");
        ok = false;
    }
    QTest::qWait(200);

    // The Edit menu after an edit, so Undo is offered.
    GetDlgItemAs<QLineEdit>(client, IDC_RED_EDIT)->setFocus();
    GetDlgItemAs<QLineEdit>(client, IDC_RED_EDIT)->selectAll();
    QTest::keyClicks(GetDlgItemAs<QLineEdit>(client, IDC_RED_EDIT), QStringLiteral("9"));
    QAction* edit = bar->actions().value(1);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(edit).center());
    QTest::qWait(400);
    if (QMenu* menu = edit->menu(); menu != nullptr && menu->isVisible()) {
        ok = Shoot(QStringLiteral("edit_menu.png"), OnScreen(&dlg).united(menu->geometry())) && ok;
        menu->hide();
    } else {
        std::fprintf(stderr, "edit_menu.png: the menu did not open\n");
        ok = false;
    }
    QTest::qWait(200);

    // The question the close box asks about that edit; answered Cancel.
    QTimer::singleShot(600, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            std::fprintf(stderr, "question.png: no question\n");
            ok = false;
            return;
        }
        ok = Shoot(QStringLiteral("question.png"),
                   box->frameGeometry().united(dlg.frameGeometry())) &&
             ok;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    dlg.close();
    QTest::qWait(200);
    if (!dlg.isVisible()) {
        std::fprintf(stderr, "question.png: Cancel closed the window\n");
        return 1;
    }
    dlg.OnCommand(ID_EDIT_UNDO);

    // The tip: the pointer rests on the Open button.
    QWidget* open = dlg.ToolBar()->ButtonFor(ID_FILE_OPEN);
    const QPoint over = open->mapToGlobal(open->rect().center());
    QCursor::setPos(over);
    QTest::mouseMove(open, open->rect().center());
    for (int i = 0; i < 30 && !QToolTip::isVisible(); ++i) {
        QTest::qWait(100);
    }
    QTest::qWait(200);
    ok = Shoot(QStringLiteral("tool_tip.png"), QRect(dlg.pos(), QSize(dlg.width(), 90))) && ok;
    QToolTip::hideText();

    // The strip's tip: the pointer rests on the current swatch.
    QWidget* strip = GetDlgItem(client, IDC_PALETTE_STRIP);
    const QPoint swatch = static_cast<CPaletteStrip*>(strip)->GetSwatchRect(8).center();
    QCursor::setPos(strip->mapToGlobal(swatch));
    QTest::mouseMove(strip, swatch);
    for (int i = 0; i < 30 && !QToolTip::isVisible(); ++i) {
        QTest::qWait(100);
    }
    QTest::qWait(200);
    ok = Shoot(QStringLiteral("strip_tip.png"), QRect(dlg.pos(), QSize(dlg.width(), 200))) && ok;
    QToolTip::hideText();
    QCursor::setPos(dlg.mapToGlobal(QPoint(dlg.width() / 2, dlg.height() - 10)));
    QTest::qWait(500);

    // Go to SNES Address by its key; an address that reaches no ROM is refused, then one that
    // does is taken.
    QTimer::singleShot(600, [&] {
        auto* box = qobject_cast<CGotoSnesDlg*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            std::fprintf(stderr, "goto.png: no box\n");
            ok = false;
            return;
        }
        ok = Shoot(QStringLiteral("goto.png"), box->frameGeometry()) && ok;
        QTimer::singleShot(600, [&] {
            QWidget* message = QApplication::activeModalWidget();
            if (message == nullptr || message == box) {
                std::fprintf(stderr, "goto_refused.png: no message\n");
                ok = false;
                return;
            }
            ok = Shoot(QStringLiteral("goto_refused.png"),
                       message->frameGeometry().united(box->frameGeometry())) &&
                 ok;
            QTest::keyClick(message, Qt::Key_Escape);
        });
        QTest::keyClicks(box->AddressEdit(), QStringLiteral("80:1802"));
        QTest::keyClick(box->AddressEdit(), Qt::Key_Return);
        QTest::keyClicks(box->AddressEdit(), QStringLiteral("80:9400"));
        QTest::keyClick(box->AddressEdit(), Qt::Key_Return);
    });
    // The tips took the pointer; the key goes to the window that has the focus.
    dlg.activateWindow();
    (void)QTest::qWaitForWindowActive(&dlg);
    QTest::keyClick(&dlg, Qt::Key_G, Qt::ControlModifier);
    if (const auto* address = GetDlgItemAs<CHexField>(client, IDC_ADDRESS);
        address->GetValue() != 0x1400) {
        std::fprintf(stderr, "goto: the address field holds %X, not 1400\n", address->GetValue());
        ok = false;
    }

    // The Palette menu, opened by a click on the bar.
    QAction* palette = bar->actions().value(3);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(palette).center());
    QTest::qWait(400);
    if (QMenu* menu = palette->menu(); menu != nullptr && menu->isVisible()) {
        ok = Shoot(QStringLiteral("palette_menu.png"), OnScreen(&dlg).united(menu->geometry())) &&
             ok;
        menu->hide();
    } else {
        std::fprintf(stderr, "palette_menu.png: the menu did not open\n");
        ok = false;
    }
    QTest::qWait(200);

    // Find Palette with the sample's sprite palette, as a GIMP palette file holds it; the
    // hit picked in the editor's list.
    // The editor at the screen's left, so that the window finds room at its right.
    dlg.move(0, dlg.y());
    QTest::qWait(200);
    QTemporaryDir temp;
    const QString gpl = temp.filePath(QStringLiteral("sprite.gpl"));
    std::string error;
    dlg.OnCommand(ID_PALETTE_FIND);
    CFindPaletteDlg* find = dlg.FindPaletteDialog();
    if (find == nullptr ||
        !WritePaletteFile(CorePath(gpl), PaletteFormat::Gimp, SampleSpritePalette(), error) ||
        !find->LoadFile(gpl)) {
        std::fprintf(stderr, "find_palette.png: no window or no file %s\n", error.c_str());
        return 1;
    }
    (void)QTest::qWaitForWindowExposed(find);
    QTest::mouseClick(find->FindButton(), Qt::LeftButton);
    QTest::qWait(300);
    if (list->GetCount() > 0) {
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    } else {
        std::fprintf(stderr, "find_palette_results.png: nothing found\n");
        ok = false;
    }
    find->activateWindow();
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("find_palette.png"), find->frameGeometry()) && ok;
    ok = Shoot(QStringLiteral("find_palette_results.png"),
               dlg.frameGeometry().united(find->frameGeometry())) &&
         ok;
    find->hide();
    dlg.activateWindow();
    QTest::qWait(200);

    // Export Palette's own dialog, at the address the hit moved to.
    dlg.OnCommand(ID_PALETTE_EXPORT);
    QTest::qWait(400);
    if (auto* exporter = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ok = Shoot(QStringLiteral("export_palette.png"),
                   exporter->frameGeometry().united(dlg.frameGeometry())) &&
             ok;
        exporter->reject();
    } else {
        std::fprintf(stderr, "export_palette.png: no dialog\n");
        ok = false;
    }
    QTest::qWait(200);

    // The Graphics View on the sample's sprites with their palette; a click on the hero's
    // shirt (colour 6) moves the editor there, and the green slider turns it orange live.
    GetDlgItemAs<CHexField>(client, IDC_ADDRESS)->SetValue(0x1400, 6);
    dlg.OnCommand(ID_PALETTE_GRAPHICS);
    CGraphicsViewDlg* view = dlg.GraphicsViewDialog();
    if (view == nullptr || !QTest::qWaitForWindowExposed(view)) {
        std::fprintf(stderr, "graphics_view.png: no window\n");
        return 1;
    }
    view->AddressField()->SetValue(0x2000, 6);
    view->ZoomCombo()->setCurrentIndex(2); // 3x
    QTest::qWait(100);
    // Five rows of tiles: the sheet's four and a little of what follows.
    const int zoom = view->Canvas()->Zoom();
    view->resize(view->sizeHint().width(),
                 view->height() + 5 * 8 * zoom - view->Canvas()->height());
    QTest::qWait(300);
    const QPoint shirt(16 * zoom + zoom / 2, 18 * zoom + zoom / 2);
    QTest::mouseMove(view->Canvas(), shirt - QPoint(zoom, zoom));
    QTest::mouseMove(view->Canvas(), shirt);
    QTest::mouseClick(view->Canvas(), Qt::LeftButton, Qt::NoModifier, shirt);
    QTest::qWait(200);
    auto* green = GetDlgItemAs<QSlider>(client, IDC_GREEN_SLIDER);
    green->setSliderDown(true);
    for (int pos = green->value(); pos <= 20; pos += 3) {
        green->setSliderPosition(pos);
        QTest::qWait(30);
    }
    green->setSliderDown(false);
    QTest::mouseMove(view->Canvas(), shirt + QPoint(1, 0));
    QTest::mouseMove(view->Canvas(), shirt);
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("graphics_view.png"),
               dlg.frameGeometry().united(view->frameGeometry())) &&
         ok;

    // Sixteen columns at 8x are wider than the window: it keeps its size and place, and the
    // tiles scroll across (graphics_view_wide.png).
    const QRect placed = view->frameGeometry();
    view->ZoomCombo()->setCurrentIndex(7); // 8x
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("graphics_view_wide.png"),
               dlg.frameGeometry().united(view->frameGeometry())) &&
         ok;
    if (view->frameGeometry() != placed) {
        std::fprintf(stderr, "graphics_view_wide.png: the window moved or grew\n");
    }

    // At the image's end, paged there, with a palette whose last colors lie past it: the
    // line under the tiles says both (graphics_view_end.png).
    view->ZoomCombo()->setCurrentIndex(1); // 2x
    view->PaletteField()->SetValue(dlg.Image().Length() - 16, 6);
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(view->AddressField()->Edit(), Qt::Key_PageDown);
    }
    QTest::qWait(200);
    for (int y = 0; y < view->Canvas()->height(); ++y) {
        const auto hit = view->Canvas()->HitAt(QPoint(view->Canvas()->width() / 2, y));
        if (hit && !hit->inside) {
            QTest::mouseMove(view->Canvas(), QPoint(view->Canvas()->width() / 2, y));
            break;
        }
    }
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("graphics_view_end.png"), view->frameGeometry()) && ok;

    // The sprites once more, as the lz2 stream at 004000 decodes them (graphics_view_lz2.png,
    // a picture of README).
    view->ZoomCombo()->setCurrentIndex(2); // 3x
    view->PaletteField()->SetValue(0x1400, 6);
    view->AddressField()->SetValue(0x4000, 6);
    view->CompressionCombo()->setCurrentIndex(view->CompressionCombo()->findText("LZ2"));
    QTest::mouseMove(view->Canvas(), shirt);
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("graphics_view_lz2.png"),
               dlg.frameGeometry().united(view->frameGeometry())) &&
         ok;

    // The same block opened in an editor window of its own (File, Open Compressed Block),
    // a word of the hero's shirt tile changed there and saved: the stream goes back into the
    // image, the Graphics View shows the new tiles, and the editor's title its unsaved edit
    // (block_window.png, a picture of README).
    CMainDlg* block = dlg.OpenBlock(0x4000, *FindCompressionFormat("lz2"));
    if (block == nullptr || !QTest::qWaitForWindowExposed(block)) {
        std::fprintf(stderr, "block_window.png: no window\n");
        return 1;
    }
    // The editor, the block's window at its right and the Graphics View under the editor.
    // (Where they are placed: without a window manager their geometry follows late.)
    dlg.move(0, 0);
    QTest::qWait(100);
    const QRect editorAt(QPoint(0, 0), dlg.size());
    const QRect blockAt(editorAt.topRight() + QPoint(9, 0), block->size());
    const QRect viewAt(editorAt.bottomLeft() + QPoint(0, 9), view->size());
    block->move(blockAt.topLeft());
    view->move(viewAt.topLeft());
    GetDlgItemAs<CHexField>(block->Client(), IDC_ADDRESS)->SetValue(0x0448, 6);
    GetDlgItemAs<CHexField>(block->Client(), IDC_RAW_COLOR)->SetValue(0x7E7E, 4);
    QTest::qWait(200);
    block->OnCommand(ID_FILE_SAVE);
    QTest::qWait(400);
    ok = Shoot(QStringLiteral("block_window.png"), editorAt.united(blockAt).united(viewAt)) && ok;
    block->close();
    dlg.Document().Undo();
    view->CompressionCombo()->setCurrentIndex(0);
    view->hide();
    dlg.activateWindow();
    QTest::qWait(200);

    ok = LookAtScreenshotWindow(dlg) && ok;

    // Adjust Colors and Gradient over 256 colors stay on the screen (adjust_256.png,
    // gradient_256.png); each is cancelled.
    for (const auto& [command, name] : {std::pair{ID_PALETTE_ADJUST, "adjust_256.png"},
                                        std::pair{ID_PALETTE_GRADIENT, "gradient_256.png"}}) {
        GetDlgItemAs<CHexField>(client, IDC_ADDRESS)->SetValue(0x1000, 6);
        dlg.OnCommand(command);
        QTest::qWait(300);
        auto* box = qobject_cast<CRecolourDlg*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            std::fprintf(stderr, "%s: no dialog\n", name);
            ok = false;
            continue;
        }
        box->CountSpin()->setValue(CRecolourDlg::kMaxCount);
        QTest::qWait(400);
        const QRect screenRoom = box->screen()->availableGeometry();
        if (!screenRoom.contains(box->frameGeometry())) {
            std::fprintf(stderr, "%s: the dialog reaches past the screen\n", name);
        }
        ok = Shoot(QString::fromLatin1(name), box->frameGeometry()) && ok;
        box->reject();
        QTest::qWait(200);
    }

    // The Bookmarks window on the sample's bookmarks, the sprite palette current, and Add
    // Bookmark at the hero's shirt, cancelled.
    dlg.OnCommand(ID_PALETTE_BOOKMARKS);
    CBookmarksDlg* marks = dlg.BookmarksDialog();
    if (marks == nullptr || !QTest::qWaitForWindowExposed(marks)) {
        std::fprintf(stderr, "bookmarks.png: no window\n");
        return 1;
    }
    marks->SelectAddress(0x1400);
    QTest::qWait(300);
    ok = Shoot(QStringLiteral("bookmarks.png"),
               dlg.frameGeometry().united(marks->frameGeometry())) &&
         ok;
    GetDlgItemAs<CHexField>(client, IDC_ADDRESS)->SetValue(0x140E, 6);
    QTimer::singleShot(600, [&] {
        auto* add = qobject_cast<CAddBookmarkDlg*>(QApplication::activeModalWidget());
        if (add == nullptr) {
            std::fprintf(stderr, "add_bookmark.png: no dialog\n");
            ok = false;
            return;
        }
        ok = Shoot(QStringLiteral("add_bookmark.png"),
                   add->frameGeometry().united(dlg.frameGeometry())) &&
             ok;
        add->reject();
    });
    dlg.OnCommand(ID_PALETTE_ADD_BOOKMARK);
    marks->hide();
    dlg.activateWindow();
    QTest::qWait(200);

    // The about box through the Help menu's command, as the user runs it.
    QTimer::singleShot(600, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            std::fprintf(stderr, "about.png: no about box\n");
            ok = false;
            return;
        }
        ok = Shoot(QStringLiteral("about.png"), box->frameGeometry().united(dlg.frameGeometry())) &&
             ok;
        box->close();
    });
    dlg.OnCommand(ID_HELP_ABOUT);
    return ok ? 0 : 1;
}
