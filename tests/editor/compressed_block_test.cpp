// Compressed graphics in the editor, on the sample and its lz2 block at 004000: the Graphics
// View's Compression choice, its stream line and its steps through the scan's streams; and
// File, Open Compressed Block: the block's own editor window, its Save into the ROM's
// history, the refusal when it does not fit, the questions on closing and on outside changes.
#include "core/compress/compression.h"
#include "editor/block_document.h"
#include "editor/graphics_view_dlg.h"
#include "editor/open_block_dlg.h"
#include "tests/editor/editor_fixture.h"
#include "tools/sample/sample_image.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <span>

namespace {

using Bytes = std::vector<std::uint8_t>;

const CompressionFormat& Lz2() {
    return *FindCompressionFormat("lz2");
}

class CompressedBlockTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_oldBeep = SetBeepHandler([this](win::UINT) { ++m_beeps; });
        m_sample = MakeSampleImage();
        m_path = WriteFile(QStringLiteral("sample.sfc"),
                           QByteArray(reinterpret_cast<const char*>(m_sample.data()),
                                      static_cast<qsizetype>(m_sample.size())));
        OpenThroughMenu(m_path);
        m_stream = Lz2().decode(m_sample, kSampleCompressedSheet);
        ASSERT_TRUE(m_stream.Ok());
    }

    void TearDown() override {
        CMainDlg::SetOpenBlockRunner(nullptr);
        SetBeepHandler(std::move(m_oldBeep));
        EditorTest::TearDown();
    }

    // The Graphics View on the sample's palette, with a compression choice (by its label).
    CGraphicsViewDlg* View(const char* compression, std::uint32_t address) {
        Dlg().OnCommand(ID_PALETTE_GRAPHICS);
        CGraphicsViewDlg* view = Dlg().GraphicsViewDialog();
        EXPECT_NE(view, nullptr);
        view->PaletteField()->SetValue(0x1400, 6);
        view->AddressField()->SetValue(address, 6);
        view->CompressionCombo()->setCurrentIndex(
            view->CompressionCombo()->findText(QString::fromLatin1(compression)));
        return view;
    }

    Bytes RomBytes(std::uint32_t at, std::size_t count) {
        const std::uint8_t* data = Dlg().Document().Data() + at;
        return Bytes(data, data + count);
    }

    static Bytes BlockBytes(CMainDlg* block) {
        const CRomDocument& doc = block->Document();
        return Bytes(doc.Data(), doc.Data() + doc.Length());
    }

    static CHexField* Field(CMainDlg* window, int id) {
        return GetDlgItemAs<CHexField>(window->Client(), id);
    }

    // The block window at 004000, opened through the menu with the box as it comes.
    CMainDlg* OpenSampleBlock() {
        CMainDlg::SetOpenBlockRunner([](COpenBlockDlg& dlg) {
            dlg.AddressField()->SetValue(kSampleCompressedSheet, 6);
            dlg.FormatCombo()->setCurrentIndex(dlg.FormatCombo()->findText("LZ2"));
            return static_cast<int>(QDialog::Accepted);
        });
        MenuAction(ID_FILE_OPEN_BLOCK)->trigger();
        const std::vector<CMainDlg*> windows = Dlg().BlockWindows();
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? nullptr : windows.front();
    }

    // A word of the hero's shirt tile, typed into the block window's raw color field.
    static void EditBlockWord(CMainDlg* block, std::uint16_t word) {
        Field(block, IDC_ADDRESS)->SetValue(0x0448, 6);
        Retype(Field(block, IDC_RAW_COLOR)->Edit(), QString::number(word, 16));
    }

    Bytes m_sample;
    QString m_path;
    DecodedStream m_stream;
    int m_beeps = 0;
    BeepHandler m_oldBeep;
};

