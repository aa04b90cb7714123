// Bookmarks in the editor through the real widgets: Add Bookmark and its key, the Bookmarks
// window (its columns, live colors, Enter and double clicks, renaming, deleting, filtering,
// sorting and undo), the names in the results list and the Graphics View, the file beside the
// ROM (told problems, another CRC-32, outside changes, the user's data folder where the ROM's
// folder cannot be written), Import and Export, and the bookmarks that go with a patch.
#include "core/bookmarks/bookmark_file.h"
#include "core/bookmarks/bookmark_place.h"
#include "core/bps_patch.h"
#include "core/crc32.h"
#include "editor/add_bookmark_dlg.h"
#include "editor/bookmarks_dlg.h"
#include "editor/bookmarks_io.h"
#include "editor/bookmarks_model.h"
#include "editor/find_palette_dlg.h"
#include "editor/graphics_view_dlg.h"
#include "editor/patch_io.h"
#include "platform/core_path.h"
#include "tests/editor/editor_fixture.h"
#include "tests/system/test_system.h"
#include "tools/sample/sample_bookmarks.h"
#include "tools/sample/sample_image.h"

#include "controls/hit_list_view.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Failures show texts as text; found through the argument's namespace.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kWaitMs = 5000;

QString CrcOf(const QByteArray& bytes) {
    return QStringLiteral("%1")
        .arg(BookmarksRomCrc(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())),
             8, 16, QLatin1Char('0'))
        .toUpper();
}

QByteArray Sample() {
    const std::vector<std::uint8_t> image = MakeSampleImage();
    return QByteArray(reinterpret_cast<const char*>(image.data()),
                      static_cast<qsizetype>(image.size()));
}

class BookmarksTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(m_data.isValid());
        // The user's data folder of the test's own.
        m_oldData = qgetenv("XDG_DATA_HOME");
        SetEnvironment("XDG_DATA_HOME", m_data.path().toStdString());
        SetQuestionPresenter([this](QWidget*, const QString&, const CQuestion& q) {
            m_questions << q.text;
            return m_answers.isEmpty() ? m_questionAnswer : m_answers.takeFirst();
        });
        m_oldRunner = CAddBookmarkDlg::SetRunner([this](CAddBookmarkDlg& dlg) {
            ++m_dialogs;
            if (m_onDialog) {
                m_onDialog(dlg);
            }
            return dlg.result();
        });
        m_oldBeep = SetBeepHandler([this](win::UINT) { ++m_beeps; });
        m_oldOpen =
            SetBookmarksOpenChooser([this](QWidget*, const QString&, const QStringList&,
                                           const QString&, QString*) { return m_openPath; });
        m_oldSave = SetBookmarksSaveChooser(
            [this](QWidget*, const QString&, const QStringList&, const QString& start, QString*) {
                m_saveStart = start;
                return m_savePath;
            });
    }

    void TearDown() override {
        EditorTest::TearDown();
        SetBookmarksSaveChooser(std::move(m_oldSave));
        SetBookmarksOpenChooser(std::move(m_oldOpen));
        SetBeepHandler(std::move(m_oldBeep));
        CAddBookmarkDlg::SetRunner(std::move(m_oldRunner));
        SetEnvironment("XDG_DATA_HOME", m_oldData.toStdString());
    }

    void ActivateDialog() {
        Dlg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
    }

    // The sample and its bookmarks file, opened.
    QString OpenSample(const QString& name = QStringLiteral("sample.sfc")) {
        const QByteArray image = Sample();
        const std::string text = MakeSampleBookmarksText(MakeSampleImage());
        WriteFile(QString::fromStdString(BookmarksFileName(name.toStdString())),
                  QByteArray::fromStdString(text));
        const QString path = WriteFile(name, image);
        OpenThroughMenu(path);
        EXPECT_EQ(Marks().Set().Count(), SampleBookmarks().size());
        return path;
    }

    CBookmarksDocument& Marks() { return Dlg().Bookmarks(); }

    QString FileText(const QString& name) {
        return QString::fromUtf8(ReadFile(m_dir.filePath(name)));
    }

    CBookmarksDlg* OpenWindow() {
        Dlg().OnCommand(ID_PALETTE_BOOKMARKS);
        CBookmarksDlg* window = Dlg().BookmarksDialog();
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    // The text of a cell of the window's list as shown, row by row in the list's order.
    static QString Cell(CBookmarksDlg* window, int row, int column) {
        return window->Proxy()->index(row, column).data().toString();
    }
    static QStringList Names(CBookmarksDlg* window) {
        QStringList names;
        for (int row = 0; row < window->Proxy()->rowCount(); ++row) {
            names << Cell(window, row, CBookmarksModel::kName);
        }
        return names;
    }

    QStringList ResultRows() {
        auto* list = ItemAs<CHitListView>(IDC_RESULTS_LIST);
        QStringList rows;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            rows << list->model()->index(row, 0).data().toString();
        }
        return rows;
    }

    static void Stamp(const QString& path, int later) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10 * later),
                                     QFileDevice::FileModificationTime));
    }

    QTemporaryDir m_data;
    QByteArray m_oldData;
    QList<QMessageBox::StandardButton> m_answers; // then m_questionAnswer
    std::function<void(CAddBookmarkDlg&)> m_onDialog;
    int m_dialogs = 0;
    int m_beeps = 0;
    QString m_openPath;
    QString m_savePath;
    QString m_saveStart;

