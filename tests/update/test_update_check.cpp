// The whole update check, from the "Check for update" command to the answer
// the user sees, against a local server.

#include "UpdateTestFixture.h"

#include "platform/Wait.h"
#include "platform/WaitGate.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

const QString kNewerFeedPath = QStringLiteral("/newer.xml");

QByteArray FeedWith(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"https://www.brindaloue.example/xml/update\"><channel>"
           "<title>Tapelounet</title><link>https://www.brindaloue.example/Tapelounet/</link>"
           + items + "</channel></rss>";
}

QByteArray ItemOf(const char* version, const char* shortVersion, const char* link = "")
{
    QByteArray item = "<item><title>Tapelounet " + QByteArray(shortVersion) + "</title>";
    if (*link)
        item += "<link>" + QByteArray(link) + "</link>";
    item += "<enclosure url=\"https://www.brindaloue.example/Tapelounet-" + QByteArray(version)
        + ".tar.gz\" length=\"1234\" sparkle:version=\"" + version + "\" sparkle:shortVersionString=\""
        + shortVersion + "\" sparkle:dsaSignature=\"SIG-" + version + "\"/></item>";
    return item;
}

} // namespace

class UpdateCheck : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        ASSERT_TRUE(server.IsListening());
        // Running 1.9.0: the feed offers 1.10.0 (newer, part by part), the
        // older 1.2.0 and 1.9.0 itself.
        server.Route(kNewerFeedPath,
                     {200, FeedWith(ItemOf("1.2.0", "1.2") + ItemOf("1.10.0", "1.10",
                                                                  "https://www.brindaloue.example/Tapelounet/1.10.html")
                                    + ItemOf("1.9.0", "1.9"))});
        server.Route("/same.xml", {200, FeedWith(ItemOf("1.9.0", "1.9") + ItemOf("1.2.0", "1.2"))});
    }

    // Starts the client with its feed at path on the local server.
    void StartWithFeed(const QString& path)
    {
        ASSERT_TRUE(app.WriteFeed(server.Url(path)));
        InitSparkle();
        ASSERT_TRUE(Updater);
        Updater->RunningVersion = QStringLiteral("1.9.0");
        ASSERT_TRUE(boxes.calls.isEmpty());
    }

    // Chooses "Check for update" and waits for the answer the user sees.
    void CheckFromMenuAndWait()
    {
        EXPECT_TRUE(MenuCheckUpdate()->Choose());
        ASSERT_TRUE(WaitFor([this] { return !boxes.calls.isEmpty(); }));
    }

    LocalServer server;
};

TEST_F(UpdateCheck, ANewerVersionIsLoggedAndItsPageOffered)
{
    StartWithFeed(kNewerFeedPath);
    boxes.answers = {MsgBoxAnswerYes};
    CheckFromMenuAndWait();

    const QStringList expected = {"didFinishLoadingAppcast", "didFindValidUpdate", "Title: Tapelounet 1.10",
                                  "Version: 1.10", "DSA Signature: SIG-1.10.0"};
    EXPECT_EQ(LogRows(), expected);
    EXPECT_EQ(systemLog, expected);
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text,
              QStringLiteral("There is a newer version (1.10) of Tapelounet\nDo you wish to obtain the update ?"));
    EXPECT_EQ(boxes.calls[0].style, 52);
    EXPECT_EQ(urls, QStringList{"https://www.brindaloue.example/Tapelounet/1.10.html"});
    EXPECT_EQ(server.requests, QStringList{kNewerFeedPath});
}

