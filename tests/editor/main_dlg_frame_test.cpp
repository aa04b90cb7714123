// The dialog frame: start state, sizes, opening, dropping, saving, closing.
#include "editor_fixture.h"

#include "editor/main_dlg_template.h"
#include "platform/toolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <string>
#include <vector>

namespace {

const QSet<int> kDataControls = {
    IDC_ADDRESS,     IDC_RAW_COLOR,    IDC_RED_EDIT,     IDC_GREEN_EDIT,   IDC_BLUE_EDIT,
    IDC_RED_SLIDER,  IDC_GREEN_SLIDER, IDC_BLUE_SLIDER,  IDC_MSB_CHECK,    IDC_RESULTS_LIST,
    IDC_AUTOCONVERT, IDC_SEARCH_RED,   IDC_SEARCH_GREEN, IDC_SEARCH_BLUE,  IDC_LIMIT_NONE,
    IDC_LIMIT_8,     IDC_LIMIT_16,     IDC_INDEX_EDIT,   IDC_FIND_MATCHES,
};

// Every control of the template row ids, and whether it is enabled.
void ExpectDataControlsEnabled(QWidget* client, bool enabled) {
    for (const DlgRow& row : MainDlgTemplate()) {
        if (row.id <= 0) {
            continue;
        }
        QWidget* control = GetDlgItem(client, row.id);
        ASSERT_NE(control, nullptr) << row.id;
        const bool expected = kDataControls.contains(row.id) ? enabled : true;
        EXPECT_EQ(control->isEnabled(), expected) << "control " << row.id;
    }
}

} // namespace

TEST_F(EditorTest, StartsWithNoFileAndTheDataControlsDisabled) {
    CMainDlg& dlg = Dlg();
    EXPECT_EQ(ShownTitle(&dlg), QStringLiteral("Tintara"));
    ExpectDataControlsEnabled(dlg.Client(), false);
    EXPECT_TRUE(dlg.ToolBar()->isEnabled());
    EXPECT_TRUE(dlg.ToolBar()->ButtonFor(ID_FILE_SAVE)->isEnabled());
    EXPECT_TRUE(dlg.MenuBar()->isEnabled());
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("000000"));
    EXPECT_EQ(RawColor()->Edit()->text(), QStringLiteral("0000"));
    for (int id : {IDC_RED_SLIDER, IDC_GREEN_SLIDER, IDC_BLUE_SLIDER}) {
        EXPECT_EQ(Slider(id)->minimum(), 0);
        EXPECT_EQ(Slider(id)->maximum(), 31);
    }
    EXPECT_TRUE(ItemAs<QRadioButton>(IDC_LIMIT_NONE)->isChecked());
    EXPECT_FALSE(dlg.Image().HasBytes());
    EXPECT_FALSE(dlg.Image().IsLoaded());

    // Fixed size; minimise and close boxes but no maximise box; a window of its own.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // A window of the normal type: a parentless dialog would be left out of the taskbar.
    EXPECT_EQ(dlg.windowType(), Qt::Window);
    EXPECT_EQ(dlg.parentWidget(), nullptr);
    EXPECT_TRUE(m_messages.isEmpty());
}

struct StartSizeCase {
    win::DWORD stored;
    int clientHeightDu;
    const char* caption;
};
void PrintTo(const StartSizeCase& c, std::ostream* os) {
    *os << "stored " << c.stored;
}

class StartSizeTest : public EditorTest, public ::testing::WithParamInterface<StartSizeCase> {};

TEST_P(StartSizeTest, FollowsTheStoredFlagWithTheMenuBarAboveTheClientArea) {
    const StartSizeCase& c = GetParam();
    m_host.m_flag = c.stored;
    CMainDlg& dlg = Dlg();
    const CDialogUnits units(dlg.Client()->font());
    const QSize client(units.ToPixelsX(313), units.ToPixelsY(c.clientHeightDu));
    EXPECT_EQ(dlg.Client()->size(), client);
    EXPECT_EQ(dlg.Client()->y(), dlg.MenuBar()->height());
    EXPECT_GT(dlg.MenuBar()->height(), 0);
    EXPECT_EQ(dlg.size(), QSize(client.width(), client.height() + dlg.MenuBar()->height()));
    EXPECT_EQ(ItemAs<QAbstractButton>(IDC_SEARCH_TOGGLE)->text(), QString::fromLatin1(c.caption));
    EXPECT_EQ(m_host.m_flag, c.stored) << "starting does not change the flag";
}

INSTANTIATE_TEST_SUITE_P(Flags, StartSizeTest,
                         ::testing::Values(StartSizeCase{0, 145, "Search >>"},
                                           StartSizeCase{1, 285, "<< Search"},
                                           StartSizeCase{5, 285, "<< Search"}),
                         [](const auto& info) {
                             return "Stored" + std::to_string(info.param.stored);
                         });

