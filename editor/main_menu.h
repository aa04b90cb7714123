// The editor's menu bar as a table of its commands, and the builder that makes it.
#pragma once

#include "platform/win_defs.h"

#include <span>

class CRomDocument;
class QMenuBar;
class QWidget;

// When a command can run, from the document it works on. A command without one runs
// whenever the dialog has a handler for it, as the File menu's Open and Exit do.
using CommandRule = bool (*)(const CRomDocument& doc);

// One row per popup, item and separator. Adding a command is its row here (text, key and
// rule), its id in resource.h and its handler in the dialog's message map.
struct MenuRow {
    bool bPopup;                    // a popup of the bar; the items after it belong to it
    const char* text;               // exact; "\t" separates the key name shown at the right
    win::UINT id;                   // command id; 0 with a null text is a separator
    CommandRule enabled = nullptr;  // when the command can run; null: while it has a handler
    const char* moreKeys = nullptr; // a further key for the command, not shown
};

std::span<const MenuRow> MainMenuTable();

// Builds the rows into a menu bar of parent. Each item carries its command id
// (SetCommandID); nothing is connected.
QMenuBar* BuildMenuBar(QWidget* parent, std::span<const MenuRow> rows);
