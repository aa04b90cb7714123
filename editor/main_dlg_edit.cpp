// The Edit menu and what keeps edits from being lost: undo and redo of every
// change the user makes to the image, colours on the clipboard, and the
// question before unsaved edits would be dropped.
#include "editor/main_dlg.h"

#include "controls/offset_text.h"
#include "core/colour_text.h"
#include "editor/palette_strip_view.h"
#include "editor/resource.h"
#include "platform/message_box.h"
#include "platform/question_box.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSlider>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kCopyWords = 16;
// A pasted item longer than this is cut in the message that names it.
constexpr qsizetype kShownItem = 40;

const char kBeforeClosing[] = "Save changes to %1 before closing?";
const char kBeforeOpening[] = "Save changes to %1 before opening another file?";
const char kPasteCut[] = "Pasted %1 of %2 colors: the image ends at %3.";
const char kNothingToPaste[] = "The clipboard holds no colors to paste.";
const char kBadColour[] = "\"%1\" is not a color. Paste colors as words of up to four "
                          "hexadecimal digits (801F, $7C00, 0x03E0) or as #RRGGBB, separated "
                          "by blanks, commas or new lines.";

} // namespace

void CMainDlg::ConnectDocument() {
    FollowDocument(m_paletteStrip, m_doc);
    connect(&m_doc, &CRomDocument::ModifiedChanged, this,
            [this](bool modified) { setWindowModified(modified); });
    connect(&m_doc, &CRomDocument::BytesChanged, this, &CMainDlg::OnBytesChanged);
    // Undo and redo: the bytes written back are shown at their address; the address
    // handler refreshes every view from the image.
    connect(&m_doc, &CRomDocument::StepApplied, this,
            [this](std::uint32_t offset, std::uint32_t) { m_address.SetValue(offset, 6); });
    connect(&m_doc, &CRomDocument::ImageReplaced, this, &CMainDlg::OnImageReplaced);
    connect(&m_doc, &CRomDocument::OutsideChange, this, &CMainDlg::CheckDiskFile);
    ConnectBookmarks();
    QUndoStack& history = m_doc.UndoStack();
    connect(&history, &QUndoStack::canUndoChanged, this, &CMainDlg::UpdateCommands);
    connect(&history, &QUndoStack::canRedoChanged, this, &CMainDlg::UpdateCommands);

    // A run of edits on one control ends when the focus moves, when a slider is
    // let go, or when a key on a slider comes up.
    connect(qApp, &QApplication::focusChanged, this, [this] { m_doc.EndEditRun(); });
    for (QSlider* slider : {m_redSlider, m_greenSlider, m_blueSlider}) {
        connect(slider, &QAbstractSlider::sliderReleased, this, [this] { m_doc.EndEditRun(); });
        slider->installEventFilter(this);
    }
    for (QLineEdit* edit : m_pClient->findChildren<QLineEdit*>()) {
        edit->installEventFilter(this);
    }
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (key && qobject_cast<QLineEdit*>(watched) && IsCommandKey(static_cast<QKeyEvent*>(event))) {
        // Left unaccepted, so the menu's key runs instead of the field's own undo; and
        // where the command is off now, the field does not take the key either.
        return true;
    }
    if (event->type() == QEvent::KeyRelease && qobject_cast<QSlider*>(watched) &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        m_doc.EndEditRun();
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::WriteUserWords(std::uint32_t address, const std::vector<Bgr555>& words,
                              int controlId, const QString& undoText) {
    const QScopedValueRollback<bool> own(m_bOwnWrite, true);
    m_doc.WriteWords(address, words, undoText, controlId);
}

QString CMainDlg::CountedColours(const QString& verb, std::size_t n) {
    return QStringLiteral("%1 %2 %3")
        .arg(verb)
        .arg(n)
        .arg(n == 1 ? QStringLiteral("color") : QStringLiteral("colors"));
}

void CMainDlg::SayImageEnds(const char* text, std::size_t written, std::size_t all) {
    if (written < all) {
        AfxMessageBox(
            QString::fromLatin1(text).arg(written).arg(all).arg(OffsetText(m_doc.Length() - 1)),
            win::kMB_OK, 0);
    }
}

void CMainDlg::OnBytesChanged(std::uint32_t offset, std::uint32_t length) {
    // This dialog's own edits show already, and undo and redo move the address; the
    // palette strip follows the bytes itself.
    if (m_bOwnWrite || m_doc.ApplyingStep() || !m_doc.IsLoaded()) {
        return;
    }
    // The fields show the word at the address.
    const std::int64_t a = CurrentAddress();
    if (std::int64_t{offset} + length > a && std::int64_t{offset} < a + 2) {
        ShowAddress();
    }
}

void CMainDlg::OnImageReplaced(CRomDocument::Replacement why) {
    // A file caught half-written by its writer is shorter for a moment: the address the
    // user chose comes back with the complete file.
    ShowLoadedImage(why == CRomDocument::Replacement::Opened ? 0 : m_wantedAddress);
}

void CMainDlg::OnEditUndo() {
    if (CanRun(ID_EDIT_UNDO)) {
        m_doc.Undo();
    }
}

void CMainDlg::OnEditRedo() {
    if (CanRun(ID_EDIT_REDO)) {
        m_doc.Redo();
    }
}

void CMainDlg::OnEditCopyColour() {
    if (!EditCommandsEnabled()) {
        return;
    }
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(FormatColourWord(m_doc.ReadWord(CurrentAddress()))));
}

void CMainDlg::OnEditCopy16() {
    if (!EditCommandsEnabled()) {
        return;
    }
    const std::vector<Bgr555> words = m_doc.ReadWords(CurrentAddress(), kCopyWords);
    QGuiApplication::clipboard()->setText(QString::fromStdString(FormatColourList(words)));
}

void CMainDlg::OnEditPasteColours() {
    if (!EditCommandsEnabled()) {
        return;
    }
    const QString text = QGuiApplication::clipboard()->text();
    std::vector<Bgr555> colours;
    std::string bad;
    if (!ParseColourList(text.toStdString(), colours, bad)) {
        QString item = QString::fromStdString(bad);
        if (item.size() > kShownItem) {
            item = item.left(kShownItem) + QStringLiteral("...");
        }
        AfxMessageBox(QString::fromLatin1(kBadColour).arg(item), win::kMB_OK, 0);
        return;
    }
    if (colours.empty()) {
        AfxMessageBox(QString::fromLatin1(kNothingToPaste), win::kMB_OK, 0);
        return;
    }
    const std::uint32_t a = CurrentAddress();
    const std::size_t all = colours.size();
    colours.resize(m_doc.WordsFitting(a, all));
    WriteUserWords(a, colours, 0, CountedColours(QStringLiteral("Paste"), colours.size()));
    m_address.SetValue(a, 6);
    SayImageEnds(kPasteCut, colours.size(), all);
}

bool CMainDlg::MayDropImage(bool bOpening) {
    // The block windows over the image are asked first: one that puts its block back
    // leaves an edit here to be asked about.
    if (!CloseBlockWindows()) {
        return false;
    }
    if (!IsModified()) {
        return true;
    }
    const QString question =
        QString::fromLatin1(bOpening ? kBeforeOpening : kBeforeClosing).arg(m_doc.FileName());
    switch (AskSaveDiscardCancel(this, question)) {
    case QMessageBox::Save:
        return SaveImage();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void CMainDlg::reject() {
    if (MayDropImage(false)) {
        QDialog::reject();
    }
}
