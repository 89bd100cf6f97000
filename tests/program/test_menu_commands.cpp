/*
 * Runs the menu commands and checks their results and side effects. These cover the help message,
 * the products page, the update check without a network, the About box, and the preferences dialog
 * with Cancel and OK. They also cover opening a document and its recent entry, reading recent
 * documents, and quitting. Dialogs are answered by timers that fire inside their modal loops.
 * Effects are read from the fixture's recorded message boxes, its opened pages and the written
 * preferences file.
 */
#include "ProgramTestFixture.h"

#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "shell/NetworkAddress.h"
#include "update/UpdateTexts.h"
#include "update/Updater.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace {
// Answers the preferences dialog once it is shown.
void WhenPrefsShown(std::function<void(PrefsDlg*)> answer)
{
    // The timer has zero delay, so it fires once the dialog's modal loop processes events. Using
    // the dialog as the context object drops the call if that object is destroyed first.
    QTimer::singleShot(0, PrefsDlgInstance(), [answer] { answer(PrefsDlgInstance()); });
}

void ChooseLanguageRow(PrefsDlg* prefs, int row)
{
    // The row is set and activated is emitted, as a user's choice would do; setting the index
    // alone does not emit activated.
    prefs->PPLangage->setCurrentIndex(row);
    emit prefs->PPLangage->activated(row);
}
} // namespace

TEST_F(ProgramTest, HelpSaysItIsNotAvailableInEachLanguage)
{
    const char* expected[] = {"Help is not available for this program.",
                              "L'aide n'est pas disponible pour ce programme.",
                              "Hilfe ist nicht für dieses Programm zur Verfügung."};
    for (qint32 code : {0, 1, 2}) {
        SetLanguage(code);
        boxes.calls.clear();
        EXPECT_TRUE(AideHelp()->Choose());
        ASSERT_EQ(boxes.calls.size(), 1);
        EXPECT_EQ(boxes.calls[0].text, QString::fromUtf8(expected[code]));
        // In every language the message box style is expected to be 64 and the title empty.
        EXPECT_EQ(boxes.calls[0].style, 64);
        EXPECT_TRUE(boxes.calls[0].title.isEmpty());
    }
}

TEST_F(ProgramTest, HomeOpensTheProductsPageOfTheLanguage)
{
    for (qint32 code : {0, 1, 2}) {
        SetLanguage(code);
        EXPECT_TRUE(TheApp()->_MenuHome_Action());
    }
    // urls keeps every opened page in order, one for each language code 0, 1 and 2.
    EXPECT_EQ(urls, (QStringList{kSiteAddress + "/Contents/ProductsEnglish.html",
                                 kSiteAddress + "/Contents/ProductsFrench.html",
                                 kSiteAddress + "/Contents/ProductsGerman.html"}));
}