private:
    CAddBookmarkDlg::Runner m_oldRunner;
    BeepHandler m_oldBeep;
    BookmarksFileChooser m_oldOpen;
    BookmarksFileChooser m_oldSave;
};

TEST_F(BookmarksTest, ThePaletteMenuOffersTheCommandsWithAnImage) {
    EXPECT_EQ(MenuAction(ID_PALETTE_ADD_BOOKMARK)->text(),
              QStringLiteral("Add &Bookmark...\tCtrl+D"));
    EXPECT_EQ(MenuAction(ID_PALETTE_BOOKMARKS)->text(), QStringLiteral("Boo&kmarks..."));
    EXPECT_EQ(MenuAction(ID_PALETTE_IMPORT_BOOKMARKS)->text(),
              QStringLiteral("Imp&ort Bookmarks..."));
    EXPECT_EQ(MenuAction(ID_PALETTE_EXPORT_BOOKMARKS)->text(),
              QStringLiteral("Expo&rt Bookmarks..."));
    // No other command of the editor takes Ctrl+D.
    int takers = 0;
    for (QAction* action : Dlg().MenuBar()->findChildren<QAction*>()) {
        takers += action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_D)) ? 1 : 0;
    }
    EXPECT_EQ(takers, 1);
    ForEachImageState([&](bool loaded) {
        for (win::UINT id :
             {ID_PALETTE_ADD_BOOKMARK, ID_PALETTE_BOOKMARKS, ID_PALETTE_IMPORT_BOOKMARKS}) {
            EXPECT_EQ(ShowPopupOf(id)->isEnabled(), loaded) << id;
        }
        EXPECT_EQ(ShowPopupOf(ID_PALETTE_EXPORT_BOOKMARKS)->isEnabled(), loaded);
        if (loaded) {
            // With no bookmarks there is nothing to export: no file dialog, a word why.
            m_messages.clear();
            m_savePath = m_dir.filePath(QStringLiteral("none.tintara-bookmarks"));
            Dlg().OnCommand(ID_PALETTE_EXPORT_BOOKMARKS);
            EXPECT_EQ(m_saveStart, QString());
            EXPECT_EQ(m_messages,
                      QStringList{QStringLiteral("There are no bookmarks to export: Add Bookmark "
                                                 "(Ctrl+D) names the colors at the editor's "
                                                 "address.")});
            EXPECT_FALSE(QFileInfo::exists(m_savePath));
            m_messages.clear();
        }
        if (!loaded) {
            Dlg().OnCommand(ID_PALETTE_ADD_BOOKMARK);
            Dlg().OnCommand(ID_PALETTE_BOOKMARKS);
            EXPECT_EQ(m_dialogs, 0);
            EXPECT_EQ(Dlg().BookmarksDialog(), nullptr);
        }
    });
}

