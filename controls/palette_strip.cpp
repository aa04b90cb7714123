#include "controls/palette_strip.h"

#include "controls/offset_text.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <qdrawutil.h>

#include <utility>

namespace {

QColor ToQColor(Colorref c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QString Hex6(std::uint32_t value) {
    return QStringLiteral("$") + OffsetText(value);
}

} // namespace

CPaletteStrip::CPaletteStrip(QWidget* parent) : QWidget(parent) {
    m_swatchColors.fill(NO_COLOR);
    // Painting covers every pixel, so a column can be repainted without an erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void CPaletteStrip::SetBaseAddress(std::uint32_t address) {
    m_baseAddress = address;
}

void CPaletteStrip::SetSource(Source source) {
    m_source = std::move(source);
}

Colorref CPaletteStrip::ReadSwatch(std::span<const std::uint8_t> bytes, int index) const {
    const std::int64_t p = std::int64_t{m_baseAddress} - 16 + 2 * index;
    if (p < 0 || p + 2 > static_cast<std::int64_t>(bytes.size()))
        return NO_COLOR;
    const auto at = static_cast<std::size_t>(p);
    return Bgr555ToColorref(static_cast<Bgr555>(bytes[at] | bytes[at + 1] << 8));
}

void CPaletteStrip::ShowAddress(std::uint32_t address) {
    const std::span<const std::uint8_t> bytes =
        m_source ? m_source() : std::span<const std::uint8_t>();
    SetBaseAddress(address);
    for (int k = 0; k < kSwatches; ++k)
        SetSwatchColor(k, ReadSwatch(bytes, k));
}

void CPaletteStrip::BytesChanged(std::uint32_t offset, std::uint32_t length) {
    if (length == 0)
        return;
    const std::span<const std::uint8_t> bytes =
        m_source ? m_source() : std::span<const std::uint8_t>();
    const std::int64_t first = offset;
    const std::int64_t end = first + length;
    for (int k = 0; k < kSwatches; ++k) {
        const std::int64_t p = std::int64_t{m_baseAddress} - 16 + 2 * k;
        if (p + 2 > first && p < end)
            SetSwatchColor(k, ReadSwatch(bytes, k));
    }
}

void CPaletteStrip::SetSwatchColor(int index, Colorref color) {
    if (index < 0 || index >= kSwatches)
        return;
    m_swatchColors[static_cast<std::size_t>(index)] = color;
    update(GetSwatchColumn(index));
}

QRect CPaletteStrip::GetSwatchRect(int index) const {
    return QRect(index * m_cxSwatch, 0, m_cxSwatch, m_cySwatch);
}

QRect CPaletteStrip::GetSwatchColumn(int index) const {
    return QRect(index * m_cxSwatch, 0, m_cxSwatch, height());
}

int CPaletteStrip::HitTest(const QPoint& point) const {
    for (int i = 0; i < kSwatches; ++i) {
        const QRect r = GetSwatchRect(i);
        if (point.x() >= r.left() && point.x() < r.left() + r.width() && point.y() >= r.top() &&
            point.y() < r.top() + r.height())
            return i;
    }
    return -1;
}

void CPaletteStrip::PreSubclassWindow() {
    const int w = width();
    const int h = height();
    m_cxSwatch = (w - 2) / kSwatches;
    m_cySwatch = h - 18; // the bottom 18 pixels are the tick band
    resize(kSwatches * m_cxSwatch + 2, h);
}

bool CPaletteStrip::ToolTipAt(const QPoint& point, ToolTip* tip) const {
    const int i = HitTest(point);
    if (i < 0 || m_swatchColors[static_cast<std::size_t>(i)] == NO_COLOR)
        return false;
    const std::uint32_t a = m_baseAddress + 2u * static_cast<std::uint32_t>(i) - 16u;
    const Colorref c = m_swatchColors[static_cast<std::size_t>(i)];
    const int r = static_cast<int>((c & 0xFF) / 8);
    const int g = static_cast<int>(((c >> 8) & 0xFF) / 8);
    const int b = static_cast<int>(((c >> 16) & 0xFF) / 8);
    if (tip) {
        const QString rgb = QStringLiteral("RGB(%1, %2, %3)").arg(r).arg(g).arg(b);
        tip->title = Hex6(a);
        tip->text = rgb + QStringLiteral("\nIndex %1 of an aligned 16-color palette"
                                         "\nIndex %2 of an aligned 8-color palette")
                              .arg((a >> 1) & 15)
                              .arg((a >> 1) & 7);
        tip->oneLine = Hex6(a) + QStringLiteral(": ") + rgb;
    }
    return true;
}

QString CPaletteStrip::ToolTipRichText(const ToolTip& tip) {
    QString html = QStringLiteral("<qt><b>") + tip.title.toHtmlEscaped() + QStringLiteral("</b>");
    for (const QString& line : tip.text.split(QLatin1Char('\n')))
        html += QStringLiteral("<br>") + line.toHtmlEscaped();
    return html + QStringLiteral("</qt>");
}

bool CPaletteStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        ToolTip tip;
        if (!ToolTipAt(help->pos(), &tip)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The tip stays while the pointer is over the same swatch.
        QToolTip::showText(help->globalPos(), ToolTipRichText(tip), this,
                           GetSwatchRect(HitTest(help->pos())));
        return true;
    }
    return QWidget::event(event);
}

void CPaletteStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int cx = m_cxSwatch;
    const int cy = m_cySwatch;
    const QPalette& pal = palette();
    const QColor window = pal.color(QPalette::Base);
    const QColor face = pal.color(QPalette::Button);
    const QColor tickColor = pal.color(QPalette::ButtonText);

    // A sunken edge whose inner line the window-coloured band then covers.
    if (w > 0 && cy > 0)
        qDrawWinPanel(&p, 0, 0, w, cy, pal, true);
    p.fillRect(QRect(1, 1, w - 2, cy - 2), window);
    p.fillRect(QRect(0, cy, w, h - cy), face);

    for (int i = 0; i < kSwatches; ++i) {
        const Colorref c = m_swatchColors[static_cast<std::size_t>(i)];
        if (c == NO_COLOR)
            continue;
        const QRect cell(i * cx, 0, cx, cy);
        if (i == 8)
            p.fillRect(cell, QColor(255, 0, 0));
        p.fillRect(cell.adjusted(2, 2, -2, -2), face);
        if (m_bShowTicks) {
            const std::uint32_t t =
                (m_baseAddress + 2u * static_cast<std::uint32_t>(i) - 16u) & 31u;
            int penWidth = 1;
            int length = 4;
            if (t == 0 || t == 1) {
                penWidth = 2;
                length = 10;
            } else if (t == 16 || t == 17) {
                penWidth = 2;
                length = 6;
            }
            p.fillRect(QRect(i * cx + 1, cy + 4, penWidth, length), tickColor);
        }
        p.fillRect(cell.adjusted(3, 3, -3, -3), ToQColor(c));
    }
}
