// The loaded file on disk, changed by someone else: rewritten in place,
// replaced by a rename, grown, shrunk or deleted, with and without unsaved
// edits, and two editors on one file. Waits only for the editor's look at the
// file after the watcher's signal, bounded.
#include "editor_fixture.h"

#include "core/rom_image.h"
#include "core/save_journal.h"

#include <QDateTime>
#include <QSignalSpy>

#include "tests/system/test_system.h"

#include <cerrno>
#include <filesystem>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kWaitMs = 5000;

class WatchTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_oldQuestion = SetQuestionPresenter([this](QWidget*, const QString&, const CQuestion& q) {
            m_questions << q.text;
            m_lastQuestion = q;
            if (m_onQuestion) {
                m_onQuestion();
            }
            return m_questionAnswer;
        });
        m_path = WriteFile(QStringLiteral("rom.sfc"), Pattern(64));
    }
    void TearDown() override {
        SetQuestionPresenter(std::move(m_oldQuestion));
        EditorTest::TearDown();
    }

    QByteArray Bytes(CMainDlg& dlg) {
        const RomImage& image = dlg.Image();
        return QByteArray(reinterpret_cast<const char*>(image.Data()),
                          static_cast<qsizetype>(image.Length()));
    }
    static QByteArray Other(int size) {
        QByteArray bytes(size, 0);
        for (int i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(0xC0 ^ (i * 11));
        }
        return bytes;
    }

    // The file system's clock ticks coarser than these writes follow each other:
    // each outside write gets a modification time of its own, as a later build would.
    void Stamp(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10 * ++m_writes),
                                     QFileDevice::FileModificationTime));
    }
    void RewriteInPlace(const QString& path, const QByteArray& bytes) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        Stamp(path);
    }
    // As most build tools write: a new file beside the old one, renamed over it.
    void ReplaceByRename(const QString& path, const QByteArray& bytes) {
        const QString temp = path + QStringLiteral(".new");
        RewriteInPlace(temp, bytes);
        std::error_code error;
        std::filesystem::rename(temp.toStdU16String(), path.toStdU16String(), error);
        ASSERT_FALSE(error) << error.message();
    }
    // Waits for the editor's next look at the file.
    static bool WaitForLook(CMainDlg& dlg, QSignalSpy& spy) {
        (void)dlg;
        return spy.count() > 0 || spy.wait(kWaitMs);
    }

    QString m_path;
    CQuestion m_lastQuestion;
    std::function<void()> m_onQuestion;
    int m_writes = 0;

private:
    QuestionPresenter m_oldQuestion;
};

enum class Change { InPlace, Rename, Grow, Shrink };
struct ReloadCase {
    const char* name;
    Change change;
    int size;
    std::uint32_t expectedAddress; // the address 0x20 kept, or clamped
};
void PrintTo(const ReloadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReloadTest : public WatchTest, public ::testing::WithParamInterface<ReloadCase> {};

// With nothing unsaved the image follows the file at once, at the same address
// (clamped to the new length), with no question; the results stay as after a load.
TEST_P(ReloadTest, AnImageWithNothingUnsavedFollowsTheFile) {
    const ReloadCase& c = GetParam();
    OpenThroughMenu(m_path);
    Address()->SetValue(0x20, 6);
    const QByteArray after = Other(c.size);
    QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
    if (c.change == Change::Rename) {
        ReplaceByRename(m_path, after);
    } else {
        RewriteInPlace(m_path, after);
    }
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(Dlg()), after, kWaitMs);
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(Address()->GetValue(), c.expectedAddress);
    ExpectShowsWordAt(c.expectedAddress);
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - rom.sfc"));
    EXPECT_FALSE(Dlg().IsModified());

    // The watch goes on after the change, also on the file a rename put there.
    const QByteArray again = Other(c.size + 2);
    RewriteInPlace(m_path, again);
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(Dlg()), again, kWaitMs);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReloadTest,
    ::testing::Values(ReloadCase{"RewrittenInPlace", Change::InPlace, 64, 0x20},
                      ReloadCase{"ReplacedByRename", Change::Rename, 64, 0x20},
                      ReloadCase{"Grown", Change::Grow, 4096, 0x20},
                      ReloadCase{"ShrunkBelowTheAddress", Change::Shrink, 20, 18}),
    [](const auto& info) { return std::string(info.param.name); });