// Ctrl+D names the colors at the editor's address; the file beside the ROM is written at
// once, the ROM itself is not touched.
TEST_F(BookmarksTest, AddBookmarkByItsKeyWritesTheFileBesideTheRomAtOnce) {
    const QByteArray rom = Pattern(0x200);
    OpenThroughMenu(WriteFile(QStringLiteral("rom.sfc"), rom));
    Retype(Address()->Edit(), QStringLiteral("21"));
    m_onDialog = [&](CAddBookmarkDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Add Bookmark"));
        EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Palette at 000021"));
        EXPECT_EQ(dlg.AddressEdit()->text(), QStringLiteral("000021"));
        EXPECT_EQ(dlg.CountSpin()->value(), 16);
        EXPECT_EQ(dlg.NoteEdit()->text(), QString());
        // The default name follows the address until a name is typed.
        Retype(dlg.AddressEdit(), QStringLiteral("1F"));
        EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Palette at 00001F"));
        Retype(dlg.NameEdit(), QStringLiteral("  "));
        dlg.accept();
        EXPECT_EQ(m_messages, QStringList{QStringLiteral("Type a name for the bookmark.")});
        Retype(dlg.NameEdit(), QStringLiteral("Hero shirt "));
        dlg.NameEdit()->insert(QStringLiteral("勇者")); // typed through an input method
        Retype(dlg.AddressEdit(), QStringLiteral("21"));
        EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Hero shirt 勇者"));
        dlg.CountSpin()->setValue(2);
        QTest::keyClicks(dlg.NoteEdit(), QStringLiteral("#2 of 3 "));
        EXPECT_EQ(dlg.InfoLabel()->text(), QStringLiteral("Bytes 000021-000024."));
        dlg.accept();
    };
    ActivateDialog();
    QTest::keyClick(Address()->Edit(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(m_dialogs, 1);
    EXPECT_EQ(FileText(QStringLiteral("rom.sfc.tintara-bookmarks")),
              QStringLiteral("# Tintara bookmarks for rom.sfc, CRC-32 %1\n"
                             "000021 2 Hero shirt 勇者  # #2 of 3\n")
                  .arg(CrcOf(rom)));
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_EQ(Dlg().UndoStack().count(), 0);
    EXPECT_EQ(Marks().UndoStack().undoText(), QStringLiteral("Add Bookmark"));

    // At a bookmarked address the dialog starts from the bookmark, and OK replaces it; an
    // address past the image end is refused.
    m_messages.clear();
    m_onDialog = [&](CAddBookmarkDlg& dlg) {
        EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Hero shirt 勇者"));
        EXPECT_EQ(dlg.CountSpin()->value(), 2);
        EXPECT_EQ(dlg.InfoLabel()->text(),
                  QStringLiteral("Bytes 000021-000024. 000021 is bookmarked as \"Hero shirt "
                                 "勇者\": OK replaces it."));
        Retype(dlg.AddressEdit(), QStringLiteral("200"));
        dlg.accept();
        EXPECT_EQ(m_messages,
                  QStringList{QStringLiteral("000200 is past the end of the image (512 bytes).")});
        Retype(dlg.AddressEdit(), QStringLiteral("21"));
        Retype(dlg.NameEdit(), QStringLiteral("Shirt"));
        dlg.accept();
    };
    Dlg().OnCommand(ID_PALETTE_ADD_BOOKMARK);
    EXPECT_EQ(Marks().Set().Count(), 1u);
    EXPECT_EQ(Marks().Set().At(0x21)->name, "Shirt");
    EXPECT_EQ(Marks().UndoStack().undoText(), QStringLiteral("Replace Bookmark"));
}

TEST_F(BookmarksTest, NamesShowInTheResultsListAndTheGraphicsView) {
    OpenSample();
    Edit(IDC_SEARCH_RED)->setText(QStringLiteral("31"));
    Edit(IDC_SEARCH_GREEN)->setText(QStringLiteral("0"));
    Edit(IDC_SEARCH_BLUE)->setText(QStringLiteral("0"));
    QTest::mouseClick(Item(IDC_FIND_MATCHES), Qt::LeftButton);
    const QStringList rows = ResultRows();
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows.mid(0, 4),
              (QStringList{"00100A: 001F Fire", "001802: 801F Eight colors",
                           "001815: 801F Eight colors, odd address", "002022: 001F"}));
    // A renamed bookmark shows at once, on one line whatever its name holds.
    Bookmark fire = *Marks().Set().At(0x1000);
    fire.name = "Flames\nand smoke";
    Marks().Put(fire, QStringLiteral("Rename Bookmark"));
    EXPECT_EQ(ResultRows().front(), QStringLiteral("00100A: 001F Flames and smoke"));

    // Find Palette's hits are the list's rows too.
    Dlg().OnCommand(ID_PALETTE_FIND);
    CFindPaletteDlg* find = Dlg().FindPaletteDialog();
    ASSERT_NE(find, nullptr);
    find->ColoursEdit()->setPlainText(QStringLiteral("7C1F 0000 7FFF 5B5F"));
    find->OnFind();
    EXPECT_EQ(ResultRows(), QStringList{QStringLiteral("001400: 7C1F Sprite palette")});

    // The line under the Graphics View's tiles: the hero's shirt is a bookmark of its own
    // inside the sprite palette, his hair only the palette's.
    Retype(Address()->Edit(), QStringLiteral("1400"));
    Dlg().OnCommand(ID_PALETTE_GRAPHICS);
    CGraphicsViewDlg* view = Dlg().GraphicsViewDialog();
    ASSERT_NE(view, nullptr);
    Retype(view->AddressField()->Edit(), QStringLiteral("2000"));
    const int zoom = view->Canvas()->Zoom();
    const auto hover = [&](int x, int y) {
        const QPoint at(x * zoom + zoom / 2, y * zoom + zoom / 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->Canvas()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->Canvas(), &move);
        return view->StatusLabel()->text();
    };
    EXPECT_EQ(hover(16, 18),
              QStringLiteral("tile 002440, pixel 0,2: color 6 = 00140C, Hero shirt"));
    EXPECT_EQ(hover(12, 3),
              QStringLiteral("tile 002020, pixel 4,3: color 5 = 00140A, Sprite palette"));
}

TEST_F(BookmarksTest, TheWindowListsFollowsTheColorsAndMovesTheEditor) {
    OpenSample();
    Retype(Address()->Edit(), QStringLiteral("1400"));
    Dlg().OnCommand(ID_PALETTE_GRAPHICS);
    CBookmarksDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(Names(window), (QStringList{"Fire", "Sea", "Greys", "Sprite palette", "Hero shirt",
                                          "Eight colors", "Eight colors, odd address"}));
    QStringList sprite;
    for (int column = 0; column < CBookmarksModel::kColumns; ++column) {
        sprite << window->Proxy()->headerData(column, Qt::Horizontal).toString() + "=" +
                      Cell(window, 3, column);
    }
    EXPECT_EQ(sprite, (QStringList{"Name=Sprite palette", "Address=001400", "SNES=80:9400",
                                   "Count=16", "Colors=",
                                   "Note=the sprites at 002000; color 0 is the transparent one"}));
    EXPECT_EQ(window->PlaceLabel()->text(),
              QStringLiteral("7 bookmarks. Kept in sample.sfc.tintara-bookmarks beside the ROM."));

    // The colors are the image's as it changes.
    const QModelIndex colours = window->Proxy()->index(3, CBookmarksModel::kColours);
    const auto words = [&] {
        return colours.data(CBookmarksModel::kWordsRole).value<QList<uint>>();
    };
    ASSERT_EQ(words().size(), 16);
    EXPECT_EQ(words().front(), 0x7C1Fu);
    QSignalSpy changed(window->Model(), &QAbstractItemModel::dataChanged);
    Dlg().Document().WriteWords(0x1402, {0x001F}, QStringLiteral("Edit"));
    EXPECT_EQ(words()[1], 0x001Fu);
    ASSERT_EQ(changed.count(), 1) << "only the sprite palette holds 001402";
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 3);

    // Enter and a double click take the editor there, and the Graphics View's palette.
    window->SelectAddress(0x140C);
    QTest::keyClick(window->Table(), Qt::Key_Return);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("00140C"));
    EXPECT_EQ(Dlg().GraphicsViewDialog()->PaletteField()->Edit()->text(), QStringLiteral("00140C"));
    const QRect fire = window->Table()->visualRect(window->Proxy()->index(0, 0));
    // A double click: a click, then the second press.
    QTest::mouseClick(window->Table()->viewport(), Qt::LeftButton, {}, fire.center());
    QTest::mouseDClick(window->Table()->viewport(), Qt::LeftButton, {}, fire.center());
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("001000"));
    EXPECT_EQ(Dlg().GraphicsViewDialog()->PaletteField()->Edit()->text(), QStringLiteral("001000"));

    // The filter matches names, notes and addresses; the columns sort.
    QTest::keyClicks(window->FilterEdit(), QStringLiteral("EIGHT"));
    EXPECT_EQ(Names(window), (QStringList{"Eight colors", "Eight colors, odd address"}));
    Retype(window->FilterEdit(), QStringLiteral("0010"));
    EXPECT_EQ(Names(window), (QStringList{"Fire", "Sea", "Greys"}));
    window->FilterEdit()->clear();
    window->Table()->sortByColumn(CBookmarksModel::kCount, Qt::AscendingOrder);
    EXPECT_EQ(Names(window).mid(0, 3),
              (QStringList{"Hero shirt", "Eight colors", "Eight colors, odd address"}));
    window->Table()->sortByColumn(CBookmarksModel::kName, Qt::DescendingOrder);
    EXPECT_EQ(Names(window).front(), QStringLiteral("Sprite palette"));
    EXPECT_EQ(m_beeps, 0);
}

