// CCoolMenuManager: gives each menu item the toolbar image of the same command.
#pragma once

#include "platform/win_defs.h"

#include <QIcon>
#include <QPixmap>

#include <map>
#include <vector>

class QWidget;
class QMenu;

class CCoolMenuManager {
public:
    // When true, the kit would append the key names of accelerators itself;
    // the item texts then are not exactly what the menu table gives. The
    // program sets it to false.
    bool m_bAppendAccelerators = true;

    // Watches every QMenu under the window (found at attach time).
    void Attach(QWidget* window);
    // images is a strip of 16 x 15 images, one per entry of commands (0 = none).
    void AddToolbarImages(const QPixmap& images, const std::vector<UINT>& commands,
                          int imageWidth = 16);

    QIcon IconFor(UINT command) const;

    // Gives the menu's actions their images; the dialog runs its own update first.
    void PrepareMenu(QMenu* menu) const;

private:
    QWidget* m_pWindow = nullptr;
    std::map<UINT, QIcon> m_icons;
};
