#include "editor/bookmarks_document.h"

#include "core/bookmarks/bookmark_place.h"
#include "editor/bookmarks_change_command.h"
#include "platform/core_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <string>
#include <utility>

namespace {

const char kCannotRead[] = "Could not read the bookmarks in %1: %2.";
const char kNotWritten[] = "The bookmarks were not written: %1 is there but could not be read, "
                           "and writing it would lose what it holds.";
const char kCannotWrite[] = "Could not write the bookmarks to %1: %2.";
const char kMovedToData[] = "The folder of %1 cannot be written (%2), so its bookmarks are kept "
                            "in %3.";
const char kFileToData[] = "%1 cannot be written (%2), so the bookmarks of %3 are kept in %4.";
const char kOtherCrc[] = "%1 was written for a ROM with CRC-32 %2%3; %4 has CRC-32 %5. Its "
                         "bookmarks are shown as they are: their addresses may not fit this ROM.";

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString CrcText(std::uint32_t crc) {
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

// "line 7 of x is not a bookmark; kept as it is" as a sentence of a message box.
QString Sentence(const std::string& text) {
    QString sentence = QString::fromStdString(text);
    if (!sentence.isEmpty()) {
        sentence[0] = sentence[0].toUpper();
    }
    return sentence + QLatin1Char('.');
}

} // namespace

CBookmarksDocument::CBookmarksDocument(CRomDocument& rom, QObject* parent)
    : QObject(parent), m_rom(rom) {
    connect(&m_rom, &CRomDocument::ImageReplaced, this, &CBookmarksDocument::OnRomReplaced);
    connect(&m_rom, &CRomDocument::EditableChanged, this, &CBookmarksDocument::OnRomEditable);
    connect(&m_watch, &CDiskWatch::Settled, this, &CBookmarksDocument::OnOutsideChange);
    if (m_rom.HasBytes()) {
        Open();
    }
}

CBookmarksDocument::~CBookmarksDocument() {
    // The steps refer to this document; they go before it does.
    m_history.clear();
}

QString CBookmarksDocument::NameAt(std::uint64_t offset) const {
    const Bookmark* b = m_set.Innermost(offset);
    return b != nullptr ? OneLine(b->name) : QString();
}

QString CBookmarksDocument::OneLine(const std::string& text) {
    QString line = QString::fromStdString(text);
    for (QChar& c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = QLatin1Char(' ');
        }
    }
    return line;
}

bool CBookmarksDocument::FileExists() const {
    return !m_path.isEmpty() && QFileInfo(m_path).isFile();
}