// Renaming in the list (F2), Delete and the window's own undo: each a step of the bookmarks'
// history, written at once, and none of them the ROM's.
TEST_F(BookmarksTest, RenameDeleteAndUndoInTheWindow) {
    OpenSample();
    CBookmarksDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // The list's focus makes a row current without selecting it: Go To and Edit act on it as
    // Enter does; Delete, which takes the selected rows, does not.
    window->Table()->selectionModel()->clearCurrentIndex();
    EXPECT_FALSE(window->GoButton()->isEnabled());
    EXPECT_FALSE(window->EditButton()->isEnabled());
    window->Table()->selectionModel()->setCurrentIndex(window->Proxy()->index(1, 0),
                                                       QItemSelectionModel::NoUpdate);
    ASSERT_EQ(window->CurrentAddress(), 0x1020u);
    EXPECT_TRUE(window->GoButton()->isEnabled());
    EXPECT_TRUE(window->EditButton()->isEnabled());
    EXPECT_FALSE(window->DeleteButton()->isEnabled());
    window->GoButton()->click();
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("001020"));
    window->SelectAddress(0x1000);
    window->Table()->setFocus();
    QTest::keyClick(window->Table(), Qt::Key_F2);
    auto* line = window->Table()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr) << "F2 opens the name for typing";
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Flames"));
    QTest::keyClick(line, Qt::Key_Return);
    // The delegate commits what was typed once the key has been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(Marks().Set().At(0x1000)->name, "Flames");
    EXPECT_EQ(Marks().Set().At(0x1000)->note, "black, reds, oranges, yellow, white");
    EXPECT_TRUE(FileText(QStringLiteral("sample.sfc.tintara-bookmarks"))
                    .contains(QStringLiteral("\n001000 16 Flames  # black, reds")));
    EXPECT_EQ(window->UndoButton()->toolTip(), QStringLiteral("Rename Bookmark"));
    EXPECT_EQ(window->CurrentAddress(), 0x1000u);

    // Delete takes the selected rows; the next one becomes current.
    window->Table()->setFocus();
    QTest::keyClick(window->Table(), Qt::Key_Delete);
    EXPECT_EQ(Marks().Set().At(0x1000), nullptr);
    EXPECT_FALSE(FileText(QStringLiteral("sample.sfc.tintara-bookmarks"))
                     .contains(QStringLiteral("Flames")));
    EXPECT_EQ(window->CurrentAddress(), 0x1020u);
    QTest::keyClick(window->Table(), Qt::Key_Down, Qt::ShiftModifier);
    window->DeleteSelected();
    EXPECT_EQ(Marks().UndoStack().undoText(), QStringLiteral("Delete 2 Bookmarks"));
    EXPECT_EQ(Marks().Set().Count(), 4u);

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Marks().Set().At(0x1000)->name, "Flames");
    EXPECT_TRUE(FileText(QStringLiteral("sample.sfc.tintara-bookmarks"))
                    .contains(QStringLiteral("Flames")));
    window->UndoButton()->click();
    EXPECT_EQ(Marks().Set().At(0x1000)->name, "Fire");
    EXPECT_FALSE(window->UndoButton()->isEnabled());
    EXPECT_EQ(FileText(QStringLiteral("sample.sfc.tintara-bookmarks")),
              QString::fromStdString(MakeSampleBookmarksText(MakeSampleImage())));
    QTest::keyClick(window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Marks().Set().At(0x1000)->name, "Flames");
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_EQ(Dlg().UndoStack().count(), 0);
}