TEST_F(ProgramTest, HandlerResults)
{
    EXPECT_FALSE(MenuShowHideTools()->Choose());
    // The update command, without a network, says so.
    networkaddress::SetInterfaceListerForTests([] { return QList<networkaddress::InterfaceRecord>(); });
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    networkaddress::SetInterfaceListerForTests({});
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, NotConnectedText);
    boxes.calls.clear();
    // The About box is answered from its own modal loop by clicking OK. Choose then returns with
    // the box hidden and no message shown.
    QTimer::singleShot(0, AboutDlgInstance(), [] { AboutDlgInstance()->PBOk->click(); });
    EXPECT_TRUE(AideApropos()->Choose());
    EXPECT_FALSE(AboutDlgInstance()->isVisible());
    EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(ProgramTest, PreferencesCancelRestoresTheLanguageAndItsAutomaticFlag)
{
    // Starts from an automatic French language written to the preferences file, whose lines are
    // kept for comparison after Cancel.
    SetAutoLangageForTests(QStringLiteral("1"));
    LanguageCode = AutoLanguage();
    SetLanguageTexts();
    ASSERT_TRUE(TheApp()->WritePreferences());
    const QStringList before = PrefFileLines();

    // Adding a recent document makes RecentMenuItem exist, so its caption can be checked in both
    // languages.
    QTemporaryDir documents;
    const QString document = documents.path() + QStringLiteral("/lettres.bef");
    QFile(document).open(QIODevice::WriteOnly);
    AddRecent(FolderItem(document));
    WhenPrefsShown([](PrefsDlg* prefs) {
        ChooseLanguageRow(prefs, 3); // German, chosen by hand
        // The whole program speaks German at once, the dialog with it.
        EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("Ablage"));
        EXPECT_EQ(prefs->windowTitle(), QStringLiteral("Einstellungen"));
        EXPECT_EQ(prefs->PBCancel->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Letzte Datei öffnen"));
        prefs->PBCancel->click();
    });
    // Cancel makes the command answer false and restores the language code, the automatic flag and
    // every text, leaving the preferences file as it was.
    EXPECT_FALSE(TheApp()->_AidePreferences_Action());

    EXPECT_EQ(LanguageCode, 1);
    EXPECT_TRUE(LanguageIsAutomatic);
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("&Fichier"));
    EXPECT_EQ(CancelText, QStringLiteral("Annuler"));
    EXPECT_EQ(PrefsDlgInstance()->PBCancel->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Ouvrir un fichier récent"));
    EXPECT_EQ(PrefFileLines(), before);
}

TEST_F(ProgramTest, PreferencesOkStoresTheNewLanguageAndUpdateCheck)
{
    SetLanguage(0);
    App* app = TheApp();
    // With no printer, the page values fall back to 72 dpi and a 783 by 559 printable area. Scale
    // is the length over 500, here 135 / 500 = 0.27.
    app->Longueur = 135.0;
    app->PrinterExist = false;
    app->Orientation = 2;
    CheckAtStart = false;
    WhenPrefsShown([](PrefsDlg* prefs) {
        ChooseLanguageRow(prefs, 2); // French
        prefs->CBUpdAtStart->setChecked(true);
        prefs->PBOk->click();
    });
    app->DoPrefs();

    EXPECT_TRUE(CheckAtStart);
    EXPECT_EQ(LanguageCode, 1);
    EXPECT_FALSE(LanguageIsAutomatic);
    EXPECT_EQ(app->HorizontalResolution, 72);
    EXPECT_EQ(app->VerticalResolution, 72);
    EXPECT_EQ(app->PrintableWidthInPixels, 783);
    EXPECT_EQ(app->PrintableHeightInPixels, 559);
    EXPECT_DOUBLE_EQ(app->HPixelsPerMM, 72 / 25.4);
    EXPECT_DOUBLE_EQ(app->VPixelsPerMM, 72 / 25.4);
    EXPECT_DOUBLE_EQ(app->Scale, 135.0 / 500);
    const QStringList lines = PrefFileLines();
    ASSERT_GE(lines.size(), 22);
    EXPECT_EQ(lines[7], QStringLiteral("1"));
    EXPECT_TRUE(lines.contains(QStringLiteral("true")));
}

TEST_F(ProgramTest, PreferencesOkTurnsTheConfiguredPrintersPage)
{
    // A printer configured: Qt's PDF printer, set up in portrait at start.
    pagesetup::SetPrinterAvailableForTests([] { return true; });
    SetLanguage(0);
    App* app = TheApp();
    app->Orientation = 1;
    app->DefaultPrinter();
    ASSERT_TRUE(app->PrinterExist);
    ASSERT_EQ(app->PtrSp->pageLayout().orientation(), QPageLayout::Portrait);

    WhenPrefsShown([](PrefsDlg* prefs) {
        // On OK, the hidden landscape box's click sets Orientation to 2, which turns the printer's
        // page.
        prefs->CBLandscape->click(); // kept hidden; its click still counts
        prefs->PBOk->click();
    });
    app->DoPrefs();

    EXPECT_EQ(app->Orientation, 2);
    const QPrinter& setup = *app->PtrSp;
    EXPECT_EQ(setup.pageLayout().orientation(), QPageLayout::Landscape);
    // The landscape page's printable area, taken crosswise for orientation 2.
    const QRectF printable = setup.pageRect(QPrinter::DevicePixel);
    EXPECT_GT(printable.width(), printable.height());
    // PrintableHeightInPixels comes from the landscape rectangle's width, and
    // PrintableWidthInPixels from its height.
    EXPECT_EQ(app->PrintableHeightInPixels, qRound(printable.width()));
    EXPECT_EQ(app->PrintableWidthInPixels, qRound(printable.height()));
    EXPECT_EQ(app->HorizontalResolution, setup.logicalDpiX());
    EXPECT_DOUBLE_EQ(app->HPixelsPerMM, setup.logicalDpiX() / 25.4);
    const QStringList lines = PrefFileLines();
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[9], QStringLiteral("2"));
}

