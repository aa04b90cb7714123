// Edit, Apply Patch and Create Patch through the real widgets: the items and when they
// are offered, IPS and BPS patches applied in memory as one undo step, the question when
// a checksum does not match, the copier header rule, refusals, and patches made of the
// image as it stands without saving it.
#include "editor_fixture.h"

#include "core/bps_patch.h"
#include "core/crc32.h"
#include "core/ips_patch.h"
#include "editor/patch_io.h"

#include <QFileInfo>

#include <string>
#include <vector>

// Failures show texts as text; found through the argument's namespace.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const QByteArray& b) {
    return Bytes(b.begin(), b.end());
}

QByteArray ToArray(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QString Crc(const QByteArray& b) {
    return QStringLiteral("%1")
        .arg(Crc32(b.constData(), static_cast<std::size_t>(b.size())), 8, 16, QLatin1Char('0'))
        .toUpper();
}

Bytes Bps(const QByteArray& from, const QByteArray& to) {
    Bytes patch;
    std::string error;
    EXPECT_TRUE(CreateBpsPatch(reinterpret_cast<const std::uint8_t*>(from.constData()),
                               static_cast<std::size_t>(from.size()),
                               reinterpret_cast<const std::uint8_t*>(to.constData()),
                               static_cast<std::size_t>(to.size()), patch, error));
    return patch;
}
Bytes Ips(const QByteArray& from, const QByteArray& to) {
    Bytes patch;
    std::string error;
    EXPECT_TRUE(CreateIpsPatch(reinterpret_cast<const std::uint8_t*>(from.constData()),
                               static_cast<std::size_t>(from.size()),
                               reinterpret_cast<const std::uint8_t*>(to.constData()),
                               static_cast<std::size_t>(to.size()), patch, error));
    return patch;
}

class PatchTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_oldOpen =
            SetPatchOpenChooser([this](QWidget* parent, const QString& caption,
                                       const QStringList& filters, const QString& start, QString*) {
                EXPECT_EQ(parent, &Dlg());
                m_openCalls << caption;
                m_openFilters << filters.join(QStringLiteral(";;"));
                m_openStart = start;
                if (m_openPaths.isEmpty()) {
                    return QString();
                }
                return m_openPaths.takeFirst();
            });
        m_oldSave =
            SetPatchSaveChooser([this](QWidget*, const QString& caption, const QStringList& filters,
                                       const QString& start, QString* selected) {
                m_saveCalls << caption;
                EXPECT_EQ(filters, PatchSaveFilters());
                m_saveStart = start;
                if (!m_saveFilter.isEmpty()) {
                    *selected = m_saveFilter;
                }
                return m_savePath;
            });
        // Every question here is the checksum's, answered with m_answer.
        m_oldQuestion = SetQuestionPresenter([this](QWidget*, const QString&, const CQuestion& q) {
            m_questions << q.text;
            m_lastQuestion = q;
            return m_answer;
        });
    }
    void TearDown() override {
        SetQuestionPresenter(std::move(m_oldQuestion));
        SetPatchSaveChooser(std::move(m_oldSave));
        SetPatchOpenChooser(std::move(m_oldOpen));
        EditorTest::TearDown();
    }

    QByteArray Bytes_() {
        const RomImage& image = Dlg().Image();
        return QByteArray(reinterpret_cast<const char*>(image.Data()),
                          static_cast<qsizetype>(image.Length()));
    }

    // Loads a file of bytes; returns its path.
    QString Load(const QByteArray& bytes, const QString& name = QStringLiteral("game.sfc")) {
        const QString path = WriteFile(name, bytes);
        OpenThroughMenu(path);
        EXPECT_TRUE(Dlg().Image().IsLoaded());
        return path;
    }

    QString PutPatch(const QString& name, const Bytes& patch) {
        return WriteFile(name, ToArray(patch));
    }

    void ApplyThroughMenu(const QString& patchPath) {
        m_openPaths = {patchPath};
        MenuAction(ID_EDIT_APPLY_PATCH)->trigger();
    }

    QStringList m_openCalls;
    QStringList m_openFilters;
    QStringList m_openPaths;
    QString m_openStart;
    QStringList m_saveCalls;
    QString m_saveStart;
    QString m_savePath;
    QString m_saveFilter;
    QMessageBox::StandardButton m_answer = QMessageBox::Cancel;
    CQuestion m_lastQuestion;

