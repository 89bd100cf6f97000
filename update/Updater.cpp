/*
 * Starts the update client and runs its checks. InitSparkle loads the client's settings and makes
 * the one TSUUpdater. CheckUpdate later sends checks to it only while SparkleOK and Updater are
 * both set. The client's answers arrive in the Event_ overrides, which pass text lines to log. The
 * other globals hold the download window's current file, and ResetUpdateModuleForTests clears them
 * along with the client.
 */
#include "update/Updater.h"

#include "platform/Application.h"
#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "platform/Services.h"
#include "shell/App.h"
#include "shell/MainMenuBar.h"
#include "shell/NetworkAddress.h"
#include "shell/PreferencesFile.h"
#include "update/Appcast.h"
#include "update/UpdateTexts.h"
#include "update/VersionNumbers.h"
#include "update/WEventLog.h"

#include <QListWidget>

bool SparkleOK = false;
std::unique_ptr<TSUUpdater> Updater;
bool ShowUpdateDlg = false;
QString UpdateFileURL;
QString UpdateFileName;
QString UpdateFileExt;
std::optional<FolderItem> UpdateFile;
QString UpdateBaseAddress;

void TSUUpdater::Event_didFindValidUpdate(const AppcastItem& item)
{
    log(QStringLiteral("didFindValidUpdate"));
    log(QStringLiteral("Title: ") + item.Title);
    log(QStringLiteral("Version: ") + item.DisplayVersionString());
    log(QStringLiteral("DSA Signature: ") + item.DSASignature);
}

void TSUUpdater::Event_didFinishLoadingAppcast(const Appcast&)
{
    log(QStringLiteral("didFinishLoadingAppcast"));
}

void TSUUpdater::Event_updaterDidNotFindUpdate()
{
    log(QStringLiteral("updaterDidNotFindUpdate"));
}

void TSUUpdater::Event_willInstallUpdate(const AppcastItem&)
{
    log(QStringLiteral("willInstallUpdate"));
}

void TSUUpdater::CheckVersion()
{
    // Own and current versions are equal, so no warning box appears; VersionToInt still checks
    // that both have three fields.
    CheckUpdateComponentVersion(QStringLiteral("TSUUpdater"), QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
}

// A line holds the feed's texts: it is made one line, of a bounded length,
// so that the feed writes no rows (nor system log lines) of its own.
void TSUUpdater::log(const QString& line)
{
    const QString shown = OneLineFeedText(line, kShownLineLength);
    SystemLogWrite(shown);
    // WEventLogInstance creates the hidden window on first use, so the first line already has a
    // list to go into.
    WEventLogInstance()->List()->addItem(shown);
}

void InitSparkle()
{
    // Set before any step can fail; each failing step lowers it again, but an exception after
    // Updater exists leaves it true.
    SparkleOK = true;
    try {
        // The settings folder lies beside the executable itself.
        std::optional<FolderItem> framework;
        try {
            if (const auto parent = Application::ExecutableFile().Parent())
                framework = parent->Child(QStringLiteral("Sparkle.framework"));
        } catch (const NilObjectException&) {
            // No executable file known: no folder to look in.
        }
        if (!framework) {
            SparkleOK = false;
            MsgBox(QStringLiteral("Nil folder item"));
            return;
        }
        if (!UpdateClient::LoadFramework(*framework)) {
            MsgBox(SparkleInitFailedText);
            SparkleOK = false;
            return;
        }
        // Made only after the settings have loaded, so CheckUpdate never finds an Updater from a
        // failed load.
        Updater = std::make_unique<TSUUpdater>();
        Updater->CheckVersion();
        if (CheckAtStart)
            Updater->checkForUpdates();
        if (MenuItem* item = MenuCheckUpdate())
            item->SetVisible(SparkleOK);
    } catch (const UpdateClientException& error) {
        MsgBox(error.Message());
        // Without a client the command has nothing to run: it reports the
        // failure to load instead.
        if (!Updater)
            SparkleOK = false;
    }
}

void CheckUpdate(bool interactive)
{
    // Tested first: offline, the connection message shows even when the client failed to start.
    if (!networkaddress::IsConnected()) {
        MsgBox(NotConnectedText);
        return;
    }
    try {
        if (SparkleOK && Updater) {
            if (interactive)
                Updater->checkForUpdates();
            else
                Updater->checkForUpdateInformation();
            return;
        }
        // Reached when InitSparkle never ran or failed; with no current application object, only
        // the message shows.
        if (App* app = TheApp())
            app->GetNetworkInterface();
        MsgBox(SparkleInitFailedText);
    } catch (const UpdateClientException& error) {
        MsgBox(error.Message());
    }
}

void CheckUpdateFromMenu()
{
    try {
        // The network test in CheckUpdate lies outside its try block, so an UpdateClientException
        // from there is caught here instead.
        CheckUpdate(true);
    } catch (const UpdateClientException& error) {
        MsgBox(error.Message());
    }
}

void ResetUpdateModuleForTests()
{
    Updater.reset();
    UpdateClient::UnloadForTests();
    SparkleOK = false;
    ShowUpdateDlg = false;
    UpdateFileURL.clear();
    UpdateFileName.clear();
    UpdateFileExt.clear();
    UpdateFile.reset();
    UpdateBaseAddress.clear();
}
