/*
 * Reads the update settings from a folder into one slot that every client shares; each
 * UpdateClient copies the feed address and certificate file from it when made, and refuses a feed
 * address that a transfer would refuse. A check fetches the feed with FeedTransfer on a background
 * thread, waits until no game wait runs, and then Deliver reads the feed, calls the Event_ hooks
 * and, for an interactive check, shows a message box. One check runs at a time: StartCheck sets
 * checking_ and Deliver clears it.
 */
#include "update/UpdateClient.h"

#include "platform/Application.h"
#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "platform/Services.h"
#include "platform/WaitGate.h"
#include "shell/LanguageTexts.h"
#include "update/CurlEasy.h"
#include "update/UpdateTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <optional>

namespace {

// A larger settings file is not read at all.
constexpr qint64 kMaxSettingsBytes = 64 * 1024;

struct Settings {
    QString feedURL;
    QString caFile; // absolute, or empty
};

// Empty until LoadFramework reads the settings; clients made before then throw.
std::optional<Settings>& Loaded()
{
    static std::optional<Settings> settings;
    return settings;
}

// Collects the feed in memory.
class FeedTransfer : public CurlEasy {
public:
    QByteArray body;

protected:
    // Every piece is kept; StartCheck caps the whole at kMaxFeedBytes through Limits.maxBytes.
    qint32 Event_Write(QByteArrayView data, qint32 length) override
    {
        body.append(data);
        return length;
    }
};

std::optional<Settings> ReadSettings(const FolderItem& folder)
{
    if (!folder.IsFolder())
        return std::nullopt;
    const QString folderPath = folder.NativePath();
    QFile file(QDir(folderPath).filePath(UpdateClient::kSettingsFileName));
    if (file.size() > kMaxSettingsBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Settings settings;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (line.isEmpty() || line.startsWith(u'#') || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"FeedURL")
            settings.feedURL = value;
        else if (key == u"CAFile" && !value.isEmpty())
            settings.caFile = QDir(folderPath).absoluteFilePath(value);
    }
    if (settings.feedURL.isEmpty())
        return std::nullopt;
    if (!settings.caFile.isEmpty() && !QFileInfo(settings.caFile).isReadable())
        return std::nullopt;
    return settings;
}

QString ProgramVersion()
{
    // "major.minor.bug", e.g. "2.0.3", the running version FindUpdate compares feed versions with.
    return Str(Application::MajorVersion()) + QStringLiteral(".") + Str(Application::MinorVersion())
        + QStringLiteral(".") + Str(Application::BugVersion());
}

bool IsWebPage(const QString& address)
{
    // Only decides whether an address is handed to ShowURL; any other scheme, or no host, is no
    // page.
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"https" || url.scheme() == u"http");
}

} // namespace

const QString UpdateClient::kSettingsFileName = QStringLiteral("settings.ini");

bool UpdateClient::LoadFramework(const FolderItem& folder)
{
    // A failed read clears settings loaded before.
    Loaded() = ReadSettings(folder);
    return Loaded().has_value();
}

bool UpdateClient::IsLoaded()
{
    return Loaded().has_value();
}

QString UpdateClient::CAFile()
{
    return Loaded() ? Loaded()->caFile : QString();
}

void UpdateClient::UnloadForTests()
{
    Loaded().reset();
}

UpdateClient::UpdateClient()
    : RunningVersion(ProgramVersion())
    , context_(std::make_unique<QObject>())
{
    // Throws when nothing is loaded, or when the feed address could never be fetched.
    if (!Loaded())
        throw UpdateClientException(QStringLiteral("The update client is not loaded."));
    feedURL_ = Loaded()->feedURL;
    caFile_ = Loaded()->caFile;
    if (!IsAllowedTransferAddress(QUrl(feedURL_, QUrl::StrictMode)))
        throw UpdateClientException(QStringLiteral("The update feed address is refused: ") + feedURL_);
}

UpdateClient::~UpdateClient() = default;

void UpdateClient::Event_didFindValidUpdate(const AppcastItem&)
{
}

void UpdateClient::Event_didFinishLoadingAppcast(const Appcast&)
{
}

void UpdateClient::Event_updaterDidNotFindUpdate()
{
}

void UpdateClient::Event_willInstallUpdate(const AppcastItem&)
{
}

void UpdateClient::checkForUpdates()
{
    StartCheck(true);
}

void UpdateClient::checkForUpdateInformation()
{
    StartCheck(false);
}