TEST_F(CompressedBlockTest, GraphicsViewShowsTheStreamsOutputInTheImagesColors) {
    CGraphicsViewDlg* view = View("LZ2", kSampleCompressedSheet);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->StreamLabel()->isVisibleTo(view));
    EXPECT_EQ(view->StreamLabel()->text(),
              QStringLiteral("LZ2 stream: %1 bytes -> 2,048 bytes").arg(m_stream.consumed));
    // The tiles are the sheet's art, painted by the palette in the image.
    const QImage picture = view->Canvas()->IndexedPicture();
    ASSERT_EQ(picture.width(), kSampleSheetWidth);
    ASSERT_EQ(picture.height(), kSampleSheetHeight);
    const auto& art = SampleSpriteSheet();
    for (int y = 0; y < kSampleSheetHeight; ++y)
        for (int x = 0; x < kSampleSheetWidth; ++x)
            ASSERT_EQ(picture.pixelIndex(x, y),
                      art[static_cast<std::size_t>(y * kSampleSheetWidth + x)])
                << x << "," << y;
    EXPECT_EQ(picture.color(6) & 0xFFFFFF, Bgr555ToRgb888(SampleSpritePalette()[6]));
    ASSERT_TRUE(view->Stream().has_value());
    EXPECT_EQ(view->Stream()->address, kSampleCompressedSheet);

    // A start that is no stream's: why, and no tiles.
    view->AddressField()->SetValue(kSampleCompressedSheet + 1, 6);
    EXPECT_TRUE(view->StreamLabel()->text().startsWith(
        QStringLiteral("LZ2 stream at 004001 does not decode: the chunk at ")))
        << view->StreamLabel()->text().toStdString();
    EXPECT_EQ(view->Canvas()->TilesInside(), 0);
    EXPECT_FALSE(view->Stream().has_value());

    // None: the image's own bytes again, and the line gone.
    view->AddressField()->SetValue(kSampleSpriteSheet, 6);
    view->CompressionCombo()->setCurrentIndex(0);
    EXPECT_FALSE(view->StreamLabel()->isVisibleTo(view));
    EXPECT_FALSE(view->NextStreamButton()->isEnabled());
    const QImage plain = view->Canvas()->IndexedPicture();
    EXPECT_EQ(plain.pixelIndex(48, 18), 12); // the friend's shirt, from the uncompressed sheet
}

// A palette edit in the editor recolors the stream's tiles at once; new bytes of the stream
// (as a block's save writes them) are decoded again.
TEST_F(CompressedBlockTest, GraphicsViewFollowsThePaletteAndTheStream) {
    CGraphicsViewDlg* view = View("LZ2", kSampleCompressedSheet);
    ASSERT_NE(view, nullptr);
    Dlg().Document().WriteWords(0x1400 + 2 * 6, {0x03E0}, QStringLiteral("Green shirt"));
    EXPECT_EQ(view->Canvas()->IndexedPicture().color(6) & 0xFFFFFF, Bgr555ToRgb888(0x03E0));

    // The sheet with its first row of tiles cleared, compressed over the old stream.
    Bytes tiles = m_stream.bytes;
    std::fill(tiles.begin(), tiles.begin() + 16 * 32, 0);
    Bytes stream;
    std::string error;
    ASSERT_TRUE(Lz2().encode(tiles, stream, error));
    ASSERT_LE(stream.size(), m_stream.consumed);
    Dlg().Document().WriteBytes(kSampleCompressedSheet, stream, QStringLiteral("Stream"));
    const QImage picture = view->Canvas()->IndexedPicture();
    for (int y = 0; y < kSampleSheetHeight; ++y)
        for (int x = 0; x < kSampleSheetWidth; ++x)
            ASSERT_EQ(
                picture.pixelIndex(x, y),
                y < 8 ? 0
                      : SampleSpriteSheet()[static_cast<std::size_t>(y * kSampleSheetWidth + x)])
                << x << "," << y;
    EXPECT_EQ(view->StreamLabel()->text(),
              QStringLiteral("LZ2 stream: %1 bytes -> 2,048 bytes").arg(stream.size()));
}

