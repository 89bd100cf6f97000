#pragma once
#include <QString>
#include <memory>

class QFile;
class QSaveFile;

// Text streams on a file, in UTF-8 with LF line ends, made by
// FolderItem::OpenAsTextFile and FolderItem::CreateTextFile. A failure throws
// IOException with the file-error code (see FolderItem) and sets the
// LastErrorCode of the item that opened the stream.

class TextInputStream {
public:
    ~TextInputStream();
    TextInputStream(const TextInputStream&) = delete;
    TextInputStream& operator=(const TextInputStream&) = delete;

    // The next line, without its end (LF or CRLF). At the end of the file, or
    // once closed, the empty string.
    QString ReadLine();
    // Everything from the current position to the end of the file, as it is
    // (line ends kept).
    QString ReadAll();
    // True when nothing is left to read. (Not named EOF: that is a macro of
    // the C library.)
    bool EndOfFile() const;
    // Closes the file; further reads give the empty string.
    void Close();

private:
    friend class FolderItem;
    TextInputStream(std::unique_ptr<QFile> file, std::shared_ptr<int> lastError);
    [[noreturn]] void Fail(int systemError);

    std::unique_ptr<QFile> file_;
    std::shared_ptr<int> lastError_;
    bool atStart_ = true; // a byte-order mark is skipped there
};

class TextOutputStream {
public:
    // Dropping a stream that was not closed discards what it wrote: the
    // previous file stays as it was.
    ~TextOutputStream();
    TextOutputStream(const TextOutputStream&) = delete;
    TextOutputStream& operator=(const TextOutputStream&) = delete;

    // Writes text then a line end (LF).
    void WriteLine(const QString& text);
    // Writes text as it is.
    void Write(const QString& text);
    // Puts the new content in the file's place, in one step. Closing twice
    // does nothing more.
    void Close();

private:
    friend class FolderItem;
    TextOutputStream(std::unique_ptr<QSaveFile> file, std::shared_ptr<int> lastError);
    [[noreturn]] void Fail(int code);
    void WriteBytes(const QByteArray& bytes);

    std::unique_ptr<QSaveFile> file_;
    std::shared_ptr<int> lastError_;
    bool closed_ = false;
};
