// The dialog frame: window, template, initialisation, enabling, opening,
// dropping, saving and closing.
#include "editor/main_dlg.h"

#include "controls/hit_list_view.h"
#include "editor/bookmarks_dlg.h"
#include "editor/editor_host.h"
#include "editor/main_dlg_template.h"
#include "editor/main_menu.h"
#include "editor/main_strings.h"
#include "editor/resource.h"
#include "platform/cmd_ui.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/spin_button.h"
#include "platform/toolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The controls that only make sense with an image loaded, in the order they
// are switched.
constexpr int kDataControlIds[] = {
    IDC_ADDRESS,     IDC_RAW_COLOR,    IDC_RED_EDIT,     IDC_GREEN_EDIT,   IDC_BLUE_EDIT,
    IDC_RED_SLIDER,  IDC_GREEN_SLIDER, IDC_BLUE_SLIDER,  IDC_MSB_CHECK,    IDC_RESULTS_LIST,
    IDC_AUTOCONVERT, IDC_SEARCH_RED,   IDC_SEARCH_GREEN, IDC_SEARCH_BLUE,  IDC_LIMIT_NONE,
    IDC_LIMIT_8,     IDC_LIMIT_16,     IDC_INDEX_EDIT,   IDC_FIND_MATCHES,
};

const char kLoadFailed[] = "Could not open file for reading.";
const char kNoColourWord[] = "The file holds no color word: it must be at least 2 bytes long.";
const char kSaveFailed[] = "Could not open file for writing.";
const char kWriteFailed[] = "Could not write %1: %2.";
const char kSaveCompleted[] = "The last save of %1 was interrupted; it has now been completed.";
const char kSaveNotCompleted[] = "The last save of %1 was interrupted and could not be completed: "
                                 "%2. The file was not opened.";

// A fixed-size window with a title bar, minimise and close boxes and a
// taskbar entry, but no maximise box. It is a window of the normal type, not a
// dialog: the X11 desktops make a parentless dialog transient for the
// application and leave it out of the taskbar.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

CMainDlg::FileChooser& FileChooserHook() {
    static CMainDlg::FileChooser chooser;
    return chooser;
}

QIcon LoadMainIcon() {
    QIcon icon;
    icon.addFile(QString::fromLatin1(kMainIcon32Path), QSize(32, 32));
    icon.addFile(QString::fromLatin1(kMainIcon16Path), QSize(16, 16));
    return icon;
}

// The first dropped item that names a local file, or an empty string.
QString FirstLocalFile(const QList<QUrl>& drop) {
    for (const QUrl& url : drop) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            return url.toLocalFile();
        }
    }
    return {};
}

bool OffersLocalFile(const QMimeData* pData) {
    return pData != nullptr && pData->hasUrls() && !FirstLocalFile(pData->urls()).isEmpty();
}

// On some desktop fonts a caption is a little wider than its box in the
// template: grow such a box into the free space at its right, up to
// rightEdge, so that no caption is cut. Nothing moves.
void WidenCutCaptions(QWidget* client, int rightEdge) {
    const QList<QWidget*> children = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* widget : children) {
        const auto* label = qobject_cast<QLabel*>(widget);
        const bool caption = label != nullptr || qobject_cast<QCheckBox*>(widget) != nullptr ||
                             qobject_cast<QRadioButton*>(widget) != nullptr;
        // A right-aligned or centred text keeps its box, which fixes its right edge.
        if (!caption || widget->isHidden() ||
            (label != nullptr && (label->alignment() & (Qt::AlignRight | Qt::AlignHCenter)))) {
            continue;
        }
        const QRect box = widget->geometry();
        const int wanted = widget->sizeHint().width();
        if (wanted <= box.width()) {
            continue;
        }
        int limit = rightEdge;
        for (const QWidget* other : children) {
            const QRect r = other->geometry();
            if (other != widget && !other->isHidden() && r.left() > box.right() &&
                r.top() <= box.bottom() && r.bottom() >= box.top()) {
                limit = std::min(limit, r.left() - 2);
            }
        }
        widget->resize(std::clamp(limit - box.left(), box.width(), wanted), box.height());
    }
}