private:
    PatchFileChooser m_oldOpen;
    PatchFileChooser m_oldSave;
    QuestionPresenter m_oldQuestion;
};

TEST_F(PatchTest, TheItemsEndTheEditMenuAndAreOfferedWhileTheDataControlsAre) {
    QMenu* edit = Dlg().MenuBar()->actions().at(1)->menu();
    ASSERT_NE(edit, nullptr);
    const QList<QAction*> items = edit->actions();
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(GetCommandID(items[items.size() - 4]), ID_EDIT_GOTO_SNES);
    EXPECT_TRUE(items[items.size() - 3]->isSeparator());
    EXPECT_EQ(items[items.size() - 2]->text(), QStringLiteral("&Apply Patch..."));
    EXPECT_EQ(GetCommandID(items[items.size() - 2]), ID_EDIT_APPLY_PATCH);
    EXPECT_EQ(items.back()->text(), QStringLiteral("Create Pa&tch..."));
    EXPECT_EQ(GetCommandID(items.back()), ID_EDIT_CREATE_PATCH);
    ForEachImageState([&](bool loaded) {
        EXPECT_EQ(ShowPopupOf(ID_EDIT_APPLY_PATCH)->isEnabled(), loaded);
        EXPECT_EQ(ShowPopupOf(ID_EDIT_CREATE_PATCH)->isEnabled(), loaded);
        // Triggered anyway (a key, a script), a command without an image asks for no file.
        const int before = static_cast<int>(m_openCalls.size());
        if (!loaded) {
            MenuAction(ID_EDIT_APPLY_PATCH)->trigger();
            MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
            EXPECT_EQ(m_openCalls.size(), before);
        }
    });
}

// Both kinds apply to the image in memory as one undo step; the file waits for Save.
TEST_F(PatchTest, ApplyingIsOneUndoStepAndLeavesTheFile) {
    const QByteArray original = Pattern(0x8000);
    QByteArray edited = original;
    for (int i = 0x1000; i < 0x1020; ++i) {
        edited[i] = static_cast<char>(edited[i] ^ 0x5A);
    }
    QByteArray longer = edited;
    longer.append(QByteArray(0x800, '\x11')); // an IPS patch that grows the image
    struct Case {
        const char* name;
        Bytes patch;
        QByteArray result;
        const char* said;
    };
    for (const Case& c :
         {Case{"bps.bps", Bps(original, edited), edited, "Applied 1 change from bps.bps."},
          Case{"ips.ips", Ips(original, longer), longer,
               "Applied 2 changes from ips.ips. The image grew from 32768 to 34816 bytes."}}) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        const QString rom = Load(original);
        Address()->SetValue(0x1010, 6);
        ApplyThroughMenu(PutPatch(QString::fromLatin1(c.name), c.patch));
        EXPECT_EQ(m_messages, QStringList{QString::fromLatin1(c.said)});
        EXPECT_TRUE(m_questions.isEmpty()) << "no header, no question";
        EXPECT_EQ(m_openCalls.back(), QStringLiteral("Apply Patch"));
        EXPECT_EQ(m_openFilters.back(),
                  QStringLiteral("Patches (*.ips *.bps);;IPS patches (*.ips);;BPS patches "
                                 "(*.bps);;All files (*)"));
        EXPECT_EQ(m_openStart, QFileInfo(rom).absolutePath());
        EXPECT_EQ(Bytes_(), c.result);
        EXPECT_TRUE(Dlg().IsModified());
        EXPECT_EQ(ReadFile(rom), original);
        ExpectShowsWordAt(0x1010);

        ASSERT_TRUE(ShowPopupOf(ID_EDIT_UNDO)->isEnabled());
        MenuAction(ID_EDIT_UNDO)->trigger();
        EXPECT_EQ(Bytes_(), original);
        EXPECT_FALSE(Dlg().IsModified());
        MenuAction(ID_EDIT_REDO)->trigger();
        EXPECT_EQ(Bytes_(), c.result);
        ExpectShowsWordAt(0x1010);
        Dlg().Document().UndoStack().clear(); // no question on the next load
        Dlg().Document().UndoStack().setClean();
    }
}

