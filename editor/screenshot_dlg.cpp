#include "editor/screenshot_dlg.h"

#include "controls/offset_text.h"
#include "controls/screenshot_canvas.h"
#include "editor/rom_document.h"
#include "editor/tool_window.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "platform/win_defs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kDefaultZoom = 2;
constexpr int kDefaultRun = 16;
constexpr int kMaxTolerance = 7;
// The candidates a Find lists.
constexpr std::size_t kCandidates = 100;
constexpr int kSwatch = 20; // pixels a side

CScreenshotDlg::OpenChooser& OpenChooserHook() {
    static CScreenshotDlg::OpenChooser chooser;
    return chooser;
}

PngPathChooser& SaveChooserHook() {
    static PngPathChooser chooser;
    return chooser;
}

// A picture's pixels as the core reads them, 0x00RRGGBB row by row.
Screenshot ToScreenshot(const QImage& rgb32) {
    Screenshot shot;
    shot.width = static_cast<std::uint32_t>(rgb32.width());
    shot.height = static_cast<std::uint32_t>(rgb32.height());
    shot.pixels.reserve(std::size_t{shot.width} * shot.height);
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < rgb32.width(); ++x) {
            shot.pixels.push_back(row[x] & 0x00FFFFFFu);
        }
    }
    return shot;
}

QImage ToImage(const Screenshot& shot) {
    QImage image(static_cast<int>(shot.width), static_cast<int>(shot.height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            row[x] =
                0xFF000000u | shot.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        }
    }
    return image;
}

// "31 0 0 = 001F": a colour's 5-bit components and its word.
QString ColourText(Bgr555 w) {
    return QStringLiteral("%1 %2 %3 = %4")
        .arg(Bgr555Red(w))
        .arg(Bgr555Green(w))
        .arg(Bgr555Blue(w))
        .arg(w, 4, 16, QChar(u'0'))
        .toUpper();
}

QIcon SwatchIcon(QRgb colour) {
    QPixmap pixmap(kSwatch, kSwatch);
    pixmap.fill(QColor::fromRgb(colour));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0, 96));
    painter.drawRect(0, 0, kSwatch - 1, kSwatch - 1);
    return QIcon(pixmap);
}

// The local file a drop or the clipboard names first, if any.
QString FirstLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return QString();
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return QString();
}

} // namespace

CScreenshotDlg::OpenChooser CScreenshotDlg::SetOpenChooser(OpenChooser chooser) {
    return std::exchange(OpenChooserHook(), std::move(chooser));
}

PngPathChooser CScreenshotDlg::SetSaveChooser(PngPathChooser chooser) {
    return std::exchange(SaveChooserHook(), std::move(chooser));
}

QString CScreenshotDlg::CandidateText(const RunCandidate& candidate, std::size_t distinct) const {
    return WithBookmarkName(QStringLiteral("%1: %2 of %3")
                                .arg(OffsetText(candidate.offset))
                                .arg(candidate.matched)
                                .arg(distinct),
                            m_host.bookmarkName, candidate.offset);
}

void CScreenshotDlg::RefreshNames() {
    for (std::size_t k = 0; k < m_candidates.size(); ++k) {
        if (QListWidgetItem* item = m_candidateList->item(static_cast<int>(k))) {
            item->setText(CandidateText(m_candidates[k], m_distinct));
        }
    }
}