// A right-aligned label keeps its right edge and grows into the free space at
// its left until the widest text it will show fits, stopping short of the
// nearest control on its row.
void WidenToTheLeft(QLabel* label, const QString& widest) {
    const QRect box = label->geometry();
    const QString text = label->text();
    label->setText(widest);
    const int wanted = label->sizeHint().width();
    label->setText(text);
    if (wanted <= box.width()) {
        return;
    }
    int limit = 0;
    for (const QWidget* other :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = other->geometry();
        if (other != label && !other->isHidden() && r.right() < box.left() &&
            r.top() <= box.bottom() && r.bottom() >= box.top()) {
            limit = std::max(limit, r.right() + 3);
        }
    }
    const int left = std::max(limit, box.right() + 1 - wanted);
    if (left < box.left()) {
        label->setGeometry(left, box.top(), box.right() + 1 - left, box.height());
    }
}

} // namespace

const CMainDlg::CommandEntry CMainDlg::kCommandMap[] = {
    {ID_HELP_ABOUT, &CMainDlg::OnHelpAbout},
    {ID_FILE_OPEN, &CMainDlg::OnFileOpen},
    {ID_FILE_OPEN_BLOCK, &CMainDlg::OnFileOpenBlock},
    {ID_FILE_SAVE, &CMainDlg::OnFileSave},
    {ID_FILE_EXIT, &CMainDlg::OnFileExit},
    {ID_VIEW_SEARCH, &CMainDlg::OnSearchToggle},
    {ID_EDIT_UNDO, &CMainDlg::OnEditUndo},
    {ID_EDIT_REDO, &CMainDlg::OnEditRedo},
    {ID_EDIT_COPY_COLOUR, &CMainDlg::OnEditCopyColour},
    {ID_EDIT_COPY_16, &CMainDlg::OnEditCopy16},
    {ID_EDIT_PASTE_COLOURS, &CMainDlg::OnEditPasteColours},
    {ID_EDIT_GOTO_SNES, &CMainDlg::OnEditGotoSnes},
    {ID_EDIT_APPLY_PATCH, &CMainDlg::OnEditApplyPatch},
    {ID_EDIT_CREATE_PATCH, &CMainDlg::OnEditCreatePatch},
    {ID_PALETTE_FIND, &CMainDlg::OnPaletteFind},
    {ID_PALETTE_GRAPHICS, &CMainDlg::OnPaletteGraphics},
    {ID_PALETTE_SCREENSHOT, &CMainDlg::OnPaletteScreenshot},
    {ID_PALETTE_CGRAM, &CMainDlg::OnPaletteCgram},
    {ID_PALETTE_IMPORT, &CMainDlg::OnPaletteImport},
    {ID_PALETTE_EXPORT, &CMainDlg::OnPaletteExport},
    {ID_PALETTE_ADJUST, &CMainDlg::OnPaletteAdjust},
    {ID_PALETTE_GRADIENT, &CMainDlg::OnPaletteGradient},
    {ID_PALETTE_ADD_BOOKMARK, &CMainDlg::OnPaletteAddBookmark},
    {ID_PALETTE_BOOKMARKS, &CMainDlg::OnPaletteBookmarks},
    {ID_PALETTE_IMPORT_BOOKMARKS, &CMainDlg::OnPaletteImportBookmarks},
    {ID_PALETTE_EXPORT_BOOKMARKS, &CMainDlg::OnPaletteExportBookmarks},
};

CMainDlg::FileChooser CMainDlg::SetFileChooser(FileChooser chooser) {
    FileChooser old = std::move(FileChooserHook());
    FileChooserHook() = std::move(chooser);
    return old;
}

