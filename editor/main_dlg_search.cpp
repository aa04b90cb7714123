// The search pane.
#include "editor/main_dlg.h"

void CMainDlg::OnSearchToggle() {
    DWORD& open = SearchOpenFlag();
    if (open != 0) {
        open = 0;
        ApplySearchPaneState(false);
    } else {
        open = 1;
        ApplySearchPaneState(true);
    }
}
