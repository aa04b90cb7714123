// CMainDlg: owns the editor's user interface: the template's controls, menus and commands.
//
// The dialog is the program's main window and a view of the document it holds,
// CRomDocument, which owns the image and its file; it reads the image there and
// writes every edit through it.
#pragma once

#include "controls/hex_field.h"
#include "controls/hit_list_model.h"
#include "controls/palette_strip.h"
#include "core/bgr555.h"
#include "core/colour_search.h"
#include "editor/bookmarks_document.h"
#include "editor/main_menu.h"
#include "editor/rom_document.h"
#include "platform/cmd_ui.h"
#include "platform/menu_kit.h"
#include "platform/win_defs.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBookmarksDlg;
class CCgramDlg;
class CFindPaletteDlg;
class COpenBlockDlg;
struct CompressionFormat;
class CGraphicsViewDlg;
class CGotoSnesDlg;
class CScreenshotDlg;
class CHitListView;
class CSpinButtonCtrl;
class CToolBarCtrl;
class QAbstractButton;
class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QRadioButton;
class QSlider;
struct NMUPDOWN;
struct PaletteQuery;

class CMainDlg : public QDialog, public CCmdTarget {
    Q_OBJECT
public:
    // Runs instead of the open-file dialog when set (tests); returns the chosen
    // path, empty when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static FileChooser SetFileChooser(FileChooser chooser);
    // Runs the Go to SNES Address box instead of its modal loop when set (tests);
    // returns the box's result.
    using GotoSnesRunner = std::function<int(CGotoSnesDlg& dlg)>;
    static GotoSnesRunner SetGotoSnesRunner(GotoSnesRunner runner);
    // Runs the Open Compressed Block box instead of its modal loop when set (tests).
    using OpenBlockRunner = std::function<int(COpenBlockDlg& dlg)>;
    static OpenBlockRunner SetOpenBlockRunner(OpenBlockRunner runner);

    // Creates the dialog window from its template and initialises it; the
    // dialog is ready to show when the constructor returns.
    explicit CMainDlg(QWidget* parent = nullptr);
    // An editor window over a document that holds its bytes already and is not a file's
    // (a compressed block's), shown from its start.
    CMainDlg(std::unique_ptr<CRomDocument> doc, QWidget* parent);
    ~CMainDlg() override;

    int DoModal() { return exec(); }

    // The area below the menu bar that holds the template's controls; controls
    // are found in it by id (GetDlgItem).
    QWidget* Client() const { return m_pClient; }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    CToolBarCtrl* ToolBar() const { return m_toolbar; }

    // The document shown; other views of the image read and listen to it.
    CRomDocument& Document() { return m_doc; }
    const RomImage& Image() const { return m_doc.Image(); }
    bool IsModified() const { return m_doc.IsModified(); }
    QUndoStack& UndoStack() { return m_doc.UndoStack(); }

    void LoadFile(QString path);
    // Where File, Open starts: the open file's folder, else the folder of the last file
    // opened.
    QString OpenFolder() const;
    // Opens path, made absolute, as a dropped file once the dialog shows (the
    // file named on the command line).
    void OpenOnShow(const QString& path);
    // Menu and toolbar commands: runs the handler of id; false when there is none.
    bool OnCommand(win::UINT id);
    // A system command; 0x0010 to 0x001F open the about box. There is no
    // default handling left for the others: the window manager owns them.
    void OnSysCommand(win::UINT nID, std::intptr_t lParam = 0);
    void OnSearchToggle();
    // The Find Palette window once it has been opened; it stays for the dialog's life.
    CFindPaletteDlg* FindPaletteDialog() const;
    // The Graphics View window once it has been opened; it stays for the dialog's life.
    CGraphicsViewDlg* GraphicsViewDialog() const;
    // The compressed block of format at address in an editor window of its own, brought to
    // the front when one is open already; null (with the reason shown) when it cannot be
    // opened (main_dlg_block.cpp).
    CMainDlg* OpenBlock(std::uint32_t address, const CompressionFormat& format);
    // The block windows open over this window's image.
    std::vector<CMainDlg*> BlockWindows() const;
    // The ROM's bookmarks, and their window once it has been opened (main_dlg_bookmarks.cpp).
    CBookmarksDocument& Bookmarks() { return m_bookmarks; }
    CBookmarksDlg* BookmarksDialog() const;
    // The Screenshot and CGRAM dump windows once opened; they stay for the dialog's life.
    CScreenshotDlg* ScreenshotDialog() const;
    CCgramDlg* CgramDialog() const;

    // Esc, the close box and File, Exit end the dialog here, once unsaved edits
    // are saved or given up.
    void reject() override;
    // Enter and IDOK do not end this dialog.
    void accept() override { OnOK(); }

signals:
    // A look at the file on disk has finished, whatever it found.
    void DiskFileChecked();
    // A look put off until the question or dialog open now is answered.
    void DiskCheckDeferred();

protected:
    win::BOOL OnInitDialog();
    void DoDataExchange();

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct CommandEntry {
        win::UINT id;
        void (CMainDlg::*handler)();
    };
    static const CommandEntry kCommandMap[];
    struct UpdateEntry {
        win::UINT id;
        void (CMainDlg::*handler)(CCmdUI*);
    };
    static const UpdateEntry kUpdateMap[];

