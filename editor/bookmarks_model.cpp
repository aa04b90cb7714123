#include "editor/bookmarks_model.h"

#include "controls/offset_text.h"
#include "editor/bookmarks_document.h"

#include <QFont>
#include <QList>
#include <QPalette>

#include <algorithm>

namespace {

QString Hex(std::uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

CBookmarksModel::CBookmarksModel(CBookmarksDocument& doc, QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc) {
    connect(&m_doc, &CBookmarksDocument::Changed, this, &CBookmarksModel::Reset);
    connect(&m_doc.Rom(), &CRomDocument::BytesChanged, this, &CBookmarksModel::OnBytesChanged);
    connect(&m_doc.Rom(), &CRomDocument::ImageReplaced, this, &CBookmarksModel::OnImageReplaced);
    connect(&m_doc.Rom(), &CRomDocument::EditableChanged, this, &CBookmarksModel::OnImageReplaced);
    OnImageReplaced();
    Reset();
}

void CBookmarksModel::Reset() {
    beginResetModel();
    m_rows = m_doc.Set().Bookmarks();
    endResetModel();
}

void CBookmarksModel::OnImageReplaced() {
    const CRomDocument& rom = m_doc.Rom();
    m_layout = rom.HasBytes() ? DetectSnesLayout(rom.Data(), rom.Length()) : SnesLayout();
    if (!m_rows.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
    }
}

void CBookmarksModel::OnBytesChanged(std::uint32_t offset, std::uint32_t length) {
    const std::uint64_t end = std::uint64_t{offset} + length;
    for (int row = 0; row < rowCount(); ++row) {
        const Bookmark& b = At(row);
        if (b.address < end && b.End() > offset) {
            emit dataChanged(index(row, kColours), index(row, kColours), {kWordsRole});
        }
    }
}

int CBookmarksModel::RowOf(std::uint32_t address) const {
    const auto it =
        std::lower_bound(m_rows.begin(), m_rows.end(), address,
                         [](const Bookmark& b, std::uint32_t a) { return b.address < a; });
    return it != m_rows.end() && it->address == address ? static_cast<int>(it - m_rows.begin())
                                                        : -1;
}

int CBookmarksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CBookmarksModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString CBookmarksModel::SnesText(const Bookmark& b) const {
    if (b.address < m_layout.RomStart()) {
        return {};
    }
    const auto bus = SnesRomToBus(m_layout.mapping, b.address - m_layout.RomStart());
    return bus ? Hex(*bus >> 16, 2) + u':' + Hex(*bus & 0xFFFF, 4) : QString();
}

QVariant CBookmarksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Bookmark& b = At(index.row());
    const CRomDocument& rom = m_doc.Rom();
    const std::uint64_t length = rom.HasBytes() ? rom.Length() : 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case kName:
            return role == Qt::EditRole ? QString::fromStdString(b.name)
                                        : CBookmarksDocument::OneLine(b.name);
        case kAddress:
            return OffsetText(b.address);
        case kSnes:
            return SnesText(b);
        case kCount:
            return static_cast<uint>(b.count);
        case kNote:
            return role == Qt::EditRole ? QString::fromStdString(b.note)
                                        : CBookmarksDocument::OneLine(b.note);
        default:
            return {};
        }
    case kSortRole:
        switch (index.column()) {
        case kAddress:
        case kColours:
            return static_cast<qulonglong>(b.address);
        case kSnes: {
            const auto bus = b.address >= m_layout.RomStart()
                                 ? SnesRomToBus(m_layout.mapping, b.address - m_layout.RomStart())
                                 : std::nullopt;
            return bus ? static_cast<qulonglong>(*bus) : qulonglong{0x1000000};
        }
        case kCount:
            return static_cast<uint>(b.count);
        case kName:
            return QString::fromStdString(b.name).toCaseFolded();
        case kNote:
            return QString::fromStdString(b.note).toCaseFolded();
        default:
            return {};
        }
    case kWordsRole: {
        if (index.column() != kColours) {
            return {};
        }
        QList<uint> words;
        for (std::uint32_t k = 0; k < b.count; ++k) {
            const std::uint64_t at = b.address + 2ull * k;
            words << (at + 2 <= length ? uint{rom.ReadWord(static_cast<std::uint32_t>(at))}
                                       : kNoWord);
        }
        return QVariant::fromValue(words);
    }
    case Qt::ToolTipRole:
        if (rom.HasBytes() && b.PastEnd(length)) {
            const std::uint64_t inside = b.address < length ? (length - b.address) / 2 : 0;
            return QStringLiteral("%1 of its %2 colors lie past the image end")
                .arg(b.count - inside)
                .arg(b.count);
        }
        if (index.column() == kNote || index.column() == kName) {
            return QString::fromStdString(index.column() == kNote ? b.note : b.name);
        }
        return {};
    case Qt::FontRole:
    case Qt::ForegroundRole:
        // Kept, and shown apart: its words run past the end of this image.
        if (rom.HasBytes() && b.PastEnd(length)) {
            if (role == Qt::ForegroundRole) {
                return QPalette().color(QPalette::Disabled, QPalette::Text);
            }
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == kCount ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant CBookmarksModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const kTitles[] = {"Name", "Address", "SNES", "Count", "Colors", "Note"};
    return section >= 0 && section < kColumns ? QString::fromLatin1(kTitles[section]) : QVariant();
}

Qt::ItemFlags CBookmarksModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && (index.column() == kName || index.column() == kNote)) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool CBookmarksModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) {
        return false;
    }
    Bookmark b = At(index.row());
    const std::string text(TrimBlanks(value.toString().toStdString()));
    if (index.column() == kName) {
        // A name is never emptied: the edit is taken back.
        if (text.empty()) {
            return false;
        }
        b.name = text;
    } else if (index.column() == kNote) {
        b.note = text;
    } else {
        return false;
    }
    if (!ValidBookmark(b)) {
        return false;
    }
    m_doc.Put(b, index.column() == kName ? QStringLiteral("Rename Bookmark")
                                         : QStringLiteral("Change Note"));
    return true;
}
