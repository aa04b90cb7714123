#include "editor/graphics_view_dlg.h"

#include "controls/hex_field.h"
#include "controls/offset_text.h"
#include "editor/png_file.h"
#include "editor/rom_document.h"
#include "editor/tool_window.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "platform/win_defs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kDefaultColumns = 16;
// The most of a bookmark's name the line under the tiles shows.
constexpr qsizetype kShownName = 32;
constexpr int kDefaultZoom = 2;

// A word's offset may lie past 4 GiB when the palette starts just before.
QString WideOffsetText(std::uint64_t offset) {
    return offset <= 0xFFFFFFFFu ? OffsetText(static_cast<std::uint32_t>(offset))
                                 : QString::number(offset, 16).toUpper();
}

CGraphicsViewDlg::PathChooser& PngChooser() {
    static CGraphicsViewDlg::PathChooser chooser;
    return chooser;
}

// "snes4 (4 bpp)"; a name that says its depth already is not told it twice ("1bpp").
QString FormatTitle(const TileFormat& format) {
    const QString name = QString::fromLatin1(format.name);
    return name.endsWith(QStringLiteral("bpp"))
               ? name
               : QStringLiteral("%1 (%2 bpp)").arg(name).arg(format.bitsPerPixel);
}

// "1 tile", "368 tiles"; "1 color", "16 colors".
QString Count(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// "colors 8-15", "color 15".
QString ColourRange(std::uint32_t first, std::uint32_t last) {
    return first == last ? QStringLiteral("color %1").arg(first)
                         : QStringLiteral("colors %1-%2").arg(first).arg(last);
}

// "1,234": byte counts as the line under the tiles gives them.
QString Grouped(std::uint64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

CHexField* MakeAddressField(QWidget* parent) {
    auto* field = new CHexField(parent);
    field->setFocusPolicy(Qt::StrongFocus);
    field->PreSubclassWindow();
    const QFontMetrics metrics(field->font());
    field->setFixedSize(metrics.horizontalAdvance(QStringLiteral("$DDDDDDDD")) + 12,
                        metrics.height() + 8);
    return field;
}

} // namespace

CGraphicsViewDlg::PathChooser CGraphicsViewDlg::SetPngChooser(PathChooser chooser) {
    return std::exchange(PngChooser(), std::move(chooser));
}

CGraphicsViewDlg::CGraphicsViewDlg(QWidget* parent, const CRomDocument& doc, Host host)
    : QDialog(parent), m_doc(doc), m_host(std::move(host)) {
    setWindowTitle(QStringLiteral("Graphics View"));
    setModal(false);
    setSizeGripEnabled(true);

    m_address = MakeAddressField(this);
    m_address->setToolTip(QStringLiteral(
        "Where the first tile starts, any byte; Up and Down step one tile, Page Up and Page "
        "Down one screen"));
    auto* addressLabel = new QLabel(QStringLiteral("&Graphics:"), this);
    addressLabel->setBuddy(m_address->Edit());

    m_format = new QComboBox(this);
    for (const TileFormat& format : TileFormats()) {
        m_format->addItem(FormatTitle(format), QString::fromLatin1(format.name));
    }
    m_format->setCurrentIndex(m_format->findData(QString::fromLatin1(DefaultTileFormat().name)));
    auto* formatLabel = new QLabel(QStringLiteral("&Format:"), this);
    formatLabel->setBuddy(m_format);

    m_columns = new QSpinBox(this);
    m_columns->setRange(1, 64);
    m_columns->setValue(kDefaultColumns);
    auto* columnsLabel = new QLabel(QStringLiteral("Col&umns:"), this);
    columnsLabel->setBuddy(m_columns);

    m_zoom = new QComboBox(this);
    for (int z = CTileCanvas::kMinZoom; z <= CTileCanvas::kMaxZoom; ++z)
        m_zoom->addItem(QStringLiteral("%1x").arg(z), z);
    m_zoom->setCurrentIndex(kDefaultZoom - CTileCanvas::kMinZoom);
    m_zoom->setToolTip(QStringLiteral("Ctrl and the mouse wheel over the tiles zoom too"));
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setBuddy(m_zoom);

    m_palette = MakeAddressField(this);
    m_palette->setToolTip(QStringLiteral("Color index i of a pixel is the word at this "
                                         "address + 2*i"));
    auto* paletteLabel = new QLabel(QStringLiteral("&Palette:"), this);
    paletteLabel->setBuddy(m_palette->Edit());
    m_fromEditor = new QPushButton(QStringLiteral("From &Editor"), this);
    m_fromEditor->setAutoDefault(false);
    m_fromEditor->setToolTip(QStringLiteral("The editor's current address as the palette's"));

    auto* fields = new QGridLayout;
    fields->addWidget(addressLabel, 0, 0);
    fields->addWidget(m_address, 0, 1);
    fields->addWidget(formatLabel, 0, 2);
    fields->addWidget(m_format, 0, 3);
    fields->addWidget(columnsLabel, 0, 4);
    fields->addWidget(m_columns, 0, 5);
    fields->addWidget(paletteLabel, 1, 0);
    fields->addWidget(m_palette, 1, 1);
    fields->addWidget(m_fromEditor, 1, 2, 1, 2, Qt::AlignLeft);
    fields->addWidget(zoomLabel, 1, 4);
    fields->addWidget(m_zoom, 1, 5);
    fields->setColumnStretch(6, 1);

    // Compressed graphics: the tiles from the output of the stream at the graphics address.
    m_compression = new QComboBox(this);
    m_compression->addItem(QStringLiteral("None"), QString());
    for (const CompressionFormat& format : CompressionFormats())
        m_compression->addItem(QString::fromLatin1(format.label), QString::fromLatin1(format.name));
    m_compression->setToolTip(QStringLiteral(
        "With a format, Graphics is where a compressed stream starts and the tiles are what it "
        "decodes to"));
    auto* compressionLabel = new QLabel(QStringLiteral("Co&mpression:"), this);
    compressionLabel->setBuddy(m_compression);
    m_previousStream = new QPushButton(QStringLiteral("Pre&vious Stream"), this);
    m_previousStream->setAutoDefault(false);
    m_previousStream->setToolTip(
        QStringLiteral("The stream before the graphics address that a scan of the image finds"));
    m_nextStream = new QPushButton(QStringLiteral("Ne&xt Stream"), this);
    m_nextStream->setAutoDefault(false);
    m_nextStream->setToolTip(
        QStringLiteral("The stream after the graphics address that a scan of the image finds"));
    auto* steps = new QHBoxLayout;
    steps->addWidget(m_previousStream);
    steps->addWidget(m_nextStream);
    fields->addWidget(compressionLabel, 2, 0);
    fields->addWidget(m_compression, 2, 1);
    fields->addLayout(steps, 2, 2, 1, 4, Qt::AlignLeft);

    // The rows go across in a window of their own, scrolled across when wider than it; the
    // scroll bar beside them walks the image a row at a time.
    m_canvas = new CTileCanvas;
    m_canvas->setCursor(Qt::CrossCursor);
    m_tiles = new QScrollArea(this);
    m_tiles->setFrameShape(QFrame::NoFrame);
    m_tiles->setFocusPolicy(Qt::NoFocus);
    m_tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tiles->setWidgetResizable(true);
    m_tiles->setWidget(m_canvas);
    m_canvas->installEventFilter(this);
    m_tiles->viewport()->installEventFilter(this);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->installEventFilter(this);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(2);
    tiles->addWidget(m_tiles, 1);
    tiles->addWidget(m_scroll);
    tiles->addStretch(0);

    // Two lines, so that the tiles keep their place whatever the line says: the pixel
    // pointed at, and the palette's colors that are missing.
    m_status = new QLabel(this);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QFontMetrics metrics = m_status->fontMetrics();
    m_status->setMinimumWidth(
        std::max(metrics.horizontalAdvance(QStringLiteral(
                     "tile 000000, pixel 0,0: color 255 = 000000, past the image end")),
                 metrics.horizontalAdvance(
                     QStringLiteral("256 of the palette's 256 colors lie past the image end"))));
    m_status->setMinimumHeight(2 * metrics.lineSpacing());
    // The stream's line, under the tiles while a compression format is chosen.
    m_streamLine = new QLabel(this);
    m_streamLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_streamLine->setWordWrap(true);
    m_streamLine->hide();

    m_save = new QPushButton(QStringLiteral("&Save as PNG..."), this);
    m_save->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(tiles, 1);
    layout->addWidget(m_streamLine);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    // Tab goes the way the eye reads the fields: along the first row, then the second.
    QWidget::setTabOrder(m_address, m_format);
    QWidget::setTabOrder(m_format, m_columns);
    QWidget::setTabOrder(m_columns, m_palette);
    QWidget::setTabOrder(m_palette, m_fromEditor);
    QWidget::setTabOrder(m_fromEditor, m_zoom);
    QWidget::setTabOrder(m_zoom, m_compression);
    QWidget::setTabOrder(m_compression, m_previousStream);
    QWidget::setTabOrder(m_previousStream, m_nextStream);
    QWidget::setTabOrder(m_nextStream, m_save);
    QWidget::setTabOrder(m_save, m_close);

    m_address->SetValue(0, 6);
    m_palette->SetValue(0, 6);

    connect(m_address, &CHexField::Notify, this, [this](int, int code) {
        if (code == win::kEN_CHANGE)
            ApplyFields();
    });
    connect(m_palette, &CHexField::Notify, this, [this](int, int code) {
        if (code == win::kEN_CHANGE)
            ApplyFields();
    });
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { ApplyFields(); });
    connect(m_columns, &QSpinBox::valueChanged, this, [this] { ApplyFields(); });
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { ApplyFields(); });
    connect(m_compression, &QComboBox::currentIndexChanged, this, [this] { ApplyFields(); });
    connect(m_previousStream, &QPushButton::clicked, this, [this] { StepStream(false); });
    connect(m_nextStream, &QPushButton::clicked, this, [this] { StepStream(true); });
    connect(m_fromEditor, &QPushButton::clicked, this, [this] {
        // The editor's address counts only while its image is open for editing.
        if (m_doc.IsLoaded())
            m_palette->SetValue(m_doc.Position().Address(), 6);
    });
    connect(m_canvas, &CTileCanvas::Hovered, this, &CGraphicsViewDlg::OnHovered);
    connect(m_canvas, &CTileCanvas::Clicked, this, &CGraphicsViewDlg::OnClicked);
    connect(m_canvas, &CTileCanvas::ZoomWheel, this,
            [this](int steps) { SetZoom(m_canvas->Zoom() + steps); });
    connect(m_canvas, &CTileCanvas::RowsChanged, this, [this] {
        UpdateScrollBar();
        ShowStatus();
    });
    connect(m_scroll, &QScrollBar::valueChanged, this, &CGraphicsViewDlg::OnScroll);
    connect(m_save, &QPushButton::clicked, this, &CGraphicsViewDlg::OnSavePng);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Direct connections: the tiles change inside the call that changed the bytes.
    connect(&m_doc, &CRomDocument::BytesChanged, this, &CGraphicsViewDlg::OnBytesChanged);
    connect(&m_doc, &CRomDocument::ImageReplaced, this, &CGraphicsViewDlg::ShowImage);
    connect(&m_doc, &CRomDocument::EditableChanged, this, &CGraphicsViewDlg::ShowImage);

    m_address->Edit()->installEventFilter(this);
    ApplyFields();
    ShowImage();
}

