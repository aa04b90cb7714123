// Saves cut short at every step, by an error or by the process ending, must leave the file
// exactly as it was or exactly as saved once the next open has looked at the journal.
#include "core/file_io.h"
#include "core/rom_image.h"
#include "core/save_journal.h"
#include "core/sys_file.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_files::Bytes;
namespace fs = std::filesystem;

// Changes in three places far apart, so that a save writes three ranges.
Bytes Edited(Bytes bytes) {
    for (std::size_t at : {std::size_t{10}, bytes.size() / 2, bytes.size() - 3}) {
        bytes[at] ^= 0xFF;
        bytes[at + 1] ^= 0x55;
    }
    return bytes;
}

void Edit(RomImage& image, const Bytes& to) {
    for (std::uint32_t at = 0; at + 1 < image.Length() && at + 1 < to.size(); at += 2) {
        if (image.Data()[at] == to[at] && image.Data()[at + 1] == to[at + 1]) {
            continue;
        }
        image.WriteWord(at, static_cast<std::uint16_t>(to[at] | (to[at + 1] << 8)));
    }
}

class SaveJournalTest : public testing::Test {
public:
    void TearDown() override { SetSaveStepHook(nullptr); }

    std::string Put(const std::string& name, const Bytes& bytes) { return m_temp.Put(name, bytes); }
    static Bytes Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        Bytes bytes(fs::exists(path) ? fs::file_size(path) : 0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    static bool HasJournal(const std::string& path) { return fs::exists(SaveJournalPath(path)); }

    std::string PathOfMissing() const { return m_temp.PathOf("missing.sfc"); }

    static void Overwrite(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Loads path and saves `to` over it in a child process that ends at the step, as a crash
    // there would. With outside given, another program rewrites the file after the load and
    // the save makes it exactly the image. Returns whether the child got that far.
    static bool CrashAt(const std::string& path, const Bytes& to, SaveStep step, std::size_t index,
                        const Bytes* outside = nullptr) {
        const std::optional<int> status = RunInChild([&] {
            SetSaveStepHook([&](SaveStep s, std::size_t i) {
                if (s == step && i == index) {
                    EndAtOnce(42);
                }
                return 0;
            });
            RomImage image;
            if (!image.Load(path)) {
                return 1;
            }
            Edit(image, to);
            if (outside != nullptr) {
                Overwrite(path, *outside);
            }
            image.SaveInPlace(outside != nullptr);
            return 0;
        });
        return status == 42;
    }

protected:
    test_files::CTempDir m_temp;
};

struct StepCase {
    const char* name;
    SaveStep step;
    std::size_t index;
    bool completes; // a crash here finishes on the next open
};

const StepCase kSteps[] = {
    {"journal header written", SaveStep::JournalBegun, 0, false},
    {"journal complete, file untouched", SaveStep::JournalWritten, 0, true},
    {"first of three ranges written", SaveStep::RangeWritten, 0, true},
    {"second of three ranges written", SaveStep::RangeWritten, 1, true},
    {"file flushed, journal not yet removed", SaveStep::FileFlushed, 0, true},
};

TEST_F(SaveJournalTest, SaveWritesOnlyTheRangesThatDifferAndLeavesNoJournal) {
    const Bytes old = test_files::RandomBytes(1 << 16, 7);
    const Bytes want = Edited(old);
    const std::string path = Put("rom.sfc", old);
    RomImage image;
    ASSERT_TRUE(image.Load(path));
    Edit(image, want);
    std::vector<std::size_t> ranges;
    SetSaveStepHook([&](SaveStep s, std::size_t i) {
        if (s == SaveStep::RangeWritten) {
            ranges.push_back(i);
        }
        // The journal is in place before the file changes.
        if (s == SaveStep::JournalWritten) {
            EXPECT_TRUE(HasJournal(path));
            if (!EditorHoldsFilesAlone()) {
                EXPECT_EQ(Get(path), old);
            }
        }
        return 0;
    });
    const SaveResult result = image.SaveInPlace();
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(ranges, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(Get(path), want);
    EXPECT_FALSE(HasJournal(path));
    EXPECT_EQ(RecoverInterruptedSave(path), JournalRecovery::None);

    // Nothing differs: nothing to write, no journal.
    ranges.clear();
    ASSERT_TRUE(image.SaveInPlace().Ok());
    EXPECT_TRUE(ranges.empty());
}

// An error at any step puts the file back as it was and says why; no journal stays.
TEST_F(SaveJournalTest, AFailureAtAnyStepLeavesTheFileAsItWas) {
    const Bytes old = test_files::RandomBytes(1 << 16, 3);
    const Bytes want = Edited(old);
    for (bool closed : {false, true}) {
        for (const StepCase& c : kSteps) {
            if (closed &&
                (c.step == SaveStep::JournalBegun || c.step == SaveStep::JournalWritten)) {
                continue; // no journal without a writable folder
            }
            SCOPED_TRACE(std::string(c.name) + (closed ? ", folder closed" : ""));
            const std::string path = Put("rom.sfc", old);
            RomImage image;
            ASSERT_TRUE(image.Load(path));
            Edit(image, want);
            std::optional<CClosedFolder> folder;
            if (closed) {
                folder.emplace(m_temp.Dir().string());
                if (!folder->Ok()) {
                    GTEST_SKIP() << "no folder here can be closed to new files";
                }
            }
            bool hit = false;
            SetSaveStepHook([&](SaveStep s, std::size_t i) {
                if (s == c.step && i == c.index) {
                    hit = true;
                    return EIO;
                }
                return 0;
            });
            const SaveResult result = image.SaveInPlace();
            SetSaveStepHook(nullptr);
            EXPECT_TRUE(hit);
            EXPECT_EQ(result.failure, SaveFailure::Write);
            EXPECT_EQ(result.reason, "Input/output error");
            EXPECT_FALSE(image.IsLoaded());
            EXPECT_EQ(Get(path), old);
            EXPECT_FALSE(HasJournal(path));
            folder.reset();
            EXPECT_EQ(RecoverInterruptedSave(path), JournalRecovery::None);
            EXPECT_EQ(Get(path), old);
        }
    }
}

// The process ends at each step; the next open finds the file old, or finishes it to new. An
// exact save (the file was rewritten by someone else, shorter or longer) recovers to the
// image's length too.
TEST_F(SaveJournalTest, ACrashAtAnyStepEndsOldOrNewOnceRecovered) {
    if (!RunInChild([] { return 0; })) {
        GTEST_SKIP() << "crashing a save half-way takes a forked copy of the test, which Windows "
                        "cannot make (win32_file_test.cpp leaves a journal behind instead)";
    }
    const Bytes old = test_files::RandomBytes(1 << 16, 5);
    const Bytes want = Edited(old);
    // What another program left: the start of the file, or the file with more after it.
    const Bytes shorter(old.begin(), old.begin() + 3000);
    Bytes longer = old;
    longer.resize(old.size() + 5000, 0x77);
    const struct {
        const char* name;
        const Bytes* outside;
    } modes[] = {{"in place", nullptr},
                 {"exact over a shorter file", &shorter},
                 {"exact over a longer file", &longer}};
    for (const auto& mode : modes) {
        for (const StepCase& c : kSteps) {
            SCOPED_TRACE(std::string(mode.name) + ": " + c.name);
            const std::string path = Put("rom.sfc", old);
            ASSERT_TRUE(CrashAt(path, want, c.step, c.index, mode.outside));
            EXPECT_TRUE(HasJournal(path)) << "the crash leaves it behind";
            std::string error;
            EXPECT_EQ(RecoverInterruptedSave(path, &error),
                      c.completes ? JournalRecovery::Completed : JournalRecovery::Discarded)
                << error;
            const Bytes& before = mode.outside != nullptr ? *mode.outside : old;
            EXPECT_EQ(Get(path), c.completes ? want : before);
            EXPECT_FALSE(HasJournal(path));
            EXPECT_EQ(RecoverInterruptedSave(path), JournalRecovery::None);
        }
    }
}

// Without exact the file keeps the length it has now; with it, it becomes the image.
TEST_F(SaveJournalTest, ExactSavesFollowTheImageLength) {
    const Bytes old = test_files::RandomBytes(5000, 9);
    const Bytes want = Edited(old);
    for (std::size_t length : {std::size_t{0}, std::size_t{3000}, std::size_t{9000}}) {
        SCOPED_TRACE(length);
        const Bytes outside = test_files::RandomBytes(length, 11);
        for (bool exact : {false, true}) {
            const std::string path = Put("rom.sfc", old);
            RomImage image;
            ASSERT_TRUE(image.Load(path));
            Edit(image, want);
            Overwrite(path, outside);
            const SaveResult result = image.SaveInPlace(exact);
            ASSERT_TRUE(result.Ok()) << result.reason;
            Bytes expected = want;
            if (!exact) {
                expected = outside;
                std::copy_n(want.begin(), std::min(want.size(), outside.size()), expected.begin());
            }
            EXPECT_EQ(Get(path), expected);
            EXPECT_FALSE(HasJournal(path));
        }
    }
}

// Every moment of a save may be the one a kill hits.
TEST_F(SaveJournalTest, AKilledSaveEndsOldOrNewOnceRecovered) {
    if (!RunInChild([] { return 0; })) {
        GTEST_SKIP() << "killing a save takes a forked copy of the test, which Windows cannot make";
    }
    const std::size_t size = std::size_t{4} << 20;
    const Bytes old = test_files::RandomBytes(size, 13);
    Bytes want = old;
    // Many ranges all over the file.
    for (std::size_t at = 100; at + 600 < size; at += size / 97) {
        for (std::size_t k = 0; k < 512; ++k) {
            want[at + k] ^= 0xA5;
        }
    }
    std::mt19937 rng(17);
    // How long a save takes here, so that kills fall inside it.
    std::chrono::microseconds span{};
    {
        const std::string path = Put("timing.sfc", old);
        RomImage image;
        ASSERT_TRUE(image.Load(path));
        Edit(image, want);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(image.SaveInPlace().Ok());
        span = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string path = Put("rom.sfc", old);
        RomImage image; // the child's copy does the work
        const std::chrono::microseconds delay(
            std::uniform_int_distribution<long>(0, span.count() + 1)(rng));
        ASSERT_TRUE(KillChildWhileItRuns(
            [&] {
                if (!image.Load(path)) {
                    return false;
                }
                Edit(image, want);
                return true;
            },
            [&] { image.SaveInPlace(); }, delay));
        std::string error;
        const JournalRecovery r = RecoverInterruptedSave(path, &error);
        EXPECT_NE(r, JournalRecovery::Failed) << error;
        EXPECT_FALSE(HasJournal(path));
        const Bytes now = Get(path);
        const bool isOld = now == old;
        const bool isNew = now == want;
        EXPECT_TRUE(isOld || isNew) << "torn";
        sawOld += isOld;
        sawNew += isNew;
    }
    // Not asserted: the mix depends on the machine; both ends were seen in practice.
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
}

// A journal cut short, scribbled on, or written for another file is removed; the file stays.
TEST_F(SaveJournalTest, IncompleteOrForeignJournalsAreRemovedAndTheFileLeftAlone) {
    const Bytes old = test_files::RandomBytes(4096, 21);
    const Bytes want = Edited(old);
    // A real journal to spoil, as a crash just before the file was touched leaves it (or, where
    // no crash can be staged, as it stood at that moment of a save that then failed).
    const std::string source = Put("source.sfc", old);
    Bytes journal;
    if (RunInChild([] { return 0; })) {
        ASSERT_TRUE(CrashAt(source, want, SaveStep::JournalWritten, 0));
        journal = Get(SaveJournalPath(source));
    } else {
        SetSaveStepHook([&](SaveStep s, std::size_t) {
            if (s != SaveStep::JournalWritten) {
                return 0;
            }
            journal = Get(SaveJournalPath(source));
            return EIO;
        });
        RomImage image;
        ASSERT_TRUE(image.Load(source));
        Edit(image, want);
        EXPECT_FALSE(image.SaveInPlace().Ok());
        SetSaveStepHook(nullptr);
    }
    ASSERT_FALSE(journal.empty());
    fs::remove(SaveJournalPath(source));

    struct Case {
        const char* name;
        std::function<Bytes()> make;
        bool sameFile; // put beside the file it was made for
    };
    const Case cases[] = {
        {"cut short", [&] { return Bytes(journal.begin(), journal.end() - 9); }, true},
        {"one byte changed",
         [&] {
             Bytes b = journal;
             b[b.size() / 2] ^= 1;
             return b;
         },
         true},
        {"empty", [] { return Bytes(); }, true},
        {"some other file", [] { return test_files::RandomBytes(300, 1); }, true},
        {"for another file", [&] { return journal; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file again (same inode), or a different one of the same size.
        const std::string path = c.sameFile ? source : Put("other.sfc", old);
        Put("source.sfc", old);
        m_temp.Put(fs::path(SaveJournalPath(path)).filename().string(), c.make());
        std::string message;
        EXPECT_EQ(RecoverInterruptedSave(path, &message), JournalRecovery::Discarded);
        EXPECT_NE(message.find(SaveJournalPath(path)), std::string::npos) << message;
        EXPECT_NE(message.find(c.sameFile ? "incomplete or damaged" : "for another file"),
                  std::string::npos)
            << message;
        EXPECT_EQ(Get(path), old);
        EXPECT_FALSE(HasJournal(path));
    }

    // A file that is gone has no save to finish.
    m_temp.Put(fs::path(SaveJournalPath(PathOfMissing())).filename().string(), journal);
    EXPECT_EQ(RecoverInterruptedSave(PathOfMissing()), JournalRecovery::Discarded);
    EXPECT_FALSE(HasJournal(PathOfMissing()));
}

// A save that needs blocks the disk does not have changes no byte; one that needs none is
// written even when there is no room left for a journal.
TEST_F(SaveJournalTest, AFullFileSystemChangesNoByteAndTakesWhatFits) {
    const std::string dir = m_temp.PathOf("small");
    fs::create_directory(dir);
    const CFullFileSystem small(dir, "256k");
    if (!small.Ok()) {
        GTEST_SKIP() << "no file system can be mounted here";
    }
    const std::string path = dir + "/rom.sfc";
    const std::size_t size = std::size_t{8} << 20;
    Bytes old(size, 0);
    std::fill_n(old.begin(), 4096, 0x11); // the first page is there, the rest are holes
    Overwrite(path, Bytes(old.begin(), old.begin() + 4096));
    fs::resize_file(path, size);
    Bytes holes = old;
    for (std::size_t at = 1 << 16; at < size; at += 1 << 16) {
        holes[at] = 0x5A; // a page of its own each time: 508 KiB of new blocks
    }
    auto fill = [&] {
        std::ofstream filler(dir + "/filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    };
    const struct {
        const char* name;
        bool full;
        bool closed;
    } cases[] = {{"room for the journal", false, false},
                 {"disk full", true, false},
                 {"disk full, folder closed", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.full) {
            fill();
        }
        std::optional<CClosedFolder> folder;
        if (c.closed) {
            folder.emplace(dir);
            if (!folder->Ok()) {
                continue; // this file system cannot be closed to new files
            }
        }
        RomImage image;
        ASSERT_TRUE(image.Load(path));
        Edit(image, holes);
        const SaveResult result = image.SaveInPlace();
        EXPECT_EQ(result.failure, SaveFailure::Write);
        EXPECT_EQ(result.reason, "No space left on device");
        EXPECT_EQ(Get(path), old);
        EXPECT_FALSE(HasJournal(path));
    }
    // The first page needs no new block.
    Bytes fits = old;
    fits[100] = 0x22;
    RomImage image;
    ASSERT_TRUE(image.Load(path));
    Edit(image, fits);
    const SaveResult result = image.SaveInPlace();
    EXPECT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(Get(path), fits);
    EXPECT_FALSE(HasJournal(path));
}

// The journal a save making the file at path exactly `to` writes, as it stands once complete:
// the save is then failed there, so that the file stays as it was and the journal goes.
Bytes JournalOf(const std::string& path, const Bytes& to) {
    Bytes journal;
    SetSaveStepHook([&](SaveStep s, std::size_t) {
        if (s != SaveStep::JournalWritten) {
            return 0;
        }
        journal = test_files::CTempDir::Get(SaveJournalPath(path));
        return EIO;
    });
    std::string error;
    EXPECT_FALSE(WriteFileInPlace(path, to.data(), to.size(), error));
    SetSaveStepHook(nullptr);
    EXPECT_FALSE(journal.empty());
    EXPECT_FALSE(fs::exists(test_files::PathFromUtf8(SaveJournalPath(path))));
    return journal;
}

// Puts bytes at the journal's name of path, as the crash of a save would have left them.
void PutJournal(const std::string& path, const Bytes& journal) {
    const std::string name = SaveJournalPath(path);
    std::ofstream out(test_files::PathFromUtf8(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(journal.data()),
              static_cast<std::streamsize>(journal.size()));
    out.close();
    fs::permissions(test_files::PathFromUtf8(name), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
}

// Something other than this user's own journal at the journal's name: a link, a pipe, a
// folder, a journal with a second name or writable by others, another user's journal. It is
// neither replayed nor removed, does not keep the file from opening, and a save goes on without
// a journal; each time the message names it and says why.
TEST_F(SaveJournalTest, WhatIsNotThisUsersOwnJournalIsLeftAloneAndBlocksNothing) {
    const Bytes old = test_files::RandomBytes(4096, 31);
    const Bytes want = Edited(old);
    const std::string rom = Put("rom.sfc", old);
    // A journal that would write want over rom, were it taken.
    const Bytes valid = JournalOf(rom, want);
    const fs::path name = test_files::PathFromUtf8(SaveJournalPath(rom));
    const fs::path elsewhere = m_temp.Dir() / "elsewhere";
    struct Case {
        const char* name;
        const char* why;
        std::function<bool()> plant; // false where this system cannot make it
    };
    const Case cases[] = {
        {"a link to this user's journal", "symbolic link",
         [&] {
             PutJournal(rom, valid);
             fs::rename(name, elsewhere);
             std::error_code ec;
             fs::create_symlink(elsewhere, name, ec);
             return !ec;
         }},
        {"a link to nothing", "symbolic link",
         [&] {
             std::error_code ec;
             fs::create_symlink(m_temp.Dir() / "nowhere", name, ec);
             return !ec;
         }},
        {"a pipe", "not a regular file",
         [&] {
             const std::string fifo = name.filename().string();
             return MakeSpecialFile(m_temp.Dir().string(), fifo) == fifo;
         }},
        {"a folder", "folder", [&] { return fs::create_directory(name); }},
        {"this user's journal with a second name", "other names",
         [&] {
             PutJournal(rom, valid);
             std::error_code ec;
             fs::create_hard_link(name, elsewhere, ec);
             return !ec;
         }},
        {"this user's journal that others may write", "other users may write",
         [&] {
             PutJournal(rom, valid);
             fs::permissions(name, fs::perms::group_write, fs::perm_options::add);
             return HasModeBits();
         }},
        {"another user's journal", "another user",
         [&] {
             PutJournal(rom, valid);
             return CanGiveFilesAway() && GiveAway(test_files::Utf8(name));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(name, ec);
        fs::remove(elsewhere, ec);
        Put("rom.sfc", old);
        if (!c.plant()) {
            std::cout << "(" << c.name << ": cannot be made here)\n";
            continue;
        }
        const fs::file_status before = fs::symlink_status(name);
        const Bytes held = fs::is_regular_file(before) ? Get(test_files::Utf8(name)) : Bytes();
        auto leftAlone = [&] {
            EXPECT_EQ(fs::symlink_status(name).type(), before.type());
            if (fs::is_regular_file(before)) {
                EXPECT_EQ(Get(test_files::Utf8(name)), held);
            }
        };

        std::string message;
        EXPECT_EQ(RecoverInterruptedSave(rom, &message), JournalRecovery::Ignored);
        EXPECT_NE(message.find(SaveJournalPath(rom)), std::string::npos) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        EXPECT_EQ(Get(rom), old);
        leftAlone();

        RomImage image;
        ASSERT_TRUE(image.Load(rom));
        Edit(image, want);
        const SaveResult saved = image.SaveInPlace();
        EXPECT_TRUE(saved.Ok()) << saved.reason;
        EXPECT_NE(saved.note.find(SaveJournalPath(rom)), std::string::npos) << saved.note;
        EXPECT_NE(saved.note.find("without a journal"), std::string::npos) << saved.note;
        EXPECT_EQ(Get(rom), want);
        leftAlone();
        fs::remove_all(name, ec);
    }
}

// A file whose name leaves no room for the journal's is saved without one, and says so; no
// journal is looked for at its next open.
TEST_F(SaveJournalTest, ANameTooLongForAJournalSavesWithoutOne) {
    const Bytes old = test_files::RandomBytes(4096, 91);
    const Bytes want = Edited(old);
    const std::string path = Put(std::string(240, 'n') + ".sfc", old);
    if (Get(path) != old) {
        GTEST_SKIP() << "no such long names here";
    }
    RomImage image;
    ASSERT_TRUE(image.Load(path));
    Edit(image, want);
    const SaveResult saved = image.SaveInPlace();
    ASSERT_TRUE(saved.Ok()) << saved.reason;
    EXPECT_NE(saved.note.find("cannot be made"), std::string::npos) << saved.note;
    EXPECT_EQ(Get(path), want);
    std::string message;
    EXPECT_EQ(RecoverInterruptedSave(path, &message), JournalRecovery::None) << message;
}

// A journal left by a crash is replayed only while the file's bytes in its ranges are each
// what they held before or what the save was writing: not onto a backup put back in place, a
// new file of the same name, or an edit made since.
TEST_F(SaveJournalTest, AJournalIsReplayedOnlyOntoTheBytesItWasWrittenFor) {
    const Bytes old = test_files::RandomBytes(1 << 16, 41);
    const Bytes want = Edited(old); // three ranges: at 10, in the middle, near the end
    Bytes backup = old;             // an earlier state of the file, before other edits
    backup[11] ^= 0x0F;
    const std::size_t middle = old.size() / 2;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> meanwhile;
        bool completes;
        const char* says;
    };
    const Case cases[] = {
        {"untouched", [](const std::string&) {}, true, nullptr},
        {"the first range written",
         [&](const std::string& path) {
             Bytes now = old;
             std::copy_n(want.begin() + 10, 2, now.begin() + 10);
             SaveJournalTest::Overwrite(path, now);
         },
         true, nullptr},
        {"the middle range torn",
         [&](const std::string& path) {
             Bytes now = old;
             now[middle] = want[middle]; // its first byte new, its second still old
             SaveJournalTest::Overwrite(path, now);
         },
         true, nullptr},
        {"edited outside the ranges",
         [&](const std::string& path) {
             Bytes now = old;
             now[1000] ^= 1;
             SaveJournalTest::Overwrite(path, now);
         },
         true, nullptr},
        {"a backup copied over it", [&](const std::string& path) { Overwrite(path, backup); },
         false, "has changed since"},
        {"removed and a backup put in its place",
         [&](const std::string& path) {
             fs::remove(test_files::PathFromUtf8(path));
             Overwrite(path, backup);
         },
         false, nullptr},
        {"a byte in a range edited since",
         [&](const std::string& path) {
             Bytes now = old;
             while (now[middle + 1] == old[middle + 1] || now[middle + 1] == want[middle + 1]) {
                 ++now[middle + 1]; // neither what it held nor what the save wrote
             }
             SaveJournalTest::Overwrite(path, now);
         },
         false, "has changed since"},
        {"made longer",
         [&](const std::string& path) {
             Bytes now = old;
             now.push_back(0);
             SaveJournalTest::Overwrite(path, now);
         },
         false, "length has changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Put("rom.sfc", old);
        const Bytes journal = JournalOf(path, want);
        const Bytes expected = [&] {
            c.meanwhile(path);
            Bytes now = Get(path);
            if (c.completes) {
                for (std::size_t at : {std::size_t{10}, middle, old.size() - 3}) {
                    std::copy_n(want.begin() + static_cast<long>(at), 2,
                                now.begin() + static_cast<long>(at));
                }
            }
            return now;
        }();
        PutJournal(path, journal);
        std::string message;
        EXPECT_EQ(RecoverInterruptedSave(path, &message),
                  c.completes ? JournalRecovery::Completed : JournalRecovery::Discarded)
            << message;
        if (c.says != nullptr) {
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_NE(message.find(SaveJournalPath(path)), std::string::npos) << message;
        }
        EXPECT_EQ(Get(path), expected);
        EXPECT_FALSE(HasJournal(path));
    }
}

// A file that grows reaches its new length after the journal is written, and a file system
// without fallocate gets there a block at a time (glibc writes a zero byte into each): a crash
// may leave any length between the old and the new one, with zeros or the new bytes past the
// old end. The journal finishes the save from each. A growth that fails part way takes the
// file back to its old length.
TEST_F(SaveJournalTest, GrowthIsFinishedFromAnyLengthItReached) {
    const Bytes old = test_files::RandomBytes(1000, 51);
    Bytes want = Edited(old);
    const Bytes more = test_files::RandomBytes(200000, 52);
    want.insert(want.end(), more.begin(), more.end());
    const std::string path = Put("rom.sfc", old);
    const Bytes journal = JournalOf(path, want);
    const std::size_t block = 4096;
    for (std::size_t reached : {old.size(), old.size() + 1, std::size_t{8192}, want.size() / 2,
                                want.size() - 1, want.size()}) {
        for (bool someNew : {false, true}) {
            SCOPED_TRACE(std::to_string(reached) + (someNew ? ", some new bytes written" : ""));
            Overwrite(path, old);
            {
                std::fstream grow(test_files::PathFromUtf8(path),
                                  std::ios::binary | std::ios::in | std::ios::out);
                // As glibc does it: a zero byte at the end of each block, from the old end on.
                for (std::size_t at = old.size() + (reached - old.size() - 1) % block;
                     reached > old.size() && at < reached; at += block) {
                    grow.seekp(static_cast<std::streamoff>(at));
                    grow.put('\0');
                }
                if (someNew && reached > old.size() + 10) {
                    grow.seekp(static_cast<std::streamoff>(old.size()));
                    grow.write(reinterpret_cast<const char*>(want.data() + old.size()), 10);
                }
            }
            ASSERT_EQ(fs::file_size(test_files::PathFromUtf8(path)), reached);
            PutJournal(path, journal);
            std::string message;
            EXPECT_EQ(RecoverInterruptedSave(path, &message), JournalRecovery::Completed)
                << message;
            EXPECT_EQ(Get(path), want);
            EXPECT_FALSE(HasJournal(path));
        }
    }

    // Past the new length, or with other bytes past the old end: not this save's doing.
    for (bool longer : {true, false}) {
        SCOPED_TRACE(longer ? "longer than the save makes it" : "other bytes past the old end");
        Bytes other = old;
        other.resize(longer ? want.size() + 1 : old.size() + 100, 0x33);
        Overwrite(path, other);
        PutJournal(path, journal);
        EXPECT_EQ(RecoverInterruptedSave(path), JournalRecovery::Discarded);
        EXPECT_EQ(Get(path), other);
    }

    // The growth fails part way (the disk fills up while glibc writes its bytes), where the
    // file can be changed from outside while it is saved.
    Overwrite(path, old);
    SetSaveStepHook([&](SaveStep s, std::size_t) {
        if (s != SaveStep::FileGrown) {
            return 0;
        }
        if (!EditorHoldsFilesAlone()) {
            fs::resize_file(test_files::PathFromUtf8(path), want.size() / 2);
        }
        return ENOSPC;
    });
    std::string error;
    EXPECT_FALSE(WriteFileInPlace(path, want.data(), want.size(), error));
    SetSaveStepHook(nullptr);
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(Get(path), old);
    EXPECT_FALSE(HasJournal(path));
}

// A save that makes the file shorter and then fails, even at its last step, puts back the file
// whole: the bytes past the new end too, not zeros.
TEST_F(SaveJournalTest, AFailedSaveThatShortensTheFileKeepsItsTail) {
    const struct {
        const char* name;
        Bytes old;
        Bytes to;
    } cases[] = {
        {"one byte to none", {0x07}, {}},
        {"65,279 bytes to 3,695", test_files::RandomBytes(65279, 61),
         Edited(test_files::RandomBytes(3695, 61))},
    };
    for (const auto& c : cases) {
        for (SaveStep step : {SaveStep::RangeWritten, SaveStep::FileFlushed}) {
            if (step == SaveStep::RangeWritten && c.to.empty()) {
                continue; // nothing to write but the cut
            }
            SCOPED_TRACE(std::string(c.name) +
                         (step == SaveStep::FileFlushed ? ", last step" : ", a range"));
            const std::string path = Put("rom.sfc", c.old);
            SetSaveStepHook([&](SaveStep s, std::size_t) { return s == step ? EIO : 0; });
            std::string error;
            EXPECT_FALSE(WriteFileInPlace(path, c.to.data(), c.to.size(), error));
            SetSaveStepHook(nullptr);
            EXPECT_EQ(error, "Input/output error");
            EXPECT_EQ(Get(path), c.old);
            EXPECT_FALSE(HasJournal(path));
            EXPECT_EQ(RecoverInterruptedSave(path), JournalRecovery::None);
        }
    }
}

// FNV-1a over the bytes, as the journal's checksum.
std::uint64_t Fnv1a(const Bytes& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) {
        h = (h ^ b) * 0x100000001B3ull;
    }
    return h;
}

void Append64(Bytes& out, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
}

// A journal whose header says what a test wants, with a right checksum: the one range given
// (its new bytes and its old ones below the old size) for the file at path.
Bytes CraftedJournal(const std::string& path, std::uint64_t oldSize, std::uint64_t newSize,
                     std::uint64_t count, std::uint64_t offset, const Bytes& bytes) {
    sysio::Info info;
    EXPECT_TRUE(sysio::Stat(path, info));
    Bytes j = {'T', 'I', 'N', 'T', 'A', 'R', 'A', ' ', 'J', 'O', 'U', 'R', 'N', 'A', 'L', '2'};
    for (std::uint64_t v : {info.device, info.fileId, oldSize, newSize, count}) {
        Append64(j, v);
    }
    Append64(j, offset);
    Append64(j, bytes.size());
    j.insert(j.end(), bytes.begin(), bytes.end());
    if (offset < oldSize) {
        const Bytes before = test_files::CTempDir::Get(path);
        j.insert(j.end(), before.begin() + static_cast<long>(offset),
                 before.begin() + static_cast<long>(std::min<std::uint64_t>(offset + bytes.size(),
                                                                            before.size())));
    }
    Append64(j, Fnv1a(j));
    return j;
}

// Sizes no ROM image here can have, counts and ranges the file cannot hold, and a journal far
// larger than its header allows: each is refused before a byte of the file changes, without
// reading the journal whole.
TEST_F(SaveJournalTest, AJournalIsBoundedByWhatTheFileCanHold) {
    const Bytes old = test_files::RandomBytes(1000, 71);
    const std::string path = Put("rom.sfc", old);
    const Bytes two = {0xAB, 0xCD};
    // The crafting itself is right: this one is taken.
    PutJournal(path, CraftedJournal(path, 1000, 1000, 1, 10, two));
    ASSERT_EQ(RecoverInterruptedSave(path), JournalRecovery::Completed);
    Bytes done = old;
    done[10] = 0xAB;
    done[11] = 0xCD;
    ASSERT_EQ(Get(path), done);

    const std::uint64_t fiveGiB = std::uint64_t{5} << 30;
    const struct {
        const char* name;
        std::uint64_t newSize, count, offset;
        std::uint64_t padTo; // the journal's length, as a sparse file, when not 0
    } cases[] = {
        {"a new size of 5 GiB", fiveGiB, 1, fiveGiB - 2, 0},
        {"a new size of 2^62", std::uint64_t{1} << 62, 1, 10, 0},
        {"one past the largest image", kMaxRomLength + 1, 1, 10, 0},
        {"more ranges than bytes", 1000, 1001, 10, 0},
        {"a range past the new size", 1000, 1, 999, 0},
        {"the largest image, its growth not in the journal", kMaxRomLength, 1, 10, 0},
        {"growth only partly in the journal", 1010, 1, 1000, 0},
        {"growth not from the old end", 1012, 1, 1010, 0},
        {"a range across the old end", 1001, 1, 999, 0},
        {"5 GiB of journal for a file of 1,000 bytes", 1000, 1, 10, fiveGiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Overwrite(path, done);
        Bytes journal = CraftedJournal(path, 1000, c.newSize, c.count, c.offset, two);
        PutJournal(path, journal);
        if (c.padTo != 0) {
            fs::resize_file(test_files::PathFromUtf8(SaveJournalPath(path)), c.padTo);
        }
        std::string message;
        EXPECT_EQ(RecoverInterruptedSave(path, &message), JournalRecovery::Discarded) << message;
        EXPECT_NE(message.find("incomplete or damaged"), std::string::npos) << message;
        EXPECT_EQ(Get(path), done);
        EXPECT_FALSE(HasJournal(path));
    }
}

// A journal of this user's beside a file that cannot be written now (a read-only mount, the
// immutable mark) waits, and whoever reads the file meanwhile is told that it may be half-saved.
TEST_F(SaveJournalTest, AJournalBesideAFileThatCannotBeWrittenWaitsAndIsTold) {
    const Bytes old = test_files::RandomBytes(1000, 72);
    const std::string path = Put("rom.sfc", old);
    PutJournal(path, CraftedJournal(path, 1000, 1000, 1, 10, {0xAB, 0xCD}));
    if (!SetImmutable(path, true)) {
        GTEST_SKIP() << "no immutable mark here";
    }
    std::string message;
    const JournalRecovery found = RecoverInterruptedSave(path, &message);
    SetImmutable(path, false);
    EXPECT_EQ(found, JournalRecovery::Ignored);
    EXPECT_NE(message.find(SaveJournalPath(path)), std::string::npos) << message;
    EXPECT_NE(message.find("cannot be written now"), std::string::npos) << message;
    EXPECT_EQ(Get(path), old);
    ASSERT_TRUE(HasJournal(path));
    // Once the file can be written, the save is finished.
    EXPECT_EQ(RecoverInterruptedSave(path), JournalRecovery::Completed);
    Bytes done = old;
    done[10] = 0xAB;
    done[11] = 0xCD;
    EXPECT_EQ(Get(path), done);
}

// Another program puts a link at the journal's name again and again while the file is saved:
// every save goes through, with or without a journal, and says which name it is about.
TEST_F(SaveJournalTest, ALinkPlantedAgainAndAgainFailsNoSave) {
    const Bytes old = test_files::RandomBytes(8192, 81);
    const std::string path = Put("rom.sfc", old);
    const fs::path name = test_files::PathFromUtf8(SaveJournalPath(path));
    {
        std::error_code ec;
        fs::create_symlink(m_temp.Dir() / "target", name, ec);
        if (ec) {
            GTEST_SKIP() << "no symbolic links here";
        }
        fs::remove(name);
    }
    std::atomic<bool> stop{false};
    std::thread planter([&] {
        while (!stop) {
            std::error_code ec;
            fs::create_symlink(m_temp.Dir() / "target", name, ec);
            if (fs::is_symlink(fs::symlink_status(name, ec))) {
                fs::remove(name, ec);
            }
        }
    });
    Bytes now = old;
    int saidSo = 0;
    for (int round = 0; round < 200; ++round) {
        now[static_cast<std::size_t>(round) * 37 % now.size()] ^= 0x5A;
        RomImage image;
        if (!image.Load(path)) {
            ADD_FAILURE() << "round " << round << ": the file did not open";
            break;
        }
        Edit(image, now);
        const SaveResult r = image.SaveInPlace();
        if (!r.Ok()) {
            ADD_FAILURE() << "round " << round << ": " << r.reason;
            break;
        }
        if (!r.note.empty()) {
            ++saidSo;
            EXPECT_NE(r.note.find(SaveJournalPath(path)), std::string::npos) << r.note;
        }
    }
    stop = true;
    planter.join();
    EXPECT_EQ(Get(path), now);
    RecordProperty("saved without a journal", saidSo);
}

} // namespace
