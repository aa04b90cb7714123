#include "controls/tile_canvas.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// A palette past the image end: its colours show as this checkerboard, two pixels a square.
constexpr QRgb kCheckLight = 0xFFC0C0C0;
constexpr QRgb kCheckDark = 0xFF909090;
// Where the colour table has no entry (a colour past the image end); never drawn as such.
constexpr QRgb kMissingGrey = 0xFFA8A8A8;

QRgb Check(int x, int y) {
    return ((x >> 1) ^ (y >> 1)) & 1 ? kCheckDark : kCheckLight;
}

// Bit 7 of byte lane k set where the row's pixel in that lane (memory order) holds one of
// the changed indices. A colour edit changes one or two indices: those are found eight
// pixels at a time, the bytes of the row compared all at once; more go through the table.
std::uint64_t RowMatches(const std::uint8_t* row, const std::vector<std::uint8_t>& list,
                         const std::array<bool, 256>& changed) {
    std::uint64_t pixels;
    std::memcpy(&pixels, row, sizeof pixels);
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    if (list.size() > 4) {
        std::array<std::uint8_t, 8> lanes{};
        for (int x = 0; x < kTileSize; ++x)
            lanes[static_cast<std::size_t>(x)] = changed[row[x]] ? 0x80 : 0;
        std::uint64_t equal;
        std::memcpy(&equal, lanes.data(), sizeof equal);
        return equal;
    }
    std::uint64_t equal = 0;
    for (const std::uint8_t v : list) {
        const std::uint64_t x = pixels ^ (0x0101010101010101ull * v);
        // Bit 7 of a byte is set where the byte is not zero, exactly (no borrows).
        const std::uint64_t nonzero = (((x & kLow7) + kLow7) | x) & ~kLow7;
        equal |= ~nonzero & ~kLow7;
    }
    return equal;
}

// The pixel at 1x (x, y) as a block of Z x Z at the zoom.
template <int Z> void PutBlock(QRgb* bits, qsizetype stride, int x, int y, QRgb c) {
    QRgb* at = bits + static_cast<qsizetype>(y) * Z * stride + x * Z;
    for (int k = 0; k < Z; ++k, at += stride)
        for (int j = 0; j < Z; ++j)
            at[j] = c;
}

using BlockPutter = void (*)(QRgb*, qsizetype, int, int, QRgb);
constexpr BlockPutter kBlockPutters[] = {PutBlock<1>, PutBlock<2>, PutBlock<3>, PutBlock<4>,
                                         PutBlock<5>, PutBlock<6>, PutBlock<7>, PutBlock<8>};

} // namespace

CTileCanvas::CTileCanvas(QWidget* parent) : QWidget(parent), m_format(&DefaultTileFormat()) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // As wide as the sheet at the zoom (a narrower window scrolls it), as tall as given.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    Rebuild();
}

void CTileCanvas::SetSource(Source source) {
    m_source = std::move(source);
    Rebuild();
    update();
    RefreshHover();
}

void CTileCanvas::SetImage(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr) {
        SetSource(nullptr);
        return;
    }
    SetSource([data, length] { return std::span<const std::uint8_t>(data, length); });
}

void CTileCanvas::SetPaletteSource(Source source) {
    m_paletteSource = std::move(source);
    Rebuild();
    update();
    RefreshHover();
}

namespace {

void PullFrom(const CTileCanvas::Source& source, const std::uint8_t*& data, std::uint32_t& length) {
    const std::span<const std::uint8_t> bytes = source ? source() : std::span<const std::uint8_t>();
    data = bytes.empty() ? nullptr : bytes.data();
    length = data != nullptr
                 ? static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu))
                 : 0;
}

} // namespace

void CTileCanvas::Pull() {
    PullFrom(m_source, m_pData, m_nLength);
    if (m_paletteSource) {
        PullFrom(m_paletteSource, m_pColourData, m_nColourLength);
    } else {
        m_pColourData = m_pData;
        m_nColourLength = m_nLength;
    }
}

void CTileCanvas::SetView(const TileFormat& format, std::uint32_t address, int columns,
                          std::uint32_t palette, int zoom) {
    const bool resized = columns != m_nColumns || zoom != m_nZoom;
    m_format = &format;
    m_address = address;
    m_nColumns = std::clamp(columns, 1, 64);
    m_palette = palette;
    m_nZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (resized) {
        updateGeometry();
        UpdateRows();
    }
    Rebuild();
    update();
    RefreshHover();
}

