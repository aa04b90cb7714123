// The loaded file on disk. Build tools rewrite a ROM while it is open here, and a
// second editor may save it: an image with no unsaved edits follows the file at
// once; one with edits asks first, and a save never overwrites a changed file
// without asking.
#include "editor/main_dlg.h"

#include "platform/question_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Long enough to fold the writes of one save by another program into one look.
constexpr int kDiskSettleMs = 150;

const char kChangedOnDisk[] = "%1 has changed on disk.";
const char kOverwriteChanged[] = "%1 has changed on disk since it was opened. Overwrite it?";

} // namespace

void CMainDlg::WatchImageFile() {
    if (!m_diskTimer.isSingleShot()) {
        m_diskTimer.setSingleShot(true);
        m_diskTimer.setInterval(kDiskSettleMs);
        connect(&m_diskTimer, &QTimer::timeout, this, &CMainDlg::CheckDiskFile);
        connect(&m_fileWatcher, &QFileSystemWatcher::fileChanged, this, &CMainDlg::OnDiskSignal);
        connect(&m_fileWatcher, &QFileSystemWatcher::directoryChanged, this,
                &CMainDlg::OnDiskSignal);
    }
    m_diskStamp = StampFile(m_image.Path());
    m_bDiskChangeKept = false;

    const QString path = QFile::decodeName(QByteArray::fromStdString(m_image.Path()));
    const QStringList watched = m_fileWatcher.files() + m_fileWatcher.directories();
    const QString folder = QFileInfo(path).absolutePath();
    // The folder too: a tool that writes a new file and renames it over the old one
    // replaces the file the watch was on, and a deleted file may come back.
    for (const QString& p : {path, folder}) {
        if (!watched.contains(p) && QFileInfo::exists(p)) {
            m_fileWatcher.addPath(p);
        }
    }
    for (const QString& p : watched) {
        if (p != path && p != folder) {
            m_fileWatcher.removePath(p);
        }
    }
}

void CMainDlg::StopWatching() {
    const QStringList watched = m_fileWatcher.files() + m_fileWatcher.directories();
    if (!watched.isEmpty()) {
        m_fileWatcher.removePaths(watched);
    }
    m_diskTimer.stop();
}

void CMainDlg::OnDiskSignal() {
    m_diskTimer.start();
}

void CMainDlg::CheckDiskFile() {
    if (!m_image.HasBytes()) {
        emit DiskFileChecked();
        return;
    }
    // Not in the middle of another question or dialog: look again once it is answered.
    QWidget* modal = QApplication::activeModalWidget();
    if (m_bAskingAboutDisk || (modal != nullptr && modal != this)) {
        m_diskTimer.start();
        emit DiskCheckDeferred();
        return;
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(m_image.Path()));
    if (!m_fileWatcher.files().contains(path) && QFileInfo::exists(path)) {
        m_fileWatcher.addPath(path);
    }
    const FileStamp now = StampFile(m_image.Path());
    // A file that vanished or cannot be read is nothing to reload: the image and its
    // edits stay, and a save's own message tells what went wrong.
    if (!now.exists || !now.readable || now.SameAs(m_diskStamp)) {
        emit DiskFileChecked();
        return;
    }
    if (!IsModified()) {
        ReloadImage();
    } else if (!m_bDiskChangeKept) {
        CQuestion question;
        question.text = QString::fromLatin1(kChangedOnDisk).arg(ImageFileName());
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.labels = {{QMessageBox::Yes, QStringLiteral("Reload")},
                           {QMessageBox::No, QStringLiteral("Keep My Version")}};
        // Keeping loses nothing, so it is what Enter and Esc do.
        question.defaultButton = QMessageBox::No;
        question.escapeButton = QMessageBox::No;
        m_bAskingAboutDisk = true;
        const QMessageBox::StandardButton answer = AskQuestion(this, question);
        m_bAskingAboutDisk = false;
        // Changes while the question was open are in what a reload reads now.
        if (answer == QMessageBox::Yes) {
            ReloadImage();
        } else {
            m_bDiskChangeKept = true;
        }
    }
    emit DiskFileChecked();
}

bool CMainDlg::ReloadImage() {
    RomImage fresh;
    // A file caught half-written, or one no longer loadable, leaves the image as it
    // is; the writer's next change brings another look.
    if (!fresh.Load(m_image.Path()) || fresh.Length() < 2) {
        return false;
    }
    const std::uint32_t address = CurrentAddress();
    m_image.Swap(fresh);
    m_undoStack.clear();
    EndEditRun();
    WatchImageFile();
    ShowLoadedImage(address);
    return true;
}

bool CMainDlg::MayOverwriteDiskFile() {
    const FileStamp now = StampFile(m_image.Path());
    // Vanished: the save fails with its own message.
    if (!m_image.HasBytes() || !now.exists || now.SameAs(m_diskStamp)) {
        return true;
    }
    CQuestion question;
    question.text = QString::fromLatin1(kOverwriteChanged).arg(ImageFileName());
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    question.escapeButton = QMessageBox::No;
    return AskQuestion(this, question) == QMessageBox::Yes;
}
