// CBookmarksDocument: the bookmarks of the ROM a CRomDocument holds, their file and their own
// history.
//
// It follows the ROM document: a ROM opened brings its bookmarks file in (beside the ROM, or
// in the user's data folder where the ROM's folder could not be written), a ROM closed takes
// them away. Every change is one step of the bookmarks' own undo stack (the ROM's history and
// modified state stay as they are) and is written to the file at once, whether or not the
// ROM is saved. The file is watched: a change by another program is read in, as the ROM is.
// What the user should hear of (lines kept that are no bookmarks, a file written for a ROM
// with another CRC-32, a file that cannot be written) collects as notices, each told once.
#pragma once

#include "core/bookmarks/bookmark_file.h"
#include "editor/disk_watch.h"
#include "editor/rom_document.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CBookmarksDocument : public QObject {
    Q_OBJECT
public:
    explicit CBookmarksDocument(CRomDocument& rom, QObject* parent = nullptr);
    ~CBookmarksDocument() override;

    const CRomDocument& Rom() const { return m_rom; }
    const CBookmarkSet& Set() const { return m_set; }
    // The name of the innermost bookmark holding offset, on one line; empty when none does.
    QString NameAt(std::uint64_t offset) const;
    // A name or note for a line of text: its control characters (a line break written as
    // \n in the file) shown as blanks.
    static QString OneLine(const std::string& text);

    // Where the file is, or goes when the first bookmark is made; empty without a ROM.
    QString FilePath() const { return m_path; }
    bool InFallback() const { return m_bFallback; }
    bool FileExists() const;
    // Why the last write failed; empty after a good one.
    QString WriteError() const { return m_writeError; }
    // The user's data folder, as Qt names it for Brackwood/Tintara (AppDataLocation).
    static QString DataFolder();

    // Changes, each one step of the history named undoText and written at once. False when
    // it changes nothing (the bookmark is there already, there is none to delete).
    bool Put(const Bookmark& bookmark, const QString& undoText);
    // The bookmark at oldAddress becomes bookmark, in its place in the file; it may stand at
    // another address (replacing one there).
    bool Change(std::uint32_t oldAddress, const Bookmark& bookmark, const QString& undoText);
    bool Remove(const std::vector<std::uint32_t>& addresses, const QString& undoText);
    // Bookmarks from elsewhere merged in by address as one step; decide settles clashes,
    // and a Stop from it leaves the set as it was.
    CBookmarkSet::MergeCount
    Merge(const std::vector<Bookmark>& incoming,
          const std::function<CBookmarkSet::ClashChoice(const CBookmarkSet::Clash&)>& decide,
          const QString& undoText);
    QUndoStack& UndoStack() { return m_history; }
    // Reads in a change another program made to the file that the watch has not told of
    // yet, so that a change made here goes onto it instead of over it; the steps go then.
    void CatchUp();

    // The bookmarks written to another file (Export, beside a patch), their first line
    // naming the ROM and the CRC-32 of the image as it stands. error says why not.
    bool WriteCopy(const QString& path, QString& error) const;
    // The bookmarks of another file, to take in; notices gets the lines that are no
    // bookmarks, which are left out.
    static bool ReadCopy(const QString& path, std::vector<Bookmark>& bookmarks, QString& error,
                         QStringList* notices = nullptr);

    // The ROM was saved: a first line that recorded the ROM's CRC-32 before follows it.
    void RomSaved();

    // What is to be told, once each; emptied by the call.
    QStringList TakeNotices();

    // The history's steps exchange their set with this one's, write it and announce it.
    void Swap(CBookmarkSet& set);

signals:
    // The bookmarks changed: made, deleted, undone, read in afresh or of another ROM.
    void Changed();
    // Where the file is, or whether it is there, changed.
    void PlaceChanged();
    // Notices came up outside a load (an outside change read in, a failed write).
    void NoticesWaiting();

private:
    void OnRomReplaced(CRomDocument::Replacement why);
    void OnRomEditable(bool editable);
    // The ROM's bookmarks file, read for the ROM now open.
    void Open();
    void Clear();
    void OnOutsideChange();
    // Reads the file at m_path; false (the set as it is) when it cannot be read.
    bool ReadFile();
    QString FallbackPath() const;
    // The set into the file; where the ROM's folder cannot take it, into the data folder.
    bool Write();
    void Watch();
    void Notice(const QString& text);
    bool Commit(const CBookmarkSet& after, const QString& undoText);
    std::uint32_t ImageCrc() const;

    CRomDocument& m_rom;
    CBookmarkSet m_set;
    QUndoStack m_history;
    CDiskWatch m_watch;
    QString m_path;
    bool m_bFallback = false;
    std::uint32_t m_fileCrc = 0;                // of the ROM file as last read or saved
    std::optional<std::uint32_t> m_recordedCrc; // what the file's first line says
    QString m_writeError;
    QStringList m_notices;
    QSet<QString> m_told; // notices told since the ROM was opened
    bool m_bOpening = false;
    // The file is there but could not be read: writing it would lose what it holds.
    bool m_bUnreadable = false;
};