void CTileCanvas::RefreshHover() {
    // What lies under the pointer may have changed with the bytes or the view.
    if (underMouse())
        HoverAt(mapFromGlobal(QCursor::pos()));
    else if (m_hovered) {
        m_hovered.reset();
        emit Hovered(std::nullopt);
    }
}

int CTileCanvas::MissingColours() const {
    return static_cast<int>(m_format->Colours() - m_nColoursInside);
}

int CTileCanvas::TilesInside() const {
    if (m_pData == nullptr || m_address >= m_nLength)
        return 0;
    const std::uint64_t whole = (std::uint64_t{m_nLength} - m_address) / m_format->bytesPerTile;
    return static_cast<int>(
        std::min<std::uint64_t>(whole, static_cast<std::uint64_t>(TilesShown())));
}

bool CTileCanvas::TileInside(int n) const {
    const std::uint64_t start =
        std::uint64_t{m_address} +
        std::uint64_t{static_cast<std::uint32_t>(n)} * m_format->bytesPerTile;
    return m_pData != nullptr && start + m_format->bytesPerTile <= m_nLength;
}

void CTileCanvas::ReadColours() {
    std::array<Bgr555, 256> words{};
    m_nColoursInside = m_pColourData != nullptr
                           ? ReadTileColours(m_pColourData, m_nColourLength, m_palette,
                                             m_format->Colours(), words.data())
                           : 0;
    for (std::uint32_t i = 0; i < m_format->Colours(); ++i)
        m_colours[i] = i < m_nColoursInside ? 0xFF000000u | Bgr555ToRgb888(words[i]) : kMissingGrey;
}

void CTileCanvas::Rebuild() {
    Pull();
    m_background = palette().color(QPalette::Window).rgb();
    m_indices.assign(static_cast<std::size_t>(SheetWidth()) * SheetHeight(), 0);
    if (m_sheet.size() != QSize(SheetWidth() * m_nZoom, SheetHeight() * m_nZoom))
        m_sheet = QImage(SheetWidth() * m_nZoom, SheetHeight() * m_nZoom, QImage::Format_RGB32);
    ReadColours();
    for (int n = 0; n < TilesShown(); ++n) {
        DecodeTile(n);
        ColourTile(n);
    }
}

void CTileCanvas::DecodeTile(int n) {
    std::uint8_t* out = m_indices.data() +
                        static_cast<std::size_t>(n / m_nColumns) * kTileSize * SheetWidth() +
                        static_cast<std::size_t>(n % m_nColumns) * kTileSize;
    if (TileInside(n)) {
        m_format->decode(m_pData + m_address + static_cast<std::size_t>(n) * m_format->bytesPerTile,
                         1, out, SheetWidth());
    } else {
        for (int r = 0; r < kTileSize; ++r)
            std::memset(out + static_cast<std::ptrdiff_t>(r) * SheetWidth(), 0, kTileSize);
    }
}

namespace {

// One tile's colours, a row of eight at a time, into the sheet at zoom Z: each pixel a
// block of Z x Z. The zoom is a constant here so that the copies unroll.
template <int Z>
void PutTile(QRgb* at, qsizetype stride, const QRgb (&rows)[kTileSize][kTileSize]) {
    for (int y = 0; y < kTileSize; ++y) {
        QRgb line[kTileSize * Z];
        for (int x = 0; x < kTileSize; ++x)
            for (int j = 0; j < Z; ++j)
                line[x * Z + j] = rows[y][x];
        for (int k = 0; k < Z; ++k, at += stride)
            std::memcpy(at, line, sizeof line);
    }
}

using TilePutter = void (*)(QRgb*, qsizetype, const QRgb (&)[kTileSize][kTileSize]);
constexpr TilePutter kPutters[] = {PutTile<1>, PutTile<2>, PutTile<3>, PutTile<4>,
                                   PutTile<5>, PutTile<6>, PutTile<7>, PutTile<8>};

} // namespace