    bool HasCommandHandler(win::UINT id) const override;
    bool RunUpdateHandler(win::UINT id, CCmdUI* pCmdUI) override;

    void CreateDialogWindow();
    // The controls the handlers use besides the members DoDataExchange binds, looked up
    // once when the template is built.
    void FindControls();
    void ConnectMessageMap();
    void ConnectDocument();
    void OnHexFieldNotify(int id, int code);

    // Frame
    void EnableControls(win::BOOL bEnable);
    void ApplySearchPaneState(bool bOpen);
    void OnFileOpen();
    // File, Open Compressed Block: asks for the address and format (main_dlg_block.cpp).
    void OnFileOpenBlock();
    // Closes the block windows over the image, each asking about its unsaved edits as it
    // does; false when one stays open.
    bool CloseBlockWindows();
    // The dropped items, taken when the drop has completed.
    void OnDropFiles(const QList<QUrl>& drop);
    void OnFileSave();
    void OnFileExit();
    void OnOK();
    // Saves the image; false (with the failure shown) when it could not.
    bool SaveImage();
    // Asks before unsaved edits are dropped, for closing or for opening another
    // file; true when the caller may go on.
    bool MayDropImage(bool bOpening);

    // Commands: one action each, from the menu table, enabled by the rule in its row
    // (CanRun), kept current as the image and its history change. The popup update asks
    // the same rule for the commands without an update handler of their own.
    void ConnectCommands();
    bool CanRun(win::UINT id) const;
    void UpdateCommands();
    bool IsCommandKey(const QKeyEvent* event) const;
    void OnInitMenuPopup(QMenu* pPopupMenu, win::UINT nIndex, win::BOOL bSysMenu);
    void OnUpdateFileSave(CCmdUI* pCmdUI);
    void OnUpdateViewSearch(CCmdUI* pCmdUI);
    // The tip of a toolbar button (0 for a separator). False leaves the request
    // unhandled: there is no string for the id, and no tip shows.
    bool OnToolTipNeedText(win::UINT id, QString* pText);
    void OnHelpAbout();

    // Edit menu: undo and redo of the user's edits, colours on the clipboard
    void OnEditUndo();
    void OnEditRedo();
    void OnEditCopyColour();
    void OnEditCopy16();
    void OnEditPasteColours();
    // Moves the address field to the ROM byte at a bus address the user types.
    void OnEditGotoSnes();
    void OnEditApplyPatch();  // main_dlg_patch.cpp
    void OnEditCreatePatch(); // main_dlg_patch.cpp
    bool EditCommandsEnabled() const { return m_doc.IsLoaded(); }

    // Palette menu: whole palettes found by their colours, read from files and
    // indexed images, and written to files
    void OnPaletteFind();
    void OnPaletteImport();
    void OnPaletteExport();
    // The Graphics View window beside the editor (main_dlg_graphics.cpp).
    void OnPaletteGraphics();
    // The Screenshot and CGRAM dump windows beside the editor (main_dlg_screenshot.cpp).
    void OnPaletteScreenshot();
    void OnPaletteCgram();
    // Moves the editor to the word at offset, and the Graphics View's palette when it is open.
    void GoToFoundPalette(std::uint32_t offset);
    // Finds the palette and fills the results list, opening the search pane.
    void RunPaletteSearch(const PaletteQuery& query);
    // Writes count words from address to a palette file the user chooses.
    void ExportPalette(std::uint32_t address, int count);
    // A run of words from the current address recoloured together: Adjust Colors shows
    // its result in every view as it changes, Gradient in its dialog; OK keeps it as one
    // undo step.
    void OnPaletteAdjust();
    void OnPaletteGradient();
    void OpenRecolour(bool bAdjust);

    // Bookmarks (main_dlg_bookmarks.cpp): names for runs of colors, kept beside the ROM.
    void OnPaletteAddBookmark();
    void OnPaletteBookmarks();
    void OnPaletteImportBookmarks();
    void OnPaletteExportBookmarks();
    void ConnectBookmarks();
    // The editor at the bookmark's address, and the Graphics View's palette with it.
    void GoToBookmark(std::uint32_t address);
    void EditBookmark(std::uint32_t address);
    // The bookmark dialog from start; editing moves the bookmark at start's address.
    void RunBookmarkDialog(const Bookmark& start, bool editing);
    // What the bookmarks document has to tell, in one box.
    void ShowBookmarkNotices();
    // Merges the bookmarks of the file at path in, asking about each clash; false when
    // the file could not be read or the user stopped.
    bool ImportBookmarks(const QString& path);
    // After Create Patch and Apply Patch: the bookmarks beside the patch.
    void WriteBookmarksBesidePatch(const QString& patchPath);
    void OfferBookmarksBesidePatch(const QString& patchPath);

