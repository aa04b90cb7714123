#include "controls/palette_strip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <vector>

namespace {

// Records the region of every paint.
class CPaintSpyStrip : public CPaletteStrip {
public:
    using CPaletteStrip::CPaletteStrip;
    std::vector<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted.push_back(event->region());
        CPaletteStrip::paintEvent(event);
    }
};

class PaletteStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dialog = std::make_unique<QWidget>();
        m_strip = new CPaintSpyStrip(m_dialog.get());
        m_strip->setGeometry(7, 22, 450, 44);
        m_strip->PreSubclassWindow();
    }

    QImage Render() const {
        QImage image(m_strip->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        m_strip->render(&image);
        return image;
    }

    // Fills every swatch from first on with a distinct colour.
    void Fill(std::uint32_t base, int first = 0) {
        m_strip->SetBaseAddress(base);
        for (int i = 0; i < CPaletteStrip::kSwatches; ++i)
            m_strip->SetSwatchColor(i, i < first ? NO_COLOR : ColourOf(i));
    }
    static Colorref ColourOf(int i) {
        return Bgr555ToColorref(
            MakeBgr555(static_cast<std::uint8_t>(i), 31, static_cast<std::uint8_t>(31 - i), false));
    }
    static QColor Q(Colorref c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

    QColor Face() const { return m_strip->palette().color(QPalette::Button); }
    QColor Band() const { return m_strip->palette().color(QPalette::Base); }
    QColor TickColor() const { return m_strip->palette().color(QPalette::ButtonText); }

    // Length of the tick drawn in column x, and whether the column after it is part of it.
    struct Tick {
        int length;
        int width;
    };
    Tick TickAt(const QImage& image, int x) const {
        const int cy = m_strip->SwatchHeight();
        Tick tick{0, 0};
        for (int y = cy; y < image.height(); ++y) {
            if (QColor(image.pixel(x, y)) != TickColor())
                continue;
            EXPECT_GE(y, cy + 4) << "tick starts too high at x " << x;
            ++tick.length;
        }
        if (tick.length > 0)
            tick.width = QColor(image.pixel(x + 1, cy + 4)) == TickColor() ? 2 : 1;
        return tick;
    }

    std::unique_ptr<QWidget> m_dialog;
    CPaintSpyStrip* m_strip = nullptr;
};

TEST_F(PaletteStripTest, SizesItselfFromThePlaceholder) {
    EXPECT_EQ(m_strip->SwatchWidth(), 26);
    EXPECT_EQ(m_strip->SwatchHeight(), 26);
    EXPECT_EQ(m_strip->size(), QSize(444, 44));
    EXPECT_EQ(m_strip->pos(), QPoint(7, 22));
    EXPECT_EQ(m_strip->GetSwatchRect(16), QRect(416, 0, 26, 26));
}

TEST_F(PaletteStripTest, PaintsFramesSquaresAndBands) {
    Fill(0x20, 3);
    m_strip->SetSwatchColor(10, 0x000000); // black is a colour, not an empty swatch
    const QImage image = Render();
    const int cx = m_strip->SwatchWidth();
    const int cy = m_strip->SwatchHeight();
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };

    // The current swatch: 2-pixel red frame, 1-pixel button face, then its colour.
    const int x8 = 8 * cx;
    for (int d : {0, 1}) {
        EXPECT_EQ(at(x8 + d, d + 5), QColor(255, 0, 0));
        EXPECT_EQ(at(x8 + cx - 1 - d, cy - 1 - d), QColor(255, 0, 0));
    }
    EXPECT_EQ(at(x8 + 2, 10), Face());
    EXPECT_EQ(at(x8 + cx - 3, cy - 3), Face());
    EXPECT_EQ(at(x8 + 3, 3), Q(ColourOf(8)));
    EXPECT_EQ(at(x8 + cx - 4, cy - 4), Q(ColourOf(8)));

    // Other swatches keep a margin of the band's colour around the frame.
    for (int i : {5, 10, 15}) {
        SCOPED_TRACE(i);
        const int x = i * cx;
        EXPECT_EQ(at(x + 1, 1), Band());
        EXPECT_EQ(at(x + 2, 2), Face());
        EXPECT_EQ(at(x + 3, 3), Q(m_strip->SwatchColor(i)));
        EXPECT_EQ(at(x + cx / 2, cy / 2), Q(m_strip->SwatchColor(i)));
        EXPECT_EQ(at(x + cx - 3, cy - 3), Face());
    }
    EXPECT_EQ(at(10 * cx + 5, 5), QColor(0, 0, 0));

    // Empty swatches show the band and nothing else, down through the tick band.
    for (int x = 1; x < 3 * cx; ++x) {
        for (int y = 1; y < cy - 1; ++y)
            ASSERT_EQ(at(x, y), Band()) << x << "," << y;
        for (int y = cy; y < m_strip->height(); ++y)
            ASSERT_EQ(at(x, y), Face()) << x << "," << y;
    }
    // The 2 pixels at the right are band and tick band too.
    EXPECT_EQ(at(17 * cx, cy / 2), Band());
    EXPECT_EQ(at(17 * cx + 1, cy + 10), Face());
    // One outer line of the sunken edge remains.
    EXPECT_NE(at(0, 0), Band());
    EXPECT_NE(at(0, cy / 2), Band());
}