void CGraphicsViewDlg::ShowImage() {
    m_bImage = m_doc.HasBytes();
    m_found.clear();
    m_pFoundFormat = nullptr;
    m_stepNote.clear();
    if (m_pCompression != nullptr)
        DecodeStream();
    // The bytes are asked for whenever tiles are decoded: a failed load releases them
    // without a new image to announce.
    m_canvas->SetSource([this] { return TileBytes(); });
    m_fromEditor->setEnabled(m_bImage);
    m_save->setEnabled(m_bImage);
    m_previousStream->setEnabled(m_bImage && m_pCompression != nullptr);
    m_nextStream->setEnabled(m_bImage && m_pCompression != nullptr);
    UpdateScrollBar();
    ShowStatus();
}

void CGraphicsViewDlg::OnBytesChanged(std::uint32_t offset, std::uint32_t length) {
    const int missing = m_canvas->MissingColours();
    m_found.clear();
    m_pFoundFormat = nullptr;
    if (m_pCompression == nullptr) {
        m_canvas->BytesChanged(offset, length);
    } else {
        // Bytes of the stream (for one that fails, anything after its start) make it decode
        // to other tiles; the palette's words are read from the image either way.
        const std::uint64_t end = std::uint64_t{offset} + length;
        const std::uint64_t streamEnd =
            m_stream.Ok() ? std::uint64_t{m_streamAt} + m_stream.consumed : ~std::uint64_t{0};
        if (end > m_streamAt && offset < streamEnd) {
            const DecodedStream before = m_stream;
            DecodeStream();
            if (m_stream.Ok() != before.Ok() || m_stream.bytes != before.bytes) {
                m_canvas->SetSource([this] { return TileBytes(); });
                UpdateScrollBar();
            }
        }
        m_canvas->PaletteBytesChanged(offset, length);
    }
    if (missing != m_canvas->MissingColours())
        ShowStatus();
}

