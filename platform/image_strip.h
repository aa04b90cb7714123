// Toolbar image strips: images of one width side by side in one bitmap.
#pragma once

#include <QPixmap>

#include <vector>

// Cuts count images of imageWidth pixels from the strip (count < 0: as many as
// fit). A strip without an alpha channel has its light grey (192, 192, 192)
// made transparent, as toolbar bitmaps map that colour to the button face.
std::vector<QPixmap> SplitImageStrip(const QPixmap& strip, int imageWidth, int count = -1);
