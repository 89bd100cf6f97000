#pragma once
#include "platform/Picture.h"
#include "platform/Sound.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class QFile;
class QIODevice;
class TextInputStream;
class TextOutputStream;

// Which file a name led to: its device and inode number. A file keeps them
// when it is renamed; another file put in its place has others.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity& other) const = default;
};

// A place in the file system, named by its absolute path: a file or a folder
// that may or may not exist. Names are used exactly as written (blanks,
// " - ", precomposed accents; no Unicode normalisation).
//
// LastErrorCode is the file-error code of the item's last operation: 0 for
// success, 100 destination missing, 101 not found, 102 access denied, 103 out
// of memory, 104 in use, 105 bad name or already exists, else the system's own
// error number (errno). A copy starts with the code of the item it was copied
// from and goes its own way; a text stream reports its failures to the item
// that opened it.
class FolderItem {
public:
    // A relative path is taken from the current folder; "." and ".." parts and
    // a trailing "/" are resolved away.
    explicit FolderItem(const QString& path);
    // Copies (and moves, which copy) get an error code of their own.
    FolderItem(const FolderItem& other);
    FolderItem& operator=(const FolderItem& other);
    ~FolderItem();

    // The item named name inside this folder; it may not exist.
    FolderItem Child(const QString& name) const;
    // The folder that holds this item; nothing for the root folder.
    std::optional<FolderItem> Parent() const;

    // Whether the item is there, following a symbolic link: a link that
    // leads nowhere does not exist.
    bool Exists() const;
    bool IsFolder() const;
    // Whether something has this name in its folder: a file, a folder, or a
    // symbolic link, even one that leads nowhere. A new file may take the
    // name only when it is not taken.
    bool NameTaken() const;
    // The longest name, in bytes of its encoding on disk, that the file
    // system of this folder takes (255 when it does not say).
    qsizetype MaxNameBytes() const;
    // For tests: makes MaxNameBytes give max for every folder, as a file
    // system with shorter names would; nothing goes back to what the file
    // system says.
    static void SetMaxNameBytesForTests(std::optional<qsizetype> max);

    // The last part of the path ("/" for the root folder).
    QString Name() const;
    // The name as shown to the user; the same as Name() here.
    QString DisplayName() const;
    // The full path; a folder's ends with "/" so that a file name can be
    // appended directly.
    QString AbsolutePath() const;
    // The full path in the system's form, without a trailing separator.
    QString NativePath() const;

    // Creates this folder (one level: its parent must exist); sets
    // LastErrorCode (105 when something of that name exists already, 100 when
    // the parent folder is missing).
    void CreateAsFolder();
    // Deletes this file or empty folder; sets LastErrorCode.
    void Delete();
    // The identity of the regular file that has this name, not following a
    // symbolic link; nothing for a link, a folder, or no file.
    std::optional<FileIdentity> RegularFileIdentity() const;
    // Deletes this item only while it is the very file that the program
    // made (a regular file of that identity): a symbolic link, another file
    // or a folder put in its place since is left as it is (LastErrorCode
    // 105), and so is whatever a link leads to. True when the file went.
    bool DeleteIfMade(const FileIdentity& made);

    int LastErrorCode() const { return *lastError_; }

    // The file as a picture; a null picture when it is missing, cannot be
    // read or does not decode. Sets LastErrorCode from opening the file.
    Picture OpenAsPicture() const;
    // The file as a sound; nullptr when it is missing or cannot be read. Sets
    // LastErrorCode from opening the file.
    SoundRef OpenAsSound() const;

    // Opens the file for reading text. Throws IOException with the file-error
    // code (and sets LastErrorCode) when it cannot.
    std::unique_ptr<TextInputStream> OpenAsTextFile() const;
    // Starts replacing the file with new text. The new content takes the
    // file's place only when the stream is closed: a failure, or a stream
    // dropped without Close, leaves the previous file whole. Throws
    // IOException with the file-error code (and sets LastErrorCode) when the
    // file cannot be created. The temporary files that earlier writes of this
    // file left in its folder when they were cut short (a crash; the name,
    // "." and six letters) are deleted first, when they were last written
    // before this run of the program started: a folder or a link of such a
    // name, or a file written since (another copy of the program writing),
    // is left alone.
    std::unique_ptr<TextOutputStream> CreateTextFile() const;

    bool operator==(const FolderItem& other) const { return path_ == other.path_; }

private:
    friend std::optional<FolderItem> GetFolderItem(const QString& absolutePath);

    QString path_; // absolute, clean, no trailing "/" except for the root
    // Shared with the streams this item opens, so that their failures reach
    // the item's LastErrorCode.
    std::shared_ptr<int> lastError_;
};

// The item at an absolute path as AbsolutePath() gives it. Nothing when the
// path is empty or its parent folder does not exist. Otherwise the item's
// LastErrorCode tells whether it can be read: 0 when it exists and is
// readable, 101 when it does not exist, 102 when access is denied, etc.
std::optional<FolderItem> GetFolderItem(const QString& absolutePath);

// The file-error code for a system error number (errno): 0 for 0, 101 not
// found, 102 access denied, 103 out of memory, 104 in use, 105 bad name or
// already exists; any other number is returned as it is.
int FileErrorCode(int systemError);

// A new file written into a folder without ever following a symbolic link
// (QSaveFile and a plain open both write where a link of the chosen name
// leads, even a link that leads nowhere yet). The data goes to a hidden
// temporary file that Open creates in the item's folder, exclusively: never
// a file or a link that was there. Commit gives it the item's name, and only
// while nothing has that name, or while it still holds the file that the
// caller made there before (replacing). Dropped without Commit, or on
// Cancel, the temporary file goes and nothing is left. The temporary name
// is short, whatever the item's name (".tapelounet-<random>.part").
//
// A crash leaves the temporary file behind: Open first deletes those of
// that name pattern in the folder that were last written before this run of
// the program started, unless a writer still holds them (each writer holds a
// lock on its file while it is open: another copy of the program may be
// writing one that has not grown for a while). A folder or a link of such a
// name, and any other file, is left alone.
class NewFileWriter {
public:
    explicit NewFileWriter(const FolderItem& item);
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;

    // Creates the temporary file. Throws IOException with the file-error
    // code when it cannot (100 when the folder is missing, 102 when it
    // cannot be written...).
    void Open();
    // Where the data goes while the writer is open; nullptr before Open.
    QIODevice* Device() const;
    // What was written so far, read back from the temporary file.
    QByteArray WrittenData() const;
    // Gives the data the item's name. False when the data could not be
    // written out, or when the name is taken by anything but the file
    // replacing names; the temporary file is then gone, and ErrorCode says
    // why (105 for a taken name).
    bool Commit(std::optional<FileIdentity> replacing = std::nullopt);
    // Drops the data: the temporary file goes.
    void Cancel();
    // The file the data is for.
    const FolderItem& Item() const { return item_; }
    // The committed file's identity (for DeleteIfMade).
    std::optional<FileIdentity> Made() const { return made_; }
    int ErrorCode() const { return error_; }

private:
    FolderItem item_;
    QString path_;
    QString temporaryPath_;
    std::unique_ptr<QFile> file_;
    std::optional<FileIdentity> made_;
    int error_ = 0;
};

namespace SpecialFolder {
// The user's preferences folder: the XDG config home ($XDG_CONFIG_HOME or
// ~/.config).
FolderItem Preferences();
// The user's desktop folder (XDG user dirs, else ~/Desktop).
FolderItem Desktop();
} // namespace SpecialFolder
