#include "update/Updater.h"

#include "platform/Application.h"
#include "platform/MsgBox.h"
#include "shell/Language.h"
#include "shell/MainMenuBar.h"

#include <optional>

bool SparkleOK = false;
QString SparkleInitFailedText;

namespace {
// Without an updater the update command has nothing to run: its item goes.
void UpdaterFailed(const QString& message)
{
    MsgBox(message);
    SparkleOK = false;
    if (MenuItem* item = MenuCheckUpdate())
        item->SetVisible(false);
}

const char* const kSparkleInitFailed[3] = {
    "The software updater could not be loaded.",
    "Le module de mise à jour n'a pas pu être chargé.",
    "Das Aktualisierungsmodul konnte nicht geladen werden.",
};
} // namespace

void InitSparkle()
{
    SparkleOK = true;
    std::optional<FolderItem> folder;
    try {
        if (const auto parent = Application::ExecutableFile().Parent())
            folder = parent->Child(QStringLiteral("Sparkle.framework"));
    } catch (const NilObjectException&) {
        // No executable file known: no folder either.
    }
    if (!folder) {
        UpdaterFailed(QStringLiteral("Nil folder item"));
        return;
    }
    // No update client is built into this version yet, so there is nothing
    // to start: the update command stays hidden. That is no failure worth a
    // message at every start of a children's game.
    SparkleOK = false;
    if (MenuItem* item = MenuCheckUpdate())
        item->SetVisible(false);
}

void CheckUpdateFromMenu()
{
}

void SetUpdateTexts()
{
    if (LanguageCode < 0 || LanguageCode > 2)
        return;
    SparkleInitFailedText = QString::fromUtf8(kSparkleInitFailed[LanguageCode]);
}
