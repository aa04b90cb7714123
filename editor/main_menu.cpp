#include "editor/main_menu.h"

#include "editor/resource.h"
#include "editor/rom_document.h"
#include "platform/cmd_ui.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Save is offered while there are bytes to write, also after a failed save.
bool HasBytes(const CRomDocument& doc) {
    return doc.HasBytes();
}

// The commands that read or change the image want it open for editing.
bool Editable(const CRomDocument& doc) {
    return doc.IsLoaded();
}

// Opening another file, patches, compressed blocks and the bookmarks file beside the ROM
// are the file's, not a block's.
bool OpensFiles(const CRomDocument& doc) {
    return doc.OpensFiles();
}

bool EditableFile(const CRomDocument& doc) {
    return doc.IsLoaded() && doc.OpensFiles();
}

bool CanUndo(const CRomDocument& doc) {
    return doc.IsLoaded() && doc.CanUndo();
}

bool CanRedo(const CRomDocument& doc) {
    return doc.IsLoaded() && doc.CanRedo();
}

constexpr MenuRow kMenu[] = {
    {true, "&File", 0},
    {false, "&Open...\tCtrl+O", ID_FILE_OPEN, OpensFiles},
    {false, "&Save\tCtrl+S", ID_FILE_SAVE, HasBytes},
    {false, nullptr, 0},
    // An addition: after the described Open and Save, in a group of its own.
    {false, "Open &Compressed Block...", ID_FILE_OPEN_BLOCK, EditableFile},
    {false, nullptr, 0},
    {false, "E&xit", ID_FILE_EXIT},
    {true, "&Edit", 0},
    {false, "&Undo\tCtrl+Z", ID_EDIT_UNDO, CanUndo},
    {false, "&Redo\tCtrl+Y", ID_EDIT_REDO, CanRedo, "Ctrl+Shift+Z"},
    {false, nullptr, 0},
    {false, "&Copy Color\tCtrl+Shift+C", ID_EDIT_COPY_COLOUR, Editable},
    {false, "Copy &16 Colors", ID_EDIT_COPY_16, Editable},
    {false, "&Paste Colors\tCtrl+Shift+V", ID_EDIT_PASTE_COLOURS, Editable},
    {false, nullptr, 0},
    {false, "&Go to SNES Address...\tCtrl+G", ID_EDIT_GOTO_SNES, Editable},
    {false, nullptr, 0},
    {false, "&Apply Patch...", ID_EDIT_APPLY_PATCH, EditableFile},
    {false, "Create Pa&tch...", ID_EDIT_CREATE_PATCH, EditableFile},
    {true, "&View", 0},
    {false, "&Search Options", ID_VIEW_SEARCH},
    {true, "&Palette", 0},
    {false, "&Find Palette...\tCtrl+F", ID_PALETTE_FIND, Editable},
    {false, "Graphics &View...\tCtrl+T", ID_PALETTE_GRAPHICS, Editable},
    {false, "&Screenshot...", ID_PALETTE_SCREENSHOT, Editable},
    {false, "Find Palettes in &CGRAM Dump...", ID_PALETTE_CGRAM, Editable},
    {false, nullptr, 0},
    {false, "&Import Palette...", ID_PALETTE_IMPORT, Editable},
    {false, "&Export Palette...", ID_PALETTE_EXPORT, Editable},
    {false, nullptr, 0},
    {false, "&Adjust Colors...", ID_PALETTE_ADJUST, Editable},
    {false, "&Gradient...", ID_PALETTE_GRADIENT, Editable},
    {false, nullptr, 0},
    {false, "Add &Bookmark...\tCtrl+D", ID_PALETTE_ADD_BOOKMARK, EditableFile},
    {false, "Boo&kmarks...", ID_PALETTE_BOOKMARKS, EditableFile},
    {false, "Imp&ort Bookmarks...", ID_PALETTE_IMPORT_BOOKMARKS, EditableFile},
    {false, "Expo&rt Bookmarks...", ID_PALETTE_EXPORT_BOOKMARKS, EditableFile},
    {true, "&Help", 0},
    {false, "&About Tintara...", ID_HELP_ABOUT},
};

} // namespace

std::span<const MenuRow> MainMenuTable() {
    return kMenu;
}

QMenuBar* BuildMenuBar(QWidget* parent, std::span<const MenuRow> rows) {
    auto* bar = new QMenuBar(parent);
    // The bar belongs to the window, also on desktops that would move it into a
    // global menu: the window is a fixed-size dialog drawn around it.
    bar->setNativeMenuBar(false);
    QMenu* popup = nullptr;
    for (const MenuRow& row : rows) {
        if (row.bPopup) {
            popup = bar->addMenu(QString::fromUtf8(row.text));
            continue;
        }
        if (popup == nullptr) {
            continue;
        }
        QAction* action = row.text == nullptr ? popup->addSeparator()
                                              : popup->addAction(QString::fromUtf8(row.text));
        SetCommandID(action, row.id);
    }
    return bar;
}