// Edit... moves a bookmark; one whose words run past the image end is kept and shown so,
// and one wholly past it cannot be gone to.
TEST_F(BookmarksTest, EditMovesABookmarkAndThosePastTheEndAreKept) {
    WriteFile(QStringLiteral("rom.sfc.tintara-bookmarks"),
              "0F8 8 Half past the end\n200 4 Gone\n010 4 A  # a note\n");
    OpenThroughMenu(WriteFile(QStringLiteral("rom.sfc"), Pattern(0x100)));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'|').toStdString();
    CBookmarksDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const int half = 1;
    const int gone = 2;
    ASSERT_EQ(Names(window), (QStringList{"A", "Half past the end", "Gone"}));
    const QModelIndex colours = window->Proxy()->index(half, CBookmarksModel::kColours);
    const QList<uint> words = colours.data(CBookmarksModel::kWordsRole).value<QList<uint>>();
    ASSERT_EQ(words.size(), 8);
    EXPECT_NE(words[3], CBookmarksModel::kNoWord);
    EXPECT_EQ(words[4], CBookmarksModel::kNoWord);
    EXPECT_EQ(window->Proxy()->index(half, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("4 of its 8 colors lie past the image end"));
    window->SelectAddress(0x200);
    ASSERT_EQ(window->Table()->currentIndex().row(), gone);
    window->GoToCurrent();
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(Address()->GetValue(), 0u);

    m_onDialog = [&](CAddBookmarkDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Edit Bookmark"));
        EXPECT_EQ(dlg.NoteEdit()->text(), QStringLiteral("a note"));
        Retype(dlg.AddressEdit(), QStringLiteral("20"));
        dlg.accept();
    };
    window->SelectAddress(0x10);
    window->EditButton()->click();
    EXPECT_EQ(Marks().Set().At(0x10), nullptr);
    ASSERT_NE(Marks().Set().At(0x20), nullptr);
    EXPECT_EQ(Marks().Set().At(0x20)->note, "a note");
    EXPECT_EQ(Marks().UndoStack().undoText(), QStringLiteral("Edit Bookmark"));
    EXPECT_EQ(window->CurrentAddress(), 0x20u);
    // Those past the end stay in the file as they were written.
    EXPECT_TRUE(FileText(QStringLiteral("rom.sfc.tintara-bookmarks"))
                    .endsWith(QStringLiteral(
                        "\n0F8 8 Half past the end\n200 4 Gone\n000020 4 A  # a note\n")))
        << FileText(QStringLiteral("rom.sfc.tintara-bookmarks")).toStdString();
}

// Lines that are no bookmarks and a file written for another ROM are told once, in one box;
// a change by another program is read in (without telling the same again), and a change
// made here keeps every line and writes this ROM's CRC-32.
TEST_F(BookmarksTest, ProblemsAreToldOnceAndOutsideChangesAreReadIn) {
    const QString marks = WriteFile(QStringLiteral("rom.sfc.tintara-bookmarks"),
                                    "# Tintara bookmarks for old.sfc, CRC-32 00000001\n"
                                    "010 4 A\n"
                                    "not a bookmark\n");
    const QByteArray rom = Pattern(0x100);
    OpenThroughMenu(WriteFile(QStringLiteral("rom.sfc"), rom));
    EXPECT_EQ(
        m_messages,
        QStringList{
            QStringLiteral("Line 3 of rom.sfc.tintara-bookmarks is not a bookmark; kept as it is."
                           "\n\nrom.sfc.tintara-bookmarks was written for a ROM with CRC-32 "
                           "00000001 (old.sfc); rom.sfc has CRC-32 %1. Its bookmarks are "
                           "shown as they are: their addresses may not fit this ROM.")
                .arg(CrcOf(rom))});
    m_messages.clear();
    Marks().Put(Bookmark{0x30, 1, "B", ""}, QStringLiteral("Add Bookmark"));
    ASSERT_TRUE(Marks().UndoStack().canUndo());

    {
        QFile file(marks);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("# Tintara bookmarks for old.sfc, CRC-32 00000001\n010 4 A\nnot a bookmark\n"
                   "040 2 From a script\n");
    }
    Stamp(marks, 1);
    QTRY_VERIFY_WITH_TIMEOUT(Marks().Set().At(0x40) != nullptr, kWaitMs);
    EXPECT_EQ(Marks().Set().At(0x30), nullptr);
    EXPECT_FALSE(Marks().UndoStack().canUndo()) << "the steps were of the bookmarks before";
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'|').toStdString();

    {
        QFile file(marks);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("?\n");
    }
    Stamp(marks, 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, kWaitMs);
    EXPECT_EQ(m_messages.front(),
              QStringLiteral("Lines 3 and 5 of rom.sfc.tintara-bookmarks are not "
                             "bookmarks; kept as they are."));

    Marks().Put(Bookmark{0x10, 4, "A2", ""}, QStringLiteral("Rename Bookmark"));
    EXPECT_EQ(FileText(QStringLiteral("rom.sfc.tintara-bookmarks")),
              QStringLiteral("# Tintara bookmarks for rom.sfc, CRC-32 %1\n000010 4 A2\n"
                             "not a bookmark\n040 2 From a script\n?\n")
                  .arg(CrcOf(rom)));
}

