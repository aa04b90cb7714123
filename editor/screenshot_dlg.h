// CScreenshotDlg: the Screenshot window. A screenshot opened, pasted or dropped on it shows
// zoomed; the colors of a rectangle dragged on it (or of one pixel clicked) are found in the
// image as the runs of words that hold the most of them, and choosing one moves the editor
// there. With Preview on, the screenshot shows the edits made since it came, live, in its own
// expansion of the colors. The core does the work; the window turns Qt's pictures into the
// core's and back, and reads the document, which it never writes.
#pragma once

#include "core/screenshot/colour_set_search.h"
#include "core/screenshot/screenshot.h"
#include "core/screenshot/screenshot_preview.h"
#include "editor/png_file.h"

#include "editor/tool_window.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CRomDocument;
class CScreenshotCanvas;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;

class CScreenshotDlg : public QDialog {
    Q_OBJECT
public:
    // What the window asks of the editor: to go to the colour word at an offset (and the
    // Graphics View's palette with it, when that is open), and the name of the bookmark
    // holding an offset (empty when none does).
    struct Host {
        std::function<void(std::uint32_t offset)> goToWord;
        BookmarkNamer bookmarkName;
    };

    CScreenshotDlg(QWidget* parent, const CRomDocument& doc, Host host);

    // Shows the window beside its parent the first time, brings it to the front.
    void Present();

    // Takes a picture as the screenshot: the image as it is now becomes the preview's
    // baseline. source names it ("shot.png", "the clipboard"). False for a null picture.
    bool SetScreenshot(const QImage& picture, const QString& source);
    // Reads the picture file (PNG, BMP, GIF, JPEG and what else Qt reads); false, with the
    // reason shown, when it cannot.
    bool LoadFile(const QString& path);
    void OnOpen();
    // The clipboard's picture, or the picture file it holds; says so when it holds neither.
    void OnPaste();
    void OnFind();
    void OnSavePreview();
    // Writes the preview (the screenshot with the edits) as a PNG; false with the reason shown.
    bool SavePreview(const QString& path);

    // Run instead of the open and save dialogs when set (tests); return the chosen path,
    // empty when the user cancels. Return the previous ones.
    using OpenChooser = std::function<QString(QWidget* parent)>;
    static OpenChooser SetOpenChooser(OpenChooser chooser);
    static PngPathChooser SetSaveChooser(PngPathChooser chooser);

    // A candidate's row: "001400: 15 of 16", then the name of a bookmark that holds it.
    QString CandidateText(const RunCandidate& candidate, std::size_t distinct) const;
    // The bookmarks changed: the rows say their names again.
    void RefreshNames();

    // The selection's colours, most pixels first, and the candidates of the last Find.
    const std::vector<ColourCount>& Colours() const { return m_colours; }
    const std::vector<RunCandidate>& Candidates() const { return m_candidates; }
    // What the canvas shows: the screenshot, or its preview.
    const QImage& Shown() const;
    // The preview as it stands, and what it changed (made now if it is not shown).
    const QImage& Preview() const;
    const PreviewCounts& PreviewCounted() const;

    CScreenshotCanvas* Canvas() const { return m_canvas; }
    QScrollArea* ScrollArea() const { return m_scroll; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* PasteButton() const { return m_paste; }
    QComboBox* ZoomCombo() const { return m_zoom; }
    QListWidget* SwatchList() const { return m_swatches; }
    QLabel* SelectionLabel() const { return m_selectionLabel; }
    QSpinBox* RunSpin() const { return m_run; }
    QCheckBox* AlignCheck() const { return m_align; }
    QSpinBox* ToleranceSpin() const { return m_tolerance; }
    QPushButton* FindButton() const { return m_find; }
    QListWidget* CandidateList() const { return m_candidateList; }
    QCheckBox* PreviewCheck() const { return m_previewCheck; }
    QPushButton* SaveButton() const { return m_save; }
    QLabel* StatusLabel() const { return m_status; }
    QLabel* PreviewLabel() const { return m_previewLabel; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnSelectionChanged();
    void OnCandidateChosen(int row);
    void OnHovered(const std::optional<QPoint>& pixel);
    // The words changed: the preview is made again (at once while it shows), and what shows.
    void UpdatePreview();
    // The preview from the baseline and the document's bytes now, if they changed since.
    void ComputePreview() const;
    void ShowPicture();
    void ShowStatus();
    void SetZoom(int zoom);
    void UpdateButtons();
    // The rectangle Find looks at: the selection, else the whole screenshot.
    ScreenRect Area() const;
    std::optional<RunCandidate> Chosen() const;

    const CRomDocument& m_doc;
    Host m_host;
    bool m_bPlaced = false;

    QImage m_picture;                     // as it came, 32-bit RGB
    Screenshot m_shot;                    // the same pixels for the core
    ScreenExpansion m_expansion;          // how it shows 5-bit components
    std::vector<std::uint8_t> m_baseline; // the image's bytes when it came
    QString m_source;
    mutable QImage m_preview;
    mutable PreviewCounts m_counts;
    mutable bool m_bPreviewStale = true;
    std::vector<ColourCount> m_colours;
    std::vector<RunCandidate> m_candidates;
    std::size_t m_distinct = 0; // of the last Find
    int m_foundRun = 16;        // its run and tolerance
    int m_foundTolerance = 0;
    std::optional<QPoint> m_hovered;

    QPushButton* m_open = nullptr;
    QPushButton* m_paste = nullptr;
    QComboBox* m_zoom = nullptr;
    QCheckBox* m_previewCheck = nullptr;
    QPushButton* m_save = nullptr;
    CScreenshotCanvas* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QListWidget* m_swatches = nullptr;
    QSpinBox* m_run = nullptr;
    QCheckBox* m_align = nullptr;
    QSpinBox* m_tolerance = nullptr;
    QPushButton* m_find = nullptr;
    QListWidget* m_candidateList = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_previewLabel = nullptr;
    QPushButton* m_close = nullptr;
};
