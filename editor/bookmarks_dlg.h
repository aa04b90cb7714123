// CBookmarksDlg: the Bookmarks window. It stands beside the editor and lists the ROM's
// bookmarks with their colors as the image holds them now; Enter or a double click takes the
// editor there, and the bookmarks can be renamed (F2), edited, deleted (Delete), filtered,
// sorted by any column, and their changes undone, all through the bookmarks document.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CBookmarksDocument;
class CBookmarksModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

class CBookmarksDlg : public QDialog {
    Q_OBJECT
public:
    // What the window asks of the editor: to go to an address (the Graphics View's palette
    // with it), and to edit a bookmark in the bookmark dialog.
    struct Host {
        std::function<void(std::uint32_t address)> goTo;
        std::function<void(std::uint32_t address)> edit;
    };

    CBookmarksDlg(QWidget* parent, CBookmarksDocument& doc, Host host);

    // Shows the window beside its parent the first time, brings it to the front.
    void Present();

    // The bookmarks selected, by address; the current one first.
    std::vector<std::uint32_t> SelectedAddresses() const;
    std::optional<std::uint32_t> CurrentAddress() const;
    // Makes the bookmark at address the current row, when it is shown.
    void SelectAddress(std::uint32_t address);

    void GoToCurrent();
    void EditCurrent();
    void DeleteSelected();

    QTableView* Table() const { return m_table; }
    QSortFilterProxyModel* Proxy() const { return m_proxy; }
    CBookmarksModel* Model() const { return m_model; }
    QLineEdit* FilterEdit() const { return m_filter; }
    QLabel* PlaceLabel() const { return m_place; }
    QPushButton* GoButton() const { return m_go; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UndoButton() const { return m_undo; }
    QPushButton* RedoButton() const { return m_redo; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // act on the current bookmark's address; a beep when there is none.
    void ForCurrent(const std::function<void(std::uint32_t address)>& act);
    void ShowPlace();
    void UpdateButtons();

    CBookmarksDocument& m_doc;
    Host m_host;
    bool m_bPlaced = false;
    std::optional<std::uint32_t> m_keep; // the current bookmark over a reset of the list

    CBookmarksModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QLineEdit* m_filter = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_place = nullptr;
    QPushButton* m_go = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_redo = nullptr;
    QPushButton* m_close = nullptr;
};
