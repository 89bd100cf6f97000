/*
 * Holds App's menu handlers and their helpers. Open runs a file dialog, or the chooser that tests
 * install, then adds the chosen file to the recent files and saves the preferences. ReadThisFile
 * drops a vanished file from the recent files in the same way. DoClose sets the quit flags and
 * asks Qt's event loop to stop.
 */
#include "shell/App.h"

#include "platform/MsgBox.h"
#include "platform/Services.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MyBinFiles.h"
#include "shell/PageSetup.h"
#include "shell/RecentFiles.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPrinter>
#include <functional>

namespace {
// The open-file dialog; tests answer it.
std::function<std::optional<FolderItem>(const QString& filter)>& OpenFileChooser()
{
    static std::function<std::optional<FolderItem>(const QString& filter)> chooser;
    return chooser;
}

// An installed test chooser takes precedence over the dialog. An empty path from the dialog, as
// when the user cancels, gives nullopt.
std::optional<FolderItem> GetOpenFolderItem(const QString& filter)
{
    if (OpenFileChooser())
        return OpenFileChooser()(filter);
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return FolderItem(path);
}
} // namespace

void SetOpenFileChooserForTests(std::function<std::optional<FolderItem>(const QString& filter)> chooser)
{
    OpenFileChooser() = std::move(chooser);
}

bool App::_AidePreferences_Action()
{
    DoPrefs();
    return false;
}

bool App::_AideApropos_Action()
{
    return false;
}

bool App::_FilePrtOptions_Action()
{
    PrinterSetUp();
    return false;
}

bool App::_AideHelp_Action()
{
    DoHelp();
    return true;
}

bool App::_MenuShowHideTools_Action()
{
    return false;
}

bool App::_MenuCheckUpdate_Action()
{
    return false;
}

bool App::_MenuOpen_Action()
{
    // After a cancelled dialog the recent files and the preference file stay untouched; the
    // handler answers true either way.
    if (const auto file = GetOpenFolderItem(MyBinFilesFilter())) {
        AddRecent(*file);
        WritePreferences();
    }
    return true;
}

bool App::_MenuHome_Action()
{
    ShowURL(ProductsPageAddress);
    return true;
}

void App::DoPrefs()
{
}

void App::DoHelp()
{
    MsgBox(HelpNotAvailableText, 64, QString());
}

void App::ReadThisFile(const FolderItem& file)
{
    if (file.Exists()) {
        // The same words in every interface language.
        MsgBox(QStringLiteral("Ouverture de ") + file.Name());
        return;
    }
    // The file is removed before the preferences are written, so the saved recent-files list no
    // longer holds it.
    RemoveRecent(file);
    WritePreferences();
    MsgBox(FileNotFoundText + QStringLiteral(" (") + file.DisplayName() + QStringLiteral(")."));
}

bool App::DoClose()
{
    // UpdateMenus runs first, then both flags are set. QCoreApplication::quit only ends the event
    // loop once control returns to it.
    UpdateMenus();
    Quitter = true;
    QuitDone = true;
    QCoreApplication::quit();
    return false;
}

void App::UpdateMenus()
{
}
