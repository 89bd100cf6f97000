// The update module's words in the three languages.

#include "UpdateTestFixture.h"

#include "update/UpdateDlg.h"
#include "update/WLoadUpdate.h"

#include <QPushButton>

namespace {

// One row of the text table: a label for failure messages, a pointer to the module's global
// string, and the value expected for language code 0, 1 and 2. Because the row holds a pointer,
// reading *global after each SetLanguage sees the current text, not a copy taken when the table
// was built.
struct TextCase {
    const char* name;
    QString* global;
    QString english;
    QString french;
    QString german;
};

// Decodes the literal as UTF-8 so accented characters such as é or ü compare exactly as written in
// the table.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Line break joined between the parts of the multi-line messages, so each expected string has its
// "\n" exactly where the module's text has one.
const QString N = QStringLiteral("\n");

// Built anew on each call; the order of rows matters only where two lists built from it are
// compared, as in AnotherLanguageCodeChangesNothing.
std::vector<TextCase> Texts()
{
    return {
        {"SparkleInitFailedText", &SparkleInitFailedText, S("Failed to initialize Sparkle"),
         S("Echec à l'initialisation de Sparkle"), S("Fehler bei der Initialisierung von Sparkle")},
        {"NotConnectedText", &NotConnectedText,
         S("You are not connected to a network.") + N + S("You cannot check for update..."),
         S("Vous n'êtes pas connectés à un réseau.") + N + S("Vous ne pouvez vérifier les mises à jour..."),
         S("Sie sind nicht mit einem Netzwerk verbunden sind.") + N + S("Sie können nicht nach Updates suchen...")},
        {"SearchingUpdatesText", &SearchingUpdatesText, S("Please wait, searching for updates on the web..."),
         S("Patientez SVP, recherche des mises à jour sur le web..."),
         S("Bitte warten, Suche nach Updates im Internet...")},
        {"ResearchAtText", &ResearchAtText, S("Research at:"), S("La recherche à l'adresse:"), S("Die Forschung an:")},
        {"UnsuccessfulContinueText", &UnsuccessfulContinueText, S("is unsuccessful. Do you want to continue ?"),
         S("est infructueuse. Voulez-vous continuer ?"), S("fehlgeschlagen ist. Wollen Sie fortfahren ?")},
        {"DescriptionFileText", &DescriptionFileText, S("The description file:"), S("Le fichier de description:"),
         S("Die Beschreibungsdatei:")},
        {"WasNotFoundText", &WasNotFoundText, S(" was not found."), S(" n'a pas été trouvé."),
         S(" wurde nicht gefunden.")},
        {"VersionNumbersText", &VersionNumbersText, S("Warging ! The version numbers"),
         S("Attention ! Les numéros de version"), S("Achtung! Die Versionsnummern")},
        {"OrText", &OrText, S(" or "), S(" ou "), S(" oder ")},
        {"NotWellFormattedText", &NotWellFormattedText, S(" are not well formatted"),
         S(" ne sont pas correctement formatés"), S(" nicht korrekt formatiert")},
        {"DownloadFailedText", &DownloadFailedText, S("Warning ! Download is not successfull"),
         S("Attention ! Le téléchargement n'est pas réussi"), S("Achtung! Der Download ist nicht erfolgreich")},
        {"DownloadSucceededText", &DownloadSucceededText, S("Download is successfull"),
         S("Le téléchargement est réussi"), S("Der Download ist erfolgreich")},
        {"UnzipInstructionsText", &UnzipInstructionsText,
         S("Unzip @ ") + N + S("and follow the intructions in file Installation"),
         S("Décompressez le fichier @") + N + S(" et suivez les intructions du fichier Installation"),
         S("Unzip @") + N + S("Und folgen Sie den Anweisungen in Datei Installation")},
        {"WebKitNoticeText", &WebKitNoticeText,
         S("This program update ask for libwebkitgtk version 1.") + N
             + S("Ubuntu 12 only includes WebKit v3 and does not provide any backward compatible versions. On "
                 "Ubuntu 12, you need to install WebKit version 1:")
             + N + S("     sudo apt-get install libwebkitgtk-1.0.0"),
         S("Le programme de mise à jour demande libwebkitgtk version 1.") + N
             + S("Les versions >= 12 d'Ubuntu ne disposent plus de cette librairie. Sur Ubuntu 12, vous devez "
                 "installer WebKit version 1.")
             + N + S("     Tapez dans terminal:") + N + N + S("     sudo apt-get install libwebkitgtk-1.0.0"),
         S("Dieses Programm Update für libwebkitgtk Version 1 zu fragen.") + N
             + S("Ubuntu 12 enthält nur WebKit v3 und stellt keine abwärtskompatibel Versionen. Auf Ubuntu 12, "
                 "müssen Sie WebKit-Version 1 zu installieren:")
             + N + S("     sudo apt-get install libwebkitgtk-1.0.0")},
        {"CheckUnderWayText", &CheckUnderWayText, S("A check for updates is already under way. Its answer will follow."),
         S("Une vérification des mises à jour est déjà en cours. Sa réponse va suivre."),
         S("Eine Suche nach Updates läuft bereits. Ihre Antwort folgt.")},
        {"YourApplicationText", &YourApplicationText, S("Your application "), S("Votre application "),
         S("Ihre Anwendung ")},
        {"IsUpToDateText", &IsUpToDateText, S(" is uptodate."), S(" est à jour."), S(" aktuell ist.")},
        {"NewerVersionText", &NewerVersionText, S("There is a newer version ("),
         S("Il existe une version plus récente ("), S("Es gibt eine neuere Version (")},
        {"OfText", &OfText, S(") of "), S(") de "), S(") von")},
        {"ObtainUpdateText", &ObtainUpdateText, S(" Do you wish to obtain the update ?"),
         S(" Voulez-vous obtenir la mise à jour ?"), S(" Möchten Sie das Update zu erhalten?")},
        {"CompressionFailedText", &CompressionFailedText, S("The compression of the application has failed."),
         S("Échec de la compression de l'application."), S("Fehler bei der Komprimierung der Anwendung.")},
        {"NotFoundText", &NotFoundText, S("Not Found."), S("est introuvable"), S("nicht gefunden")},
        {"WebLinkBlockedText", &WebLinkBlockedText,
         S("If the web link you seem blocked, during the audit of updates, click the menu Tapelounet"),
         S("Si la liaison web vous parait bloquée, durant la vérification des mises à jour, cliquez sur le menu "
           "Tapelounet"),
         S("Wenn die Web-Link scheinen stecken, bei der Überprüfung von Updates, klicken Sie auf das Menü "
           "Tapelounet")},
        {"FileDownloadedText", &FileDownloadedText,
         S("The file @ has been downloaded to your desktop. It will be launched a first time by #.") + N
             + S("Use this first launch to uninstall previous versions. Run a second time this file to install the "
                 "new version"),
         S("Le fichier @ a été téléchargé sur votre bureau. Il va être lancé une première fois par #.") + N
             + S("Utilisez ce premier lancement pour désinstaller la version précedente. Lancer une deuxième fois "
                 "ce fichier pour installer la nouvelle version."),
         S("Die Datei hat @ auf Ihren Desktop heruntergeladen. Es wird ein erstes Mal von #Y. gestartet werden") + N
             + S("Mit diesem ersten Start zu früheren Versionen zu deinstallieren. Führen Sie ein zweites Mal diese "
                 "Datei, um die neue Version installieren")},
    };
}

// A caption or title of a window, read back.
struct CaptionCase {
    const char* name;
    // Called after each language switch, so it reports the caption the live window, button or menu
    // item holds at that moment.
    std::function<QString()> read;
    const char* english;
    const char* french;
    const char* german;
};

// The check box lambda captures the pointer to the fixture's checkBox, so it returns whatever the
// hook stored last, not the value present when the list was made.
std::vector<CaptionCase> Captions(const QString* checkBox)
{
    return {
        {"WLoadUpdate title", [] { return WLoadUpdateInstance()->windowTitle(); }, "Downloading", "Téléchargement",
         "Herunterladen"},
        {"WLoadUpdate.PBGo", [] { return WLoadUpdateInstance()->PBGo()->text(); }, "Download the update",
         "Télécharger la mise à jour", "Laden Sie das Update"},
        {"WLoadUpdate.PBUpdate", [] { return WLoadUpdateInstance()->PBUpdate()->text(); }, "Do update",
         "Faire la mise à jour", "Zur Aktualisierung"},
        {"UpdateDlg title", [] { return UpdateDlgInstance()->windowTitle(); }, "Checking update",
         "Vérification des mises à jour", "Update-Prüfung aus"},
        {"UpdateDlg.PBOk", [] { return UpdateDlgInstance()->PBOk()->text(); }, "Ok", "Ok", "Ok"},
        {"UpdateDlg.PBYes", [] { return UpdateDlgInstance()->PBYes()->text(); }, "Yes", "Oui", "Ja"},
        {"UpdateDlg.PBNo", [] { return UpdateDlgInstance()->PBNo()->text(); }, "No", "Non", "Nein"},
        {"UpdateDlg.PBAbort", [] { return UpdateDlgInstance()->PBAbort()->text(); }, "Abort", "Abandonner",
         "Aufgeben"},
        {"WEventLog title", [] { return WEventLogInstance()->windowTitle(); }, "Events Log",
         "Registre des événements", "Bericht der Ereignisse"},
        {"PrefsDlg.CBUpdAtStart", [checkBox] { return *checkBox; }, "Check for updates at start",
         "Vérifier les mises à jour au démarrage", "Nach Updates beim Start"},
        {"MenuCheckUpdate", [] { return MenuCheckUpdate()->Text(); }, "Check for update", "Vérifier les mises à jour",
         "Nach Updates suchen"},
    };
}

} // namespace

