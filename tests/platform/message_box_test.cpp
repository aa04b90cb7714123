#include "platform/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct ShownBox {
    QWidget* parent;
    QString caption;
    QString text;
    win::UINT type;
};

// Answers every box without showing it, and restores the real one afterwards.
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        m_previous = SetMessageBoxPresenter(
            [this](QWidget* parent, const QString& caption, const QString& text, win::UINT type) {
                m_shown.push_back({parent, caption, text, type});
                return win::kIDOK;
            });
    }
    void TearDown() override { SetMessageBoxPresenter(m_previous); }

    std::vector<ShownBox> m_shown;
    MessageBoxPresenter m_previous;
};

TEST_F(MessageBoxTest, CaptionIsTheExecutableNameWithoutExtension) {
    EXPECT_EQ(AfxGetAppName(), QStringLiteral("tintara_platform_tests"));
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Could not open file for reading.")), win::kIDOK);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].caption, QStringLiteral("tintara_platform_tests"));
    EXPECT_EQ(m_shown[0].text, QStringLiteral("Could not open file for reading."));
    EXPECT_EQ(m_shown[0].type, win::kMB_OK);
}

// A name the application gives itself captions the boxes. Qt's names stay as they
// were: a display name would be appended to every window title.
TEST_F(MessageBoxTest, CaptionIsTheNameTheApplicationGaveItself) {
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QString appName = QCoreApplication::applicationName();

    AfxSetAppName(QStringLiteral("Tintara"));
    EXPECT_EQ(AfxGetAppName(), QStringLiteral("Tintara"));
    AfxMessageBox(QStringLiteral("Could not open file for writing."));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), displayName);
    EXPECT_EQ(QCoreApplication::applicationName(), appName);

    AfxSetAppName(QString());
    AfxMessageBox(QStringLiteral("Could not open file for reading."));
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[0].caption, QStringLiteral("Tintara"));
    EXPECT_EQ(m_shown[1].caption, QStringLiteral("tintara_platform_tests"));
}

TEST_F(MessageBoxTest, ParentIsTheActiveWindowAndTypeIsPassedOn) {
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    AfxMessageBox(QStringLiteral("Unable to open hyperlink:"),
                  win::kMB_ICONEXCLAMATION | win::kMB_OK);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].parent, &window);
    EXPECT_EQ(m_shown[0].type, win::kMB_ICONEXCLAMATION);
}

TEST_F(MessageBoxTest, SetPresenterReturnsThePreviousOne) {
    int calls = 0;
    MessageBoxPresenter mine =
        SetMessageBoxPresenter([&calls](QWidget*, const QString&, const QString&, win::UINT) {
            return ++calls, win::kIDCANCEL;
        });
    EXPECT_EQ(AfxMessageBox(QStringLiteral("x")), win::kIDCANCEL);
    EXPECT_EQ(calls, 1);
    SetMessageBoxPresenter(mine); // back to the fixture's
    AfxMessageBox(QStringLiteral("y"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST(MessageBox, RealBoxIsAModalWarningWithOk) {
    const MessageBoxPresenter previous = SetMessageBoxPresenter({});
    struct Seen {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QList<QAbstractButton*> buttons;
        bool modal;
    };
    std::optional<Seen> seen;
    // Answer the box from inside its own event loop.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        seen = Seen{box->icon(), box->windowTitle(), box->text(), box->buttons(), box->isModal()};
        box->button(QMessageBox::Ok)->click();
    });
    const int result = AfxMessageBox(QStringLiteral("Could not open file for writing."));
    SetMessageBoxPresenter(previous);

    EXPECT_EQ(result, win::kIDOK);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->title, AfxGetAppName());
    EXPECT_EQ(seen->text, QStringLiteral("Could not open file for writing."));
    EXPECT_EQ(seen->buttons.size(), 1);
    EXPECT_TRUE(seen->modal);
}

TEST(MessageBeep, GoesThroughTheReplaceableHook) {
    std::vector<win::UINT> beeps;
    const BeepHandler previous =
        SetBeepHandler([&beeps](win::UINT type) { beeps.push_back(type); });
    MessageBeep(win::kMB_SIMPLE_BEEP);
    MessageBeep(win::kMB_ICONEXCLAMATION);
    const BeepHandler mine = SetBeepHandler(previous);
    EXPECT_EQ(beeps, (std::vector<win::UINT>{win::kMB_SIMPLE_BEEP, win::kMB_ICONEXCLAMATION}));
    EXPECT_TRUE(static_cast<bool>(mine));
    MessageBeep(win::kMB_SIMPLE_BEEP); // the real beep again: no hook call
    EXPECT_EQ(beeps.size(), 2u);
}

} // namespace