CMainDlg::CMainDlg(QWidget* parent) : CMainDlg(std::make_unique<CRomDocument>(), parent) {}

CMainDlg::CMainDlg(std::unique_ptr<CRomDocument> doc, QWidget* parent)
    : QDialog(parent, kWindowFlags), m_pDoc(std::move(doc)), m_doc(*m_pDoc),
      m_hIcon(LoadMainIcon()) {
    RegisterMainStrings();
    CreateDialogWindow();
    FindControls();
    ConnectMessageMap();
    OnInitDialog();
    ConnectDocument();
    // A block's document comes with its bytes; files open in the ROM's window.
    if (!m_doc.OpensFiles()) {
        if (QWidget* open = m_toolbar->ButtonFor(ID_FILE_OPEN)) {
            open->setEnabled(false);
        }
        setAcceptDrops(false);
    }
    if (m_doc.HasBytes()) {
        ShowLoadedImage(0);
    }
}

CMainDlg::~CMainDlg() {
    // The dialog's own windows (Find Palette) go in the base class's destructor and
    // may take the focus with them: no application signal may reach this dialog then.
    disconnect(qApp, nullptr, this, nullptr);
    // Block windows read this image: they go first (asked, if at all, when this one closed).
    for (const QPointer<CMainDlg>& block : m_blockWindows) {
        delete block.data();
    }
    disconnect(&m_doc, nullptr, this, nullptr);
    disconnect(&m_bookmarks, nullptr, this, nullptr);
    // The Bookmarks window reads the bookmarks document, a member that goes before it.
    delete m_pBookmarks;
    m_doc.Close();
    // The owned controls are members: take them out of the client before it
    // and the controls that refer to them (the up-down's buddy) go.
    m_address.setParent(nullptr);
    m_paletteStrip.setParent(nullptr);
    m_rawColor.setParent(nullptr);
    delete m_pClient;
    m_pClient = nullptr;
}

// What the dialog manager does with the template before the dialog is
// initialised: the caption, the menu, the client area and its controls.
void CMainDlg::CreateDialogWindow() {
    setWindowTitle(QString::fromLatin1(kMainDlgCaption));
    m_pMenuBar = BuildMenuBar(this, MainMenuTable());

    m_pClient = new QWidget(this);
    m_pClient->setFont(QApplication::font());
    BuildDialogTemplate(m_pClient, MainDlgTemplate(), [this](const DlgRow& row) -> QWidget* {
        switch (row.id) {
        case IDC_ADDRESS:
            return &m_address;
        case IDC_RAW_COLOR:
            return &m_rawColor;
        case IDC_PALETTE_STRIP:
            return &m_paletteStrip;
        case IDC_RESULTS_LIST: {
            // Rows come from the hits when shown: any number of them costs
            // the hits and nothing per row.
            auto* list = new CHitListView;
            list->setModel(&m_resultsModel);
            return list;
        }
        default:
            return nullptr;
        }
    });

    // A template style the builder has no bit for: the address up-down wraps
    // at its ends.
    GetDlgItemAs<CSpinButtonCtrl>(m_pClient, IDC_ADDRESS_SPIN)->SetWrap(true);
    // Dropped files go to the dialog wherever they land, never into a field as text.
    for (QLineEdit* edit : m_pClient->findChildren<QLineEdit*>()) {
        edit->setAcceptDrops(false);
    }

    const CDialogUnits units(m_pClient->font());
    WidenCutCaptions(m_pClient, units.ToPixelsX(kMainDlgWidthDu - 7));
    // The template's box holds four digits; a count can have ten.
    WidenToTheLeft(GetDlgItemAs<QLabel>(m_pClient, IDC_MATCH_COUNT),
                   QString::fromStdString(FormatMatchCount(UINT32_MAX)));
    resize(units.ToPixelsX(kMainDlgWidthDu), units.ToPixelsY(kMainDlgHeightDu));
}