// A BPS patch for another image of the same size: asked first, applied only on Apply
// Anyway, and nothing asked or changed on Cancel.
TEST_F(PatchTest, AChecksumThatDoesNotMatchIsAskedAbout) {
    const QByteArray original = Pattern(0x4000);
    QByteArray other = original;
    other[0x2000] = static_cast<char>(other[0x2000] ^ 1);
    QByteArray edited = original;
    edited[0x100] = static_cast<char>(edited[0x100] ^ 0x7F);
    const QString patch = PutPatch(QStringLiteral("hack.bps"), Bps(original, edited));
    Load(other);

    m_answer = QMessageBox::Cancel;
    ApplyThroughMenu(patch);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_EQ(m_questions[0],
              QStringLiteral("hack.bps: the ROM is not the one the patch was made for: its CRC-32 "
                             "is %1, the patch records %2.\n\nApply the patch anyway?")
                  .arg(Crc(other), Crc(original)));
    EXPECT_EQ(m_lastQuestion.buttons, QMessageBox::Apply | QMessageBox::Cancel);
    EXPECT_EQ(m_lastQuestion.defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(m_lastQuestion.escapeButton, QMessageBox::Cancel);
    EXPECT_TRUE(m_lastQuestion.labels.contains(
        qMakePair(QMessageBox::Apply, QStringLiteral("&Apply Anyway"))));
    EXPECT_EQ(Bytes_(), other);
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_TRUE(m_messages.isEmpty());

    m_answer = QMessageBox::Apply;
    ApplyThroughMenu(patch);
    EXPECT_EQ(m_questions.size(), 2);
    QByteArray expected = other;
    expected[0x100] = edited[0x100];
    EXPECT_EQ(Bytes_(), expected);
    EXPECT_TRUE(Dlg().IsModified());
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Applied 1 change from hack.bps.")});
}

// A ROM with a copier header the BPS patch was not made for: applied after the header,
// which stays, and the user is told.
TEST_F(PatchTest, ACopierHeaderIsKeptAndSaid) {
    const QByteArray rom = Pattern(0x8000);
    QByteArray edited = rom;
    edited[0x40] = static_cast<char>(edited[0x40] ^ 0x0F);
    const QByteArray header(512, '\x04');
    Load(header + rom, QStringLiteral("game.smc"));
    ApplyThroughMenu(PutPatch(QStringLiteral("hack.bps"), Bps(rom, edited)));
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(Bytes_(), header + edited);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0],
              QStringLiteral("Applied 1 change from hack.bps: the ROM has a 512-byte copier "
                             "header the patch was not made for: the patch was applied after "
                             "it, and the header kept."));
}

