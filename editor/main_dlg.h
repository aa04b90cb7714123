// CMainDlg: the editor dialog, the whole user interface of the program.
#pragma once

#include "controls/hex_field.h"
#include "controls/palette_strip.h"
#include "core/bgr555.h"
#include "core/rom_image.h"
#include "platform/menu_kit.h"
#include "platform/spin_button.h"
#include "platform/win_defs.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class CSpinButtonCtrl;
class CToolBarCtrl;
class QCheckBox;
class QListView;
class QMenu;
class QMenuBar;
class QRadioButton;
class QSlider;

class CMainDlg : public QDialog {
    Q_OBJECT
public:
    // Runs instead of the open-file dialog when set (tests); returns the chosen
    // path, empty when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static FileChooser SetFileChooser(FileChooser chooser);

    // Creates the dialog window from its template and initialises it; the
    // dialog is ready to show when the constructor returns.
    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    int DoModal() { return exec(); }

    // The area below the menu bar that holds the template's controls; controls
    // are found in it by id (GetDlgItem).
    QWidget* Client() const { return m_pClient; }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    CToolBarCtrl* ToolBar() const { return m_toolbar; }
    const RomImage& Image() const { return m_image; }

    // Frame
    void EnableControls(BOOL bEnable);
    void ApplySearchPaneState(bool bOpen);
    void LoadFile(QString path);
    void OnFileOpen();
    // The dropped items, taken when the drop has completed.
    void OnDropFiles(const QList<QUrl>& drop);
    void OnFileSave();
    void OnFileExit();
    void OnOK();

    // Colour editing and address navigation
    void OnChangeAddress();
    void OnChangeRawColor();
    void OnChangeRed();
    void OnChangeGreen();
    void OnChangeBlue();
    void OnMsbCheck();
    void OnHScroll(int nSBCode, int nPos, QSlider* pScrollBar);
    void OnDeltaposAddressSpin(NMUPDOWN* pNMUpDown, LRESULT* pResult);
    void ApplyComponents(std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool msb);

    // Search pane
    void OnSearchToggle();

    // Menu and toolbar commands: runs the handler of id; false when there is none.
    bool OnCommand(UINT id);
    bool HasCommandHandler(UINT id) const;

    // Enter and IDOK do not end this dialog.
    void accept() override { OnOK(); }

protected:
    BOOL OnInitDialog();
    void DoDataExchange();

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct CommandEntry {
        UINT id;
        void (CMainDlg::*handler)();
    };
    static const CommandEntry kCommandMap[];

    void CreateDialogWindow();
    void ConnectMessageMap();
    void OnHexFieldNotify(int id, int code);
    void OnInitMenuPopup(QMenu* pPopupMenu);
    DWORD& SearchOpenFlag();

    void OnChangeComponent(int id, QSlider* pSlider);
    void ShowComponents(Bgr555 w);
    std::uint32_t LastWordAddress() const { return m_image.Length() - 2; }
    std::uint32_t CurrentAddress() const;

    // Members in the order the dialog declares them; the platform's control
    // wrappers are the Qt widgets of the template, found by id.
    QRadioButton* m_radioNoLimit = nullptr;
    QRadioButton* m_radioLimit8 = nullptr;
    QRadioButton* m_radioLimit16 = nullptr;
    QListView* m_resultsList = nullptr;
    QCheckBox* m_autoConvert = nullptr;
    CSpinButtonCtrl* m_addressSpin = nullptr;
    QCheckBox* m_msbCheck = nullptr;
    QSlider* m_blueSlider = nullptr;
    QSlider* m_greenSlider = nullptr;
    QSlider* m_redSlider = nullptr;
    CHexField m_rawColor;
    CPaletteStrip m_paletteStrip;
    CHexField m_address;
    QIcon m_hIcon;
    RomImage m_image;
    CCoolMenuManager m_menuManager;
    CToolBarCtrl* m_toolbar = nullptr;

    QMenuBar* m_pMenuBar = nullptr;
    QWidget* m_pClient = nullptr;
    DWORD m_dwSearchOpenNoHost = 0; // used only when no application is registered
};
