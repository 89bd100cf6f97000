/*
 * Tests how the language code is chosen and how the preferences popup shows and applies it.
 * AutoLanguage turns the system constant into a code and sets LanguageIsAutomatic.
 * FillLanguagePopup shows the current code and flag as a row. Activating a row sets the code,
 * reruns the texts and refills the popup.
 */
#include "ProgramTestFixture.h"

#include "dialogs/PrefsDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

TEST_F(ProgramTest, AutoLanguageReadsTheSystemConstant)
{
    const struct {
        const char* constant;
        qint32 code;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"", 0}, {"fr", 0}, {"2x", 2}};
    // The flag is cleared before each case, so a true flag afterwards can only come from
    // AutoLanguage. The cases show the constant read as a leading integer: "2x" gives 2, while ""
    // and "fr" give 0.
    for (const auto& c : cases) {
        LanguageIsAutomatic = false;
        SetAutoLangageForTests(QString::fromUtf8(c.constant));
        EXPECT_EQ(AutoLanguage(), c.code) << c.constant;
        EXPECT_TRUE(LanguageIsAutomatic) << c.constant;
    }
}

TEST_F(ProgramTest, AutomaticConstantFollowsTheLocale)
{
    // With no override set, kAutoLangage maps the locale name it is given: any fr_ region gives
    // "1", any de_ region gives "2", and any other language gives "0".
    SetAutoLangageForTests(std::nullopt);
    EXPECT_EQ(kAutoLangage(QStringLiteral("fr_FR")), QStringLiteral("1"));
    EXPECT_EQ(kAutoLangage(QStringLiteral("fr_CA")), QStringLiteral("1"));
    EXPECT_EQ(kAutoLangage(QStringLiteral("de_DE")), QStringLiteral("2"));
    EXPECT_EQ(kAutoLangage(QStringLiteral("de_AT")), QStringLiteral("2"));
    EXPECT_EQ(kAutoLangage(QStringLiteral("en_US")), QStringLiteral("0"));
    EXPECT_EQ(kAutoLangage(QStringLiteral("it_IT")), QStringLiteral("0"));
}

TEST_F(ProgramTest, LanguagePopupRowsAndSelection)
{
    const struct {
        bool automatic;
        qint32 code;
        int row;
    } cases[] = {{true, 2, 0}, {true, 0, 0}, {false, 0, 1}, {false, 1, 2}, {false, 2, 3}, {false, 5, -1}};
    SetLanguage(1);
    QComboBox* popup = PrefsDlgInstance()->PPLangage;
    for (const auto& c : cases) {
        LanguageIsAutomatic = c.automatic;
        LanguageCode = c.code;
        // The popup is filled twice so that a refill that appended rows would fail the count of 4.
        // Automatic gives row 0 whatever the code; otherwise the row is the code plus one, and
        // code 5, which has no row, leaves no selection (-1).
        FillLanguagePopup();
        FillLanguagePopup();
        ASSERT_EQ(popup->count(), 4);
        EXPECT_EQ(popup->itemText(0), QStringLiteral("Automatique"));
        EXPECT_EQ(popup->itemText(3), QStringLiteral("Allemand"));
        EXPECT_EQ(popup->currentIndex(), c.row) << c.automatic << " " << c.code;
    }
}

TEST_F(ProgramTest, ChoosingALanguageInThePopupAppliesItAtOnce)
{
    SetLanguage(0);
    PrefsDlg* prefs = PrefsDlgInstance();
    QComboBox* popup = prefs->PPLangage;
    QSignalSpy choices(popup, &QComboBox::activated);

    // Setting the index and emitting activated stands in for a user's choice; row 3 is German,
    // code 2.
    popup->setCurrentIndex(3);
    emit popup->activated(3);
    EXPECT_EQ(LanguageCode, 2);
    EXPECT_FALSE(LanguageIsAutomatic);
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("Ablage"));
    EXPECT_EQ(prefs->windowTitle(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(prefs->PBCancel->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(popup->itemText(1), QStringLiteral("Englisch"));
    EXPECT_EQ(popup->currentIndex(), 3);
    // Refilling the popup is no choice of the user: the handling ran once.
    EXPECT_EQ(choices.count(), 1);

    // Row 0 takes the system's language again.
    SetAutoLangageForTests(QStringLiteral("1"));
    popup->setCurrentIndex(0);
    emit popup->activated(0);
    EXPECT_EQ(LanguageCode, 1);
    EXPECT_TRUE(LanguageIsAutomatic);
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("&Fichier"));
    EXPECT_EQ(popup->currentIndex(), 0);
}
