#include "platform/TextStreams.h"

#include "platform/Exceptions.h"
#include "platform/FolderItem.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <new>

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The file-error code for a failure that left errno as systemError; a failure
// that set no errno is a general input/output error.
int CodeAfterFailure(int systemError)
{
    return systemError != 0 ? FileErrorCode(systemError) : EIO;
}

// The same for a stream that writes: a file or folder missing then means that
// the folder meant to hold the file has gone (destination missing).
int WriteCodeAfterFailure(int systemError)
{
    if (systemError == ENOENT || systemError == ENOTDIR)
        return 100;
    return CodeAfterFailure(systemError);
}

} // namespace

// ---------------------------------------------------------------------------
// TextInputStream

TextInputStream::TextInputStream(std::unique_ptr<QFile> file, std::shared_ptr<int> lastError)
    : file_(std::move(file))
    , lastError_(std::move(lastError))
{
}

TextInputStream::~TextInputStream() = default;

void TextInputStream::Fail(int code)
{
    *lastError_ = code;
    const QString path = file_ ? file_->fileName() : QString();
    throw IOException(code, QStringLiteral("Cannot read %1 (file error %2)").arg(path).arg(code));
}

QString TextInputStream::ReadLine()
{
    if (!file_ || file_->atEnd())
        return {};
    QByteArray line;
    errno = 0;
    try {
        line = file_->readLine();
    } catch (const std::bad_alloc&) {
        Fail(103);
    }
    if (line.isEmpty() && file_->error() != QFileDevice::NoError)
        Fail(CodeAfterFailure(errno));
    if (atStart_) {
        atStart_ = false;
        if (line.startsWith(kByteOrderMark))
            line.remove(0, 3);
    }
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return QString::fromUtf8(line);
}

QString TextInputStream::ReadAll()
{
    if (!file_)
        return {};
    QByteArray text;
    errno = 0;
    try {
        text = file_->readAll();
    } catch (const std::bad_alloc&) {
        Fail(103);
    }
    if (file_->error() != QFileDevice::NoError)
        Fail(CodeAfterFailure(errno));
    if (atStart_) {
        atStart_ = false;
        if (text.startsWith(kByteOrderMark))
            text.remove(0, 3);
    }
    return QString::fromUtf8(text);
}

bool TextInputStream::EndOfFile() const
{
    return !file_ || file_->atEnd();
}

void TextInputStream::Close()
{
    file_.reset();
}

// ---------------------------------------------------------------------------
// TextOutputStream

TextOutputStream::TextOutputStream(std::unique_ptr<QSaveFile> file, std::shared_ptr<int> lastError)
    : file_(std::move(file))
    , lastError_(std::move(lastError))
{
}

// The QSaveFile goes without commit: its temporary file is removed and the
// previous file is left as it was.
TextOutputStream::~TextOutputStream() = default;

void TextOutputStream::Fail(int code)
{
    *lastError_ = code;
    const QString path = file_ ? file_->fileName() : QString();
    throw IOException(code, QStringLiteral("Cannot write %1 (file error %2)").arg(path).arg(code));
}

void TextOutputStream::WriteBytes(const QByteArray& bytes)
{
    if (closed_)
        Fail(EBADF);
    errno = 0;
    if (file_->write(bytes) != bytes.size())
        Fail(WriteCodeAfterFailure(errno));
}

void TextOutputStream::WriteLine(const QString& text)
{
    WriteBytes(text.toUtf8() + '\n');
}

void TextOutputStream::Write(const QString& text)
{
    WriteBytes(text.toUtf8());
}

void TextOutputStream::Close()
{
    if (closed_)
        return;
    closed_ = true;
    errno = 0;
    // Flush first: commit() does not report a write that fails only as the
    // last buffered bytes go out, and would put a cut-short file in place.
    if (!file_->flush())
        Fail(WriteCodeAfterFailure(errno));
    if (!file_->commit())
        Fail(WriteCodeAfterFailure(errno));
}