// The message map: every notification the dialog handles, in the map's order,
// each connected directly so that it runs inside the call that caused it.
void CMainDlg::ConnectMessageMap() {
    connect(m_searchToggle, &QAbstractButton::clicked, this, &CMainDlg::OnSearchToggle);

    connect(&m_address, &CHexField::Notify, this, &CMainDlg::OnHexFieldNotify);
    connect(&m_rawColor, &CHexField::Notify, this, &CMainDlg::OnHexFieldNotify);

    connect(m_findMatches, &QAbstractButton::clicked, this, &CMainDlg::OnFindMatches);
    // The members bound in DoDataExchange are not bound yet: these are looked up here, once.
    connect(GetDlgItemAs<CHitListView>(m_pClient, IDC_RESULTS_LIST), &CHitListView::SelChange, this,
            &CMainDlg::OnSelchangeResultsList);
    connect(GetDlgItemAs<QAbstractButton>(m_pClient, IDC_AUTOCONVERT), &QAbstractButton::clicked,
            this, &CMainDlg::OnAutoconvert);

    connect(m_redEdit, &QLineEdit::textChanged, this, &CMainDlg::OnChangeRed);
    connect(m_greenEdit, &QLineEdit::textChanged, this, &CMainDlg::OnChangeGreen);
    connect(m_blueEdit, &QLineEdit::textChanged, this, &CMainDlg::OnChangeBlue);

    connect(GetDlgItemAs<CSpinButtonCtrl>(m_pClient, IDC_ADDRESS_SPIN), &CSpinButtonCtrl::DeltaPos,
            this, &CMainDlg::OnDeltaposAddressSpin);

    connect(GetDlgItemAs<QAbstractButton>(m_pClient, IDC_MSB_CHECK), &QAbstractButton::clicked,
            this, &CMainDlg::OnMsbCheck);

    // Every user action on a slider (drag step, key, page click, wheel) is an
    // action, and the end of a drag is a release; the slider's position is
    // already the new one when they arrive. Positions set from code are silent.
    for (int id : {IDC_RED_SLIDER, IDC_GREEN_SLIDER, IDC_BLUE_SLIDER}) {
        QSlider* slider = GetDlgItemAs<QSlider>(m_pClient, id);
        connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider](int action) {
            OnHScroll(action, slider->sliderPosition(), slider);
        });
        connect(slider, &QAbstractSlider::sliderReleased, this, [this, slider] {
            OnHScroll(QAbstractSlider::SliderNoAction, slider->sliderPosition(), slider);
        });
    }

    const QList<QAction*> popups = m_pMenuBar->actions();
    for (qsizetype i = 0; i < popups.size(); ++i) {
        if (QMenu* menu = popups[i]->menu()) {
            const auto index = static_cast<win::UINT>(i);
            connect(menu, &QMenu::aboutToShow, this,
                    [this, menu, index] { OnInitMenuPopup(menu, index, false); });
        }
    }
    ConnectCommands();
}

void CMainDlg::OnHexFieldNotify(int id, int code) {
    if (code != win::kEN_CHANGE) {
        return;
    }
    if (id == IDC_ADDRESS) {
        OnChangeAddress();
    } else if (id == IDC_RAW_COLOR) {
        OnChangeRawColor();
    }
}

bool CMainDlg::OnCommand(win::UINT id) {
    for (const CommandEntry& entry : kCommandMap) {
        if (entry.id == id) {
            (this->*entry.handler)();
            return true;
        }
    }
    return false;
}

bool CMainDlg::HasCommandHandler(win::UINT id) const {
    return std::any_of(std::begin(kCommandMap), std::end(kCommandMap),
                       [id](const CommandEntry& entry) { return entry.id == id; });
}

