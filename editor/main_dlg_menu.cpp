// Menus, toolbar and tool tips: the commands and their keys, the popup update,
// the tips, the about box, and Enter on a push button.
#include "editor/main_dlg.h"

#include "editor/editor_host.h"
#include "editor/main_menu.h"
#include "editor/resource.h"
#include "platform/string_table.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <span>

namespace {

// A tip buffer holds 80 characters with its terminator.
constexpr int kTipLimit = 79;

// The id a popup update sees for an item: -1 for one that opens a popup.
win::UINT MenuItemID(const QAction* item) {
    return item->menu() != nullptr ? static_cast<win::UINT>(-1) : GetCommandID(item);
}

} // namespace

const CMainDlg::UpdateEntry CMainDlg::kUpdateMap[] = {
    {ID_VIEW_SEARCH, &CMainDlg::OnUpdateViewSearch},
    {ID_FILE_SAVE, &CMainDlg::OnUpdateFileSave},
};

bool CMainDlg::RunUpdateHandler(win::UINT id, CCmdUI* pCmdUI) {
    for (const UpdateEntry& entry : kUpdateMap) {
        if (entry.id == id) {
            (this->*entry.handler)(pCmdUI);
            return true;
        }
    }
    // A command with a rule in its row and no handler here answers from the rule.
    const auto command = m_commands.find(id);
    if (command != m_commands.end() && command->second.enabled != nullptr) {
        pCmdUI->Enable(command->second.enabled(m_doc));
        return true;
    }
    return false;
}

void CMainDlg::OnInitMenuPopup(QMenu* pPopupMenu, win::UINT /*nIndex*/, win::BOOL bSysMenu) {
    // No control of this dialog has a pending mode (such as an open drop-down
    // list) to end first. The window manager's menu never reaches here.
    if (bSysMenu || pPopupMenu == nullptr) {
        return;
    }

    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    QList<QAction*> items = pPopupMenu->actions();
    int n = static_cast<int>(items.size());
    state.m_nIndexMax = static_cast<win::UINT>(n);
    for (int i = 0; i < n; ++i) {
        QAction* item = items[i];
        state.m_nIndex = static_cast<win::UINT>(i);
        state.m_pAction = item;
        state.m_nID = MenuItemID(item);
        if (state.m_nID == 0) {
            continue; // a separator
        }
        if (state.m_nID == static_cast<win::UINT>(-1)) {
            // An item that opens a popup stands for the first item of that popup.
            QMenu* sub = item->menu();
            const QList<QAction*> subItems = sub->actions();
            const win::UINT first = subItems.isEmpty() ? 0 : MenuItemID(subItems.front());
            if (first == 0 || first == static_cast<win::UINT>(-1)) {
                continue;
            }
            state.m_nID = first;
            state.m_pSubMenu = sub;
            state.DoUpdate(this, false);
        } else {
            state.m_pSubMenu = nullptr;
            state.DoUpdate(this, true);
        }

        // An update handler may have removed items: step back over them, and
        // past the item just updated wherever it now stands.
        items = pPopupMenu->actions();
        const int m = static_cast<int>(items.size());
        if (m < n) {
            i -= n - m;
            if (i < 0) {
                break;
            }
            while (i < m && MenuItemID(items[i]) == state.m_nID) {
                ++i;
            }
        }
        n = m;
        state.m_nIndexMax = static_cast<win::UINT>(n);
    }

    // The menu kit prepares the items for drawing after their update.
    m_menuManager.PrepareMenu(pPopupMenu);
}

void CMainDlg::OnUpdateFileSave(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanRun(ID_FILE_SAVE));
}

bool CMainDlg::OnToolTipNeedText(win::UINT id, QString* pText) {
    QString tip;
    if (id != 0) {
        QString full;
        if (AfxLoadString(id, full) == 0) {
            return false;
        }
        // The piece after the newline; none when there is no newline.
        AfxExtractSubString(tip, full, 1, u'\n');
    }
    *pText = tip.left(kTipLimit);
    return true;
}

void CMainDlg::OnHelpAbout() {
    if (IEditorHost* host = GetEditorHost()) {
        host->RunAboutBox();
    }
}

void CMainDlg::OnSysCommand(win::UINT nID, std::intptr_t /*lParam*/) {
    if ((nID & 0xFFF0) == 0x0010) {
        OnHelpAbout();
    }
}

// Each menu item is its command's action: the table gives its text, and the key
// named after the text's tab (and any further keys) is its shortcut. Qt shows the
// text's key name and appends no second one. An action's enabled state decides what
// its key does, so it is kept current, not only when its menu opens.
void CMainDlg::ConnectCommands() {
    const std::span<const MenuRow> rows = MainMenuTable();
    for (QAction* action : m_pMenuBar->findChildren<QAction*>()) {
        const win::UINT id = GetCommandID(action);
        if (id == 0 || action->menu() != nullptr) {
            continue;
        }
        CommandAction& command = m_commands[id];
        command.action = action;
        QList<QKeySequence> keys;
        for (const MenuRow& row : rows) {
            if (row.id != id || row.text == nullptr) {
                continue;
            }
            command.enabled = row.enabled;
            const QString text = QString::fromUtf8(row.text);
            const qsizetype tab = text.indexOf(u'\t');
            if (tab >= 0) {
                keys << QKeySequence(text.mid(tab + 1), QKeySequence::PortableText);
            }
            if (row.moreKeys != nullptr) {
                keys << QKeySequence(QString::fromLatin1(row.moreKeys), QKeySequence::PortableText);
            }
        }
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    UpdateCommands();
}

bool CMainDlg::CanRun(win::UINT id) const {
    const auto command = m_commands.find(id);
    if (command == m_commands.end() || command->second.enabled == nullptr) {
        return HasCommandHandler(id);
    }
    return command->second.enabled(m_doc);
}

void CMainDlg::UpdateCommands() {
    for (const auto& [id, command] : m_commands) {
        command.action->setEnabled(CanRun(id));
    }
}

bool CMainDlg::IsCommandKey(const QKeyEvent* event) const {
    const QKeySequence pressed(event->keyCombination());
    for (const auto& [id, command] : m_commands) {
        if (command.action->shortcuts().contains(pressed)) {
            return true;
        }
    }
    return false;
}

// Enter on a focused push button presses it, as in any dialog; elsewhere it
// reaches OnOK, which does nothing. The buttons are not auto-default, so none
// of them ever becomes a default that Enter in a field would press.
void CMainDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button != nullptr && button->isEnabled() && m_pClient->isAncestorOf(button)) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
