// CTileCanvas: 8x8 tiles of an image's bytes drawn with the colours of a palette address,
// zoomed, as many rows as the widget's height holds. It decodes and colours only what a change
// of the bytes touches, and tells which tile, pixel and colour word lie under a point.
#pragma once

#include "core/bgr555.h"
#include "core/tile_format.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class CTileCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 8;

    explicit CTileCanvas(QWidget* parent = nullptr);

    // Where the bytes shown are: asked afresh whenever tiles are decoded, so that the canvas
    // never reads bytes that have gone (an empty span: nothing to show). Redraws all.
    using Source = std::function<std::span<const std::uint8_t>()>;
    void SetSource(Source source);
    // Bytes that stay where they are until the next call or Clear.
    void SetImage(const std::uint8_t* data, std::uint32_t length);
    // Where the palette's words are when they are not among the tiles' bytes (tiles decoded
    // from a compressed stream, colours from the image); null: the tiles' source. Redraws.
    void SetPaletteSource(Source source);
    void Clear() { SetSource(nullptr); }

    // What is shown: tiles of format from address on, columns to a row, colour index i the
    // word at palette + 2*i, each pixel zoom x zoom screen pixels. Redraws all.
    void SetView(const TileFormat& format, std::uint32_t address, int columns,
                 std::uint32_t palette, int zoom);

    // The bytes from offset on changed (length of them): decodes again the tiles they lie
    // in, colours again the pixels whose colour word they reach, and paints those at once.
    void BytesChanged(std::uint32_t offset, std::uint32_t length);
    // Bytes of the palette's own source changed (SetPaletteSource): the pixels whose colour
    // word they reach are coloured again.
    void PaletteBytesChanged(std::uint32_t offset, std::uint32_t length);

    const TileFormat& Format() const { return *m_format; }
    std::uint32_t Address() const { return m_address; }
    std::uint32_t Palette() const { return m_palette; }
    int Columns() const { return m_nColumns; }
    int Zoom() const { return m_nZoom; }
    // Rows of tiles the height holds (at least 1), and the tiles they show.
    int Rows() const { return m_nRows; }
    int TilesShown() const { return m_nRows * m_nColumns; }
    // The palette's colours that lie past the image end.
    int MissingColours() const;
    // The tiles shown that lie wholly in the image: the first ones, up to its end.
    int TilesInside() const;

    // The tile, pixel and colour under a point of the widget.
    struct Hit {
        std::uint32_t tile; // offset of the tile's first byte
        int x = 0;          // pixel in the tile, 0-7
        int y = 0;
        int index = 0;       // colour index
        std::uint64_t word;  // offset of the colour word: palette + 2 * index
        bool inside = false; // the word lies wholly in the image
    };
    std::optional<Hit> HitAt(QPoint point) const;

    // What is shown of the image at 1x as an indexed picture: the rows that hold its tiles
    // (the cells after the last one in colour 0), and a colour table of the palette's
    // colours that lie in the image (all 2, 4, 16 or 256 of the format when none is
    // missing). A null picture when no tile lies in the image.
    QImage IndexedPicture() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The pointer moved onto another pixel, or off the tiles (nullopt).
    void Hovered(const std::optional<CTileCanvas::Hit>& hit);
    void Clicked(const CTileCanvas::Hit& hit);
    // Ctrl and the wheel: steps up (positive) or down.
    void ZoomWheel(int steps);
    // The height now holds another number of rows.
    void RowsChanged(int rows);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int SheetWidth() const { return kTileSize * m_nColumns; }
    int SheetHeight() const { return kTileSize * m_nRows; }
    bool TileInside(int n) const;
    // The sources' bytes now.
    void Pull();
    // Tiles whose bytes lie in tiles, pixels whose colour words lie in colours (either may be
    // empty), decoded and coloured again and painted.
    struct Span {
        std::uint64_t offset = 0;
        std::uint64_t end = 0;
    };
    void Changed(Span tiles, Span colours);
    void ReadColours();
    // Decodes and colours everything shown.
    void Rebuild();
    void DecodeTile(int n);
    void ColourTile(int n);
    // The widget's rectangle of tile n.
    QRect TileRect(int n) const;
    void UpdateRows();
    void HoverAt(QPoint point);
    void RefreshHover();

    Source m_source;
    Source m_paletteSource;
    const std::uint8_t* m_pData = nullptr; // as the source last gave them
    std::uint32_t m_nLength = 0;
    const std::uint8_t* m_pColourData = nullptr; // the palette's source, or the same
    std::uint32_t m_nColourLength = 0;
    const TileFormat* m_format;
    std::uint32_t m_address = 0;
    std::uint32_t m_palette = 0;
    int m_nColumns = 16;
    int m_nZoom = 2;
    int m_nRows = 1;

    std::uint32_t m_nColoursInside = 0;  // of m_format->Colours()
    std::array<QRgb, 256> m_colours{};   // by index; grey past the image end
    std::vector<std::uint8_t> m_indices; // the sheet at 1x, SheetWidth() to a row
    QImage m_sheet;                      // the same, coloured, at the zoom
    QRgb m_background = 0;               // where the image has no tile
    std::optional<Hit> m_hovered;
};