TEST_F(UpdateCheck, NoOpensNothingAndTheQuestionFollowsTheLanguage)
{
    SetLanguage(2);
    StartWithFeed(kNewerFeedPath);
    boxes.answers = {MsgBoxAnswerNo};
    CheckFromMenuAndWait();
    ASSERT_EQ(boxes.calls.size(), 1);
    // The German ") von" has no blank of its own: one goes before the name.
    EXPECT_EQ(boxes.calls[0].text,
              QStringLiteral("Es gibt eine neuere Version (1.10) von Tapelounet\nMöchten Sie das Update zu erhalten?"));
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(UpdateCheck, WithoutAPageOfItsOwnTheFeedsPageIsOffered)
{
    server.Route("/nolink.xml", {200, FeedWith(ItemOf("2.0.0", "2.0"))});
    StartWithFeed(QStringLiteral("/nolink.xml"));
    boxes.answers = {MsgBoxAnswerYes};
    CheckFromMenuAndWait();
    EXPECT_EQ(urls, QStringList{"https://www.brindaloue.example/Tapelounet/"});
}

TEST_F(UpdateCheck, UpToDate)
{
    StartWithFeed(QStringLiteral("/same.xml"));
    CheckFromMenuAndWait();
    EXPECT_EQ(LogRows(), (QStringList{"didFinishLoadingAppcast", "updaterDidNotFindUpdate"}));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Your application Tapelounet is uptodate."));
    EXPECT_EQ(boxes.calls[0].style, 64);
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(UpdateCheck, AFailedCheckSaysWhereItLookedAndOffersToTryAgain)
{
    server.Route("/malformed.xml", {200, "<rss><channel><item><title>1.10</item></channel>"});
    server.Route("/oversized.xml", {200, FeedWith(QByteArray(UpdateClient::kMaxFeedBytes, ' '))});
    server.Redirect("/loop.xml", "/loop.xml");
    // A version with nothing to see is no version: zero-width characters,
    // fillers, blanks, spaces, joiners and variation selectors. Nor is one
    // that holds a combining mark: an accent before "1.2" read as 0.2 (up to
    // date), one after "2.0" showed in the question.
    const struct {
        const char* path;
        const char* version;
    } notAVersion[] = {
        {"/invisible.xml", "&#x200B;&#x200C;&#x200D;&#x2060;"},
        {"/hangul-filler.xml", "&#x3164;&#x3164;&#x3164;&#x3164;&#x3164;&#x3164;"},
        {"/braille-blank.xml", "&#x2800;&#x2800;"},
        {"/no-break-space.xml", "&#xA0;"},
        {"/em-space.xml", "&#x2003;&#x2003;&#x2003;"},
        {"/grapheme-joiner.xml", "&#x34F;"},
        {"/variation-selector.xml", "&#xFE0F;"},
        {"/mixed.xml", "&#x3164;&#x2800;&#xA0;&#x2003;&#x34F;&#xFE0F;"},
        {"/accent-before.xml", "&#x301;1.2"},
        {"/accent-after.xml", "1.2&#x301;"},
        {"/accent-after-newer.xml", "2.0&#x301;"},
        {"/accent-alone.xml", "&#x301;"},
    };
    for (const auto& c : notAVersion)
        server.Route(QString::fromUtf8(c.path), {200, FeedWith(ItemOf(c.version, c.version))});
    LocalServer::Reply stall;
    stall.stall = true;
    server.Route("/stall.xml", stall);

    QList<const char*> paths = {"/malformed.xml", "/missing.xml", "/loop.xml", "/oversized.xml", "/stall.xml"};
    for (const auto& c : notAVersion)
        paths.append(c.path);
    // Each feed on its own: one that fails to fail leaves the others checked.
    const auto checkFails = [this](const char* path) {
        ResetUpdateModuleForTests();
        boxes.calls.clear();
        systemLog.clear();
        WEventLogInstance()->List()->clear();
        // Only the stall is given up by time; every other feed has time
        // enough whatever the machine does, to fail as it should.
        SetDefaultTransferLimitsForTests(QByteArray(path) == "/stall.xml" ? updatetest::QuickOnAStall()
                                                                          : updatetest::PatientLimits());
        StartWithFeed(QString::fromUtf8(path));
        const qsizetype requestsBefore = server.requests.size();
        boxes.answers = {MsgBoxAnswerNo};
        CheckFromMenuAndWait();
        // Nothing but the feed was fetched, and no page opened.
        for (const QString& request : server.requests.mid(requestsBefore))
            EXPECT_EQ(request, QString::fromUtf8(path));
        EXPECT_TRUE(urls.isEmpty()) << path;
        ASSERT_EQ(boxes.calls.size(), 1) << path;
        EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Research at:\n") + server.Url(QString::fromUtf8(path))
                                           + QStringLiteral("\nis unsuccessful. Do you want to continue ?"))
            << path << ": " << boxes.calls[0].text.toStdString();
        EXPECT_EQ(boxes.calls[0].style, 52) << path;
        EXPECT_EQ(boxes.calls[0].title, QStringLiteral("Warning !")) << path;
        // The client's events only come from a feed read whole.
        EXPECT_TRUE(LogRows().isEmpty()) << path;
        ASSERT_EQ(systemLog.size(), 1) << path;
        EXPECT_TRUE(systemLog[0].startsWith(QStringLiteral("Update"))) << path;
        EXPECT_FALSE(Updater->IsChecking()) << path;
    };
    for (const char* path : paths)
        checkFails(path);
}

TEST_F(UpdateCheck, YesTriesAgain)
{
    StartWithFeed(QStringLiteral("/missing.xml"));
    boxes.answers = {MsgBoxAnswerYes, MsgBoxAnswerNo};
    CheckFromMenuAndWait();
    ASSERT_TRUE(WaitFor([this] { return boxes.calls.size() == 2; }));
    EXPECT_EQ(server.requests, (QStringList{"/missing.xml", "/missing.xml"}));
    EXPECT_EQ(boxes.calls[1].text, boxes.calls[0].text);
}

TEST_F(UpdateCheck, ABackgroundCheckOnlyLogs)
{
    StartWithFeed(kNewerFeedPath);
    CheckUpdate(false);
    ASSERT_TRUE(WaitFor([] { return LogRows().size() == 5; }));
    // The check is over and what it left to do is done.
    ASSERT_TRUE(WaitFor([] { return !Updater->IsChecking(); }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_TRUE(boxes.calls.isEmpty());
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(UpdateCheck, TheServersCertificateIsChecked)
{
    LocalServer tls(true);
    ASSERT_TRUE(tls.IsListening());
    tls.Route("/feed.xml", {200, FeedWith(ItemOf("1.9.0", "1.9"))});

    // Trusted through the settings' CA file.
    ASSERT_TRUE(app.WriteFeed(tls.Url("/feed.xml"), LocalServer::CAFile()));
    InitSparkle();
    ASSERT_TRUE(Updater);
    Updater->RunningVersion = QStringLiteral("1.9.0");
    CheckFromMenuAndWait();
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Your application Tapelounet is uptodate."));

    // The system's authorities alone do not know the test's.
    ResetUpdateModuleForTests();
    boxes.calls.clear();
    boxes.answers = {MsgBoxAnswerNo};
    ASSERT_TRUE(app.WriteFeed(tls.Url("/feed.xml")));
    InitSparkle();
    ASSERT_TRUE(Updater);
    CheckFromMenuAndWait();
    EXPECT_TRUE(boxes.calls[0].text.startsWith(QStringLiteral("Research at:")));
    EXPECT_EQ(tls.requests.size(), 1);
}

TEST_F(UpdateCheck, TheAnswerWaitsForTheGamesWaitToEnd)
{
    StartWithFeed(QStringLiteral("/same.xml"));
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    // The feed arrives while the game speaks (the wait lasts until the
    // answer is there, held by the wait gate): nothing shows before the wait
    // is over.
    bool shownDuringWait = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { shownDuringWait = shownDuringWait || !boxes.calls.isEmpty(); });
    probe.start(20);
    EXPECT_TRUE(testsupport::GameWaitUntil([] { return WaitGate::HeldCount() > 0; }));
    probe.stop();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(shownDuringWait);
    EXPECT_TRUE(LogRows().isEmpty());
    ASSERT_TRUE(WaitFor([this] { return !boxes.calls.isEmpty(); }));
    EXPECT_EQ(LogRows().size(), 2);
}

TEST_F(UpdateCheck, ACheckAskedForWhileOneRunsSaysSoAndJoinsIt)
{
    SetLanguage(1);
    StartWithFeed(QStringLiteral("/same.xml"));
    const QString underWay = QStringLiteral("Une vérification des mises à jour est déjà en cours. Sa réponse va suivre.");

    // The user asks twice: the second time is told that the first runs.
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, underWay);
    EXPECT_EQ(boxes.calls[0].style, 64);
    ASSERT_TRUE(WaitFor([this] { return boxes.calls.size() == 2; }));
    EXPECT_EQ(boxes.calls[1].text, QStringLiteral("Votre application Tapelounet est à jour."));
    ASSERT_TRUE(WaitFor([] { return !Updater->IsChecking(); }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_EQ(boxes.calls.size(), 2); // one answer for both
    EXPECT_EQ(server.requests.size(), 1);

    // A background check under way: the user's request says so too, and the
    // answer, which alone would only be logged, is shown.
    boxes.calls.clear();
    CheckUpdate(false);
    CheckUpdate(true);
    ASSERT_TRUE(WaitFor([this] { return boxes.calls.size() == 2; }));
    EXPECT_EQ(boxes.calls[0].text, underWay);
    EXPECT_EQ(boxes.calls[1].text, QStringLiteral("Votre application Tapelounet est à jour."));
    EXPECT_EQ(server.requests.size(), 2);

    // Once it has answered, a new request starts a check of its own.
    boxes.calls.clear();
    CheckFromMenuAndWait();
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Votre application Tapelounet est à jour."));
    EXPECT_EQ(server.requests.size(), 3);
}

TEST_F(UpdateCheck, AFeedThatDripsIsGivenUpAtTheDeadline)
{
    // A byte a second passes the low-speed rule; only the deadline ends it.
    LocalServer::Reply drip{200, FeedWith(ItemOf("1.9.0", "1.9"))};
    drip.dripMs = 1000;
    server.Route("/drip.xml", drip);
    // The low-speed rule would let it run ten minutes, far past the test's
    // limit.
    TransferLimits limits = updatetest::PatientLimits();
    limits.lowSpeedSeconds = 600;
    limits.deadline = {2000, 0};
    SetDefaultTransferLimitsForTests(limits);
    StartWithFeed(QStringLiteral("/drip.xml"));
    boxes.answers = {MsgBoxAnswerNo};

    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    ASSERT_TRUE(WaitFor([this] { return !boxes.calls.isEmpty(); }));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Research at:\n") + server.Url(QStringLiteral("/drip.xml"))
                                       + QStringLiteral("\nis unsuccessful. Do you want to continue ?"));
    EXPECT_EQ(boxes.calls[0].style, 52);
    EXPECT_TRUE(LogRows().isEmpty());
    EXPECT_FALSE(Updater->IsChecking());
}

// Feeds that break the reader's rules are failed checks: the usual answer,
// one log line, and the program goes on.
TEST_F(UpdateCheck, AHostileFeedIsAFailedCheck)
{
    const auto nested = [](int depth) {
        return FeedWith("<item><title>" + QByteArray("<b>").repeated(depth) + QByteArray("</b>").repeated(depth)
                        + "</title></item>");
    };
    const int capLevels = int((UpdateClient::kMaxFeedBytes - 400) / 7);
    const struct {
        const char* path;
        QByteArray feed;
    } cases[] = {
        {"/deep-100.xml", nested(100)},
        {"/deep-10000.xml", nested(10000)},
        {"/deep-100000.xml", nested(100000)},
        {"/deep-at-the-cap.xml", nested(capLevels)},
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.feed.size(), UpdateClient::kMaxFeedBytes) << c.path;
        server.Route(QString::fromUtf8(c.path), {200, c.feed});
        ResetUpdateModuleForTests();
        boxes.calls.clear();
        systemLog.clear();
        StartWithFeed(QString::fromUtf8(c.path));
        boxes.answers = {MsgBoxAnswerNo};
        CheckFromMenuAndWait();
        ASSERT_EQ(boxes.calls.size(), 1) << c.path;
        EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Research at:\n") + server.Url(QString::fromUtf8(c.path))
                                           + QStringLiteral("\nis unsuccessful. Do you want to continue ?"))
            << c.path;
        EXPECT_TRUE(LogRows().isEmpty()) << c.path;
        ASSERT_EQ(systemLog.size(), 1) << c.path;
        EXPECT_TRUE(systemLog[0].startsWith(QStringLiteral("Update feed not readable: "))) << c.path;
        EXPECT_FALSE(Updater->IsChecking()) << c.path;
    }
}

namespace {

// A feed offering 2.0.0, shown to people as shortVersion, titled title.
QByteArray FeedShowing(const QByteArray& shortVersion, const QByteArray& title)
{
    return FeedWith("<item><title>" + title + "</title><link>https://www.brindaloue.example/Tapelounet/</link>"
                    "<enclosure url=\"https://www.brindaloue.example/t.tar.gz\" sparkle:version=\"2.0.0\""
                    " sparkle:shortVersionString=\"" + shortVersion + "\"/></item>");
}

const QByteArray kFakeAlert = "2.0)&#10;&#10;SECURITY ALERT: your computer is infected.&#10;"
                              "Call 0800 000 000 now&#10;(&#x202E;3.0";

} // namespace

// The feed's version and title reach the question and the event log on one
// short line: no line of their own, no reordering, no endless box.
TEST_F(UpdateCheck, TheFeedsTextsAreShownOnOneShortLine)
{
    const struct {
        const char* path;
        QByteArray feed;
        const char* version; // as the question shows it; nullptr: only its length and line are checked
    } cases[] = {
        {"/wordy.xml", FeedShowing(QByteArray("mot ").repeated(300), QByteArray("titre ").repeated(300)), nullptr},
        {"/zero-width.xml", FeedShowing("&#x200B;2&#x200C;.&#x200D;0&#x2060;", "Tape&#x200B;lounet&#xFEFF;"), "2.0"},
        {"/blanks-around.xml",
         FeedShowing("&#x3164;&#x2800;&#xA0;&#x2003;&#x34F;&#xFE0F;1.2&#x3164;&#x2800;&#xA0;&#x2003;&#x34F;&#xFE0F;",
                     "&#x3164;Tapelounet&#x2800;"),
         "1.2"},
        {"/alert.xml", FeedShowing(kFakeAlert, "Tapelounet\nSECURITY ALERT\n&#x202E;Call 0800"), nullptr},
    };
    const auto invisible = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Format; });
    };
    for (const auto& c : cases) {
        server.Route(QString::fromUtf8(c.path), {200, c.feed});
        ResetUpdateModuleForTests();
        boxes.calls.clear();
        WEventLogInstance()->List()->clear();
        StartWithFeed(QString::fromUtf8(c.path));
        boxes.answers = {MsgBoxAnswerNo};
        CheckFromMenuAndWait();
        ASSERT_EQ(boxes.calls.size(), 1) << c.path;
        const QString text = boxes.calls[0].text;
        const QString question = QStringLiteral("\nDo you wish to obtain the update ?");
        const QString start = QStringLiteral("There is a newer version (");
        const QString end = QStringLiteral(") of Tapelounet");
        ASSERT_TRUE(text.startsWith(start)) << text.toStdString();
        ASSERT_TRUE(text.endsWith(end + question)) << text.toStdString();
        const QString version = text.mid(start.size(), text.size() - start.size() - end.size() - question.size());
        EXPECT_LE(version.size(), kShownVersionLength + 1) << c.path;
        EXPECT_FALSE(version.contains(u'\n')) << c.path;
        EXPECT_FALSE(invisible(version)) << c.path;
        for (const QString& row : LogRows()) {
            EXPECT_LE(row.size(), kShownLineLength + 1) << c.path;
            EXPECT_FALSE(row.contains(u'\n') || invisible(row)) << row.toStdString();
        }
        EXPECT_EQ(LogRows().size(), 5) << c.path;
        if (c.version) {
            EXPECT_EQ(version, QString::fromUtf8(c.version)) << c.path << ": " << version.toStdString();
        }
    }
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("There is a newer version (2.0) SECURITY ALERT: your computer is "
                                                  "in…) of Tapelounet\nDo you wish to obtain the update ?"));
}

// The box the user sees: with a 300-word version its buttons were
// thousands of pixels below the screen's edge.
TEST_F(UpdateCheck, TheQuestionsButtonsStayOnTheScreen)
{
    server.Route("/wordy.xml", {200, FeedShowing(QByteArray("incompréhensiblement ").repeated(300), "Tapelounet")});
    StartWithFeed(QStringLiteral("/wordy.xml"));
    SetMessageBoxPresenter(nullptr); // the real box
    QRect screen;
    QList<QRect> buttons;
    bool answered = false;
    testsupport::ModalAnswerer inspect([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || answered)
            return;
        screen = box->screen()->availableGeometry();
        for (QAbstractButton* button : box->buttons())
            buttons.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
        answered = true;
        box->button(QMessageBox::No)->click();
    });
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    const bool shown = WaitFor([&] { return answered; });
    SetMessageBoxPresenter(&boxes);
    ASSERT_TRUE(shown);
    ASSERT_EQ(buttons.size(), 2);
    for (const QRect& button : buttons)
        EXPECT_TRUE(screen.contains(button)) << "button at " << button.y() << ", screen " << screen.height() << " high";
    EXPECT_TRUE(urls.isEmpty());
}
