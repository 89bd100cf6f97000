/*
 * Checks that SetLanguage puts every translated global text, menu caption and dialog text into the
 * chosen language, and what happens with codes outside 0 to 2 or with missing menu items. Tables
 * pair each text or caption with its English, French and German value, and ExpectLanguage compares
 * all of them for one code. Other tests check that constants are set on every run, that a missing
 * item other than the page set-up one throws part way through, and that the game tables are
 * rebuilt each time.
 */
#include "ProgramTestFixture.h"

#include "content/GameData.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Exceptions.h"

#include <QLabel>
#include <QPushButton>

namespace {
// One translated global: its name for failure messages, a pointer to the global so tests can both
// read and clear it, and its expected value for codes 0, 1 and 2.
struct TextCase {
    const char* name;
    QString* global;
    const char* english;
    const char* french;
    const char* german;
};

const TextCase kTexts[] = {
    {"AboutText", &AboutText, "About ", "À propos de ", "Über "},
    {"VersionText", &VersionText, "Version ", "Version ", "Version"},
    {"LocalIPAdressText", &LocalIPAdressText, "Local IP adress", "Adresse IP locale", "lokale IP-Adresse"},
    {"ForUpdatesVisitText", &ForUpdatesVisitText, "For updates, visit the site:",
     "Pour les mises à jour visiter le site:", "Für die Aktualisierung besuchen der Website:"},
    {"PreferencesText", &PreferencesText, "Preferences", "Préférences", "Einstellungen"},
    {"ScreenCalibrationText", &ScreenCalibrationText, "Screen calibration", "Étalonnage de l'écran",
     "Kalibrierung des Bildschirms"},
    {"RedStrokeLengthText", &RedStrokeLengthText, "Set the red stroke length", "Donnez la longueur du trait rouge",
     "Geben Sie die Länge der roten Linie"},
    {"InMmText", &InMmText, "(in mm)", "(en mm)", "(in mm)"},
    {"InInchesText", &InInchesText, "(in inches)", "(en pouces)", "(in inches)"},
    {"MmText", &MmText, "mm", "mm", "mm"},
    {"InchesText", &InchesText, "inches", "pouces", "inch"},
    {"LangageChoiceText", &LangageChoiceText, "Langage choice", "Choix du langage", "Auswahl der Sprache"},
    {"PaperOrientationText", &PaperOrientationText, "Paper orientation", "Orientation du papier",
     "Ausrichtung des Papiers"},
    {"PortraitText", &PortraitText, "Portrait", "Portrait", "Portrait"},
    {"LandscapeText", &LandscapeText, "Landscape", "Paysage", "Landschaft"},
    {"AutomaticText", &AutomaticText, "Automatic", "Automatique", "Automatik"},
    {"EnglishText", &EnglishText, "English", "Anglais", "Englisch"},
    {"FrenchText", &FrenchText, "French", "Français", "Französisch"},
    {"GermanText", &GermanText, "German", "Allemand", "Deutsch"},
    {"OkText", &OkText, "Ok", "Ok", "Ok"},
    {"CancelText", &CancelText, "Cancel", "Annuler", "Abbrechen"},
    {"WarningText", &WarningText, "Warning", "Attention", "Warnung"},
    {"FatalErrorText", &FatalErrorText, "You are the victim of a near fatal mistake...",
     "Vous êtes victime d'une erreur presque fatale...", "Sie sind das Opfer einer beinahe tödlichen Fehler..."},
    {"ReadErrorText", &ReadErrorText, "Read error.", "Erreur de lecture.", "Fehler beim Lesen."},
    {"HelpNotAvailableText", &HelpNotAvailableText, "Help is not available for this program.",
     "L'aide n'est pas disponible pour ce programme.", "Hilfe ist nicht für dieses Programm zur Verfügung."},
    {"DestinationNotExistText", &DestinationNotExistText, "Destination does not exist.",
     "La destination n'existe pas.", "Das Ziel ist nicht vorhanden."},
    {"FileNotFoundText", &FileNotFoundText, "File not found.", "Fichier introuvable.", "Datei nicht gefunden."},
    {"AccessDeniedText", &AccessDeniedText, "Access denied.", "Accès non autorisé.", "Zugriff verweigert."},
    {"OutOfMemoryText", &OutOfMemoryText, "Out of memory.", "Mémoire insuffisante.", "Nicht genügend Speicher."},
    {"FileInUseText", &FileInUseText, "File in use.", "Fichier en cours d'utilisation.", "Datei wird verwendet."},
    {"InvalidNameText", &InvalidNameText, "Invalid name or file already exist.",
     "Nom incorrect ou le fichier existe déjà.", "Ungültiger Name oder die Datei bereits vorhanden."},
    {"ReadWriteErrorText", &ReadWriteErrorText, "Error Read/Write. file: ", "Erreur Lecture/Ecriture. Fichier: ",
     "Fehler Lesen/Schreiben. Datei: "},
    {"UnknownIOErrorText", &UnknownIOErrorText, "Unknown error I/O ", "Erreur inconnue E/S ",
     "Unbekannter Fehler I / O"},
};

struct CaptionCase {
    const char* item;
    const char* english;
    const char* french;
    const char* german;
};

// Expected captions of menu items, each found by name in the main bar.
const CaptionCase kCaptions[] = {
    {"FichierMenu", "File", "&Fichier", "Ablage"},
    {"MenuOpen", "Open", "Ouvrir", "Öffnen"},
    {"FilePrtOptions", "Printer options...", "Mise en page...", "Papierformat ..."},
    {"EditMenu", "Edit", "Édition", "Bearbeiten"},
    {"EditUndo", "Undo", "Annuler", "Widerrufen"},
    {"EditCut", "Cut", "Couper", "Ausschneiden"},
    {"EditCopy", "Copy", "Copier", "Kopieren"},
    {"EditPaste", "Paste", "Coller", "Einsetzen"},
    {"EditEffacer", "Clear", "Effacer", "Löschen"},
    {"EditSelectAll", "Select All", "Tout Sélectionner", "Alles auswählen"},
    {"AideMenu", "Help", "Aide", "Hilfe"},
    {"MenuTools", "Tools", "Outils", "Werkzeuge"},
    {"MenuShowHideTools", "Show tools", "Montrer les outils", "Werkzeugepalette einblenden"},
    {"AideApropos", "About Tapelounet...", "À propos de Tapelounet...", "Über Tapelounet..."},
    {"AidePreferences", "Preferences...", "Préférences...", "Einstellungen ..."},
    {"AideHelp", "Tapelounet help...", "Aide de Tapelounet...", "Hilfe Tapelounet..."},
};

// Picks the string for a code: 0 gives English, 1 gives French, and any other value gives German,
// so callers pass only 0, 1 or 2.
const char* InLanguage(qint32 code, const char* english, const char* french, const char* german)
{
    return code == 0 ? english : (code == 1 ? french : german);
}

QString Caption(const char* item)
{
    // A missing item yields a placeholder instead of a null dereference, so the comparison fails
    // with a readable value.
    MenuItem* found = MainMenuBarInstance()->FindItem(QString::fromUtf8(item));
    return found ? found->Text() : QStringLiteral("<missing>");
}

// Every language text, caption and control text is in language code.
void ExpectLanguage(qint32 code)
{
    for (const auto& t : kTexts)
        EXPECT_EQ(*t.global, QString::fromUtf8(InLanguage(code, t.english, t.french, t.german)))
            << t.name << " in language " << code;
    for (const auto& c : kCaptions)
        EXPECT_EQ(Caption(c.item), QString::fromUtf8(InLanguage(code, c.english, c.french, c.german)))
            << c.item << " in language " << code;
    // The dialog buttons are compared with the globals rather than with fixed strings: they must
    // show whatever OkText and CancelText hold after the run.
    EXPECT_EQ(PrefsDlgInstance()->PBOk->text(), OkText);
    EXPECT_EQ(PrefsDlgInstance()->PBCancel->text(), CancelText);
    EXPECT_EQ(AboutDlgInstance()->STemailTo->text(),
              QString::fromUtf8(InLanguage(code, "Suggestions and comments, write to:",
                                           "Suggestions et remarques, écrivez à:",
                                           "Anregungen und Anmerkungen schreiben Sie bitte an:")));
    // The products page is the site address plus "/Contents/" and one page per language; for
    // example, code 2 gives ".../Contents/ProductsGerman.html".
    EXPECT_EQ(ProductsPageAddress,
              kSiteAddress + "/Contents/"
                  + InLanguage(code, "ProductsEnglish.html", "ProductsFrench.html", "ProductsGerman.html"));
}
} // namespace

