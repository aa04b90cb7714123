#include "editor/tool_window.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Pixels between the editor's frame and the tool window's.
constexpr int kGap = 8;

} // namespace

void PlaceBesideEditor(QWidget* tool, const QWidget* editor) {
    tool->adjustSize();
    const QRect frame = editor->frameGeometry();
    const QScreen* screen = editor->screen();
    const QRect room =
        screen != nullptr ? screen->availableGeometry() : QRect(frame.topLeft(), QSize());
    const int width = tool->frameGeometry().width();
    const int height = tool->frameGeometry().height();
    int x = frame.right() + 1 + kGap;
    if (x + width - 1 > room.right()) {
        x = frame.left() - kGap - width;
    }
    // Neither side has room: at the screen's right edge, over the editor's colour fields
    // rather than its results list at the left.
    if (x < room.left()) {
        x = std::max(room.left(), room.right() + 1 - width);
    }
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - height));
    tool->move(x, y);
}

void PresentToolWindow(QWidget* tool, bool& placed, QWidget* focus) {
    if (!placed && tool->parentWidget() != nullptr) {
        placed = true;
        PlaceBesideEditor(tool, tool->parentWidget()->window());
    }
    tool->show();
    tool->raise();
    tool->activateWindow();
    focus->setFocus();
}

QString WithBookmarkName(QString row, const BookmarkNamer& namer, std::uint64_t offset) {
    if (namer) {
        if (const QString name = namer(offset); !name.isEmpty()) {
            row += QLatin1Char(' ') + name;
        }
    }
    return row;
}
