// CHitListView: a list box view for models of any size.
#pragma once

#include <QAbstractItemView>

#include <cstdint>

// Every row has the same height, so the layout is arithmetic on the row
// number and the view keeps nothing per row. The vertical scroll bar counts
// rows, not pixels, so its range holds any row count.
//
// Behaves as a single-selection list box: a click or a key selects a row and
// the selection follows the current row. SelChange() reports every change of
// the selected row made by the user, and a click on the row that is already
// selected, so that picking it again works as a list box does; changes made
// from code (SetCurSel, a model reset, a new model) are silent.
class CHitListView : public QAbstractItemView {
    Q_OBJECT
public:
    // GetItemData's answer for a row that does not exist; no offset reaches it.
    static constexpr std::uint32_t kNoItemData = 0xFFFFFFFFu;

    explicit CHitListView(QWidget* parent = nullptr);

    int GetCurSel() const; // -1 when no row is selected
    // Selects the row and scrolls it into view; a row out of range clears the selection.
    void SetCurSel(int row);
    std::uint32_t GetItemData(int row) const; // the row's Qt::UserRole value
    int GetCount() const;
    int GetTopIndex() const;

    int RowHeight() const { return m_cyRow; }
    // Rows that fit the viewport completely; at least 1.
    int VisibleRows() const;

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    void reset() override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    void SelChange();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    // Counts nested stretches in which selection changes come from code.
    class CSilentScope;

    void OnRowsRemoved();
    void UpdateRowHeight();
    int RowAt(int y) const; // may lie outside the model
    int TopRow() const;

    int m_cyRow = 1;
    int m_nCurSel = -1; // the selected row last reported, or set silently
    int m_nSilent = 0;
    // A left press on a row that has not yet been reported as a pick.
    bool m_bPickPending = false;
};
