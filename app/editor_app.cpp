#include "app/editor_app.h"

#include "app/about_dlg.h"
#include "app/settings.h"
#include "editor/main_dlg.h"

CEditorApp theApp;

void InitAppResources() {
    Q_INIT_RESOURCE(tintara);
}

CEditorApp::CEditorApp() {
    SetEditorHost(this);
}

CEditorApp::~CEditorApp() {
    if (GetEditorHost() == this) {
        SetEditorHost(nullptr);
    }
}

win::BOOL CEditorApp::InitInstance() {
    InitAppResources();
    m_pSettings = new CSettings;
    {
        CMainDlg dlg;
        m_pMainWnd = &dlg;
        if (!m_strStartFile.isEmpty()) {
            dlg.OpenOnShow(m_strStartFile);
        }
        // Esc, the close box and File, Exit all end the dialog alike.
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    return 0;
}

int CEditorApp::ExitInstance() {
    delete m_pSettings;
    m_pSettings = nullptr;
    return 0;
}

win::DWORD& CEditorApp::SearchOpen() {
    // Only before InitInstance or after ExitInstance; the dialog does not run then.
    static win::DWORD s_dwNoSettings = 0;
    return m_pSettings != nullptr ? m_pSettings->m_bSearchOpen : s_dwNoSettings;
}

void CEditorApp::RunAboutBox() {
    CAboutDlg dlg;
    dlg.DoModal();
}
