#include "core/colour_search.h"
#include "core/rom_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return b;
}

Bytes Held(const RomImage& image) {
    return image.HasBytes() ? Bytes(image.Data(), image.Data() + image.Length()) : Bytes{};
}

// Ends the test program if an open hangs (on a FIFO without a writer or a reader),
// rather than letting the test wait for ever.
class CHangGuard {
public:
    explicit CHangGuard(unsigned seconds = 20) { ::alarm(seconds); }
    ~CHangGuard() { ::alarm(0); }
    CHangGuard(const CHangGuard&) = delete;
    CHangGuard& operator=(const CHangGuard&) = delete;
};

void MakeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

void SetMode(const std::string& path, fs::perms mode) {
    fs::permissions(path, mode, fs::perm_options::replace);
}

// Mends a save broken by taking the file away: a regular file of 8 KiB is there again.
std::function<void()> PutBackAFile(const std::string& path) {
    return [path] {
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
    };
}

const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
const fs::perms kReadWrite = kReadOnly | fs::perms::owner_write;

class RomImageTest : public testing::Test {
public:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tintara-rom-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        for (int fd : m_fds) {
            ::close(fd);
        }
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = PathOf(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << path;
        return path;
    }

    static Bytes Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // Holds an exclusive lock on the file through another open file description, as a
    // second copy of the editor would; root is refused like anyone else.
    void LockElsewhere(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        m_fds.push_back(fd);
    }
    void UnlockAll() {
        for (int fd : m_fds) {
            ::close(fd);
        }
        m_fds.clear();
    }

    fs::path m_dir;
    std::vector<int> m_fds;
};

TEST_F(RomImageTest, LoadHoldsTheWholeFile) {
    for (std::size_t n : {0u, 1u, 4u, 70001u}) {
        SCOPED_TRACE(n);
        const Bytes bytes = Pattern(n);
        const std::string path = Write("rom" + std::to_string(n) + ".sfc", bytes);
        RomImage image;
        ASSERT_TRUE(image.Load(path));
        EXPECT_TRUE(image.IsLoaded());
        // Even an empty file counts as held bytes, so that the editor can see and refuse it.
        EXPECT_TRUE(image.HasBytes());
        EXPECT_EQ(image.Length(), n);
        EXPECT_EQ(image.Path(), path);
        EXPECT_EQ(Held(image), bytes);
        EXPECT_EQ(FindMatches(image, SearchQuery{}).size(),
                  FindMatches(bytes.data(), static_cast<std::uint32_t>(n), SearchQuery{}).size());
    }
}

// The editor opens what the link points at, and a save writes through it.
TEST_F(RomImageTest, SymlinkToARegularFileLoadsAndSavesThroughTheLink) {
    const std::string target = Write("target.sfc", Pattern(64));
    const std::string link = PathOf("link.sfc");
    fs::create_symlink(target, link);
    RomImage image;
    ASSERT_TRUE(image.Load(link));
    EXPECT_EQ(image.Path(), link);
    EXPECT_EQ(Held(image), Pattern(64));
    image.WriteWord(10, 0xABCD);
    ASSERT_TRUE(image.Save());
    EXPECT_TRUE(fs::is_symlink(link)) << "written through, not replaced";
    EXPECT_EQ(Read(target), Held(image));
}

// Each failing load follows a good one: the earlier image is gone, the path stays.
TEST_F(RomImageTest, FailedLoadHoldsNothingAndKeepsTheEarlierPath) {
    struct Case {
        const char* name;
        std::function<std::string(RomImageTest&)> make;
    };
    const Case cases[] = {
        {"missing file", [](RomImageTest& t) { return t.PathOf("missing.sfc"); }},
        {"directory",
         [](RomImageTest& t) {
             fs::create_directory(t.PathOf("dir.sfc"));
             return t.PathOf("dir.sfc");
         }},
        {"locked by another editor",
         [](RomImageTest& t) {
             const std::string path = t.Write("locked.sfc", Pattern(16));
             t.LockElsewhere(path);
             return path;
         }},
        {"FIFO",
         [](RomImageTest& t) {
             MakeFifo(t.PathOf("pipe.sfc"));
             return t.PathOf("pipe.sfc");
         }},
        {"symlink to a FIFO",
         [](RomImageTest& t) {
             MakeFifo(t.PathOf("pipe"));
             fs::create_symlink(t.PathOf("pipe"), t.PathOf("pipe-link.sfc"));
             return t.PathOf("pipe-link.sfc");
         }},
        {"/dev/null", [](RomImageTest&) { return std::string("/dev/null"); }},
        {"/dev/zero", [](RomImageTest&) { return std::string("/dev/zero"); }},
        // Writable, so that only its being a kernel file can refuse it.
        {"/proc file", [](RomImageTest&) { return std::string("/proc/self/oom_score_adj"); }},
        {"no write permission bit (mode 0444), even for root",
         [](RomImageTest& t) {
             const std::string path = t.Write("ro.sfc", Pattern(16));
             SetMode(path, kReadOnly);
             return path;
         }},
        {"too large for a 32-bit length",
         [](RomImageTest& t) {
             // Sparse, so it costs no disk space.
             const std::string path = t.Write("huge.sfc", {});
             fs::resize_file(path, std::uintmax_t{1} << 32);
             return path;
         }},
    };
    const CHangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string good = Write("good.sfc", Pattern(32));
        RomImage image;
        ASSERT_TRUE(image.Load(good));
        const std::string bad = c.make(*this);
        EXPECT_FALSE(image.Load(bad));
        EXPECT_FALSE(image.HasBytes());
        EXPECT_EQ(image.Length(), 0u);
        EXPECT_FALSE(image.IsLoaded());
        EXPECT_EQ(image.Path(), good);
        // Nothing is held, so nothing can be written over the earlier file.
        EXPECT_FALSE(image.Save());
        EXPECT_EQ(Read(good), Pattern(32));
        if (std::string(c.name) == "missing file") {
            EXPECT_FALSE(fs::exists(bad)) << "a load must never create the file";
        }
        UnlockAll();
    }
}

