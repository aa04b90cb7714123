#include "core/file_io.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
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
