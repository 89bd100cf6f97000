/*
 * Holds every interface text as a global string and fills them for the language in LanguageCode
 * from one of three fixed tables. SetInterfaceTexts copies the chosen table through ApplyTexts,
 * which also renames the main menu bar's items and builds the About box's description, then
 * switches Qt's own translations to match. SetLanguageTexts wraps it and lets the windows, the
 * recent-files texts and the game tables take the new language, in that order. The menu bar must
 * already hold its required items, since a missing one raises.
 */
#include "shell/LanguageTexts.h"

#include "content/GameData.h"
#include "platform/Exceptions.h"
#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "platform/QtTranslations.h"
#include "shell/Language.h"
#include "shell/MainMenuBar.h"
#include "shell/RecentFiles.h"

// Set on every SetInterfaceTexts call, whatever the language code.
QString MailToAddress;
QString LegalNoticeText;
// Given fixed values at the end of each SetInterfaceTexts call, the same for every language.
qint32 MsgBoxYes = 0;
qint32 ControlHeight = 0;

// These keep their previous values, empty before the first call, when LanguageCode is outside 0 to
// 2, since then no table is applied.
QString AboutText;
QString VersionText;
QString LocalIPAdressText;
QString ForUpdatesVisitText;
QString EmailToText;
QString AboutDescriptionText;
QString ProductsPageAddress;

QString PreferencesText;
QString ScreenCalibrationText;
QString RedStrokeLengthText;
QString InMmText;
QString InInchesText;
QString MmText;
QString InchesText;
QString LangageChoiceText;
QString PaperOrientationText;
QString PortraitText;
QString LandscapeText;
QString AutomaticText;
QString EnglishText;
QString FrenchText;
QString GermanText;
QString OkText;
QString CancelText;

QString WarningText;
QString FatalErrorText;
QString ReadErrorText;
QString HelpNotAvailableText;
QString DestinationNotExistText;
QString FileNotFoundText;
QString AccessDeniedText;
QString OutOfMemoryText;
QString FileInUseText;
QString InvalidNameText;
QString ReadWriteErrorText;
QString UnknownIOErrorText;
QString ResourcesMissingText;
QString DamagedResourcesText;
QString MoreDamagedFilesText;
QString InFolderText;

// Contact constants shared with the windows; MailToAddress takes the mail link, and the products
// page address starts from the site address.
const QString kSiteAddress = QStringLiteral("https://www.brindaloue.example");
const QString kContactMailLink = QStringLiteral("mailto:contact@brindaloue.example");
const QString kContactName = QStringLiteral("Brindaloue");

