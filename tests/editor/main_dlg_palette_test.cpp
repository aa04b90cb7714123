// The Palette menu through the real widgets: its items and when they are offered,
// Ctrl+F, the Find Palette window against the palette search, Import from every
// palette format and from indexed images, and Export to every writable format.
#include "editor_fixture.h"

#include "controls/hit_list_view.h"
#include "core/colour_scan.h"
#include "core/colour_text.h"
#include "core/palette_file.h"
#include "core/palette_search.h"
#include "editor/export_palette_dlg.h"
#include "editor/find_palette_dlg.h"
#include "editor/palette_io.h"
#include "platform/core_path.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "tests/system/test_system.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Failures show texts as text; found through the argument's namespace.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Words = std::vector<Bgr555>;

constexpr Bgr555 Rgb(int r, int g, int b) {
    return MakeBgr555(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                      static_cast<std::uint8_t>(b), false);
}

// Every component is 16 or more, so no zero byte of the background comes within a
// tolerance of 7 of any of them.
const Words kRun = {Rgb(20, 20, 20), Rgb(24, 16, 20), Rgb(16, 28, 18), Rgb(31, 20, 16)};

void PutWords(QByteArray& bytes, std::uint32_t at, const Words& words) {
    for (std::size_t k = 0; k < words.size(); ++k) {
        bytes[static_cast<qsizetype>(at + 2 * k)] = static_cast<char>(words[k] & 0xFF);
        bytes[static_cast<qsizetype>(at + 2 * k + 1)] = static_cast<char>(words[k] >> 8);
    }
}

// kRun as stored at 0x040 (aligned 16-colour), 0x090 (aligned 8-colour only) and
// 0x0C3 (odd); with colour 0 stored as 0000 at 0x100, colour 2 off by 2 at 0x140,
// every top bit set at 0x181 and colour 3's red off by 7 at 0x1C0.
QByteArray FindImage() {
    QByteArray bytes(0x200, 0);
    for (std::uint32_t at : {0x040u, 0x090u, 0x0C3u}) {
        PutWords(bytes, at, kRun);
    }
    Words zeroFirst = kRun;
    zeroFirst[0] = 0x0000;
    PutWords(bytes, 0x100, zeroFirst);
    Words offBy2 = kRun;
    offBy2[2] = Rgb(18, 26, 20);
    PutWords(bytes, 0x140, offBy2);
    Words topBits = kRun;
    for (Bgr555& w : topBits) {
        w |= 0x8000;
    }
    PutWords(bytes, 0x181, topBits);
    Words offBy7 = kRun;
    offBy7[3] = Rgb(24, 20, 16);
    PutWords(bytes, 0x1C0, offBy7);
    return bytes;
}

QString Text(const Words& words) {
    return QString::fromStdString(FormatColourList(words));
}

QString Fixture(const char* name) {
    return QDir(QStringLiteral(TINTARA_PALETTE_FIXTURES)).filePath(QString::fromLatin1(name));
}

Words Masked(Words words) {
    for (Bgr555& w : words) {
        w &= 0x7FFF;
    }
    return words;
}

Words CoreRead(const QString& path) {
    Words colours;
    std::string error;
    EXPECT_TRUE(ReadPaletteFile(CorePath(path), colours, error)) << error;
    return colours;
}

QList<QRgb> EightBit(const Words& words) {
    QList<QRgb> table;
    for (Bgr555 w : words) {
        const auto up = [](int c) { return c << 3 | c >> 2; };
        table << qRgb(up(Bgr555Red(w)), up(Bgr555Green(w)), up(Bgr555Blue(w)));
    }
    return table;
}

const QStringList kOpenFilters = {
    QStringLiteral("Palettes and indexed images (*.pal *.gpl *.act *.bin *.png *.gif *.bmp)"),
    QStringLiteral("JASC palette (*.pal)"),
    QStringLiteral("GIMP palette (*.gpl)"),
    QStringLiteral("Adobe color table (*.act)"),
    QStringLiteral("Raw SNES colors (*.bin)"),
    QStringLiteral("RIFF palette (*.pal)"),
    QStringLiteral("Indexed images (*.png *.gif *.bmp)"),
    QStringLiteral("All files (*)"),
};
const QStringList kSaveFilters = kOpenFilters.mid(1, 4);

class PaletteTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_oldOpen = SetPaletteOpenChooser([this](QWidget*, const QString& caption,
                                                 const QStringList& filters, const QString&,
                                                 QString* selected) {
            m_openCalls << caption;
            EXPECT_EQ(filters, kOpenFilters);
            EXPECT_EQ(*selected, filters.front());
            if (!m_openFilter.isEmpty()) {
                *selected = m_openFilter;
            }
            return m_openPath;
        });
        m_oldSave = SetPaletteSaveChooser([this](QWidget*, const QString& caption,
                                                 const QStringList& filters, const QString& start,
                                                 QString* selected) {
            m_saveCalls << caption;
            EXPECT_EQ(filters, kSaveFilters);
            m_saveStart = start;
            m_savePreset = *selected;
            if (!m_saveFilter.isEmpty()) {
                *selected = m_saveFilter;
            }
            return m_savePath;
        });
    }
    void TearDown() override {
        SetPaletteSaveChooser(std::move(m_oldSave));
        SetPaletteOpenChooser(std::move(m_oldOpen));
        EditorTest::TearDown();
    }

    QByteArray Bytes() {
        const RomImage& image = Dlg().Image();
        return QByteArray(reinterpret_cast<const char*>(image.Data()),
                          static_cast<qsizetype>(image.Length()));
    }
    Words WordsAt(std::uint32_t at, std::size_t n) {
        Words words;
        for (std::size_t k = 0; k < n; ++k) {
            words.push_back(ImageWord(at + 2 * static_cast<std::uint32_t>(k)));
        }
        return words;
    }
    void GoTo(std::uint32_t address) { Address()->SetValue(address, 6); }
    bool Offered(win::UINT id) { return ShowPopupOf(id)->isEnabled(); }
    void ActivateDialog() {
        Dlg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
    }
    CHitListView* List() { return ItemAs<CHitListView>(IDC_RESULTS_LIST); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int row = 0; row < List()->GetCount(); ++row) {
            rows.push_back(List()->model()->index(row, 0).data().toString().toStdString());
        }
        return rows;
    }
    std::string CountText() { return ItemAs<QLabel>(IDC_MATCH_COUNT)->text().toStdString(); }

    CFindPaletteDlg* OpenFind() {
        MenuAction(ID_PALETTE_FIND)->trigger();
        CFindPaletteDlg* dlg = Dlg().FindPaletteDialog();
        EXPECT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg != nullptr && dlg->isVisible());
        return dlg;
    }
    static void TypeColours(CFindPaletteDlg* dlg, const QString& text) {
        dlg->ColoursEdit()->selectAll();
        QTest::keyClick(dlg->ColoursEdit(), Qt::Key_Delete);
        QTest::keyClicks(dlg->ColoursEdit(), text);
    }
    // Replaces the spin box's number by keys, as the user types it.
    static void TypeNumber(QSpinBox* spin, int value) {
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
    }
    static void PressFind(CFindPaletteDlg* dlg) {
        QTest::mouseClick(dlg->FindButton(), Qt::LeftButton);
    }

    // The list shows exactly hits, as a colour search would, and the count says so.
    void ExpectListShows(const std::vector<SearchHit>& hits) {
        std::vector<std::string> rows;
        for (const SearchHit& hit : hits) {
            rows.push_back(FormatHitRow(hit));
        }
        EXPECT_EQ(Rows(), rows);
        for (int row = 0; row < List()->GetCount(); ++row) {
            EXPECT_EQ(List()->GetItemData(row), hits[static_cast<std::size_t>(row)].offset);
        }
        EXPECT_EQ(CountText(), FormatMatchCount(hits.size()));
    }

    CExportPaletteDlg* ExportDialog() {
        for (CExportPaletteDlg* dlg : Dlg().findChildren<CExportPaletteDlg*>()) {
            if (dlg->isVisible()) {
                return dlg;
            }
        }
        return nullptr;
    }
    // Export Palette from the current address: count colours, saved as the chooser answers.
    void Export(int count) {
        MenuAction(ID_PALETTE_EXPORT)->trigger();
        CExportPaletteDlg* dlg = ExportDialog();
        ASSERT_NE(dlg, nullptr);
        TypeNumber(dlg->CountSpin(), count);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        EXPECT_EQ(ExportDialog(), nullptr);
    }

    QString m_openPath;
    QStringList m_openCalls;
    QString m_savePath;
    QString m_saveFilter; // chosen in the save dialog; empty: the one preset
    QString m_openFilter; // chosen in the open dialog; empty: the one preset
    QStringList m_saveCalls;
    QString m_saveStart;
    QString m_savePreset;

private:
    PaletteFileChooser m_oldOpen;
    PaletteFileChooser m_oldSave;
};

TEST_F(PaletteTest, TheMenuStandsBetweenViewAndHelpAndIsOfferedWhileTheDataControlsAre) {
    QStringList bar;
    for (QAction* popup : Dlg().MenuBar()->actions()) {
        bar << popup->text();
    }
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "&View", "&Palette", "&Help"}));
    QStringList items;
    for (QAction* item : Dlg().MenuBar()->actions().at(3)->menu()->actions()) {
        items << item->text();
    }
    EXPECT_EQ(items.mid(0, 7), (QStringList{"&Find Palette...\tCtrl+F", "Graphics &View...\tCtrl+T",
                                            "&Screenshot...", "Find Palettes in &CGRAM Dump...", "",
                                            "&Import Palette...", "&Export Palette..."}));

    ForEachImageState([&](bool loaded) {
        for (win::UINT id : {ID_PALETTE_FIND, ID_PALETTE_IMPORT, ID_PALETTE_EXPORT}) {
            EXPECT_EQ(Offered(id), loaded) << id;
        }
        if (loaded) {
            return;
        }
        // Run anyway (as a key would), the commands do nothing without an image.
        m_messages.clear();
        for (win::UINT id : {ID_PALETTE_FIND, ID_PALETTE_IMPORT, ID_PALETTE_EXPORT}) {
            Dlg().OnCommand(id);
        }
        EXPECT_EQ(Dlg().FindPaletteDialog(), nullptr);
        EXPECT_TRUE(m_openCalls.isEmpty());
        EXPECT_EQ(ExportDialog(), nullptr);
        EXPECT_TRUE(m_messages.isEmpty());
    });
}

TEST_F(PaletteTest, CtrlFOpensFindPaletteFromEveryControlOnlyWithAnImage) {
    ActivateDialog();
    QTest::keyClick(&Dlg(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Dlg().FindPaletteDialog(), nullptr) << "no image yet";
    OpenThroughMenu(WriteFile(QStringLiteral("keys.bin"), Pattern(64)));
    m_host.m_flag = 1;
    for (QWidget* control : std::initializer_list<QWidget*>{
             RawColor()->Edit(), Edit(IDC_RED_EDIT), Slider(IDC_GREEN_SLIDER), Msb(),
             Address()->Edit(), Edit(IDC_SEARCH_RED), Edit(IDC_INDEX_EDIT), List()}) {
        SCOPED_TRACE(control->metaObject()->className());
        ActivateDialog();
        control->setFocus();
        const QByteArray before = Bytes();
        auto* edit = qobject_cast<QLineEdit*>(control);
        const QString text = edit != nullptr ? edit->text() : QString();
        QTest::keyClick(control, Qt::Key_F, Qt::ControlModifier);
        CFindPaletteDlg* dlg = Dlg().FindPaletteDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->isVisible());
        // A transient window counts as active with its parent: wait for the window itself.
        ASSERT_TRUE(QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }));
        EXPECT_TRUE(dlg->ColoursEdit()->hasFocus());
        EXPECT_EQ(Bytes(), before);
        if (edit != nullptr) {
            EXPECT_EQ(edit->text(), text) << "the key typed nothing";
        }
        QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
    }
    // Left in front with the focus: the editor is destroyed with it so.
    ActivateDialog();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    CFindPaletteDlg* dlg = Dlg().FindPaletteDialog();
    EXPECT_TRUE(QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }));
}

