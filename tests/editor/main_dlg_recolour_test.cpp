// Palette, Adjust Colors... and Gradient... on a loaded image: what the image and the
// views show while the dialogs are open, OK as one undo step, Cancel putting every byte
// back, and the run cut at the image end.
#include "tests/editor/editor_fixture.h"

#include "core/colour_ops.h"
#include "editor/adjust_colours_dlg.h"
#include "editor/gradient_dlg.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <algorithm>

namespace {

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

class RecolourTest : public EditorTest {
protected:
    void GoTo(std::uint32_t address) { Address()->SetValue(address, 6); }
    bool Offered(win::UINT id) { return ShowPopupOf(id)->isEnabled(); }
    std::uint32_t CurrentAddressShown() { return Address()->GetValue(); }

    std::vector<Bgr555> ImageWords(std::uint32_t a, std::uint32_t n) {
        std::vector<Bgr555> words;
        for (std::uint32_t k = 0; k < n; ++k) {
            words.push_back(ImageWord(a + 2 * k));
        }
        return words;
    }
    QByteArray ImageBytes() {
        const RomImage& image = Dlg().Image();
        return QByteArray(reinterpret_cast<const char*>(image.Data()),
                          static_cast<qsizetype>(image.Length()));
    }
    template <class T> T* OpenDialog(win::UINT id) {
        MenuAction(id)->trigger();
        T* dlg = Dlg().findChild<T*>();
        EXPECT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg == nullptr || (dlg->isVisible() && dlg->isModal()));
        return dlg;
    }
    static void Press(CRecolourDlg* dlg, QDialogButtonBox::StandardButton which) {
        QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
        // The closed box goes, so that the next one is the one found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Retype(QSpinBox* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
};

TEST_F(RecolourTest, TheItemsFollowExportAndAreOfferedWithAnImage) {
    QStringList items;
    for (QAction* item : Dlg().MenuBar()->actions().at(3)->menu()->actions()) {
        items << item->text();
    }
    EXPECT_EQ(items.mid(items.indexOf(QStringLiteral("&Export Palette...")) + 1, 3),
              (QStringList{"", "&Adjust Colors...", "&Gradient..."}));
    ForEachImageState([&](bool loaded) {
        EXPECT_EQ(Offered(ID_PALETTE_ADJUST), loaded);
        EXPECT_EQ(Offered(ID_PALETTE_GRADIENT), loaded);
        if (!loaded) {
            m_messages.clear();
            Dlg().OnCommand(ID_PALETTE_ADJUST);
            Dlg().OnCommand(ID_PALETTE_GRADIENT);
            EXPECT_EQ(Dlg().findChild<CRecolourDlg*>(), nullptr);
            EXPECT_TRUE(m_messages.isEmpty());
        }
    });
}

TEST_F(RecolourTest, AdjustShowsItsResultLiveAndCancelPutsEveryByteBack) {
    const QByteArray file = Pattern(0x200);
    OpenThroughMenu(WriteFile(QStringLiteral("live.bin"), file));
    GoTo(0x21);
    auto* dlg = OpenDialog<CAdjustColoursDlg>(ID_PALETTE_ADJUST);
    ASSERT_NE(dlg, nullptr);
    const std::vector<Bgr555> before = ImageWords(0x21, 40);
    // Not over the swatches it changes.
    EXPECT_FALSE(dlg->frameGeometry().intersects(
        QRect(Strip()->mapToGlobal(QPoint(0, 0)), Strip()->size())));

    // Each step of the slider reaches the image and the views at once; other views hear
    // of it from the document.
    QSignalSpy changes(&Dlg().Document(), &CRomDocument::BytesChanged);
    dlg->HueSlider()->setFocus();
    for (int step = 1; step <= 3; ++step) {
        QTest::keyClick(dlg->HueSlider(), Qt::Key_PageUp);
        SCOPED_TRACE(step);
        EXPECT_EQ(ImageWords(0x21, 16), Adjusted(before, 16, {18.0 * step, 0, 0, true}));
        ExpectShowsWordAt(0x21);
    }
    ASSERT_EQ(changes.count(), 3);
    for (const QList<QVariant>& change : changes) {
        EXPECT_GE(change.at(0).toUInt(), 0x21u);
        EXPECT_LE(change.at(0).toUInt() + change.at(1).toUInt(), 0x21u + 32);
    }
    Retype(dlg->LightnessField(), QStringLiteral("-30"));
    EXPECT_EQ(ImageWords(0x21, 16), Adjusted(before, 16, {54, 0, -30, true}));
    EXPECT_EQ(ImageWords(0x21, 16)[0], before[0]) << "color 0 is left alone";

    // A longer run, then a shorter one: the words it leaves are as they were.
    Retype(dlg->CountSpin(), QStringLiteral("40"));
    EXPECT_EQ(ImageWords(0x21, 40), Adjusted(before, 40, {54, 0, -30, true}));
    Retype(dlg->CountSpin(), QStringLiteral("8"));
    std::vector<Bgr555> expected = before;
    const std::vector<Bgr555> run = Adjusted(before, 8, {54, 0, -30, true});
    std::copy(run.begin(), run.end(), expected.begin());
    EXPECT_EQ(ImageWords(0x21, 40), expected);
    EXPECT_FALSE(Dlg().isWindowModified());

    Press(dlg, QDialogButtonBox::Cancel);
    EXPECT_EQ(ImageBytes(), file);
    EXPECT_EQ(Dlg().UndoStack().count(), 0);
    EXPECT_FALSE(Dlg().IsModified());
    ExpectShowsWordAt(0x21);
}

TEST_F(RecolourTest, AdjustOkIsOneUndoStep) {
    const QByteArray file = Pattern(0x200);
    OpenThroughMenu(WriteFile(QStringLiteral("ok.bin"), file));
    GoTo(0x100);
    auto* dlg = OpenDialog<CAdjustColoursDlg>(ID_PALETTE_ADJUST);
    ASSERT_NE(dlg, nullptr);
    const std::vector<Bgr555> before = ImageWords(0x100, 16);
    dlg->ChromaSlider()->setFocus();
    QTest::keyClick(dlg->ChromaSlider(), Qt::Key_PageDown);
    QTest::keyClick(dlg->ChromaSlider(), Qt::Key_PageDown);
    Retype(dlg->HueField(), QStringLiteral("-100"));
    const std::vector<Bgr555> after = Adjusted(before, 16, {-100, -20, 0, true});
    Press(dlg, QDialogButtonBox::Ok);

    EXPECT_EQ(ImageWords(0x100, 16), after);
    EXPECT_EQ(Dlg().UndoStack().count(), 1);
    EXPECT_TRUE(Dlg().IsModified());
    EXPECT_TRUE(m_messages.isEmpty());
    ExpectShowsWordAt(0x100);
    // Undo and redo show the run from its first word, though color 0 did not change.
    GoTo(0);
    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(ImageBytes(), file);
    EXPECT_EQ(CurrentAddressShown(), 0x100u);
    GoTo(0);
    MenuAction(ID_EDIT_REDO)->trigger();
    EXPECT_EQ(ImageWords(0x100, 16), after);
    EXPECT_EQ(CurrentAddressShown(), 0x100u);
}

TEST_F(RecolourTest, GradientShowsTheRampInItsDialogAndWritesItOnOk) {
    const QByteArray file = Pattern(0x200);
    OpenThroughMenu(WriteFile(QStringLiteral("ramp.bin"), file));
    GoTo(0x41);
    auto* dlg = OpenDialog<CGradientDlg>(ID_PALETTE_GRADIENT);
    ASSERT_NE(dlg, nullptr);
    const std::vector<Bgr555> before = ImageWords(0x41, 12);
    Retype(dlg->CountSpin(), QStringLiteral("12"));
    QTest::mouseClick(dlg->LinearButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->Result(), Ramp(before, 12, GradientSpace::LinearRgb));
    EXPECT_EQ(ImageBytes(), file) << "the image waits for OK";
    Press(dlg, QDialogButtonBox::Ok);

    EXPECT_EQ(ImageWords(0x41, 12), Ramp(before, 12, GradientSpace::LinearRgb));
    EXPECT_EQ(ImageWord(0x41 + 24), WordAt(file, 0x41 + 24));
    EXPECT_EQ(Dlg().UndoStack().count(), 1);
    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(ImageBytes(), file);

    // Cancel writes nothing.
    dlg = OpenDialog<CGradientDlg>(ID_PALETTE_GRADIENT);
    ASSERT_NE(dlg, nullptr);
    Press(dlg, QDialogButtonBox::Cancel);
    EXPECT_EQ(ImageBytes(), file);
    EXPECT_EQ(Dlg().UndoStack().count(), 1);
    EXPECT_TRUE(Dlg().UndoStack().canRedo());
}

TEST_F(RecolourTest, ANewImageClosesTheDialogAndNothingOfTheOldRunReachesIt) {
    OpenThroughMenu(WriteFile(QStringLiteral("first.bin"), Pattern(0x200)));
    QByteArray second = Pattern(0x200);
    std::reverse(second.begin(), second.end());
    const QString secondPath = WriteFile(QStringLiteral("second.bin"), second);
    GoTo(0x20);
    auto* dlg = OpenDialog<CAdjustColoursDlg>(ID_PALETTE_ADJUST);
    ASSERT_NE(dlg, nullptr);
    QPointer<CAdjustColoursDlg> alive(dlg);
    dlg->LightnessSlider()->setValue(-60);
    ASSERT_EQ(Dlg().Document().Load(secondPath), CRomDocument::LoadResult::Loaded);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(ImageBytes(), second);
    EXPECT_FALSE(Dlg().IsModified());
}

TEST_F(RecolourTest, TheRunIsCutAtTheImageEndWithAMessage) {
    const QByteArray file = Pattern(0x40);
    OpenThroughMenu(WriteFile(QStringLiteral("end.bin"), file));
    GoTo(0x31); // seven words left: 31-3E
    auto* dlg = OpenDialog<CAdjustColoursDlg>(ID_PALETTE_ADJUST);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Count(), 16);
    EXPECT_EQ(dlg->Fitted(), 7);
    const std::vector<Bgr555> after = Adjusted(ImageWords(0x31, 7), 7, {0, 0, 40, true});
    dlg->LightnessSlider()->setValue(40);
    Press(dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(m_messages, QStringList{"Changed 7 of 16 colors: the image ends at 00003F."});
    EXPECT_EQ(ImageWords(0x31, 7), after);
    EXPECT_EQ(ImageBytes().at(0x3F), file.at(0x3F));

    // One word left is no run.
    m_messages.clear();
    GoTo(0x3E);
    MenuAction(ID_PALETTE_GRADIENT)->trigger();
    EXPECT_EQ(Dlg().findChild<CGradientDlg*>(), nullptr);
    EXPECT_EQ(m_messages, QStringList{"Gradient needs at least 2 colors from the current "
                                      "address; the image ends at 00003F."});
}

} // namespace