TEST_F(ProgramTest, OpenAddsTheDocumentToTheRecentFiles)
{
    SetLanguage(0);
    QTemporaryDir documents;
    const QString path = documents.path() + QStringLiteral("/lettres.bef");
    QFile(path).open(QIODevice::WriteOnly);
    QString filterSeen;
    SetOpenFileChooserForTests([&](const QString& filter) -> std::optional<FolderItem> {
        filterSeen = filter;
        return FolderItem(path);
    });
    EXPECT_TRUE(MenuOpen()->Choose());
    // The chooser is given a filter that includes *.bef.
    EXPECT_TRUE(filterSeen.contains(QStringLiteral("*.bef")));
    EXPECT_EQ(RecentCount, 1);
    ASSERT_NE(RecentMenuItem, nullptr);
    // The recent entry is inserted at row 2 of the File menu, after Open and MenuRecent.
    EXPECT_EQ(FichierMenu()->IndexOf(RecentMenuItem.get()), 2);
    EXPECT_TRUE(PrefFileLines().contains(path));

    // Cancelled: nothing changes, and the command still counts as handled.
    SetOpenFileChooserForTests([](const QString&) { return std::optional<FolderItem>(); });
    EXPECT_TRUE(MenuOpen()->Choose());
    EXPECT_EQ(RecentCount, 1);
}

TEST_F(ProgramTest, ChoosingARecentDocument)
{
    SetLanguage(2);
    QTemporaryDir documents;
    const QString kept = documents.path() + QStringLiteral("/a.bef");
    const QString gone = documents.path() + QStringLiteral("/b.ref");
    QFile(kept).open(QIODevice::WriteOnly);
    QFile(gone).open(QIODevice::WriteOnly);
    AddRecent(FolderItem(kept));
    AddRecent(FolderItem(gone));
    QFile::remove(gone);

    TheApp()->ReadThisFile(FolderItem(kept));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Ouverture de a.bef"));

    // A recent file that no longer exists gives the not-found text of the current language with
    // the file name in parentheses. Its entry is removed from the list and from the preferences
    // file.
    TheApp()->ReadThisFile(FolderItem(gone));
    ASSERT_EQ(boxes.calls.size(), 2);
    EXPECT_EQ(boxes.calls[1].text, QStringLiteral("Datei nicht gefunden. (b.ref)."));
    EXPECT_EQ(RecentCount, 1);
    EXPECT_FALSE(PrefFileLines().contains(gone));
    EXPECT_TRUE(PrefFileLines().contains(kept));
}

TEST_F(ProgramTest, QuitItemAndWindowCloseEndTheProgramWithoutAQuestion)
{
    MenuItem* quit = MainMenuBarInstance()->FindItem(QStringLiteral("FileQuit"));
    // Quitting through the item sets Quitter and shows no message box.
    EXPECT_TRUE(quit->Choose());
    EXPECT_TRUE(TheApp()->Quitter);
    EXPECT_TRUE(boxes.calls.isEmpty());

    // A new application object lets the window's close path be checked on its own. The window is
    // shown again afterwards.
    DestroyAppObjectForTests();
    CreateAppObject();
    MWInstance()->close();
    EXPECT_TRUE(TheApp()->QuitDone);
    EXPECT_FALSE(MWInstance()->isVisible());
    MWInstance()->show();
}
