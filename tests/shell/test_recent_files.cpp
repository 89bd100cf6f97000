// The recent-files list, its texts and its File-menu submenu.

#include "shell/ShellTestFixture.h"

#include "platform/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Collects each item's Name in menu order; menu must not be null, unlike in Captions below.
QStringList Names(const MenuItem* menu)
{
    QStringList names;
    for (int i = 0; i < menu->Count(); ++i)
        names << menu->Item(i)->Name();
    return names;
}

// Collects each item's Text in order; a null menu gives an empty list, so a test may pass
// RecentMenuItem after the list has been emptied and the submenu dropped.
QStringList Captions(const MenuItem* menu)
{
    QStringList captions;
    for (int i = 0; menu && i < menu->Count(); ++i)
        captions << menu->Item(i)->Text();
    return captions;
}

// The File menu's item names when no built recent-files submenu is inserted; a built one adds a
// second "MenuRecent" at position 2, after the designed one.
const QStringList kDesignedFileMenu{"MenuOpen", "MenuRecent", "FilePrtOptions", "FileQuit"};

// The recent-files texts of one language, as the list shows them.
struct LanguageTexts {
    qint32 code;
    const char* menu;
    const char* open;
    const char* remove;
    const char* erase;
    const char* question;
    const char* notFound;
};
// Also indexed by code in TextsOfEachLanguage (kLanguages[c.code]), so each entry's code must
// equal its position.
const LanguageTexts kLanguages[] = {
    {0, "Open a recent file", "Open", "Remove from list", "Erase the recent files list",
     "You really want to delete the list of recent files ?", "File not found."},
    {1, "Ouvrir un fichier récent", "Ouvrir", "Retirer de la liste", "Efface la liste des fichiers récents",
     "Vous voulez vraiment effacer la liste des fichiers récents ?", "Fichier introuvable."},
    {2, "Letzte Datei öffnen", "Öffnen", "Aus Liste entfernen", "Erase den letzten Dateilisten",
     "Sie wollen wirklich die Liste der zuletzt geöffneten Dateien löschen?", "Datei nicht gefunden."},
};

// Adds a temporary documents folder, plus helpers that read the recents listbox and the built
// submenu through the fixture's RecentMenuItem, RecentCount and Window().
class RecentFilesTest : public ShellTest {
protected:
    // An existing document at relativePath under the documents folder.
    FolderItem NewDocument(const QString& relativePath)
    {
        // Relative paths may nest, such as "one/same/f.bef"; mkpath below creates the folders
        // between.
        const QString path = documents.path() + "/" + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Opening for writing creates the empty file, so the document exists when later opened
        // from the list.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return FolderItem(path);
    }

    // One cell per row, top to bottom; the tests read column 0 as the display name (such as
    // "a:x.bef") and column 1 as the full path.
    QStringList Column(int column)
    {
        QStringList cells;
        const Listbox& list = Window().LBRecents;
        for (int row = 0; row < list.ListCount(); ++row)
            cells << list.Cell(row, column);
        return cells;
    }

    // The file item of the submenu whose caption ends with name, or nullptr.
    MenuItem* FileItem(const QString& name)
    {
        // Matching separator plus name keeps "x.bef" from matching a caption that merely ends in
        // those letters; the null check covers an emptied list.
        for (int i = 0; RecentMenuItem && i < RecentMenuItem->Count(); ++i)
            if (RecentMenuItem->Item(i)->Text().endsWith(RecentNameSeparator() + name))
                return RecentMenuItem->Item(i);
        return nullptr;
    }

    // Chooses the item from the menu as a user does: through its Qt action,
    // the choice then running from the event loop.
    static void Choose(MenuItem* item)
    {
        // A failed ASSERT here returns from Choose only, so the calling test goes on with its next
        // line.
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->QtAction(), nullptr);
        item->QtAction()->trigger();
        // Runs whatever the triggered action posted, so the command's effects are in place when
        // Choose returns.
        QCoreApplication::processEvents();
    }

    // The erase command is the submenu's last item, after the separator; RecentMenuItem must not
    // be null.
    MenuItem* EraseItem() { return RecentMenuItem->Item(RecentMenuItem->Count() - 1); }

    QTemporaryDir documents;
};
} // namespace

