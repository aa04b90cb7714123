#include "editor/find_palette_dlg.h"

#include "core/colour_text.h"
#include "core/palette_search.h"
#include "editor/palette_io.h"
#include "editor/rom_document.h"
#include "editor/tool_window.h"
#include "platform/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int kMaxColours = 256;
constexpr int kDefaultRun = 16;
constexpr int kMaxTolerance = 7;
// A colours item longer than this is cut in the message that names it.
constexpr qsizetype kShownItem = 40;

const char kNoColours[] = "Type the colors of the palette to find, or load them from a file.";
const char kBadColour[] = "\"%1\" is not a color. Type colors as words of up to four "
                          "hexadecimal digits (801F, $7C00, 0x03E0) or as #RRGGBB, separated "
                          "by blanks, commas or new lines.";
const char kTooManyColours[] = "A palette holds 1 to 256 colors; the colors field holds %1.";
const char kNoFile[] = "No file loaded.";

struct Alignment {
    const char* text;
    IndexLimit limit;
};
constexpr Alignment kAlignments[] = {
    {"Any offset", IndexLimit::None},
    {"Aligned 8-color palette", IndexLimit::Palette8},
    {"Aligned 16-color palette", IndexLimit::Palette16},
};

} // namespace

CFindPaletteDlg::CFindPaletteDlg(QWidget* parent, const CRomDocument& doc, Finder finder)
    : QDialog(parent), m_finder(std::move(finder)) {
    setWindowTitle(QStringLiteral("Find Palette"));
    setModal(false);

    m_colours = new QPlainTextEdit(this);
    m_colours->setTabChangesFocus(true);
    m_colours->setPlaceholderText(QStringLiteral("0000 7FFF 001F 03E0 ... or #FF0000 ..."));
    // Eight colours a line and four lines, so that a 16-colour palette shows
    // whole and the window stays small enough to stand beside the editor.
    const QFontMetrics metrics(m_colours->font());
    m_colours->setFixedSize(metrics.horizontalAdvance(QStringLiteral("0000 ")) * 8 + 28,
                            metrics.lineSpacing() * 4 + 12);
    auto* coloursLabel = new QLabel(QStringLiteral("&Colors:"), this);
    coloursLabel->setBuddy(m_colours);

    m_load = new QPushButton(QStringLiteral("&Load from File..."), this);
    m_load->setAutoDefault(false);
    m_fileLabel = new QLabel(QString::fromLatin1(kNoFile), this);
    m_fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fileLabel->setWordWrap(true);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_load);
    fileRow->addWidget(m_fileLabel, 1);

    m_first = new QSpinBox(this);
    m_count = new QSpinBox(this);
    for (QSpinBox* spin : {m_first, m_count}) {
        spin->setRange(0, 0);
        spin->setEnabled(false);
    }
    auto* firstLabel = new QLabel(QStringLiteral("Fi&rst color:"), this);
    firstLabel->setBuddy(m_first);
    auto* countLabel = new QLabel(QStringLiteral("Cou&nt:"), this);
    countLabel->setBuddy(m_count);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(firstLabel);
    runRow->addWidget(m_first);
    runRow->addSpacing(12);
    runRow->addWidget(countLabel);
    runRow->addWidget(m_count);
    runRow->addStretch(1);

    m_tolerance = new QSpinBox(this);
    m_tolerance->setRange(0, kMaxTolerance);
    m_tolerance->setToolTip(
        QStringLiteral("How far each of red, green and blue (0-31) may be from the color sought"));
    m_alignment = new QComboBox(this);
    m_alignment->setToolTip(
        QStringLiteral("Where a palette may start: anywhere, or every 16 or every 32 bytes"));
    for (const Alignment& a : kAlignments) {
        m_alignment->addItem(QString::fromLatin1(a.text), static_cast<int>(a.limit));
    }
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("&Tolerance:"), m_tolerance);
    form->addRow(QStringLiteral("&Alignment:"), m_alignment);

    m_anyFirst = new QCheckBox(QStringLiteral("An&y first color"), this);
    m_anyFirst->setToolTip(QStringLiteral(
        "Color 0 matches whatever is stored there, as a sprite's transparent color may be"));

    m_find = new QPushButton(QStringLiteral("&Find"), this);
    m_find->setDefault(true);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_find);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(coloursLabel);
    layout->addWidget(m_colours);
    layout->addLayout(fileRow);
    layout->addLayout(runRow);
    layout->addLayout(form);
    layout->addWidget(m_anyFirst);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_find, &QPushButton::clicked, this, &CFindPaletteDlg::OnFind);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_load, &QPushButton::clicked, this, &CFindPaletteDlg::OnLoadFromFile);
    connect(m_first, &QSpinBox::valueChanged, this, [this](int first) {
        // The run may reach the end of the file and no further.
        const int left = static_cast<int>(m_fileColours.size()) - first;
        m_count->setMaximum(std::max(1, std::min(left, kMaxColours)));
        ShowFileRun();
    });
    connect(m_count, &QSpinBox::valueChanged, this, [this] { ShowFileRun(); });

    SetSearchEnabled(doc.IsEditable());
    connect(&doc, &CRomDocument::EditableChanged, this, &CFindPaletteDlg::SetSearchEnabled);
}

