// CCgramDlg: Find Palettes in CGRAM Dump. It reads a dump of the console's color memory (512
// bytes, as debuggers save it) and lists the blocks of it the image holds, as the command
// line's find-cgram does; choosing a block that was found moves the editor there.
#pragma once

#include "core/screenshot/cgram_cover.h"

#include "editor/tool_window.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CRomDocument;
class QLabel;
class QListWidget;
class QPushButton;

class CCgramDlg : public QDialog {
    Q_OBJECT
public:
    // What the window asks of the editor: to go to the colour word at an offset (and the
    // Graphics View's palette with it, when that is open), and the name of the bookmark
    // holding an offset (empty when none does).
    struct Host {
        std::function<void(std::uint32_t offset)> goToWord;
        BookmarkNamer bookmarkName;
    };

    CCgramDlg(QWidget* parent, const CRomDocument& doc, Host host);

    // Shows the window beside its parent the first time, brings it to the front.
    void Present();

    // Reads the dump and lists its blocks; false, with the reason shown, when it cannot be
    // read or is not 512 bytes (the list shown stays).
    bool LoadDump(const QString& path);
    void OnOpen();

    // Runs instead of the open dialog when set (tests): returns the chosen path, empty when
    // the user cancels. Returns the previous one.
    using OpenChooser = std::function<QString(QWidget* parent)>;
    static OpenChooser SetOpenChooser(OpenChooser chooser);

    // A block's row, as find-cgram prints it: the name of a bookmark that holds a block found
    // after it.
    QString BlockText(const CgramBlock& block) const;
    // The bookmarks changed: the rows say their names again.
    void RefreshNames();

    const std::vector<CgramBlock>& Blocks() const { return m_blocks; }
    QPushButton* OpenButton() const { return m_open; }
    QLabel* FileLabel() const { return m_file; }
    QListWidget* BlockList() const { return m_list; }
    QPushButton* CloseButton() const { return m_close; }

private:
    // The blocks of the dump against the image as it is now.
    void Cover();
    void OnChosen(int row);

    const CRomDocument& m_doc;
    Host m_host;
    bool m_bPlaced = false;
    QString m_name;                // the dump's file name
    std::vector<Bgr555> m_entries; // its words
    std::vector<CgramBlock> m_blocks;

    QPushButton* m_open = nullptr;
    QLabel* m_file = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_close = nullptr;
};
