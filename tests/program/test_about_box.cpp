#include "ProgramTestFixture.h"

#include "dialogs/AboutDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>

TEST_F(ProgramTest, AboutBoxTakesTheTextsAndOpensItsLinks)
{
    SetLanguage(2);
    TheApp()->IPAdress = QStringLiteral("192.168.1.20");
    AboutDlg* about = AboutDlgInstance();
    about->Init();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Über Tapelounet..."));
    EXPECT_EQ(about->STVersion->text(), QStringLiteral("Version") + LongVersionString());
    EXPECT_EQ(about->STLocalIP->text(), QStringLiteral("lokale IP-Adresse:192.168.1.20"));
    EXPECT_EQ(about->STUpdate->text(), QStringLiteral("Für die Aktualisierung besuchen der Website:"));
    EXPECT_EQ(about->EFAbout->toPlainText(), AboutDescriptionText);
    EXPECT_EQ(about->STLegal->text(), LegalNoticeText);
    EXPECT_EQ(about->STmailName->text(), kContactName);

    // Init leaves the links' visibility to the network lookup.
    about->STURL->setVisible(false);
    about->Init();
    EXPECT_TRUE(about->STURL->isHidden());

    emit about->STURL->linkActivated(QStringLiteral("site"));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(about->STmailName, &release);
    EXPECT_EQ(urls, (QStringList{ProductsPageAddress, MailToAddress}));
}
