/*
 * Tests FolderItem, its lookup through GetFolderItem and SpecialFolder, and NewFileWriter. Paths
 * and names are checked against what each test makes in a QTemporaryDir, including the numeric
 * LastErrorCode each item copy keeps for its last operation. LinkScene sets a folder beside an
 * outside area holding one user file, so the writer tests can show that a new file takes only a
 * free name, never writes through a link, and replaces or deletes only a file whose identity the
 * program recorded. The last two tests plant leftovers of crashed writes beside look-alikes and
 * check that a fresh write removes just the leftovers.
 */
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/Sound.h"
#include "platform/TextStreams.h"
#include "support/Leftovers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// ASSERT_TRUE in this void helper returns only from the helper, so a failed open skips the write
// and is reported with the path, while the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

using testsupport::EnvGuard;

} // namespace

TEST(FolderItem, ChildParentAndPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderItem folder(dir.path());

    EXPECT_TRUE(folder.Exists());
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_EQ(folder.AbsolutePath(), dir.path() + "/");
    EXPECT_EQ(folder.NativePath(), dir.path());

    // A missing child is still an item; its path has no trailing "/".
    const FolderItem missing = folder.Child("nothing here.txt");
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.IsFolder());
    EXPECT_EQ(missing.Name(), "nothing here.txt");
    EXPECT_EQ(missing.DisplayName(), "nothing here.txt");
    EXPECT_EQ(missing.AbsolutePath(), dir.path() + "/nothing here.txt");
    // Parent works from the path alone, so a missing item still has the temporary folder as its
    // parent.
    ASSERT_TRUE(missing.Parent().has_value());
    EXPECT_EQ(*missing.Parent(), folder);

    // A file name appends directly to a folder's absolute path.
    WriteFile(folder.AbsolutePath() + "prefs.txt", "x");
    EXPECT_TRUE(folder.Child("prefs.txt").Exists());
    EXPECT_EQ(folder.Child("prefs.txt").AbsolutePath(), folder.AbsolutePath() + "prefs.txt");

    // Relative parts and a trailing "/" resolve to the same item.
    EXPECT_EQ(FolderItem(dir.path() + "/sub/../"), folder);
}

TEST(FolderItem, RootHasNoParent)
{
    const FolderItem root("/");
    EXPECT_FALSE(root.Parent().has_value());
    EXPECT_EQ(root.AbsolutePath(), "/");
    EXPECT_TRUE(root.IsFolder());

    // The executable's grandparent walk ends at the root.
    const auto top = FolderItem("/tapelounet").Parent();
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(*top, root);
    EXPECT_FALSE(top->Parent().has_value());
    // /etc/ gets the trailing slash of an existing folder, unlike the missing child earlier, so a
    // child's path depends on what is on disk.
    EXPECT_EQ(root.Child("etc").AbsolutePath(), "/etc/");
}

TEST(FolderItem, NamesAreLookedUpExactlyAsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderItem folder(dir.path());
    const QString names[] = {
        QStringLiteral("A Dog.jpg"),
        QStringLiteral("Icon128 - copie.jpg"),
        QStringLiteral("Toonbrel-04.png"),
        QString::fromUtf8("GrandGar\xC3\xA7on_128x128.png"), // precomposed c cedilla
    };
    for (const QString& name : names) {
        // SCOPED_TRACE adds the name to any failure in this loop pass, which the shared lines
        // below would not show.
        SCOPED_TRACE(name.toStdString());
        WriteFile(dir.filePath(name), "x");
        const FolderItem item = folder.Child(name);
        EXPECT_TRUE(item.Exists());
        EXPECT_EQ(item.Name(), name);
        EXPECT_EQ(GetFolderItem(item.AbsolutePath())->LastErrorCode(), 0);
    }
    // The file on disk carries the precomposed bytes, and the decomposed
    // spelling (c + combining cedilla) is another name that does not exist.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).contains(names[3]));
    const QString decomposed = QString::fromUtf8("GrandGarc\xCC\xA7on_128x128.png");
    ASSERT_NE(decomposed, names[3]);
    EXPECT_FALSE(folder.Child(decomposed).Exists());
}