QString CBookmarksDocument::DataFolder() {
    // The program gives Qt no organisation or application name of its own (they would
    // rename its window class and the files Qt makes up names for), so they are lent for
    // the one question.
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("Brackwood"));
    QCoreApplication::setApplicationName(QStringLiteral("Tintara"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
    // Qt takes a relative $XDG_DATA_HOME as it is, against the current folder; the XDG rule,
    // and the command line with it, pass it over. Both must find the same file.
    if (!folder.isEmpty() && QDir::isRelativePath(folder)) {
        return PathFromCore(UserDataFolder());
    }
    return folder.isEmpty() ? folder : QDir::cleanPath(folder);
}

QString CBookmarksDocument::FallbackPath() const {
    const QString data = DataFolder();
    if (data.isEmpty()) {
        return {};
    }
    // Keyed by the full path in UTF-8, as the command line keys it.
    const QString rom = QFileInfo(m_rom.Path()).absoluteFilePath();
    return PathFromCore(FallbackBookmarksPath(CorePath(data), rom.toUtf8().toStdString()));
}

void CBookmarksDocument::OnRomReplaced(CRomDocument::Replacement why) {
    switch (why) {
    case CRomDocument::Replacement::Opened:
        Open();
        break;
    case CRomDocument::Replacement::Reloaded:
        // Someone else wrote the ROM: its CRC-32 is the file's from now on.
        m_fileCrc = ImageCrc();
        break;
    case CRomDocument::Replacement::Replaced:
        break;
    }
}

void CBookmarksDocument::OnRomEditable(bool editable) {
    // A failed load leaves no image; a failed save keeps it, and its bookmarks.
    if (!editable && !m_rom.HasBytes() && !m_path.isEmpty()) {
        Clear();
        emit Changed();
        emit PlaceChanged();
    }
}

void CBookmarksDocument::Clear() {
    m_history.clear();
    m_set = CBookmarkSet();
    m_path.clear();
    m_bFallback = false;
    m_recordedCrc.reset();
    m_writeError.clear();
    m_notices.clear();
    m_told.clear();
    m_bUnreadable = false;
    m_watch.Stop();
}

void CBookmarksDocument::Open() {
    Clear();
    // A compressed block's offsets are its output's: the file beside the ROM is not its.
    if (m_rom.HasBytes() && m_rom.OpensFiles()) {
        m_bOpening = true;
        m_fileCrc = ImageCrc();
        // A file in the data folder is there because the ROM's folder could not take it.
        const QString fallback = FallbackPath();
        m_bFallback = !fallback.isEmpty() && QFileInfo(fallback).isFile();
        m_path = m_bFallback ? fallback : PathFromCore(BookmarksPathBeside(CorePath(m_rom.Path())));
        ReadFile();
        Watch();
        m_bOpening = false;
    }
    emit Changed();
    emit PlaceChanged();
}

bool CBookmarksDocument::ReadFile() {
    BookmarksText read;
    std::string error;
    switch (ReadBookmarksFile(CorePath(m_path), read, error)) {
    case BookmarksRead::Missing:
        m_bUnreadable = false;
        return true;
    case BookmarksRead::Failed:
        m_bUnreadable = true;
        Notice(QString::fromLatin1(kCannotRead).arg(Shown(m_path), QString::fromStdString(error)));
        return false;
    case BookmarksRead::Read:
        break;
    }
    m_bUnreadable = false;
    // The set is the file's again: no change of it is left unwritten.
    m_writeError.clear();
    m_set = std::move(read.set);
    m_recordedCrc = read.romCrc;
    const QString name = QFileInfo(m_path).fileName();
    for (const std::string& message : KeptLinesMessages(read, name.toStdString())) {
        Notice(Sentence(message));
    }
    if (m_recordedCrc && *m_recordedCrc != m_fileCrc) {
        const QString other =
            read.romName ? QStringLiteral(" (%1)").arg(QString::fromStdString(*read.romName))
                         : QString();
        Notice(QString::fromLatin1(kOtherCrc).arg(name, CrcText(*m_recordedCrc), other,
                                                  m_rom.FileName(), CrcText(m_fileCrc)));
    }
    return true;
}

void CBookmarksDocument::OnOutsideChange() {
    if (m_path.isEmpty() || !m_watch.ChangedSinceStamp()) {
        return;
    }
    if (ReadFile()) {
        // The steps were made on the bookmarks before the other program's change.
        m_history.clear();
        Watch();
        emit Changed();
        emit PlaceChanged();
    }
}

void CBookmarksDocument::CatchUp() {
    OnOutsideChange();
}

void CBookmarksDocument::Watch() {
    m_watch.Watch(CorePath(m_path), m_path);
}

void CBookmarksDocument::Notice(const QString& text) {
    if (m_told.contains(text)) {
        return;
    }
    m_told.insert(text);
    m_notices << text;
    if (!m_bOpening) {
        emit NoticesWaiting();
    }
}

QStringList CBookmarksDocument::TakeNotices() {
    return std::exchange(m_notices, QStringList());
}

std::uint32_t CBookmarksDocument::ImageCrc() const {
    return m_rom.HasBytes() ? BookmarksRomCrc(m_rom.Data(), m_rom.Length()) : 0;
}

bool CBookmarksDocument::Write() {
    if (m_path.isEmpty()) {
        return false;
    }
    if (m_bUnreadable) {
        // Told each time: the change the user just made is not in the file.
        m_told.remove(QString::fromLatin1(kNotWritten).arg(Shown(m_path)));
        Notice(QString::fromLatin1(kNotWritten).arg(Shown(m_path)));
        m_writeError =
            QStringLiteral("%1 is there but could not be read").arg(QFileInfo(m_path).fileName());
        emit PlaceChanged();
        return false;
    }
    const std::string romName = m_rom.FileName().toStdString();
    std::string error;
    if (WriteBookmarksFile(CorePath(m_path), m_set, romName, m_fileCrc, error)) {
        m_recordedCrc = m_fileCrc;
        m_writeError.clear();
        Watch();
        emit PlaceChanged();
        return true;
    }
    const QString reason = QString::fromStdString(error);
    // A read-only file in a folder that could take a new one is told as what it is.
    const QFileInfo beside(m_path);
    const bool fileThere = beside.isFile();
    const QString fallback = m_bFallback ? QString() : FallbackPath();
    std::string folderError;
    if (!fallback.isEmpty() &&
        MakeFolders(CorePath(QFileInfo(fallback).absolutePath()), folderError) &&
        WriteBookmarksFile(CorePath(fallback), m_set, romName, m_fileCrc, error)) {
        m_path = fallback;
        m_bFallback = true;
        m_recordedCrc = m_fileCrc;
        m_writeError.clear();
        Watch();
        Notice(
            fileThere
                ? QString::fromLatin1(kFileToData)
                      .arg(beside.fileName(), reason, m_rom.FileName(), Shown(fallback))
                : QString::fromLatin1(kMovedToData).arg(m_rom.FileName(), reason, Shown(fallback)));
        emit PlaceChanged();
        return true;
    }
    m_writeError = reason;
    // Told each time: the change the user just made is not in the file.
    const QString text = QString::fromLatin1(kCannotWrite).arg(Shown(m_path), reason);
    m_told.remove(text);
    Notice(text);
    emit PlaceChanged();
    return false;
}

void CBookmarksDocument::Swap(CBookmarkSet& set) {
    std::swap(m_set, set);
    Write();
    emit Changed();
}

bool CBookmarksDocument::Commit(const CBookmarkSet& after, const QString& undoText) {
    if (m_path.isEmpty() || after == m_set) {
        return false;
    }
    m_history.push(new CBookmarksChangeCommand(*this, after, undoText));
    return true;
}

bool CBookmarksDocument::Put(const Bookmark& bookmark, const QString& undoText) {
    CatchUp();
    CBookmarkSet after = m_set;
    after.Put(bookmark);
    return Commit(after, undoText);
}

bool CBookmarksDocument::Change(std::uint32_t oldAddress, const Bookmark& bookmark,
                                const QString& undoText) {
    CatchUp();
    CBookmarkSet after = m_set;
    if (!after.Replace(oldAddress, bookmark)) {
        after.Put(bookmark);
    }
    return Commit(after, undoText);
}

bool CBookmarksDocument::Remove(const std::vector<std::uint32_t>& addresses,
                                const QString& undoText) {
    CatchUp();
    CBookmarkSet after = m_set;
    for (const std::uint32_t address : addresses) {
        after.Remove(address);
    }
    return Commit(after, undoText);
}

CBookmarkSet::MergeCount CBookmarksDocument::Merge(
    const std::vector<Bookmark>& incoming,
    const std::function<CBookmarkSet::ClashChoice(const CBookmarkSet::Clash&)>& decide,
    const QString& undoText) {
    CatchUp();
    CBookmarkSet after = m_set;
    const CBookmarkSet::MergeCount count = after.Merge(incoming, decide);
    if (!count.stopped) {
        Commit(after, undoText);
    }
    return count;
}

bool CBookmarksDocument::WriteCopy(const QString& path, QString& error) const {
    std::string why;
    if (!WriteBookmarksFile(CorePath(path), m_set, m_rom.FileName().toStdString(), ImageCrc(),
                            why)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

bool CBookmarksDocument::ReadCopy(const QString& path, std::vector<Bookmark>& bookmarks,
                                  QString& error, QStringList* notices) {
    BookmarksText read;
    std::string why;
    switch (ReadBookmarksFile(CorePath(path), read, why)) {
    case BookmarksRead::Missing:
        error = QStringLiteral("there is no such file");
        return false;
    case BookmarksRead::Failed:
        error = QString::fromStdString(why);
        return false;
    case BookmarksRead::Read:
        break;
    }
    bookmarks = read.set.Bookmarks();
    if (notices != nullptr) {
        for (std::string message :
             KeptLinesMessages(read, QFileInfo(path).fileName().toStdString())) {
            // Taken in, they are left out; the file itself keeps them.
            for (const auto& [kept, left] :
                 {std::pair<std::string, std::string>{"kept as it is", "left out"},
                  {"kept as they are", "left out"}}) {
                if (message.ends_with(kept)) {
                    message.replace(message.size() - kept.size(), kept.size(), left);
                }
            }
            *notices << Sentence(message);
        }
    }
    return true;
}

void CBookmarksDocument::RomSaved() {
    const std::uint32_t now = ImageCrc();
    // The first line followed this ROM until now: it goes on following it.
    const bool followed = m_recordedCrc && *m_recordedCrc == m_fileCrc;
    const bool changed = now != m_fileCrc;
    m_fileCrc = now;
    if (followed && changed && FileExists() && !m_bUnreadable) {
        Write();
    }
}