TEST_F(ProgramTest, EveryTextInEachLanguage)
{
    // The order visits every switch between two languages in both directions, so a text left over
    // from the previous language would show. The values checked after ExpectLanguage are the same
    // whatever the code.
    for (qint32 code : {0, 1, 2, 0, 2, 1}) {
        SCOPED_TRACE(code);
        SetLanguage(code);
        ExpectLanguage(code);
        EXPECT_EQ(MsgBoxYes, 6);
        EXPECT_EQ(ControlHeight, 20);
        EXPECT_EQ(MailToAddress, kContactMailLink);
        EXPECT_EQ(AboutDlgInstance()->STmailName->text(), kContactName);
        EXPECT_FALSE(LegalNoticeText.isEmpty());
    }
}

TEST_F(ProgramTest, AboutDescriptionInEachLanguage)
{
    const QString expected[] = {
        QStringLiteral("     Tapelounet is a game to teach kids to write by typing on the keyboard of a computer words "
                       "and sentences.\n"
                       "     Type F1 for access to the help file.\n"
                       "     Modification date: March 8, 2016\n"
                       "           Creation date: April 8, 2014"),
        QStringLiteral("     Tapelounet est un jeu pour apprendre aux enfants à écrire en tapant sur le clavier d'un "
                       "ordinateur des mots et des phrases.\n"
                       "     Tapez F1 fpour accéder au fichier d'aide.\n"
                       "     Date de modification: 8 mars 2016\n"
                       "            Date de création: 8 avril 2014"),
        QStringLiteral("   Tapelounet st ein Spiel, um Kinder zu lehren, indem Sie auf der Tastatur eines Computers "
                       "Wörter und Sätze schreiben.\n"
                       "   Geben Sie F1 für Zugriff in der Hilfe.\n"
                       "\n"
                       "   Datum der Änderung: 8. März 2016\n"
                       "         Erstellungsdatum: 8. April 2014"),
    };
    for (qint32 code : {0, 1, 2}) {
        SetLanguage(code);
        // expected is indexed by the code, so the array must stay in the order English, French,
        // German.
        EXPECT_EQ(AboutDescriptionText, expected[code]) << code;
    }
}