// A deleted or unreadable file is nothing to reload: the image and its edits stay,
// without a word, and only a save says what went wrong.
TEST_F(WatchTest, AVanishedFileKeepsTheImageAndItsEdits) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        OpenThroughMenu(WriteFile(QStringLiteral("rom.sfc"), Pattern(64)));
        if (edited) {
            Retype(RawColor()->Edit(), QStringLiteral("7C00"));
        }
        const QByteArray held = Bytes(Dlg());
        QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
        ASSERT_TRUE(QFile::remove(m_path));
        ASSERT_TRUE(WaitForLook(Dlg(), looked));
        EXPECT_EQ(Bytes(Dlg()), held);
        EXPECT_EQ(Dlg().IsModified(), edited);
        EXPECT_TRUE(m_questions.isEmpty());
        EXPECT_TRUE(m_messages.isEmpty());
    }
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Could not open file for writing.")});
    EXPECT_TRUE(m_questions.isEmpty()) << "a vanished file is not overwritten, so no question";
}

struct EditedCase {
    const char* name;
    Change change;
    QMessageBox::StandardButton answer; // Yes: Reload, No: Keep My Version
};
void PrintTo(const EditedCase& c, std::ostream* os) {
    *os << c.name;
}

class EditedChangeTest : public WatchTest, public ::testing::WithParamInterface<EditedCase> {};

