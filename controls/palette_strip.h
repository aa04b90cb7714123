// CPaletteStrip: 17 swatches around the current word, with alignment ticks.
//
// It is a view of an image's bytes, as the tile canvas is: given where the bytes are, it
// shows the words around an address (ShowAddress) and, told which bytes changed
// (BytesChanged), repaints only the swatches whose words they reach. The swatches can also
// be set one by one (SetBaseAddress, SetSwatchColor).
#pragma once

#include "core/bgr555.h"
#include "platform/dialog_template.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

class CPaletteStrip : public QWidget, public CPlaceholderControl {
    Q_OBJECT
public:
    static constexpr int kSwatches = 17;

    explicit CPaletteStrip(QWidget* parent = nullptr);

    // Where the bytes shown are: asked afresh whenever words are read, so that the strip
    // never reads bytes that have gone (an empty span: no bytes). Repaints nothing.
    using Source = std::function<std::span<const std::uint8_t>()>;
    void SetSource(Source source);
    // The word at address in swatch 8 and its neighbours either side, read from the source;
    // swatches whose words lie outside the bytes are empty.
    void ShowAddress(std::uint32_t address);
    // The bytes from offset on changed (length of them): the swatches whose words they
    // reach are read again.
    void BytesChanged(std::uint32_t offset, std::uint32_t length);

    void SetBaseAddress(std::uint32_t address);
    // Repaints only the swatch's column, without erasing.
    void SetSwatchColor(int index, Colorref color);
    Colorref SwatchColor(int index) const { return m_swatchColors[index]; }
    std::uint32_t BaseAddress() const { return m_baseAddress; }

    QRect GetSwatchRect(int index) const;
    int HitTest(const QPoint& point) const; // -1 outside every swatch
    int SwatchWidth() const { return m_cxSwatch; }
    int SwatchHeight() const { return m_cySwatch; }

    // Sizes the strip from its placeholder's client size; the builder calls it once.
    void PreSubclassWindow() override;

    // The tip over a point: empty title and text where no tip shows.
    struct ToolTip {
        QString title;   // "$%06X"
        QString text;    // the three lines
        QString oneLine; // "$%06X: RGB(%d, %d, %d)", the untitled form
    };
    bool ToolTipAt(const QPoint& point, ToolTip* tip) const;
    // The titled tip as the rich text that QToolTip shows: bold title, then the lines.
    static QString ToolTipRichText(const ToolTip& tip);

    // The column a swatch repaints: its rectangle down to the bottom of the strip.
    QRect GetSwatchColumn(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override; // tool tips

private:
    // The colour of swatch index from the source's bytes, or NO_COLOR.
    Colorref ReadSwatch(std::span<const std::uint8_t> bytes, int index) const;

    Source m_source;
    std::array<Colorref, kSwatches> m_swatchColors;
    int m_cxSwatch = 8;
    int m_cySwatch = 8;
    std::uint32_t m_baseAddress = 0;
    bool m_bShowTicks = true;
};
