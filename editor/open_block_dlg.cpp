#include "editor/open_block_dlg.h"

#include "controls/hex_field.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

COpenBlockDlg::COpenBlockDlg(std::uint32_t address, const CompressionFormat& format,
                             QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Open Compressed Block"));

    m_address = new CHexField(this);
    m_address->setFocusPolicy(Qt::StrongFocus);
    m_address->PreSubclassWindow();
    const QFontMetrics metrics(m_address->font());
    m_address->setFixedSize(metrics.horizontalAdvance(QStringLiteral("$DDDDDDDD")) + 12,
                            metrics.height() + 8);
    m_address->setToolTip(QStringLiteral("The file offset where the compressed stream starts"));
    m_address->SetValue(address, 6);

    m_format = new QComboBox(this);
    for (const CompressionFormat& f : CompressionFormats())
        m_format->addItem(QString::fromLatin1(f.label), QString::fromLatin1(f.name));
    m_format->setCurrentIndex(m_format->findData(QString::fromLatin1(format.name)));

    auto* addressLabel = new QLabel(QStringLiteral("&Address:"), this);
    addressLabel->setBuddy(m_address->Edit());
    auto* formatLabel = new QLabel(QStringLiteral("&Format:"), this);
    formatLabel->setBuddy(m_format);
    auto* fields = new QFormLayout;
    fields->addRow(addressLabel, m_address);
    fields->addRow(formatLabel, m_format);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The block opens in an editor window of its own; "
                                                "its Save puts it back, compressed."),
                                 this));
    layout->addLayout(fields);
    layout->addWidget(m_buttons);
    m_address->setFocus();
}

std::uint32_t COpenBlockDlg::Address() const {
    return m_address->GetValue();
}

const CompressionFormat& COpenBlockDlg::Format() const {
    const CompressionFormat* format =
        FindCompressionFormat(m_format->currentData().toString().toStdString());
    return format != nullptr ? *format : CompressionFormats()[0];
}