TEST_P(EditedChangeTest, AsksOnceAndReloadsOrKeepsAndThenAsksBeforeOverwriting) {
    const EditedCase& c = GetParam();
    OpenThroughMenu(m_path);
    Retype(RawColor()->Edit(), QStringLiteral("7C00"));
    const QByteArray mine = Bytes(Dlg());
    const QByteArray theirs = Other(64);
    m_questionAnswer = c.answer;
    QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
    if (c.change == Change::Rename) {
        ReplaceByRename(m_path, theirs);
    } else {
        RewriteInPlace(m_path, theirs);
    }
    ASSERT_TRUE(WaitForLook(Dlg(), looked));
    ASSERT_EQ(m_questions, QStringList{QStringLiteral("rom.sfc has changed on disk.")});
    EXPECT_EQ(m_lastQuestion.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(
        m_lastQuestion.labels.contains(qMakePair(QMessageBox::Yes, QStringLiteral("&Reload"))));
    EXPECT_TRUE(m_lastQuestion.labels.contains(
        qMakePair(QMessageBox::No, QStringLiteral("&Keep My Version"))));
    EXPECT_EQ(m_lastQuestion.escapeButton, QMessageBox::No) << "Esc loses nothing";

    if (c.answer == QMessageBox::Yes) {
        EXPECT_EQ(Bytes(Dlg()), theirs);
        EXPECT_FALSE(Dlg().IsModified());
        EXPECT_FALSE(Dlg().UndoStack().canUndo());
        return;
    }
    EXPECT_EQ(Bytes(Dlg()), mine);
    EXPECT_TRUE(Dlg().IsModified());

    // Another change is not asked about again; the save asks before it overwrites.
    m_questions.clear();
    looked.clear();
    RewriteInPlace(m_path, Other(66));
    ASSERT_TRUE(WaitForLook(Dlg(), looked));
    EXPECT_TRUE(m_questions.isEmpty());

    m_questionAnswer = QMessageBox::No;
    MenuAction(ID_FILE_SAVE)->trigger();
    ASSERT_EQ(m_questions, QStringList{QStringLiteral(
                               "rom.sfc has changed on disk since it was opened. Overwrite it?")});
    EXPECT_EQ(m_lastQuestion.defaultButton, QMessageBox::No);
    EXPECT_EQ(ReadFile(m_path), Other(66)) << "not overwritten";
    EXPECT_TRUE(Dlg().IsModified());

    m_questionAnswer = QMessageBox::Yes;
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(ReadFile(m_path), mine) << "exactly the image, the outside tail gone";
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_TRUE(m_messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EditedChangeTest,
    ::testing::Values(EditedCase{"InPlaceReload", Change::InPlace, QMessageBox::Yes},
                      EditedCase{"InPlaceKeep", Change::InPlace, QMessageBox::No},
                      EditedCase{"RenameReload", Change::Rename, QMessageBox::Yes},
                      EditedCase{"RenameKeep", Change::Rename, QMessageBox::No}),
    [](const auto& info) { return std::string(info.param.name); });

// A change while the question is open is folded into it: one question, and a
// reload reads the file as it is by then.
TEST_F(WatchTest, AChangeWhileTheQuestionIsOpenIsFoldedIntoIt) {
    OpenThroughMenu(m_path);
    Retype(RawColor()->Edit(), QStringLiteral("7C00"));
    const QByteArray last = Other(80);
    m_onQuestion = [&] {
        if (m_questions.size() == 1) {
            QSignalSpy deferred(&Dlg(), &CMainDlg::DiskCheckDeferred);
            RewriteInPlace(m_path, last);
            // The watcher reports while the question is open.
            EXPECT_TRUE(deferred.wait(kWaitMs));
        }
    };
    m_questionAnswer = QMessageBox::Yes;
    QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
    RewriteInPlace(m_path, Other(64));
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(Dlg()), last, kWaitMs);
    looked.clear();
    ASSERT_TRUE(looked.wait(kWaitMs)) << "the look deferred while the question was open";
    EXPECT_EQ(m_questions, QStringList{QStringLiteral("rom.sfc has changed on disk.")});
}

// The editor's own save is no outside change; and a change the watcher has not
// reported yet is still caught when saving.
TEST_F(WatchTest, OwnSavesAreNoChangeAndASaveSeesAChangeTheWatcherMissed) {
    OpenThroughMenu(m_path);
    Retype(RawColor()->Edit(), QStringLiteral("7C00"));
    QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
    MenuAction(ID_FILE_SAVE)->trigger();
    ASSERT_TRUE(WaitForLook(Dlg(), looked));
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(Dlg().UndoStack().canUndo()) << "no reload after the own save";

    Retype(RawColor()->Edit(), QStringLiteral("03E0"));
    RewriteInPlace(m_path, Other(64));
    m_questionAnswer = QMessageBox::No;
    MenuAction(ID_FILE_SAVE)->trigger(); // before any event is handled
    EXPECT_EQ(m_questions, QStringList{QStringLiteral(
                               "rom.sfc has changed on disk since it was opened. Overwrite it?")});
    EXPECT_EQ(ReadFile(m_path), Other(64));
}

// Two copies on one file: a save in one is a change for the other.
TEST_F(WatchTest, TwoEditorsOnOneFile) {
    OpenThroughMenu(m_path);
    CMainDlg second;
    second.show();
    second.LoadFile(m_path);
    ASSERT_TRUE(second.Image().IsLoaded());

    // The first saves; the second, with nothing unsaved, follows.
    Retype(RawColor()->Edit(), QStringLiteral("7C00"));
    QSignalSpy secondLooked(&second, &CMainDlg::DiskFileChecked);
    MenuAction(ID_FILE_SAVE)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(second), Bytes(Dlg()), kWaitMs);
    EXPECT_TRUE(m_questions.isEmpty());

    // Both edit; the second saves; the first keeps its version and, asked again
    // at its save, overwrites.
    Retype(RawColor()->Edit(), QStringLiteral("001F"));
    GetDlgItemAs<CHexField>(second.Client(), IDC_RAW_COLOR)->SetValue(0x03E0, 4);
    ASSERT_TRUE(second.IsModified());
    QSignalSpy firstLooked(&Dlg(), &CMainDlg::DiskFileChecked);
    m_questionAnswer = QMessageBox::No;
    second.OnCommand(ID_FILE_SAVE);
    ASSERT_TRUE(WaitForLook(Dlg(), firstLooked));
    EXPECT_EQ(m_questions, QStringList{QStringLiteral("rom.sfc has changed on disk.")});
    EXPECT_EQ(WordAt(ReadFile(m_path), 0), 0x03E0);

    m_questionAnswer = QMessageBox::Yes;
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_EQ(WordAt(ReadFile(m_path), 0), 0x001F);
    // The second has nothing unsaved now: it follows without a question.
    QTRY_COMPARE_WITH_TIMEOUT(WordAt(Bytes(second), 0), 0x001F, kWaitMs);
    EXPECT_EQ(m_questions.size(), 2);
}

struct OverwriteCase {
    const char* name;
    int size; // of the file another program writes
};
void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name;
}

class OverwriteTest : public WatchTest, public ::testing::WithParamInterface<OverwriteCase> {};

// Yes to overwriting a file that changed makes it exactly the image: a tail another
// program appended goes, and a shortened or emptied file is written whole.
TEST_P(OverwriteTest, YesMakesTheFileExactlyTheImage) {
    const OverwriteCase& c = GetParam();
    OpenThroughMenu(m_path);
    Retype(RawColor()->Edit(), QStringLiteral("7C00"));
    const QByteArray mine = Bytes(Dlg());
    m_questionAnswer = QMessageBox::No; // Keep My Version, should the watcher ask first
    QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
    RewriteInPlace(m_path, Other(c.size));
    looked.wait(kWaitMs);
    m_questionAnswer = QMessageBox::Yes;
    MenuAction(ID_FILE_SAVE)->trigger();
    ASSERT_FALSE(m_questions.isEmpty());
    EXPECT_EQ(m_questions.last(),
              QStringLiteral("rom.sfc has changed on disk since it was opened. Overwrite it?"));
    EXPECT_EQ(ReadFile(m_path), mine);
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - rom.sfc"));
    EXPECT_TRUE(m_messages.isEmpty());

    // Saved, the file is the image's again: the next save asks nothing.
    m_questions.clear();
    Retype(RawColor()->Edit(), QStringLiteral("03E0"));
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(ReadFile(m_path), Bytes(Dlg()));
}

