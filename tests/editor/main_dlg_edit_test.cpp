// The Edit menu and what keeps edits from being lost: the modified marker, the
// question before unsaved edits are dropped, undo and redo, and colours on the
// clipboard. Driven through the real widgets.
#include "editor_fixture.h"

#include "platform/question_box.h"
#include "platform/toolbar.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>

#include <string>
#include <vector>

namespace {

class EditTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_oldQuestion = SetQuestionPresenter([this](QWidget* parent, const QString& caption,
                                                    const CQuestion& q) {
            m_questions << q.text;
            EXPECT_EQ(q.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            EXPECT_EQ(q.defaultButton, QMessageBox::Save);
            EXPECT_EQ(q.escapeButton, QMessageBox::Cancel);
            EXPECT_EQ(caption, AfxGetAppName()) << "captioned as every box";
            EXPECT_EQ(parent, &Dlg());
            return m_answer;
        });
    }
    void TearDown() override {
        SetQuestionPresenter(std::move(m_oldQuestion));
        EditorTest::TearDown();
    }

    QByteArray Bytes() {
        const RomImage& image = Dlg().Image();
        return QByteArray(reinterpret_cast<const char*>(image.Data()),
                          static_cast<qsizetype>(image.Length()));
    }
    void GoTo(std::uint32_t address) { Address()->SetValue(address, 6); }
    void TypeRaw(const QString& digits) { Retype(RawColor()->Edit(), digits); }
    bool Offered(win::UINT id) { return ShowPopupOf(id)->isEnabled(); }
    void ActivateDialog() {
        Dlg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
    }

    QMessageBox::StandardButton m_answer = QMessageBox::Cancel;

private:
    QuestionPresenter m_oldQuestion;
};

TEST_F(EditTest, TheMenuBarHasEditBetweenFileAndViewAndTheOthersAsBefore) {
    QStringList bar;
    for (QAction* popup : Dlg().MenuBar()->actions()) {
        bar << popup->text();
    }
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "&View", "&Palette", "&Help"}));
    struct Item {
        win::UINT id;
        const char* text;
    };
    for (const Item& item :
         {Item{ID_EDIT_UNDO, "&Undo\tCtrl+Z"}, Item{ID_EDIT_REDO, "&Redo\tCtrl+Y"},
          Item{ID_EDIT_COPY_COLOUR, "&Copy Color\tCtrl+Shift+C"},
          Item{ID_EDIT_COPY_16, "Copy &16 Colors"},
          Item{ID_EDIT_PASTE_COLOURS, "&Paste Colors\tCtrl+Shift+V"}}) {
        EXPECT_EQ(MenuAction(item.id)->text(), QString::fromLatin1(item.text));
    }
    QMenu* edit = Dlg().MenuBar()->actions().at(1)->menu();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->actions().size(), 11); // Go to SNES Address and the patches after it
    EXPECT_TRUE(edit->actions().at(2)->isSeparator());
    QStringList file;
    for (QAction* item : Dlg().MenuBar()->actions().at(0)->menu()->actions()) {
        file << item->text();
    }
    // The described File menu, and compressed blocks opened in a group of their own.
    EXPECT_EQ(file, (QStringList{"&Open...\tCtrl+O", "&Save\tCtrl+S", "",
                                 "Open &Compressed Block...", "", "E&xit"}));
}

TEST_F(EditTest, TheTitleShowsTheMarkerFromTheFirstEditUntilASaveOrUndoBackToIt) {
    const QString path = WriteFile(QStringLiteral("mark.bin"), Pattern(32));
    OpenThroughMenu(path);
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - mark.bin"));
    EXPECT_FALSE(Dlg().IsModified());

    // A change that gives the word it already holds is no edit.
    TypeRaw(Hex(ImageWord(0), 4));
    EXPECT_FALSE(Dlg().IsModified());

    TypeRaw(QStringLiteral("7C00"));
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - mark.bin*"));
    MenuAction(ID_FILE_SAVE)->trigger();
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - mark.bin"));
    EXPECT_EQ(WordAt(ReadFile(path), 0), 0x7C00);

    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - mark.bin*")) << "differs from the file";
    MenuAction(ID_EDIT_REDO)->trigger();
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - mark.bin"))
        << "back at the saved state";
}