CScreenshotDlg::CScreenshotDlg(QWidget* parent, const CRomDocument& doc, Host host)
    : QDialog(parent), m_doc(doc), m_host(std::move(host)) {
    setWindowTitle(QStringLiteral("Screenshot"));
    setModal(false);
    setSizeGripEnabled(true);
    setAcceptDrops(true);

    m_open = new QPushButton(QStringLiteral("&Open Image..."), this);
    m_open->setAutoDefault(false);
    m_open->setToolTip(QStringLiteral("A screenshot saved by an emulator: PNG, BMP, GIF or JPEG"));
    m_paste = new QPushButton(QStringLiteral("&Paste"), this);
    m_paste->setAutoDefault(false);
    m_paste->setToolTip(QStringLiteral("The picture on the clipboard (Ctrl+V)"));
    m_zoom = new QComboBox(this);
    for (int z = CScreenshotCanvas::kMinZoom; z <= CScreenshotCanvas::kMaxZoom; ++z)
        m_zoom->addItem(QStringLiteral("%1x").arg(z), z);
    m_zoom->setCurrentIndex(kDefaultZoom - CScreenshotCanvas::kMinZoom);
    m_zoom->setToolTip(QStringLiteral("Ctrl and the mouse wheel over the picture zoom too"));
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setBuddy(m_zoom);
    m_previewCheck = new QCheckBox(QStringLiteral("Pre&view"), this);
    m_previewCheck->setToolTip(
        QStringLiteral("Shows the edits made since the screenshot came, in its own colors; with "
                       "a candidate chosen, only those of its run"));
    m_save = new QPushButton(QStringLiteral("&Save Preview as PNG..."), this);
    m_save->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(m_open);
    top->addWidget(m_paste);
    top->addSpacing(12);
    top->addWidget(zoomLabel);
    top->addWidget(m_zoom);
    top->addSpacing(12);
    top->addWidget(m_previewCheck);
    top->addWidget(m_save);
    top->addStretch(1);

    m_canvas = new CScreenshotCanvas;
    m_canvas->SetZoom(kDefaultZoom);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setMinimumSize(400, 300);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_selectionLabel = new QLabel(this);
    m_selectionLabel->setWordWrap(true);
    m_selectionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_swatches = new QListWidget(this);
    m_swatches->setViewMode(QListView::IconMode);
    m_swatches->setIconSize(QSize(kSwatch, kSwatch));
    m_swatches->setMovement(QListView::Static);
    m_swatches->setResizeMode(QListView::Adjust);
    m_swatches->setWrapping(true);
    m_swatches->setTextElideMode(Qt::ElideNone);
    m_swatches->setSelectionMode(QAbstractItemView::NoSelection);
    m_swatches->setFocusPolicy(Qt::NoFocus);
    const QFontMetrics metrics(m_swatches->font());
    // Room under each swatch for a count of six digits.
    m_swatches->setGridSize(
        QSize(std::max(kSwatch, metrics.horizontalAdvance(QStringLiteral("000000"))) + 8,
              kSwatch + metrics.height() + 8));
    m_swatches->setToolTip(
        QStringLiteral("The colors of the selection and how many pixels show each"));

    m_run = new QSpinBox(this);
    m_run->setRange(kMinColourSetRun, kMaxColourSetRun);
    m_run->setValue(kDefaultRun);
    m_run->setToolTip(QStringLiteral("How many words a palette holds: runs of this many words "
                                     "are searched for the colors, in any order"));
    m_align = new QCheckBox(QStringLiteral("A&ligned"), this);
    m_align->setToolTip(QStringLiteral("Only runs that start at a multiple of twice as many "
                                       "bytes as they have words"));
    m_tolerance = new QSpinBox(this);
    m_tolerance->setRange(0, kMaxTolerance);
    m_tolerance->setToolTip(
        QStringLiteral("How far each of red, green and blue (0-31) may be from the color sought"));
    m_find = new QPushButton(QStringLiteral("&Find"), this);
    m_find->setAutoDefault(false);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(m_run);
    runRow->addWidget(m_align);
    runRow->addStretch(1);
    auto* runLabel = new QLabel(QStringLiteral("&Run of words:"), this);
    runLabel->setBuddy(m_run);
    auto* toleranceLabel = new QLabel(QStringLiteral("&Tolerance:"), this);
    toleranceLabel->setBuddy(m_tolerance);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(runLabel, runRow);
    form->addRow(toleranceLabel, m_tolerance);
    auto* findRow = new QHBoxLayout;
    findRow->addStretch(1);
    findRow->addWidget(m_find);
    auto* candidatesLabel = new QLabel(QStringLiteral("&Candidates:"), this);
    m_candidateList = new QListWidget(this);
    m_candidateList->setToolTip(
        QStringLiteral("The runs that hold the most of the colors; choose one to go there"));
    candidatesLabel->setBuddy(m_candidateList);

    auto* side = new QVBoxLayout;
    side->addWidget(m_selectionLabel);
    side->addWidget(m_swatches, 2);
    side->addLayout(form);
    side->addLayout(findRow);
    side->addWidget(candidatesLabel);
    side->addWidget(m_candidateList, 3);
    auto* sideBox = new QWidget(this);
    sideBox->setLayout(side);
    sideBox->setFixedWidth(
        std::max(260, metrics.horizontalAdvance(QStringLiteral("000000: 256 of 256")) * 2));
    side->setContentsMargins(0, 0, 0, 0);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_scroll, 1);
    middle->addWidget(sideBox);

    m_status = new QLabel(this);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_previewLabel = new QLabel(this);
    m_previewLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    lines->addWidget(m_status);
    lines->addWidget(m_previewLabel);
    bottom->addLayout(lines, 1);
    bottom->addWidget(m_close, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // Ctrl+V (and the platform's other paste keys) anywhere in the window but a text field.
    auto* paste = new QAction(this);
    paste->setShortcuts(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WindowShortcut);
    addAction(paste);
    connect(paste, &QAction::triggered, this, &CScreenshotDlg::OnPaste);

    connect(m_open, &QPushButton::clicked, this, &CScreenshotDlg::OnOpen);
    connect(m_paste, &QPushButton::clicked, this, &CScreenshotDlg::OnPaste);
    connect(m_zoom, &QComboBox::currentIndexChanged, this,
            [this] { m_canvas->SetZoom(m_zoom->currentData().toInt()); });
    connect(m_canvas, &CScreenshotCanvas::ZoomWheel, this,
            [this](int steps) { SetZoom(m_canvas->Zoom() + steps); });
    connect(m_canvas, &CScreenshotCanvas::SelectionChanged, this,
            &CScreenshotDlg::OnSelectionChanged);
    connect(m_canvas, &CScreenshotCanvas::Hovered, this, &CScreenshotDlg::OnHovered);
    connect(m_previewCheck, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    connect(m_save, &QPushButton::clicked, this, &CScreenshotDlg::OnSavePreview);
    connect(m_find, &QPushButton::clicked, this, &CScreenshotDlg::OnFind);
    connect(m_candidateList, &QListWidget::currentRowChanged, this,
            &CScreenshotDlg::OnCandidateChosen);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Direct connections: the preview follows each change as it is made.
    connect(&m_doc, &CRomDocument::BytesChanged, this, [this] { UpdatePreview(); });
    connect(&m_doc, &CRomDocument::ImageReplaced, this, [this](CRomDocument::Replacement why) {
        // Another file: its bytes are the ones the screenshot is compared with now.
        if (why == CRomDocument::Replacement::Opened && !m_picture.isNull() && m_doc.HasBytes()) {
            m_baseline.assign(m_doc.Data(), m_doc.Data() + m_doc.Length());
            // The candidates were places in the other file.
            m_candidates.clear();
            const QSignalBlocker block(m_candidateList);
            m_candidateList->clear();
        }
        UpdatePreview();
    });
    connect(&m_doc, &CRomDocument::EditableChanged, this, [this] { UpdateButtons(); });

    OnSelectionChanged(); // says how to bring a screenshot
    ShowStatus();
}

void CScreenshotDlg::Present() {
    PresentToolWindow(this, m_bPlaced, m_canvas);
}

const QImage& CScreenshotDlg::Shown() const {
    if (!m_previewCheck->isChecked() || m_picture.isNull()) {
        return m_picture;
    }
    ComputePreview();
    return m_preview;
}

bool CScreenshotDlg::SetScreenshot(const QImage& picture, const QString& source) {
    if (picture.isNull()) {
        return false;
    }
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    m_shot = ToScreenshot(m_picture);
    m_expansion = DetectExpansion(m_shot);
    m_source = source;
    if (m_doc.HasBytes()) {
        m_baseline.assign(m_doc.Data(), m_doc.Data() + m_doc.Length());
    } else {
        m_baseline.clear();
    }
    m_candidates.clear();
    m_candidateList->clear();
    m_hovered.reset();
    m_canvas->SetPicture(m_picture);
    m_canvas->SetSelection(QRect());
    // As much of the picture in view as the screen has room for.
    if (isVisible()) {
        const QSize missing = m_canvas->size() - m_scroll->viewport()->size();
        const QScreen* shown = screen();
        if (shown != nullptr && (missing.width() > 0 || missing.height() > 0)) {
            const QRect room = shown->availableGeometry();
            const QRect frame = frameGeometry();
            resize(std::min(width() + std::max(0, missing.width()),
                            room.right() + 1 - frame.x() - (frame.width() - width())),
                   std::min(height() + std::max(0, missing.height()),
                            room.bottom() + 1 - frame.y() - (frame.height() - height())));
        }
    }
    OnSelectionChanged();
    UpdatePreview();
    UpdateButtons();
    return true;
}

bool CScreenshotDlg::LoadFile(const QString& path) {
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        AfxMessageBox(QStringLiteral("Could not open %1: %2")
                          .arg(QDir::toNativeSeparators(path), reader.errorString()),
                      win::kMB_OK, 0);
        return false;
    }
    return SetScreenshot(picture, QFileInfo(path).fileName());
}