void CTileCanvas::ColourTile(int n) {
    const int left = (n % m_nColumns) * kTileSize;
    const int top = (n / m_nColumns) * kTileSize;
    QRgb rows[kTileSize][kTileSize];
    if (TileInside(n) && m_nColoursInside == m_format->Colours()) {
        for (int y = 0; y < kTileSize; ++y) {
            const std::uint8_t* index =
                m_indices.data() + static_cast<std::size_t>(top + y) * SheetWidth() + left;
            for (int x = 0; x < kTileSize; ++x)
                rows[y][x] = m_colours[index[x]];
        }
    } else if (TileInside(n)) {
        for (int y = 0; y < kTileSize; ++y) {
            const std::uint8_t* index =
                m_indices.data() + static_cast<std::size_t>(top + y) * SheetWidth() + left;
            for (int x = 0; x < kTileSize; ++x)
                rows[y][x] =
                    index[x] < m_nColoursInside ? m_colours[index[x]] : Check(left + x, top + y);
        }
    } else {
        // Past the image end there is nothing to show: the window's own background.
        for (auto& row : rows)
            std::fill(std::begin(row), std::end(row), m_background);
    }
    // The sheet is kept at the zoom, so that a paint is a plain copy.
    const qsizetype stride = m_sheet.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* at = reinterpret_cast<QRgb*>(m_sheet.bits()) +
               static_cast<qsizetype>(top) * m_nZoom * stride + left * m_nZoom;
    kPutters[m_nZoom - 1](at, stride, rows);
}

QRect CTileCanvas::TileRect(int n) const {
    const int side = kTileSize * m_nZoom;
    return QRect((n % m_nColumns) * side, (n / m_nColumns) * side, side, side);
}

void CTileCanvas::BytesChanged(std::uint32_t offset, std::uint32_t length) {
    const Span span{offset, std::uint64_t{offset} + length};
    Changed(span, m_paletteSource ? Span{} : span);
}

void CTileCanvas::PaletteBytesChanged(std::uint32_t offset, std::uint32_t length) {
    const Span span{offset, std::uint64_t{offset} + length};
    Changed(m_paletteSource ? Span{} : span, span);
}

void CTileCanvas::Changed(Span tiles, Span colours) {
    Pull();
    if (m_pData == nullptr || (tiles.end == tiles.offset && colours.end == colours.offset))
        return;

    // The colours first: a tile decoded again below takes the new ones.
    std::array<bool, 256> changed{};
    std::vector<std::uint8_t> list;
    const std::uint64_t paletteEnd = std::uint64_t{m_palette} + 2 * m_format->Colours();
    if (colours.end > m_palette && colours.offset < paletteEnd) {
        const auto before = m_colours;
        const std::uint32_t insideBefore = m_nColoursInside;
        ReadColours();
        for (std::uint32_t i = 0; i < m_format->Colours(); ++i) {
            changed[i] = before[i] != m_colours[i] || (i < insideBefore) != (i < m_nColoursInside);
            if (changed[i])
                list.push_back(static_cast<std::uint8_t>(i));
        }
    }

    std::vector<std::uint8_t> dirty(static_cast<std::size_t>(TilesShown()), 0);
    bool any = false;
    // Tiles whose own bytes changed.
    const std::uint64_t bpt = m_format->bytesPerTile;
    const std::uint64_t viewEnd = std::uint64_t{m_address} + TilesShown() * bpt;
    if (tiles.end > m_address && tiles.offset < viewEnd) {
        const std::uint64_t first = tiles.offset > m_address ? (tiles.offset - m_address) / bpt : 0;
        const std::uint64_t last = std::min<std::uint64_t>(
            (tiles.end - 1 - m_address) / bpt, static_cast<std::uint64_t>(TilesShown()) - 1);
        for (std::uint64_t n = first; n <= last; ++n) {
            DecodeTile(static_cast<int>(n));
            ColourTile(static_cast<int>(n));
            dirty[n] = 1;
            any = true;
        }
    }

    // Tiles that use a colour whose word changed: only those pixels are written again.
    if (!list.empty()) {
        const qsizetype stride = m_sheet.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        QRgb* const bits = reinterpret_cast<QRgb*>(m_sheet.bits());
        const BlockPutter put = kBlockPutters[m_nZoom - 1];
        for (int n = 0; n < TilesShown(); ++n) {
            if (dirty[static_cast<std::size_t>(n)] || !TileInside(n))
                continue;
            const int left = (n % m_nColumns) * kTileSize;
            const int top = (n / m_nColumns) * kTileSize;
            bool uses = false;
            for (int y = top; y < top + kTileSize; ++y) {
                const std::uint8_t* index =
                    m_indices.data() + static_cast<std::size_t>(y) * SheetWidth() + left;
                std::uint64_t equal = RowMatches(index, list, changed);
                if (equal == 0)
                    continue;
                uses = true;
                for (; equal != 0; equal &= equal - 1) {
                    const int lane = std::countr_zero(equal) / 8;
                    const int x =
                        std::endian::native == std::endian::little ? lane : kTileSize - 1 - lane;
                    const std::uint8_t i = index[x];
                    put(bits, stride, left + x, y,
                        i < m_nColoursInside ? m_colours[i] : Check(left + x, y));
                }
            }
            if (uses) {
                dirty[static_cast<std::size_t>(n)] = 1;
                any = true;
            }
        }
    }
    if (!any)
        return;
    // One rectangle for each run of changed tiles in a row.
    QRegion region;
    for (int n = 0; n < TilesShown();) {
        if (!dirty[static_cast<std::size_t>(n)]) {
            ++n;
            continue;
        }
        const int first = n;
        while (n < TilesShown() && dirty[static_cast<std::size_t>(n)] &&
               (n == first || n % m_nColumns != 0))
            ++n;
        region += TileRect(first).united(TileRect(n - 1));
    }
    // At once, not at the next paint event: the view follows a slider step by step.
    repaint(region);
    RefreshHover();
}

