#include "platform/question_box.h"

#include <utility>

namespace {

// The name the title bar shows.
const char kCaption[] = "Tintara";

QuestionPresenter& Presenter() {
    static QuestionPresenter presenter;
    return presenter;
}

QMessageBox::StandardButton ShowModalQuestion(QWidget* parent, const QString& caption,
                                              const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    // A box closed by the window manager answers its escape button.
    return answer == QMessageBox::Save || answer == QMessageBox::Discard
               ? static_cast<QMessageBox::StandardButton>(answer)
               : QMessageBox::Cancel;
}

} // namespace

QMessageBox::StandardButton AskSaveDiscardCancel(QWidget* parent, const QString& text) {
    const QString caption = QString::fromLatin1(kCaption);
    const QuestionPresenter& presenter = Presenter();
    return presenter ? presenter(parent, caption, text) : ShowModalQuestion(parent, caption, text);
}

QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter) {
    return std::exchange(Presenter(), std::move(presenter));
}
