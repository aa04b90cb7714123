// The search pane: reading the fields and the limit, the results list and
// count, picking a row, and the 0-248 scale box.
#include "editor_fixture.h"

#include "controls/hit_list_view.h"
#include "core/colour_scan.h"
#include "core/colour_search.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

namespace {

void PutWord(QByteArray& bytes, int at, std::uint16_t w) {
    bytes[at] = static_cast<char>(w & 0xFF);
    bytes[at + 1] = static_cast<char>(w >> 8);
}

std::vector<SearchHit> Expected(const QByteArray& bytes, const SearchQuery& query) {
    return FindMatches(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::uint32_t>(bytes.size()), query);
}

class SearchPaneTest : public EditorTest {
protected:
    CHitListView* List() { return ItemAs<CHitListView>(IDC_RESULTS_LIST); }
    QString CountText() { return ItemAs<QLabel>(IDC_MATCH_COUNT)->text(); }
    void PressFindMatches() {
        QTest::mouseClick(ItemAs<QPushButton>(IDC_FIND_MATCHES), Qt::LeftButton);
    }
    void Type(int id, const QString& text) { Retype(Edit(id), text); }

    void Search(const char* red, const char* green, const char* blue) {
        Type(IDC_SEARCH_RED, QString::fromLatin1(red));
        Type(IDC_SEARCH_GREEN, QString::fromLatin1(green));
        Type(IDC_SEARCH_BLUE, QString::fromLatin1(blue));
        PressFindMatches();
    }

    // The list holds exactly these hits, one row each in file order, with the
    // offset as item data, and the count says how many.
    void ExpectRows(const std::vector<SearchHit>& hits) {
        CHitListView* list = List();
        ASSERT_EQ(list->GetCount(), static_cast<int>(hits.size()));
        for (int row = 0; row < list->GetCount(); ++row) {
            const SearchHit& hit = hits[static_cast<std::size_t>(row)];
            EXPECT_EQ(list->GetItemData(row), hit.offset) << "row " << row;
            EXPECT_EQ(list->model()->index(row, 0).data().toString(),
                      QString::fromStdString(FormatHitRow(hit)))
                << "row " << row;
        }
        EXPECT_EQ(CountText(), QStringLiteral("%1 matches").arg(hits.size()));
    }

    void ClickRow(int row) {
        CHitListView* list = List();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        ASSERT_TRUE(list->viewport()->rect().contains(rect.center())) << "row " << row;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // Distinct words, with red 31 planted at an aligned entry 3 (0x06, 0x26), at an
    // odd offset (0x21) and with the top bit set (0x50), and a run of three zero
    // bytes (two overlapping black words at 0x40 and 0x41).
    static QByteArray SearchImage() {
        QByteArray bytes = Pattern(160);
        PutWord(bytes, 0x06, 0x001F);
        PutWord(bytes, 0x21, 0x001F);
        PutWord(bytes, 0x26, 0x001F);
        PutWord(bytes, 0x50, 0x801F);
        bytes[0x40] = bytes[0x41] = bytes[0x42] = 0;
        return bytes;
    }

    QByteArray m_bytes = SearchImage();
};

struct QueryCase {
    const char* name;
    bool autoconvert; // ticked before the fields are typed
    const char* red;
    const char* green;
    const char* blue;
    int limitId;
    const char* index;
    SearchQuery expected; // what the search must have been given
    bool finds;           // the image holds hits for it
};
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

class QueryTest : public SearchPaneTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTest, ReadsTheFieldsAndTheLimitAndListsEveryHit) {
    const QueryCase& c = GetParam();
    OpenThroughMenu(WriteFile(QStringLiteral("search.bin"), m_bytes));
    m_host.m_flag = 1;
    if (c.autoconvert) {
        QTest::mouseClick(ItemAs<QCheckBox>(IDC_AUTOCONVERT), Qt::LeftButton);
    }
    QTest::mouseClick(ItemAs<QRadioButton>(c.limitId), Qt::LeftButton);
    Type(IDC_INDEX_EDIT, QString::fromLatin1(c.index));
    Search(c.red, c.green, c.blue);

    const std::vector<SearchHit> hits = Expected(m_bytes, c.expected);
    EXPECT_EQ(!hits.empty(), c.finds);
    ExpectRows(hits);
    EXPECT_EQ(List()->GetCurSel(), -1);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("000000")) << "a search moves nothing";
}

