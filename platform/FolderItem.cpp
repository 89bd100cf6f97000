#include "platform/FolderItem.h"

#include "platform/Exceptions.h"
#include "platform/TextStreams.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::optional<qsizetype>& MaxNameBytesForTests()
{
    static std::optional<qsizetype> max;
    return max;
}

QString CleanAbsolute(const QString& path)
{
    // QDir::cleanPath only resolves ".", ".." and separators; it never
    // touches the characters of a name.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The folder that holds a clean absolute path ("/" for the root itself).
QString ParentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Where a new file or folder at path would go: 0 when its parent folder exists,
// 100 (destination missing) when it does not, else the code of the failure.
int ParentCode(const QString& path)
{
    struct stat info {};
    if (::stat(Encoded(ParentPath(path)).constData(), &info) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? 100 : FileErrorCode(errno);
    return S_ISDIR(info.st_mode) ? 0 : 100;
}

// Whether the file or folder at path can be read: 0, or the file-error code.
int ReadableCode(const QString& path)
{
    struct stat info {};
    if (::stat(Encoded(path).constData(), &info) != 0)
        return FileErrorCode(errno);
    if (::access(Encoded(path).constData(), R_OK) != 0)
        return FileErrorCode(errno);
    return 0;
}

// Why a new file at path could not be created, found after the fact:
// systemError is errno as the failed call left it.
int CreateFailureCode(const QString& path, int systemError)
{
    if (const int code = ParentCode(path))
        return code;
    struct stat info {};
    if (::stat(Encoded(path).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return 102;
        if (::access(Encoded(path).constData(), W_OK) != 0)
            return FileErrorCode(errno);
    }
    if (::access(Encoded(ParentPath(path)).constData(), W_OK | X_OK) != 0)
        return FileErrorCode(errno);
    return systemError != 0 ? FileErrorCode(systemError) : EIO;
}

// Two seconds before this run of the program started, in whole seconds. A
// file last written before it was left by a run that has ended; one written
// since may be another copy of the program at work. The two seconds cover
// the file systems that stamp times in whole seconds, or in steps of two,
// rounding down: a file written after the start is never stamped before it.
const time_t kBeforeProgramStart = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec - 2;
}();

bool WrittenBeforeProgramStart(const struct stat& info)
{
    return info.st_mtim.tv_sec < kBeforeProgramStart;
}

// Deletes, from the folder at folderPath, the regular files that a run of
// the program that has ended left behind: those whose name isLeftover
// accepts and that were last written before this run started. A folder or a
// link of such a name is left as it is, and so is whatever a link leads to.
// When stillWritten is given, a file it finds in use is left too. Nothing is
// reported: what cannot be read or deleted stays.
template <class IsLeftover>
void DeleteLeftovers(const QString& folderPath, IsLeftover isLeftover, bool (*stillWritten)(int fd) = nullptr)
{
    DIR* const folder = ::opendir(Encoded(folderPath).constData());
    if (!folder)
        return;
    const int folderFd = ::dirfd(folder);
    // The names first: the folder is not changed while it is being read.
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(folder))
        if (isLeftover(QByteArray(entry->d_name)))
            names.emplace_back(entry->d_name);
    for (const QByteArray& name : names) {
        struct stat info {};
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || !WrittenBeforeProgramStart(info))
            continue;
        if (stillWritten) {
            // Asked of the very file looked at: opened without following a
            // link, without waiting (a pipe), and still the same file.
            const int fd
                = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened {};
            const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino;
            const bool inUse = !same || stillWritten(fd);
            ::close(fd);
            if (inUse)
                continue;
        }
        ::unlinkat(folderFd, name.constData(), 0);
    }
    ::closedir(folder);
}