TEST_F(CompressedBlockTest, NextAndPreviousStreamStepThroughTheScan) {
    std::vector<FoundStream> found;
    ASSERT_TRUE(Lz2().scan(m_sample, kDefaultScanMinimum, found));
    const auto sheet = std::find_if(found.begin(), found.end(), [](const FoundStream& s) {
        return s.address == kSampleCompressedSheet;
    });
    ASSERT_NE(sheet, found.end());
    ASSERT_NE(sheet, found.begin());
    ASSERT_EQ(sheet + 1, found.end()); // the image's last stream

    CGraphicsViewDlg* view = View("LZ2", 0x3000);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->NextStreamButton()->isEnabled());
    QTest::mouseClick(view->NextStreamButton(), Qt::LeftButton);
    EXPECT_EQ(view->AddressField()->Edit()->text(), QStringLiteral("004000"));
    EXPECT_TRUE(view->StreamLabel()->text().startsWith(QStringLiteral("LZ2 stream: ")));
    QTest::mouseClick(view->NextStreamButton(), Qt::LeftButton);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(view->AddressField()->Edit()->text(), QStringLiteral("004000"));
    EXPECT_TRUE(view->StreamLabel()->text().endsWith(
        QStringLiteral("\nNo LZ2 stream after 004000 (%1 streams in the image).")
            .arg(found.size())))
        << view->StreamLabel()->text().toStdString();
    QTest::mouseClick(view->PreviousStreamButton(), Qt::LeftButton);
    EXPECT_EQ(view->AddressField()->GetValue(), (sheet - 1)->address);
    EXPECT_EQ(m_beeps, 1);
}

TEST_F(CompressedBlockTest, OpenCompressedBlockOpensAWindowOfItsOwn) {
    // Prefilled from the stream the Graphics View shows.
    View("HAL", 0x1000)->AddressField()->SetValue(kSampleCompressedSheet, 6);
    Dlg().GraphicsViewDialog()->CompressionCombo()->setCurrentIndex(
        Dlg().GraphicsViewDialog()->CompressionCombo()->findText("LZ2"));
    QString prefilled;
    CMainDlg::SetOpenBlockRunner([&](COpenBlockDlg& dlg) {
        prefilled = dlg.AddressField()->Edit()->text() + " " + dlg.FormatCombo()->currentText();
        return static_cast<int>(QDialog::Accepted);
    });
    ASSERT_TRUE(ShowPopupOf(ID_FILE_OPEN_BLOCK)->isEnabled());
    MenuAction(ID_FILE_OPEN_BLOCK)->trigger();
    EXPECT_EQ(prefilled, QStringLiteral("004000 LZ2"));
    ASSERT_EQ(Dlg().BlockWindows().size(), 1u);
    CMainDlg* block = Dlg().BlockWindows().front();
    EXPECT_EQ(block->windowTitle(), QStringLiteral("sample.sfc @ 004000 (LZ2)[*]"));
    EXPECT_EQ(ShownTitle(block), QStringLiteral("sample.sfc @ 004000 (LZ2)"));
    EXPECT_EQ(BlockBytes(block), m_stream.bytes);
    EXPECT_EQ(Field(block, IDC_ADDRESS)->Edit()->text(), QStringLiteral("000000"));
    EXPECT_TRUE(Field(block, IDC_ADDRESS)->isEnabled());

    // Its commands: the editor's, but no other file, patch or block of its own.
    for (QAction* action : block->MenuBar()->findChildren<QAction*>()) {
        const win::UINT id = GetCommandID(action);
        const bool fileOnly = id == ID_FILE_OPEN || id == ID_FILE_OPEN_BLOCK ||
                              id == ID_EDIT_APPLY_PATCH || id == ID_EDIT_CREATE_PATCH;
        if (id == ID_FILE_SAVE || id == ID_PALETTE_GRAPHICS || id == ID_PALETTE_FIND || fileOnly) {
            EXPECT_EQ(action->isEnabled(), !fileOnly) << id;
        }
    }
    block->OnCommand(ID_PALETTE_GRAPHICS);
    ASSERT_NE(block->GraphicsViewDialog(), nullptr);
    EXPECT_EQ(block->GraphicsViewDialog()->Canvas()->TilesInside(), kSampleSheetTiles);

    // The same block again: the same window.
    EXPECT_EQ(Dlg().OpenBlock(kSampleCompressedSheet, Lz2()), block);
    EXPECT_EQ(Dlg().BlockWindows().size(), 1u);
}