void CScreenshotDlg::OnOpen() {
    QString path;
    if (const OpenChooser& chooser = OpenChooserHook()) {
        path = chooser(this);
    } else {
        path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open Screenshot"), QString(),
            QStringLiteral("Images (*.png *.bmp *.gif *.jpg *.jpeg);;All files (*)"));
    }
    if (!path.isEmpty()) {
        LoadFile(path);
    }
}

void CScreenshotDlg::OnPaste() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data != nullptr && data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (SetScreenshot(picture, QStringLiteral("The clipboard"))) {
            return;
        }
    }
    if (const QString file = FirstLocalFile(data); !file.isEmpty()) {
        LoadFile(file);
        return;
    }
    AfxMessageBox(QStringLiteral("The clipboard holds no picture. Copy a screenshot, or a "
                                 "picture file, and paste it here."),
                  win::kMB_OK, 0);
}

void CScreenshotDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasImage() || !FirstLocalFile(data).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CScreenshotDlg::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    event->acceptProposedAction();
    if (data->hasImage() && SetScreenshot(qvariant_cast<QImage>(data->imageData()),
                                          QStringLiteral("The dropped picture"))) {
        return;
    }
    if (const QString file = FirstLocalFile(data); !file.isEmpty()) {
        LoadFile(file);
    }
}

