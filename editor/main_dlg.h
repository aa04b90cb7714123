// CMainDlg: the editor dialog, the whole user interface of the program.
#pragma once

#include "controls/hex_field.h"
#include "controls/hit_list_model.h"
#include "controls/palette_strip.h"
#include "core/bgr555.h"
#include "core/rom_image.h"
#include "platform/cmd_ui.h"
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

class CHitListView;
class CSpinButtonCtrl;
class CToolBarCtrl;
class QCheckBox;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QRadioButton;
class QSlider;

class CMainDlg : public QDialog, public CCmdTarget {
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
    // Opens path, made absolute, as a dropped file once the dialog shows (the
    // file named on the command line).
    void OpenOnShow(const QString& path);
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
    void OnFindMatches();
    void OnSelchangeResultsList();
    void OnAutoconvert();
    void OnSearchToggle();
    void OnUpdateViewSearch(CCmdUI* pCmdUI);

    // Menus, toolbar and tool tips
    // Brings the popup's items up to date just before it opens; nIndex is its
    // place in the menu bar.
    void OnInitMenuPopup(QMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnUpdateFileSave(CCmdUI* pCmdUI);
    // The tip of a toolbar button (0 for a separator). False leaves the request
    // unhandled: there is no string for the id, and no tip shows.
    bool OnToolTipNeedText(UINT id, QString* pText);
    void OnHelpAbout();
    // A system command; 0x0010 to 0x001F open the about box. There is no
    // default handling left for the others: the window manager owns them.
    void OnSysCommand(UINT nID, std::intptr_t lParam = 0);

    // Menu and toolbar commands: runs the handler of id; false when there is none.
    bool OnCommand(UINT id);
    bool HasCommandHandler(UINT id) const override;
    bool RunUpdateHandler(UINT id, CCmdUI* pCmdUI) override;

    // Enter and IDOK do not end this dialog.
    void accept() override { OnOK(); }

protected:
    BOOL OnInitDialog();
    void DoDataExchange();

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct CommandEntry {
        UINT id;
        void (CMainDlg::*handler)();
    };
    static const CommandEntry kCommandMap[];
    struct UpdateEntry {
        UINT id;
        void (CMainDlg::*handler)(CCmdUI*);
    };
    static const UpdateEntry kUpdateMap[];

    void CreateDialogWindow();
    void ConnectMessageMap();
    void OnHexFieldNotify(int id, int code);
    void ConnectShortcuts();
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
    CHitListView* m_resultsList = nullptr;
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

    // The hits behind the results list; rows are formatted only when shown.
    CHitListModel m_resultsModel;
    QMenuBar* m_pMenuBar = nullptr;
    QWidget* m_pClient = nullptr;
    DWORD m_dwSearchOpenNoHost = 0; // used only when no application is registered
};