std::span<const std::uint8_t> CGraphicsViewDlg::TileBytes() const {
    if (!m_doc.HasBytes())
        return {};
    if (m_pCompression != nullptr)
        return m_stream.Ok() ? std::span<const std::uint8_t>(m_stream.bytes)
                             : std::span<const std::uint8_t>();
    return {m_doc.Data(), m_doc.Length()};
}

std::uint32_t CGraphicsViewDlg::Top() const {
    return m_pCompression != nullptr ? m_outputTop : m_address->GetValue();
}

void CGraphicsViewDlg::SetTop(std::uint32_t top) {
    if (m_pCompression == nullptr) {
        m_address->SetValue(top, 6);
        return;
    }
    m_outputTop = top;
    ApplyFields();
}

std::optional<CGraphicsViewDlg::ShownStream> CGraphicsViewDlg::Stream() const {
    if (m_pCompression == nullptr || !m_bImage || !m_stream.Ok())
        return std::nullopt;
    return ShownStream{m_streamAt, m_pCompression};
}

void CGraphicsViewDlg::DecodeStream() {
    m_streamAt = m_address->GetValue();
    m_stream = m_doc.HasBytes() ? m_pCompression->decode({m_doc.Data(), m_doc.Length()}, m_streamAt)
                                : DecodedStream{};
    m_stepNote.clear();
    ShowStreamLine();
}