// An IPS patch cannot tell a headered image from one without the header: the user is asked
// whether it was made for the image without it, and the patch lands where the answer says.
TEST_F(PatchTest, AnIpsPatchOnAHeaderedImageAsksWhereItApplies) {
    const QByteArray rom = Pattern(0x8000);
    QByteArray edited = rom;
    edited[0x40] = static_cast<char>(edited[0x40] ^ 0x0F);
    const QByteArray header(512, '\x04');
    QByteArray early = header + rom; // the patch's offsets taken from the file's start
    early[0x40] = edited[0x40];
    const struct {
        QMessageBox::StandardButton answer;
        QByteArray result;
        QStringList said;
    } cases[] = {
        {QMessageBox::Yes,
         header + edited,
         {QStringLiteral("Applied 1 change from hack.ips: the patch was applied after the "
                         "copier header, which was kept.")}},
        {QMessageBox::No, early, {QStringLiteral("Applied 1 change from hack.ips.")}},
        {QMessageBox::Cancel, header + rom, {}},
    };
    const QString patch = PutPatch(QStringLiteral("hack.ips"), Ips(rom, edited));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_messages.clear();
        m_questions.clear();
        Load(header + rom, QStringLiteral("game.smc"));
        m_answer = c.answer;
        ApplyThroughMenu(patch);
        EXPECT_EQ(m_questions,
                  QStringList{QStringLiteral(
                      "The image has a 512-byte copier header, and an IPS patch does not tell "
                      "whether it was made for the image with or without one.\n\nWas hack.ips "
                      "made for the image without the header?")});
        EXPECT_EQ(m_lastQuestion.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(m_lastQuestion.defaultButton, QMessageBox::Yes);
        EXPECT_EQ(m_lastQuestion.escapeButton, QMessageBox::Cancel);
        EXPECT_EQ(Bytes_(), c.result);
        EXPECT_EQ(m_messages, c.said);
        EXPECT_EQ(Dlg().IsModified(), c.answer != QMessageBox::Cancel);
        Dlg().Document().UndoStack().clear(); // no question on the next load
        Dlg().Document().UndoStack().setClean();
    }
}

// The count is of the runs of bytes that now differ, and a moved end is one more.
TEST_F(PatchTest, TheChangesCountedAreTheRunsThatDiffer) {
    const QByteArray original = Pattern(0x1000);
    QByteArray edited = original.left(3000);
    for (int at : {0x10, 0x11, 0x12, 0x200, 0x400}) {
        edited[at] = static_cast<char>(edited[at] ^ 0x80);
    }
    Load(original);
    ApplyThroughMenu(PutPatch(QStringLiteral("cut.ips"), Ips(original, edited)));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Applied 4 changes from cut.ips. The image "
                                                     "was cut from 4096 to 3000 bytes.")});
    EXPECT_EQ(Bytes_(), edited);
}

