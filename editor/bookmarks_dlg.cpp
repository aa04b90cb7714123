/*
 * Shows the document's bookmarks in a sortable, filterable table and turns clicks and keys into
 * calls on the document or the host. Rows pass from the document through the model and a sort and
 * filter proxy to the table, so a row in the table is a proxy row and must be mapped back before
 * the model is asked about it. Bookmarks are handed on by address, which still holds after
 * sorting, filtering or a reset, where a row number may not. Signals from the undo history, the
 * selection, the model and the document lead to UpdateButtons and ShowPlace, which work out the
 * buttons and the text below the list afresh.
 */
#include "editor/bookmarks_dlg.h"

#include "controls/offset_text.h"
#include "editor/bookmarks_document.h"
#include "editor/bookmarks_model.h"
#include "editor/tool_window.h"
#include "platform/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Colors whose words lie past the image end: the Graphics View's checkerboard.
constexpr QRgb kCheckLight = 0xFFC0C0C0;
constexpr QRgb kCheckDark = 0xFF909090;
constexpr int kSwatch = 12;   // a swatch's width where the cell has room
constexpr int kMinSwatch = 2; // the narrowest one
// Room for 16 full swatches: 16 * 12 + 8 = 200 pixels, of which paint takes 3 off each side,
// leaving 194 for the 192 that the swatches need.
constexpr int kColourColumn = 16 * kSwatch + 8;

// The Colorref holds red in its low byte, then green, then blue: 0x00102030 becomes red 0x30,
// green 0x20, blue 0x10.
QColor SwatchColour(uint word) {
    const Colorref c = Bgr555ToColorref(static_cast<Bgr555>(word));
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// The Colors column: the bookmark's words as a row of swatches, read from the image each time
// the cell is painted.
class CSwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class goes first, since it draws the cell's background and selection, which
        // would otherwise cover the swatches.
        QStyledItemDelegate::paint(painter, option, index);
        const QList<uint> words = index.data(CBookmarksModel::kWordsRole).value<QList<uint>>();
        // Must come before the width is worked out, which divides by the number of words.
        if (words.isEmpty()) {
            return;
        }
        const QRect cell = option.rect.adjusted(3, 3, -3, -3);
        // The swatches shrink to fit, within limits. In a cell 194 pixels wide, 16 words get 12
        // pixels each and 32 words get 6; 200 words would get 0, so they are raised to 2 and those
        // that don't fit are left out.
        const int width =
            std::max(kMinSwatch, std::min(kSwatch, cell.width() / static_cast<int>(words.size())));
        painter->save();
        // The last swatch may begin inside the cell and end outside it; the clip keeps it off the
        // next column.
        painter->setClipRect(cell);
        for (qsizetype k = 0; k < words.size(); ++k) {
            const QRect swatch(cell.left() + static_cast<int>(k) * width, cell.top(), width,
                               cell.height());
            // Spares the painting of swatches the clip would hide: at 2 pixels each in 194, the
            // loop ends at k = 97.
            if (swatch.left() > cell.right()) {
                break;
            }
            if (words[k] == CBookmarksModel::kNoWord) {
                for (int y = swatch.top(); y <= swatch.bottom(); y += 2) {
                    for (int x = swatch.left(); x <= swatch.right(); x += 2) {
                        // Squares of 2 by 2 pixels, counted from the swatch's own corner, so each
                        // such swatch starts with a light one: column 0 of row 0 gives 0, light;
                        // column 1 gives 1, dark.
                        const bool dark = ((x - swatch.left()) / 2 + (y - swatch.top()) / 2) % 2;
                        painter->fillRect(QRect(x, y, 2, 2),
                                          QColor::fromRgb(dark ? kCheckDark : kCheckLight));
                    }
                }
            } else {
                painter->fillRect(swatch, SwatchColour(words[k]));
            }
        }
        painter->restore();
    }

    // The Colors column asks for its fixed width however many words a bookmark has, as paint fits
    // them into the cell; the height stays the style's.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        return index.column() == CBookmarksModel::kColours ? QSize(kColourColumn, hint.height())
                                                           : hint;
    }
};

// The list, which tells whether a name is being typed into it.
class CBookmarksTable : public QTableView {
public:
    using QTableView::QTableView;
    // state() is protected in Qt's views, which is why the table needs a class of its own. The
    // dialog's eventFilter asks this before it takes a key.
    bool Editing() const { return state() == EditingState; }
};