TEST_F(PaletteStripTest, TicksMarkAlignedPalettes) {
    struct Case {
        std::uint32_t base;
        int first;                 // swatches before it are empty
        std::map<int, int> longer; // swatch -> tick length where it is not 4
    };
    const Case cases[] = {
        {0x20, 0, {{8, 10}, {0, 6}, {16, 6}}}, {0x21, 0, {{8, 10}, {0, 6}, {16, 6}}},
        {0x00, 8, {{8, 10}, {16, 6}}},         {0x10, 0, {{0, 10}, {16, 10}, {8, 6}}},
        {0x1A, 0, {{3, 6}, {11, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        Fill(c.base, c.first);
        const QImage image = Render();
        for (int i = 0; i < CPaletteStrip::kSwatches; ++i) {
            SCOPED_TRACE(i);
            const Tick tick = TickAt(image, i * m_strip->SwatchWidth() + 1);
            if (i < c.first) {
                EXPECT_EQ(tick.length, 0);
                continue;
            }
            const auto it = c.longer.find(i);
            const int length = it == c.longer.end() ? 4 : it->second;
            EXPECT_EQ(tick.length, length);
            EXPECT_EQ(tick.width, length == 4 ? 1 : 2);
        }
    }
}

TEST_F(PaletteStripTest, SetSwatchColorRepaintsOnlyItsColumn) {
    Fill(0x100);
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    QApplication::processEvents();
    m_strip->painted.clear();

    m_strip->SetSwatchColor(5, 0x00F80000);
    QApplication::processEvents();
    ASSERT_EQ(m_strip->painted.size(), 1u);
    EXPECT_EQ(m_strip->painted[0], QRegion(m_strip->GetSwatchColumn(5)));
    EXPECT_EQ(m_strip->GetSwatchColumn(5), QRect(5 * 26, 0, 26, 44));
    EXPECT_EQ(QColor(m_strip->grab().toImage().pixel(5 * 26 + 5, 5)), QColor(0, 0, 248));
}

// As a view of bytes: the words around an address, odd ones and the image's ends too, and
// after a change only the swatches whose words it reaches, read again and repainted.
TEST_F(PaletteStripTest, AsAViewItShowsTheBytesAndRepaintsOnlyTheWordsThatChanged) {
    std::vector<std::uint8_t> bytes(40);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    m_strip->SetSource([&bytes] { return std::span<const std::uint8_t>(bytes); });
    // The word at p of these bytes is p | (p + 1) << 8.
    const auto word = [](int p) { return Bgr555ToColorref(static_cast<Bgr555>(p | (p + 1) << 8)); };
    struct Case {
        std::uint32_t address;
        int swatch;
        Colorref colour;
    };
    const Case cases[] = {
        {0, 8, word(0)},   {0, 7, NO_COLOR},  {0, 16, word(16)}, {1, 8, word(1)},
        {1, 0, NO_COLOR},  {17, 0, word(1)},  {38, 8, word(38)}, {38, 9, NO_COLOR},
        {38, 0, word(22)}, {39, 8, NO_COLOR}, {39, 7, word(37)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.address << " swatch " << c.swatch);
        m_strip->ShowAddress(c.address);
        EXPECT_EQ(m_strip->BaseAddress(), c.address);
        EXPECT_EQ(m_strip->SwatchColor(c.swatch), c.colour);
    }

    m_strip->ShowAddress(20);
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    QApplication::processEvents();
    struct Change {
        std::uint32_t offset;
        std::uint32_t length;
        std::vector<int> swatches; // read again and repainted
    };
    const Change changes[] = {
        {21, 1, {8}},       // the high byte of the word at the address
        {3, 3, {0}},        // the word at 4, and bytes before the first swatch
        {17, 4, {6, 7, 8}}, // parts of three words
        {38, 2, {}},        // past the last swatch's word at 36
        {0, 40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {19, 0, {}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << "change at " << c.offset << ", " << c.length);
        for (std::uint32_t i = c.offset; i < c.offset + c.length; ++i)
            bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ 0x5A);
        m_strip->painted.clear();
        m_strip->BytesChanged(c.offset, c.length);
        QApplication::processEvents();
        QRegion expected;
        for (int k : c.swatches)
            expected += m_strip->GetSwatchColumn(k);
        QRegion painted;
        for (const QRegion& r : m_strip->painted)
            painted += r;
        EXPECT_EQ(painted, expected);
        for (int k = 0; k < CPaletteStrip::kSwatches; ++k) {
            const int p = 20 - 16 + 2 * k;
            EXPECT_EQ(m_strip->SwatchColor(k),
                      p + 2 <= 40
                          ? Bgr555ToColorref(static_cast<Bgr555>(bytes[p] | bytes[p + 1] << 8))
                          : NO_COLOR)
                << "swatch " << k;
        }
    }

    // Bytes gone: every swatch empty.
    m_strip->SetSource([] { return std::span<const std::uint8_t>(); });
    m_strip->ShowAddress(20);
    for (int k = 0; k < CPaletteStrip::kSwatches; ++k)
        EXPECT_EQ(m_strip->SwatchColor(k), NO_COLOR);
}

TEST_F(PaletteStripTest, HitTestEdges) {
    struct Case {
        QPoint point;
        int index;
    };
    const Case cases[] = {
        {{0, 0}, 0},   {{25, 25}, 0},   {{26, 0}, 1},    {{0, 26}, -1},   {{-1, 0}, -1},
        {{0, -1}, -1}, {{441, 10}, 16}, {{442, 10}, -1}, {{443, 10}, -1}, {{233, 12}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(m_strip->HitTest(c.point), c.index);
    }
}

TEST_F(PaletteStripTest, ToolTipTexts) {
    Fill(0x11C, 4);
    m_strip->SetSwatchColor(8, Bgr555ToColorref(0x03E0));
    CPaletteStrip::ToolTip tip;
    ASSERT_TRUE(m_strip->ToolTipAt({8 * 26 + 13, 13}, &tip));
    EXPECT_EQ(tip.title, QStringLiteral("$00011C"));
    EXPECT_EQ(tip.text, QStringLiteral("RGB(0, 31, 0)\nIndex 14 of an aligned 16-color palette\n"
                                       "Index 6 of an aligned 8-color palette"));
    EXPECT_EQ(tip.oneLine, QStringLiteral("$00011C: RGB(0, 31, 0)"));

    // Odd addresses count as the word one byte before; swatch 9 is at 0x11E.
    m_strip->SetBaseAddress(0x11D);
    m_strip->SetSwatchColor(9, Bgr555ToColorref(0x7C1F));
    ASSERT_TRUE(m_strip->ToolTipAt({9 * 26, 0}, &tip));
    EXPECT_EQ(tip.oneLine, QStringLiteral("$00011F: RGB(31, 0, 31)"));
    EXPECT_TRUE(tip.text.contains(QStringLiteral("Index 15 of an aligned 16-color")));
    EXPECT_TRUE(tip.text.contains(QStringLiteral("Index 7 of an aligned 8-color")));

    // No tip over the tick band, the 2 pixels at the right or an empty swatch.
    for (const QPoint p : {QPoint(8 * 26 + 13, 26), QPoint(8 * 26 + 13, 40), QPoint(442, 5),
                           QPoint(443, 20), QPoint(3 * 26 + 13, 13), QPoint(0, 0)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        tip = {};
        EXPECT_FALSE(m_strip->ToolTipAt(p, &tip));
        EXPECT_TRUE(tip.title.isEmpty() && tip.text.isEmpty() && tip.oneLine.isEmpty());
    }
}

TEST_F(PaletteStripTest, ToolTipEventShowsTheTitledTip) {
    Fill(0x11C);
    m_strip->SetSwatchColor(8, Bgr555ToColorref(0x03E0));
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));

    const QPoint over(8 * 26 + 13, 13);
    QHelpEvent shown(QEvent::ToolTip, over, m_strip->mapToGlobal(over));
    QApplication::sendEvent(m_strip, &shown);
    EXPECT_TRUE(shown.isAccepted());
    CPaletteStrip::ToolTip tip;
    ASSERT_TRUE(m_strip->ToolTipAt(over, &tip));
    EXPECT_EQ(QToolTip::text(), CPaletteStrip::ToolTipRichText(tip));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("<b>$00011C</b>")));

    const QPoint band(8 * 26 + 13, 30);
    QHelpEvent hidden(QEvent::ToolTip, band, m_strip->mapToGlobal(band));
    QApplication::sendEvent(m_strip, &hidden);
    EXPECT_FALSE(hidden.isAccepted());
}

TEST_F(PaletteStripTest, RichTextEscapesAndBreaksLines) {
    const CPaletteStrip::ToolTip tip{QStringLiteral("<$&>"), QStringLiteral("a < b\nc & d"), {}};
    QTextDocument doc;
    doc.setHtml(CPaletteStrip::ToolTipRichText(tip));
    EXPECT_EQ(doc.toPlainText(), tip.title + QLatin1Char('\n') + tip.text);
}

} // namespace
