// CGraphicsViewDlg: the Graphics View window. It stands beside the editor and shows the
// document's bytes as tiles painted by the colours of a palette address, follows every
// change of the bytes as it happens (the document's signals), and ties a clicked pixel back
// to the word that colours it. It keeps no copy of the image: it reads the document's. With
// a compression format the tiles are the output of the stream at the graphics address (the
// one thing it holds of its own, decoded again when the stream's bytes change), and Next
// Stream and Previous Stream step through the streams a scan of the image finds.
#pragma once

#include "controls/tile_canvas.h"
#include "core/compress/compression.h"
#include "editor/png_file.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class CHexField;
class CRomDocument;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSpinBox;

class CGraphicsViewDlg : public QDialog {
    Q_OBJECT
public:
    // What the window asks of the editor: to go to the colour word at an offset. The
    // editor's address it reads from the document's edit position.
    struct Host {
        std::function<void(std::uint32_t offset)> goToWord;
        // The name of the bookmark holding a word's offset, for the line under the tiles;
        // empty when none does.
        std::function<QString(std::uint64_t offset)> bookmarkName;
    };

    CGraphicsViewDlg(QWidget* parent, const CRomDocument& doc, Host host);

    // Shows the window beside its parent the first time, brings it to the front.
    void Present();

    // Writes what is shown of the image, at 1x, as an indexed PNG, and says what of the
    // view it leaves out; false with the reason shown (nothing of the image is shown, or
    // the file cannot be written).
    bool SaveAsPng(const QString& path);
    void OnSavePng();

    // Runs instead of the save dialog when set (tests): returns the chosen path, empty
    // when the user cancels. Returns the previous one.
    using PathChooser = PngPathChooser;
    static PathChooser SetPngChooser(PathChooser chooser);

    CTileCanvas* Canvas() const { return m_canvas; }
    CHexField* AddressField() const { return m_address; }
    CHexField* PaletteField() const { return m_palette; }
    QComboBox* FormatCombo() const { return m_format; }
    QSpinBox* ColumnsSpin() const { return m_columns; }
    QComboBox* ZoomCombo() const { return m_zoom; }
    QPushButton* FromEditorButton() const { return m_fromEditor; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    // The tiles' window: it scrolls across when the rows are wider than it.
    QScrollArea* TilesArea() const { return m_tiles; }
    QLabel* StatusLabel() const { return m_status; }
    // The compression choice (None, LZ1, LZ2, HAL), the line that tells the stream's sizes
    // or why it does not decode, and the steps through the scan's streams.
    QComboBox* CompressionCombo() const { return m_compression; }
    QLabel* StreamLabel() const { return m_streamLine; }
    QPushButton* PreviousStreamButton() const { return m_previousStream; }
    QPushButton* NextStreamButton() const { return m_nextStream; }
    // The stream shown, when a compression format is chosen and its stream decodes.
    struct ShownStream {
        std::uint32_t address;
        const CompressionFormat* format;
    };
    std::optional<ShownStream> Stream() const;
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The document's image, drawn again; the fields keep their values.
    void ShowImage();
    // Bytes from offset on changed: the tiles they touch are painted again at once.
    void OnBytesChanged(std::uint32_t offset, std::uint32_t length);
    // The fields into the canvas, the scroll bar and the line under the tiles.
    void ApplyFields();
    void UpdateScrollBar();
    void ShowStatus();
    // Why nothing of the image can be saved as shown, or empty.
    QString NothingToSave() const;
    // After a save: the tiles and colors of the view that the file leaves out, if any.
    void TellWhatIsLeftOut(const QString& saved);
    void OnHovered(const std::optional<CTileCanvas::Hit>& hit);
    void OnClicked(const CTileCanvas::Hit& hit);
    void OnScroll(int row);
    // Moves the graphics address by whole tiles, keeping its place within a tile: back to
    // the image's start at most, on to the last full screen at most.
    void StepTiles(std::int64_t tiles);
    // Whole tiles from byte from on to the image's end.
    std::uint64_t WholeTiles(std::uint32_t from) const;
    // A wheel's turn: a notch (120) is a row of tiles.
    void WheelRows(int angle);
    void SetZoom(int zoom);
    std::uint32_t RowBytes() const;
    // The bytes the tiles are decoded from: the image's, or the stream's output.
    std::span<const std::uint8_t> TileBytes() const;
    // Where the first tile shown starts in them; moving it moves the graphics address, or
    // with a compression format the place in the stream's output.
    std::uint32_t Top() const;
    void SetTop(std::uint32_t top);
    // The stream at the graphics address decoded again, and the line that tells of it.
    void DecodeStream();
    // "LZ2 stream: 682 bytes -> 2,048 bytes", or why it does not decode.
    QString StreamText() const;
    void ShowStreamLine();
    // Next Stream (forward) and Previous Stream: the scan's stream after or before the
    // graphics address.
    void StepStream(bool forward);

    const CRomDocument& m_doc;
    Host m_host;
    bool m_bImage = false; // the document holds bytes to show
    bool m_bPlaced = false;
    bool m_bApplying = false;
    int m_nWheelAngle = 0; // of a notch not yet turned into a row
    std::optional<CTileCanvas::Hit> m_hovered;

    CHexField* m_address = nullptr;
    QComboBox* m_format = nullptr;
    QSpinBox* m_columns = nullptr;
    QComboBox* m_zoom = nullptr;
    CHexField* m_palette = nullptr;
    QPushButton* m_fromEditor = nullptr;
    CTileCanvas* m_canvas = nullptr;
    QScrollArea* m_tiles = nullptr;
    QScrollBar* m_scroll = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;

    QComboBox* m_compression = nullptr;
    QPushButton* m_previousStream = nullptr;
    QPushButton* m_nextStream = nullptr;
    QLabel* m_streamLine = nullptr;
    const CompressionFormat* m_pCompression = nullptr; // null: the image's own bytes
    DecodedStream m_stream;                            // at m_streamAt, by m_pCompression
    std::uint32_t m_streamAt = 0;
    std::uint32_t m_outputTop = 0; // the first tile shown, in the stream's output
    // The scan's streams, for Next and Previous Stream, until the bytes change.
    std::vector<FoundStream> m_found;
    const CompressionFormat* m_pFoundFormat = nullptr;
    QString m_stepNote; // why the last step found no stream, until the next change
};
