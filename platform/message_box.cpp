#include "platform/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <utility>

namespace {

int ShowModalBox(QWidget* parent, const QString& caption, const QString& text, win::UINT /*type*/) {
    // Every box the program shows is a warning with OK, whatever icon bits it asks for.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    box.exec();
    return win::kIDOK;
}

MessageBoxPresenter& Presenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

QString& AppName() {
    static QString name;
    return name;
}

BeepHandler& Beeper() {
    static BeepHandler handler;
    return handler;
}

} // namespace

QString AfxGetAppName() {
    if (!AppName().isEmpty()) {
        return AppName();
    }
    if (!QCoreApplication::instance()) {
        return {};
    }
    // The file name less its last suffix only (a Windows build is "tintara.exe"):
    // dots before it belong to the name.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void AfxSetAppName(const QString& name) {
    // Kept here rather than as the display name, which Qt would append to every
    // window title.
    AppName() = name;
}

int AfxMessageBox(const QString& text, win::UINT type, win::UINT /*helpId*/) {
    QWidget* parent = QApplication::activeModalWidget();
    QWidget* active = QApplication::activeWindow();
    // The main window runs modal: a window of its own that is active (a compressed block's
    // editor) is where the user works, and the box goes over it.
    for (QWidget* w = active; parent != nullptr && w != nullptr; w = w->parentWidget()) {
        if (w == parent) {
            parent = active;
            break;
        }
    }
    if (!parent) {
        parent = active;
    }
    const MessageBoxPresenter& presenter = Presenter();
    if (presenter) {
        return presenter(parent, AfxGetAppName(), text, type);
    }
    return ShowModalBox(parent, AfxGetAppName(), text, type);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    return std::exchange(Presenter(), std::move(presenter));
}

void MessageBeep(win::UINT type) {
    const BeepHandler& handler = Beeper();
    if (handler) {
        handler(type);
    } else {
        QApplication::beep();
    }
}

BeepHandler SetBeepHandler(BeepHandler handler) {
    return std::exchange(Beeper(), std::move(handler));
}
