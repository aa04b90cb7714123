// CHitListModel: the search results as a list model, one row per hit.
#pragma once

#include "core/colour_search.h"

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Row texts are formatted only when a view asks for them, so a model of
// millions of hits costs the hits and nothing more.
class CHitListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CHitListModel(QObject* parent = nullptr);

    // Takes the hits over (ascending offset order, as the search gives them)
    // and resets the model.
    void SetHits(std::vector<SearchHit>&& hits);
    void Clear();
    const std::vector<SearchHit>& Hits() const { return m_hits; }

    // A name for the bytes at an offset (a bookmark's), which ends the row text after a
    // blank where there is one; asked only for rows that are shown.
    using Namer = std::function<QString(std::uint32_t offset)>;
    void SetNamer(Namer namer);
    // The names changed: every row is shown again.
    void NamesChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the row text; Qt::UserRole: the hit's offset.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Prefix matches on the row text are answered from the offsets with a
    // binary search, so type-ahead in a huge list stays instant.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

private:
    std::vector<SearchHit> m_hits;
    Namer m_namer;
};
