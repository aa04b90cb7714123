/*
 * Holds a bookmark file as a list of lines and finds the innermost bookmark at an offset. m_lines
 * is the data; m_nBookmarks, m_bounds and m_owners are derived from it. The owners are indexes
 * into m_lines, so a change that moves lines or alters a bookmark's range must reach Reindex
 * before Innermost is asked again. The public methods see to that, the bulk ones once at their
 * end. Lookups by address scan m_lines directly and so stay right while the index is stale.
 */
#include "core/bookmarks/bookmark_set.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// The result is a view into the caller's text and lives no longer than that text; a text of blanks
// alone gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // Left here are continuation bytes out of place (0x80 to 0xBF), 0xC0 and 0xC1, which
            // start only overlong forms, and 0xF5 up, which would pass U+10FFFF.
            return false;
        }
        // The sequence takes extra + 1 bytes: with two left and extra 2, the last one is missing.
        if (text.size() - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) {
                return false;
            }
            cp = cp << 6 | (t & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are no UTF-8.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by the number of continuation bytes. E0 80 80 gives 0, below 0x800,
        // and ED A0 80 gives the surrogate 0xD800; both are refused.
        if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

bool ValidBookmark(const Bookmark& bookmark, std::string* why) {
    const auto fail = [why](const char* text) {
        if (why != nullptr) {
            *why = text;
        }
        return false;
    };
    // Reindex relies on a count of at least 1, which puts a bookmark's end after its start.
    if (bookmark.count < 1 || bookmark.count > kMaxBookmarkWords) {
        return fail("a bookmark covers 1 to 256 colors");
    }
    // Tested before the blanks at the ends, so that a name of blanks alone is reported as missing.
    if (TrimBlanks(bookmark.name).empty()) {
        return fail("a bookmark needs a name");
    }
    if (!IsUtf8(bookmark.name) || !IsUtf8(bookmark.note)) {
        return fail("names and notes are UTF-8 text");
    }
    if (TrimBlanks(bookmark.name) != bookmark.name || TrimBlanks(bookmark.note) != bookmark.note) {
        return fail("names and notes have no blanks at their ends");
    }
    return true;
}

std::vector<Bookmark> CBookmarkSet::Bookmarks() const {
    std::vector<Bookmark> all;
    all.reserve(m_nBookmarks);
    for (const Line& line : m_lines) {
        if (line.bookmark) {
            all.push_back(*line.bookmark);
        }
    }
    std::sort(all.begin(), all.end(),
              [](const Bookmark& a, const Bookmark& b) { return a.address < b.address; });
    return all;
}

std::ptrdiff_t CBookmarkSet::IndexOf(std::uint32_t address) const {
    for (std::size_t k = 0; k < m_lines.size(); ++k) {
        if (m_lines[k].bookmark && m_lines[k].bookmark->address == address) {
            return static_cast<std::ptrdiff_t>(k);
        }
    }
    return -1;
}

// The pointer leads into m_lines, so a later change to the set may leave it dangling.
const Bookmark* CBookmarkSet::At(std::uint32_t address) const {
    const std::ptrdiff_t k = IndexOf(address);
    return k < 0 ? nullptr : &*m_lines[static_cast<std::size_t>(k)].bookmark;
}

CBookmarkSet::PutResult CBookmarkSet::Put(const Bookmark& bookmark) {
    const PutResult result = PutUnindexed(bookmark);
    if (result != PutResult::Unchanged) {
        Reindex();
    }
    return result;
}

CBookmarkSet::PutResult CBookmarkSet::PutUnindexed(const Bookmark& bookmark) {
    if (const std::ptrdiff_t k = IndexOf(bookmark.address); k >= 0) {
        Line& line = m_lines[static_cast<std::size_t>(k)];
        // An equal bookmark leaves the line's text alone, so it is written back as it was read.
        if (*line.bookmark == bookmark) {
            return PutResult::Unchanged;
        }
        line.bookmark = bookmark;
        line.text.clear();
        return PutResult::Replaced;
    }
    std::ptrdiff_t below = -1; // the line of the greatest address below the new one
    std::ptrdiff_t above = -1; // the first line of an address above it
    for (std::size_t k = 0; k < m_lines.size(); ++k) {
        const std::optional<Bookmark>& b = m_lines[k].bookmark;
        if (!b) {
            continue;
        }
        if (b->address < bookmark.address) {
            if (below < 0 ||
                b->address > m_lines[static_cast<std::size_t>(below)].bookmark->address) {
                below = static_cast<std::ptrdiff_t>(k);
            }
        } else if (above < 0) {
            above = static_cast<std::ptrdiff_t>(k);
        }
    }
    const std::ptrdiff_t at = below >= 0   ? below + 1
                              : above >= 0 ? above
                                           : static_cast<std::ptrdiff_t>(m_lines.size());
    m_lines.insert(m_lines.begin() + at, Line{bookmark, {}});
    ++m_nBookmarks;
    return PutResult::Added;
}

bool CBookmarkSet::Replace(std::uint32_t from, const Bookmark& bookmark) {
    std::ptrdiff_t k = IndexOf(from);
    if (k < 0) {
        return false;
    }
    // The other holder of the new address goes first, since an address may stand only once. When
    // the address stays the same the search is skipped, as it would find the line being replaced.
    if (const std::ptrdiff_t other = from != bookmark.address ? IndexOf(bookmark.address) : -1;
        other >= 0) {
        m_lines.erase(m_lines.begin() + other);
        --m_nBookmarks;
        // Erasing an earlier line moves this one up: with other 2 and k 5, k becomes 4.
        k -= other < k ? 1 : 0;
    }
    Line& line = m_lines[static_cast<std::size_t>(k)];
    if (*line.bookmark != bookmark) {
        line.bookmark = bookmark;
        line.text.clear();
    }
    Reindex();
    return true;
}

bool CBookmarkSet::Remove(std::uint32_t address) {
    const std::ptrdiff_t k = IndexOf(address);
    if (k < 0) {
        return false;
    }
    m_lines.erase(m_lines.begin() + k);
    --m_nBookmarks;
    Reindex();
    return true;
}

void CBookmarkSet::AppendLine(std::optional<Bookmark> bookmark, std::string text) {
    const bool isBookmark = bookmark.has_value();
    m_lines.push_back(Line{std::move(bookmark), std::move(text)});
    // A kept line added at the end shifts no index and covers no offset, so the lookup still
    // holds.
    if (isBookmark) {
        ++m_nBookmarks;
        Reindex();
    }
}

void CBookmarkSet::AppendLines(std::vector<Line> lines) {
    std::size_t added = 0;
    for (Line& line : lines) {
        added += line.bookmark ? 1 : 0;
        m_lines.push_back(std::move(line));
    }
    if (added > 0) {
        m_nBookmarks += added;
        Reindex();
    }
}

// Stretch k runs from m_bounds[k] up to the next bound and belongs to line m_owners[k]. With A at
// 0x100 of 16 words and B at 0x108 of 4, the bounds are 0x100, 0x108, 0x110, 0x120 and the owners
// A, B, A, -1.
void CBookmarkSet::Reindex() {
    m_bounds.clear();
    m_owners.clear();
    // A sweep over the starts and ends: the bookmarks open at each offset ordered so that
    // the innermost comes first.
    struct Edge {
        // 64 bits, because a bookmark near the top of the 32-bit addresses ends past them.
        std::uint64_t at;
        bool start;
        std::ptrdiff_t line;
    };
    std::vector<Edge> edges;
    edges.reserve(2 * m_nBookmarks);
    for (std::size_t k = 0; k < m_lines.size(); ++k) {
        if (const std::optional<Bookmark>& b = m_lines[k].bookmark) {
            edges.push_back({b->address, true, static_cast<std::ptrdiff_t>(k)});
            edges.push_back({b->End(), false, static_cast<std::ptrdiff_t>(k)});
        }
    }
    // Edges at one offset may come in any order: they belong to different bookmarks, and the sweep
    // takes them together.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
    using Key = std::tuple<std::uint32_t, std::uint64_t, std::ptrdiff_t>;
    const auto keyOf = [this](std::ptrdiff_t line) {
        const Bookmark& b = *m_lines[static_cast<std::size_t>(line)].bookmark;
        // Fewer words first; of equal ones, the later start (its complement sorts first).
        return Key{b.count, ~std::uint64_t{b.address}, line};
    };
    std::set<Key> open;
    for (std::size_t e = 0; e < edges.size();) {
        const std::uint64_t at = edges[e].at;
        // The owner is read only after all edges at this offset, so a bookmark starting where
        // another ends leaves no empty stretch between them.
        for (; e < edges.size() && edges[e].at == at; ++e) {
            if (edges[e].start) {
                open.insert(keyOf(edges[e].line));
            } else {
                open.erase(keyOf(edges[e].line));
            }
        }
        const std::ptrdiff_t owner = open.empty() ? -1 : std::get<2>(*open.begin());
        // An edge that leaves the innermost bookmark as it was adds no bound, such as a wide one
        // starting inside a narrower one.
        if (m_owners.empty() || m_owners.back() != owner) {
            m_bounds.push_back(at);
            m_owners.push_back(owner);
        }
    }
}

const Bookmark* CBookmarkSet::Innermost(std::uint64_t offset) const {
    // The bound before the first one past offset governs it: in Reindex's example 0x10C finds
    // 0x110, and the stretch before that is B's. An offset below the first bound, or an empty
    // lookup, gives null.
    const auto after = std::upper_bound(m_bounds.begin(), m_bounds.end(), offset);
    if (after == m_bounds.begin()) {
        return nullptr;
    }
    const std::ptrdiff_t owner = m_owners[static_cast<std::size_t>(after - m_bounds.begin() - 1)];
    return owner < 0 ? nullptr : &*m_lines[static_cast<std::size_t>(owner)].bookmark;
}

CBookmarkSet::MergeCount
CBookmarkSet::Merge(const std::vector<Bookmark>& incoming,
                    const std::function<ClashChoice(const Clash& clash)>& decide) {
    MergeCount count;
    // Indexed once at the end: a file of thousands merges in a moment.
    for (const Bookmark& b : incoming) {
        // At sees what this loop has already put in, so an address repeated within incoming counts
        // as the same or as a clash the second time. The pointer must not be used after
        // PutUnindexed, which can move the lines.
        const Bookmark* current = At(b.address);
        if (current == nullptr) {
            PutUnindexed(b);
            ++count.added;
            continue;
        }
        if (*current == b) {
            ++count.same;
            continue;
        }
        // decide gets copies of both bookmarks. The lookup may be stale during the call, so decide
        // must not ask this set for Innermost.
        switch (decide(Clash{*current, b})) {
        case ClashChoice::TakeIncoming:
            PutUnindexed(b);
            ++count.replaced;
            break;
        case ClashChoice::KeepCurrent:
            ++count.kept;
            break;
        case ClashChoice::Stop:
            count.stopped = true;
            // Bookmarks merged before the stop remain, so the lookup is rebuilt on this way out
            // too; the clash that stopped is in none of the counts.
            Reindex();
            return count;
        }
    }
    Reindex();
    return count;
}