void CMainDlg::DoDataExchange() {
    m_radioNoLimit = GetDlgItemAs<QRadioButton>(m_pClient, IDC_LIMIT_NONE);
    m_radioLimit8 = GetDlgItemAs<QRadioButton>(m_pClient, IDC_LIMIT_8);
    m_radioLimit16 = GetDlgItemAs<QRadioButton>(m_pClient, IDC_LIMIT_16);
    m_resultsList = GetDlgItemAs<CHitListView>(m_pClient, IDC_RESULTS_LIST);
    m_autoConvert = GetDlgItemAs<QCheckBox>(m_pClient, IDC_AUTOCONVERT);
    m_addressSpin = GetDlgItemAs<CSpinButtonCtrl>(m_pClient, IDC_ADDRESS_SPIN);
    m_msbCheck = GetDlgItemAs<QCheckBox>(m_pClient, IDC_MSB_CHECK);
    m_blueSlider = GetDlgItemAs<QSlider>(m_pClient, IDC_BLUE_SLIDER);
    m_greenSlider = GetDlgItemAs<QSlider>(m_pClient, IDC_GREEN_SLIDER);
    m_redSlider = GetDlgItemAs<QSlider>(m_pClient, IDC_RED_SLIDER);
    // m_rawColor, m_paletteStrip and m_address took over their rows when the
    // template was built.
}

void CMainDlg::FindControls() {
    m_redEdit = GetDlgItemAs<QLineEdit>(m_pClient, IDC_RED_EDIT);
    m_greenEdit = GetDlgItemAs<QLineEdit>(m_pClient, IDC_GREEN_EDIT);
    m_blueEdit = GetDlgItemAs<QLineEdit>(m_pClient, IDC_BLUE_EDIT);
    m_searchRed = GetDlgItemAs<QLineEdit>(m_pClient, IDC_SEARCH_RED);
    m_searchGreen = GetDlgItemAs<QLineEdit>(m_pClient, IDC_SEARCH_GREEN);
    m_searchBlue = GetDlgItemAs<QLineEdit>(m_pClient, IDC_SEARCH_BLUE);
    m_indexEdit = GetDlgItemAs<QLineEdit>(m_pClient, IDC_INDEX_EDIT);
    m_searchToggle = GetDlgItemAs<QAbstractButton>(m_pClient, IDC_SEARCH_TOGGLE);
    m_findMatches = GetDlgItemAs<QAbstractButton>(m_pClient, IDC_FIND_MATCHES);
    m_matchCount = GetDlgItemAs<QLabel>(m_pClient, IDC_MATCH_COUNT);
    m_expandedFrame = GetDlgItem(m_pClient, IDC_EXPANDED_FRAME);
    m_collapsedFrame = GetDlgItem(m_pClient, IDC_COLLAPSED_FRAME);
    for (int id : kDataControlIds) {
        if (QWidget* control = GetDlgItem(m_pClient, id)) {
            m_dataControls.push_back(control);
        }
    }
}

win::BOOL CMainDlg::OnInitDialog() {
    DoDataExchange();

    const QRect toolbarRect = GetDlgItem(m_pClient, IDC_TOOLBAR_FRAME)->geometry();
    m_toolbar = new CToolBarCtrl(m_pClient);
    SetDlgCtrlID(m_toolbar, IDC_TOOLBAR);
    m_toolbar->setGeometry(toolbarRect);
    connect(m_toolbar, &CToolBarCtrl::Command, this, [this](win::UINT id) { OnCommand(id); });
    connect(m_toolbar, &CToolBarCtrl::NeedText, this,
            [this](win::UINT id, QString* text, bool* handled) {
                *handled = OnToolTipNeedText(id, text);
            });

    m_toolbar->SetIndent(1);
    const QPixmap toolbarImages(QString::fromLatin1(kToolbarStripPath));
    m_toolbar->AddBitmap(3, toolbarImages);
    m_toolbar->AddButtons({
        {0, ID_FILE_OPEN, false},
        {1, ID_FILE_SAVE, false},
        {0, 0, true},
        {2, ID_HELP_ABOUT, false},
    });
    m_toolbar->show();

    m_menuManager.Attach(this);
    m_menuManager.AddToolbarImages(toolbarImages, {ID_FILE_OPEN, ID_FILE_SAVE, ID_HELP_ABOUT});
    m_menuManager.m_bAppendAccelerators = false;

    setAcceptDrops(true);

    setWindowIcon(m_hIcon);

    ApplySearchPaneState(SearchOpenFlag() != 0);

    m_address.SetValue(0, 6);
    m_rawColor.SetValue(0, 4);

    m_redSlider->setRange(0, 31);
    m_greenSlider->setRange(0, 31);
    m_blueSlider->setRange(0, 31);

    m_addressSpin->SetAccel({{0, 1}, {5, 16}, {10, 256}});

    m_radioNoLimit->setChecked(true);

    EnableControls(false);
    return true;
}