TEST_F(RecentFilesTest, TheListStaysSortedWithOneEntryPerDisplayName)
{
    // One scenario: the documents added, then the rows and paths expected afterwards.
    struct Case {
        const char* name;
        QStringList added;          // relative paths, in the order added
        QStringList displayNames;   // the rows, in order
        QStringList listedPaths;    // column 1 of the rows
    };
    // Rows sort by display name without regard to letter case ("a:b.bef" before "B:a.bef"); a
    // display name already listed keeps its first path ("one/same/f.bef"); only the parent
    // folder's name enters the display name.
    const Case cases[] = {
        {"any order gives one order", {"c/x.bef", "a/x.bef", "b/x.ref"}, {"a:x.bef", "b:x.ref", "c:x.bef"},
         {"a/x.bef", "b/x.ref", "c/x.bef"}},
        {"letter case does not split the order", {"B/a.bef", "a/b.bef", "C/c.bef"}, {"a:b.bef", "B:a.bef", "C:c.bef"},
         {"a/b.bef", "B/a.bef", "C/c.bef"}},
        {"the same document twice", {"a/x.bef", "a/x.bef"}, {"a:x.bef"}, {"a/x.bef"}},
        {"the same name in two folders of the same name", {"one/same/f.bef", "two/same/f.bef"}, {"same:f.bef"},
         {"one/same/f.bef"}},
        {"names that differ in letter case alone are two files", {"d/X.bef", "d/x.bef"}, {"d:X.bef", "d:x.bef"},
         {"d/X.bef", "d/x.bef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list and its count are reset by hand so each case starts empty within the one
        // fixture.
        Window().LBRecents.DeleteAllRows();
        RecentCount = 0;
        for (const QString& path : c.added)
            AddRecent(NewDocument(path));
        QStringList paths;
        for (const QString& path : c.listedPaths)
            paths << documents.path() + "/" + path;
        EXPECT_EQ(Column(0), c.displayNames);
        EXPECT_EQ(Column(1), paths);
        EXPECT_EQ(RecentCount, c.displayNames.size());
        // The submenu shows the rows in their order.
        EXPECT_EQ(Captions(RecentMenuItem.get()).mid(0, RecentCount), c.displayNames);
    }
}

TEST_F(RecentFilesTest, FiftyDocumentsGiveFiftySortedRows)
{
    QStringList expected;
    // Added from f49 down to f00; prepending gives the expected ascending order.
    for (int i = 49; i >= 0; --i) {
        // Zero-padded to two digits so text order matches number order, e.g. "f09" before "f10".
        const QString folder = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        AddRecent(NewDocument(folder + "/doc.bef"));
        expected.prepend(folder + ":doc.bef");
    }
    EXPECT_EQ(RecentCount, 50);
    EXPECT_EQ(Column(0), expected);
    // 52 = 50 file items + the separator + the erase command.
    EXPECT_EQ(RecentMenuItem->Count(), 52);
}

TEST_F(RecentFilesTest, ADocumentAlreadyListedKeepsItsRowAndTheSubmenuIsRebuilt)
{
    const FolderItem doc = NewDocument("a/x.bef");
    AddRecent(doc);
    // Keeps the old submenu alive so it can be checked after the rebuild.
    const std::shared_ptr<MenuItem> before = RecentMenuItem;
    AddRecent(doc);
    EXPECT_EQ(RecentCount, 1);
    EXPECT_NE(RecentMenuItem, before);
    // The replaced submenu is detached from the File menu, and the new one takes position 2.
    EXPECT_EQ(before->Parent(), nullptr);
    EXPECT_EQ(FichierMenu()->IndexOf(RecentMenuItem.get()), 2);
}

TEST_F(RecentFilesTest, RemovingFindsTheEntryByItsDisplayName)
{
    SetLanguage(0);
    AddRecent(NewDocument("a/x.bef"));
    AddRecent(NewDocument("b/y.bef"));
    // An arbitrary index, to see whether a removal resets it.
    LastRecentIndex = 5;

    // Not listed: nothing at all happens, not even a rebuild.
    const std::shared_ptr<MenuItem> built = RecentMenuItem;
    RemoveRecent(NewDocument("c/z.bef"));
    EXPECT_EQ(RecentCount, 2);
    EXPECT_EQ(LastRecentIndex, 5);
    EXPECT_EQ(RecentMenuItem, built);

    // Another path with the same display name is the same entry.
    RemoveRecent(FolderItem(documents.path() + "/elsewhere/a/x.bef"));
    EXPECT_EQ(Column(0), QStringList{"b:y.bef"});
    EXPECT_EQ(LastRecentIndex, -1);

    // The last one: the File menu is back to its designed items.
    RemoveRecent(FolderItem(documents.path() + "/b/y.bef"));
    EXPECT_EQ(RecentCount, 0);
    EXPECT_EQ(RecentMenuItem, nullptr);
    EXPECT_EQ(Names(FichierMenu()), kDesignedFileMenu);
}

TEST_F(RecentFilesTest, AFileWithoutAFolderIsANilObjectFailure)
{
    // "/" has no parent folder; both calls throw and nothing is listed.
    EXPECT_THROW(AddRecent(FolderItem("/")), NilObjectException);
    EXPECT_THROW(RemoveRecent(FolderItem("/")), NilObjectException);
    EXPECT_EQ(RecentCount, 0);
}

TEST_F(RecentFilesTest, TheSubmenuHoldsOneItemPerFileThenTheSeparatorAndTheEraseCommand)
{
    SetLanguage(0);
    // Even so, the designed item stays hidden, and building with an empty list inserts no submenu.
    CreateRecentMenuItem(RecentMenuIndex);
    EXPECT_FALSE(MenuRecent()->Visible());
    BuildRecentMenu();
    EXPECT_EQ(RecentMenuItem, nullptr);
    EXPECT_EQ(Names(FichierMenu()), kDesignedFileMenu);

    AddRecent(NewDocument("a/x.bef"));
    // The built submenu is inserted right after the designed "MenuRecent", which stays hidden.
    EXPECT_EQ(Names(FichierMenu()),
              (QStringList{"MenuOpen", "MenuRecent", "MenuRecent", "FilePrtOptions", "FileQuit"}));
    ASSERT_EQ(FichierMenu()->Item(2), RecentMenuItem.get());
    EXPECT_TRUE(RecentMenuItem->Visible());
    EXPECT_FALSE(FichierMenu()->Item(1)->Visible());
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Open a recent file"));
    EXPECT_EQ(Captions(RecentMenuItem.get()), (QStringList{"a:x.bef", "-", "Erase the recent files list"}));
    EXPECT_TRUE(RecentMenuItem->Item(1)->IsSeparator());
    // Tags number the submenu's items from 1 by position: file 1, separator 2, erase 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<SubMenu*>(RecentMenuItem->Item(i))->Tag, i + 1);
    const MenuItem* file = RecentMenuItem->Item(0);
    EXPECT_EQ(Captions(file), (QStringList{"Open", "Remove from list"}));
    // Both commands of a file carry that file's position, here 1.
    EXPECT_EQ(static_cast<SubMenu*>(file->Item(0))->Tag, 1);
    EXPECT_EQ(static_cast<SubMenu*>(file->Item(1))->Tag, 1);

    // However often it is rebuilt: one recent-files item, at position 2.
    AddRecent(NewDocument("b/y.bef"));
    // Repeated builds replace the submenu instead of adding another.
    for (int round = 0; round < 3; ++round)
        BuildRecentMenu();
    EXPECT_EQ(Names(FichierMenu()).count("MenuRecent"), 2);
    EXPECT_EQ(FichierMenu()->Item(2), RecentMenuItem.get());
    EXPECT_EQ(static_cast<SubMenu*>(RecentMenuItem->Item(1)->Item(1))->Tag, 2);
    // With two files: 2 file items + separator, so erase is at position 4.
    EXPECT_EQ(static_cast<SubMenu*>(EraseItem())->Tag, 4);
}

TEST_F(RecentFilesTest, TheThreeCommandsInEachLanguage)
{
    for (const LanguageTexts& t : kLanguages) {
        SCOPED_TRACE(t.code);
        SetLanguage(t.code);
        // Call indexes below start at 0 in each language; the list itself is emptied by the Yes
        // answer at the end of the previous round.
        boxes.calls.clear();
        AddRecent(NewDocument("a/x.bef"));
        AddRecent(NewDocument("b/y.bef"));
        // Stores the list first, so PrefFileLines can show that Remove and Erase rewrite it.
        ASSERT_TRUE(TheApp()->WritePreferences());
        // Arbitrary, to show that Remove from the menu leaves it unchanged, unlike RemoveRecent
        // with a file.
        LastRecentIndex = 7;
        EXPECT_EQ(RecentMenuItem->Text(), QString::fromUtf8(t.menu));
        EXPECT_EQ(Captions(FileItem("y.bef")), (QStringList{QString::fromUtf8(t.open), QString::fromUtf8(t.remove)}));
        EXPECT_EQ(EraseItem()->Text(), QString::fromUtf8(t.erase));

        // Open: the document is handed over; the list stays.
        Choose(FileItem("y.bef")->Item(0));
        ASSERT_EQ(boxes.calls.size(), 1);
        // The open message has the same text in every language.
        EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Ouverture de y.bef"));
        EXPECT_EQ(RecentCount, 2);

        // Remove: that entry alone goes, and the file is written without it.
        Choose(FileItem("x.bef")->Item(1));
        EXPECT_EQ(Column(0), QStringList{"b:y.bef"});
        EXPECT_EQ(LastRecentIndex, 7);
        EXPECT_FALSE(PrefFileLines().contains(documents.path() + "/a/x.bef"));
        EXPECT_TRUE(PrefFileLines().contains(documents.path() + "/b/y.bef"));

        // Erase, answered No: the question, and nothing changes.
        boxes.answers = {MsgBoxAnswerNo};
        Choose(EraseItem());
        ASSERT_EQ(boxes.calls.size(), 2);
        EXPECT_EQ(boxes.calls[1].text, QString::fromUtf8(t.question));
        EXPECT_EQ(boxes.calls[1].style, 52);
        // The question's title is the erase command's own text.
        EXPECT_EQ(boxes.calls[1].title, QString::fromUtf8(t.erase));
        EXPECT_EQ(RecentCount, 1);

        // Answered Yes: the list, the submenu and the stored list are gone.
        boxes.answers = {MsgBoxAnswerYes};
        Choose(EraseItem());
        EXPECT_EQ(boxes.calls.size(), 3);
        EXPECT_EQ(RecentCount, 0);
        EXPECT_EQ(Window().LBRecents.ListCount(), 0);
        EXPECT_EQ(RecentMenuItem, nullptr);
        EXPECT_EQ(Names(FichierMenu()), kDesignedFileMenu);
        EXPECT_FALSE(PrefFileLines().contains(documents.path() + "/b/y.bef"));
    }
}

TEST_F(RecentFilesTest, TheCommandsKeepWorkingAfterALanguageChange)
{
    // All three file items are built with the English texts.
    SetLanguage(0);
    AddRecent(NewDocument("a/x.bef"));
    AddRecent(NewDocument("b/y.bef"));
    AddRecent(NewDocument("c/z.bef"));
    // Built in English; the language changes twice without a rebuild (the
    // second code is none of the three and changes no text).
    SetLanguage(2);
    // Code 7 leaves the German texts set by code 2, as the checks below show.
    SetLanguage(7);
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Letzte Datei öffnen"));
    EXPECT_EQ(Captions(FileItem("x.bef")), (QStringList{"Öffnen", "Aus Liste entfernen"}));
    EXPECT_EQ(EraseItem()->Text(), QStringLiteral("Erase den letzten Dateilisten"));

    Choose(FileItem("z.bef")->Item(0));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Ouverture de z.bef"));

    Choose(FileItem("x.bef")->Item(1));
    EXPECT_EQ(Column(0), (QStringList{"b:y.bef", "c:z.bef"}));

    // French just before Erase: the question uses the language current when it is asked.
    SetLanguage(1);
    boxes.answers = {MsgBoxAnswerYes};
    Choose(EraseItem());
    ASSERT_EQ(boxes.calls.size(), 2);
    EXPECT_EQ(boxes.calls[1].text, QStringLiteral("Vous voulez vraiment effacer la liste des fichiers récents ?"));
    EXPECT_EQ(RecentCount, 0);
}

TEST_F(RecentFilesTest, AFilesOwnItemAndTheSeparatorDoNothing)
{
    SetLanguage(0);
    AddRecent(NewDocument("a/x.bef"));
    auto* file = static_cast<SubMenu*>(RecentMenuItem->Item(0));
    auto* separator = static_cast<SubMenu*>(RecentMenuItem->Item(1));
    // Choosing a file's own item or the separator does nothing and returns false; only the
    // commands under a file act.
    EXPECT_FALSE(file->Event_Action());
    EXPECT_FALSE(separator->Event_Action());
    EXPECT_EQ(RecentCount, 1);
    EXPECT_TRUE(boxes.calls.isEmpty());
    // The erase command answers true whatever the answer.
    boxes.answers = {MsgBoxAnswerNo};
    // True even though the question was answered No.
    EXPECT_TRUE(static_cast<SubMenu*>(EraseItem())->Event_Action());
}

TEST_F(RecentFilesTest, OpeningAnEntryWhoseDocumentIsGoneDropsItAndSaysSo)
{
    struct Case {
        const char* name;
        const char* removed; // what is deleted, under the documents folder
    };
    // Once only the document is deleted, once its whole folder.
    for (const Case& c : {Case{"the document deleted", "a/gone.bef"}, Case{"its folder deleted", "a"}}) {
        SCOPED_TRACE(c.name);
        SetLanguage(1);
        boxes.calls.clear();
        AddRecent(NewDocument("a/gone.bef"));
        AddRecent(NewDocument("b/kept.bef"));
        ASSERT_TRUE(TheApp()->WritePreferences());
        const QString removed = documents.path() + "/" + c.removed;
        // A folder is removed with its contents; a single file with QFile::remove.
        ASSERT_TRUE(QFileInfo(removed).isDir() ? QDir(removed).removeRecursively() : QFile::remove(removed));

        Choose(FileItem("gone.bef")->Item(0));
        EXPECT_EQ(Column(0), QStringList{"b:kept.bef"});
        EXPECT_FALSE(PrefFileLines().contains(documents.path() + "/a/gone.bef"));
        ASSERT_EQ(boxes.calls.size(), 1);
        // The not-found text with the file name in parentheses, in French here.
        EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Fichier introuvable. (gone.bef)."));

        // Empties the list and drops the submenu so the next case starts from nothing.
        Window().LBRecents.DeleteAllRows();
        RecentCount = 0;
        BuildRecentMenu();
    }
}

TEST_F(RecentFilesTest, TextsOfEachLanguage)
{
    QString title;
    // Captures the title each SetLanguage gives the recents window.
    WRecentsTitleHook() = [&title](const QString& text) { title = text; };
    struct Case {
        qint32 code;
        const char* designed;
        const char* eraseItem;
        const char* list;
        const char* title;
    };
    const Case cases[] = {
        {0, "Recent files list", "Erase this item", "Recent files list", "Recent files"},
        {1, "Liste des fichiers récents", "Effacer cet élément", "Liste des fichiers récents", "Fichiers récents"},
        {2, "Neueste Dateien Liste", "Erase this item", "Neueste Dateien Liste", "Zuletzt geöffneten Dateien"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetLanguage(c.code);
        const LanguageTexts& t = kLanguages[c.code];
        EXPECT_EQ(MenuRecent()->Text(), QString::fromUtf8(c.designed));
        // The erase-item text is separate from the erase-list command text.
        EXPECT_EQ(RecentEraseItemText, QString::fromUtf8(c.eraseItem));
        EXPECT_EQ(RecentMenuText, QString::fromUtf8(t.menu));
        EXPECT_EQ(RecentListText, QString::fromUtf8(c.list));
        EXPECT_EQ(RecentEraseText, QString::fromUtf8(t.erase));
        EXPECT_EQ(RecentOpenText, QString::fromUtf8(t.open));
        EXPECT_EQ(RecentRemoveText, QString::fromUtf8(t.remove));
        EXPECT_EQ(RecentEraseQuestion, QString::fromUtf8(t.question));
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        // Erase, open and remove are told apart, and none looks like a file.
        const QStringList commands{RecentEraseText, RecentOpenText, RecentRemoveText};
        // A set of three shows the three command texts all differ.
        EXPECT_EQ(QSet<QString>(commands.begin(), commands.end()).size(), 3);
        for (const QString& command : commands)
            EXPECT_FALSE(command.contains(RecentNameSeparator()));
    }
    // Another code changes nothing.
    title.clear();
    // Code 3 matches no language: the texts stay German from the last case, and no title is set.
    SetLanguage(3);
    EXPECT_EQ(RecentOpenText, QStringLiteral("Öffnen"));
    EXPECT_TRUE(title.isEmpty());
}

TEST_F(RecentFilesTest, ABatchOfChangesBuildsTheSubmenuOnceAtItsEnd)
{
    SetLanguage(0);
    {
        // Until batch is destroyed, changes update the list at once but build no submenu.
        const RecentMenuBatch batch;
        AddRecent(NewDocument("b/y.bef"));
        AddRecent(NewDocument("a/x.bef"));
        AddRecent(NewDocument("c/z.bef"));
        RemoveRecent(FolderItem(documents.path() + "/c/z.bef"));
        // The list changes at once; the submenu waits.
        EXPECT_EQ(Column(0), (QStringList{"a:x.bef", "b:y.bef"}));
        // Still null: nothing in this test has built a submenu yet.
        EXPECT_EQ(RecentMenuItem, nullptr);
    }
    EXPECT_EQ(Captions(RecentMenuItem.get()), (QStringList{"a:x.bef", "b:y.bef", "-", "Erase the recent files list"}));

    // Ended by a failure, it still shows what the list holds.
    try {
        // The throw ends the batch during unwinding, and the submenu is still built with d/w.bef.
        const RecentMenuBatch batch;
        AddRecent(NewDocument("d/w.bef"));
        AddRecent(FolderItem("/"));
    } catch (const NilObjectException&) {
    }
    EXPECT_EQ(Captions(RecentMenuItem.get()).mid(0, 3), (QStringList{"a:x.bef", "b:y.bef", "d:w.bef"}));

    // Without a change, nothing is built.
    const std::shared_ptr<MenuItem> built = RecentMenuItem;
    { const RecentMenuBatch batch; }
    EXPECT_EQ(RecentMenuItem, built);
}

namespace {

// The captions of a message box's buttons, left to right, without their
// shortcut marks.
QStringList ButtonCaptions(QMessageBox* box)
{
    QList<QAbstractButton*> buttons = box->buttons();
    // Sorted by x, so the order is left to right on screen and does not depend on the order
    // buttons() returns.
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QAbstractButton* button : buttons)
        captions << button->text().remove(u'&');
    return captions;
}

// Runs inBox with the real message box once it is on screen.
void WhenABoxShows(std::function<void(QMessageBox*)> inBox)
{
    // The box runs modally and blocks the caller, so a 10 ms timer polls from inside the box's own
    // event loop.
    auto* poll = new QTimer;
    // inBox is captured by value, so it stays usable after WhenABoxShows returns.
    QObject::connect(poll, &QTimer::timeout, [poll, inBox] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped and scheduled for deletion on the first box found, so inBox runs once.
            poll->stop();
            poll->deleteLater();
            inBox(box);
        }
    });
    poll->start(10);
}

} // namespace

