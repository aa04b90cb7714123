#include "editor/cgram_dlg.h"

#include "editor/rom_document.h"
#include "editor/tool_window.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "platform/win_defs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

CCgramDlg::OpenChooser& OpenChooserHook() {
    static CCgramDlg::OpenChooser chooser;
    return chooser;
}

} // namespace

CCgramDlg::OpenChooser CCgramDlg::SetOpenChooser(OpenChooser chooser) {
    return std::exchange(OpenChooserHook(), std::move(chooser));
}

QString CCgramDlg::BlockText(const CgramBlock& block) const {
    const QString row = QString::fromStdString(FormatCgramBlock(block));
    return block.found ? WithBookmarkName(row, m_host.bookmarkName, block.address) : row;
}

void CCgramDlg::RefreshNames() {
    for (std::size_t k = 0; k < m_blocks.size(); ++k) {
        if (QListWidgetItem* item = m_list->item(static_cast<int>(k))) {
            item->setText(BlockText(m_blocks[k]));
        }
    }
}

CCgramDlg::CCgramDlg(QWidget* parent, const CRomDocument& doc, Host host)
    : QDialog(parent), m_doc(doc), m_host(std::move(host)) {
    setWindowTitle(QStringLiteral("Find Palettes in CGRAM Dump"));
    setModal(false);
    setSizeGripEnabled(true);

    m_open = new QPushButton(QStringLiteral("&Open Dump..."), this);
    m_open->setAutoDefault(false);
    m_open->setToolTip(QStringLiteral("The console's color memory as a debugger saves it: "
                                      "512 bytes, 256 words"));
    m_file = new QLabel(QStringLiteral("No dump opened."), this);
    m_file->setWordWrap(true);
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(m_open);
    top->addWidget(m_file, 1);

    m_list = new QListWidget(this);
    m_list->setToolTip(QStringLiteral("Entries of the dump and where the image holds them; "
                                      "choose a block to go there"));
    const QFontMetrics metrics(m_list->font());
    m_list->setMinimumSize(
        metrics.horizontalAdvance(QStringLiteral("CGRAM 00-0F: 000000 (+99999 more)")) + 40,
        metrics.lineSpacing() * 18);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, &CCgramDlg::OnOpen);
    connect(m_list, &QListWidget::currentRowChanged, this, &CCgramDlg::OnChosen);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Another image: the same dump against it.
    connect(&m_doc, &CRomDocument::ImageReplaced, this, [this] {
        if (!m_entries.empty())
            Cover();
    });
}

void CCgramDlg::Present() {
    PresentToolWindow(this, m_bPlaced, m_open);
}

void CCgramDlg::OnOpen() {
    QString path;
    if (const OpenChooser& chooser = OpenChooserHook()) {
        path = chooser(this);
    } else {
        path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open CGRAM Dump"), QString(),
            QStringLiteral("CGRAM dumps (*.bin *.cgram *.dmp);;All files (*)"));
    }
    if (!path.isEmpty())
        LoadDump(path);
}

bool CCgramDlg::LoadDump(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        AfxMessageBox(QStringLiteral("Could not read %1: it is not a regular file.").arg(shown),
                      win::kMB_OK, 0);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(QStringLiteral("Could not read %1: %2").arg(shown, file.errorString()),
                      win::kMB_OK, 0);
        return false;
    }
    // One byte more than a dump holds tells a larger file from a dump.
    const QByteArray bytes = file.read(static_cast<qint64>(kCgramBytes) + 1);
    std::vector<Bgr555> entries;
    if (!ReadCgramDump(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size()), entries)) {
        AfxMessageBox(QStringLiteral("%1 is not a CGRAM dump: a dump holds 512 bytes, the 256 "
                                     "color words of the console's color memory; this file "
                                     "holds %2.")
                          .arg(shown)
                          .arg(info.size() == 1 ? QStringLiteral("1 byte")
                                                : QStringLiteral("%1 bytes").arg(info.size())),
                      win::kMB_OK, 0);
        return false;
    }
    m_entries = std::move(entries);
    m_name = info.fileName();
    Cover();
    return true;
}

void CCgramDlg::Cover() {
    std::vector<CgramBlock> blocks;
    SearchStatus status = SearchStatus::Ok;
    if (m_doc.HasBytes()) {
        const CWaitCursor wait;
        status = CoverCgram(m_doc.Data(), m_doc.Length(), m_entries, blocks);
    }
    if (status != SearchStatus::Ok) {
        AfxMessageBox(QStringLiteral("There is not enough memory to search the image."),
                      win::kMB_OK, 0);
    }
    m_blocks = JoinNotFound(blocks);
    std::size_t found = 0;
    std::size_t entries = 0;
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (const CgramBlock& b : m_blocks) {
            auto* item = new QListWidgetItem(BlockText(b), m_list);
            if (b.found) {
                ++found;
                entries += b.last - b.first + 1;
            } else {
                item->setForeground(m_list->palette().color(QPalette::Disabled, QPalette::Text));
            }
        }
    }
    // A long file name is one word the line cannot wrap, which would widen the window past
    // the screen: its middle gives way to the list's width.
    const QString name =
        m_file->fontMetrics().elidedText(m_name, Qt::ElideMiddle, m_list->minimumWidth());
    m_file->setToolTip(name == m_name ? QString() : m_name);
    m_file->setText(QStringLiteral("%1: %2 of the 256 entries found, in %3 %4.")
                        .arg(name)
                        .arg(entries)
                        .arg(found)
                        .arg(found == 1 ? QStringLiteral("block") : QStringLiteral("blocks")));
}

void CCgramDlg::OnChosen(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_blocks.size()) {
        return;
    }
    const CgramBlock& b = m_blocks[static_cast<std::size_t>(row)];
    if (!b.found) {
        MessageBeep(win::kMB_OK);
        return;
    }
    if (m_host.goToWord) {
        m_host.goToWord(b.address);
    }
}
