// Colour editing and address navigation, driven by keys and clicks.
#include "editor_fixture.h"

#include <QApplication>
#include <QImage>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>

#include <vector>

namespace {

struct Step {
    const char* keys; // typed after the previous step; nullptr empties the field
    const char* text; // what the field then shows
    std::uint32_t value;
};

void TypeStep(QLineEdit* edit, const Step& step) {
    if (step.keys == nullptr) {
        EditorTest::Retype(edit, QString());
    } else {
        QTest::keyClicks(edit, QString::fromLatin1(step.keys));
    }
}

void ClickIndicator(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

} // namespace

TEST_F(EditorTest, TypingTheAddressMovesAndClampsToTheLastWord) {
    const QByteArray bytes = Pattern(0x8000);
    OpenThroughMenu(WriteFile(QStringLiteral("rom.bin"), bytes));
    const std::vector<Step> steps = {
        {nullptr, "", 0},        {"F", "F", 0xF},  {"F", "FF", 0xFF}, {"F", "FFF", 0xFFF},
        {"F", "007FFE", 0x7FFE}, {nullptr, "", 0}, {"1", "1", 1},
    };
    for (const Step& step : steps) {
        TypeStep(Address()->Edit(), step);
        EXPECT_EQ(Address()->Edit()->text(), QString::fromLatin1(step.text));
        ExpectShowsWordAt(step.value);
    }
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Dlg().Image().Data()), bytes.size()), bytes)
        << "moving around writes nothing";
}

struct RawCase {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

class RawColorTest : public EditorTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawColorTest, WritesTheWordAndShowsItsComponents) {
    const QByteArray bytes = Pattern(64);
    OpenThroughMenu(WriteFile(QStringLiteral("raw.bin"), bytes));
    Retype(Address()->Edit(), QStringLiteral("9"));
    for (const Step& step : GetParam().steps) {
        TypeStep(RawColor()->Edit(), step);
        EXPECT_EQ(RawColor()->Edit()->text(), QString::fromLatin1(step.text));
        const auto w = static_cast<std::uint16_t>(step.value);
        EXPECT_EQ(ImageWord(9), w);
        EXPECT_EQ(Edit(IDC_RED_EDIT)->text(), QString::number(Bgr555Red(w)));
        EXPECT_EQ(Edit(IDC_GREEN_EDIT)->text(), QString::number(Bgr555Green(w)));
        EXPECT_EQ(Edit(IDC_BLUE_EDIT)->text(), QString::number(Bgr555Blue(w)));
        EXPECT_EQ(Slider(IDC_GREEN_SLIDER)->value(), Bgr555Green(w));
        EXPECT_EQ(Msb()->isChecked(), Bgr555Msb(w));
        EXPECT_EQ(Strip()->SwatchColor(8), Bgr555ToColorref(w));
    }
    // The neighbours are untouched.
    EXPECT_EQ(ImageWord(7), WordAt(bytes, 7));
    EXPECT_EQ(ImageWord(11), WordAt(bytes, 11));
}