QString CGraphicsViewDlg::StreamText() const {
    if (m_pCompression == nullptr || !m_bImage)
        return QString();
    const QString label = QString::fromLatin1(m_pCompression->label);
    if (m_stream.Ok())
        return QStringLiteral("%1 stream: %2 bytes -> %3 bytes")
            .arg(label, Grouped(m_stream.consumed), Grouped(m_stream.bytes.size()));
    return QStringLiteral("%1 stream at %2 does not decode: %3")
        .arg(label, OffsetText(m_streamAt),
             QString::fromStdString(DescribeStreamError(*m_pCompression, m_stream)));
}

void CGraphicsViewDlg::ShowStreamLine() {
    m_streamLine->setVisible(m_pCompression != nullptr);
    if (m_pCompression == nullptr)
        return;
    const QString text = StreamText();
    m_streamLine->setText(m_stepNote.isEmpty() ? text : text + QLatin1Char('\n') + m_stepNote);
}

void CGraphicsViewDlg::StepStream(bool forward) {
    if (m_pCompression == nullptr || !m_doc.HasBytes())
        return;
    if (m_pFoundFormat != m_pCompression) {
        const CWaitCursor wait;
        if (!m_pCompression->scan({m_doc.Data(), m_doc.Length()}, kDefaultScanMinimum, m_found)) {
            AfxMessageBox(QStringLiteral("There is not enough memory to scan the image."),
                          win::kMB_OK, 0);
            return;
        }
        m_pFoundFormat = m_pCompression;
    }
    const std::uint32_t from = m_address->GetValue();
    const FoundStream* to = nullptr;
    for (const FoundStream& s : m_found) {
        if (forward && s.address > from) {
            to = &s;
            break;
        }
        if (!forward && s.address < from)
            to = &s;
    }
    if (to == nullptr) {
        MessageBeep(win::kMB_OK);
        m_stepNote =
            QStringLiteral("No %1 stream %2 %3 (%4 in the image).")
                .arg(QString::fromLatin1(m_pCompression->label),
                     forward ? QStringLiteral("after") : QStringLiteral("before"), OffsetText(from),
                     m_found.size() == 1 ? QStringLiteral("1 stream")
                                         : QStringLiteral("%1 streams").arg(m_found.size()));
        ShowStreamLine();
        return;
    }
    m_address->SetValue(to->address, 6);
}

