// CGraphicsViewDlg: the Graphics View window. It stands beside the editor and shows the
// document's bytes as tiles painted by the colours of a palette address, follows every
// change of the bytes as it happens (the document's signals), and ties a clicked pixel back
// to the word that colours it. It keeps no copy of the image: it reads the document's.
#pragma once

#include "controls/tile_canvas.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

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
    using PathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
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
};