// The program runs the editor modal (DoModal), and a modal window blocks the input of every
// window that is not its own: a block window must be one of the editor's, or on a desktop
// it takes no click or key at all; nor may the modal editor hold back its following the ROM.
TEST_F(CompressedBlockTest, BlockWindowWorksBesideTheModalEditor) {
    Dlg().hide();
    Dlg().setWindowModality(Qt::ApplicationModal);
    Dlg().show();
    ASSERT_EQ(QApplication::activeModalWidget(), &Dlg());
    CMainDlg* block = OpenSampleBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->windowHandle(), nullptr);
    EXPECT_TRUE(block->isWindow());
    EXPECT_TRUE(
        Dlg().windowHandle()->isAncestorOf(block->windowHandle(), QWindow::IncludeTransients));
    // Its own windows are then the editor's too.
    block->OnCommand(ID_PALETTE_GRAPHICS);
    ASSERT_NE(block->GraphicsViewDialog(), nullptr);
    EXPECT_TRUE(Dlg().windowHandle()->isAncestorOf(block->GraphicsViewDialog()->windowHandle(),
                                                   QWindow::IncludeTransients));

    // Saved, then undone in the ROM's window: the block follows at once.
    EditBlockWord(block, 0x7E7E);
    block->OnCommand(ID_FILE_SAVE);
    ASSERT_TRUE(Dlg().IsModified());
    Dlg().OnCommand(ID_EDIT_UNDO);
    QCoreApplication::processEvents();
    EXPECT_EQ(BlockBytes(block), m_stream.bytes);
    EXPECT_FALSE(block->IsModified());

    // A block that does not fit says so over its own window, not over the editor's.
    QWidget* over = nullptr;
    MessageBoxPresenter old = SetMessageBoxPresenter(
        [&](QWidget* parent, const QString&, const QString& text, win::UINT) {
            over = parent;
            m_messages << text;
            return win::kIDOK;
        });
    block->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), block);
    Bytes noise(m_stream.bytes.size());
    std::uint32_t state = 7;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    block->Document().WriteBytes(0, noise, QStringLiteral("Noise"));
    block->OnCommand(ID_FILE_SAVE);
    SetMessageBoxPresenter(std::move(old));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("too many"))) << m_messages[0].toStdString();
    EXPECT_EQ(over, block);
}

// The ROM's bookmarks file holds the ROM's offsets: a block window, whose offsets are its
// output's, neither reads it nor writes it, and its bookmark commands are greyed.
TEST_F(CompressedBlockTest, BlockWindowLeavesTheRomsBookmarksAlone) {
    const QByteArray text = "001400 16 Sprite palette\n";
    const QString file = WriteFile(QStringLiteral("sample.sfc.tintara-bookmarks"), text);
    OpenThroughMenu(m_path);
    ASSERT_EQ(Dlg().Bookmarks().NameAt(0x1400), QStringLiteral("Sprite palette"));
    m_messages.clear();
    CMainDlg* block = OpenSampleBlock();
    ASSERT_NE(block, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(block->Bookmarks().NameAt(0x1400).isEmpty());
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    for (const win::UINT id : {ID_PALETTE_ADD_BOOKMARK, ID_PALETTE_BOOKMARKS,
                               ID_PALETTE_IMPORT_BOOKMARKS, ID_PALETTE_EXPORT_BOOKMARKS}) {
        bool enabled = true;
        for (QAction* action : block->MenuBar()->findChildren<QAction*>()) {
            if (GetCommandID(action) == id) {
                enabled = action->isEnabled();
            }
        }
        EXPECT_FALSE(enabled) << id;
    }
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), text);
}