namespace {
// Copied into LegalNoticeText on every call, in one form for all languages.
const QString kLegalNotice = QStringLiteral("© 2014-2016 Brindaloue. Tous droits réservés.");

// One language's texts, in the order of the tables they come from.
struct Texts {
    // Menu captions.
    const char* fichierMenu;
    const char* menuOpen;
    const char* filePrtOptions;
    const char* editMenu;
    const char* editUndo;
    const char* editCut;
    const char* editCopy;
    const char* editPaste;
    const char* editEffacer;
    const char* editSelectAll;
    const char* aideMenu;
    const char* menuTools;
    const char* menuShowHideTools;
    const char* aidePreferences;
    const char* aideHelp;
    // About box.
    const char* about;
    const char* version;
    const char* localIPAdress;
    const char* forUpdatesVisit;
    const char* emailTo;
    const char* productsPage;
    // English uses 5 and 11, French 5 and 12, German 3 and 9.
    int descriptionIndent;     // blanks before lines 1 to 3
    int creationIndent;        // blanks before line 4
    bool blankLineBeforeDate;  // an empty line between lines 2 and 3
    const char* description[4];
    // Preferences dialog.
    const char* preferences;
    const char* screenCalibration;
    const char* redStrokeLength;
    const char* inMm;
    const char* inInches;
    const char* mm;
    const char* inches;
    const char* langageChoice;
    const char* paperOrientation;
    const char* portrait;
    const char* landscape;
    const char* automatic;
    const char* english;
    const char* french;
    const char* german;
    const char* ok;
    const char* cancel;
    // Messages.
    const char* warning;
    const char* fatalError;
    const char* readError;
    const char* helpNotAvailable;
    const char* destinationNotExist;
    const char* fileNotFound;
    const char* accessDenied;
    const char* outOfMemory;
    const char* fileInUse;
    const char* invalidName;
    const char* readWriteError;
    const char* unknownIOError;
    const char* resourcesMissing;
    const char* damagedResources;
    const char* moreDamagedFiles;
    const char* inFolder;
};

// The tables are filled by position, so each entry must follow the field order of Texts: an entry
// dropped or swapped shifts every later text into the wrong field.
const Texts kEnglish = {
    "File", "Open", "Printer options...", "Edit", "Undo", "Cut", "Copy", "Paste", "Clear", "Select All",
    "Help", "Tools", "Show tools", "Preferences...", "Tapelounet help...",
    "About ", "Version ", "Local IP adress", "For updates, visit the site:",
    "Suggestions and comments, write to:", "ProductsEnglish.html",
    5, 11, false,
    {"Tapelounet is a game to teach kids to write by typing on the keyboard of a computer words and sentences.",
     "Type F1 for access to the help file.",
     "Modification date: March 8, 2016",
     "Creation date: April 8, 2014"},
    "Preferences", "Screen calibration", "Set the red stroke length", "(in mm)", "(in inches)", "mm", "inches",
    "Langage choice", "Paper orientation", "Portrait", "Landscape",
    "Automatic", "English", "French", "German", "Ok", "Cancel",
    "Warning", "You are the victim of a near fatal mistake...", "Read error.",
    "Help is not available for this program.",
    "Destination does not exist.", "File not found.", "Access denied.", "Out of memory.", "File in use.",
    "Invalid name or file already exist.", "Error Read/Write. file: ", "Unknown error I/O ",
    "The pictures and sounds of Tapelounet cannot be found. They were looked for in:",
    "Tapelounet goes on without these files, which are missing or damaged:",
    "... and %1 more (see the details).", "In the folder:",
};

const Texts kFrench = {
    "&Fichier", "Ouvrir", "Mise en page...", "Édition", "Annuler", "Couper", "Copier", "Coller", "Effacer",
    "Tout Sélectionner",
    "Aide", "Outils", "Montrer les outils", "Préférences...", "Aide de Tapelounet...",
    "À propos de ", "Version ", "Adresse IP locale", "Pour les mises à jour visiter le site:",
    "Suggestions et remarques, écrivez à:", "ProductsFrench.html",
    5, 12, false,
    {"Tapelounet est un jeu pour apprendre aux enfants à écrire en tapant sur le clavier d'un ordinateur des mots et des phrases.",
     "Tapez F1 fpour accéder au fichier d'aide.",
     "Date de modification: 8 mars 2016",
     "Date de création: 8 avril 2014"},
    "Préférences", "Étalonnage de l'écran", "Donnez la longueur du trait rouge", "(en mm)", "(en pouces)", "mm",
    "pouces", "Choix du langage", "Orientation du papier", "Portrait", "Paysage",
    "Automatique", "Anglais", "Français", "Allemand", "Ok", "Annuler",
    "Attention", "Vous êtes victime d'une erreur presque fatale...", "Erreur de lecture.",
    "L'aide n'est pas disponible pour ce programme.",
    "La destination n'existe pas.", "Fichier introuvable.", "Accès non autorisé.", "Mémoire insuffisante.",
    "Fichier en cours d'utilisation.", "Nom incorrect ou le fichier existe déjà.",
    "Erreur Lecture/Ecriture. Fichier: ", "Erreur inconnue E/S ",
    "Les images et les sons de Tapelounet sont introuvables. Ils ont été cherchés dans :",
    "Tapelounet continue sans ces fichiers, absents ou abîmés :",
    "... et %1 autres (voir les détails).", "Dans le dossier :",
};

const Texts kGerman = {
    "Ablage", "Öffnen", "Papierformat ...", "Bearbeiten", "Widerrufen", "Ausschneiden", "Kopieren", "Einsetzen",
    "Löschen", "Alles auswählen",
    "Hilfe", "Werkzeuge", "Werkzeugepalette einblenden", "Einstellungen ...", "Hilfe Tapelounet...",
    "Über ", "Version", "lokale IP-Adresse", "Für die Aktualisierung besuchen der Website:",
    "Anregungen und Anmerkungen schreiben Sie bitte an:", "ProductsGerman.html",
    3, 9, true,
    {"Tapelounet st ein Spiel, um Kinder zu lehren, indem Sie auf der Tastatur eines Computers Wörter und Sätze schreiben.",
     "Geben Sie F1 für Zugriff in der Hilfe.",
     "Datum der Änderung: 8. März 2016",
     "Erstellungsdatum: 8. April 2014"},
    "Einstellungen", "Kalibrierung des Bildschirms", "Geben Sie die Länge der roten Linie", "(in mm)",
    "(in inches)", "mm", "inch", "Auswahl der Sprache", "Ausrichtung des Papiers", "Portrait", "Landschaft",
    "Automatik", "Englisch", "Französisch", "Deutsch", "Ok", "Abbrechen",
    "Warnung", "Sie sind das Opfer einer beinahe tödlichen Fehler...", "Fehler beim Lesen.",
    "Hilfe ist nicht für dieses Programm zur Verfügung.",
    "Das Ziel ist nicht vorhanden.", "Datei nicht gefunden.", "Zugriff verweigert.", "Nicht genügend Speicher.",
    "Datei wird verwendet.", "Ungültiger Name oder die Datei bereits vorhanden.",
    "Fehler Lesen/Schreiben. Datei: ", "Unbekannter Fehler I / O",
    "Die Bilder und Töne von Tapelounet wurden nicht gefunden. Gesucht wurde in:",
    "Tapelounet läuft ohne diese Dateien weiter, die fehlen oder beschädigt sind:",
    "... und %1 weitere (siehe Details).", "Im Ordner:",
};

// The tables hold UTF-8 literals, so accented letters such as those in the French and German rows
// need this conversion to come out right.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// An item that must be in the bar: its absence is the platform's failure for
// a missing object.
MenuItem& Required(MenuItem* item, const char* name)
{
    // Raises NilObjectException naming the item, so a bar built without it fails loudly instead of
    // keeping stale captions.
    if (!item)
        throw NilObjectException(QStringLiteral("The menu bar has no item %1").arg(QString::fromUtf8(name)));
    return *item;
}

// Menu captions are set first, then the globals in table order; a required item that raises stops
// the copy there, leaving later globals from the previous language.
void ApplyTexts(const Texts& t)
{
    Required(FichierMenu(), "FichierMenu").SetText(U(t.fichierMenu));
    Required(MenuOpen(), "MenuOpen").SetText(U(t.menuOpen));
    // The printer-options item may be absent from the bar, and is then simply skipped.
    if (MenuItem* item = FilePrtOptions())
        item->SetText(U(t.filePrtOptions));
    Required(EditMenu(), "EditMenu").SetText(U(t.editMenu));
    Required(EditUndo(), "EditUndo").SetText(U(t.editUndo));
    Required(EditCut(), "EditCut").SetText(U(t.editCut));
    Required(EditCopy(), "EditCopy").SetText(U(t.editCopy));
    Required(EditPaste(), "EditPaste").SetText(U(t.editPaste));
    Required(EditEffacer(), "EditEffacer").SetText(U(t.editEffacer));
    Required(EditSelectAll(), "EditSelectAll").SetText(U(t.editSelectAll));
    Required(AideMenu(), "AideMenu").SetText(U(t.aideMenu));
    Required(MenuTools(), "MenuTools").SetText(U(t.menuTools));
    Required(MenuShowHideTools(), "MenuShowHideTools").SetText(U(t.menuShowHideTools));
    AboutText = U(t.about);
    // The About item shows AboutText, which ends with a blank, followed by the program name and an
    // ellipsis.
    Required(AideApropos(), "AideApropos").SetText(AboutText + QStringLiteral("Tapelounet") + QStringLiteral("..."));
    Required(AidePreferences(), "AidePreferences").SetText(U(t.aidePreferences));
    Required(AideHelp(), "AideHelp").SetText(U(t.aideHelp));

    VersionText = U(t.version);
    LocalIPAdressText = U(t.localIPAdress);
    ForUpdatesVisitText = U(t.forUpdatesVisit);
    EmailToText = U(t.emailTo);
    // The products page address joins the site address, "/Contents/" and the language's own page
    // file name.
    ProductsPageAddress = kSiteAddress + QStringLiteral("/Contents/") + U(t.productsPage);
    const QString indent(t.descriptionIndent, QLatin1Char(' '));
    QString description = indent + U(t.description[0]) + EndOfLine + indent + U(t.description[1]) + EndOfLine;
    if (t.blankLineBeforeDate)
        description += EndOfLine;
    description += indent + U(t.description[2]) + EndOfLine + QString(t.creationIndent, QLatin1Char(' '))
        + U(t.description[3]);
    AboutDescriptionText = description;

    PreferencesText = U(t.preferences);
    ScreenCalibrationText = U(t.screenCalibration);
    RedStrokeLengthText = U(t.redStrokeLength);
    InMmText = U(t.inMm);
    InInchesText = U(t.inInches);
    MmText = U(t.mm);
    InchesText = U(t.inches);
    LangageChoiceText = U(t.langageChoice);
    PaperOrientationText = U(t.paperOrientation);
    PortraitText = U(t.portrait);
    LandscapeText = U(t.landscape);
    AutomaticText = U(t.automatic);
    EnglishText = U(t.english);
    FrenchText = U(t.french);
    GermanText = U(t.german);
    OkText = U(t.ok);
    CancelText = U(t.cancel);

    WarningText = U(t.warning);
    FatalErrorText = U(t.fatalError);
    ReadErrorText = U(t.readError);
    HelpNotAvailableText = U(t.helpNotAvailable);
    DestinationNotExistText = U(t.destinationNotExist);
    FileNotFoundText = U(t.fileNotFound);
    AccessDeniedText = U(t.accessDenied);
    OutOfMemoryText = U(t.outOfMemory);
    FileInUseText = U(t.fileInUse);
    InvalidNameText = U(t.invalidName);
    ReadWriteErrorText = U(t.readWriteError);
    UnknownIOErrorText = U(t.unknownIOError);
    ResourcesMissingText = U(t.resourcesMissing);
    DamagedResourcesText = U(t.damagedResources);
    MoreDamagedFilesText = U(t.moreDamagedFiles);
    InFolderText = U(t.inFolder);
}
} // namespace

