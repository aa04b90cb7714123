#include "core/file_io.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using test_files::Bytes;
namespace fs = std::filesystem;

class FileIoTest : public testing::Test {
public:
    void SetUp() override { m_oldMask = ::umask(022); }
    void TearDown() override { ::umask(m_oldMask); }

    std::string PathOf(const std::string& name) const { return m_temp.PathOf(name); }
    std::string Put(const std::string& name, const Bytes& bytes) { return m_temp.Put(name, bytes); }
    static Bytes Get(const std::string& path) { return test_files::CTempDir::Get(path); }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_temp.Dir())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }

    bool Write(const std::string& path, const Bytes& bytes, std::string& error) {
        return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
    }

protected:
    test_files::CTempDir m_temp;
    mode_t m_oldMask = 0;
};

// Holds the file at path open and locked, as a writer at work on it does; nothing for an
// empty path.
class CUniqueFdHolder {
public:
    explicit CUniqueFdHolder(const std::string& path) {
        if (!path.empty()) {
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_GE(m_fd, 0) << path;
            EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0) << path;
        }
    }
    CUniqueFdHolder(const CUniqueFdHolder&) = delete;
    CUniqueFdHolder& operator=(const CUniqueFdHolder&) = delete;
    ~CUniqueFdHolder() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

private:
    int m_fd = -1;
};

const Bytes kOld = {1, 2, 3};
const Bytes kNew = {9, 8, 7, 6, 5};

TEST_F(FileIoTest, WritesANewFileWithTheUsualMode) {
    std::string error;
    ASSERT_TRUE(Write(PathOf("out.ips"), kNew, error)) << error;
    EXPECT_EQ(Get(PathOf("out.ips")), kNew);
    EXPECT_EQ(ModeOf(PathOf("out.ips")), 0644u);
    EXPECT_EQ(Names(), (std::set<std::string>{"out.ips"}));
}

TEST_F(FileIoTest, ReplacesAFileKeepingItsMode) {
    const std::string path = Put("rom.sfc", kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(Write(path, kNew, error)) << error;
    EXPECT_EQ(Get(path), kNew);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Names(), (std::set<std::string>{"rom.sfc"}));
}

TEST_F(FileIoTest, WritesThroughASymbolicLink) {
    const std::string target = Put("real.sfc", kOld);
    fs::create_symlink(target, PathOf("link.sfc"));
    std::string error;
    ASSERT_TRUE(Write(PathOf("link.sfc"), kNew, error)) << error;
    EXPECT_TRUE(fs::is_symlink(PathOf("link.sfc")));
    EXPECT_EQ(Get(target), kNew);
    EXPECT_EQ(Names(), (std::set<std::string>{"real.sfc", "link.sfc"}));
}

TEST_F(FileIoTest, RefusedTargetsAreLeftAlone) {
    fs::create_directory(PathOf("folder"));
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0644), 0);
    fs::create_symlink(PathOf("nowhere"), PathOf("dangling"));
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"a folder", PathOf("folder"), "it is a folder"},
        {"a pipe", PathOf("fifo"), "it is not a regular file"},
        {"a missing folder", PathOf("missing/out.ips"), "No such file or directory"},
        {"a link to nothing", PathOf("dangling"), "symbolic link"},
    };
    const auto before = Names();
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Write(c.path, kNew, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(Names(), before) << c.what;
    }
    EXPECT_TRUE(fs::is_directory(PathOf("folder")));
    EXPECT_TRUE(fs::is_fifo(PathOf("fifo")));
}