// Fixture that captures the preferences check box caption: the module hands that caption to
// UpdAtStartCaptionHook rather than to a widget the test can read, so SetUp points the hook at
// checkBox after the base setup. TearDown empties the hook before the base teardown so no stored
// lambda keeps this fixture's pointer once the test is over.
class UpdateTexts : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        UpdAtStartCaptionHook() = [this](const QString& caption) { checkBox = caption; };
    }
    void TearDown() override
    {
        UpdAtStartCaptionHook() = {};
        UpdateTest::TearDown();
    }
    QString checkBox; // the preferences dialog's check box, as the hook sets it
};

TEST_F(UpdateTexts, EveryTextTitleAndCaptionInEachLanguage)
{
    // Starting in German, then going to English, French and English again, checks that every
    // switch overwrites each text; a value left over from an earlier language would fail on a
    // later pass.
    for (qint32 code : {2, 0, 1, 0}) {
        SetLanguage(code);
        for (const TextCase& t : Texts()) {
            // Code 0 selects English and 1 French; any other code selects German, and only 2
            // reaches this line besides 0 and 1.
            const QString& expected = code == 0 ? t.english : code == 1 ? t.french : t.german;
            EXPECT_EQ(*t.global, expected) << t.name << " in language " << code;
        }
        for (const CaptionCase& c : Captions(&checkBox)) {
            const char* expected = code == 0 ? c.english : code == 1 ? c.french : c.german;
            EXPECT_EQ(c.read(), QString::fromUtf8(expected)) << c.name << " in language " << code;
        }
    }
    // After all the switches none of the three windows is visible: setting texts renames them
    // without showing them.
    EXPECT_FALSE(WLoadUpdateInstance()->isVisible());
    EXPECT_FALSE(UpdateDlgInstance()->isVisible());
    EXPECT_FALSE(WEventLogInstance()->isVisible());
}

