// The loaded file on disk. Build tools rewrite a ROM while it is open here, and a
// second editor may save it: an image with no unsaved edits follows the file at
// once; one with edits asks first, and a save never overwrites a changed file
// without asking. The document watches the file; the dialog asks the questions.
#include "editor/main_dlg.h"

#include "platform/question_box.h"

#include <QApplication>

namespace {

const char kChangedOnDisk[] = "%1 has changed on disk.";
// A compressed block's window: the ROM's bytes under it changed (an undo there, a reload).
const char kChangedInRom[] = "%1 has changed in the ROM.";
const char kOverwriteChanged[] = "%1 has changed on disk since it was opened. Overwrite it?";

} // namespace

bool CMainDlg::UnderAnotherModal() const {
    const QWidget* modal = QApplication::activeModalWidget();
    for (const QWidget* w = this; w != nullptr && modal != nullptr; w = w->parentWidget()) {
        if (w == modal) {
            return false;
        }
    }
    return modal != nullptr;
}

void CMainDlg::CheckDiskFile() {
    if (!m_doc.HasBytes()) {
        emit DiskFileChecked();
        return;
    }
    // Not in the middle of another question or dialog: look again once it is answered.
    if (m_bAskingAboutDisk || UnderAnotherModal()) {
        m_doc.LookAtDiskLater();
        emit DiskCheckDeferred();
        return;
    }
    if (!m_doc.ChangedOnDisk()) {
        emit DiskFileChecked();
        return;
    }
    if (!IsModified()) {
        m_doc.Reload();
    } else if (!m_doc.DiskChangeKept()) {
        CQuestion question;
        question.text = QString::fromLatin1(m_doc.OpensFiles() ? kChangedOnDisk : kChangedInRom)
                            .arg(m_doc.FileName());
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.labels = {{QMessageBox::Yes, QStringLiteral("&Reload")},
                           {QMessageBox::No, QStringLiteral("&Keep My Version")}};
        // Keeping loses nothing, so it is what Enter and Esc do.
        question.defaultButton = QMessageBox::No;
        question.escapeButton = QMessageBox::No;
        m_bAskingAboutDisk = true;
        const QMessageBox::StandardButton answer = AskQuestion(this, question);
        m_bAskingAboutDisk = false;
        // Changes while the question was open are in what a reload reads now.
        if (answer == QMessageBox::Yes) {
            m_doc.Reload();
        } else {
            m_doc.KeepDiskChange();
        }
    }
    emit DiskFileChecked();
}

bool CMainDlg::MayOverwriteDiskFile() {
    CQuestion question;
    question.text = QString::fromLatin1(kOverwriteChanged).arg(m_doc.FileName());
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    question.escapeButton = QMessageBox::No;
    return AskQuestion(this, question) == QMessageBox::Yes;
}