// A file this user may not write is not replaced behind its back, through a link or not: one
// with no write permission at all (read-only for root too), and another user's file in a
// folder anyone may write to. The message says so; nothing changes.
TEST_F(FileIoTest, WhatTheUserMayNotWriteIsNotReplaced) {
    const std::string readOnly = Put("read-only.ips", kOld);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    fs::create_symlink(readOnly, PathOf("link.ips"));
    const auto names = Names();
    for (const std::string& path : {readOnly, PathOf("link.ips")}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(Write(path, kNew, error));
        EXPECT_EQ(error, "it is read-only");
        EXPECT_EQ(Get(readOnly), kOld);
        EXPECT_EQ(ModeOf(readOnly), 0444u);
        EXPECT_EQ(Names(), names);
    }

    // Another user, run as a child that takes that user's id (only root can).
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    const std::string theirs = Put("theirs.ips", kOld);
    ASSERT_EQ(::chmod(m_temp.Dir().c_str(), 0777), 0);
    const std::optional<int> status = RunInChild([&] {
        if (::setgid(4321) != 0 || ::setuid(4321) != 0) {
            return 2;
        }
        std::string error;
        if (Write(theirs, kNew, error)) {
            return 3;
        }
        return error == "it is read-only" ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Get(theirs), kOld);
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// In a folder where anyone may add files and only owners remove them (sticky, writable by
// all), a symbolic link is followed only when it is this user's or the folder owner's, as the
// kernel's protected_symlinks rule has it; elsewhere, and for the user's own links, the file
// it leads to is replaced as usual.
TEST_F(FileIoTest, ALinkSomeoneElsePlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "links of other users need root to make";
    }
    const std::string shared = PathOf("shared");
    const std::string open = PathOf("open");
    fs::create_directory(shared);
    fs::create_directory(open);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const struct {
        const char* name;
        std::string folder;
        uid_t linkOwner;
        uid_t folderOwner;
        bool follows;
    } cases[] = {
        {"another user's link in a shared folder", shared, 4321, 0, false},
        {"the user's own link there", shared, 0, 0, true},
        {"the folder owner's link", shared, 4321, 4321, true},
        {"another user's link in a folder that is not sticky", open, 4321, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string victim = Put("private.txt", kOld);
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        const std::string link = c.folder + "/out.ips";
        fs::remove(link);
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(c.folder.c_str(), c.folderOwner, c.folderOwner), 0);
        std::string error;
        EXPECT_EQ(Write(link, kNew, error), c.follows) << error;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Get(victim), c.follows ? kNew : kOld);
        if (!c.follows) {
            EXPECT_NE(error.find("symbolic link that belongs to another user"), std::string::npos)
                << error;
        }
    }
}

// A run killed after it linked its new file in and before it renamed it over the old one
// leaves it under a name the next run for the same file recognises and removes. One still held
// by a writer at work, or another user's, is left alone, and the write goes on beside it.
TEST_F(FileIoTest, ANewFileLeftBehindByAKilledRunIsRemovedByTheNext) {
    const std::string path = PathOf("out.bin");
    const std::string leftover = PathOf(".out.bin.tintara-new");
    const Bytes whole = test_files::RandomBytes(100000, 9);
    const struct {
        const char* name;
        bool held;
        bool theirs;
        bool removed;
    } cases[] = {
        {"left by a killed run", false, false, true},
        {"held by a run at work", true, false, false},
        {"another user's", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.theirs && ::geteuid() != 0) {
            continue; // only root can give a file away
        }
        Put("out.bin", kOld);
        Put(".out.bin.tintara-new", whole);
        ASSERT_EQ(::chmod(leftover.c_str(), 0600), 0);
        if (c.theirs) {
            ASSERT_EQ(::chown(leftover.c_str(), 4321, 4321), 0);
        }
        CUniqueFdHolder holder(c.held ? leftover : std::string());
        std::string error;
        ASSERT_TRUE(Write(path, kNew, error)) << error;
        EXPECT_EQ(Get(path), kNew);
        EXPECT_EQ(fs::exists(leftover), !c.removed);
        const std::set<std::string> expected =
            c.removed ? std::set<std::string>{"out.bin"}
                      : std::set<std::string>{"out.bin", ".out.bin.tintara-new"};
        EXPECT_EQ(Names(), expected);
        fs::remove(leftover);
    }
}

// A write that fails half way leaves the old file whole and no temporary file behind.
TEST_F(FileIoTest, FailedWriteKeepsTheOldFile) {
    const std::string path = Put("rom.sfc", kOld);
    const Bytes big(100000, 0x5A);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::string error;
    const bool written = Write(path, big, error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Get(path), kOld);
    EXPECT_EQ(Names(), (std::set<std::string>{"rom.sfc"}));
}

// A POSIX access ACL as the kernel stores it in system.posix_acl_access: a version, then
// (tag, permissions, id) entries in tag order.
std::string AccessAcl(std::uint32_t user) {
    std::string acl;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            acl += static_cast<char>((v >> (8 * k)) & 0xFF);
        }
    };
    put(2, 4);
    const std::uint32_t none = 0xFFFFFFFF;
    const std::uint32_t entries[][3] = {
        {0x01, 7, none}, {0x02, 4, user}, {0x04, 5, none}, {0x10, 5, none}, {0x20, 4, none}};
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return acl;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

