// The files installed for the desktop: each passes the validator made for its
// kind, names the program's version, and the icons have their sizes.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const QString kDist = QStringLiteral(TINTARA_DIST_DIR);
const QString kVersion = QStringLiteral(TINTARA_VERSION);
const QString kDesktopEntry = kDist + QStringLiteral("/example.brackwood.Tintara.desktop");
const QString kMetainfo = kDist + QStringLiteral("/example.brackwood.Tintara.metainfo.xml");
const QString kManPage = kDist + QStringLiteral("/tintara.1");

struct ValidatorCase {
    const char* name;
    const char* tool; // scripts/bootstrap installs each one
    QStringList arguments;
};
void PrintTo(const ValidatorCase& c, std::ostream* os) {
    *os << c.name;
}

class ValidatorTest : public ::testing::TestWithParam<ValidatorCase> {};

// Any remark fails: a hint or a warning today is a rejected file in a
// stricter release of the tool.
TEST_P(ValidatorTest, AcceptsWithoutRemarks) {
    const ValidatorCase& c = GetParam();
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(c.tool));
    if (tool.isEmpty()) {
        GTEST_SKIP() << c.tool << " is not installed (scripts/bootstrap installs it)";
    }
    QProcess process;
    process.start(tool, c.arguments);
    ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(30000);
        FAIL() << c.tool << " did not finish";
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // appstreamcli closes with a summary line even when it has nothing to say.
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.contains(QStringLiteral("Validation was successful")))
            << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ValidatorTest,
    ::testing::Values(ValidatorCase{"DesktopEntry", "desktop-file-validate", {kDesktopEntry}},
                      // The reserved top-level domain "example" is not one the tool knows;
                      // its doubt whether the id is reverse-DNS is expected.
                      ValidatorCase{"Metainfo",
                                    "appstreamcli",
                                    {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                     QStringLiteral("--strict"),
                                     QStringLiteral("--override=cid-maybe-not-rdns=pedantic"),
                                     kMetainfo}},
                      // As the manual page viewer formats it, with every warning on.
                      ValidatorCase{"ManPage",
                                    "groff",
                                    {QStringLiteral("-t"), QStringLiteral("-man"),
                                     QStringLiteral("-ww"), QStringLiteral("-z"), kManPage}}),
    [](const auto& info) { return std::string(info.param.name); });

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A new version needs a release entry, or software centres show the old one.
TEST(DistVersionTest, MetainfoListsThisVersionFirst) {
    QXmlStreamReader xml(ReadAll(kMetainfo));
    QString first;
    while (!xml.atEnd() && first.isEmpty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QStringLiteral("release")) {
            first = xml.attributes().value(QStringLiteral("version")).toString();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(first, kVersion);
}

TEST(DistVersionTest, ManPageNamesThisVersion) {
    const QString page = QString::fromUtf8(ReadAll(kManPage));
    const QString header = page.section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(header.startsWith(QStringLiteral(".TH TINTARA 1 "))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("\"tintara ") + kVersion + QLatin1Char('"')))
        << header.toStdString();
}

// Each file goes into the hicolor folder of its size; a theme that finds a
// picture of another size there scales it, blurred.
TEST(DistIconTest, EachSizeIsWhatItsFolderSays) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = kDist + QStringLiteral("/icons/tintara-%1.png").arg(size);
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
    }
}

std::uint32_t Le(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
    }
    return value;
}

// A 32-bit icon bitmap: header, pixels bottom-up, then the mask (which only old programs
// read; it must be set exactly where the picture is clear).
QImage DecodeIconBitmap(const QByteArray& data, int size) {
    if (data.size() < 40 || Le(data, 0, 4) != 40 || Le(data, 4, 4) != std::uint32_t(size) ||
        Le(data, 8, 4) != std::uint32_t(2 * size) || Le(data, 14, 2) != 32) {
        return {};
    }
    const int maskStride = (size + 31) / 32 * 4;
    if (data.size() != 40 + size * size * 4 + maskStride * size) {
        return {};
    }
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = Le(data, 40 + ((size - 1 - y) * size + x) * 4, 4);
            const qsizetype maskAt = 40 + size * size * 4 + (size - 1 - y) * maskStride + x / 8;
            const bool clear = (static_cast<std::uint8_t>(data.at(maskAt)) & 0x80 >> (x % 8)) != 0;
            if (clear != (qAlpha(pixel) == 0)) {
                return {};
            }
            image.setPixel(x, y, pixel);
        }
    }
    return image;
}

