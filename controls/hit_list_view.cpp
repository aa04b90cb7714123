#include "controls/hit_list_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <climits>

namespace {

constexpr int kRowMargin = 1;  // above and below the text
constexpr int kTextMargin = 2; // left and right of the text
// Rows far off screen get rectangles clamped to this distance, so that no
// coordinate overflows however many rows lie in between.
constexpr qint64 kFarPixels = qint64{1} << 28;

} // namespace

class CHitListView::CSilentScope {
public:
    explicit CSilentScope(CHitListView& view) : m_view(view) { ++m_view.m_nSilent; }
    ~CSilentScope() {
        if (--m_view.m_nSilent == 0)
            m_view.m_nCurSel = m_view.GetCurSel();
    }
    CSilentScope(const CSilentScope&) = delete;
    CSilentScope& operator=(const CSilentScope&) = delete;

private:
    CHitListView& m_view;
};

CHitListView::CHitListView(QWidget* parent) : QAbstractItemView(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateRowHeight();
}

int CHitListView::GetCount() const {
    const QAbstractItemModel* itemModel = model();
    return itemModel ? itemModel->rowCount(rootIndex()) : 0;
}

int CHitListView::GetTopIndex() const {
    return TopRow();
}

int CHitListView::GetCurSel() const {
    const QItemSelectionModel* selection = selectionModel();
    if (!model() || !selection)
        return -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current.row();
    // While a key moves the selection, it is selected before it becomes current.
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.isValid() && range.parent() == rootIndex())
            return range.top();
    }
    return -1;
}

void CHitListView::SetCurSel(int row) {
    CSilentScope silent(*this);
    QItemSelectionModel* selection = selectionModel();
    if (!model() || !selection)
        return;
    if (row < 0 || row >= GetCount()) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0, rootIndex());
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

std::uint32_t CHitListView::GetItemData(int row) const {
    if (!model() || row < 0 || row >= GetCount())
        return kNoItemData;
    bool ok = false;
    const uint data = model()->index(row, 0, rootIndex()).data(Qt::UserRole).toUInt(&ok);
    return ok ? data : kNoItemData;
}

int CHitListView::VisibleRows() const {
    return std::max(1, viewport()->height() / m_cyRow);
}

void CHitListView::setModel(QAbstractItemModel* newModel) {
    CSilentScope silent(*this);
    if (QAbstractItemModel* oldModel = model())
        disconnect(oldModel, &QAbstractItemModel::rowsRemoved, this, &CHitListView::OnRowsRemoved);
    QAbstractItemView::setModel(newModel);
    if (newModel)
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &CHitListView::OnRowsRemoved);
}

void CHitListView::setSelectionModel(QItemSelectionModel* newSelectionModel) {
    CSilentScope silent(*this);
    QAbstractItemView::setSelectionModel(newSelectionModel);
}

void CHitListView::reset() {
    CSilentScope silent(*this);
    QAbstractItemView::reset();
    // New contents start at the top, laid out at once rather than on a timer.
    verticalScrollBar()->setValue(0);
    doItemsLayout();
}

QRect CHitListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.column() != 0 ||
        index.parent() != rootIndex())
        return {};
    const qint64 y = (qint64{index.row()} - TopRow()) * m_cyRow;
    return QRect(0, static_cast<int>(std::clamp(y, -kFarPixels, kFarPixels)), viewport()->width(),
                 m_cyRow);
}

void CHitListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int top = TopRow();
    const int page = VisibleRows();
    int newTop = top;
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            newTop = row;
        else if (row - top >= page)
            newTop = row - page + 1;
        break;
    case PositionAtTop:
        newTop = row;
        break;
    case PositionAtBottom:
        newTop = row - page + 1;
        break;
    case PositionAtCenter:
        newTop = row - (page - 1) / 2;
        break;
    }
    verticalScrollBar()->setValue(newTop); // clamps to the range
}

int CHitListView::RowAt(int y) const {
    // Floor division, so that points above the viewport give rows above the top.
    const qint64 offset = y >= 0 ? y / m_cyRow : -((qint64{-y} + m_cyRow - 1) / m_cyRow);
    return static_cast<int>(std::clamp<qint64>(TopRow() + offset, -1, INT_MAX));
}

int CHitListView::TopRow() const {
    return verticalScrollBar()->value();
}

QModelIndex CHitListView::indexAt(const QPoint& point) const {
    if (!model() || point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0)
        return {};
    const int row = RowAt(point.y());
    if (row < 0 || row >= GetCount())
        return {};
    return model()->index(row, 0, rootIndex());
}