constexpr SearchQuery Query(int red, int green, int blue, IndexLimit limit = IndexLimit::None,
                            int index = 0) {
    SearchQuery q;
    q.red = red;
    q.green = green;
    q.blue = blue;
    q.limit = limit;
    q.index = index;
    return q;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTest,
    ::testing::Values(QueryCase{"EmptyFieldsSearchBlack", false, "", "", "", IDC_LIMIT_NONE, "",
                                Query(0, 0, 0), true},
                      QueryCase{"TextThatIsNoNumberReadsZero", false, "abc", " x", "+3",
                                IDC_LIMIT_NONE, "", Query(0, 0, 0), true},
                      QueryCase{"Red31AnywhereTopBitIgnored", false, "31", "0", "0", IDC_LIMIT_NONE,
                                "7", Query(31, 0, 0), true},
                      QueryCase{"AutoconvertedRed248FindsWhatRed31Finds", true, "248", "0", "0",
                                IDC_LIMIT_NONE, "", Query(31, 0, 0), true},
                      QueryCase{"Limit8Entry3", false, "31", "", "", IDC_LIMIT_8, "3",
                                Query(31, 0, 0, IndexLimit::Palette8, 3), true},
                      QueryCase{"Limit16Entry3", false, "31", "", "", IDC_LIMIT_16, "3",
                                Query(31, 0, 0, IndexLimit::Palette16, 3), true},
                      QueryCase{"Limit8Entry8IsOutOfRange", false, "31", "", "", IDC_LIMIT_8, "8",
                                Query(31, 0, 0, IndexLimit::Palette8, 8), false},
                      QueryCase{"Limit16Entry16IsOutOfRange", false, "31", "", "", IDC_LIMIT_16,
                                "16", Query(31, 0, 0, IndexLimit::Palette16, 16), false},
                      QueryCase{"NegativeEntryFindsNothing", false, "31", "", "", IDC_LIMIT_16,
                                "-1", Query(31, 0, 0, IndexLimit::Palette16, -1), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchPaneTest, EverySearchReplacesTheRowsAndTheCountAlsoWhenItFindsNothing) {
    OpenThroughMenu(WriteFile(QStringLiteral("again.bin"), m_bytes));
    EXPECT_EQ(CountText(), QStringLiteral("0 matches"));

    Search("31", "0", "0");
    const std::vector<SearchHit> red = Expected(m_bytes, Query(31, 0, 0));
    ASSERT_GT(red.size(), 1u);
    ExpectRows(red);
    ClickRow(1);
    ASSERT_EQ(List()->GetCurSel(), 1);

    Search("", "", "");
    const std::vector<SearchHit> black = Expected(m_bytes, Query(0, 0, 0));
    ASSERT_NE(black.size(), red.size());
    ExpectRows(black);
    EXPECT_EQ(List()->GetCurSel(), -1);

    // A colour the image does not hold: no rows, and the count says so.
    const std::vector<SearchHit> none = Expected(m_bytes, Query(5, 6, 7));
    ASSERT_TRUE(none.empty());
    Search("5", "6", "7");
    ExpectRows(none);
    EXPECT_EQ(CountText(), QStringLiteral("0 matches"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST_F(SearchPaneTest, PickingARowByMouseOrArrowKeyMovesTheEditor) {
    OpenThroughMenu(WriteFile(QStringLiteral("pick.bin"), m_bytes));
    Search("31", "0", "0");
    const std::vector<SearchHit> hits = Expected(m_bytes, Query(31, 0, 0));
    ASSERT_GE(hits.size(), 3u);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::size_t row;
    };
    CHitListView* list = List();
    const std::vector<Step> steps = {
        {"click on row 1", [&] { ClickRow(1); }, 1},
        {"Down", [&] { QTest::keyClick(list, Qt::Key_Down); }, 2},
        {"Up", [&] { QTest::keyClick(list, Qt::Key_Up); }, 1},
        {"End", [&] { QTest::keyClick(list, Qt::Key_End); }, hits.size() - 1},
        {"Home", [&] { QTest::keyClick(list, Qt::Key_Home); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const std::uint32_t offset = hits[step.row].offset;
        EXPECT_EQ(list->GetCurSel(), static_cast<int>(step.row));
        EXPECT_EQ(Address()->Edit()->text(), Hex(offset, 6));
        ExpectShowsWordAt(offset);
    }
}

TEST_F(SearchPaneTest, ARowOfAnEarlierLongerImageGoesToTheLastWordOfTheNewOne) {
    OpenThroughMenu(WriteFile(QStringLiteral("long.bin"), m_bytes));
    Search("31", "0", "0");
    const std::vector<SearchHit> hits = Expected(m_bytes, Query(31, 0, 0));
    const std::size_t far = hits.size() - 1;
    ASSERT_GT(hits[far].offset, 6u);

    const QByteArray small = Pattern(8);
    OpenThroughMenu(WriteFile(QStringLiteral("short.bin"), small));
    ExpectRows(hits); // loading keeps the rows and the count

    ClickRow(static_cast<int>(far));
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("000006"));
    ExpectShowsWordAt(6);
}

struct AutoconvertCase {
    const char* name;
    bool tickedBefore;
    const char* typed;
    const char* shown; // in every component field after the click
};
void PrintTo(const AutoconvertCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoconvertTest : public SearchPaneTest,
                        public ::testing::WithParamInterface<AutoconvertCase> {};

TEST_P(AutoconvertTest, RescalesTheThreeFieldsAndNothingElse) {
    const AutoconvertCase& c = GetParam();
    OpenThroughMenu(WriteFile(QStringLiteral("scale.bin"), m_bytes));
    Search("", "", "");
    const QString count = CountText();
    const int rows = List()->GetCount();

    auto* box = ItemAs<QCheckBox>(IDC_AUTOCONVERT);
    box->setChecked(c.tickedBefore); // silent, as a state set by code is
    for (int id : {IDC_SEARCH_RED, IDC_SEARCH_GREEN, IDC_SEARCH_BLUE}) {
        Type(id, QString::fromLatin1(c.typed));
    }
    Type(IDC_INDEX_EDIT, QStringLiteral("250"));

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->isChecked(), !c.tickedBefore);
    for (int id : {IDC_SEARCH_RED, IDC_SEARCH_GREEN, IDC_SEARCH_BLUE}) {
        EXPECT_EQ(Edit(id)->text(), QString::fromLatin1(c.shown)) << "field " << id;
    }
    EXPECT_EQ(Edit(IDC_INDEX_EDIT)->text(), QStringLiteral("250"));
    EXPECT_EQ(CountText(), count) << "no search runs";
    EXPECT_EQ(List()->GetCount(), rows);
}

INSTANTIATE_TEST_SUITE_P(
    Values, AutoconvertTest,
    ::testing::Values(AutoconvertCase{"Tick31", false, "31", "248"},
                      AutoconvertCase{"Untick248", true, "248", "31"},
                      AutoconvertCase{"Untick250", true, "250", "31"},
                      AutoconvertCase{"Untick7", true, "7", "0"},
                      AutoconvertCase{"TickEmpty", false, "", "0"},
                      AutoconvertCase{"UntickEmpty", true, "", "0"},
                      AutoconvertCase{"TickMinus8", false, "-8", "-64"},
                      AutoconvertCase{"UntickMinus8IsAnUnsignedShift", true, "-8", "536870911"},
                      AutoconvertCase{"TickWrapsAt32Bits", false, "536870912", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A search whose hits do not fit in memory warns and shows neither rows nor a count,
// and leaves the image, its edits and the controls as they were; the next search that
// fits shows its hits as usual.
TEST_F(SearchPaneTest, ASearchThatRunsOutOfMemoryWarnsAndListsNothing) {
    OpenThroughMenu(WriteFile(QStringLiteral("memory.bin"), m_bytes));
    m_host.m_flag = 1;
    Search("31", "0", "0");
    ASSERT_GT(List()->GetCount(), 0);
    Retype(Address()->Edit(), QStringLiteral("10"));
    Retype(RawColor()->Edit(), QStringLiteral("1234"));
    ASSERT_EQ(ImageWord(0x10), 0x1234);
    const QByteArray edited(reinterpret_cast<const char*>(Dlg().Image().Data()),
                            static_cast<qsizetype>(Dlg().Image().Length()));

    const std::size_t old = SetHitMemoryLimit(sizeof(SearchHit));
    Search("", "", "");
    SetHitMemoryLimit(old);

    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Not enough memory to list every match.")});
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_EQ(CountText(), QString());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Dlg().Image().Data()),
                         static_cast<qsizetype>(Dlg().Image().Length())),
              edited);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("10"));
    ExpectShowsWordAt(0x10);
    EXPECT_TRUE(ItemAs<QPushButton>(IDC_FIND_MATCHES)->isEnabled());

    Search("31", "0", "0");
    ExpectRows(Expected(QByteArray(reinterpret_cast<const char*>(Dlg().Image().Data()),
                                   static_cast<qsizetype>(Dlg().Image().Length())),
                        Query(31, 0, 0)));
}

// Any count a 32-bit image can give shows whole, whatever the desktop's text size: the
// count keeps its right edge and grows into the free space at its left, short of the
// "Search Results:" caption.
TEST_F(SearchPaneTest, TheLongestCountFitsAtSeveralFontSizes) {
    const QFont original = QApplication::font();
    for (const int points : {0, 7, 9, 11, 14}) {
        SCOPED_TRACE(points);
        QFont font = original;
        if (points != 0) {
            font.setPointSize(points);
        }
        QApplication::setFont(font);
        CMainDlg dlg;
        auto* count = GetDlgItemAs<QLabel>(dlg.Client(), IDC_MATCH_COUNT);
        const CDialogUnits units(dlg.Client()->font());
        EXPECT_EQ(count->geometry().right() + 1, units.ToPixelsX(97) + units.ToPixelsX(50))
            << "right edge kept";
        for (const QString& text : {QStringLiteral("4294967295 matches"),
                                    QStringLiteral("10944 matches"), QStringLiteral("0 matches")}) {
            count->setText(text);
            EXPECT_LE(count->sizeHint().width(), count->width()) << text.toStdString();
        }
        for (QLabel* other : dlg.Client()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (other != count && other->text() == QStringLiteral("Search Results:")) {
                EXPECT_LE(other->sizeHint().width(), other->width()) << "caption kept whole";
                EXPECT_LT(other->geometry().right(), count->geometry().left()) << "no overlap";
            }
        }
    }
    QApplication::setFont(original);
}

} // namespace