// The Windows executables' icon (committed beside the pictures it is made of) holds every
// size, each pixel for pixel its PNG.
TEST(DistIconTest, TheWindowsIconHoldsEverySizeAsItsPicture) {
    const QByteArray ico = ReadAll(kDist + QStringLiteral("/icons/tintara.ico"));
    ASSERT_GE(ico.size(), 6);
    ASSERT_EQ(Le(ico, 0, 2), 0u);
    ASSERT_EQ(Le(ico, 2, 2), 1u) << "an icon, not a cursor";
    const std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
    ASSERT_EQ(Le(ico, 4, 2), sizes.size());
    ASSERT_GE(ico.size(), qsizetype(6 + 16 * sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        SCOPED_TRACE(size);
        const qsizetype entry = 6 + 16 * static_cast<qsizetype>(i);
        EXPECT_EQ(Le(ico, entry, 1), std::uint32_t(size % 256)) << "0 stands for 256";
        EXPECT_EQ(Le(ico, entry + 1, 1), std::uint32_t(size % 256));
        EXPECT_EQ(Le(ico, entry + 6, 2), 32u);
        const std::uint32_t length = Le(ico, entry + 8, 4);
        const std::uint32_t offset = Le(ico, entry + 12, 4);
        ASSERT_LE(qsizetype(offset) + qsizetype(length), ico.size());
        const QByteArray data = ico.mid(offset, length);
        // Windows keeps the largest size as PNG, the others as bitmaps.
        const QImage image =
            size == 256 ? QImage::fromData(data, "PNG") : DecodeIconBitmap(data, size);
        ASSERT_FALSE(image.isNull());
        const QImage png(kDist + QStringLiteral("/icons/tintara-%1.png").arg(size));
        EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
                  png.convertToFormat(QImage::Format_ARGB32));
    }
}

// The Windows executables' manifest, as CMake fills it in: well-formed (Windows refuses to
// start a program whose manifest is not) and asking for what the programs rely on.
TEST(DistWindowsTest, TheManifestIsWellFormedAndAsksForWhatTheProgramsNeed) {
    QString manifest =
        QString::fromUtf8(ReadAll(kDist + QStringLiteral("/windows/program.manifest.in")));
    manifest.replace(QStringLiteral("@TINTARA_RC_NAME@"), QStringLiteral("tintara"))
        .replace(QStringLiteral("@TINTARA_RC_DESCRIPTION@"),
                 QStringLiteral("Tintara palette editor"))
        .replace(QStringLiteral("@PROJECT_VERSION@"), kVersion);
    ASSERT_FALSE(manifest.contains(u'@')) << "a value CMake does not fill in";
    QXmlStreamReader xml(manifest);
    QStringList seen; // element=text or element attribute=value, as found
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString element = xml.name().toString();
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            seen << element + u' ' + a.name().toString() + u'=' + a.value().toString();
        }
        if (element == QStringLiteral("dpiAwareness") ||
            element == QStringLiteral("activeCodePage")) {
            seen << element + u'=' + xml.readElementText();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    for (const QString& wanted :
         {QStringLiteral("assemblyIdentity version=") + kVersion + QStringLiteral(".0"),
          QStringLiteral("assemblyIdentity name=Microsoft.Windows.Common-Controls"),
          QStringLiteral("assemblyIdentity version=6.0.0.0"),
          QStringLiteral("requestedExecutionLevel level=asInvoker"),
          QStringLiteral("dpiAwareness=PerMonitorV2"), QStringLiteral("activeCodePage=UTF-8")}) {
        EXPECT_TRUE(seen.contains(wanted)) << wanted.toStdString();
    }
}

} // namespace
