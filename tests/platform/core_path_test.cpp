// Paths between Qt and the core's file layer: a file Qt names is the file the core opens,
// and the reverse, for names that are not ASCII.
#include "platform/core_path.h"

#include "core/file_io.h"
#include "tests/unicode_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class CorePathTest : public ::testing::TestWithParam<UnicodeName> {
protected:
    // A failed assertion here ends the set-up, and googletest then skips the test body, so a test
    // runs only once its folder exists.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const UnicodeName& n = GetParam();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(Utf8(n.folder)));
        m_folder = QDir(m_dir.path()).filePath(Utf8(n.folder));
    }

    // Googletest makes a new fixture for each test, so every test and parameter gets an empty
    // directory of its own, deleted with its contents when the fixture goes.
    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_P(CorePathTest, TheCoreReadsTheFileQtNames) {
    const QString path = QDir(m_folder).filePath(Utf8(GetParam().stem) + QStringLiteral(".sfc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("\x12\x34\x56", 3), 3);
    // Closing flushes what Qt still buffers; before that the core could find a shorter file than
    // the three bytes written.
    file.close();

    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(CorePath(path), bytes, error)) << error;
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
}

// The listing must equal a one-entry list, so a second visible file left in the folder by the
// write fails the test as well as a changed name.
TEST_P(CorePathTest, QtFindsTheFileTheCoreWrites) {
    const QString path = QDir(m_folder).filePath(Utf8(GetParam().stem) + QStringLiteral(".bps"));
    const std::uint8_t data[] = {0xAB, 0xCD};
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(CorePath(path), data, sizeof data, error)) << error;

    // Listed under its own name, not a look-alike the conversion made up.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files),
              QStringList{Utf8(GetParam().stem) + QStringLiteral(".bps")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xAB\xCD"));
}

TEST_P(CorePathTest, APathComesBackAsItWent) {
    // No file is made here: only the two conversions run, one after the other.
    const QString path = QDir(m_folder).filePath(Utf8(GetParam().stem) + QStringLiteral(".smc"));
    EXPECT_EQ(PathFromCore(CorePath(path)), path);
}

INSTANTIATE_TEST_SUITE_P(Names, CorePathTest, ::testing::ValuesIn(kUnicodeNames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