// Codes 3 and -1 are not known languages: every global text, the menu caption, the dialog title
// and the check box caption keep the French values set by code 1.
TEST_F(UpdateTexts, AnotherLanguageCodeChangesNothing)
{
    SetLanguage(1);
    // Copies the values into a list before switching, since the rows point at the globals and
    // would otherwise follow every change.
    const QStringList before = [] {
        QStringList all;
        for (const TextCase& t : Texts())
            all.append(*t.global);
        return all;
    }();
    const QString checkBoxBefore = checkBox;
    for (qint32 code : {3, -1}) {
        SetLanguage(code);
        QStringList after;
        for (const TextCase& t : Texts())
            after.append(*t.global);
        EXPECT_EQ(after, before) << code;
        EXPECT_EQ(MenuCheckUpdate()->Text(), QStringLiteral("Vérifier les mises à jour"));
        EXPECT_EQ(UpdateDlgInstance()->windowTitle(), QStringLiteral("Vérification des mises à jour"));
        EXPECT_EQ(checkBox, checkBoxBefore);
    }
}

// After the menu bar is reset and a new App installed, the command keeps its design caption "Check
// Update" when SetUpdateTexts runs with code 4; code 2 then gives it the German caption.
TEST_F(UpdateTexts, TheMenuItemKeepsItsDesignCaptionUntilAKnownLanguage)
{
    ResetMainMenuBarForTests();
    InstallAppObject(std::make_unique<App>());
    LanguageCode = 4;
    SetUpdateTexts();
    EXPECT_EQ(MenuCheckUpdate()->Text(), QStringLiteral("Check Update"));
    LanguageCode = 2;
    SetUpdateTexts();
    EXPECT_EQ(MenuCheckUpdate()->Text(), QStringLiteral("Nach Updates suchen"));
}