ScreenRect CScreenshotDlg::Area() const {
    const QRect s = m_canvas->Selection();
    if (s.isEmpty()) {
        return WholeScreen(m_shot);
    }
    return ScreenRect{static_cast<std::uint32_t>(s.x()), static_cast<std::uint32_t>(s.y()),
                      static_cast<std::uint32_t>(s.width()),
                      static_cast<std::uint32_t>(s.height())};
}

void CScreenshotDlg::OnSelectionChanged() {
    m_colours = m_picture.isNull() ? std::vector<ColourCount>() : DistinctColours(m_shot, Area());
    m_swatches->clear();
    for (const ColourCount& c : m_colours) {
        auto* item = new QListWidgetItem(SwatchIcon(0xFF000000u | m_expansion.Rgb(c.colour)),
                                         QString::number(c.pixels), m_swatches);
        item->setToolTip(
            QStringLiteral("%1: %2 %3")
                .arg(ColourText(c.colour))
                .arg(c.pixels)
                .arg(c.pixels == 1 ? QStringLiteral("pixel") : QStringLiteral("pixels")));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    QString text;
    if (m_picture.isNull()) {
        text = QStringLiteral("Open a screenshot, paste one (Ctrl+V) or drop one here.");
    } else {
        const ScreenRect a = Area();
        const QString colours = m_colours.size() == 1
                                    ? QStringLiteral("1 color")
                                    : QStringLiteral("%1 colors").arg(m_colours.size());
        // An emulator's file name is one long word that the line cannot wrap: its middle
        // gives way, so that the size, the colors and the hint still show.
        const QWidget* column = m_selectionLabel->parentWidget();
        const QString source = m_selectionLabel->fontMetrics().elidedText(
            m_source, Qt::ElideMiddle, column != nullptr ? column->maximumWidth() - 8 : 250);
        m_selectionLabel->setToolTip(source == m_source ? QString() : m_source);
        text = m_canvas->Selection().isEmpty()
                   ? QStringLiteral("%1, %2x%3 pixels: %4. Drag a rectangle or click a pixel.")
                         .arg(source)
                         .arg(a.width)
                         .arg(a.height)
                         .arg(colours)
                   : QStringLiteral("%1 in %2x%3 pixels at %4,%5")
                         .arg(colours)
                         .arg(a.width)
                         .arg(a.height)
                         .arg(a.x)
                         .arg(a.y);
    }
    m_selectionLabel->setText(text);
    UpdateButtons();
}

void CScreenshotDlg::OnFind() {
    if (!m_find->isEnabled() || m_colours.empty()) {
        return;
    }
    if (m_baseline.empty() && m_doc.HasBytes()) {
        m_baseline.assign(m_doc.Data(), m_doc.Data() + m_doc.Length());
    }
    ColourSetQuery query;
    for (const ColourCount& c : m_colours) {
        query.colours.push_back(c.colour);
    }
    query.run = m_run->value();
    query.align = m_align->isChecked();
    query.tolerance = m_tolerance->value();
    query.limit = kCandidates;
    if (ColourSetWords(query) > kMaxColourSetWords) {
        AfxMessageBox(QStringLiteral("%1 colors within a tolerance of %2 are too many to look "
                                     "for. Select a smaller rectangle, or lower the tolerance.")
                          .arg(query.colours.size())
                          .arg(query.tolerance),
                      win::kMB_OK, 0);
        return;
    }
    std::vector<RunCandidate> found;
    SearchStatus status = SearchStatus::Ok;
    {
        const CWaitCursor wait;
        // The screenshot shows the image as it was when it came: that is where its colours
        // are.
        status = FindColourSet(m_baseline.data(), static_cast<std::uint32_t>(m_baseline.size()),
                               query, found);
    }
    if (status != SearchStatus::Ok) {
        AfxMessageBox(QStringLiteral("There is not enough memory to search the image."),
                      win::kMB_OK, 0);
        return;
    }
    m_candidates = std::move(found);
    m_distinct = query.colours.size();
    m_foundRun = query.run;
    m_foundTolerance = query.tolerance;
    {
        const QSignalBlocker block(m_candidateList);
        m_candidateList->clear();
        for (const RunCandidate& c : m_candidates) {
            m_candidateList->addItem(CandidateText(c, m_distinct));
        }
    }
    if (m_candidates.empty()) {
        m_candidateList->addItem(QStringLiteral("No run holds any of these colors."));
        m_candidateList->item(0)->setFlags(Qt::NoItemFlags);
    }
    UpdatePreview();
    ShowStatus();
}

std::optional<RunCandidate> CScreenshotDlg::Chosen() const {
    const int row = m_candidateList->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= m_candidates.size()) {
        return std::nullopt;
    }
    return m_candidates[static_cast<std::size_t>(row)];
}

