// The Adjust Colors and Gradient dialogs on their own: their settings driven by keys and
// clicks, and what they make of a run of words against the core's colour operations.
#include "controls/colour_run_view.h"
#include "core/colour_ops.h"
#include "editor/adjust_colours_dlg.h"
#include "editor/gradient_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// 40 words with every kind of colour, some with the top bit set.
std::vector<Bgr555> Run40() {
    std::vector<Bgr555> words;
    for (unsigned k = 0; k < 40; ++k) {
        words.push_back(static_cast<Bgr555>((k * 0x0C63u + 0x1F) ^ (k % 3 == 0 ? 0x8000u : 0u)));
    }
    return words;
}

std::vector<Bgr555> Adjusted(std::vector<Bgr555> words, std::size_t n, ColourAdjust a) {
    words.resize(n);
    AdjustColours(words, a);
    return words;
}

std::vector<Bgr555> Ramp(std::vector<Bgr555> words, std::size_t n, GradientSpace space) {
    words.resize(n);
    MakeGradient(words, space);
    return words;
}

void Retype(QSpinBox* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

TEST(AdjustColoursDlg, SlidersAndFieldsChangeTheRunTogether) {
    const std::vector<Bgr555> words = Run40();
    CAdjustColoursDlg dlg(nullptr, 0x1400, words, 0x8000);
    dlg.show();
    QSignalSpy changed(&dlg, &CRecolourDlg::ResultChanged);

    // At first nothing changes: 16 colours, color 0 left alone.
    EXPECT_EQ(dlg.Count(), 16);
    EXPECT_TRUE(dlg.LeaveFirstCheck()->isChecked());
    EXPECT_EQ(dlg.LeaveFirstCheck()->text(), QStringLiteral("Leave color &0 alone"));
    EXPECT_EQ(dlg.Result(), std::vector<Bgr555>(words.begin(), words.begin() + 16));
    EXPECT_EQ(dlg.RangeLabel()->text(), QStringLiteral("Bytes 001400-00141F"));

    // A page on the hue slider is 18 degrees; the field follows.
    dlg.HueSlider()->setFocus();
    QTest::keyClick(dlg.HueSlider(), Qt::Key_PageUp);
    EXPECT_EQ(dlg.HueField()->value(), 18);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dlg.Result(), Adjusted(words, 16, {18, 0, 0, true}));

    // A number typed into a field moves its slider.
    Retype(dlg.ChromaField(), QStringLiteral("-40"));
    EXPECT_EQ(dlg.ChromaSlider()->value(), -40);
    Retype(dlg.LightnessField(), QStringLiteral("25"));
    EXPECT_EQ(dlg.LightnessSlider()->value(), 25);
    const ColourAdjust all{18, -40, 25, true};
    EXPECT_EQ(dlg.Result(), Adjusted(words, 16, all));
    EXPECT_EQ(dlg.Result()[0], words[0]);
    EXPECT_EQ(dlg.RunView()->Before(), std::vector<Bgr555>(words.begin(), words.begin() + 16));
    EXPECT_EQ(dlg.RunView()->After(), dlg.Result());

    // Color 0 joins in when the box is cleared.
    const int before = changed.count();
    // On the box itself: the row is wider than the box and its text.
    QTest::mouseClick(dlg.LeaveFirstCheck(), Qt::LeftButton, {},
                      QPoint(6, dlg.LeaveFirstCheck()->height() / 2));
    EXPECT_GT(changed.count(), before);
    EXPECT_EQ(dlg.Result(), Adjusted(words, 16, {18, -40, 25, false}));
    EXPECT_NE(dlg.Result()[0], words[0]);

    // More colours, up to 256.
    Retype(dlg.CountSpin(), QStringLiteral("40"));
    EXPECT_EQ(dlg.Result(), Adjusted(words, 40, {18, -40, 25, false}));
    EXPECT_EQ(dlg.RunView()->After().size(), 40u);
}

TEST(AdjustColoursDlg, TheRunIsCutAtTheImageEnd) {
    // Five words left from 007FF6 in an image of 8000 bytes.
    std::vector<Bgr555> words = Run40();
    words.resize(5);
    CAdjustColoursDlg dlg(nullptr, 0x7FF6, words, 0x8000);
    dlg.show();
    dlg.LightnessSlider()->setValue(-50);
    EXPECT_EQ(dlg.Count(), 16);
    EXPECT_EQ(dlg.Fitted(), 5);
    EXPECT_EQ(dlg.Result(), Adjusted(words, 5, {0, 0, -50, true}));
    EXPECT_EQ(dlg.RangeLabel()->text(),
              QStringLiteral("Bytes 007FF6-007FFF: only 5 colors fit, the image ends at 007FFF."));
    Retype(dlg.CountSpin(), QStringLiteral("3"));
    EXPECT_EQ(dlg.Fitted(), 3);
    EXPECT_EQ(dlg.RangeLabel()->text(), QStringLiteral("Bytes 007FF6-007FFB"));
}