TEST_F(EditorTest, SearchToggleFlipsTheFlagAndTheSizeAndKeepsTheCorner) {
    m_host.m_flag = 5;
    CMainDlg& dlg = Dlg();
    dlg.move(40, 30);
    const QPoint corner = dlg.pos();
    const QSize expanded = dlg.size();
    auto* toggle = ItemAs<QAbstractButton>(IDC_SEARCH_TOGGLE);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(m_host.m_flag, 0u);
    EXPECT_EQ(toggle->text(), QStringLiteral("Search >>"));
    EXPECT_LT(dlg.height(), expanded.height());
    EXPECT_EQ(dlg.pos(), corner);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(m_host.m_flag, 1u);
    EXPECT_EQ(toggle->text(), QStringLiteral("<< Search"));
    EXPECT_EQ(dlg.size(), expanded);
    EXPECT_EQ(dlg.pos(), corner);
}

struct LoadCase {
    int size;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.size << " bytes";
}

class LoadTest : public EditorTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, FileOpenLoadsTheImageAndShowsAddressZero) {
    const QByteArray bytes = Pattern(GetParam().size);
    const QString path = WriteFile(QStringLiteral("image.smc"), bytes);
    OpenThroughMenu(path);

    CMainDlg& dlg = Dlg();
    EXPECT_EQ(m_chooserCalls, 1);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(ShownTitle(&dlg), QStringLiteral("Tintara - image.smc"));
    ExpectDataControlsEnabled(dlg.Client(), true);
    int low = -1;
    int high = -1;
    Spin()->GetRange32(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, bytes.size() - 2);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("000000"));
    EXPECT_EQ(ImageWord(0), WordAt(bytes, 0));
    ExpectShowsWordAt(0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadTest, ::testing::Values(LoadCase{2}, LoadCase{4}, LoadCase{64}),
                         [](const auto& info) {
                             return std::to_string(info.param.size) + "Bytes";
                         });

TEST_F(EditorTest, CancellingTheOpenDialogChangesNothing) {
    const QString path = WriteFile(QStringLiteral("a.bin"), Pattern(32));
    OpenThroughMenu(path);
    OpenThroughMenu(QString());
    EXPECT_EQ(m_chooserCalls, 2);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - a.bin"));
    EXPECT_TRUE(Dlg().Image().IsLoaded());
}

// Qt's modified placeholder "[*]" in a file's own name shows as it is, before and after an
// edit; the title is the one the window system gets.
TEST_F(EditorTest, TheTitleShowsAPlaceholderInTheFileNameAsItIs) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows file names cannot hold '*'";
#endif
    const struct {
        const char* name;
        const char* modified;
    } cases[] = {
        {"a[*]b.sfc", "Tintara - a[*]b.sfc*"}, {"[*]", "Tintara - [*]*"},
        {"a[*][*]b", "Tintara - a[*][*]b*"},   {"a[*b].sfc", "Tintara - a[*b].sfc*"},
        {"a*b.sfc", "Tintara - a*b.sfc*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenThroughMenu(WriteFile(QString::fromUtf8(c.name), Pattern(32)));
        ASSERT_NE(Dlg().windowHandle(), nullptr);
        EXPECT_EQ(Dlg().windowHandle()->title().toStdString(), std::string("Tintara - ") + c.name);
        Retype(RawColor()->Edit(), QStringLiteral("7C00"));
        ASSERT_TRUE(Dlg().IsModified());
        EXPECT_EQ(Dlg().windowHandle()->title().toStdString(), c.modified);
        m_questionAnswer = QMessageBox::Discard; // the next load drops the edit
    }
}

// Tab walks the controls in the template's order, which is the described tab order: the
// number fields before the raw field, the check box between the red and green sliders, and
// round again from the last search control to the address.
TEST_F(EditorTest, TabFollowsTheTemplatesOrder) {
    OpenThroughMenu(WriteFile(QStringLiteral("tab.bin"), Pattern(64)));
    Dlg().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
    const std::vector<QWidget*> order = {
        Address()->Edit(),
        Edit(IDC_RED_EDIT),
        Edit(IDC_GREEN_EDIT),
        Edit(IDC_BLUE_EDIT),
        RawColor()->Edit(),
        Slider(IDC_RED_SLIDER),
        Msb(),
        Slider(IDC_GREEN_SLIDER),
        Slider(IDC_BLUE_SLIDER),
        Item(IDC_SEARCH_TOGGLE),
        Item(IDC_RESULTS_LIST),
        Item(IDC_AUTOCONVERT),
        Edit(IDC_SEARCH_RED),
        Edit(IDC_SEARCH_GREEN),
        Edit(IDC_SEARCH_BLUE),
        Edit(IDC_INDEX_EDIT),
        Item(IDC_FIND_MATCHES),
    };
    order.front()->setFocus();
    for (std::size_t i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "after " << i << " Tabs";
    }
}

