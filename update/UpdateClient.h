#pragma once
// Our own small update client: it finds the program's update settings in a
// folder beside the executable, fetches the update feed (Appcast.h) off the
// main thread, tells whether the feed offers a version newer than the one
// running, and answers on the main thread through four events. It never
// installs or runs anything: when the user asked for the check and a newer
// version exists, it offers to open that version's web page in the browser.
//
// The settings folder ("Sparkle.framework" beside the executable, made by the
// build) holds the text file "settings.ini": lines "key=value", blank lines
// and lines starting with "#" ignored:
//   FeedURL=https://www.brindaloue.example/Tapelounet/UpdateFeed.xml
//   CAFile=ca.pem     (optional: certificate authorities to trust instead of
//                      the system's, a path from the folder or absolute)

#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "update/Appcast.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QObject;

// A failure of the update client itself, with a message for the user.
class UpdateClientException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

class UpdateClient {
public:
    // The settings file inside the settings folder.
    static const QString kSettingsFileName;
    // A feed bigger than this is refused.
    static constexpr qint64 kMaxFeedBytes = 1 << 20;

    // Reads the settings from folder: true when it is a folder holding a
    // readable settings file (at most 64 kB) that names a feed address, and
    // whose CA file, when it names one, is readable. On false nothing of an
    // earlier load is kept.
    static bool LoadFramework(const FolderItem& folder);
    static bool IsLoaded();
    // The certificate authorities the loaded settings name (absolute), or
    // empty for the system's: every transfer of the update module trusts
    // the same ones as the feed.
    static QString CAFile();
    // For tests: forgets the loaded settings.
    static void UnloadForTests();

    // The client for the loaded settings. Throws UpdateClientException when
    // nothing is loaded or the feed address is one a transfer may not fetch
    // (https, or http to this machine only).
    UpdateClient();
    virtual ~UpdateClient();
    UpdateClient(const UpdateClient&) = delete;
    UpdateClient& operator=(const UpdateClient&) = delete;

    // The check that the user asks for: the events, and then the answer in a
    // message box (a newer version, with the offer to open its page; the
    // program is up to date; or the check failed, with the offer to try
    // again).
    void checkForUpdates();
    // A check in the background: the events only.
    void checkForUpdateInformation();
    // A check is under way. A new request while one runs joins it; one
    // that the user asked for says that a check is under way
    // (CheckUnderWayText) and then shows the running check's answer.
    bool IsChecking() const { return checking_; }

    QString FeedURL() const { return feedURL_; }
    // The version compared with the feed's: the program's own
    // ("major.minor.bug").
    QString RunningVersion;

    // The client's events, on the main thread, never while a game wait runs
    // (the answer waits for it to end): the feed was read; it offers a newer
    // version (after the feed event); it does not; an update is about to be
    // installed (never raised: this client installs nothing).
    virtual void Event_didFindValidUpdate(const AppcastItem& item);
    virtual void Event_didFinishLoadingAppcast(const Appcast& appcast);
    virtual void Event_updaterDidNotFindUpdate();
    virtual void Event_willInstallUpdate(const AppcastItem& item);

private:
    struct Answer {
        int code = 0;
        QString error;
        QByteArray feed;
    };
    void StartCheck(bool interactive);
    void DeliverOutsideWaits(const Answer& answer);
    void Deliver(const Answer& answer);
    void OfferUpdate(const Appcast& appcast, const AppcastItem& item);
    void AskToTryAgain();

    QString feedURL_;
    QString caFile_;
    bool checking_ = false;
    bool interactive_ = false;
    std::unique_ptr<QObject> context_; // the answers' receiver, on the main thread
};
