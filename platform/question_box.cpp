#include "platform/question_box.h"

#include "platform/message_box.h"

#include <QAbstractButton>

#include <utility>

namespace {

QuestionPresenter& Presenter() {
    static QuestionPresenter presenter;
    return presenter;
}

QMessageBox::StandardButton ShowModalQuestion(QWidget* parent, const QString& caption,
                                              const CQuestion& question) {
    QMessageBox box(QMessageBox::Question, caption, question.text, question.buttons, parent);
    for (const auto& [button, text] : question.labels) {
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(text);
        }
    }
    if (question.defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(question.defaultButton);
    }
    if (question.escapeButton != QMessageBox::NoButton) {
        box.setEscapeButton(question.escapeButton);
    }
    box.exec();
    // A box closed some other way answers its escape button.
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton answer =
        clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
    return answer != QMessageBox::NoButton ? answer : question.escapeButton;
}

} // namespace

QMessageBox::StandardButton AskQuestion(QWidget* parent, const CQuestion& question) {
    // The same caption as every other box of the program.
    const QString caption = AfxGetAppName();
    const QuestionPresenter& presenter = Presenter();
    return presenter ? presenter(parent, caption, question)
                     : ShowModalQuestion(parent, caption, question);
}

QMessageBox::StandardButton AskSaveDiscardCancel(QWidget* parent, const QString& text) {
    CQuestion question;
    question.text = text;
    question.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Save;
    question.escapeButton = QMessageBox::Cancel;
    // Save is Enter and Cancel is Esc; Discard needs a key of its own.
    question.labels = {{QMessageBox::Discard, QStringLiteral("&Discard")}};
    return AskQuestion(parent, question);
}

QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter) {
    return std::exchange(Presenter(), std::move(presenter));
}
