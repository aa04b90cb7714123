// The application's run: settings read at start, the dialog as the program's
// life, the flag stored when it ends and at no other time.
#include "app/about_dlg.h"
#include "app/editor_app.h"

#include "app/settings.h"
#include "editor/main_dlg.h"
#include "editor/resource.h"
#include "platform/cmd_ui.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/toolbar.h"
#include "running_dialog.h"
#include "tests/app/settings_store.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct EndCase {
    const char* name;
    std::function<void(CMainDlg&)> end;
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

void TriggerMenuCommand(CMainDlg& dlg, win::UINT id) {
    for (QAction* action : dlg.MenuBar()->findChildren<QAction*>()) {
        if (GetCommandID(action) == id) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no menu item " << id;
}

class AppRunTest : public ::testing::TestWithParam<EndCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        settings_store::UseFresh(m_dir.path());
        m_oldPresenter = SetMessageBoxPresenter(
            [](QWidget*, const QString&, const QString&, win::UINT) { return win::kIDOK; });
    }
    void TearDown() override { SetMessageBoxPresenter(std::move(m_oldPresenter)); }

    void Store(std::uint32_t value) {
        ASSERT_TRUE(settings_store::WriteNumber(m_dir.path(), value));
    }

    static QString Stored() { return settings_store::StoredValue().value_or(QString()); }

    QTemporaryDir m_dir;
    MessageBoxPresenter m_oldPresenter;
};

TEST_P(AppRunTest, StoresTheFlagWhenTheProgramEndsAndNotBefore) {
    Store(5);
    EXPECT_TRUE(RunWithMainDlg([&](CMainDlg& dlg) {
        auto* toggle = GetDlgItemAs<QAbstractButton>(dlg.Client(), IDC_SEARCH_TOGGLE);
        EXPECT_EQ(toggle->text(), QStringLiteral("<< Search")) << "a stored 5 opens the pane";

        // The program's icon and toolbar images come from its resources.
        const QList<QSize> sizes = dlg.windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        for (win::UINT id : {ID_FILE_OPEN, ID_FILE_SAVE, ID_HELP_ABOUT}) {
            auto* button = qobject_cast<QToolButton*>(dlg.ToolBar()->ButtonFor(id));
            EXPECT_TRUE(button != nullptr && !button->icon().isNull()) << id;
        }

        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(Stored(), QStringLiteral("5")) << "nothing is written while the program runs";

        GetParam().end(dlg);
    }));
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    ASSERT_NE(theApp.m_pSettings, nullptr);
    EXPECT_EQ(theApp.m_pSettings->m_bSearchOpen, 0u);
    EXPECT_EQ(Stored(), QStringLiteral("5"));

    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(theApp.m_pSettings, nullptr);
    EXPECT_EQ(Stored(), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AppRunTest,
    ::testing::Values(
        EndCase{"EscapeKey", [](CMainDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }},
        EndCase{"CloseBox", [](CMainDlg& dlg) { dlg.close(); }},
        EndCase{"FileExit", [](CMainDlg& dlg) { TriggerMenuCommand(dlg, ID_FILE_EXIT); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Boxes are captioned with the application's name, the executable's file name without its
// extension, while the window's titles say "Tintara", with no name of Qt's appended.
TEST(AppNameTest, BoxesAreCaptionedByTheExecutableAndTitlesStayAsTheyAre) {
    // This program's file is tintara_app_tests (tintara_app_tests.exe on Windows).
    const QString executable = QStringLiteral("tintara_app_tests");
    EXPECT_EQ(AfxGetAppName(), executable);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

    QStringList captions;
    QStringList texts;
    const MessageBoxPresenter oldPresenter = SetMessageBoxPresenter(
        [&](QWidget*, const QString& caption, const QString& text, win::UINT) {
            captions.append(caption);
            texts.append(text);
            return win::kIDOK;
        });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile rom(dir.filePath(QStringLiteral("rom.sfc")));
    ASSERT_TRUE(rom.open(QIODevice::WriteOnly));
    rom.write(QByteArray(16, '\x1f'));
    rom.close();
    {
        CMainDlg dlg;
        // The title the window itself carries, as the title bar gets it.
        dlg.winId();
        ASSERT_NE(dlg.windowHandle(), nullptr);
        EXPECT_EQ(dlg.windowHandle()->title(), QStringLiteral("Tintara"));
        dlg.LoadFile(rom.fileName());
        EXPECT_EQ(dlg.windowHandle()->title(), QStringLiteral("Tintara - rom.sfc"));
        dlg.LoadFile(dir.filePath(QStringLiteral("missing.sfc")));
    }
    SetMessageBoxPresenter(oldPresenter);
    EXPECT_EQ(captions, QStringList{executable});
    EXPECT_EQ(texts, QStringList{QStringLiteral("Could not open file for reading.")});
}

// The application is the editor's host: its about command runs a fresh
// modal about box and returns when the box is closed.
TEST(AppHostTest, RunsTheAboutBoxModally) {
    ASSERT_EQ(GetEditorHost(), &theApp);
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            ADD_FAILURE() << "no about box is running";
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
            return;
        }
        title = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    theApp.RunAboutBox();
    EXPECT_EQ(title, QStringLiteral("About Tintara"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