// Each edit is one step; undo and redo walk them with the image and every view
// showing the step's address.
TEST_F(EditTest, UndoAndRedoWalkMixedEditsWithEveryViewAtTheStepsAddress) {
    OpenThroughMenu(WriteFile(QStringLiteral("mixed.bin"), Pattern(64)));
    std::vector<QByteArray> states{Bytes()};
    std::vector<std::uint32_t> at;

    auto step = [&](std::uint32_t address, const std::function<void()>& edit) {
        GoTo(address);
        edit();
        states.push_back(Bytes());
        at.push_back(address);
        ASSERT_NE(states.back(), states[states.size() - 2]) << "each step changes the image";
    };
    step(0x00, [&] { TypeRaw(QStringLiteral("7C00")); });
    step(0x07, [&] { Retype(Edit(IDC_RED_EDIT), QStringLiteral("9")); });
    step(0x07, [&] { QTest::mouseClick(Msb(), Qt::LeftButton); });
    step(0x10, [&] {
        QSlider* green = Slider(IDC_GREEN_SLIDER);
        green->setSliderDown(true);
        green->setSliderPosition(Bgr555Green(ImageWord(0x10)) == 4 ? 5 : 4);
        green->setSliderDown(false);
    });
    step(0x3C, [&] {
        QGuiApplication::clipboard()->setText(QStringLiteral("#FF0000 001F 03E0"));
        MenuAction(ID_EDIT_PASTE_COLOURS)->trigger();
    });
    ASSERT_EQ(Dlg().UndoStack().count(), 5);

    GoTo(0x20);
    for (std::size_t k = at.size(); k-- > 0;) {
        SCOPED_TRACE(k);
        MenuAction(ID_EDIT_UNDO)->trigger();
        EXPECT_EQ(Bytes(), states[k]);
        EXPECT_EQ(Address()->GetValue(), at[k]);
        ExpectShowsWordAt(at[k]);
    }
    EXPECT_FALSE(Offered(ID_EDIT_UNDO));
    EXPECT_FALSE(Dlg().IsModified());
    for (std::size_t k = 0; k < at.size(); ++k) {
        SCOPED_TRACE(k);
        MenuAction(ID_EDIT_REDO)->trigger();
        EXPECT_EQ(Bytes(), states[k + 1]);
        EXPECT_EQ(Address()->GetValue(), at[k]);
        ExpectShowsWordAt(at[k]);
    }
    EXPECT_FALSE(Offered(ID_EDIT_REDO));
    EXPECT_EQ(Dlg().UndoStack().count(), 5) << "undo and redo add no step";
}

// One gesture on one control at one address is one step: a drag, a held arrow
// key, digits typed one after another. Letting go, moving the focus or the
// address starts the next step.
TEST_F(EditTest, AGestureIsOneStepAndTheNextGestureAnother) {
    ActivateDialog();
    OpenThroughMenu(WriteFile(QStringLiteral("merge.bin"), QByteArray(16, 0)));
    QSlider* red = Slider(IDC_RED_SLIDER);
    red->setFocus();
    red->setSliderDown(true);
    for (int pos : {3, 9, 17}) {
        red->setSliderPosition(pos);
    }
    red->setSliderDown(false);
    EXPECT_EQ(Dlg().UndoStack().count(), 1) << "one drag";

    // A held key repeats its presses and comes up once.
    for (int k = 0; k < 4; ++k) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), k > 0);
        QApplication::sendEvent(red, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(red, &release);
    EXPECT_EQ(red->value(), 21);
    EXPECT_EQ(Dlg().UndoStack().count(), 2) << "one held key";

    QLineEdit* raw = RawColor()->Edit();
    raw->setFocus();
    Retype(raw, QStringLiteral("7C1F"));
    EXPECT_EQ(Dlg().UndoStack().count(), 3) << "digits typed into one field";
    Edit(IDC_BLUE_EDIT)->setFocus();
    Retype(Edit(IDC_BLUE_EDIT), QStringLiteral("12"));
    EXPECT_EQ(Dlg().UndoStack().count(), 4);
    raw->setFocus();
    QTest::keyClick(raw, Qt::Key_Backspace);
    EXPECT_EQ(Dlg().UndoStack().count(), 5) << "the focus came back: a new step";

    GoTo(2);
    raw->setFocus();
    Retype(raw, QStringLiteral("0123"));
    EXPECT_EQ(Dlg().UndoStack().count(), 6) << "another address";

    // Undoing the typed word goes back to what was there before the typing.
    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(ImageWord(2), 0);
    while (Dlg().UndoStack().canUndo()) {
        MenuAction(ID_EDIT_UNDO)->trigger();
    }
    EXPECT_EQ(Bytes(), QByteArray(16, 0));
    EXPECT_FALSE(Dlg().IsModified());

    // A gesture that ends where it began leaves no step.
    red->setFocus();
    red->setSliderDown(true);
    red->setSliderPosition(6);
    red->setSliderPosition(0);
    red->setSliderDown(false);
    EXPECT_FALSE(Dlg().UndoStack().canUndo());
    EXPECT_FALSE(Dlg().IsModified());
}