struct FindCase {
    const char* name;
    const char* text;
    int tolerance;
    bool anyFirst;
    int alignment; // the combo box's row: any offset, 8-colour, 16-colour
    std::vector<std::uint32_t> offsets;
};
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindTest : public PaletteTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTest, ListsWhatThePaletteSearchFindsAndStaysOpen) {
    const FindCase& c = GetParam();
    const QByteArray image = FindImage();
    OpenThroughMenu(WriteFile(QStringLiteral("find.bin"), image));
    m_host.m_flag = 1;
    CFindPaletteDlg* dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ToleranceSpin()->value(), 0) << "default";
    EXPECT_EQ(dlg->ToleranceSpin()->maximum(), 7);
    EXPECT_FALSE(dlg->AnyFirstCheck()->isChecked());
    EXPECT_EQ(dlg->AlignmentCombo()->currentIndex(), 0);

    TypeColours(dlg, QString::fromLatin1(c.text));
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), QString::fromLatin1(c.text));
    TypeNumber(dlg->ToleranceSpin(), c.tolerance);
    if (c.anyFirst) {
        // On the box itself: the widget is as wide as the window.
        QTest::mouseClick(dlg->AnyFirstCheck(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, dlg->AnyFirstCheck()->height() / 2));
        ASSERT_TRUE(dlg->AnyFirstCheck()->isChecked());
    }
    dlg->AlignmentCombo()->setCurrentIndex(c.alignment);
    PressFind(dlg);

    PaletteQuery query;
    query.colours = kRun;
    query.tolerance = c.tolerance;
    query.anyFirst = c.anyFirst;
    query.align = std::vector{IndexLimit::None, IndexLimit::Palette8,
                              IndexLimit::Palette16}[static_cast<std::size_t>(c.alignment)];
    std::vector<SearchHit> hits;
    ASSERT_EQ(FindPalette(reinterpret_cast<const std::uint8_t*>(image.constData()),
                          static_cast<std::uint32_t>(image.size()), query, hits),
              SearchStatus::Ok);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    ExpectListShows(hits);
    std::vector<std::uint32_t> offsets;
    for (const SearchHit& hit : hits) {
        offsets.push_back(hit.offset);
    }
    EXPECT_EQ(offsets, c.offsets) << "the fixture tells the options apart";

    // The window stays open while the user picks rows.
    EXPECT_TRUE(dlg->isVisible());
    for (int row = 0; row < List()->GetCount(); ++row) {
        List()->setFocus();
        const QRect rect = List()->visualRect(List()->model()->index(row, 0));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        EXPECT_EQ(Address()->GetValue(), offsets[static_cast<std::size_t>(row)]);
        ExpectShowsWordAt(offsets[static_cast<std::size_t>(row)]);
    }
    EXPECT_FALSE(Dlg().IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Options, FindTest,
    ::testing::Values(
        FindCase{"Exact", "5294 5218 4B90 429F", 0, false, 0, {0x040, 0x090, 0x0C3, 0x181}},
        FindCase{"Aligned8Color", "5294 5218 4B90 429F", 0, false, 1, {0x040, 0x090}},
        FindCase{"Aligned16Color", "5294 5218 4B90 429F", 0, false, 2, {0x040}},
        FindCase{"AnyFirstColor",
                 "5294 5218 4B90 429F",
                 0,
                 true,
                 0,
                 {0x040, 0x090, 0x0C3, 0x100, 0x181}},
        FindCase{
            "Tolerance2", "5294 5218 4B90 429F", 2, false, 0, {0x040, 0x090, 0x0C3, 0x140, 0x181}},
        FindCase{"Tolerance7AnyFirstAligned16",
                 "5294 5218 4B90 429F",
                 7,
                 true,
                 2,
                 {0x040, 0x100, 0x140, 0x1C0}},
        FindCase{"PasteSyntax",
                 "#A0A0A0, $5218 0x4b90,c29f",
                 0,
                 false,
                 0,
                 {0x040, 0x090, 0x0C3, 0x181}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaletteTest, FindOpensAClosedSearchPaneAndKeepsItOpen) {
    OpenThroughMenu(WriteFile(QStringLiteral("pane.bin"), FindImage()));
    ASSERT_EQ(m_host.m_flag, 0u);
    auto* toggle = ItemAs<QAbstractButton>(IDC_SEARCH_TOGGLE);
    ASSERT_EQ(toggle->text(), QStringLiteral("Search >>"));
    const int collapsed = Dlg().height();
    CFindPaletteDlg* dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(m_host.m_flag, 0u) << "opening the window leaves the pane";
    TypeColours(dlg, Text(kRun));
    PressFind(dlg);
    EXPECT_EQ(m_host.m_flag, 1u) << "stored as the pane's button stores it";
    EXPECT_EQ(toggle->text(), QStringLiteral("<< Search"));
    EXPECT_GT(Dlg().height(), collapsed);
    EXPECT_TRUE(List()->isVisible());
    EXPECT_EQ(List()->GetCount(), 4);
    PressFind(dlg);
    EXPECT_EQ(m_host.m_flag, 1u) << "an open pane stays open";
}

// The run the spin boxes choose from a loaded file goes into the colours field,
// which is what Find searches for.
TEST_F(PaletteTest, ALoadedFileGivesTheRunItsFirstColourAndCountChoose) {
    OpenThroughMenu(WriteFile(QStringLiteral("file.bin"), FindImage()));
    Words file = {0x0001, 0x0002};
    file.insert(file.end(), kRun.begin(), kRun.end());
    for (Bgr555 w = 0x1000; file.size() < 20; ++w) {
        file.push_back(w);
    }
    const std::vector<std::uint8_t> jasc = WritePalette(PaletteFormat::JascPal, file);
    m_openPath =
        WriteFile(QStringLiteral("run.pal"), QByteArray(reinterpret_cast<const char*>(jasc.data()),
                                                        static_cast<qsizetype>(jasc.size())));
    CFindPaletteDlg* dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->FirstSpin()->isEnabled()) << "nothing loaded yet";
    QTest::mouseClick(dlg->LoadButton(), Qt::LeftButton);
    ASSERT_EQ(m_openCalls, QStringList{QStringLiteral("Load Palette")});
    EXPECT_EQ(dlg->FileLabel()->text(), QStringLiteral("run.pal: 20 colors, JASC palette"));
    EXPECT_TRUE(dlg->FirstSpin()->isEnabled());
    EXPECT_EQ(dlg->FirstSpin()->value(), 0);
    EXPECT_EQ(dlg->CountSpin()->value(), 16) << "all up to 16";
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), Text(Words(file.begin(), file.begin() + 16)));

    TypeNumber(dlg->FirstSpin(), 2);
    TypeNumber(dlg->CountSpin(), 4);
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), Text(kRun));
    PressFind(dlg);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"000040: 5294", "000090: 5294", "0000C3: 5294",
                                                "000181: D294"}));

    // The count reaches the file's end and no further.
    TypeNumber(dlg->FirstSpin(), 18);
    EXPECT_EQ(dlg->CountSpin()->maximum(), 2);
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), Text(Words(file.end() - 2, file.end())));

    // A file that cannot be read says why and leaves the loaded one.
    m_openPath = WriteFile(QStringLiteral("bad.gpl"), "GIMP Palette\n1 2\n");
    const QString shown = dlg->ColoursEdit()->toPlainText();
    QTest::mouseClick(dlg->LoadButton(), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("bad.gpl: GIMP palette: line 2")))
        << m_messages[0].toStdString();
    EXPECT_EQ(dlg->FileLabel()->text(), QStringLiteral("run.pal: 20 colors, JASC palette"));
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), shown);

    // An indexed image's colour table loads too.
    QImage png(2, 2, QImage::Format_Indexed8);
    png.setColorTable(EightBit(kRun));
    png.fill(0);
    m_openPath = m_dir.filePath(QStringLiteral("run.png"));
    ASSERT_TRUE(png.save(m_openPath));
    QTest::mouseClick(dlg->LoadButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->FileLabel()->text(), QStringLiteral("run.png: 4 colors, PNG image"));
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), Text(kRun));
    EXPECT_EQ(m_messages.size(), 1);
}

