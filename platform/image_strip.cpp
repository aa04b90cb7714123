#include "platform/image_strip.h"

#include <QBitmap>
#include <QColor>

std::vector<QPixmap> SplitImageStrip(const QPixmap& strip, int imageWidth, int count) {
    std::vector<QPixmap> images;
    if (strip.isNull() || imageWidth <= 0) {
        return images;
    }
    const int fit = strip.width() / imageWidth;
    const int n = count < 0 ? fit : std::min(count, fit);
    QPixmap source = strip;
    if (!source.hasAlphaChannel()) {
        source.setMask(source.createMaskFromColor(QColor(192, 192, 192), Qt::MaskInColor));
    }
    for (int i = 0; i < n; ++i) {
        images.push_back(source.copy(i * imageWidth, 0, imageWidth, source.height()));
    }
    return images;
}
