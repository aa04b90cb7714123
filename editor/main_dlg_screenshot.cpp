// Palette, Screenshot... and Find Palettes in CGRAM Dump...: from what the game shows (a
// screenshot) or holds in its color memory (a CGRAM dump) to the words in the image, beside
// the editor; choosing what was found brings the editor there.
#include "editor/main_dlg.h"

#include "editor/bookmarks_document.h"
#include "editor/cgram_dlg.h"
#include "editor/graphics_view_dlg.h"
#include "editor/screenshot_dlg.h"

CScreenshotDlg* CMainDlg::ScreenshotDialog() const {
    return m_pScreenshot;
}

CCgramDlg* CMainDlg::CgramDialog() const {
    return m_pCgram;
}

void CMainDlg::GoToFoundPalette(std::uint32_t offset) {
    if (!EditCommandsEnabled() || m_doc.Length() < 2 || offset > m_doc.LastWordAddress()) {
        return;
    }
    m_address.SetValue(offset, 6);
    // The tiles the user is looking at take the palette found.
    if (m_pGraphicsView && m_pGraphicsView->isVisible()) {
        m_pGraphicsView->PaletteField()->SetValue(offset, 6);
    }
}

void CMainDlg::OnPaletteScreenshot() {
    if (!EditCommandsEnabled()) {
        return;
    }
    if (!m_pScreenshot) {
        m_pScreenshot = new CScreenshotDlg(
            this, m_doc,
            CScreenshotDlg::Host{[this](std::uint32_t at) { GoToFoundPalette(at); },
                                 [this](std::uint64_t at) { return m_bookmarks.NameAt(at); }});
        connect(&m_bookmarks, &CBookmarksDocument::Changed, m_pScreenshot,
                &CScreenshotDlg::RefreshNames);
        // A window of its own, which would outlive the editor's on the screen.
        connect(this, &QDialog::finished, m_pScreenshot, &QWidget::hide);
    }
    m_pScreenshot->Present();
}

void CMainDlg::OnPaletteCgram() {
    if (!EditCommandsEnabled()) {
        return;
    }
    const bool first = !m_pCgram;
    if (first) {
        m_pCgram = new CCgramDlg(
            this, m_doc,
            CCgramDlg::Host{[this](std::uint32_t at) { GoToFoundPalette(at); },
                            [this](std::uint64_t at) { return m_bookmarks.NameAt(at); }});
        connect(&m_bookmarks, &CBookmarksDocument::Changed, m_pCgram, &CCgramDlg::RefreshNames);
        connect(this, &QDialog::finished, m_pCgram, &QWidget::hide);
    }
    m_pCgram->Present();
    // The menu item names a dump to open: the first time, it is asked for at once.
    if (first) {
        m_pCgram->OnOpen();
    }
}
