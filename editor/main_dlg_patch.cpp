// Edit, Apply Patch and Create Patch: an IPS or BPS patch applied to the image in memory
// as one undo step, and a patch of the image as it stands against the original ROM.
#include "editor/main_dlg.h"

#include "core/bps_patch.h"
#include "core/file_io.h"
#include "core/ips_patch.h"
#include "core/snes_layout.h"
#include "editor/patch_io.h"
#include "platform/core_path.h"
#include "platform/message_box.h"
#include "platform/question_box.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstddef>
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
const char kHeaderQuestion[] =
    "The image has a 512-byte copier header, and an IPS patch does not tell whether it was "
    "made for the image with or without one.\n\nWas %1 made for the image without the "
    "header?";
const char kAppliedAfterHeader[] = "the patch was applied after the copier header, which was kept";
const char kGrew[] = "The image grew from %1 to %2 bytes.";
const char kShrank[] = "The image was cut from %1 to %2 bytes.";
const char kCannotCreate[] = "Could not make the patch: %1.";
const char kNothingToPatch[] = "The image is the same as %1: there is nothing to patch.";

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool ReadBytes(const QString& path, Bytes& bytes) {
    std::string error;
    if (!ReadWholeFile(CorePath(path), bytes, error)) {
        AfxMessageBox(
            QString::fromLatin1(kCannotRead).arg(Shown(path), QString::fromStdString(error)),
            win::kMB_OK, 0);
        return false;
    }
    return true;
}

// What a patch did to the image, as the user counts it: each run of bytes that now differs,
// and the image's new end, whichever way it moved.
std::size_t CountChanges(const std::uint8_t* before, std::size_t beforeSize, const Bytes& after) {
    const std::size_t common = std::min(beforeSize, after.size());
    std::size_t changes = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < common; ++i) {
        const bool differs = before[i] != after[i];
        changes += differs && !inRun ? 1 : 0;
        inRun = differs;
    }
    return changes + (beforeSize != after.size() ? 1 : 0);
}

// "Applied 3 changes from hack.ips: note; note." and the image's new length, if it moved.
QString AppliedText(const QString& name, std::size_t changes, const QStringList& notes,
                    std::size_t beforeSize, std::size_t afterSize) {
    QString text = changes == 1
                       ? QStringLiteral("Applied 1 change from %1").arg(name)
                       : QStringLiteral("Applied %1 changes from %2").arg(changes).arg(name);
    if (!notes.isEmpty()) {
        text += QStringLiteral(": ") + notes.join(QStringLiteral("; "));
    }
    text += QLatin1Char('.');
    if (afterSize != beforeSize) {
        text += QLatin1Char(' ') + QString::fromLatin1(afterSize > beforeSize ? kGrew : kShrank)
                                       .arg(beforeSize)
                                       .arg(afterSize);
    }
    return text;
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
    QStringList notes;
    const PatchKind kind = DetectPatchKind(patch.data(), patch.size());
    // An IPS patch carries no checksum that would tell which form of a headered image it
    // was made for: the user knows.
    IpsTarget ipsTarget = IpsTarget::WholeFile;
    if (kind == PatchKind::Ips && HasCopierHeader(m_doc.Length())) {
        CQuestion question;
        question.text = QString::fromLatin1(kHeaderQuestion).arg(name);
        question.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        question.defaultButton = QMessageBox::Yes;
        question.escapeButton = QMessageBox::Cancel;
        const QMessageBox::StandardButton answer = AskQuestion(this, question);
        if (answer == QMessageBox::Cancel || !EditCommandsEnabled()) {
            return;
        }
        if (answer == QMessageBox::Yes) {
            ipsTarget = IpsTarget::AfterCopierHeader;
            notes << QString::fromLatin1(kAppliedAfterHeader);
        }
    }
    Bytes image(m_doc.Data(), m_doc.Data() + m_doc.Length());
    switch (kind) {
    case PatchKind::Ips: {
        std::string error;
        if (!ApplyIpsPatch(patch.data(), patch.size(), image, error, ipsTarget)) {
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
            question.labels = {{QMessageBox::Apply, QStringLiteral("&Apply Anyway")}};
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
            notes << QString::fromStdString(r.notes.back());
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
    const std::size_t beforeSize = m_doc.Length();
    const std::size_t changes = CountChanges(m_doc.Data(), beforeSize, image);
    if (!m_doc.ReplaceAll(image, QStringLiteral("Apply Patch"))) {
        AfxMessageBox(
            QString::fromLatin1(kCannotApply).arg(name, QStringLiteral("not enough memory")),
            win::kMB_OK, 0);
        return;
    }
    AfxMessageBox(AppliedText(name, changes, notes, beforeSize, image.size()), win::kMB_OK, 0);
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
    // A patch of no change would be written and applied for nothing.
    const auto sameAsImage = [&] {
        return original.size() == m_doc.Length() &&
               std::equal(original.begin(), original.end(), m_doc.Data());
    };
    const QString originalName = QFileInfo(originalPath).fileName();
    if (!EditCommandsEnabled()) {
        return;
    }
    if (sameAsImage()) {
        AfxMessageBox(QString::fromLatin1(kNothingToPatch).arg(originalName), win::kMB_OK, 0);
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
    if (sameAsImage()) {
        AfxMessageBox(QString::fromLatin1(kNothingToPatch).arg(originalName), win::kMB_OK, 0);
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
    if (!WriteFileAtomically(CorePath(target->path), patch.data(), patch.size(), error)) {
        AfxMessageBox(QString::fromLatin1(kCannotWrite)
                          .arg(Shown(target->path), QString::fromStdString(error)),
                      win::kMB_OK, 0);
        return;
    }
    WriteBookmarksBesidePatch(target->path);
}
