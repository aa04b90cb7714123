// The results list: row texts, item data, list box selection and notification,
// row arithmetic that holds for millions of rows.
#include "controls/hit_list_model.h"
#include "controls/hit_list_view.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Hits of a blank image: one at every offset, the word 0000.
std::vector<SearchHit> BlankHits(std::size_t count) {
    std::vector<SearchHit> hits(count);
    for (std::size_t i = 0; i < count; ++i)
        hits[i] = {static_cast<std::uint32_t>(i), 0, 0};
    return hits;
}

class HitListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view.setModel(&m_model);
        const int frame = 2 * m_view.frameWidth();
        m_view.resize(220, frame + 8 * m_view.RowHeight());
        m_view.show();
    }

    void Fill(std::size_t count) { m_model.SetHits(BlankHits(count)); }
    QModelIndex Row(int row) const { return m_model.index(row, 0); }
    QPoint RowCentre(int visibleRow) const {
        return {m_view.viewport()->width() / 2,
                visibleRow * m_view.RowHeight() + m_view.RowHeight() / 2};
    }

    CHitListModel m_model;
    CHitListView m_view;
};

TEST_F(HitListTest, RowTextAndItemDataComeFromTheHit) {
    struct Case {
        SearchHit hit;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{0x000000, 0x1F, 0x00}, "000000: 001F"},
        {{0x000002, 0x1F, 0x80}, "000002: 801F"}, // the stored MSB shows
        {{0x000005, 0x1F, 0x00}, "000005: 001F"},
        {{0x123456, 0xE0, 0x03}, "123456: 03E0"},
        {{0x1000000, 0x00, 0x00}, "1000000: 0000"}, // more than six digits when needed
        {{0xFFFFFFFD, 0xFF, 0xFF}, "FFFFFFFD: FFFF"},
    };
    std::vector<SearchHit> hits;
    for (const Case& c : cases)
        hits.push_back(c.hit);
    m_model.SetHits(std::move(hits));

    ASSERT_EQ(m_model.rowCount(), static_cast<int>(cases.size()));
    ASSERT_EQ(m_view.GetCount(), static_cast<int>(cases.size()));
    for (int row = 0; row < static_cast<int>(cases.size()); ++row) {
        const Case& c = cases[static_cast<std::size_t>(row)];
        EXPECT_EQ(m_model.data(Row(row), Qt::DisplayRole).toString(), QString(c.text));
        EXPECT_EQ(m_model.data(Row(row), Qt::UserRole).toUInt(), c.hit.offset);
        EXPECT_EQ(m_view.GetItemData(row), c.hit.offset);
        EXPECT_TRUE(m_model.flags(Row(row)).testFlag(Qt::ItemIsSelectable));
        EXPECT_FALSE(m_model.flags(Row(row)).testFlag(Qt::ItemIsEditable));
    }
    EXPECT_EQ(m_view.GetItemData(-1), CHitListView::kNoItemData);
    EXPECT_EQ(m_view.GetItemData(static_cast<int>(cases.size())), CHitListView::kNoItemData);
    EXPECT_FALSE(m_model.data(m_model.index(static_cast<int>(cases.size()), 0)).isValid());
}

TEST_F(HitListTest, ClickSelectsTheRowUnderThePointerOnce) {
    const int count = 1000;
    Fill(count);
    const int page = m_view.VisibleRows();
    struct Case {
        int top;
        int visibleRow;
    };
    for (const Case c : {Case{0, 2}, Case{100, 2}, Case{100, 0}, Case{count - page, page - 1}}) {
        m_view.verticalScrollBar()->setValue(c.top);
        ASSERT_EQ(m_view.GetTopIndex(), c.top);
        QSignalSpy spy(&m_view, &CHitListView::SelChange);
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, RowCentre(c.visibleRow));
        EXPECT_EQ(m_view.GetCurSel(), c.top + c.visibleRow) << c.top << " " << c.visibleRow;
        EXPECT_EQ(m_view.currentIndex().row(), c.top + c.visibleRow);
        EXPECT_EQ(spy.count(), 1);
        // Clicking the selected row picks it again, so that the editor can go back
        // to it; Ctrl does not deselect as in item views.
        for (Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            const int before = static_cast<int>(spy.count());
            QTest::mouseClick(m_view.viewport(), Qt::LeftButton, mods, RowCentre(c.visibleRow));
            EXPECT_EQ(m_view.GetCurSel(), c.top + c.visibleRow);
            EXPECT_EQ(spy.count(), before + 1);
        }
        // Other buttons pick nothing.
        const int before = static_cast<int>(spy.count());
        QTest::mouseClick(m_view.viewport(), Qt::RightButton, {}, RowCentre(c.visibleRow));
        EXPECT_EQ(spy.count(), before);
    }
}