void CScreenshotDlg::OnCandidateChosen(int) {
    if (const std::optional<RunCandidate> c = Chosen(); c && m_host.goToWord) {
        m_host.goToWord(c->offset);
    }
    UpdatePreview();
    ShowStatus();
}

void CScreenshotDlg::ComputePreview() const {
    if (!m_bPreviewStale) {
        return;
    }
    m_bPreviewStale = false;
    m_preview = QImage();
    m_counts = {};
    if (m_picture.isNull()) {
        return;
    }
    std::vector<WordRange> ranges;
    if (const std::optional<RunCandidate> chosen = Chosen()) {
        ranges.push_back(WordRange{chosen->offset, static_cast<std::uint32_t>(m_foundRun)});
    }
    const std::vector<ColourChange> changes =
        m_doc.HasBytes()
            ? ChangedColours(m_baseline.data(), static_cast<std::uint32_t>(m_baseline.size()),
                             m_doc.Data(), m_doc.Length(), ranges)
            : std::vector<ColourChange>();
    Screenshot out;
    m_counts = PreviewScreenshot(m_shot, m_expansion, changes, out);
    m_preview = ToImage(out);
}

const QImage& CScreenshotDlg::Preview() const {
    ComputePreview();
    return m_preview;
}

const PreviewCounts& CScreenshotDlg::PreviewCounted() const {
    ComputePreview();
    return m_counts;
}

