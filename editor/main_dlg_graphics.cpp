// Palette, Graphics View: the image's tiles in the colours of a palette address, beside
// the editor; a click on a pixel brings the editor to the word that colours it.
#include "editor/main_dlg.h"

#include "editor/graphics_view_dlg.h"

CGraphicsViewDlg* CMainDlg::GraphicsViewDialog() const {
    return m_pGraphicsView;
}

void CMainDlg::OnPaletteGraphics() {
    if (!EditCommandsEnabled()) {
        return;
    }
    if (!m_pGraphicsView) {
        CGraphicsViewDlg::Host host;
        host.goToWord = [this](std::uint32_t offset) {
            if (EditCommandsEnabled() && offset <= m_doc.LastWordAddress()) {
                m_address.SetValue(offset, 6);
            }
        };
        host.bookmarkName = [this](std::uint64_t offset) { return m_bookmarks.NameAt(offset); };
        m_pGraphicsView = new CGraphicsViewDlg(this, m_doc, host);
        // The palette the user is looking at is the one to start with.
        m_pGraphicsView->PaletteField()->SetValue(CurrentAddress(), 6);
        // A window of its own, which would outlive the editor's on the screen.
        connect(this, &QDialog::finished, m_pGraphicsView, &QWidget::hide);
    }
    m_pGraphicsView->Present();
}
