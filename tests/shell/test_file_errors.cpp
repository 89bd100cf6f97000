// File-error messages: which file failed and why, in the interface language.

#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/MsgBox.h"
#include "platform/TextStreams.h"
#include "shell/App.h"
#include "shell/LanguageTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The nine interface texts that a file-error message draws on, under the language name that labels
// the trace when a check fails.
struct ErrorTexts {
    const char* language;
    QString warning, destination, notFound, denied, memory, inUse, invalidName, readWrite, unknown;
};

const ErrorTexts kEnglish{"English", "Warning", "Destination does not exist.", "File not found.",
                          "Access denied.", "Out of memory.", "File in use.",
                          "Invalid name or file already exist.", "Error Read/Write. file: ",
                          "Unknown error I/O "};
const ErrorTexts kFrench{"French", "Attention", "La destination n'existe pas.", "Fichier introuvable.",
                         "Accès non autorisé.", "Mémoire insuffisante.", "Fichier en cours d'utilisation.",
                         "Nom incorrect ou le fichier existe déjà.", "Erreur Lecture/Ecriture. Fichier: ",
                         "Erreur inconnue E/S "};
// The German unknown-error text has no trailing blank, so its messages carry a single space before
// the bracketed code.
const ErrorTexts kGerman{"German", "Warnung", "Das Ziel ist nicht vorhanden.", "Datei nicht gefunden.",
                         "Zugriff verweigert.", "Nicht genügend Speicher.", "Datei wird verwendet.",
                         "Ungültiger Name oder die Datei bereits vorhanden.", "Fehler Lesen/Schreiben. Datei: ",
                         "Unbekannter Fehler I / O"};

// Writes a whole set into the shell's global texts. Messages read these globals when they are
// built, so a set holds for every later call until the next one is written.
void SetErrorTexts(const ErrorTexts& t)
{
    WarningText = t.warning;
    DestinationNotExistText = t.destination;
    FileNotFoundText = t.notFound;
    AccessDeniedText = t.denied;
    OutOfMemoryText = t.memory;
    FileInUseText = t.inUse;
    InvalidNameText = t.invalidName;
    ReadWriteErrorText = t.readWrite;
    UnknownIOErrorText = t.unknown;
}

TEST(FileErrors, EachCodeGivesItsMessageInTheLanguageInForce)
{
    App app;
    RecordingMessageBoxPresenter boxes;
    // Only the last path component, accented letters included, appears in the expected messages;
    // the folder part does not.
    const FolderItem file("/some/folder/Mes préférences.txt");
    const QString name = "Mes préférences.txt";

    // Languages one after the other: each message takes the texts as they
    // stand when it is built.
    for (const ErrorTexts* t : {&kEnglish, &kFrench, &kGerman, &kEnglish}) {
        // English comes round again last, to show that an earlier language leaves nothing behind
        // once the texts are set again.
        SCOPED_TRACE(t->language);
        SetErrorTexts(*t);
        // Codes 100 to 105 each put their own text under the file name. Any other code, whether
        // below, between or above, gets the read/write text before the name and the unknown text
        // followed by the code in brackets: 27 ends in "(27).".
        const std::pair<qint32, QString> cases[] = {
            {100, name + "\n" + t->destination},
            {101, name + "\n" + t->notFound},
            {102, name + "\n" + t->denied},
            {103, name + "\n" + t->memory},
            {104, name + "\n" + t->inUse},
            {105, name + "\n" + t->invalidName},
            {99, t->readWrite + name + "\n" + t->unknown + " (99)."},
            {106, t->readWrite + name + "\n" + t->unknown + " (106)."},
            {-43, t->readWrite + name + "\n" + t->unknown + " (-43)."},
            {27, t->readWrite + name + "\n" + t->unknown + " (27)."},
        };
        for (const auto& [code, message] : cases) {
            SCOPED_TRACE(code);
            // Cleared for each code so that the size check counts only the boxes from this one
            // call.
            boxes.calls.clear();
            app.TrouveFileErreur(file, code);
            ASSERT_EQ(boxes.calls.size(), 1);
            EXPECT_EQ(boxes.calls[0].text, message);
            EXPECT_EQ(boxes.calls[0].style, 48);
            EXPECT_EQ(boxes.calls[0].title, t->warning + " !");
        }
    }

    // The English texts written out once, as the user reads them.
    SetErrorTexts(kEnglish);
    boxes.calls.clear();
    app.TrouveFileErreur(file, -43);
    app.TrouveFileErreur(file, 104);
    ASSERT_EQ(boxes.calls.size(), 2);
    // Traced: read/write text, name, line break, then "Unknown error I/O " with " (-43)."
    // appended, which gives the double blank.
    EXPECT_EQ(boxes.calls[0].text, "Error Read/Write. file: Mes préférences.txt\nUnknown error I/O  (-43).");
    EXPECT_EQ(boxes.calls[1].text, "Mes préférences.txt\nFile in use.");
    EXPECT_EQ(boxes.calls[1].title, "Warning !");
}