// A change made here before the watch has told of another program's write goes onto that
// write, not over it; the window's Undo finds nothing of before it to undo.
TEST_F(BookmarksTest, AChangeHereGoesOntoAnOutsideChangeNotYetToldOf) {
    const QString marks = WriteFile(QStringLiteral("rom.sfc.tintara-bookmarks"), "010 4 A\n");
    OpenThroughMenu(WriteFile(QStringLiteral("rom.sfc"), Pattern(0x100)));
    CBookmarksDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* written; // a line the file holds after the change
        const char* gone;    // one it no longer holds
    };
    const std::vector<Case> cases = {
        {"add",
         [&] {
             Marks().Put(Bookmark{0x50, 1, "C", ""}, QStringLiteral("Add Bookmark"));
         },
         "\n000050 1 C\n", "000030"},
        {"delete", [&] { Marks().Remove({0x10}, QStringLiteral("Delete Bookmark")); }, "\n040 2",
         "010 4 A"},
        {"undo", [&] { window->UndoButton()->click(); }, "\n040 2", "000030"},
    };
    int later = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Marks().Put(Bookmark{0x30, 1, "B", ""}, QStringLiteral("Add Bookmark"));
        ASSERT_TRUE(FileText(QStringLiteral("rom.sfc.tintara-bookmarks")).contains("000030 1 B"));
        {
            QFile file(marks);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("010 4 A\n040 2 From a script\n");
        }
        Stamp(marks, ++later);
        // No turn of the event loop: the watch has not told of the write.
        c.act();
        const QString text = FileText(QStringLiteral("rom.sfc.tintara-bookmarks"));
        EXPECT_TRUE(text.contains(QStringLiteral("040 2 From a script"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.written))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(c.gone))) << text.toStdString();
        ASSERT_NE(Marks().Set().At(0x40), nullptr);
        EXPECT_EQ(Marks().Set().At(0x30), nullptr);
    }
    EXPECT_FALSE(window->UndoButton()->isEnabled());
}

// A bookmarks file that is there but cannot be read is never written over: what it holds
// would be lost.
TEST_F(BookmarksTest, AFileThatCannotBeReadIsNotWrittenOver) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("rom.sfc.tintara-bookmarks")));
    OpenThroughMenu(WriteFile(QStringLiteral("rom.sfc"), Pattern(0x100)));
    const QString shown =
        QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("rom.sfc.tintara-bookmarks")));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Could not read the bookmarks in %1: it is "
                                                     "a folder.")
                                          .arg(shown)});
    m_messages.clear();
    for (int k = 0; k < 2; ++k) {
        Marks().Put(Bookmark{0x10, 1, "A" + std::to_string(k), ""}, QStringLiteral("Add Bookmark"));
        EXPECT_EQ(
            m_messages,
            QStringList{QStringLiteral("The bookmarks were not written: %1 is there but could not "
                                       "be read, and writing it would lose what it holds.")
                            .arg(shown)})
            << "told at every change";
        m_messages.clear();
    }
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("rom.sfc.tintara-bookmarks"))).isDir());
    // The window does not say they are kept there.
    CBookmarksDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PlaceLabel()->text(),
              QStringLiteral("1 bookmark. They are kept in rom.sfc.tintara-bookmarks beside the "
                             "ROM. The last change could not be written: "
                             "rom.sfc.tintara-bookmarks is there but could not be read."));
}

// Saving the ROM: a first line that followed the ROM follows it on; one of another ROM stays
// until the bookmarks next change.
TEST_F(BookmarksTest, SavingTheRomKeepsTheFirstLineFollowingIt) {
    QByteArray rom = Pattern(0x100);
    OpenThroughMenu(WriteFile(QStringLiteral("rom.sfc"), rom));
    Marks().Put(Bookmark{0x10, 4, "A", ""}, QStringLiteral("Add Bookmark"));
    Retype(Address()->Edit(), QStringLiteral("10"));
    Retype(RawColor()->Edit(), QStringLiteral("7FFF"));
    MenuAction(ID_FILE_SAVE)->trigger();
    rom = ReadFile(m_dir.filePath(QStringLiteral("rom.sfc")));
    EXPECT_EQ(
        FileText(QStringLiteral("rom.sfc.tintara-bookmarks")),
        QStringLiteral("# Tintara bookmarks for rom.sfc, CRC-32 %1\n000010 4 A\n").arg(CrcOf(rom)));

    WriteFile(QStringLiteral("other.sfc.tintara-bookmarks"),
              "# Tintara bookmarks for x.sfc, CRC-32 00000001\n10 4 A\n");
    OpenThroughMenu(WriteFile(QStringLiteral("other.sfc"), rom));
    m_messages.clear();
    Retype(RawColor()->Edit(), QStringLiteral("0000"));
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(FileText(QStringLiteral("other.sfc.tintara-bookmarks")),
              QStringLiteral("# Tintara bookmarks for x.sfc, CRC-32 00000001\n10 4 A\n"));
    EXPECT_TRUE(m_messages.isEmpty());
}

