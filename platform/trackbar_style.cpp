#include "platform/trackbar_style.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {

class CTrackbarStyle : public QProxyStyle {
public:
    explicit CTrackbarStyle(const QString& key) : QProxyStyle(key) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_Slider || slider == nullptr ||
            !(slider->subControls & SC_SliderTickmarks)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The style's own order: groove, ticks, handle.
        QStyleOptionSlider pass = *slider;
        pass.subControls = slider->subControls & ~(SC_SliderTickmarks | SC_SliderHandle);
        QProxyStyle::drawComplexControl(control, &pass, painter, widget);
        pass.subControls = SC_SliderTickmarks;
        QProxyStyle::drawComplexControl(control, &pass, painter, widget);
        if (slider->subControls & SC_SliderHandle) {
            pass.subControls = SC_SliderHandle;
            QProxyStyle::drawComplexControl(control, &pass, painter, widget);
        }
    }
};

} // namespace

QStyle* TrackbarStyle() {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new CTrackbarStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}
