// For tests that run the application as main() does.
#pragma once

#include "app/editor_app.h"
#include "editor/main_dlg.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Runs InitInstance; body runs inside it with the editor dialog showing, and
// ends the dialog (one left open is reported and closed). Without a dialog a
// failure is reported and whatever modal window runs instead is closed, so the
// test does not block. Returns whether body ran.
inline bool RunWithMainDlg(const std::function<void(CMainDlg&)>& body) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CMainDlg*>(theApp.m_pMainWnd);
        if (dlg == nullptr) {
            ADD_FAILURE() << "no dialog is running";
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
            return;
        }
        ran = true;
        EXPECT_TRUE(dlg->isVisible());
        body(*dlg);
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog did not end";
            dlg->reject();
        }
    });
    EXPECT_EQ(theApp.InitInstance(), 0);
    return ran;
}
