#include "controls/screenshot_canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <algorithm>

CScreenshotCanvas::CScreenshotCanvas(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void CScreenshotCanvas::SetPicture(const QImage& picture) {
    const bool sameSize = picture.size() == m_picture.size();
    m_picture = picture;
    if (!sameSize) {
        m_dragFrom.reset();
        m_dragging = QRect();
        SetSelection(m_selection & m_picture.rect());
        setFixedSize(sizeHint());
    }
    update();
}

void CScreenshotCanvas::SetZoom(int zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_nZoom) {
        return;
    }
    m_nZoom = zoom;
    setFixedSize(sizeHint());
    update();
}

void CScreenshotCanvas::SetSelection(const QRect& selection) {
    const QRect cut = selection.isEmpty() ? QRect() : selection & m_picture.rect();
    if (cut == m_selection) {
        return;
    }
    m_selection = cut;
    update();
    emit SelectionChanged(m_selection);
}

QSize CScreenshotCanvas::sizeHint() const {
    return m_picture.isNull() ? QSize(0, 0) : m_picture.size() * m_nZoom;
}

std::optional<QPoint> CScreenshotCanvas::PixelAt(QPoint point) const {
    if (point.x() < 0 || point.y() < 0) {
        return std::nullopt;
    }
    const QPoint pixel(point.x() / m_nZoom, point.y() / m_nZoom);
    if (!m_picture.rect().contains(pixel)) {
        return std::nullopt;
    }
    return pixel;
}

QRect CScreenshotCanvas::PixelRect(QPoint pixel) const {
    return Zoomed(QRect(pixel, QSize(1, 1)));
}

QRect CScreenshotCanvas::Zoomed(const QRect& pixels) const {
    return QRect(pixels.topLeft() * m_nZoom, pixels.size() * m_nZoom);
}

QRect CScreenshotCanvas::DragRect(QPoint p) const {
    const QPoint clamped(std::clamp(p.x(), 0, m_picture.width() - 1),
                         std::clamp(p.y(), 0, m_picture.height() - 1));
    // Both corners are pixels of the rectangle, whichever way the drag went.
    return QRect(
        QPoint(std::min(m_dragFrom->x(), clamped.x()), std::min(m_dragFrom->y(), clamped.y())),
        QPoint(std::max(m_dragFrom->x(), clamped.x()), std::max(m_dragFrom->y(), clamped.y())));
}

void CScreenshotCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().color(QPalette::Dark));
    if (m_picture.isNull()) {
        return;
    }
    // Only the pixels the exposed rectangle reaches are scaled, each to a block of whole
    // screen pixels (no smoothing).
    const QRect pixels =
        QRect(exposed.topLeft() / m_nZoom, (exposed.bottomRight() / m_nZoom) + QPoint(1, 1))
            .intersected(m_picture.rect());
    painter.drawImage(Zoomed(pixels), m_picture, pixels);
    const QRect shown = m_dragFrom ? m_dragging : m_selection;
    if (!shown.isEmpty()) {
        // A white line under a black dashed one shows on any colour.
        const QRect frame = Zoomed(shown).adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(frame);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(frame);
    }
}

void CScreenshotCanvas::mousePressEvent(QMouseEvent* event) {
    const std::optional<QPoint> pixel = PixelAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !pixel) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragFrom = pixel;
    m_dragging = QRect(*pixel, QSize(1, 1));
    update();
}

void CScreenshotCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragFrom) {
        const QRect now = DragRect(QPoint(point.x() < 0 ? -1 : point.x() / m_nZoom,
                                          point.y() < 0 ? -1 : point.y() / m_nZoom));
        if (now != m_dragging) {
            update(Zoomed(m_dragging).united(Zoomed(now)));
            m_dragging = now;
        }
    }
    HoverAt(point);
}

void CScreenshotCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragFrom) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QRect chosen = m_dragging;
    m_dragFrom.reset();
    m_dragging = QRect();
    update();
    SetSelection(chosen);
}

void CScreenshotCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hovered) {
        m_hovered.reset();
        emit Hovered(std::nullopt);
    }
}

void CScreenshotCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) {
        emit ZoomWheel(steps);
    }
    event->accept();
}

void CScreenshotCanvas::HoverAt(QPoint point) {
    const std::optional<QPoint> pixel = PixelAt(point);
    if (pixel != m_hovered) {
        m_hovered = pixel;
        emit Hovered(pixel);
    }
}