TEST_F(RecentFilesTest, TheEraseQuestionsButtonsSpeakTheInterfaceLanguage)
{
    // With no presenter, a real QMessageBox asks the question instead of the recorded fake.
    SetMessageBoxPresenter(nullptr); // the real box this time
    AddRecent(NewDocument("a/x.bef"));
    const struct {
        qint32 code;
        QStringList captions;
    } cases[] = {{1, {"Oui", "Non"}}, {2, {"Ja", "Nein"}}, {0, {"Yes", "No"}}, {1, {"Oui", "Non"}}};
    for (const auto& c : cases) {
        SetLanguage(c.code);
        QStringList captions;
        WhenABoxShows([&captions](QMessageBox* box) {
            captions = ButtonCaptions(box);
            // Answering No keeps the single file listed for the next round.
            box->button(QMessageBox::No)->click();
        });
        Choose(EraseItem());
        EXPECT_EQ(captions, c.captions) << c.code;
        EXPECT_EQ(RecentCount, 1); // answered No
    }

    // A language chosen while the question is on screen: its buttons follow.
    SetLanguage(0);
    QStringList before;
    QStringList after;
    WhenABoxShows([&](QMessageBox* box) {
        before = ButtonCaptions(box);
        // Changed while the box is open; processEvents delivers the change before the buttons are
        // read again.
        SetLanguage(2);
        QCoreApplication::processEvents();
        after = ButtonCaptions(box);
        box->button(QMessageBox::Yes)->click();
    });
    Choose(EraseItem());
    EXPECT_EQ(before, (QStringList{"Yes", "No"}));
    EXPECT_EQ(after, (QStringList{"Ja", "Nein"}));
    EXPECT_EQ(RecentCount, 0); // answered Yes
    // Restores the recording presenter that the other tests use.
    SetMessageBoxPresenter(&boxes);
}