struct BadTextCase {
    const char* name;
    QString text;
    const char* message; // the start of it
};
void PrintTo(const BadTextCase& c, std::ostream* os) {
    *os << c.name;
}

class BadTextTest : public PaletteTest, public ::testing::WithParamInterface<BadTextCase> {};

TEST_P(BadTextTest, SaysWhatIsWrongAndKeepsTheResults) {
    const BadTextCase& c = GetParam();
    OpenThroughMenu(WriteFile(QStringLiteral("bad.bin"), FindImage()));
    CFindPaletteDlg* dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    TypeColours(dlg, Text(kRun));
    PressFind(dlg);
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 4);
    GoTo(0x90);

    dlg->ColoursEdit()->setPlainText(c.text);
    PressFind(dlg);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QString::fromLatin1(c.message)))
        << m_messages[0].toStdString();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(CountText(), "4 matches");
    EXPECT_EQ(Address()->GetValue(), 0x90u);
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), c.text) << "left for the user to correct";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BadTextTest,
    ::testing::Values(BadTextCase{"FiveDigits", QStringLiteral("5294 12345 4B90"),
                                  "\"12345\" is not a color. Type colors as words"},
                      BadTextCase{"Word", QStringLiteral("5294\nred"), "\"red\" is not a color."},
                      BadTextCase{"ShortRgb", QStringLiteral("#FFF"), "\"#FFF\" is not a color."},
                      BadTextCase{"Empty", QString(), "Type the colors of the palette to find"},
                      BadTextCase{"OnlySeparators", QStringLiteral(" ,\n"),
                                  "Type the colors of the palette to find"},
                      BadTextCase{"TooMany", QStringLiteral("0000 ").repeated(257),
                                  "A palette holds 1 to 256 colors; the colors field holds 257."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaletteTest, TheWindowFindsNothingWhileTheImageIsGoneAndAgainOnceOneIsLoaded) {
    const QString path = WriteFile(QStringLiteral("gone.bin"), FindImage());
    OpenThroughMenu(path);
    CFindPaletteDlg* dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    TypeColours(dlg, Text(kRun));
    ASSERT_TRUE(QFile::remove(path));
    MenuAction(ID_FILE_SAVE)->trigger();
    ASSERT_EQ(m_messages, QStringList{QStringLiteral("Could not open file for writing.")});
    EXPECT_FALSE(dlg->FindButton()->isEnabled());
    dlg->OnFind();
    EXPECT_EQ(List()->GetCount(), 0);

    OpenThroughMenu(WriteFile(QStringLiteral("back.bin"), FindImage()));
    EXPECT_TRUE(dlg->FindButton()->isEnabled());
    EXPECT_EQ(dlg->ColoursEdit()->toPlainText(), Text(kRun)) << "the colors are kept";
    PressFind(dlg);
    EXPECT_EQ(List()->GetCount(), 4);
    EXPECT_EQ(m_messages.size(), 1);
}

// The program runs the editor modally; the window is its child, so the modal loop
// leaves it to the user's clicks.
TEST_F(PaletteTest, TheWindowTakesClicksWhileTheEditorRunsModally) {
    OpenThroughMenu(WriteFile(QStringLiteral("modal.bin"), FindImage()));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &Dlg());
        CFindPaletteDlg* dlg = OpenFind();
        if (dlg != nullptr) {
            TypeColours(dlg, Text(kRun));
            PressFind(dlg);
            EXPECT_EQ(List()->GetCount(), 4);
            ran = true;
        }
        Dlg().reject();
    });
    // Shown again by exec, as the modal window it is in the program.
    Dlg().hide();
    Dlg().exec();
    EXPECT_TRUE(ran);
    ASSERT_NE(Dlg().FindPaletteDialog(), nullptr);
    EXPECT_FALSE(Dlg().FindPaletteDialog()->isVisible()) << "it goes with the editor";
}

