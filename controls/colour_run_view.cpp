#include "controls/colour_run_view.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

QColor ToQColor(Bgr555 w) {
    const Colorref c = Bgr555ToColorref(w);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QString Hex4(Bgr555 w) {
    return QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

CColourRunView::CColourRunView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CColourRunView::SetColours(std::vector<Bgr555> before, std::vector<Bgr555> after) {
    const bool resized = before.size() != m_before.size();
    m_before = std::move(before);
    m_after = std::move(after);
    m_after.resize(m_before.size());
    if (resized) {
        updateGeometry();
    }
    update();
}

int CColourRunView::Cell() const {
    // Big enough to tell neighbours apart at the desktop's text size.
    return std::max(16, fontMetrics().height() * 3 / 2);
}

int CColourRunView::Rows() const {
    return std::max<int>(1, static_cast<int>((m_before.size() + kColumns - 1) / kColumns));
}

QRect CColourRunView::SwatchRect(int index) const {
    const int cell = Cell();
    return QRect((index % kColumns) * cell + 1, (index / kColumns) * cell + 1, cell - 2, cell - 2);
}

QSize CColourRunView::sizeHint() const {
    return QSize(kColumns * Cell(), Rows() * Cell());
}

void CColourRunView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor frame = palette().color(QPalette::WindowText);
    for (int i = 0; i < static_cast<int>(m_before.size()); ++i) {
        const QRect r = SwatchRect(i);
        const int half = r.height() / 2;
        p.fillRect(QRect(r.left(), r.top(), r.width(), half), ToQColor(m_before[i]));
        p.fillRect(QRect(r.left(), r.top() + half, r.width(), r.height() - half),
                   ToQColor(m_after[i]));
        p.setPen(frame);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

bool CColourRunView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < static_cast<int>(m_before.size()); ++i) {
            if (SwatchRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   QStringLiteral("Color %1: %2 to %3")
                                       .arg(i)
                                       .arg(Hex4(m_before[i]), Hex4(m_after[i])),
                                   this, SwatchRect(i));
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