TEST_F(CompressedBlockTest, OpenRefusesWhatHoldsNoBlock) {
    EXPECT_EQ(Dlg().OpenBlock(kSampleCompressedSheet + 1, Lz2()), nullptr);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(
        QStringLiteral("The LZ2 stream at 004001 does not decode: the chunk at ")))
        << m_messages[0].toStdString();
    // A stream of one byte has no color word.
    Dlg().Document().WriteBytes(0x3000, {0x00, 0x41, 0xFF}, QStringLiteral("Tiny"));
    EXPECT_EQ(Dlg().OpenBlock(0x3000, Lz2()), nullptr);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_EQ(
        m_messages[1],
        QStringLiteral("The LZ2 stream at 003000 holds no color word: it decodes to 1 byte."));
    EXPECT_TRUE(Dlg().BlockWindows().empty());
}

// Save puts the block back, compressed, as one step of the ROM's history; the ROM's undo
// and redo bring the block window (with nothing unsaved) along.
TEST_F(CompressedBlockTest, SaveWritesTheBlockIntoTheRomAsOneUndoStep) {
    CMainDlg* block = OpenSampleBlock();
    ASSERT_NE(block, nullptr);
    EditBlockWord(block, 0x7E7E);
    EXPECT_TRUE(block->IsModified());
    EXPECT_EQ(ShownTitle(block), QStringLiteral("sample.sfc @ 004000 (LZ2)*"));
    EXPECT_FALSE(Dlg().IsModified());
    const Bytes edited = BlockBytes(block);
    ASSERT_NE(edited, m_stream.bytes);

    const Bytes before = RomBytes(0, m_sample.size());
    block->OnCommand(ID_FILE_SAVE);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    Bytes stream;
    std::string error;
    ASSERT_TRUE(Lz2().encode(edited, stream, error));
    ASSERT_LE(stream.size(), m_stream.consumed);
    Bytes expected = before;
    std::copy(stream.begin(), stream.end(), expected.begin() + kSampleCompressedSheet);
    EXPECT_EQ(RomBytes(0, m_sample.size()), expected); // the old stream's tail stays
    EXPECT_FALSE(block->IsModified());
    EXPECT_TRUE(Dlg().IsModified());
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - sample.sfc*"));
    ASSERT_EQ(Dlg().UndoStack().count(), 1);
    EXPECT_EQ(Dlg().UndoStack().text(0), QStringLiteral("Save LZ2 Block at 004000"));

    Dlg().OnCommand(ID_EDIT_UNDO);
    QCoreApplication::processEvents();
    EXPECT_EQ(RomBytes(0, m_sample.size()), before);
    EXPECT_EQ(BlockBytes(block), m_stream.bytes);
    EXPECT_FALSE(block->IsModified());
    Dlg().OnCommand(ID_EDIT_REDO);
    QCoreApplication::processEvents();
    EXPECT_EQ(BlockBytes(block), edited);
    EXPECT_TRUE(m_questions.isEmpty());
}