void CFindPaletteDlg::SetSearchEnabled(bool enabled) {
    m_find->setEnabled(enabled);
}

void CFindPaletteDlg::Present() {
    PresentToolWindow(this, m_bPlaced, m_colours);
}

bool CFindPaletteDlg::ReadQuery(PaletteQuery& query) {
    std::vector<Bgr555> colours;
    std::string bad;
    if (!ParseColourList(m_colours->toPlainText().toStdString(), colours, bad)) {
        QString item = QString::fromStdString(bad);
        if (item.size() > kShownItem) {
            item = item.left(kShownItem) + QStringLiteral("...");
        }
        AfxMessageBox(QString::fromLatin1(kBadColour).arg(item), win::kMB_OK, 0);
        return false;
    }
    if (colours.empty()) {
        AfxMessageBox(QString::fromLatin1(kNoColours), win::kMB_OK, 0);
        return false;
    }
    if (colours.size() > kMaxColours) {
        AfxMessageBox(QString::fromLatin1(kTooManyColours).arg(colours.size()), win::kMB_OK, 0);
        return false;
    }
    query.colours = std::move(colours);
    query.tolerance = m_tolerance->value();
    query.anyFirst = m_anyFirst->isChecked();
    query.align = static_cast<IndexLimit>(m_alignment->currentData().toInt());
    return true;
}

void CFindPaletteDlg::OnFind() {
    PaletteQuery query;
    if (m_find->isEnabled() && ReadQuery(query) && m_finder) {
        m_finder(query);
    }
}

void CFindPaletteDlg::OnLoadFromFile() {
    std::optional<PaletteFormat> readAs;
    const QString path =
        ChoosePaletteToOpen(this, QStringLiteral("Load Palette"), QString(), &readAs);
    if (!path.isEmpty()) {
        LoadFile(path, readAs);
    }
}

bool CFindPaletteDlg::LoadFile(const QString& path, std::optional<PaletteFormat> readAs) {
    std::vector<Bgr555> colours;
    QString error;
    QString what;
    if (!ReadPaletteColours(path, colours, error, &what, readAs)) {
        AfxMessageBox(error, win::kMB_OK, 0);
        return false;
    }
    m_fileColours = std::move(colours);
    const int n = static_cast<int>(m_fileColours.size());
    // A long name is cut in its middle, so the window keeps its width.
    const QString name = QFileInfo(path).fileName();
    // A search takes at most kMaxColours of a longer file: Count says how many.
    const QString limit =
        n > kMaxColours ? QStringLiteral(" (%1 at a time)").arg(kMaxColours) : QString();
    m_fileLabel->setText(QStringLiteral("%1: %2 color%3, %4%5")
                             .arg(m_fileLabel->fontMetrics().elidedText(name, Qt::ElideMiddle,
                                                                        m_colours->width() / 2))
                             .arg(n)
                             .arg(n == 1 ? QString() : QStringLiteral("s"))
                             .arg(what, limit));
    m_fileLabel->setToolTip(QDir::toNativeSeparators(path));
    {
        const QSignalBlocker blockFirst(m_first);
        const QSignalBlocker blockCount(m_count);
        m_first->setRange(0, n - 1);
        m_first->setValue(0);
        m_count->setRange(1, std::min(n, kMaxColours));
        m_count->setValue(std::min(n, kDefaultRun));
    }
    m_first->setEnabled(true);
    m_count->setEnabled(true);
    ShowFileRun();
    return true;
}

void CFindPaletteDlg::ShowFileRun() {
    const auto first = static_cast<std::size_t>(m_first->value());
    const std::size_t end =
        std::min(m_fileColours.size(), first + static_cast<std::size_t>(m_count->value()));
    if (first >= end) {
        return;
    }
    const std::vector<Bgr555> run(m_fileColours.begin() + static_cast<std::ptrdiff_t>(first),
                                  m_fileColours.begin() + static_cast<std::ptrdiff_t>(end));
    m_colours->setPlainText(QString::fromStdString(FormatColourList(run)));
}
