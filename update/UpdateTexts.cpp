/*
 * Holds the update module's user-visible texts as globals and fills them from one of three fixed
 * tables chosen by LanguageCode, along with the captions of the update windows and of the
 * check-for-updates menu item. SetUpdateTexts picks the table. ApplyTexts converts each entry from
 * UTF-8, joins entries of several lines with EndOfLine, and writes each result to its global or
 * widget in table order. A missing menu item makes the call throw partway through, and the texts
 * set before that point stay.
 */
#include "update/UpdateTexts.h"

#include "platform/Exceptions.h"
#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "shell/Language.h"
#include "shell/MainMenuBar.h"
#include "update/UpdateDlg.h"
#include "update/Updater.h"
#include "update/WEventLog.h"
#include "update/WLoadUpdate.h"

#include <QPushButton>

// These stay as they are until SetUpdateTexts runs with a known language code; the update code
// reads them when it builds its messages and captions.
QString SparkleInitFailedText;
QString NotConnectedText;
QString SearchingUpdatesText;
QString ResearchAtText;
QString UnsuccessfulContinueText;
QString DescriptionFileText;
QString WasNotFoundText;
QString VersionNumbersText;
QString OrText;
QString NotWellFormattedText;
QString DownloadFailedText;
QString DownloadSucceededText;
QString CheckUnderWayText;
QString YourApplicationText;
QString IsUpToDateText;
QString NewerVersionText;
QString OfText;
QString ObtainUpdateText;
QString UnzipInstructionsText;
QString WebKitNoticeText;
QString CompressionFailedText;
QString NotFoundText;
QString GoDownloadText;
QString WebLinkBlockedText;
QString FileDownloadedText;