TEST_F(EditTest, ALoadEmptiesTheHistoryAndAFailedSaveDisablesTheEditMenu) {
    const QString path = WriteFile(QStringLiteral("history.bin"), Pattern(32));
    OpenThroughMenu(path);
    for (win::UINT id : {ID_EDIT_UNDO, ID_EDIT_REDO}) {
        EXPECT_FALSE(Offered(id)) << id;
    }
    TypeRaw(QStringLiteral("1234"));
    EXPECT_TRUE(Offered(ID_EDIT_UNDO));
    MenuAction(ID_FILE_SAVE)->trigger();
    OpenThroughMenu(path);
    EXPECT_FALSE(Dlg().UndoStack().canUndo()) << "emptied by the load";

    TypeRaw(QStringLiteral("4321"));
    MenuAction(ID_EDIT_UNDO)->trigger();
    ASSERT_TRUE(QFile::remove(path));
    MenuAction(ID_FILE_SAVE)->trigger();
    ASSERT_EQ(m_messages, QStringList{QStringLiteral("Could not open file for writing.")});
    for (win::UINT id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_COPY_COLOUR, ID_EDIT_COPY_16,
                         ID_EDIT_PASTE_COLOURS}) {
        EXPECT_FALSE(Offered(id)) << id;
    }
    const QByteArray held = Bytes();
    QTest::keyClick(&Dlg(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&Dlg(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Bytes(), held) << "the keys do nothing either";
}

TEST_F(EditTest, TheEditKeysWorkFromEveryControlAndWinOverTheFieldsOwnUndo) {
    ActivateDialog();
    OpenThroughMenu(WriteFile(QStringLiteral("keys.bin"), QByteArray(8, 0)));
    TypeRaw(QStringLiteral("7C00"));
    for (QWidget* control : std::initializer_list<QWidget*>{
             RawColor()->Edit(), Edit(IDC_RED_EDIT), Slider(IDC_GREEN_SLIDER), Msb(),
             Address()->Edit(), Edit(IDC_SEARCH_RED)}) {
        SCOPED_TRACE(control->metaObject()->className());
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ImageWord(0), 0);
        EXPECT_EQ(RawColor()->Edit()->text(), QStringLiteral("0000"));
        QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(ImageWord(0), 0x7C00);
        QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(ImageWord(0), 0x7C00);

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("7C00"));
        QGuiApplication::clipboard()->setText(QStringLiteral("7C00"));
        QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(m_messages.isEmpty());
    }
}

TEST_F(EditTest, CopiesTheCurrentWordOrSixteenFewerAtTheEnd) {
    QByteArray bytes(40, 0);
    for (int k = 0; k < 20; ++k) {
        bytes[2 * k] = static_cast<char>(k);
        bytes[2 * k + 1] = static_cast<char>(0x80 | k);
    }
    OpenThroughMenu(WriteFile(QStringLiteral("copy.bin"), bytes));
    GoTo(2);
    MenuAction(ID_EDIT_COPY_COLOUR)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("8101"));
    MenuAction(ID_EDIT_COPY_16)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("8101 8202 8303 8404 8505 8606 8707 8808 8909 8A0A 8B0B 8C0C 8D0D "
                             "8E0E 8F0F 9010"));
    GoTo(33);
    MenuAction(ID_EDIT_COPY_16)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1190 1291 1392"))
        << "odd address, three words to the end";
}

struct PasteCase {
    const char* name;
    const char* text;
    std::uint32_t at;
    std::vector<std::uint16_t> words; // written from at; empty: refused
    const char* named;                // the item the refusal names
    const char* said = nullptr;       // the message after a paste cut at the image end
};
void PrintTo(const PasteCase& c, std::ostream* os) {
    *os << c.name;
}

