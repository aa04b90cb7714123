#include "controls/hit_list_model.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <utility>

#include <QString>

namespace {

// Longest row text: eight offset digits, ": ", four word digits.
constexpr std::size_t kRowTextSize = 32;

// Offsets whose text has n digits: six digits zero-filled below 16^6, then
// exactly as many as the value needs.
constexpr std::uint64_t DigitsFloor(int n) {
    return n == 6 ? 0 : std::uint64_t{1} << (4 * (n - 1));
}
constexpr std::uint64_t DigitsCeiling(int n) {
    return std::uint64_t{1} << (4 * n);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct OffsetRange {
    std::uint64_t lo;
    std::uint64_t hi; // exclusive
};

} // namespace

CHitListModel::CHitListModel(QObject* parent) : QAbstractListModel(parent) {}

void CHitListModel::SetHits(std::vector<SearchHit>&& hits) {
    beginResetModel();
    m_hits = std::move(hits);
    endResetModel();
}

void CHitListModel::Clear() {
    beginResetModel();
    // Give the memory back: a search of a blank image can leave hundreds of MiB here.
    std::vector<SearchHit>().swap(m_hits);
    endResetModel();
}

void CHitListModel::SetNamer(Namer namer) {
    m_namer = std::move(namer);
    NamesChanged();
}

void CHitListModel::NamesChanged() {
    if (!m_hits.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
}

int CHitListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // A Qt model counts rows in int; hits beyond that cannot be shown.
    return static_cast<int>(std::min<std::size_t>(m_hits.size(), INT_MAX));
}

QVariant CHitListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.column() != 0 || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= m_hits.size())
        return {};
    const SearchHit& hit = m_hits[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        char text[kRowTextSize];
        const std::size_t length = FormatHitRow(hit, text, sizeof text);
        QString row = QString::fromLatin1(text, static_cast<qsizetype>(length));
        if (m_namer) {
            if (const QString name = m_namer(hit.offset); !name.isEmpty()) {
                row += QLatin1Char(' ') + name;
            }
        }
        return row;
    }
    case Qt::ToolTipRole:
        // The list is narrow: a long name is read whole here.
        return m_namer ? m_namer(hit.offset) : QString();
    case Qt::UserRole:
        return QVariant::fromValue<uint>(hit.offset);
    default:
        return {};
    }
}

Qt::ItemFlags CHitListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QModelIndexList CHitListModel::match(const QModelIndex& start, int role, const QVariant& value,
                                     int hits, Qt::MatchFlags flags) const {
    const Qt::MatchFlags matchType = flags & Qt::MatchTypeMask;
    if (role != Qt::DisplayRole || matchType != Qt::MatchStartsWith ||
        (start.isValid() && start.model() != this) || !value.canConvert<QString>())
        return QAbstractListModel::match(start, role, value, hits, flags);

    QModelIndexList result;
    const int rows = rowCount();
    if (rows == 0 || hits == 0)
        return result;

    // Row texts are plain ASCII, so anything else matches nothing.
    QString prefixText = value.toString();
    if (!flags.testFlag(Qt::MatchCaseSensitive))
        prefixText = prefixText.toUpper();
    std::string prefix;
    prefix.reserve(static_cast<std::size_t>(prefixText.size()));
    for (QChar ch : prefixText) {
        if (ch.unicode() > 0x7F)
            return result;
        prefix.push_back(static_cast<char>(ch.unicode()));
    }

    // The leading hex digits constrain the offset; what follows them can only
    // match where the offset text ends there.
    std::size_t digits = 0;
    std::uint64_t lead = 0;
    while (digits < prefix.size() && HexDigitValue(prefix[digits]) >= 0) {
        if (digits == 8)
            return result; // no offset text is longer
        lead = lead * 16 + static_cast<std::uint64_t>(HexDigitValue(prefix[digits]));
        ++digits;
    }
    const bool exact = digits < prefix.size();

    std::array<OffsetRange, 3> ranges{};
    std::size_t rangeCount = 0;
    for (int n = 6; n <= 8; ++n) {
        const std::size_t width = static_cast<std::size_t>(n);
        OffsetRange range;
        if (exact) {
            if (digits != width)
                continue;
            range = {lead, lead + 1};
        } else {
            if (digits > width)
                continue;
            const int shift = 4 * (n - static_cast<int>(digits));
            range = {lead << shift, (lead + 1) << shift};
        }
        range.lo = std::max(range.lo, DigitsFloor(n));
        range.hi = std::min(range.hi, DigitsCeiling(n));
        if (range.lo < range.hi)
            ranges[rangeCount++] = range;
    }

    // Rows whose offsets fall in the ranges, in row order (the ranges ascend).
    struct RowSpan {
        int first;
        int last; // exclusive
    };
    std::array<RowSpan, 3> spans{};
    std::size_t spanCount = 0;
    const auto begin = m_hits.begin();
    const auto end = m_hits.begin() + rows;
    const auto byOffset = [](const SearchHit& hit, std::uint64_t offset) {
        return hit.offset < offset;
    };
    for (std::size_t i = 0; i < rangeCount; ++i) {
        const auto first = std::lower_bound(begin, end, ranges[i].lo, byOffset);
        const auto last = std::lower_bound(first, end, ranges[i].hi, byOffset);
        if (first == last)
            continue;
        if (exact) {
            // One offset: compare the rest of the text, word included.
            char text[kRowTextSize];
            const std::size_t length = FormatHitRow(*first, text, sizeof text);
            if (length < prefix.size() || !std::equal(prefix.begin(), prefix.end(), text))
                continue;
        }
        spans[spanCount++] = {static_cast<int>(first - begin), static_cast<int>(last - begin)};
    }

    const auto collect = [&](int from, int to) {
        for (std::size_t i = 0; i < spanCount; ++i) {
            for (int row = std::max(from, spans[i].first); row < std::min(to, spans[i].last);
                 ++row) {
                if (hits != -1 && result.size() >= hits)
                    return;
                result.append(index(row, 0));
            }
        }
    };
    const int startRow = start.isValid() ? std::clamp(start.row(), 0, rows) : 0;
    collect(startRow, rows);
    if (flags.testFlag(Qt::MatchWrap))
        collect(0, startRow);
    return result;
}