// Marks a file immutable, which refuses opening it for writing even to root, and clears the
// mark again so that the file can be removed.
class CImmutable {
public:
    explicit CImmutable(const std::string& path) : m_path(path) { m_ok = Set(true); }
    ~CImmutable() {
        if (m_ok) {
            Set(false);
        }
    }
    bool Ok() const { return m_ok; }

private:
    bool Set(bool on) const {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    std::string m_path;
    bool m_ok = false;
};

// The editor must be able to save what it opens, so a file it may only read is refused.
TEST_F(RomImageTest, ReadOnlyFileIsRefused) {
    const std::string path = Write("ro.sfc", Pattern(8));
    std::unique_ptr<CImmutable> immutable;
    if (::geteuid() == 0) {
        // Root opens a file without write permission for writing anyway.
        immutable = std::make_unique<CImmutable>(path);
        if (!immutable->Ok()) {
            GTEST_SKIP() << "running as root where files cannot be made immutable";
        }
    } else {
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    RomImage image;
    EXPECT_FALSE(image.Load(path));
    EXPECT_FALSE(image.HasBytes());
    EXPECT_FALSE(image.IsLoaded());
}

// A kernel attribute file claims a page of bytes and delivers a short line: a read that ends
// before the reported length must fail the load.
TEST_F(RomImageTest, ShortReadFailsTheLoad) {
    for (const char* path : {"/sys/kernel/mm/transparent_hugepage/enabled",
                             "/sys/kernel/mm/transparent_hugepage/defrag"}) {
        const int fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        char buf[8192];
        const bool shortFile =
            ::fstat(fd, &st) == 0 && ::pread(fd, buf, sizeof buf, 0) < st.st_size;
        ::close(fd);
        if (!shortFile) {
            continue;
        }
        const std::string good = Write("good.sfc", Pattern(8));
        RomImage image;
        ASSERT_TRUE(image.Load(good));
        EXPECT_FALSE(image.Load(path));
        EXPECT_FALSE(image.HasBytes());
        EXPECT_FALSE(image.IsLoaded());
        EXPECT_EQ(image.Path(), good);
        return;
    }
    GTEST_SKIP() << "no file here reports more bytes than it delivers";
}

TEST_F(RomImageTest, WordsAtEveryValidAddressOfAFourByteImage) {
    const Bytes bytes = {0x11, 0x22, 0x33, 0x44};
    struct Case {
        std::uint32_t address;
        std::uint16_t read;
        Bytes afterWrite; // of 0xBEEF
    };
    const Case cases[] = {
        {0, 0x2211, {0xEF, 0xBE, 0x33, 0x44}},
        {1, 0x3322, {0x11, 0xEF, 0xBE, 0x44}},
        {2, 0x4433, {0x11, 0x22, 0xEF, 0xBE}},
    };
    const std::string path = Write("four.sfc", bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        RomImage image;
        ASSERT_TRUE(image.Load(path));
        EXPECT_EQ(image.ReadWord(c.address), c.read);
        image.WriteWord(c.address, 0xBEEF);
        EXPECT_EQ(image.ReadWord(c.address), 0xBEEF);
        EXPECT_EQ(Held(image), c.afterWrite);
        EXPECT_EQ(Read(path), bytes) << "a word write must not reach the file";
    }
}

// A patch's undo step keeps the other image: the two change places whole, lengths too,
// and the image stays the file's.
TEST_F(RomImageTest, ExchangedBytesChangePlacesWithTheirLengths) {
    const std::string path = Write("exchange.sfc", Pattern(16));
    RomImage image;
    ASSERT_TRUE(image.Load(path));
    auto other = std::make_unique<std::uint8_t[]>(3);
    std::fill_n(other.get(), 3, std::uint8_t{0x5A});
    const std::uint8_t* const otherBytes = other.get();
    std::uint32_t length = 3;
    image.ExchangeBytes(other, length);
    EXPECT_EQ(Held(image), Bytes(3, 0x5A));
    EXPECT_EQ(image.Data(), otherBytes) << "no copy";
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(Bytes(other.get(), other.get() + length), Pattern(16));
    EXPECT_EQ(image.Path(), path);
    EXPECT_TRUE(image.IsLoaded());
}

TEST_F(RomImageTest, SaveRewritesTheWholeFileInPlace) {
    const Bytes bytes = Pattern(5000);
    const std::string path = Write("rom.sfc", bytes);
    RomImage image;
    ASSERT_TRUE(image.Load(path));
    image.WriteWord(4997, 0x1234);
    Bytes expected = bytes;
    expected[4997] = 0x34;
    expected[4998] = 0x12;
    // Whatever the file holds now is replaced, every byte.
    Write("rom.sfc", Bytes(5000, 0xAA));
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(image.Save());
    EXPECT_TRUE(image.IsLoaded());
    EXPECT_EQ(Read(path), expected);
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written over, not replaced";
    EXPECT_EQ(Held(image), expected);
}

TEST_F(RomImageTest, SaveFitsAFileThatChangedSizeSinceTheLoad) {
    struct Case {
        const char* name;
        std::size_t nowOnDisk;
    };
    const Case cases[] = {{"grew", 100}, {"shrank", 40}, {"emptied", 0}};
    const Bytes loaded = Pattern(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("rom.sfc", loaded);
        RomImage image;
        ASSERT_TRUE(image.Load(path));
        image.WriteWord(0, 0xCAFE);
        const Bytes held = Held(image);
        const Bytes disk(c.nowOnDisk, 0x5A);
        Write("rom.sfc", disk);
        ASSERT_TRUE(image.Save());
        // The image's bytes, up to the file's current length; a longer file keeps its tail.
        Bytes expected = disk;
        std::copy_n(held.begin(), std::min(held.size(), disk.size()), expected.begin());
        EXPECT_EQ(Read(path), expected);
        EXPECT_EQ(Held(image), held);
    }
}

// A file size limit below the image makes the write itself come up short, for root too.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool Ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

TEST_F(RomImageTest, FailedSaveKeepsBytesAndPathAndALaterSaveLeavesTheFlagClear) {
    struct Case {
        const char* name;
        // Breaks the next save; returns what mends it.
        std::function<std::function<void()>(RomImageTest&, const std::string&)> breakSave;
    };
    const Case cases[] = {
        {"file deleted",
         [](RomImageTest&, const std::string& path) -> std::function<void()> {
             fs::remove(path);
             return PutBackAFile(path);
         }},
        {"file locked by another editor",
         [](RomImageTest& t, const std::string& path) -> std::function<void()> {
             t.LockElsewhere(path);
             return [&t] { t.UnlockAll(); };
         }},
        {"file replaced by a FIFO",
         [](RomImageTest&, const std::string& path) -> std::function<void()> {
             fs::remove(path);
             MakeFifo(path);
             return PutBackAFile(path);
         }},
        {"no write permission bit left (mode 0444), even for root",
         [](RomImageTest&, const std::string& path) -> std::function<void()> {
             SetMode(path, kReadOnly);
             return [path] { SetMode(path, kReadWrite); };
         }},
        {"write cut short",
         [](RomImageTest&, const std::string&) -> std::function<void()> {
             auto limit = std::make_shared<CFileSizeLimit>(4096);
             EXPECT_TRUE(limit->Ok());
             return [limit]() mutable { limit.reset(); };
         }},
    };
    const CHangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("rom.sfc", Pattern(8192));
        RomImage image;
        ASSERT_TRUE(image.Load(path));
        image.WriteWord(8190, 0x7FFF);
        const Bytes held = Held(image);

        const auto mend = c.breakSave(*this, path);
        EXPECT_FALSE(image.Save());
        EXPECT_FALSE(image.IsLoaded());
        EXPECT_EQ(Held(image), held);
        EXPECT_EQ(image.Path(), path);
        if (std::string(c.name) == "file deleted") {
            EXPECT_FALSE(fs::exists(path)) << "a save must never create the file";
        }

        mend();
        EXPECT_TRUE(image.Save());
        EXPECT_FALSE(image.IsLoaded()) << "only a load sets the flag again";
        EXPECT_EQ(Read(path), held);
    }
}

TEST_F(RomImageTest, ReleaseAndSavesWithoutBytes) {
    const std::string path = Write("rom.sfc", {0x01});
    RomImage fresh;
    EXPECT_FALSE(fresh.Save()) << "no load, no path";

    RomImage image;
    ASSERT_TRUE(image.Load(path));
    image.Release();
    EXPECT_FALSE(image.HasBytes());
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.Length(), 0u);
    EXPECT_EQ(image.Path(), path);
    EXPECT_FALSE(image.Save());
    EXPECT_EQ(Read(path), Bytes{0x01});
}

} // namespace