struct Refusal {
    const char* name;
    const char* file;                              // written in the folder, then chosen
    std::function<Bytes(const QByteArray&)> patch; // of the loaded image
    const char* message;                           // %1 is the chosen file's path
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class PatchRefusal : public PatchTest, public testing::WithParamInterface<Refusal> {};

// Whatever is wrong with the patch, the image stays as it was, with nothing to undo, and
// one message says why.
TEST_P(PatchRefusal, LeavesTheImageAndSaysWhy) {
    const Refusal& c = GetParam();
    const QByteArray image = Pattern(0x1000);
    Load(image);
    QString path = m_dir.filePath(QString::fromLatin1(c.file));
    if (c.patch) {
        path = PutPatch(QString::fromLatin1(c.file), c.patch(image));
    }
    ApplyThroughMenu(path);
    ASSERT_EQ(m_messages.size(), 1);
    // The start: a CRC-32 value may follow.
    QString expected = QString::fromUtf8(c.message);
    if (expected.contains(QStringLiteral("%1"))) {
        expected = expected.arg(QDir::toNativeSeparators(path));
    }
    EXPECT_TRUE(m_messages[0].startsWith(expected)) << m_messages[0].toStdString();
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(Bytes_(), image);
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_FALSE(ShowPopupOf(ID_EDIT_UNDO)->isEnabled());
}

Bytes Damaged(Bytes patch) {
    patch[5] ^= 1;
    return patch;
}

INSTANTIATE_TEST_SUITE_P(
    Patches, PatchRefusal,
    testing::Values(
        Refusal{"Missing", "missing.bps", nullptr, "Could not read %1: No such file or directory."},
        Refusal{"NotAPatch", "notes.txt", [](const QByteArray&) { return ToBytes("hello"); },
                "notes.txt is not an IPS or BPS patch."},
        Refusal{"BrokenIps", "broken.ips",
                [](const QByteArray&) { return ToBytes(QByteArray("PATCH\x00\x10", 7)); },
                "Could not apply broken.ips: the IPS patch is cut short at byte 5: no EOF "
                "marker."},
        Refusal{"DamagedBps", "damaged.bps",
                [](const QByteArray& image) {
                    QByteArray edited = image;
                    edited[3] = 'x';
                    return Damaged(Bps(image, edited));
                },
                "Could not apply damaged.bps: the BPS patch is damaged: its CRC-32 is"},
        Refusal{"WrongSize", "other.bps",
                [](const QByteArray& image) { return Bps(image.left(0x800), image.left(0x900)); },
                "Could not apply other.bps: the patch is for a ROM of 2048 bytes, and this one "
                "has 4096."},
        Refusal{"NoChange", "same.ips", [](const QByteArray& image) { return Ips(image, image); },
                "Applying same.ips changes nothing in the image."}));

// A refusal's message may go on past what the table gives (a CRC value): only its start
// is compared there.
TEST_F(PatchTest, TheDamagedPatchGivesBothChecksums) {
    const QByteArray image = Pattern(0x1000);
    Load(image);
    QByteArray edited = image;
    edited[3] = 'x';
    const Bytes patch = Damaged(Bps(image, edited));
    ApplyThroughMenu(PutPatch(QStringLiteral("damaged.bps"), patch));
    ASSERT_EQ(m_messages.size(), 1);
    const QByteArray all = ToArray(patch);
    EXPECT_TRUE(m_messages[0].contains(Crc(all.left(all.size() - 4))));
}

// The patch of the image as it stands, edits not saved included, against the original the
// user picks, as the file type chosen; the image and its file stay as they are.
TEST_F(PatchTest, CreatingWritesThePatchOfTheImageAsItStands) {
    const QByteArray original = Pattern(0x8000);
    const QString rom = Load(original);
    const QString pristine = WriteFile(QStringLiteral("original.sfc"), original);
    Address()->SetValue(0x1802, 6);
    Retype(RawColor()->Edit(), QStringLiteral("7C1F"));
    const QByteArray image = Bytes_();
    ASSERT_NE(image, original);

    struct Case {
        const char* typed;
        const char* filter;
        const char* written; // the file the patch lands in
        PatchKind kind;
    };
    for (const Case& c : {Case{"hack.bps", "", "hack.bps", PatchKind::Bps},
                          Case{"hack.ips", "", "hack.ips", PatchKind::Ips},
                          Case{"plain", "IPS patches (*.ips)", "plain.ips", PatchKind::Ips},
                          Case{"bare", "", "bare.bps", PatchKind::Bps}}) {
        SCOPED_TRACE(c.typed);
        m_openPaths = {pristine};
        m_savePath = m_dir.filePath(QString::fromLatin1(c.typed));
        m_saveFilter = QString::fromLatin1(c.filter);
        MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(m_openCalls.back(), QStringLiteral("Original ROM"));
        EXPECT_EQ(m_openFilters.back(), QString()) << "no filter for a ROM";
        EXPECT_EQ(m_saveCalls.back(), QStringLiteral("Create Patch"));
        EXPECT_EQ(m_saveStart, m_dir.filePath(QStringLiteral("game.bps")));
        const QByteArray patch = ReadFile(m_dir.filePath(QString::fromLatin1(c.written)));
        const Bytes bytes = ToBytes(patch);
        EXPECT_EQ(DetectPatchKind(bytes.data(), bytes.size()), c.kind);
        Bytes applied = ToBytes(original);
        if (c.kind == PatchKind::Bps) {
            EXPECT_TRUE(ApplyBpsPatch(bytes.data(), bytes.size(), applied).Ok());
        } else {
            std::string error;
            EXPECT_TRUE(ApplyIpsPatch(bytes.data(), bytes.size(), applied, error)) << error;
        }
        EXPECT_EQ(ToArray(applied), image);
    }
    EXPECT_TRUE(Dlg().IsModified());
    EXPECT_EQ(Bytes_(), image);
    EXPECT_EQ(ReadFile(rom), original);
}

TEST_F(PatchTest, CreatingAsksBeforeReplacingAFileTheAddedExtensionNames) {
    const QByteArray original = Pattern(0x1000);
    Load(original);
    const QString pristine = WriteFile(QStringLiteral("original.sfc"), original);
    Retype(RawColor()->Edit(), QStringLiteral("7C1F"));
    const QString existing = WriteFile(QStringLiteral("old.bps"), QByteArray("keep"));

    m_openPaths = {pristine};
    m_savePath = m_dir.filePath(QStringLiteral("old"));
    m_answer = QMessageBox::No;
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_EQ(m_questions[0],
              QStringLiteral("old.bps already exists.\nDo you want to replace it?"));
    EXPECT_EQ(ReadFile(existing), QByteArray("keep"));

    m_openPaths = {pristine};
    m_answer = QMessageBox::Yes;
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    EXPECT_NE(ReadFile(existing), QByteArray("keep"));
    EXPECT_TRUE(m_messages.isEmpty());
}

// An original that is the image as it stands gives no patch: there is nothing in it to
// write, and no file is asked for.
TEST_F(PatchTest, CreatingAgainstTheSameBytesSaysThereIsNothingToPatch) {
    const QByteArray original = Pattern(0x1000);
    Load(original);
    m_openPaths = {WriteFile(QStringLiteral("original.sfc"), original)};
    m_savePath = m_dir.filePath(QStringLiteral("none.bps"));
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral(
                  "The image is the same as original.sfc: there is nothing to patch.")});
    EXPECT_TRUE(m_saveCalls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_savePath));

    // An edit undone is the same bytes again; a shorter original is not.
    Retype(RawColor()->Edit(), QStringLiteral("7C1F"));
    MenuAction(ID_EDIT_UNDO)->trigger();
    m_openPaths = {m_dir.filePath(QStringLiteral("original.sfc"))};
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    EXPECT_EQ(m_messages.size(), 2);
    m_openPaths = {WriteFile(QStringLiteral("short.sfc"), original.left(0x800))};
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    EXPECT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(m_savePath));
}

