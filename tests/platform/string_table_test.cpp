#include "platform/string_table.h"
#include "platform/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(StringTable, LoadsRegisteredStringsUpTo255Characters) {
    AfxRegisterString(57601, QStringLiteral("Opens a file\nOpen"));
    AfxRegisterString(7001, QString(300, u'x'));
    AfxRegisterString(7002, QString());

    QString out = QStringLiteral("stale");
    EXPECT_EQ(AfxLoadString(57601, out), 17);
    EXPECT_EQ(out, QStringLiteral("Opens a file\nOpen"));

    EXPECT_EQ(AfxLoadString(7001, out), 255);
    EXPECT_EQ(out, QString(255, u'x'));

    EXPECT_EQ(AfxLoadString(7002, out), 0);
    EXPECT_TRUE(out.isEmpty());

    out = QStringLiteral("stale");
    EXPECT_EQ(AfxLoadString(7999, out), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST(StringTable, ReRegisteringReplacesTheText) {
    AfxRegisterString(7010, QStringLiteral("first"));
    AfxRegisterString(7010, QStringLiteral("second"));
    QString out;
    AfxLoadString(7010, out);
    EXPECT_EQ(out, QStringLiteral("second"));
}

struct ExtractCase {
    const char* full;
    int index;
    char sep;
    bool found;
    const char* piece;
};

TEST(StringTable, ExtractSubString) {
    const ExtractCase cases[] = {
        {"Opens a file\nOpen", 0, '\n', true, "Opens a file"},
        {"Opens a file\nOpen", 1, '\n', true, "Open"},
        {"Opens a file\nOpen", 2, '\n', false, ""},
        {"no newline", 1, '\n', false, ""},
        {"trailing\n", 1, '\n', true, ""},
        {"", 0, '\n', true, ""},
        {"a\n\nc", 1, '\n', true, ""},
        {"a\n\nc", 2, '\n', true, "c"},
        {"a,b,c", 1, ',', true, "b"},
        {"a\nb", -1, '\n', false, ""},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.full << "\" index " << c.index);
        QString dest = QStringLiteral("stale");
        EXPECT_EQ(AfxExtractSubString(dest, QString::fromUtf8(c.full), c.index, QChar(c.sep)),
                  c.found);
        EXPECT_EQ(dest, QString::fromUtf8(c.piece));
    }
}

TEST(WaitCursor, OverridesForItsScopeAndNests) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
