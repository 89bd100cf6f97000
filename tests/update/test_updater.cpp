// Starting the update client, the "Check for update" command without a
// check to run, and the log of the client's answers.

#include "UpdateTestFixture.h"

namespace {
// English texts expected when the command is chosen after SetLanguage(0).
const QString kInitFailed = QStringLiteral("Failed to initialize Sparkle");
const QString kNotConnected =
    QStringLiteral("You are not connected to a network.\nYou cannot check for update...");
} // namespace

using UpdaterStart = UpdateTest;

// An executable at the root has no parent folder, so InitSparkle shows one box, "Nil folder item",
// leaves Updater null and SparkleOK false, and the command still stays visible.
TEST_F(UpdaterStart, NoFolderCanBeNamedBesideAnExecutableWithoutParent)
{
    Application::SetExecutableFileForTests(FolderItem(QStringLiteral("/")));
    InitSparkle();
    EXPECT_FALSE(SparkleOK);
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Nil folder item"));
    EXPECT_FALSE(Updater);
    EXPECT_TRUE(MenuCheckUpdate()->Visible());
}

// Each case spoils the settings folder in a different way; in every language the start fails with
// exactly one box holding that language's SparkleInitFailedText. The inner loop ends on code 2,
// which is why the text is German afterwards.
TEST_F(UpdaterStart, SettingsThatCannotBeLoadedGiveTheFailureTextAndTheCommandSaysItAgain)
{
    const struct {
        const char* name;
        std::function<void(const UpdateAppFolder&)> make;
    } cases[] = {
        {"no folder", [](const UpdateAppFolder&) {}},
        {"a file of that name", [](const UpdateAppFolder& a) { QFile(a.SettingsFolder()).open(QIODevice::WriteOnly); }},
        {"no settings file", [](const UpdateAppFolder& a) { QDir().mkpath(a.SettingsFolder()); }},
        {"no feed address", [](const UpdateAppFolder& a) { a.WriteSettings("# nothing\nCAFile=\n"); }},
        {"an empty feed address", [](const UpdateAppFolder& a) { a.WriteSettings("FeedURL=\n"); }},
        {"a missing CA file", [](const UpdateAppFolder& a) { a.WriteFeed("https://x.example/f.xml", "none.pem"); }},
        {"a settings file too big", [](const UpdateAppFolder& a) {
             // A comment line of 70000 characters after a valid feed line makes the file too big
             // to load, even though the feed address itself would be accepted.
             a.WriteSettings("FeedURL=https://x.example/f.xml\n# " + QByteArray(70000, 'x') + "\n");
         }},
    };
    for (const auto& c : cases) {
        UpdateAppFolder folder;
        c.make(folder);
        for (qint32 code : {0, 1, 2}) {
            // Resetting before each attempt keeps a state left by the previous pass from affecting
            // this one.
            ResetUpdateModuleForTests();
            SetLanguage(code);
            boxes.calls.clear();
            InitSparkle();
            EXPECT_FALSE(SparkleOK) << c.name;
            EXPECT_FALSE(Updater) << c.name;
            ASSERT_EQ(boxes.calls.size(), 1) << c.name;
            EXPECT_EQ(boxes.calls[0].text, SparkleInitFailedText) << c.name;
            EXPECT_TRUE(MenuCheckUpdate()->Visible()) << c.name;
        }
    }
    EXPECT_EQ(SparkleInitFailedText, QStringLiteral("Fehler bei der Initialisierung von Sparkle"));

    // The command, with a network: the address is looked up again, then the
    // failure is told once more.
    SetLanguage(0);
    boxes.calls.clear();
    TheApp()->IPAdress.clear();
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, kInitFailed);
    EXPECT_EQ(TheApp()->IPAdress, QStringLiteral("192.0.2.10"));
    // Without one, only that there is none.
    SetConnected(false);
    boxes.calls.clear();
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, kNotConnected);
}

// An http, file or ftp address, or text that is no address at all, is refused at start: one box
// shows the refused message followed by the feed, Updater stays null and the command later reports
// the start failure.
TEST_F(UpdaterStart, ARefusedFeedAddressIsToldAtStartAndTheCommandReportsTheFailure)
{
    for (const char* feed : {"http://www.brindaloue.example/UpdateFeed.xml", "file:///etc/passwd",
                             "ftp://www.brindaloue.example/UpdateFeed.xml", "not an address"}) {
        ResetUpdateModuleForTests();
        boxes.calls.clear();
        ASSERT_TRUE(app.WriteFeed(QString::fromUtf8(feed)));
        InitSparkle();
        ASSERT_EQ(boxes.calls.size(), 1) << feed;
        EXPECT_EQ(boxes.calls[0].text, QStringLiteral("The update feed address is refused: ") + feed);
        EXPECT_FALSE(Updater);
        EXPECT_FALSE(SparkleOK) << feed;

        // Not a near-fatal error: the command tells that the client failed.
        boxes.calls.clear();
        EXPECT_TRUE(MenuCheckUpdate()->Choose());
        ASSERT_EQ(boxes.calls.size(), 1);
        EXPECT_EQ(boxes.calls[0].text, kInitFailed) << feed;
    }
}

