// Palette, Add Bookmark..., Bookmarks..., Import Bookmarks... and Export Bookmarks...: names
// for runs of colors, kept in a file beside the ROM, shown in the results list and the
// Graphics View, and handed on with a patch.
#include "editor/main_dlg.h"

#include "controls/offset_text.h"
#include "core/bookmarks/bookmark_place.h"
#include "editor/add_bookmark_dlg.h"
#include "editor/bookmarks_dlg.h"
#include "editor/bookmarks_io.h"
#include "editor/graphics_view_dlg.h"
#include "platform/core_path.h"
#include "platform/message_box.h"
#include "platform/question_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// These templates go through QString::fromLatin1, so their text has to stay within Latin-1.
const char kCannotRead[] = "Could not read %1: %2.";
const char kCannotWrite[] = "Could not write %1: %2.";
const char kNoBookmarks[] = "%1 holds no bookmarks.";
const char kNothingToExport[] = "There are no bookmarks to export: Add Bookmark (Ctrl+D) names "
                                "the colors at the editor's address.";
const char kClash[] = "%1 is bookmarked as \"%2\" (%3).\n%4 bookmarks it as \"%5\" (%6).\n\n"
                      "Take the bookmark from %4?";
const char kWriteBesidePatch[] = "Also write the bookmarks beside the patch, as %1?";
const char kTakeBesidePatch[] = "%1 lies beside the patch. Take in its bookmarks?";
const char kReplace[] = "%1 already exists.\nDo you want to replace it?";
// A name longer than this is cut in a question.
constexpr qsizetype kShownName = 48;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Existing files are compared by canonical path, so a symbolic link and its target count as one
// file. canonicalFilePath is empty for a missing file, which would make any two missing files look
// equal; hence the test that both exist, and the plain absolute paths otherwise.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo x(a);
    const QFileInfo y(b);
    if (x.exists() && y.exists()) {
        return x.canonicalFilePath() == y.canonicalFilePath();
    }
    return x.absoluteFilePath() == y.absoluteFilePath();
}

// Writing beside a patch and looking beside one both get the name here, so a file written by
// WriteBookmarksBesidePatch is the one OfferBookmarksBesidePatch later finds.
QString BesidePath(const QString& path) {
    return PathFromCore(BookmarksPathBeside(CorePath(path)));
}

// The name is put on one line first and measured afterwards: 48 characters pass whole, while 50
// become the first 48 plus "...", 51 in all.
QString NameText(const Bookmark& b) {
    QString name = CBookmarksDocument::OneLine(b.name);
    return name.size() > kShownName ? name.left(kShownName) + QStringLiteral("...") : name;
}

// "16 colors", "1 color, hand-made"
QString Details(const Bookmark& b) {
    QString text =
        b.count == 1 ? QStringLiteral("1 color") : QStringLiteral("%1 colors").arg(b.count);
    // Unlike the name, the note is not cut, so a long one lengthens the question it appears in.
    if (!b.note.empty()) {
        text += QStringLiteral(", ") + CBookmarksDocument::OneLine(b.note);
    }
    return text;
}