void CGraphicsViewDlg::Present() {
    PresentToolWindow(this, m_bPlaced, m_address);
}

std::uint32_t CGraphicsViewDlg::RowBytes() const {
    return static_cast<std::uint32_t>(m_columns->value()) * m_canvas->Format().bytesPerTile;
}

void CGraphicsViewDlg::ApplyFields() {
    if (m_bApplying)
        return;
    m_bApplying = true;
    const TileFormat* format = FindTileFormat(m_format->currentData().toString().toStdString());
    const CompressionFormat* compression =
        FindCompressionFormat(m_compression->currentData().toString().toStdString());
    if (compression != m_pCompression) {
        m_pCompression = compression;
        // The palette stays in the image while the tiles come from the stream.
        if (compression != nullptr) {
            m_canvas->SetPaletteSource([doc = &m_doc] {
                return doc->HasBytes() ? std::span<const std::uint8_t>(doc->Data(), doc->Length())
                                       : std::span<const std::uint8_t>();
            });
        } else {
            m_canvas->SetPaletteSource(nullptr);
            m_stepNote.clear();
        }
        m_outputTop = 0;
        if (compression != nullptr)
            DecodeStream();
        ShowStreamLine();
        m_previousStream->setEnabled(m_bImage && compression != nullptr);
        m_nextStream->setEnabled(m_bImage && compression != nullptr);
    } else if (compression != nullptr && m_address->GetValue() != m_streamAt) {
        m_outputTop = 0;
        DecodeStream();
    }
    m_canvas->SetView(format != nullptr ? *format : DefaultTileFormat(), Top(), m_columns->value(),
                      m_palette->GetValue(), m_zoom->currentData().toInt());
    // The tiles' window is no wider than the rows, so that the scroll bar stays beside
    // them; the dialog keeps its size, wider rows are scrolled across.
    m_tiles->setMaximumWidth(m_canvas->sizeHint().width() + 2 * m_tiles->frameWidth());
    UpdateScrollBar();
    ShowStatus();
    m_bApplying = false;
}

std::uint64_t CGraphicsViewDlg::WholeTiles(std::uint32_t from) const {
    const auto length = static_cast<std::uint32_t>(TileBytes().size());
    return from < length ? (length - from) / m_canvas->Format().bytesPerTile : 0;
}