class PasteTest : public EditTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, WritesEveryColourThatFitsAsOneStepOrRefusesTheText) {
    const PasteCase& c = GetParam();
    OpenThroughMenu(WriteFile(QStringLiteral("paste.bin"), Pattern(32)));
    const QByteArray before = Bytes();
    GoTo(c.at);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
    MenuAction(ID_EDIT_PASTE_COLOURS)->trigger();
    if (c.words.empty()) {
        ASSERT_EQ(m_messages.size(), 1);
        if (c.named != nullptr) {
            EXPECT_TRUE(m_messages[0].startsWith(
                QStringLiteral("\"%1\" is not a color.").arg(QString::fromLatin1(c.named))))
                << m_messages[0].toStdString();
        } else {
            EXPECT_EQ(m_messages[0], QStringLiteral("The clipboard holds no colors to paste."));
        }
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(Dlg().UndoStack().canUndo());
        return;
    }
    if (c.said != nullptr) {
        EXPECT_EQ(m_messages, QStringList{QString::fromLatin1(c.said)});
    } else {
        EXPECT_TRUE(m_messages.isEmpty());
    }
    QByteArray expected = before;
    for (std::size_t k = 0; k < c.words.size(); ++k) {
        expected[static_cast<qsizetype>(c.at + 2 * k)] = static_cast<char>(c.words[k] & 0xFF);
        expected[static_cast<qsizetype>(c.at + 2 * k + 1)] = static_cast<char>(c.words[k] >> 8);
    }
    EXPECT_EQ(Bytes(), expected);
    ExpectShowsWordAt(c.at);
    ASSERT_EQ(Dlg().UndoStack().count(), 1);
    MenuAction(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(Bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PasteTest,
    ::testing::Values(PasteCase{"OneWordTopBitKept", "801F", 4, {0x801F}, nullptr},
                      PasteCase{"PrefixesAndSeparators",
                                "$7C00, 0x03e0\n#FF0000\r\n\t1f",
                                4,
                                {0x7C00, 0x03E0, 0x001F, 0x001F},
                                nullptr},
                      PasteCase{"RgbChannelsShiftedRight",
                                "#FFFFFF #080808 #F80000",
                                1,
                                {0x7FFF, 0x0421, 0x001F},
                                nullptr},
                      PasteCase{"CutAtTheImageEnd",
                                "1111 2222 3333",
                                27,
                                {0x1111, 0x2222},
                                nullptr,
                                "Pasted 2 of 3 colors: the image ends at 00001F."},
                      PasteCase{"FiveDigits", "1111 12345 2222", 4, {}, "12345"},
                      PasteCase{"ShortRgb", "#FFF", 4, {}, "#FFF"},
                      PasteCase{"Word", "red", 4, {}, "red"},
                      PasteCase{"BarePrefix", "0x", 4, {}, "0x"},
                      PasteCase{"Semicolons", "001F;03E0", 4, {}, "001F;03E0"},
                      PasteCase{"Empty", "", 4, {}, nullptr},
                      PasteCase{"OnlyBlanks", " ,\n ", 4, {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The routes by which an image can be dropped: how each is taken.
enum class Trigger { Escape, CloseBox, FileExit, MenuOpen, ToolbarOpen, CtrlO, Drop };
struct RouteCase {
    const char* name;
    Trigger trigger;
    QMessageBox::StandardButton answer;
    bool saveFails;
};
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class RouteTest : public EditTest, public ::testing::WithParamInterface<RouteCase> {
protected:
    bool Closes(Trigger t) const {
        return t == Trigger::Escape || t == Trigger::CloseBox || t == Trigger::FileExit;
    }
    void Take(Trigger t, const QString& other) {
        m_chosenPath = other;
        switch (t) {
        case Trigger::Escape:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Trigger::CloseBox:
            Dlg().close();
            break;
        case Trigger::FileExit:
            MenuAction(ID_FILE_EXIT)->trigger();
            break;
        case Trigger::MenuOpen:
            MenuAction(ID_FILE_OPEN)->trigger();
            break;
        case Trigger::ToolbarOpen:
            qobject_cast<QAbstractButton*>(Dlg().ToolBar()->ButtonFor(ID_FILE_OPEN))->click();
            break;
        case Trigger::CtrlO:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
            break;
        case Trigger::Drop:
            Drop(Dlg(), {QUrl::fromLocalFile(other)});
            break;
        }
    }
};

TEST_P(RouteTest, AsksBeforeUnsavedEditsAreDroppedAndDoesWhatTheAnswerSays) {
    const RouteCase& c = GetParam();
    ActivateDialog();
    const QString path = WriteFile(QStringLiteral("route.bin"), Pattern(32));
    const QString other = WriteFile(QStringLiteral("other.bin"), Pattern(48));
    OpenThroughMenu(path);
    Address()->Edit()->setFocus();
    TypeRaw(QStringLiteral("7C00"));
    const QByteArray onDisk = ReadFile(path);
    if (c.saveFails) {
        ASSERT_TRUE(QFile::remove(path));
    }
    m_answer = c.answer;
    m_chooserCalls = 0;

    Take(c.trigger, other);

    const QString question =
        Closes(c.trigger)
            ? QStringLiteral("Save changes to route.bin before closing?")
            : QStringLiteral("Save changes to route.bin before opening another file?");
    ASSERT_EQ(m_questions, QStringList{question});
    const bool saved = c.answer == QMessageBox::Save && !c.saveFails;
    const bool goesOn = saved || c.answer == QMessageBox::Discard;
    if (c.answer == QMessageBox::Save && c.saveFails) {
        EXPECT_EQ(m_messages, QStringList{QStringLiteral("Could not open file for writing.")});
        EXPECT_FALSE(QFile::exists(path)) << "a save never creates the file";
    } else {
        EXPECT_TRUE(m_messages.isEmpty());
        EXPECT_EQ(WordAt(ReadFile(path), 0), saved ? 0x7C00 : WordAt(onDisk, 0));
    }
    if (Closes(c.trigger)) {
        EXPECT_EQ(Dlg().isVisible(), !goesOn);
    } else {
        const bool picks = c.trigger != Trigger::Drop;
        EXPECT_EQ(m_chooserCalls, goesOn && picks ? 1 : 0)
            << "the file dialog only after the answer";
        EXPECT_EQ(ShownTitle(&Dlg()), goesOn ? QStringLiteral("Tintara - other.bin")
                                             : QStringLiteral("Tintara - route.bin*"));
        EXPECT_TRUE(Dlg().isVisible());
    }
    if (!goesOn) {
        EXPECT_TRUE(Dlg().IsModified());
        EXPECT_EQ(ImageWord(0), 0x7C00) << "the edit is still there";
    }
}

std::vector<RouteCase> RouteCases() {
    struct TriggerName {
        Trigger trigger;
        const char* name;
    };
    struct AnswerName {
        QMessageBox::StandardButton answer;
        bool fails;
        const char* name;
    };
    static std::vector<std::string> names;
    std::vector<RouteCase> cases;
    names.reserve(7 * 4);
    for (const TriggerName& t :
         {TriggerName{Trigger::Escape, "Escape"}, TriggerName{Trigger::CloseBox, "CloseBox"},
          TriggerName{Trigger::FileExit, "FileExit"}, TriggerName{Trigger::MenuOpen, "MenuOpen"},
          TriggerName{Trigger::ToolbarOpen, "ToolbarOpen"}, TriggerName{Trigger::CtrlO, "CtrlO"},
          TriggerName{Trigger::Drop, "Drop"}}) {
        for (const AnswerName& a : {AnswerName{QMessageBox::Save, false, "Save"},
                                    AnswerName{QMessageBox::Save, true, "SaveFails"},
                                    AnswerName{QMessageBox::Discard, false, "Discard"},
                                    AnswerName{QMessageBox::Cancel, false, "Cancel"}}) {
            names.push_back(std::string(t.name) + a.name);
            cases.push_back(RouteCase{names.back().c_str(), t.trigger, a.answer, a.fails});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteTest, ::testing::ValuesIn(RouteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing edited, and after a save, every route goes on at once as before.
TEST_F(EditTest, WithNothingUnsavedNoRouteAsks) {
    ActivateDialog();
    const QString path = WriteFile(QStringLiteral("calm.bin"), Pattern(32));
    const QString other = WriteFile(QStringLiteral("calm2.bin"), Pattern(32));
    OpenThroughMenu(path);
    TypeRaw(QStringLiteral("7C00"));
    MenuAction(ID_FILE_SAVE)->trigger();
    m_chosenPath = other;
    MenuAction(ID_FILE_OPEN)->trigger();
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - calm2.bin"));
    ASSERT_TRUE(Drop(Dlg(), {QUrl::fromLocalFile(path)}));
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - calm.bin"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Dlg().isVisible());
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(m_messages.isEmpty());
}

} // namespace