INSTANTIATE_TEST_SUITE_P(Changes, OverwriteTest,
                         ::testing::Values(OverwriteCase{"Appended", 64 + 32 * 1024},
                                           OverwriteCase{"Shortened", 20},
                                           OverwriteCase{"Emptied", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file caught half-written is shown at the address cut to its end; the complete
// file brings the address the user chose back.
TEST_F(WatchTest, TheChosenAddressComesBackWithTheCompleteFile) {
    OpenThroughMenu(m_path);
    Address()->SetValue(0x30, 6);
    RewriteInPlace(m_path, Other(20));
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(Dlg()), Other(20), kWaitMs);
    EXPECT_EQ(Address()->GetValue(), 18u);
    ExpectShowsWordAt(18);
    RewriteInPlace(m_path, Other(64));
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(Dlg()), Other(64), kWaitMs);
    EXPECT_EQ(Address()->GetValue(), 0x30u);
    ExpectShowsWordAt(0x30);

    // An address chosen in the short file is the one kept from then on.
    RewriteInPlace(m_path, Other(20));
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(Dlg()), Other(20), kWaitMs);
    Address()->SetValue(4, 6);
    RewriteInPlace(m_path, Other(64));
    QTRY_COMPARE_WITH_TIMEOUT(Bytes(Dlg()), Other(64), kWaitMs);
    EXPECT_EQ(Address()->GetValue(), 4u);
    EXPECT_TRUE(m_questions.isEmpty());
}

// A save that fails after the open says why, leaves the file as it was, and its own
// writes are no outside change: no question, no reload; a later save can still succeed.
TEST_F(WatchTest, AFailedWriteSaysWhyAndIsNoOutsideChange) {
    OpenThroughMenu(m_path);
    Retype(RawColor()->Edit(), QStringLiteral("7C00"));
    const QByteArray mine = Bytes(Dlg());
    SetSaveStepHook(
        [](SaveStep step, std::size_t) { return step == SaveStep::RangeWritten ? ENOSPC : 0; });
    QSignalSpy looked(&Dlg(), &CMainDlg::DiskFileChecked);
    MenuAction(ID_FILE_SAVE)->trigger();
    SetSaveStepHook(nullptr);
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("Could not write rom.sfc: No space left on device.")});
    EXPECT_EQ(ReadFile(m_path), Pattern(64)) << "the file as it was";
    looked.wait(1000); // the watcher's report of the save's own writes, if any
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(Bytes(Dlg()), mine) << "no reload took the edit";
    EXPECT_TRUE(Dlg().IsModified());
    EXPECT_FALSE(Item(IDC_RAW_COLOR)->isEnabled()) << "shut, as after a failed open";

    m_messages.clear();
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(ReadFile(m_path), mine);
    EXPECT_FALSE(Dlg().IsModified());
}

// Saves bytes over the file at path in a child that dies at step, as a crash would: only the
// core in the child. Its exit status, or nothing where no child can be made.
std::optional<int> SaveAndDieAt(const std::string& path, const QByteArray& bytes, SaveStep at) {
    static SaveStep dieAt;
    dieAt = at;
    return RunInChild([&] {
        SetSaveStepHook([](SaveStep step, std::size_t) {
            if (step == dieAt) {
                EndAtOnce(42);
            }
            return 0;
        });
        RomImage image;
        if (!image.Load(path)) {
            return 1;
        }
        image.WriteBytes(0, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()));
        image.SaveInPlace();
        return 0;
    });
}