win::DWORD& CMainDlg::SearchOpenFlag() {
    IEditorHost* host = GetEditorHost();
    return host != nullptr ? host->SearchOpen() : m_dwSearchOpenNoHost;
}

void CMainDlg::ApplySearchPaneState(bool bOpen) {
    const QWidget* frame = bOpen ? m_expandedFrame : m_collapsedFrame;
    m_searchToggle->setText(bOpen ? QStringLiteral("<< Search") : QStringLiteral("Search >>"));

    // The menu bar lies outside the client area, above it.
    const QSize client = frame->size();
    int menuHeight = m_pMenuBar->heightForWidth(client.width());
    if (menuHeight < 0) {
        menuHeight = m_pMenuBar->sizeHint().height();
    }
    m_pMenuBar->setGeometry(0, 0, client.width(), menuHeight);
    m_pClient->setFixedSize(client);
    m_pClient->move(0, menuHeight);
    // Resizing a window keeps its top-left corner.
    setFixedSize(client.width(), client.height() + menuHeight);
}

void CMainDlg::EnableControls(win::BOOL bEnable) {
    for (QWidget* control : m_dataControls) {
        control->setEnabled(bEnable != 0);
    }
    UpdateCommands();
}

namespace {

// The core's notes read as clauses: a box shows them as a sentence.
QString AsSentence(const std::string& clause) {
    QString text = QString::fromStdString(clause);
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
        if (!text.endsWith(QLatin1Char('.'))) {
            text += QLatin1Char('.');
        }
    }
    return text;
}

} // namespace

void CMainDlg::LoadFile(QString path) {
    const QFileInfo file(path);
    m_lastOpenFolder = file.absolutePath();
    JournalRecovery recovery = JournalRecovery::None;
    std::string error;
    switch (m_doc.Load(path, &recovery, &error)) {
    case CRomDocument::LoadResult::Loaded:
        // The placeholder shows Qt's modified marker while there are unsaved edits; a "[*]"
        // of the file's own name is doubled, which Qt shows as it is.
        setWindowTitle(
            QStringLiteral("Tintara - ") +
            QString(file.fileName()).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) +
            QStringLiteral("[*]"));
        m_shownSaveNote.clear();
        if (recovery == JournalRecovery::Completed) {
            AfxMessageBox(QString::fromLatin1(kSaveCompleted).arg(file.fileName()), win::kMB_OK, 0);
        } else if (recovery == JournalRecovery::Discarded || recovery == JournalRecovery::Ignored) {
            AfxMessageBox(AsSentence(error), win::kMB_OK, 0);
        }
        ShowBookmarkNotices();
        return;
    case CRomDocument::LoadResult::SaveNotFinished:
        AfxMessageBox(QString::fromLatin1(kSaveNotCompleted)
                          .arg(file.fileName(), QString::fromStdString(error)),
                      win::kMB_OK, 0);
        break;
    case CRomDocument::LoadResult::OpenFailed:
        AfxMessageBox(QString::fromLatin1(kLoadFailed), win::kMB_OK, 0);
        break;
    case CRomDocument::LoadResult::NoColourWord:
        AfxMessageBox(QString::fromLatin1(kNoColourWord), win::kMB_OK, 0);
        break;
    }
    EnableControls(false);
}