// Replacing a file keeps what belongs to it: owner and group, every mode bit, its extended
// attributes and its ACL; an ACL the folder would hand a new file is not added.
TEST_F(FileIoTest, ReplacingKeepsOwnerModeAndAttributes) {
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 8765 : ::getegid();
    const std::string acl = AccessAcl(1234);
    struct Case {
        const char* name;
        bool withAcl;
        bool folderDefaultAcl;
    } cases[] = {{"with an ACL", true, false}, {"folder hands out an ACL", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Put("out.ips", kOld);
        ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(path.c_str(), 07754), 0);
        if (::setxattr(path.c_str(), "user.tintara", "kept", 4, 0) != 0) {
            GTEST_SKIP() << "no extended attributes here";
        }
        if (c.withAcl) {
            ASSERT_EQ(
                ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
        }
        const std::string folder = m_temp.Dir().string();
        if (c.folderDefaultAcl) {
            ASSERT_EQ(
                ::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0),
                0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_EQ(before.st_mode & 07777, 07754u);

        std::string error;
        ASSERT_TRUE(Write(path, kNew, error)) << error;
        EXPECT_EQ(Get(path), kNew);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, owner);
        EXPECT_EQ(after.st_gid, group);
        EXPECT_EQ(after.st_mode & 07777, 07754u);
        EXPECT_EQ(Attribute(path, "user.tintara"), "kept");
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), c.withAcl ? acl : "(none)");
        EXPECT_EQ(Names(), (std::set<std::string>{"out.ips"}));
        ::removexattr(folder.c_str(), "system.posix_acl_default");
        fs::remove(path);
    }
}

// A file with other names, or in a folder that takes no new file, is written over itself:
// every name sees the new bytes, length included.
TEST_F(FileIoTest, LinkedFilesAndClosedFoldersAreWrittenInPlace) {
    const Bytes longOld(5000, 0x11);
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "folder closed" : "second hard link");
        const std::string path = Put(closed ? "closed.ips" : "linked.ips", longOld);
        if (!closed) {
            fs::create_hard_link(path, PathOf("other-name.ips"));
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const auto names = Names();
        std::string error;
        {
            std::optional<CClosedFolder> folder;
            if (closed) {
                folder.emplace(m_temp.Dir().string());
                if (!folder->Ok()) {
                    GTEST_SKIP() << "no folder here can be closed to new files";
                }
            }
            ASSERT_TRUE(Write(path, kNew, error)) << error;
            if (closed) {
                EXPECT_FALSE(Write(PathOf("new.ips"), kNew, error)) << "nowhere to put it";
            }
        }
        EXPECT_EQ(Get(path), kNew);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        if (!closed) {
            EXPECT_EQ(Get(PathOf("other-name.ips")), kNew);
        }
        EXPECT_EQ(Names(), names) << "no journal or temporary file left";
    }
}

// A run killed while it writes a new file leaves the whole file or none, never a named part;
// one killed while it replaces a file leaves the old file or the new one, and at most a whole
// copy under the name the next run removes.
TEST_F(FileIoTest, AKilledWriteLeavesNoTemporaryFile) {
    const Bytes big = test_files::RandomBytes(std::size_t{16} << 20, 4);
    const std::string path = PathOf("out.bin");
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const bool replacing = round % 2 == 1;
        fs::remove(path);
        if (replacing) {
            Put("out.bin", kOld);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::string error;
            WriteFileAtomically(path, big.data(), big.size(), error);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(1000 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::set<std::string> names = Names();
        if (names.erase(".out.bin.tintara-new") != 0) {
            EXPECT_TRUE(replacing);
            EXPECT_EQ(Get(PathOf(".out.bin.tintara-new")), big);
        }
        EXPECT_TRUE(names.empty() || names == std::set<std::string>{"out.bin"});
        if (!names.empty()) {
            EXPECT_TRUE(Get(path) == big || (replacing && Get(path) == kOld));
        }
        if (replacing) {
            std::string error;
            ASSERT_TRUE(Write(path, kNew, error)) << error;
            EXPECT_EQ(Names(), std::set<std::string>{"out.bin"});
        }
    }
}

TEST_F(FileIoTest, ReadsRegularFilesOnly) {
    const std::string path = Put("rom.sfc", kNew);
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(path, bytes, error)) << error;
    EXPECT_EQ(bytes, kNew);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0); // looking needs no write access
    ASSERT_TRUE(ReadWholeFile(path, bytes, error)) << error;
    EXPECT_EQ(bytes, kNew);
    ASSERT_TRUE(ReadWholeFile(Put("empty", {}), bytes, error)) << error;
    EXPECT_TRUE(bytes.empty());

    fs::create_directory(PathOf("folder"));
    // No writer ever opens it: the read must not wait for one.
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {PathOf("missing"), "No such file or directory"},
        {PathOf("folder"), "it is a folder"},
        {PathOf("fifo"), "it is not a regular file"},
        {"/dev/zero", "it is not a regular file"},
    };
    for (const Case& c : cases) {
        bytes = kOld;
        EXPECT_FALSE(ReadWholeFile(c.path, bytes, error)) << c.path;
        EXPECT_EQ(error, c.message) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
}

} // namespace
