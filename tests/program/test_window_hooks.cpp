// The start-up names the program's windows to the layers below them.

#include "ProgramTestFixture.h"

#include "content/GameData.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/WRecents.h"

#include "update/Updater.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TEST_F(ProgramTest, TheMainWindowIsTheShellsMainWindow)
{
    // The shell's main-window model and the program's main window must be the same object, so the
    // two addresses are compared after casting the window up to the model type.
    EXPECT_EQ(&MainWindowModelInstance(), static_cast<MainWindowModel*>(MWInstance()));
    // Moving the window must reach the preference file that is written next.
    MWInstance()->SetTop(63);
    MWInstance()->SetLeft(12);
    ASSERT_TRUE(TheApp()->WritePreferences());
    const QStringList lines = PrefFileLines();
    // Without at least 13 lines, mid(10, 3) would return fewer than three entries and the
    // comparison below would mislead.
    ASSERT_GE(lines.size(), 13);
    EXPECT_EQ(lines.mid(10, 3), (QStringList{"Old MW position", QString::number(MWInstance()->Top()),
                                             QString::number(MWInstance()->Left())}));
}

TEST_F(ProgramTest, TheDemonstrationMovieGoesToTheMainWindowsPlayer)
{
    // The player the hook gives is the main window's own, created with it.
    ASSERT_TRUE(DemoMoviePlayerHook());
    // The hook is checked first so that a null hook is never called.
    EXPECT_EQ(DemoMoviePlayerHook()(), MWInstance()->MoviePlayer1);
}

TEST_F(ProgramTest, ALanguageChangeRetitlesTheWindowsAboveTheShell)
{
    // Code 2 gives the German texts: every window already built is retitled in place, without
    // being made again.
    SetLanguage(2);
    EXPECT_EQ(PrefsDlgInstance()->CBUpdAtStart->text(), QStringLiteral("Nach Updates beim Start"));
    EXPECT_EQ(MenuCheckUpdate()->Text(), QStringLiteral("Nach Updates suchen"));
    EXPECT_EQ(UpdateBaseAddress, kSiteAddress + QStringLiteral("/Tapelounet/"));
    EXPECT_EQ(AboutDlgInstance()->STemailTo->text(),
              QStringLiteral("Anregungen und Anmerkungen schreiben Sie bitte an:"));
    EXPECT_EQ(AboutDlgInstance()->STmailName->text(), kContactName);
    EXPECT_EQ(PrefsDlgInstance()->PBCancel->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(WRecentsInstance()->windowTitle(), QStringLiteral("Zuletzt geöffneten Dateien"));
    // Switching to French retitles the same instances, and the recents window stays hidden.
    SetLanguage(1);
    EXPECT_EQ(PrefsDlgInstance()->CBUpdAtStart->text(), QStringLiteral("Vérifier les mises à jour au démarrage"));
    EXPECT_EQ(MenuCheckUpdate()->Text(), QStringLiteral("Vérifier les mises à jour"));
    EXPECT_EQ(AboutDlgInstance()->STemailTo->text(), QStringLiteral("Suggestions et remarques, écrivez à:"));
    EXPECT_EQ(PrefsDlgInstance()->PBCancel->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(WRecentsInstance()->windowTitle(), QStringLiteral("Fichiers récents"));
    EXPECT_FALSE(WRecentsInstance()->isVisible());
}
