// Menus, toolbar and tool tips: item states when a popup opens, the images
// beside the items, the tips, the about command, the keys the File menu
// names, and Enter on the dialog's push buttons.
#include "editor_fixture.h"

#include "editor/main_menu.h"
#include "editor/main_strings.h"
#include "platform/string_table.h"
#include "platform/toolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class MenuTest : public EditorTest {
protected:
    // Opens the popup that holds the command's item, as a click on the menu
    // bar does, and closes it again; its items then show their updated state.
    bool SaveOffered() { return ShowPopupOf(ID_FILE_SAVE)->isEnabled(); }

    void ActivateDialog() {
        Dlg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
    }

    QString ShowTipOver(QWidget* widget) {
        const QPoint at = widget->rect().center();
        QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(MenuTest, SaveIsOfferedExactlyWhileTheImageHoldsBytes) {
    const QString path = WriteFile(QStringLiteral("offer.bin"), Pattern(16));
    struct Step {
        const char* what;
        std::function<void()> act;
        bool offered;
    };
    const std::vector<Step> steps = {
        {"before any load", [] {}, false},
        {"after a load", [&] { OpenThroughMenu(path); }, true},
        {"after a failed save",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             QTest::mouseClick(Dlg().ToolBar()->ButtonFor(ID_FILE_SAVE), Qt::LeftButton);
             ASSERT_EQ(m_messages.size(), 1);
             ASSERT_FALSE(Dlg().Image().IsLoaded());
         },
         true},
        {"after a failed load", [&] { OpenThroughMenu(path); }, false},
        {"after the next load",
         [&] { OpenThroughMenu(WriteFile(QStringLiteral("offer.bin"), Pattern(16))); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(SaveOffered(), step.offered);
        // The rest have handlers and are always offered.
        for (win::UINT id : {ID_FILE_OPEN, ID_FILE_EXIT, ID_VIEW_SEARCH, ID_HELP_ABOUT}) {
            EXPECT_TRUE(ShowPopupOf(id)->isEnabled()) << id;
        }
        // The toolbar's buttons never change.
        EXPECT_TRUE(Dlg().ToolBar()->ButtonFor(ID_FILE_SAVE)->isEnabled());
    }
}

// Each command's rule sits in its row of the menu table: the action (and so its key) and the
// item a popup update shows answer from it alike, in every state of the image and history.
TEST_F(MenuTest, EveryCommandsActionAndItsMenuItemFollowTheRuleOfItsRow) {
    const QString path = WriteFile(QStringLiteral("rules.bin"), Pattern(16));
    const std::vector<win::UINT> always = {ID_FILE_OPEN, ID_FILE_EXIT, ID_VIEW_SEARCH,
                                           ID_HELP_ABOUT};
    struct State {
        const char* what;
        std::function<void()> act;
        std::vector<win::UINT> off; // the commands that cannot run; all others can
    };
    std::vector<win::UINT> image; // every other command needs the image open
    for (const MenuRow& row : MainMenuTable()) {
        if (!row.bPopup && row.id != 0 &&
            std::find(always.begin(), always.end(), row.id) == always.end()) {
            image.push_back(row.id);
        }
    }
    std::vector<win::UINT> notSave = image;
    notSave.erase(std::find(notSave.begin(), notSave.end(), ID_FILE_SAVE));
    const std::vector<State> states = {
        {"before any load", [] {}, image},
        {"after a load", [&] { OpenThroughMenu(path); }, {ID_EDIT_UNDO, ID_EDIT_REDO}},
        {"after an edit",
         [&] { Retype(RawColor()->Edit(), QStringLiteral("7C1F")); },
         {ID_EDIT_REDO}},
        {"after its undo", [&] { MenuAction(ID_EDIT_UNDO)->trigger(); }, {ID_EDIT_UNDO}},
        {"after a failed save",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             MenuAction(ID_FILE_SAVE)->trigger();
             ASSERT_EQ(m_messages.size(), 1);
         },
         notSave},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        state.act();
        for (const MenuRow& row : MainMenuTable()) {
            if (row.bPopup || row.id == 0) {
                continue;
            }
            SCOPED_TRACE(row.text);
            const bool can =
                std::find(state.off.begin(), state.off.end(), row.id) == state.off.end();
            EXPECT_EQ(MenuAction(row.id)->isEnabled(), can) << "the action";
            EXPECT_EQ(ShowPopupOf(row.id)->isEnabled(), can) << "the menu item";
        }
    }
}

class SearchOptionsTest : public MenuTest, public ::testing::WithParamInterface<win::DWORD> {};

TEST_P(SearchOptionsTest, IsCheckedExactlyWhileThePaneIsOpen) {
    const win::DWORD stored = GetParam();
    m_host.m_flag = stored;
    EXPECT_EQ(ShowPopupOf(ID_VIEW_SEARCH)->isChecked(), stored != 0);

    // The pane's own button, then the menu item itself.
    QTest::mouseClick(ItemAs<QAbstractButton>(IDC_SEARCH_TOGGLE), Qt::LeftButton);
    EXPECT_EQ(ShowPopupOf(ID_VIEW_SEARCH)->isChecked(), stored == 0);
    MenuAction(ID_VIEW_SEARCH)->trigger();
    EXPECT_EQ(m_host.m_flag != 0, stored != 0);
    EXPECT_EQ(ShowPopupOf(ID_VIEW_SEARCH)->isChecked(), stored != 0);
}

INSTANTIATE_TEST_SUITE_P(Stored, SearchOptionsTest, ::testing::Values(0u, 1u, 7u),
                         [](const auto& info) { return "Stored" + std::to_string(info.param); });

TEST_F(MenuTest, FileMenuShowsTheToolbarImagesBesideItsTextsAsGiven) {
    struct Item {
        win::UINT id;
        const char* text;
        bool image;
    };
    const Item items[] = {
        {ID_FILE_OPEN, "&Open...\tCtrl+O", true},
        {ID_FILE_SAVE, "&Save\tCtrl+S", true},
        {ID_FILE_EXIT, "E&xit", false},
        {ID_VIEW_SEARCH, "&Search Options", false},
        {ID_HELP_ABOUT, "&About Tintara...", true},
    };
    for (const Item& item : items) {
        QAction* action = ShowPopupOf(item.id);
        EXPECT_EQ(action->text(), QString::fromLatin1(item.text));
        // The item is the command: its key is the one the text names after the tab,
        // which Qt shows as given, appending no second key name.
        const QString text = QString::fromLatin1(item.text);
        const qsizetype tab = text.indexOf(u'\t');
        EXPECT_EQ(action->shortcut(),
                  tab < 0 ? QKeySequence()
                          : QKeySequence(text.mid(tab + 1), QKeySequence::PortableText))
            << item.id;
        ASSERT_EQ(!action->icon().isNull(), item.image) << item.id;
        if (item.image) {
            const auto* button =
                qobject_cast<QAbstractButton*>(Dlg().ToolBar()->ButtonFor(item.id));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(action->icon().pixmap(16, 15).toImage(),
                      button->icon().pixmap(16, 15).toImage())
                << "the image of the same command, " << item.id;
        }
    }
}

TEST_F(MenuTest, PointingAtAToolbarButtonShowsItsTip) {
    struct Tip {
        win::UINT id;
        const char* text;
    };
    for (const Tip& tip :
         {Tip{ID_FILE_OPEN, "Open"}, Tip{ID_FILE_SAVE, "Save"}, Tip{ID_HELP_ABOUT, "About"}}) {
        EXPECT_EQ(ShowTipOver(Dlg().ToolBar()->ButtonFor(tip.id)), QString::fromLatin1(tip.text));
    }
    QToolTip::hideText();
}

TEST_F(MenuTest, TipRequestsFromTheStringTable) {
    // Ids of no command of the editor, so its own strings stay as they are.
    constexpr win::UINT kPromptOnly = 0x7F01;
    constexpr win::UINT kMissing = 0x7F02;
    constexpr win::UINT kLong = 0x7F03;
    AfxRegisterString(kPromptOnly, QStringLiteral("A prompt without a tip"));
    AfxRegisterString(kLong, QStringLiteral("prompt\n") + QString(100, u'x'));

    struct Case {
        const char* name;
        win::UINT id;
        bool handled;
        QString tip;
    };
    const Case cases[] = {
        {"separator", 0, true, QString()},
        {"no newline", kPromptOnly, true, QString()},
        {"no string", kMissing, false, QString()},
        {"longer than the buffer", kLong, true, QString(79, u'x')},
        {"Save", ID_FILE_SAVE, true, QStringLiteral("Save")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QStringLiteral("left over");
        bool handled = !c.handled;
        // As the toolbar asks when a tip is about to show.
        emit Dlg().ToolBar()->NeedText(c.id, &text, &handled);
        EXPECT_EQ(handled, c.handled);
        if (c.handled) {
            EXPECT_EQ(text, c.tip);
        }
    }
}

TEST_F(MenuTest, StringTableHoldsOnePromptAndTipPerToolbarCommand) {
    RegisterMainStrings();
    for (const StringRow& row : MainStringTable()) {
        QString text;
        ASSERT_GT(AfxLoadString(row.id, text), 0) << row.id;
        EXPECT_EQ(text, QString::fromLatin1(row.text));
        EXPECT_EQ(text.count(u'\n'), 1) << row.id;
        EXPECT_NE(Dlg().ToolBar()->ButtonFor(row.id), nullptr) << row.id;
    }
}

struct AboutCase {
    const char* name;
    std::function<void(CMainDlg&)> act;
    bool opens;
};
void PrintTo(const AboutCase& c, std::ostream* os) {
    *os << c.name;
}

class AboutRouteTest : public MenuTest, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutRouteTest, ReachesTheHost) {
    CMainDlg& dlg = Dlg();
    GetParam().act(dlg);
    EXPECT_EQ(m_host.m_aboutBoxes, GetParam().opens ? 1 : 0);
    EXPECT_TRUE(dlg.isVisible());
}

void TriggerItem(CMainDlg& dlg, win::UINT id) {
    for (QAction* action : dlg.MenuBar()->findChildren<QAction*>()) {
        if (GetCommandID(action) == id) {
            action->trigger();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, AboutRouteTest,
    ::testing::Values(
        AboutCase{"HelpMenu", [](CMainDlg& dlg) { TriggerItem(dlg, ID_HELP_ABOUT); }, true},
        AboutCase{"ToolbarButton",
                  [](CMainDlg& dlg) {
                      QTest::mouseClick(dlg.ToolBar()->ButtonFor(ID_HELP_ABOUT), Qt::LeftButton);
                  },
                  true},
        AboutCase{"SysCommand0010", [](CMainDlg& dlg) { dlg.OnSysCommand(0x0010); }, true},
        AboutCase{"SysCommand0017", [](CMainDlg& dlg) { dlg.OnSysCommand(0x0017); }, true},
        AboutCase{"SysCommand001F", [](CMainDlg& dlg) { dlg.OnSysCommand(0x001F); }, true},
        AboutCase{"SysCommand0000", [](CMainDlg& dlg) { dlg.OnSysCommand(0x0000); }, false},
        AboutCase{"SysCommand0020", [](CMainDlg& dlg) { dlg.OnSysCommand(0x0020); }, false},
        AboutCase{"SysCommandF010", [](CMainDlg& dlg) { dlg.OnSysCommand(0xF010); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, AboutWithoutAHostDoesNothing) {
    CMainDlg& dlg = Dlg();
    IEditorHost* host = SetEditorHost(nullptr);
    TriggerItem(dlg, ID_HELP_ABOUT);
    SetEditorHost(host);
    EXPECT_EQ(m_host.m_aboutBoxes, 0);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(MenuTest, CtrlORunsFileOpenFromAnyControl) {
    ActivateDialog();
    const QString path = WriteFile(QStringLiteral("keyed.bin"), Pattern(16));
    m_chosenPath = path;
    QTest::keyClick(&Dlg(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(m_chooserCalls, 1);
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - keyed.bin"));

    // Also while a field has the focus.
    QLineEdit* edit = Edit(IDC_SEARCH_RED);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(m_chooserCalls, 2);
}

TEST_F(MenuTest, CtrlSSavesOnlyWhileTheImageHoldsBytes) {
    ActivateDialog();
    const QByteArray bytes = Pattern(16);
    const QString path = WriteFile(QStringLiteral("keysave.bin"), bytes);

    // Nothing to save: no message, nothing written.
    QTest::keyClick(&Dlg(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_messages.isEmpty());

    OpenThroughMenu(path);
    Retype(RawColor()->Edit(), QStringLiteral("1234"));
    QTest::keyClick(RawColor()->Edit(), Qt::Key_S, Qt::ControlModifier);
    QByteArray expected = bytes;
    expected[0] = char(0x34);
    expected[1] = char(0x12);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_TRUE(m_messages.isEmpty());

    // After a failed save the bytes are still held, so the key tries again.
    ASSERT_TRUE(QFile::remove(path));
    QTest::keyClick(&Dlg(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&Dlg(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_messages, QStringList(2, QStringLiteral("Could not open file for writing.")));

    // A failed load leaves no bytes: the key does nothing.
    OpenThroughMenu(path);
    ASSERT_FALSE(Dlg().Image().HasBytes());
    m_messages.clear();
    QTest::keyClick(&Dlg(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_messages.isEmpty());
}

struct EnterCase {
    const char* name;
    int focusId;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool searches;
    bool toggles;
};
void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

class EnterTest : public MenuTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterTest, PressesAFocusedPushButtonAndNothingElse) {
    const EnterCase& c = GetParam();
    m_host.m_flag = 1;
    QByteArray bytes = Pattern(32);
    bytes[4] = bytes[5] = 0; // a black word to find
    OpenThroughMenu(WriteFile(QStringLiteral("enter.bin"), bytes));
    auto* count = ItemAs<QLabel>(IDC_MATCH_COUNT);
    ASSERT_EQ(count->text(), QStringLiteral("0 matches"));

    QWidget* target = Item(c.focusId);
    if (auto* field = qobject_cast<CHexField*>(target)) {
        target = field->Edit();
    }
    target->setFocus();
    ASSERT_EQ(Dlg().focusWidget(), target);
    QTest::keyClick(target, c.key, c.modifiers);

    EXPECT_EQ(count->text() != QStringLiteral("0 matches"), c.searches);
    EXPECT_EQ(m_host.m_flag == 0, c.toggles);
    EXPECT_TRUE(Dlg().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterTest,
                         ::testing::Values(EnterCase{"ReturnOnFindMatches", IDC_FIND_MATCHES,
                                                     Qt::Key_Return, Qt::NoModifier, true, false},
                                           EnterCase{"KeypadEnterOnFindMatches", IDC_FIND_MATCHES,
                                                     Qt::Key_Enter, Qt::KeypadModifier, true,
                                                     false},
                                           EnterCase{"ReturnOnTheToggle", IDC_SEARCH_TOGGLE,
                                                     Qt::Key_Return, Qt::NoModifier, false, true},
                                           EnterCase{"ReturnInASearchField", IDC_SEARCH_RED,
                                                     Qt::Key_Return, Qt::NoModifier, false, false},
                                           EnterCase{"ReturnInTheIndexField", IDC_INDEX_EDIT,
                                                     Qt::Key_Return, Qt::NoModifier, false, false},
                                           EnterCase{"ReturnInTheAddressField", IDC_ADDRESS,
                                                     Qt::Key_Return, Qt::NoModifier, false, false},
                                           EnterCase{"ReturnOnTheCheckBox", IDC_AUTOCONVERT,
                                                     Qt::Key_Return, Qt::NoModifier, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
