/*
 * Tests the text streams that FolderItem opens: CreateTextFile gives a writer and OpenAsTextFile a
 * reader. The tests cover UTF-8 round trips, line-end handling, ReadAll, and the error codes that
 * come back both as an IOException and through the item's LastErrorCode (101 for a missing file,
 * 102 for a folder or denied permission, 100 for a missing destination folder). They also cover
 * replacement that only takes effect on Close. The helpers read and write raw bytes with QFile,
 * bypassing the streams, so each test checks the exact encoding on disk.
 */
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/TextStreams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE here only returns from this helper, so a failed open leaves the file unwritten
    // and the calling test goes on to fail at its own checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A marker string instead of an error turns an unreadable file into a visible mismatch in
    // EXPECT_EQ.
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return file.readAll();
}

// Runs action, which must throw IOException; returns its code (-1 if none).
template <typename F>
int IOErrorOf(F action)
{
    // Only IOException is caught; any other exception escapes and fails the test.
    try {
        action();
    } catch (const IOException& error) {
        return error.ErrorNumber();
    }
    // Reached when the action returns normally, so a comparison with an expected code fails and
    // shows -1.
    return -1;
}

} // namespace

TEST(TextStream, RoundTripKeepsAccentsAndLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Child only builds the path; nothing exists on disk until CreateTextFile.
    FolderItem item = FolderItem(dir.path()).Child("MacPrefsTapelounet.txt");

    auto out = item.CreateTextFile();
    EXPECT_EQ(item.LastErrorCode(), 0);
    out->WriteLine("PrefsVersion");
    out->WriteLine(QString::fromUtf8("Gar\xC3\xA7on \xC3\xA9t\xC3\xA9 \xC3\x9F"));
    out->WriteLine("");
    out->WriteLine("135.00000");
    out->Write("no ");
    out->Write("end");
    out->Close();
    out->Close(); // a second Close does nothing

    // The writer emits LF only and no byte-order mark, and Write adds no line end, so the file
    // ends in "no end".
    EXPECT_EQ(ReadFile(item.AbsolutePath()),
              QByteArray("PrefsVersion\nGar\xC3\xA7on \xC3\xA9t\xC3\xA9 \xC3\x9F\n\n135.00000\nno end"));

    auto in = item.OpenAsTextFile();
    EXPECT_FALSE(in->EndOfFile());
    EXPECT_EQ(in->ReadLine(), "PrefsVersion");
    EXPECT_EQ(in->ReadLine(), QString::fromUtf8("Gar\xC3\xA7on \xC3\xA9t\xC3\xA9 \xC3\x9F"));
    EXPECT_EQ(in->ReadLine(), "");
    EXPECT_EQ(in->ReadLine(), "135.00000");
    EXPECT_EQ(in->ReadLine(), "no end");
    // EndOfFile is already true after a last line that has no line end.
    EXPECT_TRUE(in->EndOfFile());
    // Past the end: empty lines, no exception.
    EXPECT_EQ(in->ReadLine(), "");
    EXPECT_EQ(in->ReadLine(), "");
    in->Close();
    EXPECT_EQ(in->ReadLine(), "");
    EXPECT_TRUE(in->EndOfFile());
}

TEST(TextStream, LineEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* label;
        QByteArray bytes;
        QStringList lines;
    };
    // Only LF ends a line and a CR directly before it is dropped; a final LF adds no empty line,
    // so "a\nb\n" gives two lines while "\n\n" gives two empty ones.
    const Case cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CRLF", "a\r\nb\r\n\r\nc", {"a", "b", "", "c"}},
        {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"empty lines", "\n\n", {"", ""}},
        {"empty file", "", {}},
        {"lone CR is no line end", "x\ry\n", {"x\ry"}},
        {"byte-order mark skipped", "\xEF\xBB\xBF" "first\nsecond", {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = dir.filePath("lines.txt");
        WriteFile(path, c.bytes);
        auto in = FolderItem(path).OpenAsTextFile();
        QStringList lines;
        while (!in->EndOfFile())
            lines << in->ReadLine();
        EXPECT_EQ(lines, c.lines);
        // After the last line, reading again gives an empty string instead of throwing.
        EXPECT_EQ(in->ReadLine(), "");
    }
}

TEST(TextStream, ReadAllGivesTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("desc.txt");
    WriteFile(path, "\xEF\xBB\xBF" "Version 2\r\nNouveaut\xC3\xA9s\nfin");

    // ReadAll returns the rest verbatim, CRLF included, with only the leading byte-order mark
    // removed.
    EXPECT_EQ(FolderItem(path).OpenAsTextFile()->ReadAll(),
              QString::fromUtf8("Version 2\r\nNouveaut\xC3\xA9s\nfin"));
    auto in = FolderItem(path).OpenAsTextFile();
    EXPECT_EQ(in->ReadLine(), "Version 2");
    // ReadAll starts where ReadLine stopped, after the consumed line end.
    EXPECT_EQ(in->ReadAll(), QString::fromUtf8("Nouveaut\xC3\xA9s\nfin"));
    EXPECT_TRUE(in->EndOfFile());
    EXPECT_EQ(in->ReadAll(), "");
}

