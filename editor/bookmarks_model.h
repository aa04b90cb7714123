// CBookmarksModel: a ROM's bookmarks as a table, one row a bookmark by address: its name,
// address, SNES address (where the ROM's layout gives one), count, colors and note. The
// colors are read from the ROM document whenever they are shown, and a change of the bytes
// repaints the rows whose words it touches.
#pragma once

#include "core/bookmarks/bookmark_set.h"
#include "core/snes_layout.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

class CBookmarksDocument;

class CBookmarksModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kName, kAddress, kSnes, kCount, kColours, kNote, kColumns };
    // The words of the Colors column as a QList<uint>: a word, or kNoWord past the image end.
    static constexpr int kWordsRole = Qt::UserRole + 1;
    // What the columns sort by: the address and count as numbers, the texts folded.
    static constexpr int kSortRole = Qt::UserRole + 2;
    static constexpr uint kNoWord = 0xFFFFFFFFu;

    explicit CBookmarksModel(CBookmarksDocument& doc, QObject* parent = nullptr);

    const Bookmark& At(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The row of the bookmark at address; -1 when there is none.
    int RowOf(std::uint32_t address) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A name or note typed into its cell: one step of the bookmarks' history.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void Reset();
    void OnBytesChanged(std::uint32_t offset, std::uint32_t length);
    void OnImageReplaced();
    QString SnesText(const Bookmark& b) const;

    CBookmarksDocument& m_doc;
    std::vector<Bookmark> m_rows;
    SnesLayout m_layout;
};