TEST(GradientDlg, ShowsTheRampBetweenTheEndsOfTheRun) {
    const std::vector<Bgr555> words = Run40();
    CGradientDlg dlg(nullptr, 0x2001, words, 0x8000);
    dlg.show();
    QSignalSpy changed(&dlg, &CRecolourDlg::ResultChanged);
    EXPECT_TRUE(dlg.OklabButton()->isChecked());
    EXPECT_EQ(dlg.Result(), Ramp(words, 16, GradientSpace::Oklab));
    EXPECT_EQ(dlg.RunView()->After(), dlg.Result());
    EXPECT_NE(dlg.Result(), std::vector<Bgr555>(words.begin(), words.begin() + 16));

    QTest::mouseClick(dlg.LinearButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.LinearButton()->isChecked());
    EXPECT_FALSE(dlg.OklabButton()->isChecked());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dlg.Result(), Ramp(words, 16, GradientSpace::LinearRgb));

    // The last colour of the run is the other end: fewer colours, another ramp.
    Retype(dlg.CountSpin(), QStringLiteral("5"));
    EXPECT_EQ(dlg.Result(), Ramp(words, 5, GradientSpace::LinearRgb));
    EXPECT_EQ(dlg.Result().back(), words[4]);
    EXPECT_EQ(dlg.RunView()->Before(), std::vector<Bgr555>(words.begin(), words.begin() + 5));
}

// 256 colours are 16 rows of swatches. Placed low on the screen (as below the editor), or
// with a text size that leaves the screen no room for them all, either box stays on the
// screen: it moves up as it grows, and its swatches scroll when they cannot all show.
TEST(RecolourDlg, TwoHundredFiftySixColorsStayOnTheScreen) {
    std::vector<Bgr555> words;
    for (unsigned k = 0; k < 256; ++k) {
        words.push_back(static_cast<Bgr555>(k * 0x0421u));
    }
    const QFont normal = QApplication::font();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const int scale : {1, 2}) {
        for (const bool adjust : {true, false}) {
            SCOPED_TRACE(testing::Message() << (adjust ? "Adjust" : "Gradient") << " x" << scale);
            QFont font = normal;
            font.setPointSizeF(normal.pointSizeF() * scale);
            QApplication::setFont(font);
            std::unique_ptr<CRecolourDlg> dlg;
            if (adjust) {
                dlg = std::make_unique<CAdjustColoursDlg>(nullptr, 0x1000, words, 0x8000);
            } else {
                dlg = std::make_unique<CGradientDlg>(nullptr, 0x1000, words, 0x8000);
            }
            dlg->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
            dlg->move(room.left(), room.bottom() + 1 - dlg->frameGeometry().height());
            const int gridHeight = dlg->RunView()->sizeHint().height();
            Retype(dlg->CountSpin(), QStringLiteral("256"));
            ASSERT_EQ(dlg->RunView()->Before().size(), 256u);
            // Whatever the box does later, as its layout's requests are handled.
            QCoreApplication::processEvents();

            // Up and down: a text this large may well be wider than the screen.
            const auto within = [&room](const QRect& r) {
                return r.top() >= room.top() && r.bottom() <= room.bottom();
            };
            EXPECT_TRUE(within(dlg->frameGeometry()))
                << dlg->frameGeometry().top() << "-" << dlg->frameGeometry().bottom() << " in "
                << room.top() << "-" << room.bottom();
            EXPECT_TRUE(
                within(QRect(dlg->OkButton()->mapToGlobal(QPoint(0, 0)), dlg->OkButton()->size())));
            QScrollArea* scroll = dlg->RunScroll();
            const int fullGrid = dlg->RunView()->sizeHint().height();
            EXPECT_GT(fullGrid, gridHeight);
            if (scale == 1) {
                EXPECT_EQ(scroll->viewport()->height(), fullGrid) << "room for all: no scrolling";
            } else {
                EXPECT_LT(scroll->viewport()->height(), fullGrid);
                // The last swatch comes into view.
                const QRect last = dlg->RunView()->SwatchRect(255);
                scroll->ensureVisible(last.center().x(), last.center().y());
                EXPECT_EQ(scroll->verticalScrollBar()->value(),
                          scroll->verticalScrollBar()->maximum());
                EXPECT_TRUE(
                    QRect(QPoint(0, 0), scroll->viewport()->size())
                        .contains(dlg->RunView()->mapTo(scroll->viewport(), last.center())));
            }
        }
    }
    QApplication::setFont(normal);
}

} // namespace