TEST_F(PaletteTest, AFindThatRunsOutOfMemoryWarnsAsTheColourSearchDoes) {
    OpenThroughMenu(WriteFile(QStringLiteral("memory.bin"), QByteArray(256, 0)));
    CFindPaletteDlg* dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    TypeColours(dlg, QStringLiteral("0000 0000"));
    const std::size_t old = SetHitMemoryLimit(sizeof(SearchHit));
    PressFind(dlg);
    SetHitMemoryLimit(old);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Not enough memory to list every match.")});
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_EQ(CountText(), "");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
    PressFind(dlg);
    EXPECT_EQ(List()->GetCount(), 253);
}

// A GIF with a global colour table of four colours and one pixel, as paint
// programs write the smallest ones; Qt writes no GIF.
QByteArray Gif(bool globalTable) {
    const unsigned char screen[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    const unsigned char table[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 136, 136, 136};
    // A comment extension before the image, which the table's reader steps over.
    const unsigned char comment[] = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    const unsigned char image[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0};
    const unsigned char pixels[] = {2, 2, 0x44, 0x01, 0, 0x3B};
    QByteArray gif(reinterpret_cast<const char*>(screen), sizeof screen);
    gif += globalTable ? QByteArray("\x81\x00\x00", 3) : QByteArray("\x00\x00\x00", 3);
    if (globalTable) {
        gif += QByteArray(reinterpret_cast<const char*>(table), sizeof table);
    }
    gif += QByteArray(reinterpret_cast<const char*>(comment), sizeof comment);
    gif += QByteArray(reinterpret_cast<const char*>(image), sizeof image);
    gif += globalTable ? '\x00' : '\x81';
    if (!globalTable) {
        gif += QByteArray(reinterpret_cast<const char*>(table), sizeof table);
    }
    gif += QByteArray(reinterpret_cast<const char*>(pixels), sizeof pixels);
    return gif;
}

QString SaveImage(const QString& path, QImage image, const char* format) {
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

QImage Indexed(QImage::Format format, const Words& colours) {
    QImage image(4, 2, format);
    image.setColorTable(EightBit(colours));
    image.fill(0);
    return image;
}

const Words kGifColours = {0x001F, 0x03E0, 0x7C00, Rgb(17, 17, 17)};

struct ImportCase {
    const char* name;
    // Makes the file in dir; returns its path.
    QString (*make)(const QDir& dir);
    // What it holds; empty: what the palette reader reads from it.
    Words colours;
    const char* read; // what the undo step says the file was read as
};
void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.name;
}

QString WriteBytes(const QDir& dir, const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

class ImportTest : public PaletteTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportTest, WritesTheColoursFromTheAddressAsOneStep) {
    const ImportCase& c = GetParam();
    OpenThroughMenu(WriteFile(QStringLiteral("import.bin"), Pattern(64)));
    const QByteArray before = Bytes();
    m_openPath = c.make(QDir(m_dir.path()));
    const Words colours = c.colours.empty() ? CoreRead(m_openPath) : c.colours;
    ASSERT_FALSE(colours.empty());
    ASSERT_LE(colours.size(), 30u);
    GoTo(3);

    MenuAction(ID_PALETTE_IMPORT)->trigger();
    ASSERT_EQ(m_openCalls, QStringList{QStringLiteral("Import Palette")});
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    // Each word keeps its top bit (the pattern sets some).
    Words kept = colours;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        kept[k] |= WordAt(before, 3 + 2 * static_cast<std::uint32_t>(k)) & 0x8000;
    }
    ASSERT_NE(kept, colours) << "some top bit is set in the pattern";
    QByteArray expected = before;
    PutWords(expected, 3, kept);
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(Address()->GetValue(), 3u);
    ExpectShowsWordAt(3);
    EXPECT_TRUE(Dlg().IsModified());
    ASSERT_EQ(Dlg().UndoStack().count(), 1);
    EXPECT_EQ(Dlg().UndoStack().text(0),
              QStringLiteral("Import %1 colors from %2").arg(colours.size()).arg(c.read));
    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(Dlg().IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportTest,
    ::testing::Values(
        ImportCase{"JascFromPaintShopPro",
                   [](const QDir&) { return Fixture("psp_sprite.pal"); },
                   {},
                   "JASC palette"},
        ImportCase{"GimpPalette",
                   [](const QDir&) { return Fixture("gimp_sprite.gpl"); },
                   {},
                   "GIMP palette"},
        ImportCase{"AdobeColorTable",
                   [](const QDir&) { return Fixture("photoshop_sprite.act"); },
                   {},
                   "Adobe color table"},
        ImportCase{"RiffPalette",
                   [](const QDir&) { return Fixture("windows_sprite.pal"); },
                   {},
                   "RIFF palette"},
        ImportCase{"RawWords",
                   [](const QDir& dir) {
                       const std::vector<std::uint8_t> raw = WritePalette(PaletteFormat::Raw, kRun);
                       return WriteBytes(dir, "run.bin",
                                         QByteArray(reinterpret_cast<const char*>(raw.data()),
                                                    static_cast<qsizetype>(raw.size())));
                   },
                   kRun, "Raw SNES colors"},
        ImportCase{"IndexedPng",
                   [](const QDir& dir) {
                       return SaveImage(dir.filePath(QStringLiteral("run.png")),
                                        Indexed(QImage::Format_Indexed8, kRun), "PNG");
                   },
                   kRun, "PNG image"},
        ImportCase{"TwoColorPng",
                   [](const QDir& dir) {
                       return SaveImage(dir.filePath(QStringLiteral("mono.png")),
                                        Indexed(QImage::Format_Mono, {0x7FFF, 0x0000}), "PNG");
                   },
                   {0x7FFF, 0x0000},
                   "PNG image"},
        ImportCase{"IndexedBmp",
                   [](const QDir& dir) {
                       return SaveImage(dir.filePath(QStringLiteral("run.bmp")),
                                        Indexed(QImage::Format_Indexed8, kRun), "BMP");
                   },
                   kRun, "BMP image"},
        ImportCase{"GifGlobalTable",
                   [](const QDir& dir) { return WriteBytes(dir, "global.gif", Gif(true)); },
                   kGifColours, "GIF image"},
        ImportCase{"GifLocalTable",
                   [](const QDir& dir) { return WriteBytes(dir, "local.gif", Gif(false)); },
                   kGifColours, "GIF image"},
        // Judged by content: a PNG named as a palette is still an image.
        ImportCase{"PngNamedPal",
                   [](const QDir& dir) {
                       return SaveImage(dir.filePath(QStringLiteral("image.pal")),
                                        Indexed(QImage::Format_Indexed8, kRun), "PNG");
                   },
                   kRun, "PNG image"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    QString (*make)(const QDir& dir);
    const char* message; // its start, after the file's path where it names it
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedImportTest : public PaletteTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedImportTest, SaysWhyAndChangesNothing) {
    const RefusedCase& c = GetParam();
    OpenThroughMenu(WriteFile(QStringLiteral("refused.bin"), Pattern(64)));
    const QByteArray before = Bytes();
    m_openPath = c.make(QDir(m_dir.path()));
    MenuAction(ID_PALETTE_IMPORT)->trigger();
    ASSERT_EQ(m_messages.size(), 1);
    const QString message =
        QString::fromLatin1(c.message).replace(QStringLiteral("PATH"), m_openPath);
    EXPECT_TRUE(m_messages[0].startsWith(message)) << m_messages[0].toStdString();
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(Dlg().UndoStack().canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedImportTest,
    ::testing::Values(
        RefusedCase{"TrueColorPng",
                    [](const QDir& dir) {
                        QImage image(2, 2, QImage::Format_RGB32);
                        image.fill(Qt::red);
                        return SaveImage(dir.filePath(QStringLiteral("photo.png")), image, "PNG");
                    },
                    "photo.png has no color table. Only an indexed image"},
        RefusedCase{"GifWithoutATable",
                    [](const QDir& dir) {
                        QByteArray gif = Gif(false);
                        gif[gif.indexOf('\x2C') + 9] = 0; // the image's table flag
                        gif.remove(gif.indexOf('\x2C') + 10, 12);
                        return WriteBytes(dir, "bare.gif", gif);
                    },
                    "bare.gif has no color table."},
        RefusedCase{"BrokenPng",
                    [](const QDir& dir) {
                        return WriteBytes(dir, "broken.png",
                                          QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
                    },
                    "broken.png: not a readable PNG image"},
        RefusedCase{"TruncatedJasc",
                    [](const QDir& dir) {
                        return WriteBytes(dir, "cut.pal", "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n");
                    },
                    "cut.pal: JASC palette: line"},
        RefusedCase{"UnknownFormat",
                    [](const QDir& dir) { return WriteBytes(dir, "odd.dat", "abc"); },
                    "odd.dat: Unknown palette format"},
        RefusedCase{"Missing",
                    [](const QDir& dir) { return dir.filePath(QStringLiteral("missing.pal")); },
                    "Cannot open PATH: "},
        RefusedCase{"Folder",
                    [](const QDir& dir) {
                        dir.mkdir(QStringLiteral("folder.pal"));
                        return dir.filePath(QStringLiteral("folder.pal"));
                    },
                    "Cannot read PATH: not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaletteTest, AnImportCutAtTheImageEndSaysHowManyColoursItWrote) {
    OpenThroughMenu(WriteFile(QStringLiteral("end.bin"), Pattern(64)));
    const QByteArray before = Bytes();
    m_openPath = Fixture("cgram.bin");
    const Words colours = CoreRead(m_openPath);
    ASSERT_EQ(colours.size(), 256u);
    GoTo(0x39);
    MenuAction(ID_PALETTE_IMPORT)->trigger();
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("Imported 3 of 256 colors: the image ends at 00003F.")});
    QByteArray expected = before;
    Words written(colours.begin(), colours.begin() + 3);
    for (std::size_t k = 0; k < written.size(); ++k) {
        written[k] |= WordAt(before, 0x39 + 2 * static_cast<std::uint32_t>(k)) & 0x8000;
    }
    PutWords(expected, 0x39, written);
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(Dlg().UndoStack().count(), 1);
}

// Text is never taken for raw words by its content (a 12-byte note is six even-sized
// "words"), but the raw filter chosen in the dialog reads any file as raw words.
TEST_F(PaletteTest, TextIsReadAsRawWordsOnlyThroughTheRawFilter) {
    OpenThroughMenu(WriteFile(QStringLiteral("text.bin"), Pattern(64)));
    const QByteArray before = Bytes();
    m_openPath = WriteBytes(QDir(m_dir.path()), "note.txt", "hello world!");
    MenuAction(ID_PALETTE_IMPORT)->trigger();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("Unknown palette format")))
        << m_messages[0].toStdString();
    EXPECT_EQ(Bytes(), before);

    m_messages.clear();
    m_openFilter = QString::fromLatin1(PaletteFormatInfoOf(PaletteFormat::Raw).filter);
    MenuAction(ID_PALETTE_IMPORT)->trigger();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    ASSERT_EQ(Dlg().UndoStack().count(), 1);
    EXPECT_EQ(Dlg().UndoStack().text(0), QStringLiteral("Import 6 colors from Raw SNES colors"));
    const QByteArray text("hello world!");
    for (int k = 0; k < 12; k += 2) {
        EXPECT_EQ(WordAt(Bytes(), k) & 0x7FFF, ((static_cast<unsigned char>(text[k + 1]) << 8) |
                                                static_cast<unsigned char>(text[k])) &
                                                   0x7FFF);
    }
}

TEST_F(PaletteTest, CancellingAnImportChangesNothing) {
    OpenThroughMenu(WriteFile(QStringLiteral("cancel.bin"), Pattern(64)));
    const QByteArray before = Bytes();
    MenuAction(ID_PALETTE_IMPORT)->trigger();
    EXPECT_EQ(m_openCalls.size(), 1);
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(Dlg().IsModified());
    EXPECT_TRUE(m_messages.isEmpty());
}

struct ExportCase {
    const char* name;
    const char* typed; // the name typed into the save dialog
    int filter;        // the filter chosen there, a row of the save filters
    const char* saved; // the file written
    PaletteFormat format;
};
void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportTest : public PaletteTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportTest, WritesTheWordsInTheFormatTheNameOrFilterGives) {
    const ExportCase& c = GetParam();
    QByteArray image = Pattern(64);
    image[0x12] = static_cast<char>(image[0x12] | 0x80); // a top bit, which no file keeps
    OpenThroughMenu(WriteFile(QStringLiteral("exp.bin"), image));
    GoTo(0x11);
    m_savePath = m_dir.filePath(QString::fromLatin1(c.typed));
    m_saveFilter = kSaveFilters[c.filter];
    Export(5);
    ASSERT_EQ(m_saveCalls, QStringList{QStringLiteral("Export Palette")});
    EXPECT_EQ(QFileInfo(m_saveStart).fileName(), QStringLiteral("exp-000011.pal"));
    EXPECT_EQ(m_savePreset, kSaveFilters[0]);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();

    const QString saved = m_dir.filePath(QString::fromLatin1(c.saved));
    Words colours;
    std::string error;
    PaletteFormat detected = PaletteFormat::RiffPal;
    ASSERT_TRUE(ReadPaletteFile(CorePath(saved), colours, error, &detected)) << error;
    EXPECT_EQ(detected, c.format);
    EXPECT_EQ(colours, Masked(WordsAt(0x11, 5)));
    EXPECT_TRUE(Masked(WordsAt(0x11, 5)) != WordsAt(0x11, 5)) << "a top bit was set";
    if (c.format == PaletteFormat::Gimp) {
        EXPECT_TRUE(ReadFile(saved).contains("\nName: out\n"));
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
    EXPECT_FALSE(Dlg().IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportTest,
    ::testing::Values(
        ExportCase{"Jasc", "out.pal", 0, "out.pal", PaletteFormat::JascPal},
        ExportCase{"Gimp", "out.gpl", 1, "out.gpl", PaletteFormat::Gimp},
        ExportCase{"Act", "out.act", 2, "out.act", PaletteFormat::Act},
        ExportCase{"Raw", "out.bin", 3, "out.bin", PaletteFormat::Raw},
        ExportCase{"BareNameTakesTheFiltersExtension", "out", 1, "out.gpl", PaletteFormat::Gimp},
        ExportCase{"TypedExtensionWinsOverTheFilter", "out.ACT", 0, "out.ACT", PaletteFormat::Act},
        ExportCase{"UnknownExtensionIsKept", "out.txt", 3, "out.txt", PaletteFormat::Raw}),
    [](const auto& info) { return std::string(info.param.name); });

// The box keeps its width, and so its place, whatever range it says.
TEST_F(PaletteTest, TheExportDialogKeepsItsWidthWhileTheAddressIsTyped) {
    OpenThroughMenu(WriteFile(QStringLiteral("wide.bin"), Pattern(0x20000)));
    MenuAction(ID_PALETTE_EXPORT)->trigger();
    CExportPaletteDlg* dlg = ExportDialog();
    ASSERT_NE(dlg, nullptr);
    const int width = dlg->width();
    for (const char* address : {"1", "", "1FFFE", "1FFFF", "FFFFFFFF", "0", "1FFF0"}) {
        SCOPED_TRACE(address);
        Retype(dlg->AddressEdit(), QString::fromLatin1(address));
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg->width(), width) << dlg->RangeLabel()->text().toStdString();
        EXPECT_LE(dlg->RangeLabel()->sizeHint().width(), dlg->RangeLabel()->width());
    }
    dlg->reject();
}

TEST_F(PaletteTest, TheExportDialogFitsTheCountToTheImageEnd) {
    OpenThroughMenu(WriteFile(QStringLiteral("fit.bin"), Pattern(64)));
    GoTo(0x10);
    MenuAction(ID_PALETTE_EXPORT)->trigger();
    CExportPaletteDlg* dlg = ExportDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isModal());
    EXPECT_EQ(dlg->AddressEdit()->text(), QStringLiteral("000010"));
    EXPECT_EQ(dlg->CountSpin()->value(), 16);
    EXPECT_EQ(dlg->CountSpin()->minimum(), 1);
    EXPECT_EQ(dlg->CountSpin()->maximum(), 24) << "the words left from 000010";
    EXPECT_EQ(dlg->RangeLabel()->text(), QStringLiteral("Bytes 000010-00002F"));

    struct Step {
        const char* address;
        int count;
        bool ok;
        const char* range;
    };
    for (const Step& s : {Step{"3A", 3, true, "Bytes 00003A-00003F, up to the image end"},
                          // Typed digit by digit: at "3" all 16 fit.
                          Step{"3F", 16, false, "Past the image's last word, 00003E."},
                          Step{"", 16, false, "Past the image's last word, 00003E."},
                          Step{"2", 16, true, "Bytes 000002-000021"}}) {
        SCOPED_TRACE(s.address);
        Retype(dlg->AddressEdit(), QString::fromLatin1(s.address));
        EXPECT_EQ(dlg->CountSpin()->value(), s.count);
        EXPECT_EQ(dlg->OkButton()->isEnabled(), s.ok);
        EXPECT_EQ(dlg->RangeLabel()->text(), QString::fromLatin1(s.range));
    }
    Retype(dlg->AddressEdit(), QStringLiteral("3a"));
    m_savePath = m_dir.filePath(QStringLiteral("end.bin"));
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(CoreRead(m_savePath), Masked(WordsAt(0x3A, 3)));
}

struct FailedExportCase {
    const char* name;
    // Prepares the place in dir; returns the path the save dialog answers.
    QString (*make)(const QDir& dir);
};
void PrintTo(const FailedExportCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedExportTest : public PaletteTest,
                         public ::testing::WithParamInterface<FailedExportCase> {};

TEST_P(FailedExportTest, SaysWhichFileAndWhyAndLeavesNothingBehind) {
    OpenThroughMenu(WriteFile(QStringLiteral("fail.bin"), Pattern(64)));
    const QDir dir(m_dir.filePath(QStringLiteral("target")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    m_savePath = GetParam().make(dir);
    const QStringList before =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    Export(16);
    ASSERT_EQ(m_messages.size(), 1);
    const QString start =
        QStringLiteral("Could not write %1: ").arg(QDir::toNativeSeparators(m_savePath));
    EXPECT_TRUE(m_messages[0].startsWith(start) && m_messages[0].size() > start.size())
        << m_messages[0].toStdString();
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo(m_savePath).isFile()) << "nothing took its place";
}

INSTANTIATE_TEST_SUITE_P(
    Places, FailedExportTest,
    ::testing::Values(
        // Root writes anywhere, so the folder itself must be missing or no folder.
        FailedExportCase{"FolderIsAFile",
                         [](const QDir& dir) {
                             QFile file(dir.filePath(QStringLiteral("plain")));
                             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                             return dir.filePath(QStringLiteral("plain/out.pal"));
                         }},
        FailedExportCase{
            "FolderMissing",
            [](const QDir& dir) { return dir.filePath(QStringLiteral("none/out.pal")); }},
        // Renamed over, a pipe or device node would be gone.
        FailedExportCase{"TargetIsAPipe",
                         [](const QDir& dir) {
                             const std::string name =
                                 MakeSpecialFile(dir.path().toStdString(), "fifo.pal");
                             EXPECT_FALSE(name.empty());
                             return dir.filePath(QString::fromStdString(name));
                         }},
        FailedExportCase{"TargetIsAFolder",
                         [](const QDir& dir) {
                             EXPECT_TRUE(dir.mkdir(QStringLiteral("out.pal")));
                             return dir.filePath(QStringLiteral("out.pal"));
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaletteTest, CancellingAnExportAtEitherDialogWritesNothing) {
    OpenThroughMenu(WriteFile(QStringLiteral("cancel.bin"), Pattern(64)));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        MenuAction(ID_PALETTE_EXPORT)->trigger();
        CExportPaletteDlg* dlg = ExportDialog();
        ASSERT_NE(dlg, nullptr);
        if (escape) {
            QTest::keyClick(dlg->CountSpin(), Qt::Key_Escape);
        } else {
            dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }
        EXPECT_EQ(ExportDialog(), nullptr);
    }
    EXPECT_TRUE(m_saveCalls.isEmpty()) << "no save dialog after Cancel";
    m_savePath.clear();
    Export(16);
    EXPECT_EQ(m_saveCalls.size(), 1);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cancel.bin")});
    EXPECT_TRUE(m_messages.isEmpty());
}

// The dialog asked about the name as typed; an extension added to it makes another
// name, which may be taken.
TEST_F(PaletteTest, ABareNameAsksBeforeTheFileItsExtensionNamesIsReplaced) {
    OpenThroughMenu(WriteFile(QStringLiteral("ask.bin"), Pattern(64)));
    const QString taken = WriteFile(QStringLiteral("taken.pal"), "keep");
    m_savePath = m_dir.filePath(QStringLiteral("taken"));
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        m_questionAnswer = answer;
        m_questions.clear();
        Export(4);
        EXPECT_EQ(m_questions, QStringList{QStringLiteral(
                                   "taken.pal already exists.\nDo you want to replace it?")});
    }
    EXPECT_EQ(CoreRead(taken), Masked(WordsAt(0, 4)));
    EXPECT_TRUE(m_messages.isEmpty());
}

// A file with a second hard link is written in place: both names still show the
// one file, and it holds the export.
TEST_F(PaletteTest, ExportingOverAHardLinkedFileKeepsTheLink) {
    OpenThroughMenu(WriteFile(QStringLiteral("hard.bin"), Pattern(64)));
    const QString first = WriteFile(QStringLiteral("first.act"), "old");
    const QString second = m_dir.filePath(QStringLiteral("second.act"));
    std::error_code error;
    std::filesystem::create_hard_link(QFile::encodeName(first).toStdString(),
                                      QFile::encodeName(second).toStdString(), error);
    if (error) {
        GTEST_SKIP() << "no hard links here: " << error.message();
    }
    m_savePath = first;
    Export(16);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    EXPECT_EQ(CoreRead(second), Masked(WordsAt(0, 16)));
    EXPECT_EQ(QFileInfo(first).size(), QFileInfo(second).size());
}

TEST_F(PaletteTest, ExportingThroughALinkReplacesItsTargetAndKeepsTheLink) {
    OpenThroughMenu(WriteFile(QStringLiteral("link.bin"), Pattern(64)));
    const QString real = WriteFile(QStringLiteral("real.act"), "old");
    const QString link = m_dir.filePath(QStringLiteral("link.act"));
    std::error_code linked;
    std::filesystem::create_symlink("real.act", link.toStdU16String(), linked);
    if (linked) {
        GTEST_SKIP() << "this system makes no symbolic links for a test (" << linked.message()
                     << ")";
    }
    m_savePath = link;
    Export(16);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(CoreRead(real), Masked(WordsAt(0, 16)));
}

} // namespace