QModelIndex CHitListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = GetCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // A page moves by one row less than a page, keeping the last row in sight.
    const int pageStep = std::max(1, VisibleRows() - 1);
    qint64 target = row;
    switch (cursorAction) {
    case MoveUp:
    case MoveLeft:
    case MovePrevious:
        target = row < 0 ? 0 : qint64{row} - 1;
        break;
    case MoveDown:
    case MoveRight:
    case MoveNext:
        target = qint64{row} + 1;
        break;
    case MovePageUp:
        target = qint64{std::max(row, 0)} - pageStep;
        break;
    case MovePageDown:
        target = qint64{std::max(row, 0)} + pageStep;
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = count - 1;
        break;
    }
    return model()->index(static_cast<int>(std::clamp<qint64>(target, 0, count - 1)), 0,
                          rootIndex());
}

int CHitListView::horizontalOffset() const {
    return 0;
}

int CHitListView::verticalOffset() const {
    return static_cast<int>(std::min<qint64>(qint64{TopRow()} * m_cyRow, INT_MAX));
}

bool CHitListView::isIndexHidden(const QModelIndex&) const {
    return false;
}

void CHitListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    QItemSelectionModel* selection = selectionModel();
    if (!model() || !selection)
        return;
    const QRect area = rect.normalized();
    const int count = GetCount();
    int first = std::max(RowAt(area.top()), 0);
    const int last = std::min(RowAt(area.bottom()), count - 1);
    if (first > last) {
        selection->select(QItemSelection(), command);
        return;
    }
    if (selectionMode() == SingleSelection)
        first = last;
    selection->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())),
        command);
}

QRegion CHitListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = TopRow();
    const int bottom = top + VisibleRows(); // the partly shown row below the page too
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * m_cyRow, viewport()->width(),
                            (last - first + 1) * m_cyRow);
    }
    return region;
}

QItemSelectionModel::SelectionFlags CHitListView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    if (selectionMode() != SingleSelection)
        return QAbstractItemView::selectionCommand(index, event);
    // A list box has no Ctrl+click deselection: every press, drag step and key
    // selects the row it reaches, and the release changes nothing.
    if (!index.isValid() || (event && event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void CHitListView::updateGeometries() {
    const int page = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, GetCount() - page));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void CHitListView::scrollContentsBy(int, int) {
    // Only a page of rows is ever drawn, so repainting beats shifting pixels.
    viewport()->update();
}

void CHitListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QPalette& colours = palette();
    const QRect area = event->rect();
    painter.fillRect(area, colours.brush(group, QPalette::Base));

    const int count = GetCount();
    if (count == 0)
        return;
    const int top = TopRow();
    const int first = std::max(RowAt(area.top()), top);
    const int last = std::min(RowAt(area.bottom()), count - 1);
    const int width = viewport()->width();
    const QItemSelectionModel* selection = selectionModel();
    const QModelIndex current = currentIndex();
    const QFontMetrics metrics = fontMetrics();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        const QRect rowRect(0, (row - top) * m_cyRow, width, m_cyRow);
        const bool selected = selection && selection->isSelected(index);
        if (selected)
            painter.fillRect(rowRect, colours.brush(group, QPalette::Highlight));
        painter.setPen(colours.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect textRect = rowRect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        const QString text = metrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (index == current && hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = rowRect;
            option.backgroundColor =
                colours.color(group, selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
}

void CHitListView::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        UpdateRowHeight();
        updateGeometries();
        viewport()->update();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

void CHitListView::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (m_nSilent > 0)
        return; // the scope's end takes the new selection over silently
    const int row = GetCurSel();
    if (row == m_nCurSel)
        return;
    m_nCurSel = row;
    m_bPickPending = false;
    emit SelChange();
}

void CHitListView::mousePressEvent(QMouseEvent* event) {
    m_bPickPending =
        event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
    QAbstractItemView::mousePressEvent(event);
}

void CHitListView::mouseDoubleClickEvent(QMouseEvent* event) {
    m_bPickPending =
        event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void CHitListView::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractItemView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_bPickPending)
        return;
    m_bPickPending = false;
    // A click that left the selection where it was still picks that row again.
    if (m_nSilent == 0 && GetCurSel() >= 0) {
        m_nCurSel = GetCurSel();
        emit SelChange();
    }
}

void CHitListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    viewport()->update();
}

void CHitListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // The selection that rows take with them is not the user's doing; the
    // matching rowsRemoved ends the silent stretch.
    ++m_nSilent;
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void CHitListView::OnRowsRemoved() {
    if (m_nSilent > 0 && --m_nSilent == 0)
        m_nCurSel = GetCurSel();
    updateGeometries();
    viewport()->update();
}

void CHitListView::UpdateRowHeight() {
    m_cyRow = std::max(1, fontMetrics().lineSpacing() + 2 * kRowMargin);
}
