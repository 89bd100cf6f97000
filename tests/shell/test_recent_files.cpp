#include "shell/ShellTestFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>

namespace {
QStringList Names(const MenuItem* menu)
{
    QStringList names;
    for (int i = 0; i < menu->Count(); ++i)
        names << menu->Item(i)->Name();
    return names;
}

class RecentFilesTest : public ShellTest {
protected:
    FolderItem NewDocument(const QString& name)
    {
        const QString path = documents.path() + "/" + name;
        QFile(path).open(QIODevice::WriteOnly);
        return FolderItem(path);
    }
    QTemporaryDir documents;
};
} // namespace

TEST_F(RecentFilesTest, EmptyListHidesTheDesignedItem)
{
    CreateRecentMenuItem(RecentMenuIndex);
    EXPECT_FALSE(MenuRecent()->Visible());
    BuildRecentMenu();
    EXPECT_EQ(RecentMenuItem, nullptr);
    EXPECT_EQ(Names(FichierMenu()), (QStringList{"MenuOpen", "MenuRecent", "FilePrtOptions", "FileQuit"}));
}

TEST_F(RecentFilesTest, RebuildingRemovesOnlyTheItemItInserted)
{
    SetLanguage(1);
    for (int round = 0; round < 4; ++round)
        BuildRecentMenu(); // with no recent file: the File menu keeps all its items
    AddRecent(NewDocument("b.bef"));
    AddRecent(NewDocument("a.ref"));
    AddRecent(NewDocument("a.ref")); // already listed
    BuildRecentMenu();
    BuildRecentMenu();
    EXPECT_EQ(RecentCount, 2);
    EXPECT_EQ(Names(FichierMenu()),
              (QStringList{"MenuOpen", "MenuRecent", "MenuRecent", "FilePrtOptions", "FileQuit"}));
    ASSERT_NE(RecentMenuItem, nullptr);
    EXPECT_EQ(FichierMenu()->Item(2), RecentMenuItem.get());
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Fichiers récents"));

    // One submenu per file, sorted by display name, then a separator and the
    // entry that erases the list.
    const QString folder = FolderItem(documents.path()).Name();
    ASSERT_EQ(RecentMenuItem->Count(), 4);
    EXPECT_EQ(RecentMenuItem->Item(0)->Text(), folder + ":a.ref");
    EXPECT_EQ(RecentMenuItem->Item(1)->Text(), folder + ":b.bef");
    EXPECT_EQ(RecentMenuItem->Item(0)->Count(), 2);
    EXPECT_TRUE(RecentMenuItem->Item(2)->IsSeparator());
}

TEST_F(RecentFilesTest, SubmenuEntriesOpenRemoveAndErase)
{
    SetLanguage(0);
    AddRecent(NewDocument("a.bef"));
    AddRecent(NewDocument("b.bef"));
    // Open the first file.
    RecentMenuItem->Item(0)->Item(0)->Choose();
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Ouverture de a.bef"));

    // Remove the first from the list, through a real menu choice.
    RecentMenuItem->Item(0)->Item(1)->QtAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(RecentCount, 1);
    EXPECT_EQ(LastRecentIndex, -1);
    EXPECT_EQ(RecentMenuItem->Item(0)->Text().section(':', 1), QStringLiteral("b.bef"));
    EXPECT_FALSE(PrefFileLines().join('\n').contains("a.bef"));

    // Erase the list.
    RecentMenuItem->Item(RecentMenuItem->Count() - 1)->Choose();
    EXPECT_EQ(RecentCount, 0);
    EXPECT_EQ(RecentMenuItem, nullptr);
    EXPECT_EQ(Names(FichierMenu()), (QStringList{"MenuOpen", "MenuRecent", "FilePrtOptions", "FileQuit"}));
}

TEST_F(RecentFilesTest, LanguageChangeRetitlesTheList)
{
    SetLanguage(0);
    AddRecent(NewDocument("a.bef"));
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Recent files"));
    SetLanguage(2);
    ASSERT_NE(RecentMenuItem, nullptr);
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Zuletzt benutzte Dateien"));
    EXPECT_EQ(FichierMenu()->IndexOf(RecentMenuItem.get()), 2);
    SetLanguage(5);
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Zuletzt benutzte Dateien"));
}
