#include "platform/FolderItem.h"
#include "platform/Sound.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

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

    folder.CreateAsFolder();
    EXPECT_EQ(folder.LastErrorCode(), 0);
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_EQ(folder.AbsolutePath(), dir.path() + "/Brindaloue/");

    folder.CreateAsFolder(); // already there
    EXPECT_EQ(folder.LastErrorCode(), 105);

    // One level only: the parent must exist.
    FolderItem deep = folder.Child("a").Child("b");
    deep.CreateAsFolder();
    EXPECT_EQ(deep.LastErrorCode(), 100);
    EXPECT_FALSE(folder.Child("a").Exists());

    FolderItem file = folder.Child("f.txt");
    WriteFile(file.AbsolutePath(), "x");
    file.Delete();
    EXPECT_EQ(file.LastErrorCode(), 0);
    EXPECT_FALSE(file.Exists());
    file.Delete();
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

    struct Case {
        const char* label;
        QString path;
        bool item;
        int code;
    };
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
    if (::getuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("locked.txt");
    WriteFile(path, "x");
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
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("picture.png"), dir.filePath(name)));

    const FolderItem item = folder.Child(name);
    const Picture picture = item.OpenAsPicture();
    EXPECT_EQ(item.LastErrorCode(), 0);
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 2);

    const FolderItem missing = folder.Child("A Dog.jpg");
    EXPECT_TRUE(missing.OpenAsPicture().IsNull());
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
    EnvGuard home("HOME");
    EnvGuard config("XDG_CONFIG_HOME");

    qputenv("HOME", QFile::encodeName(dir.path()));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SpecialFolder::Preferences(), FolderItem(dir.filePath(".config")));
    EXPECT_EQ(SpecialFolder::Desktop(), FolderItem(dir.filePath("Desktop")));

    // XDG_CONFIG_HOME moves the preferences folder, and its user-dirs.dirs
    // names the desktop folder (a localised name here).
    const QString configHome = dir.filePath("conf");
    ASSERT_TRUE(QDir().mkpath(configHome));
    WriteFile(configHome + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Bureau")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    EXPECT_EQ(SpecialFolder::Preferences(), FolderItem(configHome));
    EXPECT_EQ(SpecialFolder::Desktop(), FolderItem(dir.filePath("Bureau")));
}