// "3 added, 1 replaced, 2 there already"
QString MergeSummary(const CBookmarkSet::MergeCount& count) {
    // Counts of zero are left out, and with all four at zero the text is empty.
    QStringList parts;
    if (count.added > 0) {
        parts << QStringLiteral("%1 added").arg(count.added);
    }
    if (count.replaced > 0) {
        parts << QStringLiteral("%1 replaced").arg(count.replaced);
    }
    if (count.kept > 0) {
        parts << QStringLiteral("%1 kept as %2")
                     .arg(count.kept)
                     .arg(count.kept == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    }
    if (count.same > 0) {
        parts << QStringLiteral("%1 there already").arg(count.same);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// OnPaletteBookmarks creates the dialog on first use, so callers must be ready for null.
CBookmarksDlg* CMainDlg::BookmarksDialog() const {
    return m_pBookmarks;
}

void CMainDlg::ConnectBookmarks() {
    // The namer looks in the set each time it is called. The model therefore has to be told
    // through NamesChanged when the set changes, or the list would go on showing old names.
    m_resultsModel.SetNamer([this](std::uint32_t offset) { return m_bookmarks.NameAt(offset); });
    connect(&m_bookmarks, &CBookmarksDocument::Changed, this, [this] {
        m_resultsModel.NamesChanged();
        UpdateCommands();
    });
    // The signal says only that notices wait; their texts are fetched with TakeNotices when they
    // can be shown.
    connect(&m_bookmarks, &CBookmarksDocument::NoticesWaiting, this,
            &CMainDlg::ShowBookmarkNotices);
}

void CMainDlg::ShowBookmarkNotices() {
    // Not over another question or dialog: told once it is answered.
    if (UnderAnotherModal()) {
        // Tries again every quarter of a second while the other dialog is up. The notices are not
        // taken until then, so none is lost, and a timer with this window as its context does not
        // fire once the window is gone.
        QTimer::singleShot(250, this, &CMainDlg::ShowBookmarkNotices);
        return;
    }
    const QStringList notices = m_bookmarks.TakeNotices();
    // Several signals during one dialog leave several timers running; one that finds nothing left
    // to take ends here without a box.
    if (!notices.isEmpty()) {
        AfxMessageBox(notices.join(QStringLiteral("\n\n")), win::kMB_OK, 0);
    }
}

void CMainDlg::OnPaletteAddBookmark() {
    if (!EditCommandsEnabled()) {
        return;
    }
    const std::uint32_t address = CurrentAddress();
    Bookmark start;
    // An existing bookmark fills the dialog in place of a default name. The call below still
    // passes false for editing, so the result is stored by Put and not by Change.
    if (const Bookmark* there = m_bookmarks.Set().At(address)) {
        start = *there;
    } else {
        start.address = address;
        start.name = CAddBookmarkDlg::DefaultName(address).toStdString();
    }
    RunBookmarkDialog(start, false);
}

void CMainDlg::RunBookmarkDialog(const Bookmark& start, bool editing) {
    CAddBookmarkDlg dlg(this, m_bookmarks, start, editing);
    // The image is checked again because it may have gone while the dialog ran.
    if (dlg.Run() != QDialog::Accepted || !EditCommandsEnabled()) {
        return;
    }
    const Bookmark chosen = dlg.Chosen();
    // Change is given the address the bookmark had when the dialog opened, since the chosen one
    // may differ. Put goes by the chosen address alone.
    if (editing) {
        m_bookmarks.Change(start.address, chosen, QStringLiteral("Edit Bookmark"));
    } else {
        // The undo text is settled before Put runs; afterwards the address would be occupied in
        // either case, and an added bookmark could not be told from a replaced one.
        m_bookmarks.Put(chosen, m_bookmarks.Set().At(chosen.address) != nullptr
                                    ? QStringLiteral("Replace Bookmark")
                                    : QStringLiteral("Add Bookmark"));
    }
    if (m_pBookmarks) {
        m_pBookmarks->SelectAddress(chosen.address);
    }
}

void CMainDlg::EditBookmark(std::uint32_t address) {
    if (const Bookmark* there = m_bookmarks.Set().At(address); there != nullptr) {
        RunBookmarkDialog(*there, true);
    }
}

void CMainDlg::GoToBookmark(std::uint32_t address) {
    // A bookmark may lie past the end of this image. It is refused with a beep, because the
    // address handler would otherwise pull the field back to the last word and show a color the
    // bookmark does not name.
    if (!EditCommandsEnabled() || address > m_doc.LastWordAddress()) {
        MessageBeep(win::kMB_OK);
        return;
    }
    // Setting the field is the whole navigation: OnChangeAddress then moves the document's
    // position and refills the color controls.
    m_address.SetValue(address, 6);
    if (m_pGraphicsView && m_pGraphicsView->isVisible()) {
        m_pGraphicsView->PaletteField()->SetValue(address, 6);
    }
}

void CMainDlg::OnPaletteBookmarks() {
    if (!EditCommandsEnabled()) {
        return;
    }
    // Built once and then kept, so later calls only present it again. The list reaches this window
    // through the two callbacks.
    if (!m_pBookmarks) {
        CBookmarksDlg::Host host;
        host.goTo = [this](std::uint32_t address) { GoToBookmark(address); };
        host.edit = [this](std::uint32_t address) { EditBookmark(address); };
        m_pBookmarks = new CBookmarksDlg(this, m_bookmarks, host);
        // A window of its own, which would outlive the editor's on the screen.
        connect(this, &QDialog::finished, m_pBookmarks, &QWidget::hide);
    }
    m_pBookmarks->Present();
    // Only a list with no current entry is pointed at the editor's address; a selection the user
    // left there stays.
    if (!m_pBookmarks->CurrentAddress()) {
        m_pBookmarks->SelectAddress(CurrentAddress());
    }
}

// Returns false if the file cannot be read or is empty, if the image has gone, or if the user
// stops at a clash. A merge that finds everything there already still returns true.
bool CMainDlg::ImportBookmarks(const QString& path) {
    std::vector<Bookmark> incoming;
    QString error;
    QStringList notices;
    if (!CBookmarksDocument::ReadCopy(path, incoming, error, &notices)) {
        AfxMessageBox(QString::fromLatin1(kCannotRead).arg(Shown(path), error), win::kMB_OK, 0);
        return false;
    }
    const QString from = QFileInfo(path).fileName();
    if (!notices.isEmpty()) {
        AfxMessageBox(notices.join(QStringLiteral("\n\n")), win::kMB_OK, 0);
    }
    if (incoming.empty()) {
        AfxMessageBox(QString::fromLatin1(kNoBookmarks).arg(from), win::kMB_OK, 0);
        return false;
    }
    // A box ran the event loop: the image may have gone meanwhile.
    if (!EditCommandsEnabled()) {
        return false;
    }
    // Lives outside the callback so that one answer covers the later clashes. With three clashes
    // and Take All at the second, the first keeps its own answer, the second and third are taken,
    // and only two questions appear.
    enum class All { None, Take, Keep } all = All::None;
    const CBookmarkSet::MergeCount count = m_bookmarks.Merge(
        incoming,
        [&](const CBookmarkSet::Clash& clash) {
            using Choice = CBookmarkSet::ClashChoice;
            if (all != All::None) {
                return all == All::Take ? Choice::TakeIncoming : Choice::KeepCurrent;
            }
            CQuestion question;
            // One arg call with six values fills the template in a single pass, so a bookmark name
            // that itself contains "%4" is shown as it is. Chained calls would substitute inside
            // it.
            question.text = QString::fromLatin1(kClash).arg(
                OffsetText(clash.current.address), NameText(clash.current), Details(clash.current),
                from, NameText(clash.incoming), Details(clash.incoming));
            question.buttons = QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No |
                               QMessageBox::NoToAll | QMessageBox::Cancel;
            question.labels = {{QMessageBox::Yes, QStringLiteral("Take It")},
                               {QMessageBox::YesToAll, QStringLiteral("Take All")},
                               {QMessageBox::No, QStringLiteral("Keep Mine")},
                               {QMessageBox::NoToAll, QStringLiteral("Keep All Mine")}};
            // Keeping loses nothing; Esc takes nothing in at all.
            question.defaultButton = QMessageBox::No;
            question.escapeButton = QMessageBox::Cancel;
            switch (AskQuestion(this, question)) {
            // The "all" answers fall through to the single ones, so they settle the clash now on
            // screen as well as those to come.
            case QMessageBox::YesToAll:
                all = All::Take;
                [[fallthrough]];
            case QMessageBox::Yes:
                return Choice::TakeIncoming;
            case QMessageBox::NoToAll:
                all = All::Keep;
                [[fallthrough]];
            case QMessageBox::No:
                return Choice::KeepCurrent;
            // Cancel and Esc arrive here and end the merge, which the test of count.stopped below
            // turns into a silent return.
            default:
                return Choice::Stop;
            }
        },
        QStringLiteral("Import Bookmarks"));
    if (count.stopped) {
        return false;
    }
    AfxMessageBox(QStringLiteral("Bookmarks of %1: %2.").arg(from, MergeSummary(count)),
                  win::kMB_OK, 0);
    return true;
}

void CMainDlg::OnPaletteImportBookmarks() {
    if (!EditCommandsEnabled()) {
        return;
    }
    const QString path = ChooseBookmarksToOpen(this, QStringLiteral("Import Bookmarks"),
                                               QFileInfo(m_doc.Path()).absolutePath());
    // An empty path means the chooser was cancelled.
    if (!path.isEmpty() && EditCommandsEnabled()) {
        ImportBookmarks(path);
    }
}

void CMainDlg::OnPaletteExportBookmarks() {
    if (!EditCommandsEnabled()) {
        return;
    }
    if (m_bookmarks.Set().Empty()) {
        AfxMessageBox(QString::fromLatin1(kNothingToExport), win::kMB_OK, 0);
        return;
    }
    const QFileInfo rom(m_doc.Path());
    // completeBaseName drops only the last suffix: a ROM named "game.v2.sfc" suggests "game.v2
    // bookmarks" plus the bookmarks extension, in the ROM's own folder.
    const QString suggested = QDir(rom.absolutePath())
                                  .filePath(rom.completeBaseName() + QStringLiteral(" bookmarks") +
                                            QString::fromLatin1(kBookmarksExtension));
    const QString path = ChooseBookmarksToSave(this, QStringLiteral("Export Bookmarks"), suggested);
    // The file the bookmarks are kept in holds them already.
    if (path.isEmpty() || !EditCommandsEnabled() || SameFile(path, m_bookmarks.FilePath())) {
        return;
    }
    QString error;
    if (!m_bookmarks.WriteCopy(path, error)) {
        AfxMessageBox(QString::fromLatin1(kCannotWrite).arg(Shown(path), error), win::kMB_OK, 0);
    }
}

void CMainDlg::WriteBookmarksBesidePatch(const QString& patchPath) {
    const QString target = BesidePath(patchPath);
    // No bookmarks, or the target is the file they are kept in already: nothing to ask.
    if (m_bookmarks.Set().Empty() || SameFile(target, m_bookmarks.FilePath())) {
        return;
    }
    const QString name = QFileInfo(target).fileName();
    CQuestion question;
    question.text = QString::fromLatin1(kWriteBesidePatch).arg(name);
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.labels = {{QMessageBox::Yes, QStringLiteral("Write Bookmarks")},
                       {QMessageBox::No, QStringLiteral("Patch Only")}};
    question.defaultButton = QMessageBox::Yes;
    question.escapeButton = QMessageBox::No;
    if (AskQuestion(this, question) != QMessageBox::Yes) {
        return;
    }
    // The target's name is derived from the patch and not picked in a save dialog, so replacing a
    // file has to be asked about here. No is the default this time, and a hasty Enter leaves the
    // existing file alone.
    if (QFileInfo::exists(target)) {
        CQuestion replace;
        replace.text = QString::fromLatin1(kReplace).arg(name);
        replace.buttons = QMessageBox::Yes | QMessageBox::No;
        replace.defaultButton = QMessageBox::No;
        replace.escapeButton = QMessageBox::No;
        if (AskQuestion(this, replace) != QMessageBox::Yes) {
            return;
        }
    }
    QString error;
    // The order matters: with the image gone, WriteCopy is not called and no error is shown.
    if (EditCommandsEnabled() && !m_bookmarks.WriteCopy(target, error)) {
        AfxMessageBox(QString::fromLatin1(kCannotWrite).arg(Shown(target), error), win::kMB_OK, 0);
    }
}

void CMainDlg::OfferBookmarksBesidePatch(const QString& patchPath) {
    const QString source = BesidePath(patchPath);
    // A folder of that name does not count, and the file these bookmarks are already kept in is
    // not offered to itself.
    if (!QFileInfo(source).isFile() || SameFile(source, m_bookmarks.FilePath())) {
        return;
    }
    CQuestion question;
    question.text = QString::fromLatin1(kTakeBesidePatch).arg(QFileInfo(source).fileName());
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.labels = {{QMessageBox::Yes, QStringLiteral("Take In")},
                       {QMessageBox::No, QStringLiteral("Not Now")}};
    question.defaultButton = QMessageBox::Yes;
    question.escapeButton = QMessageBox::No;
    // The image is checked after the answer, not before, since it may go while the question is up.
    // The import's own result is not needed here, as ImportBookmarks reports its failures itself.
    if (AskQuestion(this, question) == QMessageBox::Yes && EditCommandsEnabled()) {
        ImportBookmarks(source);
    }
}