void CGraphicsViewDlg::UpdateScrollBar() {
    // One step is one row of tiles; the row the graphics address starts keeps its place
    // within a row's bytes, so that scrolling never shifts the tiles' alignment. At the
    // end, the image's last whole tile is in the bottom row.
    const std::uint32_t rowBytes = RowBytes();
    const std::uint32_t address = m_canvas->Address();
    const std::uint32_t phase = address % rowBytes;
    const std::uint64_t columns = static_cast<std::uint64_t>(m_columns->value());
    const std::uint64_t rowsHeld = (WholeTiles(phase) + columns - 1) / columns;
    const std::uint64_t rows = static_cast<std::uint64_t>(m_canvas->Rows());
    const int last = static_cast<int>(
        std::min<std::uint64_t>(rowsHeld > rows ? rowsHeld - rows : 0, 0x7FFFFFFF));
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(
        0,
        std::max(last, static_cast<int>(std::min<std::uint32_t>(address / rowBytes, 0x7FFFFFFF))));
    m_scroll->setPageStep(m_canvas->Rows());
    m_scroll->setSingleStep(1);
    m_scroll->setValue(static_cast<int>(address / rowBytes));
    m_scroll->setEnabled(m_bImage);
}

void CGraphicsViewDlg::OnScroll(int row) {
    const std::uint32_t rowBytes = RowBytes();
    const std::uint32_t phase = m_canvas->Address() % rowBytes;
    SetTop(phase + static_cast<std::uint32_t>(row) * rowBytes);
}

void CGraphicsViewDlg::StepTiles(std::int64_t tiles) {
    const std::int64_t bytes = m_canvas->Format().bytesPerTile;
    const std::int64_t address = Top();
    const std::int64_t phase = address % bytes;
    std::int64_t to = address + tiles * bytes;
    if (tiles < 0) {
        to = to < 0 ? phase : to;
    } else {
        // The last full screen: the image's last whole tile in the screen's last cell. An
        // address past it (typed) is not taken back.
        const std::int64_t whole =
            static_cast<std::int64_t>(WholeTiles(static_cast<std::uint32_t>(phase)));
        const std::int64_t lastTop =
            phase + std::max<std::int64_t>(0, whole - m_canvas->TilesShown()) * bytes;
        to = std::min(to, std::max(lastTop, address));
    }
    SetTop(static_cast<std::uint32_t>(std::min<std::int64_t>(to, 0xFFFFFFFF)));
}

void CGraphicsViewDlg::WheelRows(int angle) {
    // Turns of less than a notch (a fine wheel, a touchpad) add up to one.
    m_nWheelAngle += angle;
    const int rows = -m_nWheelAngle / 120;
    m_nWheelAngle += rows * 120;
    if (rows != 0 && m_scroll->isEnabled())
        m_scroll->setValue(m_scroll->value() + rows);
}

void CGraphicsViewDlg::SetZoom(int zoom) {
    m_zoom->setCurrentIndex(std::clamp(zoom, CTileCanvas::kMinZoom, CTileCanvas::kMaxZoom) -
                            CTileCanvas::kMinZoom);
}

void CGraphicsViewDlg::ShowStatus() {
    QString text;
    if (!m_bImage) {
        text = QStringLiteral("No image is open.");
    } else if (m_hovered) {
        // A compressed stream's tiles lie in its output, not in the image.
        text = QStringLiteral("%1tile %2, pixel %3,%4: color %5 = %6%7")
                   .arg(m_pCompression != nullptr ? QStringLiteral("output ") : QString(),
                        OffsetText(m_hovered->tile))
                   .arg(m_hovered->x)
                   .arg(m_hovered->y)
                   .arg(m_hovered->index)
                   .arg(WideOffsetText(m_hovered->word))
                   .arg(m_hovered->inside ? QString() : QStringLiteral(", past the image end"));
        if (m_hovered->inside && m_host.bookmarkName) {
            // A long name is cut, so that the line keeps to its place under the tiles.
            QString name = m_host.bookmarkName(m_hovered->word);
            if (name.size() > kShownName)
                name = name.left(kShownName) + QStringLiteral("...");
            if (!name.isEmpty())
                text += QStringLiteral(", ") + name;
        }
    }
    const int missing = m_bImage ? m_canvas->MissingColours() : 0;
    if (missing > 0) {
        const QString cut = QStringLiteral("%1 of the palette's %2 colors lie past the image end")
                                .arg(missing)
                                .arg(m_canvas->Format().Colours());
        text = text.isEmpty() ? cut : text + QLatin1Char('\n') + cut;
    }
    m_status->setText(text);
}

