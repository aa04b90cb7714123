// File, Open Compressed Block: a compressed block of the image, decoded, in an editor window
// of its own over a document whose Save puts it back, compressed, as one step of this
// image's history. The windows are this one's: asked before it closes or opens another file,
// and gone with it.
#include "editor/main_dlg.h"

#include "editor/block_document.h"
#include "editor/graphics_view_dlg.h"
#include "editor/open_block_dlg.h"
#include "editor/resource.h"
#include "editor/tool_window.h"
#include "platform/message_box.h"

#include <algorithm>

namespace {

CMainDlg::OpenBlockRunner& OpenBlockRunnerHook() {
    static CMainDlg::OpenBlockRunner runner;
    return runner;
}

} // namespace

CMainDlg::OpenBlockRunner CMainDlg::SetOpenBlockRunner(OpenBlockRunner runner) {
    OpenBlockRunner old = std::move(OpenBlockRunnerHook());
    OpenBlockRunnerHook() = std::move(runner);
    return old;
}

void CMainDlg::OnFileOpenBlock() {
    if (!CanRun(ID_FILE_OPEN_BLOCK)) {
        return;
    }
    // The stream the Graphics View shows, else the editor's address as lz2's.
    std::uint32_t address = CurrentAddress();
    const CompressionFormat* format = FindCompressionFormat("lz2");
    if (m_pGraphicsView) {
        if (const auto shown = m_pGraphicsView->Stream()) {
            address = shown->address;
            format = shown->format;
        }
    }
    COpenBlockDlg dlg(address, *format, this);
    const OpenBlockRunner& runner = OpenBlockRunnerHook();
    const int result = runner ? runner(dlg) : dlg.exec();
    if (result == QDialog::Accepted && CanRun(ID_FILE_OPEN_BLOCK)) {
        OpenBlock(dlg.Address(), dlg.Format());
    }
}

CMainDlg* CMainDlg::OpenBlock(std::uint32_t address, const CompressionFormat& format) {
    for (CMainDlg* window : BlockWindows()) {
        const auto& block = static_cast<const CBlockDocument&>(window->Document());
        if (block.Address() == address && &block.Format() == &format) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    QString why;
    std::unique_ptr<CBlockDocument> doc = CBlockDocument::Open(m_doc, address, format, why);
    if (doc == nullptr) {
        AfxMessageBox(why, win::kMB_OK, 0);
        return nullptr;
    }
    // "[*]" is the modified marker's place; one in the file's name is doubled to show.
    const QString title = doc->Title().replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // A window of its own, but this one's child: the editor runs modal, and a parentless
    // window would be blocked by it and take no input.
    auto* window = new CMainDlg(std::move(doc), this);
    window->setWindowTitle(title + QStringLiteral("[*]"));
    connect(window, &QDialog::finished, window, &QObject::deleteLater);
    m_blockWindows.erase(std::remove(m_blockWindows.begin(), m_blockWindows.end(), nullptr),
                         m_blockWindows.end());
    m_blockWindows.emplace_back(window);
    PlaceBesideEditor(window, this);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

std::vector<CMainDlg*> CMainDlg::BlockWindows() const {
    std::vector<CMainDlg*> windows;
    for (const QPointer<CMainDlg>& window : m_blockWindows) {
        if (window != nullptr && window->isVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

bool CMainDlg::CloseBlockWindows() {
    for (CMainDlg* window : BlockWindows()) {
        if (!window->close()) {
            return false;
        }
    }
    return true;
}
