#pragma once
// The program's side of the update client: starting it at start-up, the
// "Check for update" command, the log of the client's answers, and the
// update module's state. The "Check for updates at start" setting
// (CheckAtStart) and its two preference lines belong to the preference file
// (shell/PreferencesFile.h).

#include "platform/FolderItem.h"
#include "update/UpdateClient.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// The update client as the program uses it: every answer of the client is
// logged, one line at a time, to the system log and to the event-log
// window's list (WEventLog), and nothing else.
class TSUUpdater : public UpdateClient {
public:
    // "didFindValidUpdate", "Title: ...", "Version: ..." (the version shown
    // to people), "DSA Signature: ...".
    void Event_didFindValidUpdate(const AppcastItem& item) override;
    // "didFinishLoadingAppcast".
    void Event_didFinishLoadingAppcast(const Appcast& appcast) override;
    // "updaterDidNotFindUpdate".
    void Event_updaterDidNotFindUpdate() override;
    // "willInstallUpdate".
    void Event_willInstallUpdate(const AppcastItem& item) override;
    // The component's self-check (version 2.0.0 against 2.0.0: silent).
    void CheckVersion();

private:
    void log(const QString& line);
};

// No failure to load the update client has been reported (true from the
// start of InitSparkle).
extern bool SparkleOK;
// The single update client, made by InitSparkle; empty until then, and when
// it could not be made.
extern std::unique_ptr<TSUUpdater> Updater;
// Whether the update dialog and its page viewer may be seen (UpdateDlg).
extern bool ShowUpdateDlg;
// The update file's address, its name (extension included) and its
// extension (dot included), for the download window (WLoadUpdate).
extern QString UpdateFileURL;
extern QString UpdateFileName;
extern QString UpdateFileExt;
// The desktop file of the download window's current download.
extern std::optional<FolderItem> UpdateFile;
// The address of the product's folder on the maker's web site.
extern QString UpdateBaseAddress;

// Starts the update client, once, near the end of start-up: loads its
// settings from the folder "Sparkle.framework" beside the executable, makes
// the single Updater, runs its self-check, asks it for a check at once when
// CheckAtStart is true (without the network test of the menu command), and
// makes the "Check for update" item visible.
//  - No folder can be named (no executable file known, or it has no parent
//    folder): SparkleOK false, then "Nil folder item".
//  - The settings cannot be loaded: SparkleInitFailedText, then SparkleOK
//    false. The menu item stays as it was: the command then says so again.
//  - An UpdateClientException shows its message and ends InitSparkle; when
//    no Updater was made, SparkleOK becomes false, so that the command
//    reports the failure too.
void InitSparkle();

// The update command. Without a network: NotConnectedText, nothing else.
// With one and a working Updater: a check that the user asked for
// (interactive) or one in the background. Otherwise the network address is
// looked up again (App::GetNetworkInterface) and SparkleInitFailedText is
// shown. An UpdateClientException shows its message.
void CheckUpdate(bool interactive);
// The "Check for update" menu item's command: CheckUpdate(true); an
// UpdateClientException that still comes out of it shows its message.
void CheckUpdateFromMenu();

// For tests: the update module back to its state at program start.
void ResetUpdateModuleForTests();