TEST_F(CompressedBlockTest, SaveThatDoesNotFitChangesNothing) {
    CMainDlg* block = OpenSampleBlock();
    ASSERT_NE(block, nullptr);
    Bytes noise(m_stream.bytes.size());
    std::uint32_t state = 7;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    block->Document().WriteBytes(0, noise, QStringLiteral("Noise"));
    Bytes stream;
    std::string error;
    ASSERT_TRUE(Lz2().encode(noise, stream, error));
    ASSERT_GT(stream.size(), m_stream.consumed);

    block->OnCommand(ID_FILE_SAVE);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], QStringLiteral("Could not write sample.sfc @ 004000 (LZ2): the block "
                                            "needs %1 bytes; the stream at 004000 holds %2, %3 "
                                            "bytes too many.")
                                 .arg(stream.size())
                                 .arg(m_stream.consumed)
                                 .arg(stream.size() - m_stream.consumed));
    EXPECT_EQ(RomBytes(0, m_sample.size()), m_sample);
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_TRUE(block->IsModified());
    EXPECT_TRUE(Field(block, IDC_ADDRESS)->isEnabled());
    EXPECT_EQ(BlockBytes(block), noise);
}

TEST_F(CompressedBlockTest, ClosingWithChangesNotPutBackAsks) {
    CMainDlg* block = OpenSampleBlock();
    ASSERT_NE(block, nullptr);
    EditBlockWord(block, 0x1234);
    m_questionAnswer = QMessageBox::Cancel;
    EXPECT_FALSE(block->close());
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_EQ(m_questions[0],
              QStringLiteral("Save changes to sample.sfc @ 004000 (LZ2) before closing?"));
    EXPECT_TRUE(block->isVisible());

    // The ROM's window asks its blocks first: cancelled there, it stays open too.
    Dlg().reject();
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_TRUE(Dlg().isVisible());
    EXPECT_TRUE(block->isVisible());

    // Saved on the way out: the ROM then has an edit of its own to ask about.
    m_questionAnswer = QMessageBox::Save;
    EXPECT_TRUE(block->close());
    EXPECT_TRUE(Dlg().IsModified());
    EXPECT_TRUE(Dlg().BlockWindows().empty());
}

// The ROM's bytes under an edited block change (another block window, a patch, a reload):
// the block window asks, reloads on Reload, and keeps its version otherwise.
TEST_F(CompressedBlockTest, AnOutsideChangeUnderAnEditedBlockAsks) {
    CMainDlg* block = OpenSampleBlock();
    ASSERT_NE(block, nullptr);
    EditBlockWord(block, 0x1234);
    const Bytes zeros = {0xE7, 0xFF, 0x00, 0xE7, 0xFF, 0x00, 0xFF}; // 2048 zero bytes
    m_questionAnswer = QMessageBox::No;
    Dlg().Document().WriteBytes(kSampleCompressedSheet, zeros, QStringLiteral("Zeros"));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_EQ(m_questions[0], QStringLiteral("sample.sfc @ 004000 (LZ2) has changed in the ROM."));
    EXPECT_TRUE(block->IsModified());
    EXPECT_NE(BlockBytes(block), Bytes(2048, 0));

    // Kept: no question for the next change while the edit stands.
    Dlg().Document().Undo();
    Dlg().Document().Redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_questions.size(), 1);

    // Unedited, a block follows the ROM at once, without a question.
    block->Document().Undo();
    ASSERT_FALSE(block->IsModified());
    const Bytes elevens = {0xE7, 0xFF, 0x11, 0xE7, 0xFF, 0x11, 0xFF};
    Dlg().Document().WriteBytes(kSampleCompressedSheet, elevens, QStringLiteral("Elevens"));
    QCoreApplication::processEvents();
    EXPECT_EQ(BlockBytes(block), Bytes(2048, 0x11));
    EXPECT_EQ(m_questions.size(), 1);

    // Edited again, and Reload chosen: the ROM's bytes replace the edit.
    EditBlockWord(block, 0x1234);
    m_questionAnswer = QMessageBox::Yes;
    Dlg().Document().WriteBytes(kSampleCompressedSheet, zeros, QStringLiteral("Zeros"));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_EQ(BlockBytes(block), Bytes(2048, 0));
    EXPECT_FALSE(block->IsModified());
}

} // namespace