// Whether name is one that QSaveFile gives the temporary file of a write of
// the file fileName: Qt 6 makes it "fileName.XXXXXX", each X an ASCII letter,
// in the file's folder, and gives it the file's name by a rename. A write
// cut short between the two (a crash) leaves it behind.
bool IsTextFileWriteName(const QByteArray& name, const QByteArray& fileName)
{
    constexpr qsizetype kLetters = 6;
    if (name.size() != fileName.size() + 1 + kLetters || !name.startsWith(fileName) || name[fileName.size()] != '.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// The hidden temporary file of a NewFileWriter: ".tapelounet-", a random
// 64-bit number in base 36 (lower-case letters and digits, no leading zero),
// ".part".
const QByteArray kWriterPrefix = QByteArrayLiteral(".tapelounet-");
const QByteArray kWriterSuffix = QByteArrayLiteral(".part");

QString WriterTemporaryName(quint64 number)
{
    return QString::fromLatin1(kWriterPrefix) + QString::number(number, 36) + QString::fromLatin1(kWriterSuffix);
}

bool IsWriterTemporaryName(const QByteArray& name)
{
    if (!name.startsWith(kWriterPrefix) || !name.endsWith(kWriterSuffix))
        return false;
    const QByteArray digits = name.mid(kWriterPrefix.size(), name.size() - kWriterPrefix.size() - kWriterSuffix.size());
    bool ok = false;
    const quint64 number = digits.toULongLong(&ok, 36);
    // Exactly the digits the writer makes of that number.
    return ok && WriterTemporaryName(number).toLatin1() == name;
}

// Whether another writer holds the lock of the temporary file open as fd:
// one that is still at work, however long ago its data last grew (a stalled
// download). A file system without locks leaves the time alone to decide.
bool WriterStillAtWork(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return false;
    return errno == EWOULDBLOCK;
}

} // namespace

int FileErrorCode(int systemError)
{
    switch (systemError) {
    case 0:
        return 0;
    case ENOENT:
    case ENOTDIR:
        return 101;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 102;
    case ENOMEM:
        return 103;
    case EBUSY:
    case ETXTBSY:
        return 104;
    case EEXIST:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return 105;
    default:
        return systemError;
    }
}

FolderItem::FolderItem(const QString& path)
    : path_(CleanAbsolute(path))
    , lastError_(std::make_shared<int>(0))
{
}

FolderItem::FolderItem(const FolderItem& other)
    : path_(other.path_)
    , lastError_(std::make_shared<int>(other.LastErrorCode()))
{
}

FolderItem& FolderItem::operator=(const FolderItem& other)
{
    if (this != &other) {
        path_ = other.path_;
        lastError_ = std::make_shared<int>(other.LastErrorCode());
    }
    return *this;
}

FolderItem::~FolderItem() = default;

FolderItem FolderItem::Child(const QString& name) const
{
    return FolderItem(path_ == u'/' ? path_ + name : path_ + u'/' + name);
}

std::optional<FolderItem> FolderItem::Parent() const
{
    if (path_ == u'/')
        return std::nullopt;
    return FolderItem(ParentPath(path_));
}

bool FolderItem::Exists() const
{
    struct stat info {};
    return ::stat(Encoded(path_).constData(), &info) == 0;
}

bool FolderItem::IsFolder() const
{
    struct stat info {};
    return ::stat(Encoded(path_).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FolderItem::NameTaken() const
{
    struct stat info {};
    return ::lstat(Encoded(path_).constData(), &info) == 0;
}

qsizetype FolderItem::MaxNameBytes() const
{
    if (const auto max = MaxNameBytesForTests())
        return *max;
    const long max = ::pathconf(Encoded(path_).constData(), _PC_NAME_MAX);
    return max > 0 ? qsizetype(max) : 255;
}

void FolderItem::SetMaxNameBytesForTests(std::optional<qsizetype> max)
{
    MaxNameBytesForTests() = max;
}

QString FolderItem::Name() const
{
    if (path_ == u'/')
        return path_;
    return path_.mid(path_.lastIndexOf(u'/') + 1);
}

QString FolderItem::DisplayName() const
{
    return Name();
}

QString FolderItem::AbsolutePath() const
{
    if (path_ != u'/' && IsFolder())
        return path_ + u'/';
    return path_;
}

QString FolderItem::NativePath() const
{
    return QDir::toNativeSeparators(path_);
}

void FolderItem::CreateAsFolder()
{
    if (::mkdir(Encoded(path_).constData(), 0777) == 0) {
        *lastError_ = 0;
        return;
    }
    const int systemError = errno;
    if (systemError == ENOENT || systemError == ENOTDIR)
        *lastError_ = 100;
    else
        *lastError_ = FileErrorCode(systemError);
}

void FolderItem::Delete()
{
    // lstat: a link to a folder is removed as a link, not as a folder.
    struct stat info {};
    const QByteArray path = Encoded(path_);
    const bool folder = ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    const int result = folder ? ::rmdir(path.constData()) : ::unlink(path.constData());
    *lastError_ = result == 0 ? 0 : FileErrorCode(errno);
}

std::optional<FileIdentity> FolderItem::RegularFileIdentity() const
{
    struct stat info {};
    if (::lstat(Encoded(path_).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

bool FolderItem::DeleteIfMade(const FileIdentity& made)
{
    if (!NameTaken()) {
        *lastError_ = 101;
        return false;
    }
    if (RegularFileIdentity() != made) {
        *lastError_ = 105;
        return false;
    }
    *lastError_ = ::unlink(Encoded(path_).constData()) == 0 ? 0 : FileErrorCode(errno);
    return *lastError_ == 0;
}

Picture FolderItem::OpenAsPicture() const
{
    *lastError_ = ReadableCode(path_);
    if (*lastError_ != 0)
        return {};
    return Picture::Open(path_);
}

SoundRef FolderItem::OpenAsSound() const
{
    *lastError_ = ReadableCode(path_);
    if (*lastError_ != 0)
        return nullptr;
    return Sound::Open(path_);
}

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile() const
{
    const int fd = ::open(Encoded(path_).constData(), O_RDONLY | O_CLOEXEC);
    int code = fd < 0 ? FileErrorCode(errno) : 0;
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            code = FileErrorCode(errno);
        else if (S_ISDIR(info.st_mode))
            code = 102; // a folder cannot be read as text
    }
    auto file = std::make_unique<QFile>(path_);
    if (code == 0 && !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        code = EIO;
    if (code != 0) {
        if (fd >= 0 && !file->isOpen())
            ::close(fd);
        *lastError_ = code;
        throw IOException(code, QStringLiteral("Cannot open %1 to read (file error %2)").arg(path_).arg(code));
    }
    *lastError_ = 0;
    return std::unique_ptr<TextInputStream>(new TextInputStream(std::move(file), lastError_));
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const
{
    // What an earlier write of this file left when it was cut short goes
    // first. A name with six X's in a row is a template to QSaveFile, which
    // then names its temporary file otherwise: nothing is looked for.
    const QByteArray fileName = Encoded(Name());
    if (!fileName.contains("XXXXXX"))
        DeleteLeftovers(ParentPath(path_), [&](const QByteArray& name) { return IsTextFileWriteName(name, fileName); });

    auto file = std::make_unique<QSaveFile>(path_);
    errno = 0;
    if (!file->open(QIODevice::WriteOnly)) {
        const int code = CreateFailureCode(path_, errno);
        *lastError_ = code;
        throw IOException(code, QStringLiteral("Cannot create %1 (file error %2)").arg(path_).arg(code));
    }
    *lastError_ = 0;
    return std::unique_ptr<TextOutputStream>(new TextOutputStream(std::move(file), lastError_));
}

std::optional<FolderItem> GetFolderItem(const QString& absolutePath)
{
    if (absolutePath.isEmpty())
        return std::nullopt;
    FolderItem item(absolutePath);
    const int parentCode = ParentCode(item.path_);
    if (parentCode == 100)
        return std::nullopt;
    *item.lastError_ = parentCode != 0 ? parentCode : ReadableCode(item.path_);
    return item;
}

NewFileWriter::NewFileWriter(const FolderItem& item)
    : item_(item)
    , path_(item.NativePath())
{
}

NewFileWriter::~NewFileWriter()
{
    Cancel();
}

void NewFileWriter::Open()
{
    Cancel();
    made_.reset();
    error_ = 0;
    // O_EXCL: a new file, never one (or a link) that was there. The mode
    // gives what a plain new file gets under the user's umask.
    const QString folder = ParentPath(path_);
    // The temporary files of writers of an earlier run cut short (a crash)
    // go first; those of another copy of the program still writing stay.
    DeleteLeftovers(folder, IsWriterTemporaryName, WriterStillAtWork);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporaryPath_ = folder + u'/' + WriterTemporaryName(QRandomGenerator::global()->generate64());
        fd = ::open(Encoded(temporaryPath_).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error_ = CreateFailureCode(path_, errno);
        temporaryPath_.clear();
        throw IOException(error_, QStringLiteral("Cannot create %1 (file error %2)").arg(path_).arg(error_));
    }
    // Held as long as the file is open, so that another copy of the program
    // leaves it alone even while the data stops coming for a while.
    ::flock(fd, LOCK_EX | LOCK_NB);
    file_ = std::make_unique<QFile>();
    if (!file_->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error_ = EIO;
        Cancel();
        throw IOException(error_, QStringLiteral("Cannot create %1 (file error %2)").arg(path_).arg(error_));
    }
}

QIODevice* NewFileWriter::Device() const
{
    return file_.get();
}

QByteArray NewFileWriter::WrittenData() const
{
    if (!file_ || !file_->flush())
        return QByteArray();
    const qint64 end = file_->pos();
    QByteArray data;
    if (file_->seek(0))
        data = file_->read(end);
    file_->seek(end);
    return data;
}

bool NewFileWriter::Commit(std::optional<FileIdentity> replacing)
{
    if (!file_) {
        error_ = EIO;
        return false;
    }
    // The data on the disk before it takes the name, as QSaveFile does.
    struct stat info {};
    if (!file_->flush() || ::fsync(file_->handle()) != 0 || ::fstat(file_->handle(), &info) != 0) {
        error_ = file_->error() != QFileDevice::NoError ? EIO : FileErrorCode(errno);
        Cancel();
        return false;
    }
    const FileIdentity identity{quint64(info.st_dev), quint64(info.st_ino)};
    file_->close();
    file_.reset();

    const QByteArray from = Encoded(temporaryPath_);
    const QByteArray to = Encoded(path_);
    // rename() never follows a link at its destination, but would replace
    // it: it is used only over the caller's own earlier file. Otherwise the
    // name must be free, and stays so up to the rename (RENAME_NOREPLACE;
    // a hard link where the file system does not know that flag).
    const bool replacesOwn = replacing && item_.RegularFileIdentity() == *replacing;
    int result = replacesOwn ? ::rename(from.constData(), to.constData())
                             : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && !replacesOwn && (errno == EINVAL || errno == ENOSYS)) {
        result = ::link(from.constData(), to.constData());
        if (result == 0) {
            ::unlink(from.constData());
        } else if (errno == EPERM || errno == EOPNOTSUPP) {
            // Neither the flag nor hard links (a FAT file system): the name
            // looked at just before.
            result = item_.NameTaken() ? (errno = EEXIST, -1) : ::rename(from.constData(), to.constData());
        }
    }
    if (result != 0) {
        error_ = FileErrorCode(errno);
        ::unlink(from.constData());
        temporaryPath_.clear();
        return false;
    }
    temporaryPath_.clear();
    made_ = identity;
    error_ = 0;
    return true;
}

void NewFileWriter::Cancel()
{
    file_.reset();
    if (!temporaryPath_.isEmpty())
        ::unlink(Encoded(temporaryPath_).constData());
    temporaryPath_.clear();
}

namespace SpecialFolder {

FolderItem Preferences()
{
    return FolderItem(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

FolderItem Desktop()
{
    return FolderItem(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

} // namespace SpecialFolder
