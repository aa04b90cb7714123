// CScreenshotCanvas: a picture shown at a whole-pixel zoom (1x-8x), on which the user drags a
// rectangle or clicks one pixel, and which tells the pixel under the pointer. It knows
// nothing of what the picture shows; the window around it does.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class CScreenshotCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 8;

    explicit CScreenshotCanvas(QWidget* parent = nullptr);

    // What is shown; the selection stays where it still lies inside, else it goes.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

    void SetZoom(int zoom);
    int Zoom() const { return m_nZoom; }

    // The rectangle chosen, in the picture's pixels; empty when none is.
    QRect Selection() const { return m_selection; }
    // Cut to the picture; announced only when it changes.
    void SetSelection(const QRect& selection);

    // The picture's pixel under a point of the widget.
    std::optional<QPoint> PixelAt(QPoint point) const;
    // The widget's rectangle of a pixel.
    QRect PixelRect(QPoint pixel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A drag ended, or a pixel was clicked: the rectangle now chosen.
    void SelectionChanged(const QRect& selection);
    // The pointer moved onto another pixel, or off the picture (nullopt).
    void Hovered(const std::optional<QPoint>& pixel);
    // Ctrl and the wheel: steps up (positive) or down.
    void ZoomWheel(int steps);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The rectangle between the pixel the drag began on and p, both included.
    QRect DragRect(QPoint p) const;
    void HoverAt(QPoint point);
    // The widget's rectangle of a rectangle of pixels.
    QRect Zoomed(const QRect& pixels) const;

    QImage m_picture;
    int m_nZoom = 2;
    QRect m_selection;
    std::optional<QPoint> m_dragFrom; // the pixel a drag began on
    QRect m_dragging;                 // the rectangle while the button is held
    std::optional<QPoint> m_hovered;
};
