// The question asked before unsaved changes would be lost: Save, Discard or Cancel.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// A standard question box captioned with the program's name: Save is the default
// button, Esc and the close box answer Cancel. Returns the button chosen.
QMessageBox::StandardButton AskSaveDiscardCancel(QWidget* parent, const QString& text);

// Replaces the box (tests answer it without blocking); returns the old presenter.
// An empty presenter restores the real modal box.
using QuestionPresenter = std::function<QMessageBox::StandardButton(
    QWidget* parent, const QString& caption, const QString& text)>;
QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter);