TEST(FolderItem, CreateAsFolderAndDeleteSetTheErrorCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderItem folder = FolderItem(dir.path()).Child("Brindaloue");

    // Creating the missing child folder gives code 0, and the item's path gains a trailing slash
    // from then on.
    folder.CreateAsFolder();
    EXPECT_EQ(folder.LastErrorCode(), 0);
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_EQ(folder.AbsolutePath(), dir.path() + "/Brindaloue/");

    folder.CreateAsFolder(); // already there
    // A second create on the same existing folder is an error, 105, not a silent success.
    EXPECT_EQ(folder.LastErrorCode(), 105);

    // One level only: the parent must exist.
    FolderItem deep = folder.Child("a").Child("b");
    deep.CreateAsFolder();
    // Code 100 when the parent is missing, and the intermediate folder is not created on the way.
    EXPECT_EQ(deep.LastErrorCode(), 100);
    EXPECT_FALSE(folder.Child("a").Exists());

    FolderItem file = folder.Child("f.txt");
    WriteFile(file.AbsolutePath(), "x");
    file.Delete();
    EXPECT_EQ(file.LastErrorCode(), 0);
    EXPECT_FALSE(file.Exists());
    file.Delete();
    // Deleting a name that no longer exists gives 101, the same code a lookup of a missing file
    // gets.
    EXPECT_EQ(file.LastErrorCode(), 101);

    folder.Delete();
    EXPECT_EQ(folder.LastErrorCode(), 0);
    EXPECT_FALSE(folder.Exists());
}

TEST(FolderItem, CopiesKeepTheirOwnErrorCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderItem missing = FolderItem(dir.path()).Child("gone");
    missing.Delete();
    ASSERT_EQ(missing.LastErrorCode(), 101);

    // Copying carries the 101 along, but afterwards each object keeps its own code: the copy's
    // successful create resets only its own to 0.
    FolderItem copy = missing;
    EXPECT_EQ(copy.LastErrorCode(), 101);
    copy.CreateAsFolder();
    EXPECT_EQ(copy.LastErrorCode(), 0);
    EXPECT_EQ(missing.LastErrorCode(), 101);
}

TEST(FolderItem, GetFolderItem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath("MacPrefsTapelounet.txt"), "PrefsVersion\n");

    // label names the case in failures, item says whether GetFolderItem returns anything, and code
    // is the LastErrorCode expected when it does.
    struct Case {
        const char* label;
        QString path;
        bool item;
        int code;
    };
    // Paths that cannot name a file in an existing folder (empty, under a missing folder, under a
    // file) return no item, while a missing file in an existing folder still returns one carrying
    // 101.
    const Case cases[] = {
        {"empty path", QString(), false, 0},
        {"missing parent folder", dir.filePath("Brindaloue/MacPrefsTapelounet.txt"), false, 0},
        {"parent is a file", dir.filePath("MacPrefsTapelounet.txt/x"), false, 0},
        {"existing file", dir.filePath("MacPrefsTapelounet.txt"), true, 0},
        {"missing file", dir.filePath("other.txt"), true, 101},
        {"folder with trailing slash", dir.path() + "/", true, 0},
        {"root", QStringLiteral("/"), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto item = GetFolderItem(c.path);
        ASSERT_EQ(item.has_value(), c.item);
        if (item) {
            EXPECT_EQ(item->LastErrorCode(), c.code);
        }
    }
    const auto folder = GetFolderItem(dir.path() + "/");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->AbsolutePath(), dir.path() + "/");
    EXPECT_FALSE(GetFolderItem(dir.filePath("other.txt"))->Exists());
}

TEST(FolderItem, GetFolderItemReportsAccessDenied)
{
    // Root is not stopped by file permissions, so the denied lookup this test expects would not
    // happen.
    if (::getuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("locked.txt");
    WriteFile(path, "x");
    // Permissions are restored right after the lookup and before any assertion can end the test
    // early, so the temporary folder can still be cleaned up.
    QFile::setPermissions(path, {});
    const auto item = GetFolderItem(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->LastErrorCode(), 102);
}

TEST(FolderItem, OpenAsPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderItem folder(dir.path());
    const QString name = QString::fromUtf8("GrandGar\xC3\xA7on_128x128.png");
    // The fixture goes in under the precomposed non-ASCII name, so opening it tests that name as
    // well as the image.
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("picture.png"), dir.filePath(name)));

    const FolderItem item = folder.Child(name);
    const Picture picture = item.OpenAsPicture();
    EXPECT_EQ(item.LastErrorCode(), 0);
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 2);

    const FolderItem missing = folder.Child("A Dog.jpg");
    EXPECT_TRUE(missing.OpenAsPicture().IsNull());
    // item and missing are const, yet the open still sets their error code; a missing file gives a
    // null Picture and 101.
    EXPECT_EQ(missing.LastErrorCode(), 101);
}

