// Questions the program asks before it drops or overwrites anything: a standard
// question box captioned with the program's name.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

struct CQuestion {
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // What Esc and the close box answer.
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    // Buttons that show a text of their own instead of the standard one.
    QList<QPair<QMessageBox::StandardButton, QString>> labels;
};

// Shows the question modally and returns the button chosen.
QMessageBox::StandardButton AskQuestion(QWidget* parent, const CQuestion& question);

// Save, Discard or Cancel; Save is the default, Esc means Cancel.
QMessageBox::StandardButton AskSaveDiscardCancel(QWidget* parent, const QString& text);

// Replaces the box (tests answer it without blocking); returns the old presenter.
// An empty presenter restores the real modal box.
using QuestionPresenter = std::function<QMessageBox::StandardButton(
    QWidget* parent, const QString& caption, const CQuestion& question)>;
QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter);
