// CAddBookmarkDlg: Palette, Add Bookmark... and the Bookmarks window's Edit...: a name, an
// address, a count of colors and a note for a bookmark.
#pragma once

#include "core/bookmarks/bookmark_set.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class CBookmarksDocument;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CAddBookmarkDlg : public QDialog {
    Q_OBJECT
public:
    // The fields start as start says. Editing names the bookmark at start.address, which
    // may be moved; adding makes a bookmark at the address, replacing one there.
    CAddBookmarkDlg(QWidget* parent, const CBookmarksDocument& doc, const Bookmark& start,
                    bool editing);

    // What the fields say, trimmed.
    Bookmark Chosen() const;
    // OK checks the fields first: a name, and an address of a byte of the image (or the
    // bookmark's own address, which may lie past the end).
    void accept() override;

    // "Palette at 001400": the name a bookmark starts with.
    static QString DefaultName(std::uint32_t address);

    // Runs instead of the modal loop when set (tests): returns the dialog's result.
    using Runner = std::function<int(CAddBookmarkDlg& dlg)>;
    static Runner SetRunner(Runner runner);
    // The modal loop, or the runner.
    int Run();

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* AddressEdit() const { return m_address; }
    QSpinBox* CountSpin() const { return m_count; }
    QLineEdit* NoteEdit() const { return m_note; }
    QLabel* InfoLabel() const { return m_info; }
    QPushButton* OkButton() const { return m_ok; }

private:
    // The line under the fields: the bytes covered, and a bookmark that OK would replace.
    void ShowInfo();
    std::uint32_t Address() const;

    const CBookmarksDocument& m_doc;
    const std::uint32_t m_original;
    const bool m_bEditing;
    bool m_bNameTyped = false;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_count = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_ok = nullptr;
};