TEST(TextStream, OpenFailuresReportFileErrorCodes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderItem folder(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir("a folder"));

    FolderItem missing = folder.Child("missing.txt");
    // The lambda discards the returned stream; only the thrown code matters.
    EXPECT_EQ(IOErrorOf([&] { missing.OpenAsTextFile(); }), 101);
    EXPECT_EQ(missing.LastErrorCode(), 101);

    // A folder where the file should be: it cannot be read nor replaced.
    FolderItem aFolder = folder.Child("a folder");
    EXPECT_EQ(IOErrorOf([&] { aFolder.OpenAsTextFile(); }), 102);
    EXPECT_EQ(aFolder.LastErrorCode(), 102);
    EXPECT_EQ(IOErrorOf([&] { aFolder.CreateTextFile(); }), 102);
    EXPECT_EQ(aFolder.LastErrorCode(), 102);
    // The failed create leaves the folder in place.
    EXPECT_TRUE(aFolder.IsFolder());

    // Creating a file in a folder that does not exist.
    FolderItem nowhere = folder.Child("Brindaloue").Child("MacPrefsTapelounet.txt");
    EXPECT_EQ(IOErrorOf([&] { nowhere.CreateTextFile(); }), 100);
    EXPECT_EQ(nowhere.LastErrorCode(), 100);

    // A later success clears the code.
    missing.CreateTextFile()->Close();
    EXPECT_EQ(missing.LastErrorCode(), 0);
    missing.OpenAsTextFile();
    EXPECT_EQ(missing.LastErrorCode(), 0);
}

TEST(TextStream, PermissionsGiveAccessDenied)
{
    // Permission bits do not stop root, so the failures below would not happen.
    if (::getuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderItem item = FolderItem(dir.path()).Child("locked.txt");
    WriteFile(item.AbsolutePath(), "x\n");
    // No permissions at all, so the open for reading is refused.
    QFile::setPermissions(item.AbsolutePath(), {});
    EXPECT_EQ(IOErrorOf([&] { item.OpenAsTextFile(); }), 102);
    EXPECT_EQ(item.LastErrorCode(), 102);
    // Restored so that QTemporaryDir can remove its contents.
    QFile::setPermissions(item.AbsolutePath(), QFile::ReadOwner | QFile::WriteOwner);

    // A folder that may not be written: no new file there.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    FolderItem fresh = FolderItem(dir.path()).Child("new.txt");
    EXPECT_EQ(IOErrorOf([&] { fresh.CreateTextFile(); }), 102);
    // Restored so that QTemporaryDir can clean up the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(TextStream, ReplacingIsAtomic)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderItem item = FolderItem(dir.path()).Child("MacPrefsTapelounet.txt");
    WriteFile(item.AbsolutePath(), "old\ncontent\n");

    {
        // Dropped without Close: the previous file stays whole, and no
        // temporary file is left beside it.
        auto out = item.CreateTextFile();
        out->WriteLine("new");
        // While the writer is open, the target file is untouched; the new text only replaces it on
        // Close.
        EXPECT_EQ(ReadFile(item.AbsolutePath()), "old\ncontent\n");
    }
    EXPECT_EQ(ReadFile(item.AbsolutePath()), "old\ncontent\n");
    // QDir::Hidden is included so that a dot-named temporary file would also show up in the list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"MacPrefsTapelounet.txt"});

    // A reader that holds the old file goes on reading it while a writer
    // replaces it.
    auto in = item.OpenAsTextFile();
    EXPECT_EQ(in->ReadLine(), "old");
    auto out = item.CreateTextFile();
    out->WriteLine("new");
    out->Close();
    // The open reader keeps seeing the old content even after the replacing Close.
    EXPECT_EQ(in->ReadLine(), "content");
    EXPECT_EQ(ReadFile(item.AbsolutePath()), "new\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"MacPrefsTapelounet.txt"});
}

TEST(TextStream, FailedCloseLeavesTheOldFileAndReachesTheItem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Brindaloue"));
    FolderItem item = FolderItem(dir.path()).Child("Brindaloue").Child("prefs.txt");
    WriteFile(item.AbsolutePath(), "old\n");

    auto out = item.CreateTextFile();
    out->WriteLine("new");
    // The folder moves away while the stream is open: the new file has no
    // place to go (destination missing).
    ASSERT_TRUE(QDir(dir.path()).rename("Brindaloue", "Moved"));
    const int code = IOErrorOf([&] { out->Close(); });
    EXPECT_EQ(code, 100);
    EXPECT_EQ(item.LastErrorCode(), 100);
    // The old file travels with the renamed folder, still holding its old text.
    EXPECT_EQ(ReadFile(dir.filePath("Moved/prefs.txt")), "old\n");

    // Writing to a closed stream fails too, instead of losing the text.
    EXPECT_GT(IOErrorOf([&] { out->WriteLine("late"); }), 0);
}
