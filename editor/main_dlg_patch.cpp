// Edit, Apply Patch and Create Patch: an IPS or BPS patch applied to the image in memory
// as one undo step, and a patch of the image as it stands against the original ROM.
#include "editor/main_dlg.h"

#include "core/bps_patch.h"
#include "core/file_io.h"
#include "core/ips_patch.h"
#include "editor/patch_io.h"
#include "platform/message_box.h"
#include "platform/question_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const char kCannotRead[] = "Could not read %1: %2.";
const char kCannotWrite[] = "Could not write %1: %2.";
const char kNotAPatch[] = "%1 is not an IPS or BPS patch.";
const char kCannotApply[] = "Could not apply %1: %2.";
const char kMismatch[] = "%1: %2.\n\nApply the patch anyway?";
const char kNoChange[] = "Applying %1 changes nothing in the image.";
const char kTooShort[] = "Could not apply %1: the patched image would hold no color word.";
const char kApplied[] = "Applied %1: %2.";
const char kCannotCreate[] = "Could not make the patch: %1.";

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool ReadBytes(const QString& path, Bytes& bytes) {
    std::string error;
    if (!ReadWholeFile(QFile::encodeName(path).toStdString(), bytes, error)) {
        AfxMessageBox(
            QString::fromLatin1(kCannotRead).arg(Shown(path), QString::fromStdString(error)),
            win::kMB_OK, 0);
        return false;
    }
    return true;
}

} // namespace

void CMainDlg::OnEditApplyPatch() {
    if (!EditCommandsEnabled()) {
        return;
    }
    const QString folder = QFileInfo(m_doc.Path()).absolutePath();
    const QString path = ChoosePatchToOpen(this, QStringLiteral("Apply Patch"), folder);
    if (path.isEmpty()) {
        return;
    }
    Bytes patch;
    if (!ReadBytes(path, patch)) {
        return;
    }
    // The file dialog ran the event loop: the image may have gone meanwhile.
    if (!EditCommandsEnabled()) {
        return;
    }
    const QString name = QFileInfo(path).fileName();
    Bytes image(m_doc.Data(), m_doc.Data() + m_doc.Length());
    QString note;
    switch (DetectPatchKind(patch.data(), patch.size())) {
    case PatchKind::Ips: {
        std::string error;
        if (!ApplyIpsPatch(patch.data(), patch.size(), image, error)) {
            AfxMessageBox(
                QString::fromLatin1(kCannotApply).arg(name, QString::fromStdString(error)),
                win::kMB_OK, 0);
            return;
        }
        break;
    }
    case PatchKind::Bps: {
        BpsResult r = ApplyBpsPatch(patch.data(), patch.size(), image);
        if (r.failure == BpsFailure::SourceCrc || r.failure == BpsFailure::TargetCrc) {
            CQuestion question;
            question.text =
                QString::fromLatin1(kMismatch).arg(name, QString::fromStdString(r.message));
            question.buttons = QMessageBox::Apply | QMessageBox::Cancel;
            question.defaultButton = QMessageBox::Cancel;
            question.escapeButton = QMessageBox::Cancel;
            question.labels = {{QMessageBox::Apply, QStringLiteral("Apply Anyway")}};
            if (AskQuestion(this, question) != QMessageBox::Apply || !EditCommandsEnabled()) {
                return;
            }
            BpsApplyOptions anyway;
            anyway.ignoreChecksum = true;
            r = ApplyBpsPatch(patch.data(), patch.size(), image, anyway);
        }
        if (!r.Ok()) {
            AfxMessageBox(
                QString::fromLatin1(kCannotApply).arg(name, QString::fromStdString(r.message)),
                win::kMB_OK, 0);
            return;
        }
        // The checksums the user chose to pass over need no second word; the header does.
        if (r.headered) {
            note = QString::fromLatin1(kApplied).arg(name, QString::fromStdString(r.notes.back()));
        }
        break;
    }
    case PatchKind::Unknown:
        AfxMessageBox(QString::fromLatin1(kNotAPatch).arg(name), win::kMB_OK, 0);
        return;
    }
    if (image.size() < 2) {
        AfxMessageBox(QString::fromLatin1(kTooShort).arg(name), win::kMB_OK, 0);
        return;
    }
    if (image.size() == m_doc.Length() && std::equal(image.begin(), image.end(), m_doc.Data())) {
        AfxMessageBox(QString::fromLatin1(kNoChange).arg(name), win::kMB_OK, 0);
        return;
    }
    if (!m_doc.ReplaceAll(image, QStringLiteral("Apply Patch"))) {
        AfxMessageBox(
            QString::fromLatin1(kCannotApply).arg(name, QStringLiteral("not enough memory")),
            win::kMB_OK, 0);
        return;
    }
    if (!note.isEmpty()) {
        AfxMessageBox(note, win::kMB_OK, 0);
    }
    OfferBookmarksBesidePatch(path);
}

void CMainDlg::OnEditCreatePatch() {
    if (!EditCommandsEnabled()) {
        return;
    }
    const QFileInfo image(m_doc.Path());
    const QString originalPath =
        ChooseRomToOpen(this, QStringLiteral("Original ROM"), image.absolutePath());
    if (originalPath.isEmpty()) {
        return;
    }
    Bytes original;
    if (!ReadBytes(originalPath, original)) {
        return;
    }
    const QString suggested =
        QDir(image.absolutePath()).filePath(image.completeBaseName() + QStringLiteral(".bps"));
    const std::optional<PatchSaveTarget> target =
        ChoosePatchToSave(this, QStringLiteral("Create Patch"), suggested);
    // The dialogs ran the event loop: the image may have gone meanwhile.
    if (!target || !EditCommandsEnabled()) {
        return;
    }
    Bytes patch;
    std::string error;
    const bool made = target->kind == PatchFileKind::Bps
                          ? CreateBpsPatch(original.data(), original.size(), m_doc.Data(),
                                           m_doc.Length(), patch, error)
                          : CreateIpsPatch(original.data(), original.size(), m_doc.Data(),
                                           m_doc.Length(), patch, error);
    if (!made) {
        AfxMessageBox(QString::fromLatin1(kCannotCreate).arg(QString::fromStdString(error)),
                      win::kMB_OK, 0);
        return;
    }
    if (!WriteFileAtomically(QFile::encodeName(target->path).toStdString(), patch.data(),
                             patch.size(), error)) {
        AfxMessageBox(QString::fromLatin1(kCannotWrite)
                          .arg(Shown(target->path), QString::fromStdString(error)),
                      win::kMB_OK, 0);
        return;
    }
    WriteBookmarksBesidePatch(target->path);
}