void CGraphicsViewDlg::OnHovered(const std::optional<CTileCanvas::Hit>& hit) {
    m_hovered = hit;
    ShowStatus();
}

void CGraphicsViewDlg::OnClicked(const CTileCanvas::Hit& hit) {
    if (!hit.inside || !m_host.goToWord) {
        MessageBeep(win::kMB_OK);
        return;
    }
    m_host.goToWord(static_cast<std::uint32_t>(hit.word));
}

bool CGraphicsViewDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_address->Edit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::int64_t screen = m_canvas->TilesShown();
        switch (key->key()) {
        case Qt::Key_Up:
            StepTiles(-1);
            return true;
        case Qt::Key_Down:
            StepTiles(1);
            return true;
        case Qt::Key_PageUp:
            StepTiles(-screen);
            return true;
        case Qt::Key_PageDown:
            StepTiles(screen);
            return true;
        default:
            break;
        }
    }
    // The wheel over the tiles and over the scroll bar walks a row a notch; sideways it
    // scrolls the rows across, and with Ctrl the tiles zoom.
    if ((watched == m_canvas || watched == m_tiles->viewport() || watched == m_scroll) &&
        event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint angle = wheel->angleDelta();
        const bool zoom = watched != m_scroll && (wheel->modifiers() & Qt::ControlModifier);
        if (!zoom && (watched == m_scroll || std::abs(angle.y()) >= std::abs(angle.x()))) {
            WheelRows(angle.y());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CGraphicsViewDlg::wheelEvent(QWheelEvent* event) {
    // Elsewhere in the window the wheel walks through the image as over the tiles.
    if (m_scroll->isEnabled()) {
        WheelRows(event->angleDelta().y());
        event->accept();
        return;
    }
    QDialog::wheelEvent(event);
}

QString CGraphicsViewDlg::NothingToSave() const {
    // The command line's render refuses the same, in the same words.
    const QString file = m_doc.FileName();
    const std::uint32_t length = m_bImage ? m_doc.Length() : 0;
    const QString ofFile = QStringLiteral("the end of %1 (%2 bytes)").arg(file).arg(length);
    const QString nothing = QStringLiteral("Nothing to save as PNG: ");
    const auto pastTheEnd = [&](std::uint32_t offset, const QString& of) {
        return nothing + QStringLiteral("offset %1 is past %2.").arg(OffsetText(offset), of);
    };
    // A compressed stream's tiles end with its output.
    const auto tileLength = static_cast<std::uint32_t>(TileBytes().size());
    const QString ofTiles =
        m_pCompression == nullptr
            ? ofFile
            : QStringLiteral("the end of the %1 stream's output at %2 (%3 bytes)")
                  .arg(QString::fromLatin1(m_pCompression->label), OffsetText(m_streamAt))
                  .arg(tileLength);
    const TileFormat& format = m_canvas->Format();
    if (m_pCompression != nullptr && !m_stream.Ok()) {
        return nothing + StreamText() + QLatin1Char('.');
    }
    if (m_canvas->Address() >= tileLength) {
        return pastTheEnd(m_canvas->Address(), ofTiles);
    }
    if (m_canvas->TilesInside() == 0) {
        return nothing + QStringLiteral("%1 of %2 bytes from %3 would run past %4.")
                             .arg(Count(m_canvas->TilesShown(), "tile", "tiles"))
                             .arg(format.bytesPerTile)
                             .arg(OffsetText(m_canvas->Address()), ofTiles);
    }
    if (m_canvas->Palette() >= length) {
        return pastTheEnd(m_canvas->Palette(), ofFile);
    }
    const std::uint32_t inside =
        format.Colours() - static_cast<std::uint32_t>(m_canvas->MissingColours());
    const QString palette = QStringLiteral("the palette's %1 from %2 would run past %3")
                                .arg(Count(format.Colours(), "color", "colors"))
                                .arg(OffsetText(m_canvas->Palette()), ofFile);
    if (inside == 0) {
        return nothing + palette + QLatin1Char('.');
    }
    // A pixel in a missing colour has none to be saved in.
    const QImage picture = m_canvas->IndexedPicture();
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* row = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            if (row[x] >= inside) {
                return QStringLiteral("Could not save as PNG: ") + palette +
                       QStringLiteral(", and the tiles use some of the colors past that end.");
            }
        }
    }
    return QString();
}