// A save cut short by a crash is finished when the file is next opened, and the user
// is told so once.
TEST_F(WatchTest, AnInterruptedSaveIsFinishedWhenTheFileIsOpened) {
    // Three changes far apart: three ranges, of which the crash leaves two unwritten.
    const QString rom = WriteFile(QStringLiteral("big.sfc"), Pattern(1 << 16));
    QByteArray theirs = Pattern(1 << 16);
    for (const int at : {0x100, 0x8000, 0xFF00}) {
        theirs[at] = static_cast<char>(~theirs[at]);
    }
    const std::string path = rom.toStdString();
    if (!RunInChild([] { return 0; })) {
        GTEST_SKIP() << "crashing a save half-way takes a forked copy of the test, which Windows "
                        "cannot make";
    }
    const std::optional<int> status = SaveAndDieAt(path, theirs, SaveStep::RangeWritten);
    ASSERT_EQ(status, 42) << "the save was cut short";
    const QByteArray torn = ReadFile(rom);
    ASSERT_NE(torn, theirs);
    ASSERT_NE(torn, Pattern(1 << 16));

    OpenThroughMenu(rom);
    EXPECT_EQ(Bytes(Dlg()), theirs);
    EXPECT_EQ(ReadFile(rom), theirs);
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral(
                  "The last save of big.sfc was interrupted; it has now been completed.")});
    OpenThroughMenu(rom);
    EXPECT_EQ(m_messages.size(), 1) << "said once";
}

// A journal restored over (the file put back from a backup after the crash) is not replayed:
// it is removed, the file opens as it is, and the box says so, naming the journal.
TEST_F(WatchTest, AStaleJournalIsRemovedAndTold) {
    const QString rom = WriteFile(QStringLiteral("stale.sfc"), Pattern(1 << 12));
    const QByteArray backup = ReadFile(rom);
    QByteArray theirs = backup;
    theirs[0x100] = static_cast<char>(~theirs[0x100]);
    const std::string path = rom.toStdString();
    if (!RunInChild([] { return 0; })) {
        GTEST_SKIP() << "crashing a save half-way takes a forked copy of the test, which Windows "
                        "cannot make";
    }
    const std::optional<int> status = SaveAndDieAt(path, theirs, SaveStep::JournalWritten);
    ASSERT_EQ(status, 42);
    const QString journal = QString::fromStdString(SaveJournalPath(path));
    ASSERT_TRUE(QFileInfo::exists(journal));
    // Someone else's bytes where the journal's range lies: neither old nor new.
    QByteArray edited = backup;
    edited[0x100] = 0x5A;
    edited[0x101] = 0x5A;
    WriteFile(QStringLiteral("stale.sfc"), edited);

    OpenThroughMenu(rom);
    EXPECT_EQ(Bytes(Dlg()), edited);
    EXPECT_EQ(ReadFile(rom), edited);
    EXPECT_FALSE(QFileInfo::exists(journal));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(journal)) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("removed"))) << m_messages[0].toStdString();
}

// Something at the journal's name that is no journal of this user's (here a folder) blocks
// neither the open nor the saves; the user is told once what was left alone, and why the
// save went without a journal.
TEST_F(WatchTest, AFolderAtTheJournalsNameBlocksNothingAndIsToldOnce) {
    const QString rom = WriteFile(QStringLiteral("held.sfc"), Pattern(1 << 12));
    const QString journal = QString::fromStdString(SaveJournalPath(rom.toStdString()));
    ASSERT_TRUE(QDir().mkdir(journal));

    OpenThroughMenu(rom);
    EXPECT_EQ(Bytes(Dlg()), Pattern(1 << 12));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(journal)) << m_messages[0].toStdString();

    m_messages.clear();
    Retype(RawColor()->Edit(), QStringLiteral("7C00"));
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(ReadFile(rom), Bytes(Dlg())) << "saved";
    EXPECT_FALSE(Dlg().IsModified());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(journal)) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("without a journal")))
        << m_messages[0].toStdString();

    m_messages.clear();
    Retype(RawColor()->Edit(), QStringLiteral("03E0"));
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(ReadFile(rom), Bytes(Dlg()));
    EXPECT_TRUE(m_messages.isEmpty()) << "told once";
    EXPECT_TRUE(QFileInfo(journal).isDir()) << "left alone";
}

// File, Open starts in the open file's folder, else where the last file came from.
TEST_F(WatchTest, OpenStartsInTheOpenFilesFolderElseTheLastOneUsed) {
    QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("other")));
    const QString other = dir.filePath(QStringLiteral("other"));
    EXPECT_EQ(Dlg().OpenFolder(), QString()) << "nothing opened yet: the dialog's own choice";
    OpenThroughMenu(m_path);
    EXPECT_EQ(Dlg().OpenFolder(), QFileInfo(m_path).absolutePath());
    OpenThroughMenu(QDir(other).filePath(QStringLiteral("missing.sfc")));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(Dlg().OpenFolder(), QFileInfo(other).absoluteFilePath())
        << "no file open: the folder of the last one tried";
}

} // namespace