// Where the ROM's folder takes no new file, the bookmarks go to the user's data folder, by
// the same rule the command line follows, and are found there when the ROM opens again.
TEST_F(BookmarksTest, AFolderThatCannotBeWrittenKeepsThemInTheUserDataFolder) {
    // The editor's folder is Qt's AppDataLocation for Brackwood/Tintara; the command line
    // names the same one without Qt, also for a $XDG_DATA_HOME ending in a slash and for a
    // relative one, which does not count.
    for (const std::string& data : {m_data.path().toStdString() + "/", std::string("relative/data"),
                                    m_data.path().toStdString()}) {
        SCOPED_TRACE(data);
        SetEnvironment("XDG_DATA_HOME", data);
        EXPECT_EQ(CBookmarksDocument::DataFolder().toStdString(), UserDataFolder());
    }
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("closed")));
    const QString path = WriteFile(QStringLiteral("closed/rom.sfc"), Pattern(0x100));
    const CClosedFolder closed(m_dir.filePath(QStringLiteral("closed")).toStdString());
    if (!closed.Ok()) {
        GTEST_SKIP() << "no folder can be closed to new files here";
    }
    OpenThroughMenu(path);
    CBookmarksDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PlaceLabel()->text(),
              QStringLiteral("No bookmarks yet: Add Bookmark (Ctrl+D) names the colors at the "
                             "editor's address. They are kept in rom.sfc.tintara-bookmarks beside "
                             "the ROM."));
    m_onDialog = [](CAddBookmarkDlg& dlg) { dlg.accept(); };
    Dlg().OnCommand(ID_PALETTE_ADD_BOOKMARK);
    const QString kept = QString::fromStdString(
        FallbackBookmarksPath(UserDataFolder(), AbsolutePath(CorePath(path))));
    EXPECT_EQ(Marks().FilePath(), kept);
    EXPECT_TRUE(Marks().InFallback());
    EXPECT_TRUE(QFileInfo(kept).isFile());
    EXPECT_FALSE(
        QFileInfo::exists(m_dir.filePath(QStringLiteral("closed/rom.sfc.tintara-bookmarks"))));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(
        m_messages.front().startsWith(QStringLiteral("The folder of rom.sfc cannot be written (")))
        << m_messages.front().toStdString();
    EXPECT_TRUE(m_messages.front().endsWith(
        QStringLiteral("), so its bookmarks are kept in %1.").arg(QDir::toNativeSeparators(kept))));
    EXPECT_EQ(window->PlaceLabel()->text(),
              QStringLiteral("1 bookmark. The file beside the ROM could not be written, so they "
                             "are kept in %1.")
                  .arg(QDir::toNativeSeparators(kept)));

    OpenThroughMenu(path);
    EXPECT_EQ(Marks().Set().Count(), 1u);
    EXPECT_TRUE(Marks().InFallback());

    // A read-only bookmarks file in a folder that can be written is told as the file.
    const QString marks =
        WriteFile(QStringLiteral("rom2.sfc.tintara-bookmarks"), "010 4 Mine  # kept as it is\n");
    ASSERT_TRUE(QFile::setPermissions(marks, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    const QString other = WriteFile(QStringLiteral("rom2.sfc"), Pattern(0x100));
    OpenThroughMenu(other);
    m_messages.clear();
    Dlg().OnCommand(ID_PALETTE_ADD_BOOKMARK);
    QFile::setPermissions(marks, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString keptOther = QString::fromStdString(
        FallbackBookmarksPath(UserDataFolder(), AbsolutePath(CorePath(other))));
    EXPECT_EQ(Marks().FilePath(), keptOther);
    EXPECT_EQ(FileText(QStringLiteral("rom2.sfc.tintara-bookmarks")),
              QStringLiteral("010 4 Mine  # kept as it is\n"));
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("rom2.sfc.tintara-bookmarks cannot be written (it is "
                                         "read-only), so the bookmarks of rom2.sfc are kept in %1.")
                              .arg(QDir::toNativeSeparators(keptOther))});
}