// A local server serves an empty channel; the loop starts the client with no check at start, then
// with one, while the network is reported absent each time.
TEST_F(UpdaterStart, ALoadedClientShowsTheCommandAndChecksAtStartWhenAsked)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    server.Route("/feed.xml", {200, "<rss><channel/></rss>"});
    ASSERT_TRUE(app.WriteFeed(server.Url("/feed.xml")));

    for (bool checkAtStart : {false, true}) {
        ResetUpdateModuleForTests();
        server.requests.clear();
        MenuCheckUpdate()->SetVisible(false);
        CheckAtStart = checkAtStart;
        // The check at start does not ask whether the network is there.
        SetConnected(false);
        InitSparkle();
        EXPECT_TRUE(SparkleOK);
        ASSERT_TRUE(Updater);
        EXPECT_EQ(Updater->FeedURL(), server.Url("/feed.xml"));
        EXPECT_TRUE(MenuCheckUpdate()->Visible());
        EXPECT_TRUE(boxes.calls.isEmpty()); // the self-check among them
        if (checkAtStart) {
            // With checkAtStart the check runs despite the missing network and eventually shows a
            // box; the server saw exactly one request, for the feed.
            ASSERT_TRUE(WaitFor([&] { return !boxes.calls.isEmpty(); }));
            EXPECT_EQ(server.requests, QStringList{"/feed.xml"});
        } else {
            // No check started: nothing will ask the server.
            EXPECT_FALSE(Updater->IsChecking());
            // Waits for pending work to settle before asserting the server got nothing, so a late
            // request would still be caught.
            ASSERT_TRUE(testsupport::WaitUntilSettled());
            EXPECT_TRUE(server.requests.isEmpty());
        }
    }
    // The command itself wants the network first.
    boxes.calls.clear();
    server.requests.clear();
    // The network is still reported absent here, so the command shows only the not-connected text
    // and starts no check.
    EXPECT_TRUE(MenuCheckUpdate()->Choose());
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, kNotConnected);
    EXPECT_FALSE(Updater->IsChecking());
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_TRUE(server.requests.isEmpty());
}

// A CA file named in the settings but absent makes LoadFramework fail; copying the server's CA
// file into the settings folder under that name makes it succeed, so the name is resolved inside
// the settings folder.
TEST_F(UpdaterStart, TheCAFileIsTakenFromTheSettingsFolder)
{
    ASSERT_TRUE(app.WriteFeed("https://www.brindaloue.example/f.xml", "ca.pem"));
    EXPECT_FALSE(UpdateClient::LoadFramework(FolderItem(app.SettingsFolder())));
    ASSERT_TRUE(QFile::copy(LocalServer::CAFile(), app.SettingsFolder() + "/ca.pem"));
    EXPECT_TRUE(UpdateClient::LoadFramework(FolderItem(app.SettingsFolder())));
}

using UpdaterLog = UpdateTest;

// didFindValidUpdate adds four rows: the event name, then Title, Version taken from
// ShortVersionString ("2.1", not "2.1.0") and DSA Signature. Each later event adds its name alone.
// The system log receives the same lines, and logging neither shows the window nor opens a box.
TEST_F(UpdaterLog, EachAnswerIsOneRowAndOneSystemLogLine)
{
    ASSERT_TRUE(app.WriteFeed("https://www.brindaloue.example/f.xml"));
    InitSparkle();
    ASSERT_TRUE(Updater);
    AppcastItem item;
    item.Title = QStringLiteral("Tapelounet 2.1");
    item.Version = QStringLiteral("2.1.0");
    item.ShortVersionString = QStringLiteral("2.1");
    item.DSASignature = QStringLiteral("MC0CFQ");

    Updater->Event_didFindValidUpdate(item);
    const QStringList found = {"didFindValidUpdate", "Title: Tapelounet 2.1", "Version: 2.1", "DSA Signature: MC0CFQ"};
    EXPECT_EQ(LogRows(), found);
    Updater->Event_updaterDidNotFindUpdate();
    Updater->Event_didFinishLoadingAppcast(Appcast{});
    Updater->Event_willInstallUpdate(item);
    const QStringList all = found + QStringList{"updaterDidNotFindUpdate", "didFinishLoadingAppcast", "willInstallUpdate"};
    EXPECT_EQ(LogRows(), all);
    EXPECT_EQ(systemLog, all);
    EXPECT_FALSE(WEventLogInstance()->isVisible());
    EXPECT_TRUE(boxes.calls.isEmpty());
}

// The design size of 500x180 is also the minimum. The list sits at (20,14) and is 460x146, which
// leaves 20 px at the right (500-20-460) and at the bottom (180-14-146). After resizing to 700x400
// it keeps those margins: width 700-40=660 and height 400-14-20=366. processEvents lets the resize
// be handled before the geometry is read.
TEST(EventLogWindow, DesignAndTheListHeldToTheEdges)
{
    WEventLog window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Eventlog"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(500, 180));
    EXPECT_EQ(window.minimumSize(), QSize(500, 180));
    QListWidget* list = window.List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), QStringLiteral("List"));
    EXPECT_EQ(list->geometry(), QRect(20, 14, 460, 146));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    window.show();
    window.resize(700, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->geometry(), QRect(20, 14, 660, 366));
    window.hide();
}