bool CGraphicsViewDlg::SaveAsPng(const QString& path) {
    if (const QString refusal = NothingToSave(); !refusal.isEmpty()) {
        AfxMessageBox(refusal, win::kMB_OK, 0);
        return false;
    }
    if (!WritePngFile(m_canvas->IndexedPicture(), path)) {
        return false;
    }
    TellWhatIsLeftOut(QFileInfo(path).fileName());
    return true;
}

void CGraphicsViewDlg::TellWhatIsLeftOut(const QString& saved) {
    const TileFormat& format = m_canvas->Format();
    const QString end = QStringLiteral(" would run past the end of %1 (%2 bytes).")
                            .arg(m_doc.FileName())
                            .arg(m_doc.Length());
    const QString tilesEnd =
        m_pCompression == nullptr
            ? end
            : QStringLiteral(" would run past the end of the %1 stream's output (%2 bytes).")
                  .arg(QString::fromLatin1(m_pCompression->label))
                  .arg(TileBytes().size());
    QStringList said;
    if (const int tiles = m_canvas->TilesInside(); tiles < m_canvas->TilesShown()) {
        said << QStringLiteral("%1 holds the %2 of the %3 shown that lie in the %4: the others")
                        .arg(saved)
                        .arg(tiles)
                        .arg(Count(m_canvas->TilesShown(), "tile", "tiles"),
                             m_pCompression == nullptr ? QStringLiteral("image")
                                                       : QStringLiteral("output")) +
                    tilesEnd;
    }
    if (const int missing = m_canvas->MissingColours(); missing > 0) {
        const std::uint32_t inside = format.Colours() - static_cast<std::uint32_t>(missing);
        said << QStringLiteral("The PNG's palette holds %1 only: %2")
                        .arg(ColourRange(0, inside - 1),
                             ColourRange(inside, format.Colours() - 1)) +
                    end;
    }
    if (!said.isEmpty()) {
        AfxMessageBox(said.join(QLatin1Char('\n')), win::kMB_OK, 0);
    }
}

void CGraphicsViewDlg::OnSavePng() {
    if (!m_bImage)
        return;
    // Nothing to be saved: no file to ask for.
    if (const QString refusal = NothingToSave(); !refusal.isEmpty()) {
        AfxMessageBox(refusal, win::kMB_OK, 0);
        return;
    }
    const QString suggested =
        m_pCompression == nullptr
            ? QStringLiteral("tiles-%1.png").arg(OffsetText(m_canvas->Address()))
            : QStringLiteral("tiles-%1-%2.png")
                  .arg(OffsetText(m_streamAt), QString::fromLatin1(m_pCompression->name));
    const QString path =
        ChoosePngPath(this, QStringLiteral("Save as PNG"), suggested, PngChooser());
    if (path.isEmpty() || !m_bImage)
        return;
    SaveAsPng(path);
}
