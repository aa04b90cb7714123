/*
 * Fills the bookmark form from a starting bookmark, keeps its info line current and checks the
 * fields on OK. The constructor wires changes of address and count to ShowInfo(); that method and
 * accept() both work from Chosen(), so the line and the check judge the same trimmed values. The
 * bookmarks document is only read here. Run() stands in front of exec() so that a runner can take
 * the modal loop's place.
 */
#include "editor/add_bookmark_dlg.h"

#include "controls/offset_text.h"
#include "editor/bookmarks_document.h"
#include "platform/message_box.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kMaxNameShown = 40;

const char kNoName[] = "Type a name for the bookmark.";
const char kPastEnd[] = "%1 is past the end of the image (%2 bytes).";

// One hook shared by all dialogs, built on the first call. An empty runner stands for the modal
// loop.
CAddBookmarkDlg::Runner& RunnerHook() {
    static CAddBookmarkDlg::Runner runner;
    return runner;
}

} // namespace

QString CAddBookmarkDlg::DefaultName(std::uint32_t address) {
    return QStringLiteral("Palette at %1").arg(OffsetText(address));
}

// Hands back the runner that was set before, so the caller can restore it afterwards.
CAddBookmarkDlg::Runner CAddBookmarkDlg::SetRunner(Runner runner) {
    return std::exchange(RunnerHook(), std::move(runner));
}

int CAddBookmarkDlg::Run() {
    const Runner& runner = RunnerHook();
    return runner ? runner(*this) : exec();
}

CAddBookmarkDlg::CAddBookmarkDlg(QWidget* parent, const CBookmarksDocument& doc,
                                 const Bookmark& start, bool editing)
    : QDialog(parent), m_doc(doc), m_original(start.address), m_bEditing(editing) {
    setWindowTitle(editing ? QStringLiteral("Edit Bookmark") : QStringLiteral("Add Bookmark"));

    m_name = new QLineEdit(QString::fromStdString(start.name), this);
    const QFontMetrics metrics(m_name->font());
    m_name->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('M')) * 24);
    m_address = new QLineEdit(OffsetText(start.address), this);
    // At most eight hex digits get through, so the largest address, FFFFFFFF, still fits the 32
    // bits that Address() reads.
    m_address->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{1,8}")), m_address));
    m_address->setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("DDDDDDDDDD")) + 12);
    m_count = new QSpinBox(this);
    // The range comes before the value: a spin box clamps what it is given to the range in force,
    // 0 to 99 by default.
    m_count->setRange(1, static_cast<int>(kMaxBookmarkWords));
    m_count->setValue(static_cast<int>(start.count));
    m_count->setSuffix(QStringLiteral(" colors"));
    m_note = new QLineEdit(QString::fromStdString(start.note), this);
    m_info = new QLabel(this);
    m_info->setWordWrap(true);
    // Room for two lines is kept from the start, so the dialog, whose size follows its layout,
    // does not jump when the text wraps.
    m_info->setMinimumHeight(metrics.lineSpacing() * 2);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_name);
    form->addRow(QStringLiteral("&Address:"), m_address);
    form->addRow(QStringLiteral("&Count:"), m_count);
    form->addRow(QStringLiteral("N&ote:"), m_note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddBookmarkDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_info);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Until a name is typed, the default one follows the address.
    m_bNameTyped = editing || start.name != DefaultName(start.address).toStdString();
    // textEdited comes from the user's typing and not from setText(), so the default name written
    // below does not count as typed.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_bNameTyped = true; });
    connect(m_address, &QLineEdit::textChanged, this, [this] {
        // An emptied field would read as address 0, so the name keeps its last default until a
        // digit is typed.
        if (!m_bNameTyped && !m_address->text().isEmpty()) {
            m_name->setText(DefaultName(Address()));
        }
        ShowInfo();
    });
    connect(m_count, &QSpinBox::valueChanged, this, &CAddBookmarkDlg::ShowInfo);
    m_name->selectAll();
    m_name->setFocus();
    // The signals were connected after the fields were filled, so the first text has to be asked
    // for.
    ShowInfo();
}

std::uint32_t CAddBookmarkDlg::Address() const {
    return m_address->text().toUInt(nullptr, 16);
}

Bookmark CAddBookmarkDlg::Chosen() const {
    Bookmark b;
    b.address = Address();
    b.count = static_cast<std::uint32_t>(m_count->value());
    b.name = std::string(TrimBlanks(m_name->text().toStdString()));
    b.note = std::string(TrimBlanks(m_note->text().toStdString()));
    return b;
}

void CAddBookmarkDlg::ShowInfo() {
    const Bookmark b = Chosen();
    const CRomDocument& rom = m_doc.Rom();
    const std::uint64_t length = rom.HasBytes() ? rom.Length() : 0;
    // End() is one past the last byte: an End() of 0x1420 shows as 00141F, in capitals and padded
    // to six digits.
    QString text =
        QStringLiteral("Bytes %1-%2")
            .arg(OffsetText(b.address))
            .arg(QString::number(b.End() - 1, 16).toUpper().rightJustified(6, QLatin1Char('0')));
    if (b.PastEnd(length)) {
        text += QStringLiteral(", past the image end");
    }
    text += QLatin1Char('.');
    const Bookmark* there = m_doc.Set().At(b.address);
    // An edited bookmark that has not moved finds itself here, and OK replaces no other one.
    if (there != nullptr && !(m_bEditing && b.address == m_original)) {
        QString name = CBookmarksDocument::OneLine(there->name);
        if (name.size() > kMaxNameShown) {
            name = name.left(kMaxNameShown) + QStringLiteral("...");
        }
        text += QStringLiteral(" %1 is bookmarked as \"%2\": OK replaces it.")
                    .arg(OffsetText(b.address), name);
    }
    m_info->setText(text);
}

// A failed check shows its message, puts the focus on the field at fault and returns before
// QDialog::accept(), which leaves the dialog open with its fields as typed.
void CAddBookmarkDlg::accept() {
    const Bookmark b = Chosen();
    if (b.name.empty()) {
        AfxMessageBox(QString::fromLatin1(kNoName), win::kMB_OK, 0);
        m_name->setFocus();
        return;
    }
    const CRomDocument& rom = m_doc.Rom();
    const bool own = m_bEditing && b.address == m_original;
    // Only the start address is checked: in an image of 0x8000 bytes 7FFF passes and 8000 is
    // refused, whatever the count. An edited bookmark may keep its old address even with no image
    // open.
    if (!own && (!rom.HasBytes() || b.address >= rom.Length())) {
        AfxMessageBox(QString::fromLatin1(kPastEnd)
                          .arg(OffsetText(b.address))
                          .arg(rom.HasBytes() ? rom.Length() : 0),
                      win::kMB_OK, 0);
        m_address->setFocus();
        return;
    }
    QDialog::accept();
}
