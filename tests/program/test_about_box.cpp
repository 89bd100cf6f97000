/*
 * Picks the About item with German in force and a set local address, checks the box's texts while
 * it is open, then closes it with OK.
 */
#include "ProgramTestFixture.h"

#include "dialogs/AboutDlg.h"
#include "support/TestSupport.h"

#include <QLabel>

TEST_F(ProgramTest, TheAboutItemShowsTheBoxInTheLanguageWithTheAddressFound)
{
    SetLanguage(2);
    TheApp()->IPAdress = QStringLiteral("192.168.1.20");
    AboutDlg* about = AboutDlgInstance();
    bool handled = false;
    // WhileModal runs the checks while Choose waits in the box's modal loop; pressing OK ends that
    // loop, so Choose returns and its result lands in handled.
    testsupport::WhileModal(about, [&] { handled = AideApropos()->Choose(); }, [&] {
        EXPECT_EQ(about->windowTitle(), QStringLiteral("Über Tapelounet..."));
        EXPECT_EQ(about->STLocalIP->text(), QStringLiteral("lokale IP-Adresse:192.168.1.20"));
        // The two contact lines come with the language change itself.
        EXPECT_EQ(about->STemailTo->text(), QStringLiteral("Anregungen und Anmerkungen schreiben Sie bitte an:"));
        EXPECT_EQ(about->STmailName->text(), kContactName);
        testsupport::Press(about, QStringLiteral("PBOk"));
    });
    EXPECT_TRUE(handled);
}
