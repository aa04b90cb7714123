#include "editor/graphics_view_dlg.h"

#include "controls/hex_field.h"
#include "controls/offset_text.h"
#include "editor/rom_document.h"
#include "editor/tool_window.h"
#include "platform/message_box.h"
#include "platform/win_defs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr int kDefaultColumns = 16;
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
        m_format->addItem(QStringLiteral("%1 (%2 bpp)")
                              .arg(QString::fromLatin1(format.name))
                              .arg(format.bitsPerPixel),
                          QString::fromLatin1(format.name));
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

    m_canvas = new CTileCanvas(this);
    m_canvas->setCursor(Qt::CrossCursor);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(2);
    tiles->addWidget(m_canvas);
    tiles->addWidget(m_scroll);
    tiles->addStretch(1);

    m_status = new QLabel(this);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long bookmark name is cut rather than widening the window as the pointer moves.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance(
        QStringLiteral("tile 000000, pixel 0,0: color 255 = 000000, past the image end")));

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
    layout->addWidget(m_status);
    layout->addLayout(buttons);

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
    // The bytes are asked for whenever tiles are decoded: a failed load releases them
    // without a new image to announce.
    m_canvas->SetSource([doc = &m_doc] {
        return doc->HasBytes() ? std::span<const std::uint8_t>(doc->Data(), doc->Length())
                               : std::span<const std::uint8_t>();
    });
    m_fromEditor->setEnabled(m_bImage);
    m_save->setEnabled(m_bImage);
    UpdateScrollBar();
    ShowStatus();
}

void CGraphicsViewDlg::OnBytesChanged(std::uint32_t offset, std::uint32_t length) {
    const int missing = m_canvas->MissingColours();
    m_canvas->BytesChanged(offset, length);
    if (missing != m_canvas->MissingColours())
        ShowStatus();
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
    m_canvas->SetView(format != nullptr ? *format : DefaultTileFormat(), m_address->GetValue(),
                      m_columns->value(), m_palette->GetValue(), m_zoom->currentData().toInt());
    FitWidth();
    UpdateScrollBar();
    ShowStatus();
    m_bApplying = false;
}

void CGraphicsViewDlg::FitWidth() {
    // More columns or a larger zoom widen the window to show whole rows, as far as the
    // screen has room; the height stays the user's.
    const int missing = m_canvas->sizeHint().width() - m_canvas->width();
    if (!isVisible() || missing <= 0)
        return;
    const QScreen* shown = screen();
    const int room = shown != nullptr
                         ? shown->availableGeometry().right() + 1 - frameGeometry().x() -
                               (frameGeometry().width() - width())
                         : width() + missing;
    resize(std::max(width(), std::min(width() + missing, room)), height());
}

void CGraphicsViewDlg::UpdateScrollBar() {
    // One step is one row of tiles; the row the graphics address starts keeps its place
    // within a row's bytes, so that scrolling never shifts the tiles' alignment.
    const std::uint32_t rowBytes = RowBytes();
    const std::uint32_t address = m_canvas->Address();
    const std::uint32_t phase = address % rowBytes;
    const int last = m_doc.Length() > phase
                         ? static_cast<int>(std::min<std::uint32_t>(
                               (m_doc.Length() - phase - 1) / rowBytes, 0x7FFFFFFF))
                         : 0;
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
    m_address->SetValue(phase + static_cast<std::uint32_t>(row) * rowBytes, 6);
}

void CGraphicsViewDlg::StepAddress(std::int64_t delta) {
    const std::int64_t last = m_doc.Length() > 0 ? std::int64_t{m_doc.Length()} - 1 : 0;
    const std::int64_t to = std::clamp<std::int64_t>(m_address->GetValue() + delta, 0, last);
    m_address->SetValue(static_cast<std::uint32_t>(to), 6);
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
        text = QStringLiteral("tile %1, pixel %2,%3: color %4 = %5%6")
                   .arg(OffsetText(m_hovered->tile))
                   .arg(m_hovered->x)
                   .arg(m_hovered->y)
                   .arg(m_hovered->index)
                   .arg(WideOffsetText(m_hovered->word))
                   .arg(m_hovered->inside ? QString() : QStringLiteral(", past the image end"));
        if (m_hovered->inside && m_host.bookmarkName) {
            if (const QString name = m_host.bookmarkName(m_hovered->word); !name.isEmpty())
                text += QStringLiteral(", ") + name;
        }
    }
    const int missing = m_bImage ? m_canvas->MissingColours() : 0;
    if (missing > 0) {
        const QString cut = QStringLiteral("%1 of the palette's %2 colors lie past the image end")
                                .arg(missing)
                                .arg(m_canvas->Format().Colours());
        text = text.isEmpty() ? cut : text + QStringLiteral("; ") + cut;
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
        const std::int64_t tile = m_canvas->Format().bytesPerTile;
        const std::int64_t screen = tile * m_canvas->TilesShown();
        switch (key->key()) {
        case Qt::Key_Up:
            StepAddress(-tile);
            return true;
        case Qt::Key_Down:
            StepAddress(tile);
            return true;
        case Qt::Key_PageUp:
            StepAddress(-screen);
            return true;
        case Qt::Key_PageDown:
            StepAddress(screen);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CGraphicsViewDlg::wheelEvent(QWheelEvent* event) {
    // The wheel over the tiles walks through the image as the scroll bar does.
    if (m_scroll->isEnabled()) {
        const int rows = -event->angleDelta().y() / 40;
        if (rows != 0)
            m_scroll->setValue(m_scroll->value() + rows);
        event->accept();
        return;
    }
    QDialog::wheelEvent(event);
}

bool CGraphicsViewDlg::SaveAsPng(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    // A save file would be renamed over a pipe or a device node named by mistake.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        AfxMessageBox(QStringLiteral("Could not write %1: it is not a regular file.").arg(shown),
                      win::kMB_OK, 0);
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QImageWriter writer(&file, "png");
        if (writer.write(m_canvas->IndexedPicture()) && file.commit())
            return true;
        if (file.error() == QFileDevice::NoError) {
            AfxMessageBox(QStringLiteral("Could not write %1: %2").arg(shown, writer.errorString()),
                          win::kMB_OK, 0);
            return false;
        }
    }
    // An uncommitted QSaveFile removes its temporary file: nothing half-written stays.
    AfxMessageBox(QStringLiteral("Could not write %1: %2").arg(shown, file.errorString()),
                  win::kMB_OK, 0);
    return false;
}

void CGraphicsViewDlg::OnSavePng() {
    if (!m_bImage)
        return;
    const QString suggested = QStringLiteral("tiles-%1.png").arg(OffsetText(m_canvas->Address()));
    const PathChooser& chooser = PngChooser();
    QString path;
    if (chooser) {
        path = chooser(this, suggested);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".png");
    } else {
        // The dialog adds ".png" before it asks about replacing a file of that name.
        QFileDialog dialog(this, QStringLiteral("Save as PNG"), suggested,
                           QStringLiteral("PNG images (*.png)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("png"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front();
    }
    if (path.isEmpty() || !m_bImage)
        return;
    SaveAsPng(path);
}