INSTANTIATE_TEST_SUITE_P(
    Words, RawColorTest,
    ::testing::Values(RawCase{"TopBitOnly",
                              {{nullptr, "", 0},
                               {"8", "8", 0x8},
                               {"0", "80", 0x80},
                               {"0", "800", 0x800},
                               {"0", "8000", 0x8000}}},
                      RawCase{"OverLongClampsToFFFF",
                              {{nullptr, "", 0}, {"1234", "1234", 0x1234}, {"5", "FFFF", 0xFFFF}}},
                      RawCase{"LowerCaseDigits", {{nullptr, "", 0}, {"7c1f", "7C1F", 0x7C1F}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, TopBitWordShowsBlackWithTheBoxChecked) {
    OpenThroughMenu(WriteFile(QStringLiteral("msb.bin"), Pattern(16)));
    Retype(RawColor()->Edit(), QStringLiteral("8000"));
    EXPECT_EQ(ImageWord(0), 0x8000);
    EXPECT_TRUE(Msb()->isChecked());
    EXPECT_EQ(Strip()->SwatchColor(8), 0x000000u);
    for (int id : {IDC_RED_EDIT, IDC_GREEN_EDIT, IDC_BLUE_EDIT}) {
        EXPECT_EQ(Edit(id)->text(), QStringLiteral("0"));
    }
}

struct ComponentCase {
    const char* name;
    int field;
    std::vector<Step> steps;
};
void PrintTo(const ComponentCase& c, std::ostream* os) {
    *os << c.name;
}

class ComponentFieldTest : public EditorTest,
                           public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(ComponentFieldTest, AppliesTheClampedComponentAndKeepsTheRest) {
    const ComponentCase& c = GetParam();
    const QByteArray bytes = Pattern(64);
    OpenThroughMenu(WriteFile(QStringLiteral("rgb.bin"), bytes));
    Retype(Address()->Edit(), QStringLiteral("21"));
    const std::uint16_t before = WordAt(bytes, 0x21);
    const int slider = c.field == IDC_RED_EDIT     ? IDC_RED_SLIDER
                       : c.field == IDC_GREEN_EDIT ? IDC_GREEN_SLIDER
                                                   : IDC_BLUE_SLIDER;
    for (const Step& step : c.steps) {
        TypeStep(Edit(c.field), step);
        EXPECT_EQ(Edit(c.field)->text(), QString::fromLatin1(step.text));
        const auto v = static_cast<std::uint8_t>(step.value);
        const std::uint16_t expected =
            c.field == IDC_RED_EDIT
                ? MakeBgr555(v, Bgr555Green(before), Bgr555Blue(before), Bgr555Msb(before))
            : c.field == IDC_GREEN_EDIT
                ? MakeBgr555(Bgr555Red(before), v, Bgr555Blue(before), Bgr555Msb(before))
                : MakeBgr555(Bgr555Red(before), Bgr555Green(before), v, Bgr555Msb(before));
        EXPECT_EQ(ImageWord(0x21), expected) << "after " << (step.keys ? step.keys : "<empty>");
        EXPECT_EQ(Slider(slider)->value(), static_cast<int>(step.value));
        EXPECT_EQ(RawColor()->Edit()->text(), Hex(expected, 4));
        EXPECT_EQ(Strip()->SwatchColor(8), Bgr555ToColorref(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ComponentFieldTest,
    ::testing::Values(
        ComponentCase{
            "RedFourThenFive", IDC_RED_EDIT, {{nullptr, "", 0}, {"4", "4", 4}, {"5", "31", 31}}},
        ComponentCase{
            "LoneMinus", IDC_GREEN_EDIT, {{nullptr, "", 0}, {"-", "-", 0}, {"5", "0", 0}}},
        ComponentCase{"TrailingLettersStay",
                      IDC_BLUE_EDIT,
                      {{nullptr, "", 0}, {"7", "7", 7}, {"x", "7x", 7}}},
        ComponentCase{"LettersReadZero", IDC_RED_EDIT, {{nullptr, "", 0}, {"ab", "ab", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, GreenSliderThenCheckBoxOnATopBitWord) {
    QByteArray bytes = Pattern(64);
    bytes[0x30] = char(0x1F);
    bytes[0x31] = char(0x80);
    OpenThroughMenu(WriteFile(QStringLiteral("slider.bin"), bytes));
    Retype(Address()->Edit(), QStringLiteral("30"));
    ASSERT_EQ(RawColor()->Edit()->text(), QStringLiteral("801F"));

    QSlider* green = Slider(IDC_GREEN_SLIDER);
    green->setFocus();
    QTest::keyClick(green, Qt::Key_Right);
    EXPECT_EQ(green->value(), 1);
    EXPECT_EQ(ImageWord(0x30), 0x803F);
    EXPECT_EQ(Edit(IDC_GREEN_EDIT)->text(), QStringLiteral("1"));
    EXPECT_EQ(RawColor()->Edit()->text(), QStringLiteral("803F"));
    EXPECT_EQ(Strip()->SwatchColor(8), Bgr555ToColorref(0x003F));

    ClickIndicator(Msb());
    EXPECT_FALSE(Msb()->isChecked());
    EXPECT_EQ(ImageWord(0x30), 0x003F);
    EXPECT_EQ(RawColor()->Edit()->text(), QStringLiteral("003F"));
    EXPECT_EQ(Strip()->SwatchColor(8), Bgr555ToColorref(0x003F));

    // A key at the end of the range still applies the positions as they stand.
    Retype(Edit(IDC_RED_EDIT), QStringLiteral("q"));
    ASSERT_EQ(ImageWord(0x30), 0x0020);
    Slider(IDC_RED_SLIDER)->setFocus();
    QTest::keyClick(Slider(IDC_RED_SLIDER), Qt::Key_Left);
    EXPECT_EQ(Edit(IDC_RED_EDIT)->text(), QStringLiteral("0"));
    EXPECT_EQ(ImageWord(0x30), 0x0020);
}

TEST_F(EditorTest, SliderDragAppliesEachStep) {
    OpenThroughMenu(WriteFile(QStringLiteral("drag.bin"), QByteArray(8, 0)));
    QSlider* blue = Slider(IDC_BLUE_SLIDER);
    // What a drag does: the position moves step by step while pressed.
    blue->setSliderDown(true);
    for (int pos : {3, 9, 17}) {
        blue->setSliderPosition(pos);
        EXPECT_EQ(Edit(IDC_BLUE_EDIT)->text(), QString::number(pos));
        EXPECT_EQ(ImageWord(0), MakeBgr555(0, 0, static_cast<std::uint8_t>(pos), false));
    }
    blue->setSliderDown(false);
    EXPECT_EQ(ImageWord(0), MakeBgr555(0, 0, 17, false));
}

struct SpinCase {
    const char* start;
    bool up;
    std::uint32_t landed;
};
void PrintTo(const SpinCase& c, std::ostream* os) {
    *os << (c.up ? "up from " : "down from ") << c.start;
}

class SpinTest : public EditorTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinTest, OneClickMovesByAWord) {
    const SpinCase& c = GetParam();
    OpenThroughMenu(WriteFile(QStringLiteral("spin.bin"), Pattern(64)));
    Retype(Address()->Edit(), QString::fromLatin1(c.start));
    QTest::mouseClick(c.up ? Spin()->UpButton() : Spin()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Address()->Edit()->text(), Hex(c.landed, 6));
    ExpectShowsWordAt(c.landed);
}

INSTANTIATE_TEST_SUITE_P(Clicks, SpinTest,
                         ::testing::Values(SpinCase{"10", true, 0x12}, SpinCase{"11", false, 0xF},
                                           SpinCase{"0", false, 62}, SpinCase{"3E", true, 0}),
                         [](const auto& info) {
                             return std::string(info.param.up ? "UpFrom" : "DownFrom") +
                                    info.param.start;
                         });

TEST_F(EditorTest, ArrowKeysInTheAddressFieldStepByAWord) {
    OpenThroughMenu(WriteFile(QStringLiteral("keys.bin"), Pattern(64)));
    Retype(Address()->Edit(), QStringLiteral("20"));
    QTest::keyClick(Address()->Edit(), Qt::Key_Up);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("000022"));
    QTest::keyClick(Address()->Edit(), Qt::Key_Down);
    QTest::keyClick(Address()->Edit(), Qt::Key_Down);
    EXPECT_EQ(Address()->Edit()->text(), QStringLiteral("00001E"));
    ExpectShowsWordAt(0x1E);
}

// The field stays the source of the address; the document's edit position follows it and
// announces each address the editor moves to once, whatever moved it.
TEST_F(EditorTest, TheEditPositionAnnouncesEachAddressTheEditorMovesTo) {
    OpenThroughMenu(WriteFile(QStringLiteral("position.bin"), Pattern(0x100)));
    CRomDocument& doc = Dlg().Document();
    QSignalSpy moved(&doc.Position(), &CEditPosition::AddressChanged);
    Retype(Address()->Edit(), QStringLiteral("41")); // emptied first: 0, where it stands
    Retype(RawColor()->Edit(), QStringLiteral("7FFF"));
    QTest::keyClick(Address()->Edit(), Qt::Key_Up);
    Address()->SetValue(0x43, 6); // the same address again
    doc.Undo();                   // the edit at 0x41
    ASSERT_TRUE(doc.ReplaceAll(std::vector<std::uint8_t>(0x20, 0x11), QStringLiteral("Patch")));
    std::vector<std::uint32_t> addresses;
    for (const QList<QVariant>& args : moved) {
        addresses.push_back(args[0].toUInt());
    }
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x4, 0x41, 0x43, 0x41, 0x1E}));
    ExpectShowsWordAt(0x1E);
}

TEST_F(EditorTest, UpDownBeforeAnyLoadChangesOnlyTheNumber) {
    CMainDlg& dlg = Dlg();
    QTest::mouseClick(Spin()->UpButton(), Qt::LeftButton);
    EXPECT_NE(Address()->Edit()->text(), QStringLiteral("000000"));
    EXPECT_EQ(RawColor()->Edit()->text(), QStringLiteral("0000"));
    EXPECT_EQ(Edit(IDC_RED_EDIT)->text(), QString());
    for (int k = 0; k < CPaletteStrip::kSwatches; ++k) {
        EXPECT_EQ(Strip()->SwatchColor(k), NO_COLOR);
    }
    EXPECT_FALSE(dlg.Image().IsLoaded());
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(EditorTest, LoadingShowsAddressZeroAlsoWhenTheFieldShowsItAlready) {
    QByteArray first = Pattern(32);
    QByteArray second = first;
    second[0] = char(0x55);
    second[1] = char(0x2A);
    OpenThroughMenu(WriteFile(QStringLiteral("first.bin"), first));
    ASSERT_EQ(Address()->Edit()->text(), QStringLiteral("000000"));
    OpenThroughMenu(WriteFile(QStringLiteral("second.bin"), second));
    EXPECT_EQ(RawColor()->Edit()->text(), QStringLiteral("2A55"));
    ExpectShowsWordAt(0);
}

namespace {

// Pixels of a strong hue in the slider's tick rows: the ticks are grey unless the
// style marks the slider as focused.
int FocusColouredTickPixels(QSlider* slider) {
    const QImage image = slider->grab().toImage();
    const int tickRows =
        slider->style()->pixelMetric(QStyle::PM_SliderTickmarkOffset, nullptr, slider);
    int coloured = 0;
    for (int y = image.height() - tickRows; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            coloured += image.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
        }
    }
    return coloured;
}

// Only the slider that has the keyboard focus may look focused: not a slider
// painted for the first time after a load, and not one the focus has left.
TEST_F(EditorTest, OnlyTheSliderWithTheKeyboardFocusLooksFocused) {
    const int ids[] = {IDC_RED_SLIDER, IDC_GREEN_SLIDER, IDC_BLUE_SLIDER};
    Dlg().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
    // As on a fresh start: the style has cached nothing of the sliders yet.
    QPixmapCache::clear();
    OpenThroughMenu(WriteFile(QStringLiteral("focus.bin"), Pattern(64)));
    for (int id : ids) {
        EXPECT_FALSE(Slider(id)->hasFocus());
        EXPECT_EQ(FocusColouredTickPixels(Slider(id)), 0) << "slider " << id << " after the load";
    }

    // Tab from the blue number field reaches the red slider's place in the tab order.
    Edit(IDC_BLUE_EDIT)->setFocus();
    QWidget* focused = nullptr;
    for (int i = 0; i < 12 && focused != Slider(IDC_RED_SLIDER); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    ASSERT_EQ(focused, Slider(IDC_RED_SLIDER));
    EXPECT_GT(FocusColouredTickPixels(Slider(IDC_RED_SLIDER)), 0) << "the focused one shows it";
    EXPECT_EQ(FocusColouredTickPixels(Slider(IDC_GREEN_SLIDER)), 0);

    QTest::keyClick(Slider(IDC_RED_SLIDER), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), Slider(IDC_RED_SLIDER));
    for (int id : ids) {
        if (QApplication::focusWidget() != Slider(id)) {
            EXPECT_EQ(FocusColouredTickPixels(Slider(id)), 0) << "slider " << id;
        }
    }
}

} // namespace