TEST(FolderItem, OpenAsSound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderItem folder(dir.path());
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("beep.wav"), dir.filePath("applause.wav")));

    const FolderItem item = folder.Child("applause.wav");
    const SoundRef sound = item.OpenAsSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(item.LastErrorCode(), 0);
    EXPECT_EQ(sound->Path(), dir.filePath("applause.wav"));

    const FolderItem missing = folder.Child("Sound_0032.mp3");
    EXPECT_EQ(missing.OpenAsSound(), nullptr);
    EXPECT_EQ(missing.LastErrorCode(), 101);
}

TEST(FolderItem, SpecialFoldersFollowXdg)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both variables are changed for the whole process below, so each is put under an EnvGuard
    // first.
    EnvGuard home("HOME");
    EnvGuard config("XDG_CONFIG_HOME");

    qputenv("HOME", QFile::encodeName(dir.path()));
    // With XDG_CONFIG_HOME unset, preferences resolve to HOME/.config and the desktop to
    // HOME/Desktop.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SpecialFolder::Preferences(), FolderItem(dir.filePath(".config")));
    EXPECT_EQ(SpecialFolder::Desktop(), FolderItem(dir.filePath("Desktop")));

    // XDG_CONFIG_HOME moves the preferences folder, and its user-dirs.dirs
    // names the desktop folder (a localised name here).
    const QString configHome = dir.filePath("conf");
    ASSERT_TRUE(QDir().mkpath(configHome));
    // The line names the desktop through $HOME, so with HOME set above it resolves to the Bureau
    // folder made next.
    WriteFile(configHome + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Bureau")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    EXPECT_EQ(SpecialFolder::Preferences(), FolderItem(configHome));
    EXPECT_EQ(SpecialFolder::Desktop(), FolderItem(dir.filePath("Bureau")));
}

namespace {

// A folder with, beside it, a file and a place that links lead to.
struct LinkScene {
    // dir is declared first, so it exists before the constructor body builds the other paths from
    // its path.
    QTemporaryDir dir;
    QString folder;  // where the new files go
    QString outside; // what links lead to
    QString kept;    // a file of the user's, outside