TEST(FileErrors, TheCheckShowsAMessageOnlyForAnUnexpectedCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetErrorTexts(kEnglish);
    // An empty file that exists, a name that is never created, and a folder give the three error
    // codes from real file operations.
    QFile existing(dir.filePath("here.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("a folder"));

    // Items whose last operation left codes 0, 101 and 102.
    const auto fine = GetFolderItem(dir.filePath("here.txt"));
    const auto missing = GetFolderItem(dir.filePath("gone.txt"));
    const FolderItem folder(dir.filePath("a folder"));
    try {
        // Opening a folder as a text file throws. Only the code it leaves on the item matters, and
        // the assertion below pins it at 102.
        folder.OpenAsTextFile();
    } catch (const IOException&) {
    }
    ASSERT_TRUE(fine && missing);
    ASSERT_EQ(fine->LastErrorCode(), 0);
    ASSERT_EQ(missing->LastErrorCode(), 101);
    ASSERT_EQ(folder.LastErrorCode(), 102);

    // item is a reference: the cases borrow the three items above, which outlive the table.
    struct Case {
        const char* name;
        const FolderItem& item;
        std::optional<qint32> expected; // the two-argument form's expected code
        bool result;
        QString message; // empty: none shown
    };
    // The rule the table traces: code 0 passes silently in both forms. The one-argument form
    // passes nothing else. The two-argument form passes its expected code silently and reports any
    // other code with that code's message, as 102 expecting 101 shows "Access denied.".
    const Case cases[] = {
        {"0, one argument", *fine, std::nullopt, true, ""},
        {"0, expecting 101", *fine, 101, true, ""},
        {"0, expecting 102", *fine, 102, true, ""},
        {"101, one argument", *missing, std::nullopt, false, "gone.txt\nFile not found."},
        {"101, expecting 101", *missing, 101, true, ""},
        {"101, expecting 102", *missing, 102, false, "gone.txt\nFile not found."},
        {"102, expecting 101", folder, 101, false, "a folder\nAccess denied."},
        {"102, expecting 102", folder, 102, true, ""},
    };
    App app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that each case starts with an empty record.
        RecordingMessageBoxPresenter boxes;
        // An empty expected value selects the one-argument form.
        const bool result = c.expected ? app.AfficheFileError(c.item, *c.expected) : app.AfficheFileError(c.item);
        EXPECT_EQ(result, c.result);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.calls.isEmpty());
        } else {
            ASSERT_EQ(boxes.calls.size(), 1);
            EXPECT_EQ(boxes.calls[0].text, c.message);
            EXPECT_EQ(boxes.calls[0].style, 48);
            EXPECT_EQ(boxes.calls[0].title, "Warning !");
        }
    }
}

} // namespace