std::function<void()>& LanguageTextsWindowsHook()
{
    static std::function<void()> hook;
    return hook;
}

void SetInterfaceTexts()
{
    MailToAddress = kContactMailLink;
    LegalNoticeText = kLegalNotice;

    // A code outside 0 to 2 applies no table, so menu captions and texts stay as they were.
    switch (LanguageCode) {
    case 0: ApplyTexts(kEnglish); break;
    case 1: ApplyTexts(kFrench); break;
    case 2: ApplyTexts(kGerman); break;
    default: break;
    }
    // Qt's own words follow: the buttons of every message box, the standard
    // dialogs, the text fields' context menus.
    static const char* const kQtLanguages[] = {"en", "fr", "de"};
    // The same range check keeps the index inside the three-entry array.
    if (LanguageCode >= 0 && LanguageCode <= 2)
        UseQtTranslation(QString::fromLatin1(kQtLanguages[LanguageCode]));

    MsgBoxYes = 6;
    ControlHeight = 20;
}

void SetLanguageTexts()
{
    // The globals are set before the hook runs, so the windows read the new language.
    SetInterfaceTexts();
    // The windows above the shell take the new texts: the About box's
    // contact labels, the preferences dialog's buttons, the update texts.
    if (LanguageTextsWindowsHook())
        LanguageTextsWindowsHook()();
    // Recent-file texts and the game tables are rebuilt last, after the windows.
    SetRecentTexts();
    BuildGameTables();
}