namespace {

// One language's words, in the order SetUpdateTexts sets them. A text made
// of several lines is given as its lines, joined with EndOfLine.
struct Texts {
    // Each table is initialised by position, so it lists its entries in this field order. A field
    // that is added or moved has to change in all three tables alike.
    const char* unzipInstructions[2];
    const char* loadGo;
    const char* loadUpdate;
    const char* loadTitle;
    const char* webKitNotice[5]; // lines; nullptr ends them
    const char* sparkleInitFailed;
    const char* menuCheckUpdate;
    const char* yourApplication;
    const char* isUpToDate;
    const char* newerVersion;
    const char* of;
    const char* obtainUpdate;
    const char* updAtStart;
    // An array field takes as many lines as ApplyTexts passes to Lines. Slots a table leaves out
    // are value-initialised to null, and the first null ends the text.
    const char* notConnected[2];
    const char* dialogTitle;
    const char* dialogOk;
    const char* dialogYes;
    const char* dialogNo;
    const char* dialogAbort;
    const char* versionNumbers;
    const char* notWellFormatted;
    const char* orText;
    const char* compressionFailed;
    const char* eventLogTitle;
    const char* searchingUpdates;
    const char* descriptionFile;
    const char* notFound;
    // GoDownloadText: first piece, UpdateFileName, ".", EndOfLine, second
    // piece, UpdateFileName, third piece, "Tapelounet", last piece.
    const char* goDownload[4];
    const char* webLinkBlocked;
    const char* researchAt;
    const char* unsuccessfulContinue;
    const char* wasNotFound;
    const char* downloadFailed;
    const char* downloadSucceeded;
    const char* fileDownloaded[2];
    const char* checkUnderWay;
};

// The English table, chosen by LanguageCode 0; the French table below is chosen by 1 and the
// German one by 2.
const Texts kEnglish = {
    {"Unzip @ ", "and follow the intructions in file Installation"},
    "Download the update",
    "Do update",
    "Downloading",
    {"This program update ask for libwebkitgtk version 1.",
     "Ubuntu 12 only includes WebKit v3 and does not provide any backward compatible versions. On Ubuntu 12, "
     "you need to install WebKit version 1:",
     "     sudo apt-get install libwebkitgtk-1.0.0", nullptr, nullptr},
    "Failed to initialize Sparkle",
    "Check for update",
    "Your application ",
    " is uptodate.",
    "There is a newer version (",
    ") of ",
    " Do you wish to obtain the update ?",
    "Check for updates at start",
    {"You are not connected to a network.", "You cannot check for update..."},
    "Checking update",
    "Ok",
    "Yes",
    "No",
    "Abort",
    "Warging ! The version numbers",
    " are not well formatted",
    " or ",
    "The compression of the application has failed.",
    "Events Log",
    "Please wait, searching for updates on the web...",
    "The description file:",
    "Not Found.",
    {"Go download", "Before execute ", " exit ", ". "},
    "If the web link you seem blocked, during the audit of updates, click the menu Tapelounet",
    "Research at:",
    "is unsuccessful. Do you want to continue ?",
    " was not found.",
    "Warning ! Download is not successfull",
    "Download is successfull",
    {"The file @ has been downloaded to your desktop. It will be launched a first time by #.",
     "Use this first launch to uninstall previous versions. Run a second time this file to install the new "
     "version"},
    "A check for updates is already under way. Its answer will follow.",
};

const Texts kFrench = {
    {"Décompressez le fichier @", " et suivez les intructions du fichier Installation"},
    "Télécharger la mise à jour",
    "Faire la mise à jour",
    "Téléchargement",
    {"Le programme de mise à jour demande libwebkitgtk version 1.",
     "Les versions >= 12 d'Ubuntu ne disposent plus de cette librairie. Sur Ubuntu 12, vous devez installer "
     "WebKit version 1.",
     "     Tapez dans terminal:", "", "     sudo apt-get install libwebkitgtk-1.0.0"},
    "Echec à l'initialisation de Sparkle",
    "Vérifier les mises à jour",
    "Votre application ",
    " est à jour.",
    "Il existe une version plus récente (",
    ") de ",
    " Voulez-vous obtenir la mise à jour ?",
    "Vérifier les mises à jour au démarrage",
    {"Vous n'êtes pas connectés à un réseau.", "Vous ne pouvez vérifier les mises à jour..."},
    "Vérification des mises à jour",
    "Ok",
    "Oui",
    "Non",
    "Abandonner",
    "Attention ! Les numéros de version",
    " ne sont pas correctement formatés",
    " ou ",
    "Échec de la compression de l'application.",
    "Registre des événements",
    "Patientez SVP, recherche des mises à jour sur le web...",
    "Le fichier de description:",
    "est introuvable",
    {"Va télécharger ", "Avant d'éxécuter ", " quittez ", "."},
    "Si la liaison web vous parait bloquée, durant la vérification des mises à jour, cliquez sur le menu "
    "Tapelounet",
    "La recherche à l'adresse:",
    "est infructueuse. Voulez-vous continuer ?",
    " n'a pas été trouvé.",
    "Attention ! Le téléchargement n'est pas réussi",
    "Le téléchargement est réussi",
    {"Le fichier @ a été téléchargé sur votre bureau. Il va être lancé une première fois par #.",
     "Utilisez ce premier lancement pour désinstaller la version précedente. Lancer une deuxième fois ce fichier "
     "pour installer la nouvelle version."},
    "Une vérification des mises à jour est déjà en cours. Sa réponse va suivre.",
};

const Texts kGerman = {
    {"Unzip @", "Und folgen Sie den Anweisungen in Datei Installation"},
    "Laden Sie das Update",
    "Zur Aktualisierung",
    "Herunterladen",
    {"Dieses Programm Update für libwebkitgtk Version 1 zu fragen.",
     "Ubuntu 12 enthält nur WebKit v3 und stellt keine abwärtskompatibel Versionen. Auf Ubuntu 12, müssen Sie "
     "WebKit-Version 1 zu installieren:",
     "     sudo apt-get install libwebkitgtk-1.0.0", nullptr, nullptr},
    "Fehler bei der Initialisierung von Sparkle",
    "Nach Updates suchen",
    "Ihre Anwendung ",
    " aktuell ist.",
    "Es gibt eine neuere Version (",
    ") von",
    " Möchten Sie das Update zu erhalten?",
    "Nach Updates beim Start",
    {"Sie sind nicht mit einem Netzwerk verbunden sind.", "Sie können nicht nach Updates suchen..."},
    "Update-Prüfung aus",
    "Ok",
    "Ja",
    "Nein",
    "Aufgeben",
    "Achtung! Die Versionsnummern",
    " nicht korrekt formatiert",
    " oder ",
    "Fehler bei der Komprimierung der Anwendung.",
    "Bericht der Ereignisse",
    "Bitte warten, Suche nach Updates im Internet...",
    "Die Beschreibungsdatei:",
    "nicht gefunden",
    {"zum Download ", "Vor der Durchführung von ", " verlassen ", "."},
    "Wenn die Web-Link scheinen stecken, bei der Überprüfung von Updates, klicken Sie auf das Menü Tapelounet",
    "Die Forschung an:",
    "fehlgeschlagen ist. Wollen Sie fortfahren ?",
    " wurde nicht gefunden.",
    "Achtung! Der Download ist nicht erfolgreich",
    "Der Download ist erfolgreich",
    {"Die Datei hat @ auf Ihren Desktop heruntergeladen. Es wird ein erstes Mal von #Y. gestartet werden",
     "Mit diesem ersten Start zu früheren Versionen zu deinstallieren. Führen Sie ein zweites Mal diese Datei, "
     "um die neue Version installieren"},
    "Eine Suche nach Updates läuft bereits. Ihre Antwort folgt.",
};

// Every table entry is UTF-8 source text; converting it this way keeps the accented letters of the
// French and German entries.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Joins at most count entries and stops at the first null. The English webKitNotice entry has
// three lines and then a null, so it gives three lines with two EndOfLine between them.
QString Lines(const char* const* lines, int count)
{
    QString text;
    for (int i = 0; i < count && lines[i]; ++i)
        text += (i > 0 ? EndOfLine : QString()) + U(lines[i]);
    return text;
}

// GoDownloadText's first piece: the product's name stands before the English
// and French words and inside the German ones.
QString GoDownloadStart(const Texts& t)
{
    // Compares addresses, so only the kGerman table itself takes this branch, never an equal copy.
    if (&t == &kGerman)
        return QStringLiteral("Go Tapelounet") + U(t.goDownload[0]);
    return QStringLiteral("Tapelounet") + U(t.goDownload[0]);
}

void ApplyTexts(const Texts& t)
{
    UnzipInstructionsText = Lines(t.unzipInstructions, 2);

    // The load window's two buttons and its title are relabelled here on each call, together with
    // the texts.
    WLoadUpdate* load = WLoadUpdateInstance();
    load->PBGo()->setText(U(t.loadGo));
    load->PBUpdate()->setText(U(t.loadUpdate));
    load->setWindowTitle(U(t.loadTitle));

    // Five slots are passed for this notice: the French table fills all five, while the others
    // stop at their first null.
    WebKitNoticeText = Lines(t.webKitNotice, 5);
    SparkleInitFailedText = U(t.sparkleInitFailed);

    // A missing menu item throws NilObjectException after the assignments above and before those
    // below; nothing already set is undone.
    MenuItem* menuItem = MenuCheckUpdate();
    if (!menuItem)
        throw NilObjectException(QStringLiteral("The menu bar has no item MenuCheckUpdate"));
    menuItem->SetText(U(t.menuCheckUpdate));

    YourApplicationText = U(t.yourApplication);
    IsUpToDateText = U(t.isUpToDate);
    NewerVersionText = U(t.newerVersion);
    OfText = U(t.of);
    ObtainUpdateText = U(t.obtainUpdate);

    // The hook holds no function until one is assigned to it; the caption is passed only when a
    // function is set.
    if (UpdAtStartCaptionHook())
        UpdAtStartCaptionHook()(U(t.updAtStart));

    NotConnectedText = Lines(t.notConnected, 2);

    // UpdateDlgInstance makes the dialog, hidden, when it does not exist, so setting the texts can
    // also create it.
    UpdateDlg* dialog = UpdateDlgInstance();
    dialog->setWindowTitle(U(t.dialogTitle));
    dialog->PBOk()->setText(U(t.dialogOk));
    dialog->PBYes()->setText(U(t.dialogYes));
    dialog->PBNo()->setText(U(t.dialogNo));
    dialog->PBAbort()->setText(U(t.dialogAbort));

    VersionNumbersText = U(t.versionNumbers);
    NotWellFormattedText = U(t.notWellFormatted);
    OrText = U(t.orText);
    CompressionFailedText = U(t.compressionFailed);

    WEventLogInstance()->setWindowTitle(U(t.eventLogTitle));

    SearchingUpdatesText = U(t.searchingUpdates);
    DescriptionFileText = U(t.descriptionFile);
    NotFoundText = U(t.notFound);

    // UpdateFileName is read as it stands at this moment. A later change to it shows up in
    // GoDownloadText only after SetUpdateTexts runs again.
    GoDownloadText = GoDownloadStart(t) + UpdateFileName + QStringLiteral(".") + EndOfLine + U(t.goDownload[1])
        + UpdateFileName + U(t.goDownload[2]) + QStringLiteral("Tapelounet") + U(t.goDownload[3]);

    WebLinkBlockedText = U(t.webLinkBlocked);
    ResearchAtText = U(t.researchAt);
    UnsuccessfulContinueText = U(t.unsuccessfulContinue);
    WasNotFoundText = U(t.wasNotFound);
    DownloadFailedText = U(t.downloadFailed);
    DownloadSucceededText = U(t.downloadSucceeded);

    FileDownloadedText = Lines(t.fileDownloaded, 2);
    CheckUnderWayText = U(t.checkUnderWay);
}

} // namespace

// A function-local static is made on the first call, so it exists whatever the order in which the
// files' globals start up. The returned reference is how a caller assigns the hook.
std::function<void(const QString&)>& UpdAtStartCaptionHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void SetUpdateTexts()
{
    // A call can be repeated, and each one rewrites every text and caption from its table.
    switch (LanguageCode) {
    case 0: ApplyTexts(kEnglish); break;
    case 1: ApplyTexts(kFrench); break;
    case 2: ApplyTexts(kGerman); break;
    default: break; // another code changes nothing
    }
}
