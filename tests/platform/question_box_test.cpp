// The question box as the user meets it: the real modal box, its caption, and a key for
// every answer.
#include "platform/message_box.h"
#include "platform/question_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs ask with the real box, and from inside its event loop records what it shows and
// presses key (with Alt) on it.
QMessageBox::StandardButton AnswerByKey(const std::function<QMessageBox::StandardButton()>& ask,
                                        Qt::Key key, QString* caption, QStringList* buttons) {
    const QuestionPresenter previous = SetQuestionPresenter({});
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        *caption = box->windowTitle();
        for (QAbstractButton* button : box->buttons()) {
            buttons->append(button->text());
        }
        // Alt keys are shortcuts of the active window.
        box->activateWindow();
        if (QTest::qWaitForWindowActive(box)) {
            QTest::keyClick(box, key, Qt::AltModifier);
        }
        // A button's key clicks it a moment later, as a press shown on the screen; a key that
        // answers nothing leaves the box open (a press takes a tenth of a second): close it as
        // Esc would.
        const QPointer<QMessageBox> open(box);
        if (!QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, 500)) {
            box->reject();
        }
    });
    const QMessageBox::StandardButton answer = ask();
    SetQuestionPresenter(previous);
    return answer;
}

TEST(QuestionBox, SaveDiscardCancelOffersAKeyForDiscard) {
    QString caption;
    QStringList buttons;
    const auto answer = AnswerByKey(
        [] { return AskSaveDiscardCancel(nullptr, QStringLiteral("Save changes to a.sfc?")); },
        Qt::Key_D, &caption, &buttons);
    EXPECT_EQ(answer, QMessageBox::Discard);
    EXPECT_EQ(caption, AfxGetAppName());
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Discard"))) << buttons.join(' ').toStdString();
}

TEST(QuestionBox, AButtonWithItsOwnTextAnswersItsKey) {
    CQuestion question;
    question.text = QStringLiteral("Apply the patch anyway?");
    question.buttons = QMessageBox::Apply | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Cancel;
    question.escapeButton = QMessageBox::Cancel;
    question.labels = {{QMessageBox::Apply, QStringLiteral("&Apply Anyway")}};
    QString caption;
    QStringList buttons;
    const auto answer =
        AnswerByKey([&] { return AskQuestion(nullptr, question); }, Qt::Key_A, &caption, &buttons);
    EXPECT_EQ(answer, QMessageBox::Apply);
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Apply Anyway")));

    // Without a key of its own the box stays open, and closing it answers Cancel.
    question.labels = {{QMessageBox::Apply, QStringLiteral("Apply Anyway")}};
    buttons.clear();
    EXPECT_EQ(
        AnswerByKey([&] { return AskQuestion(nullptr, question); }, Qt::Key_A, &caption, &buttons),
        QMessageBox::Cancel);
}

} // namespace