TEST_F(EditorTest, ToolbarOpenButtonRunsFileOpen) {
    m_chosenPath = WriteFile(QStringLiteral("tool.bin"), Pattern(16));
    QTest::mouseClick(Dlg().ToolBar()->ButtonFor(ID_FILE_OPEN), Qt::LeftButton);
    EXPECT_EQ(m_chooserCalls, 1);
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - tool.bin"));
}

TEST_F(EditorTest, FailedLoadAfterASuccessfulOneKeepsTitleAndContents) {
    const QString good = WriteFile(QStringLiteral("good.bin"), Pattern(64));
    OpenThroughMenu(good);
    Retype(Address()->Edit(), QStringLiteral("12"));
    const QString addressText = Address()->Edit()->text();
    const QString rawText = RawColor()->Edit()->text();
    const QString redText = Edit(IDC_RED_EDIT)->text();

    OpenThroughMenu(m_dir.filePath(QStringLiteral("missing.bin")));
    ASSERT_EQ(m_messages, QStringList{QStringLiteral("Could not open file for reading.")});
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - good.bin"));
    ExpectDataControlsEnabled(Dlg().Client(), false);
    EXPECT_FALSE(Dlg().Image().HasBytes());
    EXPECT_FALSE(Dlg().Image().IsLoaded());
    EXPECT_EQ(Address()->Edit()->text(), addressText);
    EXPECT_EQ(RawColor()->Edit()->text(), rawText);
    EXPECT_EQ(Edit(IDC_RED_EDIT)->text(), redText);

    // Stepping the address now changes the number only.
    QTest::mouseClick(Spin()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(RawColor()->Edit()->text(), rawText);
    EXPECT_EQ(m_messages.size(), 1);
}

class TinyFileTest : public EditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(TinyFileTest, IsRefusedAsHoldingNoColourWord) {
    OpenThroughMenu(WriteFile(QStringLiteral("good.bin"), Pattern(8)));
    OpenThroughMenu(WriteFile(QStringLiteral("tiny.bin"), Pattern(GetParam())));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("holds no color word")))
        << m_messages[0].toStdString();
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - good.bin"));
    ExpectDataControlsEnabled(Dlg().Client(), false);
    EXPECT_FALSE(Dlg().Image().HasBytes());
    EXPECT_FALSE(Dlg().Image().IsLoaded());

    // Nothing is left to save.
    QTest::mouseClick(Dlg().ToolBar()->ButtonFor(ID_FILE_SAVE), Qt::LeftButton);
    EXPECT_EQ(m_messages.last(), QStringLiteral("Could not open file for writing."));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyFileTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

// The file dialog itself (no chooser) has no filter of its own, on every system: every file
// is listed; the file chosen there is opened.
TEST_F(EditorTest, TheOpenDialogListsEveryFile) {
    const QString rom = WriteFile(QStringLiteral("game.sfc"), Pattern(32));
    const CMainDlg::FileChooser chooser = CMainDlg::SetFileChooser(nullptr);
    QStringList filters;
    QString selected;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            ADD_FAILURE() << "no file dialog";
            if (modal != nullptr) {
                modal->close();
            }
            return;
        }
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        dialog->selectFile(rom);
        static_cast<QDialog*>(dialog)->accept();
    });
    MenuAction(ID_FILE_OPEN)->trigger();
    CMainDlg::SetFileChooser(chooser);
    ASSERT_EQ(filters.size(), 1) << filters.join(QStringLiteral(";;")).toStdString();
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*)"))) << filters[0].toStdString();
    EXPECT_EQ(selected, filters.value(0));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    EXPECT_EQ(Dlg().Document().Path(), rom);
}

TEST_F(EditorTest, SaveBeforeAnyLoadReportsTheFailedOpen) {
    QTest::mouseClick(Dlg().ToolBar()->ButtonFor(ID_FILE_SAVE), Qt::LeftButton);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Could not open file for writing.")});
    ExpectDataControlsEnabled(Dlg().Client(), false);
}

TEST_F(EditorTest, SaveWritesTheEditedImageOverTheFile) {
    QByteArray bytes = Pattern(32);
    const QString path = WriteFile(QStringLiteral("edit.bin"), bytes);
    OpenThroughMenu(path);
    Retype(Address()->Edit(), QStringLiteral("5"));
    Retype(RawColor()->Edit(), QStringLiteral("7C1F"));

    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_TRUE(m_messages.isEmpty());
    bytes[5] = char(0x1F);
    bytes[6] = char(0x7C);
    EXPECT_EQ(ReadFile(path), bytes);
    ExpectDataControlsEnabled(Dlg().Client(), true);
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - edit.bin"));
}