TEST_F(HitListTest, KeysMoveTheSelectionAndNotifyEachChange) {
    const int count = 1000;
    Fill(count);
    QSignalSpy spy(&m_view, &CHitListView::SelChange);
    m_view.SetCurSel(5);
    ASSERT_EQ(m_view.GetCurSel(), 5);
    ASSERT_EQ(spy.count(), 0); // set from code

    const int pageStep = m_view.VisibleRows() - 1;
    struct Case {
        Qt::Key key;
        int row;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Down, 6},
        {Qt::Key_Up, 5},
        {Qt::Key_Right, 6}, // a one-column list box moves as with Down
        {Qt::Key_Left, 5},
        {Qt::Key_End, count - 1},
        {Qt::Key_Down, count - 1}, // no row below: no change, no notification
        {Qt::Key_PageUp, count - 1 - pageStep},
        {Qt::Key_Home, 0},
        {Qt::Key_Up, 0},
        {Qt::Key_PageDown, pageStep},
        {Qt::Key_PageDown, 2 * pageStep},
    };
    int expectedSignals = 0;
    int previous = m_view.GetCurSel();
    for (const Case& c : cases) {
        QTest::keyClick(&m_view, c.key);
        if (c.row != previous)
            ++expectedSignals;
        previous = c.row;
        EXPECT_EQ(m_view.GetCurSel(), c.row) << "key " << c.key;
        EXPECT_EQ(spy.count(), expectedSignals) << "key " << c.key;
        // The selected row is always scrolled into full view.
        const QRect rect = m_view.visualRect(Row(c.row));
        EXPECT_TRUE(m_view.viewport()->rect().contains(rect)) << "key " << c.key;
    }
}

TEST_F(HitListTest, ResetsAndCodeChangesAreSilent) {
    Fill(1000);
    QSignalSpy spy(&m_view, &CHitListView::SelChange);
    m_view.SetCurSel(500);
    EXPECT_EQ(m_view.GetCurSel(), 500);
    EXPECT_TRUE(m_view.viewport()->rect().contains(m_view.visualRect(Row(500))));
    m_view.SetCurSel(-1);
    EXPECT_EQ(m_view.GetCurSel(), -1);
    m_view.SetCurSel(1000); // out of range clears, as in a list box
    EXPECT_EQ(m_view.GetCurSel(), -1);
    EXPECT_EQ(spy.count(), 0);

    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, RowCentre(3));
    ASSERT_EQ(m_view.GetCurSel(), m_view.GetTopIndex() + 3);
    ASSERT_EQ(spy.count(), 1);

    const std::vector<std::function<void()>> resets = {
        [&] { Fill(20); },
        [&] { m_model.Clear(); },
        [&] { Fill(1000); },
    };
    int clicks = 0;
    for (std::size_t i = 0; i < resets.size(); ++i) {
        m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->maximum());
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, RowCentre(1));
        clicks = spy.count();
        resets[i]();
        EXPECT_EQ(m_view.GetCurSel(), -1) << i;
        EXPECT_FALSE(m_view.currentIndex().isValid()) << i;
        EXPECT_EQ(m_view.GetTopIndex(), 0) << i;
        EXPECT_EQ(spy.count(), clicks) << i;
        EXPECT_EQ(m_view.verticalScrollBar()->maximum(),
                  std::max(0, m_view.GetCount() - m_view.VisibleRows()))
            << i;
    }
    // After a reset the first key selects again, and says so.
    QTest::keyClick(&m_view, Qt::Key_Down);
    EXPECT_EQ(m_view.GetCurSel(), 0);
    EXPECT_EQ(spy.count(), clicks + 1);
}

