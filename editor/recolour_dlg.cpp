#include "editor/recolour_dlg.h"

#include "controls/colour_run_view.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QString Hex6(std::uint32_t value) {
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

CRecolourDlg::CRecolourDlg(QWidget* parent, const QString& title, std::uint32_t address,
                           std::vector<Bgr555> words, std::uint32_t imageLength)
    : QDialog(parent), m_address(address), m_length(imageLength), m_original(std::move(words)) {
    setWindowTitle(title);

    m_count = new QSpinBox(this);
    m_count->setRange(kMinCount, kMaxCount);
    m_count->setValue(kDefaultCount);
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_range = new QLabel(this);
    m_form = new QFormLayout;
    m_form->addRow(QStringLiteral("&Colors (2-256):"), m_count);
    m_form->addRow(QString(), m_range);

    m_view = new CColourRunView(this);
    m_view->setToolTip(QString()); // each swatch tells its own
    auto* viewLabel = new QLabel(QStringLiteral("Each color as it is (above) and as it becomes "
                                                "(below):"),
                                 this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // 256 colours are 16 rows of swatches: more than a small screen holds with the rest.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_scroll->setWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(viewLabel);
    layout->addWidget(m_scroll, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_count, &QSpinBox::valueChanged, this, [this] { Refresh(); });
}

QSize CRecolourDlg::FrameMargins() const {
    if (isVisible()) {
        return frameGeometry().size() - size();
    }
    const QWidget* editor = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    return editor != nullptr ? editor->frameGeometry().size() - editor->size() : QSize();
}

void CRecolourDlg::FitToScreen() {
    const QSize grid = m_view->sizeHint();
    m_view->resize(grid);
    const QScreen* shown =
        isVisible() || parentWidget() == nullptr ? screen() : parentWidget()->screen();
    int height = grid.height();
    if (shown != nullptr) {
        const QRect room = shown->availableGeometry();
        // The box's height less the swatches' window: what the settings and buttons take.
        const int others = layout()->totalSizeHint().height() - m_scroll->sizeHint().height();
        const int rowHeight =
            m_view->SwatchRect(CColourRunView::kColumns).top() - m_view->SwatchRect(0).top();
        const int most = room.height() - FrameMargins().height() - others;
        height = std::min(height, std::max(most, std::min(grid.height(), rowHeight)));
    }
    const bool scrolls = height < grid.height();
    m_scroll->setFixedSize(
        grid.width() + (scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0), height);
    if (!isVisible() || shown == nullptr) {
        return;
    }
    // The box resizes itself to its layout; grown downwards, it may now reach past the
    // screen's foot.
    layout()->activate();
    const QRect room = shown->availableGeometry();
    const QRect frame = frameGeometry();
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) {
        move(pos() + QPoint(x - frame.left(), y - frame.top()));
    }
}

void CRecolourDlg::PlaceBeside(const QWidget* editor) {
    constexpr int kGap = 8;
    FitToScreen();
    adjustSize();
    const QRect frame = editor->frameGeometry();
    const QScreen* screen = editor->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect room = screen->availableGeometry();
    // The frame the window manager adds is not known before the box shows: the editor's
    // stands in for it.
    const QSize size = this->size() + (frame.size() - editor->size());
    const int x = std::clamp(frame.left(), room.left(), room.right() + 1 - size.width());
    const int y = std::clamp(frame.top(), room.top(), room.bottom() + 1 - size.height());
    if (frame.bottom() + kGap + size.height() <= room.bottom()) {
        move(x, frame.bottom() + 1 + kGap);
    } else if (frame.top() - kGap - size.height() >= room.top()) {
        move(x, frame.top() - kGap - size.height());
    } else if (frame.right() + kGap + size.width() <= room.right()) {
        move(frame.right() + 1 + kGap, y);
    } else if (frame.left() - kGap - size.width() >= room.left()) {
        move(frame.left() - kGap - size.width(), y);
    } else {
        // No side has room: at the screen's foot, over the editor's lower part rather
        // than its swatches at the top.
        move(x, std::max(room.top(), room.bottom() + 1 - size.height()));
    }
}

int CRecolourDlg::Count() const {
    return m_count->value();
}

int CRecolourDlg::Fitted() const {
    return std::min(Count(), static_cast<int>(m_original.size()));
}

std::vector<Bgr555> CRecolourDlg::Result() const {
    std::vector<Bgr555> run(m_original.begin(), m_original.begin() + Fitted());
    Recolour(run);
    return run;
}

void CRecolourDlg::Refresh() {
    const int n = Fitted();
    const std::uint32_t last = m_address + 2 * static_cast<std::uint32_t>(n) - 1;
    QString range = QStringLiteral("Bytes %1-%2").arg(Hex6(m_address), Hex6(last));
    if (n < Count()) {
        range += QStringLiteral(": only %1 colors fit, the image ends at %2.")
                     .arg(n)
                     .arg(Hex6(m_length - 1));
    }
    m_range->setText(range);
    const bool resized = m_view->Before().size() != static_cast<std::size_t>(n);
    m_view->SetColours(std::vector<Bgr555>(m_original.begin(), m_original.begin() + n), Result());
    if (resized) {
        FitToScreen();
    }
    emit ResultChanged();
}