    LinkScene()
    {
        folder = dir.path() + "/Desktop";
        outside = dir.path() + "/outside";
        kept = outside + "/kept";
        QDir().mkpath(folder);
        QDir().mkpath(outside);
        WriteFile(kept, "the user's own");
    }
    void Link(const QString& name, const QString& target) const
    {
        // symlink does not check its target, so links to missing paths can be made; the ASSERT
        // needs this helper to return void.
        ASSERT_EQ(::symlink(target.toUtf8().constData(), (folder + "/" + name).toUtf8().constData()), 0);
    }
    // symLinkTarget reads where a link points without needing the target to exist, so it works for
    // dangling links too.
    QString Target(const QString& name) const { return QFileInfo(folder + "/" + name).symLinkTarget(); }
    // The flags beyond AllEntries make the listing include dot-named files and links whose target
    // is gone, both of which the expected lists below contain.
    QStringList Files() const { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System); }
    QByteArray Read(const QString& path) const
    {
        QFile file(path);
        // A missing or unreadable path reads as empty, so comparisons fail instead of the helper
        // throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST(FolderItem, ANameIsTakenByAnythingEvenALinkToNowhere)
{
    LinkScene scene;
    WriteFile(scene.folder + "/file", "x");
    QDir().mkpath(scene.folder + "/sub");
    scene.Link("dangling", scene.outside + "/nothing");
    scene.Link("to-file", scene.kept);
    // exists follows links to their target, taken counts any entry under the name, and regular
    // holds only for a plain file, so every link, even one to a file, has no RegularFileIdentity.
    const struct {
        const char* name;
        bool exists;
        bool taken;
        bool regular;
    } cases[] = {{"file", true, true, true},        {"sub", true, true, false},
                 {"dangling", false, true, false},  {"to-file", true, true, false},
                 {"free", false, false, false}};
    const FolderItem folder(scene.folder);
    for (const auto& c : cases) {
        const FolderItem item = folder.Child(c.name);
        EXPECT_EQ(item.Exists(), c.exists) << c.name;
        EXPECT_EQ(item.NameTaken(), c.taken) << c.name;
        EXPECT_EQ(item.RegularFileIdentity().has_value(), c.regular) << c.name;
    }
    // The 255-byte limit checked here is what the longest-name case of the next test fills.
    EXPECT_EQ(folder.MaxNameBytes(), 255);
}

TEST(FolderItem, ANewFileTakesAFreeNameOnlyWhenCommitted)
{
    LinkScene scene;
    const FolderItem item = FolderItem(scene.folder).Child("Setup.dmg");
    {
        // The writer is scoped so that it is destroyed before the file and the listing are
        // checked.
        NewFileWriter writer(item);
        writer.Open();
        ASSERT_NE(writer.Device(), nullptr);
        writer.Device()->write("update");
        EXPECT_EQ(writer.WrittenData(), QByteArray("update"));
        EXPECT_FALSE(item.NameTaken()); // not before Commit
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(writer.ErrorCode(), 0);
        // Made holds the identity of the file Commit placed, the same one RegularFileIdentity
        // reads from the name.
        EXPECT_EQ(writer.Made(), item.RegularFileIdentity());
    }
    EXPECT_EQ(scene.Read(item.NativePath()), QByteArray("update"));
    EXPECT_EQ(scene.Files(), QStringList{"Setup.dmg"});

    // Dropped or cancelled: nothing is left.
    for (bool cancel : {false, true}) {
        NewFileWriter writer(FolderItem(scene.folder).Child("Other.dmg"));
        writer.Open();
        writer.Device()->write("partial");
        if (cancel)
            writer.Cancel();
    }
    EXPECT_EQ(scene.Files(), QStringList{"Setup.dmg"});

    // A name of 255 bytes: the temporary file's own name is short.
    const FolderItem longest = FolderItem(scene.folder).Child(QString(251, u'l') + ".dmg");
    NewFileWriter writer(longest);
    writer.Open();
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(longest.Exists());

    // No folder: the file-error code.
    NewFileWriter lost(FolderItem(scene.dir.path() + "/missing/f"));
    try {
        lost.Open();
        ADD_FAILURE() << "opened in a missing folder";
    } catch (const IOException& error) {
        // Open reports a missing folder by throwing IOException with 100 instead of returning;
        // ADD_FAILURE catches the case where it does not throw.
        EXPECT_EQ(error.ErrorNumber(), 100);
    }
}

TEST(FolderItem, ANewFileNeverReplacesNorFollowsWhatTookItsName)
{
    LinkScene scene;
    const struct {
        const char* name;
        std::function<void(const LinkScene&, const QString&)> take;
    } cases[] = {
        {"a link to nowhere", [](const LinkScene& s, const QString& n) { s.Link(n, s.outside + "/planted"); }},
        {"a link to a file", [](const LinkScene& s, const QString& n) { s.Link(n, s.kept); }},
        {"a file", [](const LinkScene& s, const QString& n) { WriteFile(s.folder + "/" + n, "other"); }},
        {"a folder", [](const LinkScene& s, const QString& n) { QDir().mkpath(s.folder + "/" + n); }},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString name = QString("taken-%1").arg(i++);
        const FolderItem item = FolderItem(scene.folder).Child(name);
        NewFileWriter writer(item);
        writer.Open();
        writer.Device()->write("update");
        c.take(scene, name); // after Open: taken while the data comes
        // Whatever took the name, Commit refuses with 105 and Made stays empty, so there is no
        // identity that could later replace or delete the taker.
        EXPECT_FALSE(writer.Commit()) << c.name;
        EXPECT_EQ(writer.ErrorCode(), 105) << c.name;
        EXPECT_FALSE(writer.Made()) << c.name;
    }
    EXPECT_EQ(scene.Target("taken-0"), scene.outside + "/planted");
    // The dangling link still points at planted and planted was never created, so Commit wrote
    // nothing through the link.
    EXPECT_FALSE(QFileInfo::exists(scene.outside + "/planted"));
    EXPECT_EQ(scene.Target("taken-1"), scene.kept);
    EXPECT_EQ(scene.Read(scene.kept), QByteArray("the user's own"));
    EXPECT_EQ(scene.Read(scene.folder + "/taken-2"), QByteArray("other"));
    EXPECT_TRUE(QFileInfo(scene.folder + "/taken-3").isDir());
    // No temporary file stays behind.
    EXPECT_EQ(scene.Files(), (QStringList{"taken-0", "taken-1", "taken-2", "taken-3"}));
    // Only kept is in the outside folder, hidden names included, so no temporary file was made
    // through a link either.
    EXPECT_EQ(QDir(scene.outside).entryList(QDir::Files | QDir::Hidden), QStringList{"kept"});
}

TEST(FolderItem, OnlyTheFileTheProgramMadeIsReplacedOrDeleted)
{
    LinkScene scene;
    const FolderItem item = FolderItem(scene.folder).Child("page.html");
    NewFileWriter first(item);
    first.Open();
    first.Device()->write("one");
    ASSERT_TRUE(first.Commit());
    // made records the first file; only an identity that matches the file under the name lets
    // Commit replace it or DeleteIfMade remove it.
    const FileIdentity made = *first.Made();

    // Its own earlier file is replaced.
    NewFileWriter second(item);
    second.Open();
    second.Device()->write("two");
    ASSERT_TRUE(second.Commit(made));
    EXPECT_EQ(scene.Read(item.NativePath()), QByteArray("two"));
    const FileIdentity remade = *second.Made();
    // The replacement is a new file with its own identity, so made no longer matches what is under
    // the name.
    EXPECT_NE(remade, made);

    // An identity that is not the file's replaces nothing, deletes nothing.
    NewFileWriter third(item);
    third.Open();
    third.Device()->write("three");
    EXPECT_FALSE(third.Commit(made));
    EXPECT_EQ(scene.Read(item.NativePath()), QByteArray("two"));
    FolderItem deleting = item;
    EXPECT_FALSE(deleting.DeleteIfMade(made));
    // DeleteIfMade with a stale identity returns false, sets 105 and leaves the file.
    EXPECT_EQ(deleting.LastErrorCode(), 105);
    EXPECT_TRUE(item.Exists());

    // Swapped for a link: the link and its target stay.
    ASSERT_TRUE(QFile::remove(item.NativePath()));
    scene.Link("page.html", scene.kept);
    // remade matched the removed file but not the link now under the name, so neither DeleteIfMade
    // nor Commit touch the link or the file it leads to.
    EXPECT_FALSE(deleting.DeleteIfMade(remade));
    EXPECT_EQ(scene.Target("page.html"), scene.kept);
    EXPECT_EQ(scene.Read(scene.kept), QByteArray("the user's own"));
    NewFileWriter fourth(item);
    fourth.Open();
    fourth.Device()->write("four");
    EXPECT_FALSE(fourth.Commit(remade));
    EXPECT_EQ(scene.Read(scene.kept), QByteArray("the user's own"));

    // Its own file is deleted.
    ASSERT_TRUE(QFile::remove(item.NativePath()));
    NewFileWriter fifth(item);
    fifth.Open();
    ASSERT_TRUE(fifth.Commit());
    // The identity fresh from this Commit matches, so DeleteIfMade removes the file and frees the
    // name.
    EXPECT_TRUE(deleting.DeleteIfMade(*fifth.Made()));
    EXPECT_EQ(deleting.LastErrorCode(), 0);
    EXPECT_FALSE(item.NameTaken());
    EXPECT_FALSE(deleting.DeleteIfMade(*fifth.Made()));
    // A second try finds nothing and reports 101, as Delete does for a missing name.
    EXPECT_EQ(deleting.LastErrorCode(), 101);
    EXPECT_EQ(scene.Files(), QStringList{});
}

namespace {

// What the temporary files of crashed writes are tried beside: names of
// other patterns, a folder and links of the pattern, all written an hour
// ago, and a file of the pattern written now. None of them may go.
struct LookAlike {
    const char* why;
    QString name;
    // kind decides in Plant how the entry is made: an old or new regular file, a folder, or a link
    // to kept or to a missing path.
    enum Kind { OldFile, NewFile, Folder, LinkToFile, LinkToNowhere } kind;
};

void Plant(const LinkScene& scene, const LookAlike& l)
{
    const QString path = scene.folder + "/" + l.name;
    switch (l.kind) {
    case LookAlike::OldFile:
    case LookAlike::NewFile:
        // Files get their age from PlantFile's flag, true only for OldFile, and return early; the
        // other kinds fall through to be dated an hour back.
        ASSERT_TRUE(testsupport::PlantFile(path, "someone's", l.kind == LookAlike::OldFile)) << l.why;
        return;
    case LookAlike::Folder:
        ASSERT_TRUE(QDir().mkpath(path)) << l.why;
        break;
    case LookAlike::LinkToFile:
        ASSERT_NO_FATAL_FAILURE(scene.Link(l.name, scene.kept)) << l.why;
        break;
    case LookAlike::LinkToNowhere:
        ASSERT_NO_FATAL_FAILURE(scene.Link(l.name, scene.outside + "/nothing")) << l.why;
        break;
    }
    ASSERT_TRUE(testsupport::WrittenAnHourAgo(path)) << l.why;
}

// The names of the look-alikes and more, in order, one string.
std::string NamesOf(const std::vector<LookAlike>& lookAlikes, QStringList more)
{
    for (const LookAlike& l : lookAlikes)
        more << l.name;
    more.sort();
    // Sorting and joining with '|' makes one string, so a failed comparison prints both whole
    // lists at once.
    return more.join(u'|').toStdString();
}

// The names in the folder, in the same order.
std::string NamesIn(const LinkScene& scene)
{
    QStringList names = scene.Files();
    names.sort();
    return names.join(u'|').toStdString();
}

} // namespace

TEST(FolderItem, WritingATextFileDeletesWhatCrashedWritesOfItLeft)
{
    LinkScene scene;
    const FolderItem item = FolderItem(scene.folder).Child("MacPrefsTapelounet.txt");
    ASSERT_TRUE(testsupport::PlantFile(item.NativePath(), "before\n", true));
    // QSaveFile's temporary names for this file: "." and six ASCII letters.
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Twenty suffixes made by stepping through the 52 letters: for i = 1, k = 0 the index is 7,
    // 'H', and k = 1 gives 26, 'a'.
    for (int i = 0; i < 20; ++i) {
        QString random;
        for (int k = 0; k < 6; ++k)
            random += letters[(i * 7 + k * 19) % letters.size()];
        ASSERT_TRUE(testsupport::PlantFile(item.NativePath() + "." + random, "PrefsVersion\n6\n", true));
    }
    // Each entry differs from a leftover in one respect: its age, the suffix's length or letters,
    // the separator, the base name, or the kind of entry.
    const std::vector<LookAlike> stay = {
        {"written since the start: another copy writing", "MacPrefsTapelounet.txt.NowNow", LookAlike::NewFile},
        {"five letters", "MacPrefsTapelounet.txt.abcde", LookAlike::OldFile},
        {"seven letters", "MacPrefsTapelounet.txt.abcdefg", LookAlike::OldFile},
        {"a digit", "MacPrefsTapelounet.txt.abc1ef", LookAlike::OldFile},
        {"a non-ASCII letter", "MacPrefsTapelounet.txt.abcdé", LookAlike::OldFile},
        {"no dot", "MacPrefsTapelounet.txt_abcdef", LookAlike::OldFile},
        {"another file's", "MacPrefsTapelounet.tx.abcdef", LookAlike::OldFile},
        {"the damaged copy", "MacPrefsTapelounet.damaged.txt", LookAlike::OldFile},
        {"a writer's", ".tapelounet-abc.part", LookAlike::OldFile},
        {"a folder", "MacPrefsTapelounet.txt.Folder", LookAlike::Folder},
        {"a link to a file", "MacPrefsTapelounet.txt.Linked", LookAlike::LinkToFile},
        {"a link to nowhere", "MacPrefsTapelounet.txt.Dangle", LookAlike::LinkToNowhere},
    };
    for (const LookAlike& l : stay)
        ASSERT_NO_FATAL_FAILURE(Plant(scene, l));
    // The target, the 20 leftovers and the 12 look-alikes: 33 entries before the write.
    ASSERT_EQ(scene.Files().size(), 1 + 20 + qsizetype(stay.size()));

    // The write through CreateTextFile is what removes the twenty old leftovers; every look-alike
    // stays.
    auto out = item.CreateTextFile();
    out->WriteLine("after");
    out->Close();

    EXPECT_EQ(NamesIn(scene), NamesOf(stay, {"MacPrefsTapelounet.txt"}));
    EXPECT_EQ(scene.Read(item.NativePath()), QByteArray("after\n"));
    EXPECT_EQ(scene.Target("MacPrefsTapelounet.txt.Linked"), scene.kept);
    EXPECT_EQ(scene.Read(scene.kept), QByteArray("the user's own"));
    EXPECT_EQ(QDir(scene.outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"kept"});

    // A name with six X's is a template to QSaveFile, which names its
    // temporary file otherwise: nothing is taken for one of its writes.
    const FolderItem templated = FolderItem(scene.folder).Child("notes.XXXXXX");
    ASSERT_TRUE(testsupport::PlantFile(templated.NativePath() + ".abcdef", "someone's", true));
    templated.CreateTextFile()->Close();
    EXPECT_TRUE(QFileInfo::exists(templated.NativePath() + ".abcdef"));
}

TEST(FolderItem, ANewFileWriterDeletesWhatCrashedWritersLeft)
{
    LinkScene scene;
    // Another copy of the program downloading, its data stalled since
    // before this run started: its writer holds its file, which stays. So
    // does a file that some other program holds locked.
    NewFileWriter other(FolderItem(scene.folder).Child("Other.dmg"));
    other.Open();
    other.Device()->write("the other copy's");
    ASSERT_EQ(scene.Files().size(), 1);
    const QString othersPart = scene.Files()[0];
    // Dated an hour back, the other writer's part file is protected only by that writer holding
    // it.
    ASSERT_TRUE(testsupport::WrittenAnHourAgo(scene.folder + "/" + othersPart));
    ASSERT_TRUE(testsupport::PlantFile(scene.folder + "/.tapelounet-he1d.part", "held", true));
    QFile held(scene.folder + "/.tapelounet-he1d.part");
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // A non-blocking exclusive flock succeeds, so this file is held locked while the writer below
    // runs.
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    // The hidden names a writer makes: a 64-bit number in base 36.
    const QStringList leftovers = {".tapelounet-0.part", ".tapelounet-1.part", ".tapelounet-k2j4h5lz.part",
                                   ".tapelounet-3w5e11264sgsf.part"};
    // Base-36 digits are 0-9 and a-z; the last leftover is the largest 64-bit value, and the
    // look-alike past 64 bits is one above it.
    for (const QString& name : leftovers)
        ASSERT_TRUE(testsupport::PlantFile(scene.folder + "/" + name, "half a download", true));
    // Rejected shapes: recent, upper case, empty, leading zero, overflow, sign, not hidden,
    // another ending, a text file's temporary, and non-file kinds.
    const std::vector<LookAlike> stay = {
        {"written since the start: another copy writing", ".tapelounet-n0w.part", LookAlike::NewFile},
        {"upper case", ".tapelounet-ABC.part", LookAlike::OldFile},
        {"no number", ".tapelounet-.part", LookAlike::OldFile},
        {"a leading zero", ".tapelounet-0abc.part", LookAlike::OldFile},
        {"past 64 bits", ".tapelounet-3w5e11264sgsg.part", LookAlike::OldFile},
        {"a sign", ".tapelounet-+abc.part", LookAlike::OldFile},
        {"not hidden", "tapelounet-abc.part", LookAlike::OldFile},
        {"another end", ".tapelounet-abc.partial", LookAlike::OldFile},
        {"a text file's", "Setup.dmg.abcdef", LookAlike::OldFile},
        {"a folder", ".tapelounet-f0lder.part", LookAlike::Folder},
        {"a link to a file", ".tapelounet-l1nk.part", LookAlike::LinkToFile},
        {"a link to nowhere", ".tapelounet-dang1e.part", LookAlike::LinkToNowhere},
    };
    for (const LookAlike& l : stay)
        ASSERT_NO_FATAL_FAILURE(Plant(scene, l));

    NewFileWriter writer(FolderItem(scene.folder).Child("Setup.dmg"));
    writer.Open();
    writer.Device()->write("update");
    // This writer's run is what removes the four old leftovers; the held file and the other
    // writer's part stay.
    ASSERT_TRUE(writer.Commit());

    EXPECT_EQ(NamesIn(scene), NamesOf(stay, {"Setup.dmg", othersPart, ".tapelounet-he1d.part"}));
    EXPECT_EQ(scene.Target(".tapelounet-l1nk.part"), scene.kept);
    EXPECT_EQ(scene.Read(scene.kept), QByteArray("the user's own"));
    EXPECT_EQ(QDir(scene.outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"kept"});

    // The other copy's download ends well.
    ASSERT_TRUE(other.Commit());
    EXPECT_EQ(scene.Read(scene.folder + "/Other.dmg"), QByteArray("the other copy's"));
}
