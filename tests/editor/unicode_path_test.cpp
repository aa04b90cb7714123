// ROM images, palettes and patches kept under names that are not ASCII (accented letters,
// emoji, Japanese), through the real commands: open from the menu and from the command
// line, save, follow the file when it changes on disk, export and import a palette, create
// and apply a patch. Each path goes from the window to the core's file layer and back.
#include "editor_fixture.h"

#include "editor/export_palette_dlg.h"
#include "editor/palette_io.h"
#include "editor/patch_io.h"
#include "tests/unicode_names.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <string>

namespace {

constexpr int kWaitMs = 5000;

class UnicodePathTest : public EditorTest, public ::testing::WithParamInterface<UnicodeName> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(Utf8(GetParam().folder)));
        m_folder = QDir(QDir(m_dir.path()).filePath(Utf8(GetParam().folder)));
        m_rom = Named(QStringLiteral(".sfc"));
        QFile file(m_rom);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(Pattern(64)), 64);
        file.close();
        // Every file dialog answers with the next path given.
        const FileDialogChooser answer = [this](QWidget*, const QString&, const QStringList&,
                                                const QString&, QString*) {
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        };
        m_oldPaletteOpen = SetPaletteOpenChooser(answer);
        m_oldPaletteSave = SetPaletteSaveChooser(answer);
        m_oldPatchOpen = SetPatchOpenChooser(answer);
        m_oldPatchSave = SetPatchSaveChooser(answer);
    }
    void TearDown() override {
        SetPatchSaveChooser(std::move(m_oldPatchSave));
        SetPatchOpenChooser(std::move(m_oldPatchOpen));
        SetPaletteSaveChooser(std::move(m_oldPaletteSave));
        SetPaletteOpenChooser(std::move(m_oldPaletteOpen));
        EditorTest::TearDown();
    }

    // The parameter's file name with extension, in the parameter's folder.
    QString Named(const QString& extension) const {
        return m_folder.filePath(Utf8(GetParam().stem) + extension);
    }
    QByteArray Bytes() {
        const RomImage& image = Dlg().Image();
        return QByteArray(reinterpret_cast<const char*>(image.Data()),
                          static_cast<qsizetype>(image.Length()));
    }
    void ExpectOpened(const QString& path) {
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
        ASSERT_TRUE(Dlg().Image().IsLoaded());
        EXPECT_EQ(Dlg().Document().Path(), path);
        EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - ") + QFileInfo(path).fileName());
    }

    QDir m_folder;
    QString m_rom;
    QStringList m_answers;

private:
    FileDialogChooser m_oldPaletteOpen;
    FileDialogChooser m_oldPaletteSave;
    FileDialogChooser m_oldPatchOpen;
    FileDialogChooser m_oldPatchSave;
};

TEST_P(UnicodePathTest, OpensSavesAndFollowsTheFile) {
    OpenThroughMenu(m_rom);
    ExpectOpened(m_rom);

    Retype(Address()->Edit(), QStringLiteral("6"));
    Retype(RawColor()->Edit(), QStringLiteral("7C1F"));
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    QByteArray saved = Pattern(64);
    saved[6] = '\x1F';
    saved[7] = '\x7C';
    EXPECT_EQ(ReadFile(m_rom), saved);
    // Saved in place, and its journal is gone again.
    EXPECT_EQ(m_folder.entryList(QDir::Files), QStringList{QFileInfo(m_rom).fileName()});

    // Changed by another program: the image, with nothing unsaved, follows it.
    QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
    QByteArray outside = saved;
    outside[0] = static_cast<char>(outside[0] ^ 0xFF);
    {
        QFile file(m_rom);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(outside.left(1)), 1);
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10),
                                     QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(looked.count() > 0 || looked.wait(kWaitMs));
    EXPECT_EQ(Bytes(), outside);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
}

TEST_P(UnicodePathTest, OpensTheFileTheCommandLineNames) {
    Dlg().OpenOnShow(m_rom);
    QCoreApplication::processEvents();
    ExpectOpened(m_rom);
}

TEST_P(UnicodePathTest, ExportsAndImportsAPalette) {
    OpenThroughMenu(m_rom);
    const QString palette = Named(QStringLiteral(".gpl"));
    m_answers = {palette};
    MenuAction(ID_PALETTE_EXPORT)->trigger();
    CExportPaletteDlg* exportDlg = nullptr;
    for (CExportPaletteDlg* dlg : Dlg().findChildren<CExportPaletteDlg*>()) {
        if (dlg->isVisible()) {
            exportDlg = dlg;
        }
    }
    ASSERT_NE(exportDlg, nullptr);
    exportDlg->CountSpin()->setValue(4);
    QTest::mouseClick(exportDlg->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(palette));
    // The name inside a GIMP palette is the file's own.
    EXPECT_TRUE(ReadFile(palette).contains("\nName: " + Utf8(GetParam().stem).toUtf8() + '\n'));

    const QByteArray before = Bytes();
    Address()->SetValue(0x20, 6);
    m_answers = {palette};
    MenuAction(ID_PALETTE_IMPORT)->trigger();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    // The four words came back without their top bits, which a palette file has no room for.
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ImageWord(0x20 + 2 * k) & 0x7FFF, WordAt(before, 2 * k) & 0x7FFF) << k;
    }
}

TEST_P(UnicodePathTest, CreatesAndAppliesAPatch) {
    const QString original = Named(QStringLiteral(" (original).sfc"));
    ASSERT_TRUE(QFile::copy(m_rom, original));
    OpenThroughMenu(m_rom);
    Retype(Address()->Edit(), QStringLiteral("10"));
    Retype(RawColor()->Edit(), QStringLiteral("03E0"));
    const QByteArray edited = Bytes();

    const QString patch = Named(QStringLiteral(".bps"));
    m_answers = {original, patch};
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(patch));

    // The edit is given up: the patch holds it.
    m_questionAnswer = QMessageBox::Discard;
    OpenThroughMenu(original);
    ExpectOpened(original);
    ASSERT_EQ(m_questions.size(), 1);
    m_answers = {patch};
    MenuAction(ID_EDIT_APPLY_PATCH)->trigger();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Applied 1 change from ") +
                                      QFileInfo(patch).fileName() + QStringLiteral(".")});
    EXPECT_EQ(Bytes(), edited);
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodePathTest, ::testing::ValuesIn(kUnicodeNames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