void CMainDlg::ShowLoadedImage(std::uint32_t address) {
    // The up-down counts in int; beyond that the address is still typed.
    m_addressSpin->SetRange32(
        0, static_cast<int>(std::min<std::uint32_t>(m_doc.LastWordAddress(), INT_MAX)));
    m_doc.SetLoaded(true);
    EnableControls(true);
    m_address.SetValue(std::min(address, m_doc.LastWordAddress()), 6);
    // Only what is shown is cut to the image: a later, longer image returns to address.
    m_wantedAddress = address;
}

QString CMainDlg::OpenFolder() const {
    return m_doc.HasBytes() ? QFileInfo(m_doc.Path()).absolutePath() : m_lastOpenFolder;
}

void CMainDlg::OnFileOpen() {
    if (!m_doc.OpensFiles() || !MayDropImage(true)) {
        return;
    }
    const FileChooser& chooser = FileChooserHook();
    // No filter, as on every system: every file is listed, whatever its name.
    const QString path =
        chooser ? chooser(this) : QFileDialog::getOpenFileName(this, QString(), OpenFolder());
    if (!path.isEmpty()) {
        LoadFile(path);
    }
}

void CMainDlg::OnDropFiles(const QList<QUrl>& drop) {
    const QString path = FirstLocalFile(drop);
    // A block's window holds its block: files open in the ROM's.
    if (!path.isEmpty() && m_doc.OpensFiles() && MayDropImage(true)) {
        LoadFile(path);
    }
}

void CMainDlg::OpenOnShow(const QString& path) {
    // Queued like a drop and then handled as one: it runs in the dialog's
    // event loop, so the window is on the screen before a failed load shows
    // its message.
    const QList<QUrl> drop{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())};
    QMetaObject::invokeMethod(
        this, [this, drop] { OnDropFiles(drop); }, Qt::QueuedConnection);
}

void CMainDlg::OnFileSave() {
    SaveImage();
}

bool CMainDlg::SaveImage() {
    m_doc.EndEditRun();
    bool overwriteChanged = false;
    if (!m_doc.DiskFileUnchanged()) {
        if (!MayOverwriteDiskFile()) {
            return false;
        }
        overwriteChanged = true;
    }
    const SaveResult result = m_doc.Save(overwriteChanged);
    if (!result.Ok()) {
        AfxMessageBox(result.failure == SaveFailure::Write
                          ? QString::fromLatin1(kWriteFailed)
                                .arg(m_doc.FileName(), QString::fromStdString(result.reason))
                          : QString::fromLatin1(kSaveFailed),
                      win::kMB_OK, 0);
        // A file shuts after a failed save; a block that does not fit stays as it was.
        if (!m_doc.IsLoaded()) {
            EnableControls(false);
        }
        return false;
    }
    // A save that had to go without its journal says why, once for each file opened, so
    // that something planted at the journal's name does not nag at every save.
    if (!result.note.empty() && result.note != m_shownSaveNote) {
        m_shownSaveNote = result.note;
        AfxMessageBox(AsSentence(result.note), win::kMB_OK, 0);
    }
    m_bookmarks.RomSaved();
    return true;
}

void CMainDlg::OnFileExit() {
    reject();
}

void CMainDlg::OnOK() {}

void CMainDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (m_doc.OpensFiles() && OffersLocalFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CMainDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (m_doc.OpensFiles() && OffersLocalFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CMainDlg::dropEvent(QDropEvent* event) {
    if (!OffersLocalFile(event->mimeData())) {
        return;
    }
    event->acceptProposedAction();
    // Load once the drop has completed, so that the program the file came
    // from is not held waiting while a failed load shows its message.
    const QList<QUrl> drop = event->mimeData()->urls();
    QMetaObject::invokeMethod(
        this, [this, drop] { OnDropFiles(drop); }, Qt::QueuedConnection);
}