std::optional<CTileCanvas::Hit> CTileCanvas::HitAt(QPoint point) const {
    if (point.x() < 0 || point.y() < 0)
        return std::nullopt;
    const int px = point.x() / m_nZoom;
    const int py = point.y() / m_nZoom;
    if (px >= SheetWidth() || py >= SheetHeight())
        return std::nullopt;
    const int n = (py / kTileSize) * m_nColumns + px / kTileSize;
    if (!TileInside(n))
        return std::nullopt;
    Hit hit;
    hit.tile = m_address + static_cast<std::uint32_t>(n) * m_format->bytesPerTile;
    hit.x = px % kTileSize;
    hit.y = py % kTileSize;
    hit.index = m_indices[static_cast<std::size_t>(py) * SheetWidth() + px];
    hit.word = std::uint64_t{m_palette} + 2 * static_cast<std::uint64_t>(hit.index);
    hit.inside = static_cast<std::uint32_t>(hit.index) < m_nColoursInside;
    return hit;
}

QImage CTileCanvas::IndexedPicture() const {
    const int tiles = TilesInside();
    if (tiles == 0)
        return QImage();
    const int height = (tiles + m_nColumns - 1) / m_nColumns * kTileSize;
    QImage picture(SheetWidth(), height, QImage::Format_Indexed8);
    picture.setColorTable(QList<QRgb>(m_colours.begin(), m_colours.begin() + m_nColoursInside));
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y),
                    m_indices.data() + static_cast<std::size_t>(y) * SheetWidth(),
                    static_cast<std::size_t>(SheetWidth()));
    return picture;
}

QSize CTileCanvas::sizeHint() const {
    const int side = kTileSize * m_nZoom;
    return QSize(m_nColumns * side, 8 * side);
}

QSize CTileCanvas::minimumSizeHint() const {
    // A row of tiles; wide sheets (64 columns at 8x are 4096 pixels) are scrolled across by
    // the window rather than pushing it past the screen.
    const int side = kTileSize * m_nZoom;
    return QSize(m_nColumns * side, side);
}

void CTileCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect sheet(0, 0, SheetWidth() * m_nZoom, SheetHeight() * m_nZoom);
    const QRect shown = event->rect() & sheet;
    if (!shown.isEmpty())
        painter.drawImage(shown.topLeft(), m_sheet, shown);
    const QRegion rest = QRegion(event->rect()) - sheet;
    for (const QRect& r : rest)
        painter.fillRect(r, palette().color(QPalette::Window));
}

void CTileCanvas::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        Rebuild();
        update();
    }
}

void CTileCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateRows();
}

void CTileCanvas::UpdateRows() {
    const int rows = std::max(1, height() / (kTileSize * m_nZoom));
    if (rows == m_nRows)
        return;
    m_nRows = rows;
    Rebuild();
    update();
    RefreshHover();
    emit RowsChanged(rows);
}

void CTileCanvas::HoverAt(QPoint point) {
    const std::optional<Hit> hit = HitAt(point);
    const bool same = hit.has_value() == m_hovered.has_value() &&
                      (!hit || (hit->tile == m_hovered->tile && hit->x == m_hovered->x &&
                                hit->y == m_hovered->y && hit->index == m_hovered->index &&
                                hit->word == m_hovered->word && hit->inside == m_hovered->inside));
    if (same)
        return;
    m_hovered = hit;
    emit Hovered(hit);
}

void CTileCanvas::mouseMoveEvent(QMouseEvent* event) {
    HoverAt(event->position().toPoint());
}

void CTileCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (const std::optional<Hit> hit = HitAt(event->position().toPoint()))
        emit Clicked(*hit);
}

void CTileCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hovered) {
        m_hovered.reset();
        emit Hovered(std::nullopt);
    }
}

void CTileCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the window scrolls
        return;
    }
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        emit ZoomWheel(steps);
    event->accept();
}