// A request during a check starts nothing: the running check becomes interactive if either asked,
// so its answer is shown, and an interactive caller is told a check is under way.
void UpdateClient::StartCheck(bool interactive)
{
    if (checking_) {
        interactive_ = interactive_ || interactive;
        if (interactive)
            MsgBox(CheckUnderWayText, MsgBoxInformationIcon);
        return;
    }
    checking_ = true;
    interactive_ = interactive;
    auto transfer = std::make_shared<FeedTransfer>();
    transfer->OptionURL = feedURL_;
    transfer->OptionCAInfo = caFile_;
    transfer->Limits.maxBytes = kMaxFeedBytes;
    // The callback runs only while context_, owned by the client, lives; it holds the transfer to
    // read the body.
    PerformInBackground(transfer, context_.get(), [this, transfer](int code) {
        DeliverOutsideWaits(Answer{code, transfer->ErrorMessage(), transfer->body});
    });
}

// A message box inside a game wait would hold the game's sequence up: the
// answer comes once no wait runs.
void UpdateClient::DeliverOutsideWaits(const Answer& answer)
{
    // The client may be gone by the time the waits end: the QPointer, cleared with context_, drops
    // the answer then.
    QPointer<QObject> alive(context_.get());
    WaitGate::RunAfterWaits([this, alive, answer] {
        if (alive)
            Deliver(answer);
    });
}

void UpdateClient::Deliver(const Answer& answer)
{
    // Cleared first, so that a "yes" in AskToTryAgain can start a new check from inside this call.
    checking_ = false;
    const bool interactive = interactive_;
    interactive_ = false;

    if (answer.code != CurlEasy::kOk) {
        SystemLogWrite(QStringLiteral("Update check failed (%1): %2").arg(answer.code).arg(answer.error));
        if (interactive)
            AskToTryAgain();
        return;
    }
    QString error;
    const std::optional<Appcast> appcast = ReadAppcast(answer.feed, &error);
    if (!appcast) {
        SystemLogWrite(QStringLiteral("Update feed not readable: ") + error);
        if (interactive)
            AskToTryAgain();
        return;
    }

    // The hooks run for silent checks as well; only the boxes need interactive.
    Event_didFinishLoadingAppcast(*appcast);
    if (const std::optional<AppcastItem> item = FindUpdate(*appcast, RunningVersion)) {
        Event_didFindValidUpdate(*item);
        if (interactive)
            OfferUpdate(*appcast, *item);
    } else {
        Event_updaterDidNotFindUpdate();
        if (interactive)
            MsgBox(YourApplicationText + QStringLiteral("Tapelounet") + IsUpToDateText, MsgBoxInformationIcon);
    }
}

// "There is a newer version (2.1) of Tapelounet", then the question. The
// page is the item's own, else the feed's; the browser shows it, and the
// user downloads from there. The version is the feed's, shown on one short
// line whatever it holds.
void UpdateClient::OfferUpdate(const Appcast& appcast, const AppcastItem& item)
{
    // No second space is added when the text already ends with one.
    const QString separator = OfText.endsWith(u' ') ? QString() : QStringLiteral(" ");
    const QString announce = NewerVersionText + OneLineFeedText(item.DisplayVersionString(), kShownVersionLength)
        + OfText + separator
        + QStringLiteral("Tapelounet");
    QString page;
    // The item's page is preferred to the channel's; an address that is not a web page is passed
    // over.
    for (const QString& candidate : {item.Link, appcast.Link})
        if (page.isEmpty() && IsWebPage(candidate))
            page = candidate;
    // Without a page there is nothing to open: the box only informs.
    if (page.isEmpty()) {
        MsgBox(announce, MsgBoxInformationIcon);
        return;
    }
    const int answer = MsgBox(announce + EndOfLine + ObtainUpdateText.trimmed(), MsgBoxYesNo + MsgBoxCautionIcon);
    if (answer == MsgBoxYes)
        ShowURL(page);
}

// "Research at:", the feed's address, "is unsuccessful. Do you want to
// continue ?": yes checks again.
void UpdateClient::AskToTryAgain()
{
    const int answer = MsgBox(ResearchAtText + EndOfLine + feedURL_ + EndOfLine + UnsuccessfulContinueText,
                              MsgBoxYesNo + MsgBoxCautionIcon, WarningText + QStringLiteral(" !"));
    // The new check is interactive, so a second failure asks again.
    if (answer == MsgBoxYes)
        checkForUpdates();
}