// GoDownloadText takes UpdateFileName only when texts are set. With an empty name the English text
// reads "download." and has two spaces in "execute  exit"; changing UpdateFileName alone leaves it
// unchanged, and the next SetLanguage(0) puts "Setup.dmg" in both places.
TEST_F(UpdateTexts, TheDownloadNoticeTakesTheFileNameOfItsRun)
{
    SetLanguage(0);
    EXPECT_EQ(GoDownloadText, QStringLiteral("TapelounetGo download.\nBefore execute  exit Tapelounet. "));
    UpdateFileName = QStringLiteral("Setup.dmg");
    EXPECT_EQ(GoDownloadText, QStringLiteral("TapelounetGo download.\nBefore execute  exit Tapelounet. "));
    SetLanguage(0);
    EXPECT_EQ(GoDownloadText,
              QStringLiteral("TapelounetGo downloadSetup.dmg.\nBefore execute Setup.dmg exit Tapelounet. "));
    SetLanguage(1);
    EXPECT_EQ(GoDownloadText,
              QStringLiteral("TapelounetVa télécharger Setup.dmg.\nAvant d'éxécuter Setup.dmg quittez Tapelounet."));
    SetLanguage(2);
    EXPECT_EQ(GoDownloadText, QStringLiteral("Go Tapelounetzum Download Setup.dmg.\nVor der Durchführung von "
                                             "Setup.dmg verlassen Tapelounet."));
}

// With the command removed from AideMenu, switching to French throws NilObjectException partway
// through: SparkleInitFailedText is already French while YourApplicationText is still English, so
// the texts are set in sequence and the throw falls between those two.
TEST_F(UpdateTexts, AMenuBarWithoutTheCommandIsAFailureAfterTheTextsBeforeIt)
{
    SetLanguage(0);
    MainMenuBarInstance()->FindItem(QStringLiteral("AideMenu"))->Remove(MenuCheckUpdate());
    LanguageCode = 1;
    EXPECT_THROW(SetUpdateTexts(), NilObjectException);
    EXPECT_EQ(SparkleInitFailedText, QStringLiteral("Echec à l'initialisation de Sparkle"));
    EXPECT_EQ(YourApplicationText, QStringLiteral("Your application "));
}