TEST_F(HitListTest, TenMillionRowsScrollToTheEndAtOnce) {
    const int count = 10'000'000;
    Fill(count);
    ASSERT_EQ(m_view.GetCount(), count);
    const QScrollBar* bar = m_view.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), count - m_view.VisibleRows());
    EXPECT_EQ(bar->pageStep(), m_view.VisibleRows());
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_FALSE(m_view.grab().isNull());

    QSignalSpy spy(&m_view, &CHitListView::SelChange);
    QTest::keyClick(&m_view, Qt::Key_End);
    EXPECT_EQ(m_view.GetCurSel(), count - 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(m_view.GetItemData(count - 1), static_cast<std::uint32_t>(count - 1));
    EXPECT_EQ(m_model.data(Row(count - 1)).toString(), QString("98967F: 0000"));

    // The last row sits at the bottom of the page, where the pointer finds it.
    const QRect last = m_view.visualRect(Row(count - 1));
    EXPECT_EQ(last.top(), (m_view.VisibleRows() - 1) * m_view.RowHeight());
    EXPECT_TRUE(m_view.viewport()->rect().contains(last));
    EXPECT_EQ(m_view.indexAt(last.center()), Row(count - 1));
    EXPECT_FALSE(m_view.indexAt(last.bottomLeft() + QPoint(0, 1)).isValid());
    EXPECT_FALSE(m_view.grab().isNull());

    QTest::keyClick(&m_view, Qt::Key_Home);
    EXPECT_EQ(m_view.GetCurSel(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(HitListTest, EmptyListPaintsAndSelectsNothing) {
    QSignalSpy spy(&m_view, &CHitListView::SelChange);
    EXPECT_FALSE(m_view.grab().isNull());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Home})
        QTest::keyClick(&m_view, key);
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, RowCentre(0));
    EXPECT_EQ(m_view.GetCurSel(), -1);
    EXPECT_FALSE(m_view.indexAt(RowCentre(0)).isValid());
    EXPECT_EQ(m_view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(HitListTest, VisualRectAndIndexAtAgree) {
    const int count = 100'000;
    Fill(count);
    const int page = m_view.VisibleRows();
    const int height = m_view.RowHeight();
    for (int top : {0, 7, 12'345, count - page}) {
        m_view.verticalScrollBar()->setValue(top);
        ASSERT_EQ(m_view.GetTopIndex(), top);
        for (int k : {0, 1, page / 2, page - 1}) {
            const int row = top + k;
            const QRect rect = m_view.visualRect(Row(row));
            EXPECT_EQ(rect.top(), k * height) << top << " " << k;
            EXPECT_EQ(rect.height(), height);
            EXPECT_EQ(m_view.indexAt(rect.center()), Row(row));
            EXPECT_EQ(m_view.indexAt(rect.topLeft()), Row(row));
            EXPECT_EQ(m_view.indexAt(rect.bottomRight()), Row(row));
            if (row + 1 < count) {
                EXPECT_EQ(m_view.indexAt(rect.bottomLeft() + QPoint(0, 1)), Row(row + 1));
            }
        }
        // Rows above the top lie above the viewport.
        if (top > 0) {
            EXPECT_LT(m_view.visualRect(Row(top - 1)).bottom(), 0);
        }
    }
    EXPECT_FALSE(m_view.indexAt(QPoint(-1, 0)).isValid());
    EXPECT_FALSE(m_view.indexAt(QPoint(0, -1)).isValid());
}

TEST_F(HitListTest, PaintsSelectionAndDisabledLookFromThePalette) {
    QPalette palette = m_view.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Highlight, QColor(200, 0, 0));
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(180, 180, 180));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0, 0, 200));
    m_view.setPalette(palette);
    Fill(50);
    m_view.SetCurSel(2);

    // Past the end of the short row texts only the background shows.
    const auto colourAt = [&](int visibleRow) {
        const QImage image = m_view.viewport()->grab().toImage();
        return image.pixelColor(image.width() - 4, RowCentre(visibleRow).y());
    };
    struct Case {
        bool enabled;
        QPalette::ColorGroup group;
    };
    for (const Case c : {Case{true, QPalette::Active}, Case{false, QPalette::Disabled}}) {
        m_view.setEnabled(c.enabled);
        EXPECT_EQ(colourAt(1), palette.color(c.group, QPalette::Base)) << c.enabled;
        EXPECT_EQ(colourAt(2), palette.color(c.group, QPalette::Highlight)) << c.enabled;
        EXPECT_EQ(colourAt(3), palette.color(c.group, QPalette::Base)) << c.enabled;
    }
}