TEST_F(PatchTest, CreatingFailsWithAMessageAndWritesNothing) {
    const QByteArray original = Pattern(0x1000);
    Load(original);
    Retype(RawColor()->Edit(), QStringLiteral("7C1F"));

    // The original cannot be read.
    const QString missing = m_dir.filePath(QStringLiteral("missing.sfc"));
    m_openPaths = {missing};
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], QStringLiteral("Could not read %1: No such file or directory.")
                                 .arg(QDir::toNativeSeparators(missing)));
    EXPECT_TRUE(m_saveCalls.isEmpty()) << "no patch asked for without an original";

    // The patch cannot be written where the user chose.
    m_openPaths = {WriteFile(QStringLiteral("original.sfc"), original)};
    m_savePath = m_dir.filePath(QStringLiteral("nowhere/hack.bps"));
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[1].startsWith(
        QStringLiteral("Could not write %1: ").arg(QDir::toNativeSeparators(m_savePath))))
        << m_messages[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_savePath));

    // Cancelled at either dialog: nothing happens.
    m_openPaths.clear();
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    m_openPaths = {m_dir.filePath(QStringLiteral("original.sfc"))};
    m_savePath.clear();
    MenuAction(ID_EDIT_CREATE_PATCH)->trigger();
    EXPECT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(Dlg().IsModified());
}

} // namespace
