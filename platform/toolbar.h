// CToolBarCtrl: a flat toolbar of image buttons that send command ids, with
// tool tips whose texts are asked for when they are about to show.
#pragma once

#include "platform/win_defs.h"

#include <QPixmap>
#include <QString>
#include <QToolBar>

#include <vector>

struct TBBUTTON {
    int iBitmap;   // image index
    UINT idCommand; // 0 for a separator
    bool bSeparator;
};

class CToolBarCtrl : public QToolBar {
    Q_OBJECT
public:
    explicit CToolBarCtrl(QWidget* parent = nullptr);

    // Left indent of the first button, in pixels (TB_SETINDENT).
    void SetIndent(int pixels);
    // Images: a strip of count images of 16 x 15 pixels.
    void AddBitmap(int count, const QPixmap& strip);
    void AddButtons(const std::vector<TBBUTTON>& buttons);

    // The tool button of a command, for tests and tip lookup.
    QWidget* ButtonFor(UINT idCommand) const;

signals:
    // A button was pressed.
    void Command(UINT idCommand);
    // TTN_NEEDTEXT: fill *text and set *handled; unhandled means no tip.
    void NeedText(UINT idCommand, QString* text, bool* handled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPixmap> m_images;
    int m_indent = 0;
};