// Import merges by address, asking about each clash (Esc takes nothing in); Export writes the
// bookmarks with the image's CRC-32.
TEST_F(BookmarksTest, ImportMergesAskingAboutClashesAndExportWritesThem) {
    const QString rom = OpenSample();
    m_savePath = m_dir.filePath(QStringLiteral("shared.tintara-bookmarks"));
    Dlg().OnCommand(ID_PALETTE_EXPORT_BOOKMARKS);
    EXPECT_EQ(m_saveStart, m_dir.filePath(QStringLiteral("sample bookmarks.tintara-bookmarks")));
    EXPECT_EQ(FileText(QStringLiteral("shared.tintara-bookmarks")),
              QString::fromStdString(MakeSampleBookmarksText(MakeSampleImage())));

    m_openPath = WriteFile(QStringLiteral("other.tintara-bookmarks"),
                           "001000 16 Fire  # black, reds, oranges, yellow, white\n"
                           "001020 16 Ocean\n"
                           "001041 8 Greys  # the first half\n"
                           "002000 64 Sprite sheet\n"
                           "bad line\n");
    const CBookmarkSet before = Marks().Set();
    m_answers = {QMessageBox::Cancel};
    Dlg().OnCommand(ID_PALETTE_IMPORT_BOOKMARKS);
    EXPECT_EQ(Marks().Set(), before);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_EQ(m_questions.front(),
              QStringLiteral("001020 is bookmarked as \"Sea\" (16 colors, deep blue to bright "
                             "green).\nother.tintara-bookmarks bookmarks it as \"Ocean\" (16 "
                             "colors).\n\nTake the bookmark from other.tintara-bookmarks?"));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Line 5 of other.tintara-bookmarks is not a "
                                                     "bookmark; left out.")});

    m_messages.clear();
    m_questions.clear();
    m_answers = {QMessageBox::No, QMessageBox::Yes};
    Dlg().OnCommand(ID_PALETTE_IMPORT_BOOKMARKS);
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_EQ(Marks().Set().At(0x1020)->name, "Sea");
    EXPECT_EQ(Marks().Set().At(0x1041)->count, 8u);
    EXPECT_EQ(Marks().Set().At(0x2000)->name, "Sprite sheet");
    EXPECT_EQ(m_messages.back(), QStringLiteral("Bookmarks of other.tintara-bookmarks: 1 added, 1 "
                                                "replaced, 1 kept as it was, 1 there already."));
    EXPECT_EQ(Marks().UndoStack().undoText(), QStringLiteral("Import Bookmarks"));
    Marks().UndoStack().undo();
    EXPECT_EQ(Marks().Set(), before);

    // Take All asks once.
    m_questions.clear();
    m_answers = {QMessageBox::YesToAll};
    Dlg().OnCommand(ID_PALETTE_IMPORT_BOOKMARKS);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_EQ(Marks().Set().At(0x1020)->name, "Ocean");
    EXPECT_EQ(Marks().Set().At(0x1041)->count, 8u);
    EXPECT_FALSE(Dlg().IsModified());
    (void)rom;
}

// Create Patch offers to write the bookmarks beside the patch, for the image as it stands;
// Apply Patch offers to take in a bookmarks file it finds beside the patch.
TEST_F(BookmarksTest, PatchesCarryTheBookmarks) {
    const QString original = WriteFile(QStringLiteral("original.sfc"), Sample());
    OpenSample();
    Retype(Address()->Edit(), QStringLiteral("1400"));
    Retype(RawColor()->Edit(), QStringLiteral("001F"));
    QStringList opens;
    QStringList saves;
    const PatchFileChooser oldOpen = SetPatchOpenChooser(
        [&](QWidget*, const QString&, const QStringList&, const QString&, QString*) {
            return opens.isEmpty() ? QString() : opens.takeFirst();
        });
    const PatchFileChooser oldSave = SetPatchSaveChooser(
        [&](QWidget*, const QString&, const QStringList&, const QString&, QString* selected) {
            *selected = PatchSaveFilters().front();
            return saves.isEmpty() ? QString() : saves.takeFirst();
        });
    const QByteArray edited(reinterpret_cast<const char*>(Dlg().Image().Data()),
                            static_cast<qsizetype>(Dlg().Image().Length()));

    opens = {original};
    saves = {m_dir.filePath(QStringLiteral("hack.bps"))};
    m_answers = {QMessageBox::Yes};
    Dlg().OnCommand(ID_EDIT_CREATE_PATCH);
    ASSERT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("hack.bps"))));
    EXPECT_TRUE(m_questions.contains(QStringLiteral(
        "Also write the bookmarks beside the patch, as hack.bps.tintara-bookmarks?")));
    QString expected = QString::fromStdString(MakeSampleBookmarksText(MakeSampleImage()));
    expected.replace(CrcOf(Sample()), CrcOf(edited));
    EXPECT_EQ(FileText(QStringLiteral("hack.bps.tintara-bookmarks")), expected);

    // Patch Only writes the patch alone.
    opens = {original};
    saves = {m_dir.filePath(QStringLiteral("plain.bps"))};
    m_answers = {QMessageBox::No};
    Dlg().OnCommand(ID_EDIT_CREATE_PATCH);
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("plain.bps"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("plain.bps.tintara-bookmarks"))));

    // Another copy of the original, with no bookmarks, takes the patch and its bookmarks.
    m_questionAnswer = QMessageBox::Discard;
    OpenThroughMenu(WriteFile(QStringLiteral("copy.sfc"), Sample()));
    ASSERT_TRUE(Marks().Set().Empty());
    m_questions.clear();
    m_messages.clear();
    opens = {m_dir.filePath(QStringLiteral("hack.bps"))};
    m_answers = {};
    m_questionAnswer = QMessageBox::Yes;
    Dlg().OnCommand(ID_EDIT_APPLY_PATCH);
    EXPECT_EQ(Dlg().Image().ReadWord(0x1400), 0x001F);
    EXPECT_TRUE(m_questions.contains(QStringLiteral(
        "hack.bps.tintara-bookmarks lies beside the patch. Take in its bookmarks?")));
    EXPECT_EQ(Marks().Set().Bookmarks(), SampleBookmarks());
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("copy.sfc.tintara-bookmarks"))).isFile());
    SetPatchSaveChooser(oldSave);
    SetPatchOpenChooser(oldOpen);
}

} // namespace
