// A CMainDlg on the offscreen platform with its host, message boxes, file
// chooser and files replaced, and helpers that drive its controls by key and
// mouse events.
#pragma once

#include "controls/hex_field.h"
#include "controls/palette_strip.h"
#include "core/bgr555.h"
#include "editor/editor_host.h"
#include "editor/main_dlg.h"
#include "editor/resource.h"
#include "platform/cmd_ui.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/question_box.h"
#include "platform/spin_button.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FakeHost : public IEditorHost {
public:
    win::DWORD& SearchOpen() override { return m_flag; }
    void RunAboutBox() override { ++m_aboutBoxes; }
    win::DWORD m_flag = 0;
    int m_aboutBoxes = 0;
};

// The title as the title bar shows it. A window that has no native window yet is asked
// through one that does, with the same title and modified state, so that Qt's own rules
// for its "[*]" placeholder decide, not a copy of them.
inline QString ShownTitle(const QWidget* window) {
    if (window->windowHandle() != nullptr) {
        return window->windowHandle()->title();
    }
    QWidget probe;
    probe.setWindowTitle(window->windowTitle());
    probe.setWindowModified(window->isWindowModified());
    probe.winId();
    return probe.windowHandle()->title();
}

// Drags urls onto the middle of the dialog and drops them there when the
// dialog takes them; returns whether it did. The load follows the drop.
inline bool Drop(CMainDlg& dlg, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(dlg.width() / 2, dlg.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

class EditorTest : public ::testing::Test {
public:
    // Empties an edit by keys (End, Shift+Home, Backspace), then types text.
    static void Retype(QLineEdit* edit, const QString& text) {
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!text.isEmpty()) {
            QTest::keyClicks(edit, text);
        }
    }

protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldHost = SetEditorHost(&m_host);
        m_oldPresenter = SetMessageBoxPresenter(
            [this](QWidget*, const QString&, const QString& text, win::UINT) {
                m_messages << text;
                return win::kIDOK;
            });
        m_oldQuestionPresenter =
            SetQuestionPresenter([this](QWidget*, const QString&, const CQuestion& q) {
                m_questions << q.text;
                return m_questionAnswer;
            });
        m_oldChooser = CMainDlg::SetFileChooser([this](QWidget*) {
            ++m_chooserCalls;
            return m_chosenPath;
        });
    }

    void TearDown() override {
        m_dlg.reset();
        CMainDlg::SetFileChooser(std::move(m_oldChooser));
        SetQuestionPresenter(std::move(m_oldQuestionPresenter));
        SetMessageBoxPresenter(std::move(m_oldPresenter));
        SetEditorHost(m_oldHost);
    }

    CMainDlg& Dlg() {
        if (!m_dlg) {
            m_dlg = std::make_unique<CMainDlg>();
            m_dlg->show();
        }
        return *m_dlg;
    }

    QWidget* Item(int id) { return GetDlgItem(Dlg().Client(), id); }
    template <class T> T* ItemAs(int id) { return GetDlgItemAs<T>(Dlg().Client(), id); }
    CHexField* Address() { return ItemAs<CHexField>(IDC_ADDRESS); }
    CHexField* RawColor() { return ItemAs<CHexField>(IDC_RAW_COLOR); }
    CPaletteStrip* Strip() { return ItemAs<CPaletteStrip>(IDC_PALETTE_STRIP); }
    CSpinButtonCtrl* Spin() { return ItemAs<CSpinButtonCtrl>(IDC_ADDRESS_SPIN); }
    QLineEdit* Edit(int id) { return ItemAs<QLineEdit>(id); }
    QSlider* Slider(int id) { return ItemAs<QSlider>(id); }
    QCheckBox* Msb() { return ItemAs<QCheckBox>(IDC_MSB_CHECK); }

    // Bytes that differ from their neighbours, so every word is distinct.
    static QByteArray Pattern(int size) {
        QByteArray bytes(size, 0);
        for (int i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 37 + 11) ^ (i >> 8));
        }
        return bytes;
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray ReadFile(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The menu bar's item for a command.
    QAction* MenuAction(win::UINT id) {
        for (QAction* action : Dlg().MenuBar()->findChildren<QAction*>()) {
            if (GetCommandID(action) == id) {
                return action;
            }
        }
        ADD_FAILURE() << "no menu item for command " << id;
        return nullptr;
    }

    // Brings the items of the popup that holds command id up to date, as opening
    // it does, and returns the item.
    QAction* ShowPopupOf(win::UINT id) {
        QAction* item = MenuAction(id);
        for (QMenu* menu : Dlg().MenuBar()->findChildren<QMenu*>()) {
            if (menu->actions().contains(item)) {
                menu->popup(Dlg().mapToGlobal(QPoint(0, 0)));
                menu->hide();
                return item;
            }
        }
        ADD_FAILURE() << "no popup holds command " << id;
        return item;
    }

    // Walks the states in which commands that need an image change their offer:
    // before any load, after a load, after a failed save, after a failed load and
    // after the next load, calling check in each with whether the data controls
    // are on (and an image command should be offered).
    void ForEachImageState(const std::function<void(bool loaded)>& check) {
        const QString path = WriteFile(QStringLiteral("offer.bin"), Pattern(64));
        struct Step {
            const char* what;
            std::function<void()> act;
            bool loaded;
        };
        const std::vector<Step> steps = {
            {"before any load", [] {}, false},
            {"after a load", [&] { OpenThroughMenu(path); }, true},
            {"after a failed save",
             [&] {
                 ASSERT_TRUE(QFile::remove(path));
                 MenuAction(ID_FILE_SAVE)->trigger();
                 ASSERT_EQ(m_messages.size(), 1);
             },
             false},
            {"after a failed load", [&] { OpenThroughMenu(path); }, false},
            {"after the next load",
             [&] { OpenThroughMenu(WriteFile(QStringLiteral("offer.bin"), Pattern(64))); }, true},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            check(step.loaded);
        }
    }

    // Loads through File, Open with the chooser answering path.
    void OpenThroughMenu(const QString& path) {
        m_chosenPath = path;
        MenuAction(ID_FILE_OPEN)->trigger();
    }

    static std::uint16_t WordAt(const QByteArray& bytes, std::uint32_t a) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[a]) |
                                          static_cast<std::uint8_t>(bytes[a + 1]) << 8);
    }
    std::uint16_t ImageWord(std::uint32_t a) { return Dlg().Image().ReadWord(a); }

    static QString Hex(std::uint32_t value, int digits) {
        return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
    }

    // Every view shows the word at a of the image, and the strip its neighbours.
    void ExpectShowsWordAt(std::uint32_t a) {
        const RomImage& image = Dlg().Image();
        ASSERT_TRUE(image.IsLoaded());
        const std::uint16_t w = image.ReadWord(a);
        EXPECT_EQ(RawColor()->Edit()->text(), Hex(w, 4));
        EXPECT_EQ(Edit(IDC_RED_EDIT)->text(), QString::number(Bgr555Red(w)));
        EXPECT_EQ(Edit(IDC_GREEN_EDIT)->text(), QString::number(Bgr555Green(w)));
        EXPECT_EQ(Edit(IDC_BLUE_EDIT)->text(), QString::number(Bgr555Blue(w)));
        EXPECT_EQ(Slider(IDC_RED_SLIDER)->value(), Bgr555Red(w));
        EXPECT_EQ(Slider(IDC_GREEN_SLIDER)->value(), Bgr555Green(w));
        EXPECT_EQ(Slider(IDC_BLUE_SLIDER)->value(), Bgr555Blue(w));
        EXPECT_EQ(Msb()->isChecked(), Bgr555Msb(w));
        EXPECT_EQ(Strip()->BaseAddress(), a);
        EXPECT_EQ(Dlg().Document().Position().Address(), a) << "the views' edit position";
        const std::int64_t last = std::int64_t{image.Length()} - 2;
        for (int k = 0; k < CPaletteStrip::kSwatches; ++k) {
            const std::int64_t p = std::int64_t{a} - 16 + 2 * k;
            const Colorref expected =
                p >= 0 && p <= last
                    ? Bgr555ToColorref(image.ReadWord(static_cast<std::uint32_t>(p)))
                    : NO_COLOR;
            EXPECT_EQ(Strip()->SwatchColor(k), expected) << "swatch " << k << " at " << a;
        }
    }

    QTemporaryDir m_dir;
    FakeHost m_host;
    QStringList m_messages;
    QStringList m_questions; // every question asked, answered with m_questionAnswer
    QMessageBox::StandardButton m_questionAnswer = QMessageBox::Yes;
    QString m_chosenPath;
    int m_chooserCalls = 0;

private:
    std::unique_ptr<CMainDlg> m_dlg;
    IEditorHost* m_oldHost = nullptr;
    MessageBoxPresenter m_oldPresenter;
    QuestionPresenter m_oldQuestionPresenter;
    CMainDlg::FileChooser m_oldChooser;
};