void CScreenshotDlg::UpdatePreview() {
    // Made again only while it shows (and when it is saved): a large screenshot takes a
    // while, and every step of a slider drag changes the words.
    m_bPreviewStale = true;
    QString text;
    if (m_previewCheck->isChecked() && !m_picture.isNull()) {
        ComputePreview();
        text = m_counts.changed == 1
                   ? QStringLiteral("Preview: 1 pixel changed")
                   : QStringLiteral("Preview: %1 pixels changed").arg(m_counts.changed);
        if (const std::optional<RunCandidate> chosen = Chosen()) {
            text += QStringLiteral(" by the run at %1").arg(OffsetText(chosen->offset));
        }
        if (m_counts.ambiguous > 0) {
            text += QStringLiteral("; %1 of them %2 a color that several changed words held, "
                                   "in the first one's new color")
                        .arg(m_counts.ambiguous)
                        .arg(m_counts.ambiguous == 1 ? QStringLiteral("shows")
                                                     : QStringLiteral("show"));
        }
        text += QStringLiteral(".");
    }
    m_previewLabel->setText(text);
    ShowPicture();
    ShowStatus();
}

void CScreenshotDlg::ShowPicture() {
    m_canvas->SetPicture(Shown());
}

void CScreenshotDlg::SetZoom(int zoom) {
    m_zoom->setCurrentIndex(
        std::clamp(zoom, CScreenshotCanvas::kMinZoom, CScreenshotCanvas::kMaxZoom) -
        CScreenshotCanvas::kMinZoom);
}

void CScreenshotDlg::UpdateButtons() {
    const bool picture = !m_picture.isNull();
    m_find->setEnabled(picture && m_doc.IsEditable() && !m_colours.empty());
    m_save->setEnabled(picture);
    m_previewCheck->setEnabled(picture);
}

void CScreenshotDlg::OnHovered(const std::optional<QPoint>& pixel) {
    m_hovered = pixel;
    ShowStatus();
}

void CScreenshotDlg::ShowStatus() {
    if (!m_hovered || m_picture.isNull() || !m_picture.rect().contains(*m_hovered)) {
        m_status->setText(
            m_picture.isNull() ? QString() : QStringLiteral("Point at a pixel to see its color."));
        return;
    }
    const auto x = static_cast<std::uint32_t>(m_hovered->x());
    const auto y = static_cast<std::uint32_t>(m_hovered->y());
    const Bgr555 colour = ScreenWord(m_shot.At(x, y));
    QString text = QStringLiteral("pixel %1,%2: %3").arg(x).arg(y).arg(ColourText(colour));
    if (const std::optional<RunCandidate> c = Chosen()) {
        const std::optional<int> word =
            WordOfRun(m_baseline.data(), static_cast<std::uint32_t>(m_baseline.size()), c->offset,
                      m_foundRun, colour, m_foundTolerance);
        text += word ? QStringLiteral(", word %1 of the run (%2)")
                           .arg(*word)
                           .arg(OffsetText(c->offset + 2 * static_cast<std::uint32_t>(*word)))
                     : QStringLiteral(", held by no word of the run");
    }
    const Bgr555 shown = ScreenWord(Shown().pixel(m_hovered->x(), m_hovered->y()));
    if (shown != colour) {
        text += QStringLiteral(", shown as %1").arg(ColourText(shown));
    }
    m_status->setText(text);
}

bool CScreenshotDlg::SavePreview(const QString& path) {
    if (Preview().isNull()) {
        return false;
    }
    return WritePngFile(m_preview, path);
}

void CScreenshotDlg::OnSavePreview() {
    if (m_picture.isNull()) {
        return;
    }
    const QString base = m_source.contains(u'.') ? QFileInfo(m_source).completeBaseName()
                                                 : QStringLiteral("screenshot");
    const QString path = ChoosePngPath(this, QStringLiteral("Save Preview as PNG"),
                                       base + QStringLiteral("-preview.png"), SaveChooserHook());
    if (!path.isEmpty()) {
        SavePreview(path);
    }
}