    // Colour editing and address navigation
    void OnChangeAddress();
    void OnChangeRawColor();
    void OnChangeRed();
    void OnChangeGreen();
    void OnChangeBlue();
    void OnMsbCheck();
    void OnHScroll(int nSBCode, int nPos, QSlider* pScrollBar);
    void OnDeltaposAddressSpin(NMUPDOWN* pNMUpDown, win::LRESULT* pResult);
    void ApplyComponents(std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool msb);
    void OnChangeComponent(QLineEdit* edit, QSlider* pSlider);
    void ShowComponents(Bgr555 w);
    // The word at the address, from the image, into the fields, sliders and check box (the
    // palette strip follows the document's edit position itself).
    void ShowAddress();
    std::uint32_t CurrentAddress() const;
    // Writes words the user edited, from address on, through the control controlId
    // (0: none that merges) and records them as one undo step named undoText.
    void WriteUserWords(std::uint32_t address, const std::vector<Bgr555>& words, int controlId,
                        const QString& undoText);
    // "Paste 3 colors", "Import 1 color".
    static QString CountedColours(const QString& verb, std::size_t n);
    // text (%1 of %2 colors: the image ends at %3) when fewer than all words were written.
    void SayImageEnds(const char* text, std::size_t written, std::size_t all);
    // Another view changed bytes: the ones shown here are read again.
    void OnBytesChanged(std::uint32_t offset, std::uint32_t length);
    void OnImageReplaced(CRomDocument::Replacement why);
    void ShowLoadedImage(std::uint32_t address);

    // Search pane
    void OnFindMatches();
    // Runs a search under the wait cursor into the results list, and warns when
    // its hits did not fit in memory.
    void RunSearch(const std::function<SearchStatus(std::vector<SearchHit>&)>& search);
    // Fills the results list and the count from a finished search; a search that
    // ran out of memory leaves both empty.
    void ShowHits(std::vector<SearchHit> hits, SearchStatus status);
    void OnSelchangeResultsList();
    void OnAutoconvert();
    win::DWORD& SearchOpenFlag();

    // The loaded file on disk: reloaded when someone else changes it, never
    // overwritten unknowingly.
    void CheckDiskFile();
    // A question or dialog of another window is up. The ROM's window runs modal, so it
    // is none to its block windows.
    bool UnderAnotherModal() const;
    // Asks whether to overwrite the file, which changed on disk since the load or the
    // last save; true for Yes.
    bool MayOverwriteDiskFile();

    // The window's document, a file's or a compressed block's.
    std::unique_ptr<CRomDocument> m_pDoc;
    CRomDocument& m_doc;
    CBookmarksDocument m_bookmarks{m_doc};

    // The template's controls bound by DoDataExchange, in the order the dialog declares
    // them.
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
    CCoolMenuManager m_menuManager;
    CToolBarCtrl* m_toolbar = nullptr;
    // The other controls the handlers use (FindControls).
    QLineEdit* m_redEdit = nullptr;
    QLineEdit* m_greenEdit = nullptr;
    QLineEdit* m_blueEdit = nullptr;
    QLineEdit* m_searchRed = nullptr;
    QLineEdit* m_searchGreen = nullptr;
    QLineEdit* m_searchBlue = nullptr;
    QLineEdit* m_indexEdit = nullptr;
    QAbstractButton* m_searchToggle = nullptr;
    QAbstractButton* m_findMatches = nullptr;
    QLabel* m_matchCount = nullptr;
    QWidget* m_expandedFrame = nullptr;
    QWidget* m_collapsedFrame = nullptr;
    // The controls that only make sense with an image loaded.
    std::vector<QWidget*> m_dataControls;

    // The hits behind the results list; rows are formatted only when shown.
    CHitListModel m_resultsModel;

    // Each menu command's action and the rule of its row.
    struct CommandAction {
        QAction* action;
        CommandRule enabled;
    };
    std::map<win::UINT, CommandAction> m_commands;
    int m_nEditSource = 0; // the control an ApplyComponents call comes from
    // The address the user chose; the field shows it cut to the image's last word.
    std::uint32_t m_wantedAddress = 0;
    QString m_lastOpenFolder;
    // The last note of a save that went without its journal, shown once.
    std::string m_shownSaveNote;
    bool m_bOwnWrite = false; // the image changes through this dialog's own handlers
    bool m_bAskingAboutDisk = false;
    QMenuBar* m_pMenuBar = nullptr;
    QWidget* m_pClient = nullptr;
    win::DWORD m_dwSearchOpenNoHost = 0; // used only when no application is registered
    QPointer<CFindPaletteDlg> m_pFindPalette;
    QPointer<CGraphicsViewDlg> m_pGraphicsView;
    // Windows of compressed blocks of this image, each over a document of its own.
    std::vector<QPointer<CMainDlg>> m_blockWindows;
    QPointer<CBookmarksDlg> m_pBookmarks;
    QPointer<CScreenshotDlg> m_pScreenshot;
    QPointer<CCgramDlg> m_pCgram;
};
