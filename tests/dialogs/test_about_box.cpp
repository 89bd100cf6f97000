// The About box: its texts in each language, its layout, its links.

#include "DialogsTestFixture.h"

#include "dialogs/AboutDlg.h"
#include "platform/Services.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using testsupport::Press;
using testsupport::WhileModal;

namespace {
using AboutBoxTest = DialogsTest;

// The optional checks run inside the showing, before PBOk is pressed, so they see the texts and
// places that this showing set; the press ends the showing before ShowAndClose returns.
void ShowAndClose(AboutDlg& about, const std::function<void()>& inside = {})
{
    WhileModal(&about, [&] { about.ShowModal(); }, [&] {
        // The default is an empty std::function, and calling an empty one throws, so the checks
        // run only when given.
        if (inside)
            inside();
        Press(&about, "PBOk");
    });
}
} // namespace

TEST_F(AboutBoxTest, TextsOfEachLanguage)
{
    // The version entry is the text before LongVersionString(); the German one has no trailing
    // space.
    struct Case {
        qint32 code;
        const char* title;
        const char* version; // before the version string
        const char* address;
        const char* hint;
    };
    const Case cases[] = {
        {0, "About Tapelounet...", "Version ", "Local IP adress:10.0.0.7", "For updates, visit the site:"},
        {1, "À propos de Tapelounet...", "Version ", "Adresse IP locale:10.0.0.7",
         "Pour les mises à jour visiter le site:"},
        {2, "Über Tapelounet...", "Version", "lokale IP-Adresse:10.0.0.7",
         "Für die Aktualisierung besuchen der Website:"},
    };
    // Set before the box is made; each language's address line is expected to end with it.
    TheApp()->IPAdress = QStringLiteral("10.0.0.7");
    // One box serves all three languages, so each showing must rewrite the texts that the language
    // sets.
    AboutDlg about;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The language changes while the box is hidden; its next showing
        // speaks it.
        SetLanguage(c.code);
        ShowAndClose(about, [&] {
            EXPECT_EQ(about.windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(about.STVersion->text(), QString::fromUtf8(c.version) + LongVersionString());
            EXPECT_EQ(about.STLocalIP->text(), QString::fromUtf8(c.address));
            EXPECT_EQ(about.STUpdate->text(), QString::fromUtf8(c.hint));
            EXPECT_EQ(about.EFAbout->toPlainText(), AboutDescriptionText);
            EXPECT_EQ(about.STCopyright->text(), LegalNoticeText);
        });
        // The brand name of the link and the system lines stay.
        EXPECT_EQ(about.STURL->text(), QStringLiteral("Brindaloue"));
        EXPECT_EQ(about.PBOk->text(), QStringLiteral("Ok"));
    }
    // The notice and the description are compared with shared strings at every showing; these
    // checks keep those comparisons from passing on empty texts.
    EXPECT_FALSE(LegalNoticeText.isEmpty());
    EXPECT_TRUE(AboutDescriptionText.contains(QStringLiteral("Tapelounet st ein Spiel")));
}

TEST_F(AboutBoxTest, BuiltBeforeTheTextsItShowsThemAtItsFirstShowing)
{
    // With no height and no text yet, the box starts with only "Tapelounet..." as its title and a
    // button 0 high; the first showing must fill in both.
    ControlHeight = 0;
    AboutText.clear();
    AboutDlg about;
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.PBOk->height(), 0);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Tapelounet..."));
    SetLanguage(1);
    ShowAndClose(about, [&] {
        EXPECT_EQ(about.windowTitle(), QStringLiteral("À propos de Tapelounet..."));
        EXPECT_EQ(about.PBOk->height(), 20);
    });
}

TEST_F(AboutBoxTest, TheLowerPartIsLaidOutBelowTheLinkAtEveryShowing)
{
    SetLanguage(0);
    AboutDlg about;
    // Two showings must give the same places, so a layout redone at each showing does not move
    // anything from where the previous one put it.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        ShowAndClose(about, [&] {
            EXPECT_EQ(about.height(), 517);
            EXPECT_EQ(about.width(), 342);
            // The button is centred: (342 - 80) / 2 = 131 across, and it sits 20 above the bottom
            // (477 + 20 = 497, with 517 the box's height).
            EXPECT_EQ(about.PBOk->geometry(), QRect(131, 477, 80, 20));
            EXPECT_EQ(about.STemailTo->y(), 377);
            EXPECT_EQ(about.STmailName->y(), 395);
            EXPECT_EQ(about.STSystem->y(), 420);
            EXPECT_EQ(about.STSystemName->y(), 445);
            EXPECT_EQ(about.STURL->y(), 357);
        });
    }
    // Without a network the update hint and the link are hidden; the lines
    // below keep their places.
    about.STURL->setVisible(false);
    // Hiding the two labels must not pull up the lines below them: STemailTo stays at 377 and the
    // button at 477.
    about.STUpdate->setVisible(false);
    ShowAndClose(about, [&] {
        EXPECT_FALSE(about.STURL->isVisible());
        EXPECT_FALSE(about.STUpdate->isVisible());
        EXPECT_EQ(about.STemailTo->y(), 377);
        EXPECT_EQ(about.PBOk->y(), 477);
    });
}

TEST_F(AboutBoxTest, TheLinksOpenThePageOfTheLanguageAtTheClickAndShowAFinger)
{
    SetLanguage(2);
    AboutDlg about;
    ShowAndClose(about, [&] {
        for (QLabel* link : {about.STURL, about.STmailName}) {
            SCOPED_TRACE(link->objectName().toStdString());
            // Entering at (2, 2) gives the pointing hand, and the leave event below turns it back
            // to the arrow.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(link, &enter);
            EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(link, &leave);
            EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
        }
        // This click comes while German is set; the next one comes after the switch to English, so
        // the two pages are expected to differ.
        QTest::mouseClick(about.STURL, Qt::LeftButton);
        // The language changes while the box is open: the next click takes
        // the page of the new language.
        SetLanguage(0);
        QTest::mouseClick(about.STURL, Qt::LeftButton);
        QTest::mouseClick(about.STmailName, Qt::LeftButton);
    });
    // The expected order is the German page, then the English page, then the mail link.
    EXPECT_EQ(urls, (QStringList{kSiteAddress + "/Contents/ProductsGerman.html",
                                 kSiteAddress + "/Contents/ProductsEnglish.html", kContactMailLink}));
}

TEST_F(AboutBoxTest, TheSystemLinesAreReadOnceAndThePictureIsTheGames)
{
    AboutDlg about;
    // The system texts are filled when the box is made; Init after a language change keeps "kept",
    // so they are read only once.
    EXPECT_EQ(about.STSystemName->text(), OSName());
    EXPECT_TRUE(about.STSystem->text().contains(KernelVersion()));
    about.STSystemName->setText(QStringLiteral("kept"));
    SetLanguage(1);
    about.Init();
    EXPECT_EQ(about.STSystemName->text(), QStringLiteral("kept"));

    const Picture icon = Icon120x120();
    ASSERT_FALSE(icon.IsNull());
    // Equal cache keys mean the well shows the same pixmap as Icon120x120(); at 128 wide it is
    // centred at (342 - 128) / 2 = 107.
    EXPECT_EQ(about.ImageWell1->pixmap().cacheKey(), icon.Pixmap().cacheKey());
    EXPECT_EQ(about.ImageWell1->geometry(), QRect(107, 15, 128, 128));
    EXPECT_EQ(about.ImageWell1->alignment(), Qt::AlignCenter);
}