TEST_F(EditorTest, FailedSaveDisablesTheControlsUntilTheNextLoad) {
    const QByteArray bytes = Pattern(32);
    const QString path = WriteFile(QStringLiteral("gone.bin"), bytes);
    OpenThroughMenu(path);
    Retype(RawColor()->Edit(), QStringLiteral("1234"));
    ASSERT_TRUE(QFile::remove(path));

    QTest::mouseClick(Dlg().ToolBar()->ButtonFor(ID_FILE_SAVE), Qt::LeftButton);
    ASSERT_EQ(m_messages, QStringList{QStringLiteral("Could not open file for writing.")});
    ExpectDataControlsEnabled(Dlg().Client(), false);
    EXPECT_FALSE(Dlg().Image().IsLoaded());
    EXPECT_TRUE(Dlg().Image().HasBytes());
    EXPECT_FALSE(QFile::exists(path)) << "a save never creates the file";

    // The file is back: the second save asks, since this is another file than the
    // one opened, then writes the kept bytes, and still nothing is enabled again.
    WriteFile(QStringLiteral("gone.bin"), bytes);
    QTest::mouseClick(Dlg().ToolBar()->ButtonFor(ID_FILE_SAVE), Qt::LeftButton);
    EXPECT_EQ(m_questions, QStringList{QStringLiteral(
                               "gone.bin has changed on disk since it was opened. Overwrite it?")});
    EXPECT_EQ(m_messages.size(), 1);
    QByteArray expected = bytes;
    expected[0] = char(0x34);
    expected[1] = char(0x12);
    EXPECT_EQ(ReadFile(path), expected);
    ExpectDataControlsEnabled(Dlg().Client(), false);

    OpenThroughMenu(path);
    ExpectDataControlsEnabled(Dlg().Client(), true);
}

struct DropCase {
    const char* name;
    std::vector<const char*> items; // a leading '/' is a file in the temporary folder
    int loaded;                     // index of the item loaded, -1 for none
};
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class DropTest : public EditorTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, LoadsTheFirstLocalFile) {
    const DropCase& c = GetParam();
    QList<QUrl> urls;
    QStringList names;
    for (const char* item : c.items) {
        if (item[0] == '/') {
            const QString name = QString::fromLatin1(item + 1);
            urls << QUrl::fromLocalFile(WriteFile(name, Pattern(16 + urls.size() * 2)));
            names << name;
        } else {
            urls << QUrl(QString::fromLatin1(item));
            names << QString();
        }
    }
    CMainDlg& dlg = Dlg();
    EXPECT_EQ(Drop(dlg, urls), c.loaded >= 0);

    EXPECT_TRUE(m_messages.isEmpty());
    if (c.loaded < 0) {
        EXPECT_EQ(ShownTitle(&dlg), QStringLiteral("Tintara"));
        EXPECT_FALSE(dlg.Image().HasBytes());
    } else {
        EXPECT_EQ(ShownTitle(&dlg), QStringLiteral("Tintara - ") + names[c.loaded]);
        EXPECT_EQ(dlg.Image().Length(), static_cast<std::uint32_t>(16 + c.loaded * 2));
        ExpectShowsWordAt(0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    ::testing::Values(DropCase{"ThreeFiles", {"/one.bin", "/two.bin", "/three.bin"}, 0},
                      DropCase{"WebPageFirst", {"https://example.org/x.bin", "/local.bin"}, 1},
                      DropCase{"NoLocalFile", {"https://example.org/x.bin"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, DroppedFileIsTakenByItsFullPathHoweverLong) {
    QString folder = m_dir.path();
    while (folder.size() < 400) {
        folder += QStringLiteral("/a_rather_long_folder_name_for_a_rom_collection");
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray bytes = Pattern(20);
    QFile file(folder + QStringLiteral("/deep.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    EXPECT_TRUE(Drop(Dlg(), {QUrl::fromLocalFile(file.fileName())}));

    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - deep.bin"));
    EXPECT_EQ(Dlg().Image().Length(), static_cast<std::uint32_t>(bytes.size()));
}

TEST_F(EditorTest, EnterDoesNotCloseTheDialogAndEscapeDoes) {
    OpenThroughMenu(WriteFile(QStringLiteral("keys.bin"), Pattern(16)));
    CMainDlg& dlg = Dlg();
    for (int id : {IDC_RED_EDIT, IDC_SEARCH_RED, IDC_INDEX_EDIT}) {
        QTest::keyClick(Edit(id), Qt::Key_Return);
        QTest::keyClick(Edit(id), Qt::Key_Enter, Qt::KeypadModifier);
    }
    EXPECT_TRUE(dlg.isVisible());

    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(EditorTest, FileExitEndsTheDialogAsEscapeDoes) {
    CMainDlg& dlg = Dlg();
    MenuAction(ID_FILE_EXIT)->trigger();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}