// Type-ahead asks the model for prefix matches; the model's fast answer must
// be the one a plain scan of the row texts gives.
TEST(HitListModelMatch, PrefixSearchEqualsAScanOfTheTexts) {
    const std::vector<SearchHit> hits = {
        {0x000010, 0x1F, 0x00},   {0x000011, 0xE0, 0x03},  {0x0ABCDE, 0x00, 0x7C},
        {0x100000, 0x1F, 0x80},   {0x123456, 0xE0, 0x03},  {0x1FFFFF, 0x00, 0x00},
        {0x1000000, 0x00, 0x00},  {0x1234567, 0x1F, 0x00}, {0x10000000, 0x00, 0x00},
        {0xFFFFFFFD, 0xFF, 0xFF},
    };
    CHitListModel model;
    model.SetHits(std::vector<SearchHit>(hits));
    const int rows = model.rowCount();

    const std::vector<QString> prefixes = {
        "",
        "0",
        "00001",
        "000011",
        "000011:",
        "000011: 03E0",
        "000011: 03E1",
        "1",
        "12",
        "123456",
        "1234567",
        "12345678",
        "1000000",
        "10000000",
        "100000000",
        "0000000",
        "abc",
        "ABCDE",
        "0ABCDE: 7C",
        "0abcde: 7c",
        "FFFFFFFD: FFFF",
        "FFFFFFFD: FFFFX",
        "1F",
        "G",
        ":",
        " ",
        "1234567 ",
        "Ü",
    };
    const std::vector<Qt::MatchFlags> flagSets = {
        Qt::MatchStartsWith | Qt::MatchWrap,
        Qt::MatchStartsWith,
        Qt::MatchStartsWith | Qt::MatchWrap | Qt::MatchCaseSensitive,
    };
    for (const QString& prefix : prefixes) {
        for (Qt::MatchFlags flags : flagSets) {
            for (int start : {0, 4, rows - 1}) {
                for (int count : {1, 3, -1, 0}) {
                    const QModelIndex from = model.index(start, 0);
                    const QModelIndexList fast =
                        model.match(from, Qt::DisplayRole, prefix, count, flags);
                    const QModelIndexList scan = model.QAbstractListModel::match(
                        from, Qt::DisplayRole, prefix, count, flags);
                    EXPECT_EQ(fast, scan) << prefix.toStdString() << " flags " << flags.toInt()
                                          << " start " << start << " count " << count;
                }
            }
        }
    }
}

TEST_F(HitListTest, TypingJumpsToTheNextRowStartingWithTheText) {
    m_model.SetHits({{0x000010, 0x1F, 0x00},
                     {0x100000, 0x1F, 0x80},
                     {0x123456, 0xE0, 0x03},
                     {0x200000, 0x00, 0x00}});
    // Both keys must count as one word however slowly the test runs.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(60'000);
    QSignalSpy spy(&m_view, &CHitListView::SelChange);
    QTest::keyClicks(&m_view, "12");
    QApplication::setKeyboardInputInterval(interval);
    EXPECT_EQ(m_view.GetCurSel(), 2);
    EXPECT_EQ(spy.count(), 2); // "1" went to row 1 first
}

} // namespace