TEST_F(ProgramTest, CodeOutsideTheLanguagesKeepsThePreviousTexts)
{
    SetLanguage(0);
    // Codes 7 and -1 match no language. The run keeps the English texts of the previous call
    // rather than switching to German as InLanguage would, while the constants are still set.
    SetLanguage(7);
    ExpectLanguage(0);
    SetLanguage(-1);
    ExpectLanguage(0);
    EXPECT_EQ(MsgBoxYes, 6);
    EXPECT_EQ(ControlHeight, 20);
}

TEST_F(ProgramTest, FirstRunWithAnUnknownCodeLeavesTextsEmpty)
{
    // As before any run: empty texts and the design captions.
    for (const auto& t : kTexts)
        t.global->clear();
    MailToAddress.clear();
    LegalNoticeText.clear();
    MsgBoxYes = 0;
    ControlHeight = 0;
    // Code 3 sets no text and no caption, so the buttons stay empty and the captions keep their
    // design values. The mail link, legal notice, MsgBoxYes and ControlHeight are set anyway,
    // whatever the code.
    SetLanguage(3);
    for (const auto& t : kTexts)
        EXPECT_TRUE(t.global->isEmpty()) << t.name;
    EXPECT_TRUE(PrefsDlgInstance()->PBOk->text().isEmpty());
    EXPECT_TRUE(PrefsDlgInstance()->PBCancel->text().isEmpty());
    EXPECT_EQ(Caption("FichierMenu"), QStringLiteral("&Fichier"));
    EXPECT_EQ(Caption("MenuOpen"), QStringLiteral("Open"));
    EXPECT_EQ(MailToAddress, kContactMailLink);
    EXPECT_FALSE(LegalNoticeText.isEmpty());
    EXPECT_EQ(MsgBoxYes, 6);
    EXPECT_EQ(ControlHeight, 20);
}

TEST_F(ProgramTest, WithoutPageSetupItemEveryOtherCaptionIsSet)
{
    // Removing the page set-up item is tolerated: the run still sets the captions after it, as
    // well as the texts.
    FichierMenu()->Remove(FilePrtOptions());
    SetLanguage(2);
    EXPECT_EQ(Caption("FichierMenu"), QStringLiteral("Ablage"));
    EXPECT_EQ(Caption("AideHelp"), QStringLiteral("Hilfe Tapelounet..."));
    EXPECT_EQ(CancelText, QStringLiteral("Abbrechen"));
}

TEST_F(ProgramTest, AnotherMissingItemStopsTheRunWithANilObject)
{
    SetLanguage(0);
    EditMenu()->Remove(EditCut());
    // The code is set directly so that SetLanguageTexts is the only call that runs. With EditCut
    // removed, it throws NilObjectException when it reaches that caption.
    LanguageCode = 1;
    EXPECT_THROW(SetLanguageTexts(), NilObjectException);
    // What was set before the missing item stays.
    EXPECT_EQ(Caption("FichierMenu"), QStringLiteral("&Fichier"));
}

TEST_F(ProgramTest, EveryRunRebuildsTheGameTables)
{
    // Code 9 is unknown yet still rebuilds PhraseDone: the flag set on element 0 is false again
    // after the next run.
    for (qint32 code : {1, 9}) {
        SetLanguage(code);
        ASSERT_FALSE(PhraseDone.isEmpty());
        PhraseDone[0] = true;
        SetLanguage(code);
        EXPECT_FALSE(PhraseDone[0]) << code;
    }
}