// Only many is given the number, so it must hold a %1, while one is used as it stands. With
// "Delete Bookmark" and "Delete %1 Bookmarks", 1 gives the first and 3 gives "Delete 3 Bookmarks";
// 0 takes the plural too.
QString Counted(std::size_t n, const char* one, const char* many) {
    return n == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(n);
}

} // namespace

// The document is held by reference and must outlive the window. The widgets and models are
// children of the dialog or of its table, so Qt deletes them with it.
CBookmarksDlg::CBookmarksDlg(QWidget* parent, CBookmarksDocument& doc, Host host)
    : QDialog(parent), m_doc(doc), m_host(std::move(host)) {
    setWindowTitle(QStringLiteral("Bookmarks"));
    setModal(false);
    setSizeGripEnabled(true);

    m_model = new CBookmarksModel(m_doc, this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Sorting compares what the model returns for this role, not the text the cells show.
    m_proxy->setSortRole(CBookmarksModel::kSortRole);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // -1 makes the filter look in all columns; a row stays when one of them contains the text.
    m_proxy->setFilterKeyColumn(-1);

    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Name, note or address"));
    m_filter->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(m_filter);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);

    m_table = new CBookmarksTable(this);
    m_table->setModel(m_proxy);
    // A view does not take ownership of its delegate, so the table is made its parent. It serves
    // all columns, but only cells with words get swatches.
    m_table->setItemDelegate(new CSwatchDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view starts no edit by itself, so a double click is free for Go To; eventFilter opens
    // the name's editor on F2.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(CBookmarksModel::kAddress, Qt::AscendingOrder);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    const QFontMetrics metrics(m_table->font());
    const int digit = metrics.horizontalAdvance(QStringLiteral("D"));
    m_table->setColumnWidth(CBookmarksModel::kName, digit * 18);
    m_table->setColumnWidth(CBookmarksModel::kAddress, digit * 8);
    m_table->setColumnWidth(CBookmarksModel::kSnes, digit * 8);
    m_table->setColumnWidth(CBookmarksModel::kCount, digit * 6);
    m_table->setColumnWidth(CBookmarksModel::kColours, kColourColumn);
    // The four text columns' 18 + 8 + 8 + 6 digits, 16 more for the stretched last column, and the
    // swatches; the height is that of nine rows, header included.
    m_table->setMinimumSize(digit * (18 + 8 + 8 + 6 + 16) + kColourColumn,
                            m_table->verticalHeader()->defaultSectionSize() * 9);
    // Lets the dialog see the table's key presses before the table acts on them.
    m_table->installEventFilter(this);

    m_place = new QLabel(this);
    m_place->setWordWrap(true);
    m_place->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_go = new QPushButton(QStringLiteral("&Go To"), this);
    m_go->setToolTip(QStringLiteral("The editor goes to the bookmark (Enter or a double click), "
                                    "and the Graphics View's palette with it"));
    m_edit = new QPushButton(QStringLiteral("&Edit..."), this);
    m_edit->setToolTip(QStringLiteral("Name, address, count and note; F2 renames in the list"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_undo = new QPushButton(QStringLiteral("&Undo"), this);
    m_redo = new QPushButton(QStringLiteral("&Redo"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter typed in the
    // filter would then press one of them.
    for (QPushButton* button : {m_go, m_edit, m_delete, m_undo, m_redo, m_close}) {
        button->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_go);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addSpacing(12);
    buttons->addWidget(m_undo);
    buttons->addWidget(m_redo);
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_place);
    layout->addLayout(buttons);

    QUndoStack& history = m_doc.UndoStack();
    connect(m_filter, &QLineEdit::textChanged, m_proxy,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &CBookmarksDlg::GoToCurrent);
    connect(m_go, &QPushButton::clicked, this, &CBookmarksDlg::GoToCurrent);
    connect(m_edit, &QPushButton::clicked, this, &CBookmarksDlg::EditCurrent);
    connect(m_delete, &QPushButton::clicked, this, &CBookmarksDlg::DeleteSelected);
    // A change another program made and the watch has not told of yet comes first; the
    // steps, made on the bookmarks before it, go with it.
    connect(m_undo, &QPushButton::clicked, this, [this, &history] {
        // CatchUp may read the file again and clear the history; undo then finds an empty stack
        // and does nothing.
        m_doc.CatchUp();
        history.undo();
    });
    connect(m_redo, &QPushButton::clicked, this, [this, &history] {
        m_doc.CatchUp();
        history.redo();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    for (const auto& [keys, button] :
         {std::pair{QKeySequence::Undo, m_undo}, std::pair{QKeySequence::Redo, m_redo}}) {
        // The shortcut goes through the button, so it also catches up first, and does nothing
        // while the button is disabled.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    connect(&history, &QUndoStack::indexChanged, this, &CBookmarksDlg::UpdateButtons);
    connect(&history, &QUndoStack::cleanChanged, this, &CBookmarksDlg::UpdateButtons);
    // The table got this selection model from setModel above. Another setModel would bring a new
    // one, and these connections would have to be made again.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CBookmarksDlg::UpdateButtons);
    // Go To and Edit act on the current row, which the list's focus may set alone.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CBookmarksDlg::UpdateButtons);
    // The current bookmark stays current when the list is read again after a change.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_keep = CurrentAddress(); });
    // The proxy connected itself to the model in setSourceModel, before this slot, so its rows are
    // rebuilt by the time SelectAddress maps into them.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_keep) {
            SelectAddress(*m_keep);
        }
        UpdateButtons();
        ShowPlace();
    });
    connect(&m_doc, &CBookmarksDocument::PlaceChanged, this, &CBookmarksDlg::ShowPlace);
    connect(&m_doc.Rom(), &CRomDocument::EditableChanged, this, &CBookmarksDlg::UpdateButtons);

    // The signals tell only of later changes, so the first state is set here.
    ShowPlace();
    UpdateButtons();
}

void CBookmarksDlg::Present() {
    PresentToolWindow(this, m_bPlaced, m_table);
}

std::optional<std::uint32_t> CBookmarksDlg::CurrentAddress() const {
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) {
        return std::nullopt;
    }
    // The table's row counts in sorted and filtered order: if the model's row 5 is shown first,
    // row 0 here maps to 5, and At needs the 5.
    const QModelIndex source = m_proxy->mapToSource(current);
    return m_model->At(source.row()).address;
}

std::vector<std::uint32_t> CBookmarksDlg::SelectedAddresses() const {
    std::vector<std::uint32_t> addresses;
    const std::optional<std::uint32_t> current = CurrentAddress();
    // The current row need not be selected: a Ctrl+click can take it out of the selection and
    // leave it current. It is then not listed, so Delete leaves it alone.
    const bool currentSelected =
        current && m_table->selectionModel()->isRowSelected(m_table->currentIndex().row(), {});
    if (currentSelected) {
        addresses.push_back(*current);
    }
    for (const QModelIndex& row : m_table->selectionModel()->selectedRows()) {
        const std::uint32_t a = m_model->At(m_proxy->mapToSource(row).row()).address;
        // Keeps the current address from being listed twice. With 0x100, 0x200 and 0x300 selected
        // and 0x200 current, the result begins with 0x200 and the other two follow.
        if (!currentSelected || a != *current) {
            addresses.push_back(a);
        }
    }
    return addresses;
}

void CBookmarksDlg::SelectAddress(std::uint32_t address) {
    const int row = m_model->RowOf(address);
    if (row < 0) {
        return;
    }
    const QModelIndex shown = m_proxy->mapFromSource(m_model->index(row, 0));
    // A bookmark the filter hides has no proxy index; the current row and the selection then stay
    // as they are.
    if (shown.isValid()) {
        m_table->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        m_table->scrollTo(shown);
    }
}

void CBookmarksDlg::ForCurrent(const std::function<void(std::uint32_t address)>& act) {
    const std::optional<std::uint32_t> address = CurrentAddress();
    // An empty host function counts as nothing to do, since calling it would throw.
    if (!address || !act) {
        MessageBeep(win::kMB_OK);
        return;
    }
    act(*address);
}

void CBookmarksDlg::GoToCurrent() {
    ForCurrent(m_host.goTo);
}

void CBookmarksDlg::EditCurrent() {
    ForCurrent(m_host.edit);
}

void CBookmarksDlg::DeleteSelected() {
    const std::vector<std::uint32_t> addresses = SelectedAddresses();
    if (addresses.empty()) {
        MessageBeep(win::kMB_OK);
        return;
    }
    // The row after the deleted ones becomes current, so that Delete can go on.
    const int row = m_table->currentIndex().row();
    // All the addresses go in one call, so they make a single step in the history. They were
    // gathered beforehand, because the removal changes the rows they were read from.
    m_doc.Remove(addresses, Counted(addresses.size(), "Delete Bookmark", "Delete %1 Bookmarks"));
    const int rows = m_proxy->rowCount();
    if (rows > 0) {
        // Clamped to the rows left: after the last of 5 is deleted, row 4 becomes 3. With no
        // current row, -1 becomes 0.
        const QModelIndex next = m_proxy->index(std::min(std::max(row, 0), rows - 1), 0);
        m_table->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
}

bool CBookmarksDlg::eventFilter(QObject* watched, QEvent* event) {
    // Keys the list takes itself, not those a name being typed passes on.
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        !static_cast<CBookmarksTable*>(m_table)->Editing()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad arrives with the keypad modifier, and without this mask it would
        // fail the test for no modifiers.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                GoToCurrent();
                return true;
            case Qt::Key_Delete:
                DeleteSelected();
                return true;
            case Qt::Key_F2: {
                const QModelIndex current = m_table->currentIndex();
                if (current.isValid()) {
                    // The name is edited whichever column is current. An explicit edit() works
                    // even though the edit triggers are off.
                    m_table->edit(current.siblingAtColumn(CBookmarksModel::kName));
                }
                return true;
            }
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Go To and Edit follow the current row and Delete the selected rows, as the two can differ; Undo
// and Redo follow the history alone.
void CBookmarksDlg::UpdateButtons() {
    const bool rom = m_doc.Rom().HasBytes();
    const bool current = CurrentAddress().has_value();
    m_go->setEnabled(rom && current);
    m_edit->setEnabled(rom && current);
    m_delete->setEnabled(rom && !m_table->selectionModel()->selectedRows().isEmpty());
    const QUndoStack& history = m_doc.UndoStack();
    m_undo->setEnabled(history.canUndo());
    m_redo->setEnabled(history.canRedo());
    m_undo->setToolTip(history.canUndo() ? history.undoText() : QString());
    m_redo->setToolTip(history.canRedo() ? history.redoText() : QString());
}

void CBookmarksDlg::ShowPlace() {
    const QString path = m_doc.FilePath();
    if (path.isEmpty()) {
        m_place->setText(QStringLiteral("No image is open."));
        m_place->setToolTip(QString());
        return;
    }
    // The text is put together in order: the count, where the bookmarks are kept, then a failed
    // write if there is one. The first parts end in a space so that the next sentence can follow.
    const std::size_t n = m_doc.Set().Count();
    const QString name = QFileInfo(path).fileName();
    const QString shown = QDir::toNativeSeparators(path);
    QString text;
    if (n == 0) {
        text = QStringLiteral("No bookmarks yet: Add Bookmark (Ctrl+D) names the colors at the "
                              "editor's address. ");
    } else {
        text = Counted(n, "1 bookmark. ", "%1 bookmarks. ");
    }
    if (m_doc.InFallback()) {
        // Kept there when the folder or the file beside the ROM could not be written.
        text += QStringLiteral("The file beside the ROM could not be written, so they are kept "
                               "in %1.")
                    .arg(shown);
    } else if (m_doc.FileExists()) {
        // InFallback has to be asked before this: FileExists looks at whichever path is in use, so
        // it is also true for a file in the data folder, which is not beside the ROM.
        text += QStringLiteral("Kept in %1 beside the ROM.").arg(name);
    } else {
        // The path is settled when the ROM is opened, whether or not a file is there, so the place
        // can be named before anything is written.
        text += QStringLiteral("They are kept in %1 beside the ROM.").arg(name);
    }
    // The document keeps this error until a write succeeds or the file is read again, so the
    // warning stays through other refreshes.
    if (!m_doc.WriteError().isEmpty()) {
        text +=
            QStringLiteral(" The last change could not be written: %1.").arg(m_doc.WriteError());
    }
    m_place->setText(text);
    // The text may give only the file's name; the tooltip has the full path.
    m_place->setToolTip(shown);
}
