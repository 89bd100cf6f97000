// The update download window against a local server: the file it writes on
// the desktop, its verdict, cancelling, and how it shows the progress.

#include "UpdateTestFixture.h"

#include "update/WLoadUpdate.h"

#include "support/Leftovers.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <unistd.h>

class DownloadWindow : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        ASSERT_TRUE(server.IsListening());
        window = WLoadUpdateInstance();
        UpdateFileName = QStringLiteral("Setup.dmg");
        UpdateFileExt = QStringLiteral(".dmg");
    }
    void TearDown() override
    {
        if (window->IsDownloading()) {
            QSignalSpy ended(window, &WLoadUpdate::DownloadEnded);
            window->PBCancel()->click();
            ended.wait(testsupport::kHangMs);
        }
        window->hide();
        UpdateTest::TearDown();
    }

    // Shows the window on path, presses Go and waits for the verdict.
    void DownloadFrom(const QString& path)
    {
        UpdateFileURL = server.Url(path);
        window->Event_Activate();
        QSignalSpy ended(window, &WLoadUpdate::DownloadEnded);
        Press(window->PBGo());
        ASSERT_TRUE(ended.wait(testsupport::kHangMs));
    }

    // Clicks a button the user can see and reach.
    static void Press(QPushButton* button)
    {
        ASSERT_FALSE(button->isHidden()) << button->objectName().toStdString();
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
    }

    QByteArray DesktopFile(const QString& name) const
    {
        QFile file(desktop + QStringLiteral("/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LocalServer server;
    WLoadUpdate* window = nullptr;
};

TEST(GroupDigits, ABlankBeforeEachGroupOfThreeFromTheRight)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},         {"1", "1"},           {"123", "123"},       {"1234", "1 234"},
                 {"123456", "123 456"}, {"1234567", "1 234 567"}, {"-1234", "-1 234"}, {"-123", "- 123"}};
    for (const auto& c : cases)
        EXPECT_EQ(GroupDigits(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(DownloadWindow, ADownloadWithoutASizeSucceedsAndNamesItsFile)
{
    const QByteArray data(1234567, 'u');
    LocalServer::Reply unsized{200, data};
    unsized.sendLength = false;
    server.Route("/Setup.dmg", unsized);
    SetLanguage(1);

    DownloadFrom(QStringLiteral("/Setup.dmg"));
    EXPECT_EQ(window->Result()->text(), QStringLiteral("Le téléchargement est réussi (Setup.dmg, 1 234 567 octets)"));
    EXPECT_TRUE(window->IsOk);
    EXPECT_FALSE(window->PBUpdate()->isHidden());
    EXPECT_TRUE(window->PBGo()->isHidden());
    EXPECT_FALSE(window->PBCancel()->isHidden());
    EXPECT_TRUE(window->PBProgress()->isHidden());
    EXPECT_EQ(DesktopFile("Setup.dmg"), data);
    ASSERT_TRUE(UpdateFile);
    EXPECT_EQ(UpdateFile->Name(), QStringLiteral("Setup.dmg"));

    // The next download goes beside it; "Do update" hides the window and
    // keeps the verdict.
    DownloadFrom(QStringLiteral("/Setup.dmg"));
    EXPECT_EQ(DesktopFile("Setup (1).dmg"), data);
    Press(window->PBUpdate());
    EXPECT_TRUE(window->IsOk);
    EXPECT_EQ(DesktopFiles(), (QStringList{"Setup (1).dmg", "Setup.dmg"}));

    // Coming back to the window puts it in its ready state.
    window->Event_Activate();
    EXPECT_FALSE(window->IsOk);
    EXPECT_FALSE(UpdateFile);
    EXPECT_TRUE(window->Result()->text().isEmpty());
    EXPECT_EQ(window->LabelUrl()->text(), server.Url("/Setup.dmg"));
    EXPECT_FALSE(window->PBGo()->isHidden());
    EXPECT_TRUE(window->PBUpdate()->isHidden());
    EXPECT_EQ(window->PBCancel()->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(window->PBProgress()->value(), 0);
}

TEST(DownloadFileName, APlainNameOfSafeCharactersWhateverItIsGiven)
{
    const struct {
        const char* name;
        const char* ext;
        qint64 n;
        const char* file;
    } cases[] = {
        {"Setup.dmg", ".dmg", 0, "Setup.dmg"},
        {"Setup.dmg", ".dmg", 2, "Setup (2).dmg"},
        {"Notes.txt.bak", ".txt", 1, "Notes.bak (1).txt"},
        {"Mise à jour 2,1 (beta)+.tar.gz", ".tar.gz", 0, "Mise à jour 2,1 (beta)+.tar.gz"},
        {"NoExt", "", 0, "NoExt"},
        // Folders, climbing up, hiding, and what a terminal or a shell reads.
        {"../../outside.tar.gz", ".tar.gz", 0, "outside.tar.gz"},
        {"/etc/cron.d/job", "", 0, "job"},
        {"C:\\Windows\\evil.exe", ".exe", 0, "C__Windows_evil.exe"},
        {".bashrc", "", 0, "bashrc"},
        {" . .hidden", ".dmg", 0, "hidden.dmg"},
        {"a..b...c.dmg", ".dmg", 0, "a.b.c.dmg"},
        {"line\nbreak\r\t\x1b[31m.dmg", ".dmg", 0, "line_break____31m.dmg"},
        {"$(rm -rf ~);`x`|&<>*?\"'.dmg", ".dmg", 0, "_(rm -rf _)__x_________.dmg"},
        // The extension is held to the same rule.
        {"Setup", "/../../.profile", 0, "Setup_._._.profile"},
        {"Setup", "..", 0, "Setup"},
        {"Setup", "dmg", 1, "Setup (1)dmg"},
        {"Setup.dmg", ".dmg\n", 0, "Setup.dmg.dmg_"},
        // Nothing left: the fallback name.
        {"", ".dmg", 0, "Tapelounet-update.dmg"},
        {"..", "", 1, "Tapelounet-update (1)"},
        {"dir/", ".zip", 0, "Tapelounet-update.zip"},
        {".dmg", ".dmg", 0, "Tapelounet-update.dmg"},
    };
    for (const auto& c : cases) {
        const QString file = DownloadFileName(QString::fromUtf8(c.name), QString::fromUtf8(c.ext), c.n);
        EXPECT_EQ(file, QString::fromUtf8(c.file)) << c.name << " + " << c.ext;
        EXPECT_FALSE(file.contains(u'/')) << c.name;
        EXPECT_FALSE(file.contains(QStringLiteral(".."))) << c.name;
        EXPECT_FALSE(file.startsWith(u'.')) << c.name;
    }
}

TEST_F(DownloadWindow, TheExtensionMovesToTheEndAndFoldersAreDropped)
{
    server.Route("/f", {200, "data"});
    const struct {
        const char* name;
        const char* ext;
        const char* first;
        const char* second;
    } cases[] = {
        {"Notes.txt.bak", ".txt", "Notes.bak.txt", "Notes.bak (1).txt"},
        {"../../outside.tar.gz", ".tar.gz", "outside.tar.gz", "outside (1).tar.gz"},
        {"NoExt", "", "NoExt", "NoExt (1)"},
        {"../.config/autostart\n.desktop", "/../../x.desktop", "autostart_.desktop_._._x.desktop",
         "autostart_.desktop (1)_._._x.desktop"},
    };
    for (const auto& c : cases) {
        UpdateFileName = QString::fromUtf8(c.name);
        UpdateFileExt = QString::fromUtf8(c.ext);
        DownloadFrom(QStringLiteral("/f"));
        DownloadFrom(QStringLiteral("/f"));
        EXPECT_EQ(DesktopFile(QString::fromUtf8(c.first)), QByteArray("data")) << c.name;
        EXPECT_EQ(DesktopFile(QString::fromUtf8(c.second)), QByteArray("data")) << c.name;
    }
    EXPECT_EQ(DesktopFiles().size(), 8);
    // Nothing beside the desktop.
    EXPECT_EQ(QDir(configHome.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"Brindaloue", "Desktop", "user-dirs.dirs"}));
}

TEST_F(DownloadWindow, AFailureIsShownByItsCodeAndLeavesNothing)
{
    LocalServer::Reply stall{200, QByteArray(50000, 's')};
    stall.stallAfter = 2000;
    server.Route("/stall", stall);
    server.Redirect("/loop", "/loop");
    server.Route("/big", {200, QByteArray(5000, 'b')});
    LocalServer::Reply bigUnsized{200, QByteArray(5000, 'b')};
    bigUnsized.sendLength = false;
    server.Route("/big-unsized", bigUnsized);
    const struct {
        const char* name;
        QString url;
        int code;
        qint64 cap = WLoadUpdate::kMaxDownloadBytes; // small for the files over it
    } cases[] = {
        {"not found", server.Url("/missing"), 22},
        {"a stalled server", server.Url("/stall"), 28},
        {"a redirect loop", server.Url("/loop"), 47},
        {"plain http elsewhere", QStringLiteral("http://192.0.2.10:%1/Setup.dmg").arg(server.Port()), 1},
        {"another scheme", QStringLiteral("ftp://127.0.0.1:%1/Setup.dmg").arg(server.Port()), 1},
        {"a file over the cap", server.Url("/big"), 63, 4096},
        {"a file over the cap, unannounced", server.Url("/big-unsized"), 63, 4096},
    };
    for (const auto& c : cases) {
        // Only the stall is given up by time; every other case has time
        // enough whatever the machine does, to fail as it should.
        SetDefaultTransferLimitsForTests(c.code == CurlEasy::kTimedOut ? updatetest::QuickOnAStall()
                                                                       : updatetest::PatientLimits());
        UpdateFileURL = c.url;
        window->MaxDownloadBytes = c.cap;
        window->Event_Activate();
        QSignalSpy ended(window, &WLoadUpdate::DownloadEnded);
        Press(window->PBGo());
        ASSERT_TRUE(ended.wait(testsupport::kHangMs)) << c.name;
        EXPECT_EQ(window->Result()->text(), QStringLiteral("Result: error # %1").arg(c.code)) << c.name;
        EXPECT_FALSE(window->IsOk) << c.name;
        EXPECT_TRUE(window->PBUpdate()->isHidden()) << c.name;
        EXPECT_FALSE(window->PBGo()->isHidden()) << c.name;
        EXPECT_TRUE(window->PBGo()->isEnabled()) << c.name;
        EXPECT_FALSE(window->PBCancel()->isHidden()) << c.name;
        EXPECT_TRUE(DesktopFiles().isEmpty()) << c.name << ": " << DesktopFiles().join(", ").toStdString();
    }
    // Nothing left means the same name is free for the next try.
    window->MaxDownloadBytes = WLoadUpdate::kMaxDownloadBytes;
    server.Route("/Setup.dmg", {200, "ok"});
    DownloadFrom(QStringLiteral("/Setup.dmg"));
    EXPECT_EQ(DesktopFiles(), QStringList{"Setup.dmg"});
}

TEST_F(DownloadWindow, CancelEndsTheTransferAndLeavesNothing)
{
    LocalServer::Reply slow{200, QByteArray(100000, 'c')};
    slow.stallAfter = 25000;
    server.Route("/slow", slow);
    UpdateFileURL = server.Url("/slow");
    window->show();
    window->Event_Activate();
    QSignalSpy ended(window, &WLoadUpdate::DownloadEnded);
    Press(window->PBGo());
    ASSERT_TRUE(WaitFor([this] { return window->Result()->text() == QStringLiteral("25 %"); }));
    EXPECT_EQ(window->PBProgress()->value(), 25);
    EXPECT_FALSE(window->PBGo()->isEnabled()); // one download at a time
    Press(window->PBCancel());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->IsOk);
    ASSERT_TRUE(ended.wait(testsupport::kHangMs));
    EXPECT_TRUE(DesktopFiles().isEmpty()) << DesktopFiles().join(", ").toStdString();
    EXPECT_FALSE(window->IsDownloading());
}

TEST_F(DownloadWindow, TheProgressAsTheServerAnnouncesIt)
{
    window->Event_Activate();
    const struct {
        qint64 total;
        qint64 now;
        int bar;
        const char* text;
    } cases[] = {{1024, 512, 50, "50 %"}, {1024, 0, 0, "0 %"}, {1024, 1024, 100, "100 %"},
                 {100, 150, 100, "150 %"} /* more than announced: the bar stays full */,
                 {0, 4096, 100, "Downloading..."}};
    for (const auto& c : cases) {
        window->ShowProgress(c.total, c.now);
        EXPECT_EQ(window->PBProgress()->value(), c.bar) << c.text;
        EXPECT_EQ(window->Result()->text(), QString::fromUtf8(c.text));
    }
}

TEST_F(DownloadWindow, ADownloadThatDripsIsGivenUpAtItsDeadline)
{
    // A byte a second passes the low-speed rule. The download's own
    // deadline ends it: 2 s, and the 1000 bytes announced add 15 ms at
    // 64 KiB a second. A feed's deadline, like the low-speed rule, would
    // let it run ten minutes, far past the test's limit.
    LocalServer::Reply drip{200, QByteArray(1000, 'd')};
    drip.dripMs = 1000;
    server.Route("/Setup.dmg", drip);
    TransferLimits limits = updatetest::PatientLimits();
    limits.lowSpeedSeconds = 600;
    limits.deadline = {600000, 0};
    limits.downloadDeadline = {2000, 64 * 1024};
    SetDefaultTransferLimitsForTests(limits);

    DownloadFrom(QStringLiteral("/Setup.dmg"));
    EXPECT_EQ(window->Result()->text(), QStringLiteral("Result: error # 28"));
    EXPECT_FALSE(window->IsOk);
    EXPECT_FALSE(window->PBGo()->isHidden());
    EXPECT_TRUE(window->PBGo()->isEnabled());
    EXPECT_TRUE(window->PBUpdate()->isHidden());
    EXPECT_TRUE(DesktopFiles().isEmpty()) << DesktopFiles().join(", ").toStdString();
}

TEST_F(DownloadWindow, TheDownloadTrustsTheAuthoritiesOfTheUpdateSettings)
{
    LocalServer tls(true);
    ASSERT_TRUE(tls.IsListening());
    tls.Route("/Setup.dmg", {200, "signed by the test authority"});

    // Settings naming the test authority, as a build with a private one has.
    ASSERT_TRUE(app.WriteFeed(tls.Url("/feed.xml"), LocalServer::CAFile()));
    ASSERT_TRUE(UpdateClient::LoadFramework(FolderItem(app.SettingsFolder())));
    UpdateFileURL = tls.Url("/Setup.dmg");
    window->Event_Activate();
    QSignalSpy ended(window, &WLoadUpdate::DownloadEnded);
    Press(window->PBGo());
    ASSERT_TRUE(ended.wait(testsupport::kHangMs));
    EXPECT_TRUE(window->IsOk) << window->Result()->text().toStdString();
    EXPECT_EQ(DesktopFile("Setup.dmg"), QByteArray("signed by the test authority"));

    // Settings without it: the system's authorities do not know the server.
    ASSERT_TRUE(app.WriteFeed(tls.Url("/feed.xml")));
    ASSERT_TRUE(UpdateClient::LoadFramework(FolderItem(app.SettingsFolder())));
    window->Event_Activate();
    Press(window->PBGo());
    ASSERT_TRUE(ended.wait(testsupport::kHangMs));
    EXPECT_EQ(window->Result()->text(), QStringLiteral("Result: error # 60"));
    EXPECT_EQ(DesktopFiles(), QStringList{"Setup.dmg"});
}

// A name the file system would refuse (more than 255 bytes) is cut short at
// the end of its base: the number and the extension stay.
TEST(DownloadFileName, ALongNameIsCutToWhatTheFileSystemTakes)
{
    const QString e = QStringLiteral("é"); // two bytes
    const struct {
        QString name;
        QString ext;
        qint64 n;
        qsizetype max;
        QString file;
    } cases[] = {
        {QStringLiteral("a").repeated(245) + QStringLiteral(".dmg"), QStringLiteral(".dmg"), 0, 255,
         QStringLiteral("a").repeated(245) + QStringLiteral(".dmg")},
        {QStringLiteral("a").repeated(251) + QStringLiteral(".dmg"), QStringLiteral(".dmg"), 0, 255,
         QStringLiteral("a").repeated(251) + QStringLiteral(".dmg")},
        {QStringLiteral("a").repeated(300) + QStringLiteral(".dmg"), QStringLiteral(".dmg"), 0, 255,
         QStringLiteral("a").repeated(251) + QStringLiteral(".dmg")},
        {QStringLiteral("a").repeated(300) + QStringLiteral(".dmg"), QStringLiteral(".dmg"), 12, 255,
         QStringLiteral("a").repeated(246) + QStringLiteral(" (12).dmg")},
        // Characters of several bytes are never cut in two.
        {e.repeated(200) + QStringLiteral(".tar.gz"), QStringLiteral(".tar.gz"), 0, 255,
         e.repeated(124) + QStringLiteral(".tar.gz")},
        // A blank or a dot that the cut leaves at the end goes.
        {QStringLiteral("a").repeated(250) + QStringLiteral(" b.dmg"), QStringLiteral(".dmg"), 0, 255,
         QStringLiteral("a").repeated(250) + QStringLiteral(".dmg")},
        // An extension keeps at most half of the room.
        {QStringLiteral("Setup"), QStringLiteral(".") + QStringLiteral("x").repeated(300), 0, 255,
         QStringLiteral("Setup.") + QStringLiteral("x").repeated(126)},
        // A file system that takes fewer bytes.
        {QStringLiteral("Tapelounet-2.1.0-linux.tar.gz"), QStringLiteral(".tar.gz"), 3, 20,
         QStringLiteral("Tapeloune (3).tar.gz")},
    };
    for (const auto& c : cases) {
        const QString file = DownloadFileName(c.name, c.ext, c.n, c.max);
        EXPECT_EQ(file, c.file) << c.name.size() << " + " << c.ext.size();
        EXPECT_LE(file.toUtf8().size(), c.max);
    }
}

TEST_F(DownloadWindow, ALongNameIsShortenedAndDownloads)
{
    server.Route("/f", {200, "data"});
    for (int length : {250, 251, 300}) {
        UpdateFileName = QStringLiteral("u").repeated(length) + QStringLiteral(".dmg");
        DownloadFrom(QStringLiteral("/f"));
        EXPECT_TRUE(window->IsOk) << length << ": " << window->Result()->text().toStdString();
        ASSERT_TRUE(UpdateFile) << length;
        EXPECT_LE(UpdateFile->Name().toUtf8().size(), 255) << length;
        EXPECT_TRUE(UpdateFile->Name().endsWith(QStringLiteral(".dmg"))) << length;
        EXPECT_EQ(DesktopFile(UpdateFile->Name()), QByteArray("data")) << length;
    }
    // 251 and 300 make the same longest name: the second is numbered.
    EXPECT_EQ(DesktopFiles().size(), 3);
    EXPECT_TRUE(DesktopFiles().contains(QStringLiteral("u").repeated(247) + QStringLiteral(" (1).dmg")));
}

// A desktop on a file system with shorter names (an encrypted home folder
// takes some 143 bytes): the name is cut to what that desktop takes, with
// its number and extension, and the download succeeds.
TEST_F(DownloadWindow, ALongNameFitsADesktopWithShorterNames)
{
    FolderItem::SetMaxNameBytesForTests(143);
    server.Route("/f", {200, "data"});
    UpdateFileName = QStringLiteral("u").repeated(200) + QStringLiteral(".dmg");
    DownloadFrom(QStringLiteral("/f"));
    EXPECT_TRUE(window->IsOk) << window->Result()->text().toStdString();
    DownloadFrom(QStringLiteral("/f"));
    EXPECT_TRUE(window->IsOk) << window->Result()->text().toStdString();
    const QStringList files{QStringLiteral("u").repeated(135) + QStringLiteral(" (1).dmg"),
                            QStringLiteral("u").repeated(139) + QStringLiteral(".dmg")};
    EXPECT_EQ(DesktopFiles().join(u'|').toStdString(), files.join(u'|').toStdString());
    for (const QString& file : files) {
        EXPECT_EQ(file.toUtf8().size(), 143);
        EXPECT_EQ(DesktopFile(file), QByteArray("data"));
    }
}

// A symbolic link on the desktop with the chosen name takes that name like a
// file: the download never goes where a link leads, even nowhere yet.
TEST_F(DownloadWindow, LinksWithTheChosenNameAreLeftAlone)
{
    const QString outside = configHome.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    const QString kept = outside + QStringLiteral("/kept.dmg");
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::WriteOnly));
    keptFile.write("the user's own");
    keptFile.close();
    const QString nowhere = outside + QStringLiteral("/planted.dmg");
    ASSERT_EQ(::symlink(nowhere.toUtf8().constData(), (desktop + QStringLiteral("/Setup.dmg")).toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(kept.toUtf8().constData(), (desktop + QStringLiteral("/Setup (1).dmg")).toUtf8().constData()),
              0);
    server.Route("/Setup.dmg", {200, "update"});

    DownloadFrom(QStringLiteral("/Setup.dmg"));
    EXPECT_TRUE(window->IsOk);
    EXPECT_EQ(UpdateFile->Name(), QStringLiteral("Setup (2).dmg"));
    EXPECT_EQ(DesktopFile("Setup (2).dmg"), QByteArray("update"));
    EXPECT_EQ(QFileInfo(desktop + QStringLiteral("/Setup.dmg")).symLinkTarget(), nowhere);
    EXPECT_EQ(QFileInfo(desktop + QStringLiteral("/Setup (1).dmg")).symLinkTarget(), kept);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(DesktopFile("Setup (1).dmg"), QByteArray("the user's own"));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.dmg"});
}

// A link put in the file's place while the transfer runs keeps the name:
// the download fails, and writes neither the link nor where it leads. The
// server holds the body back until the link is there.
TEST_F(DownloadWindow, ALinkPutInPlaceDuringTheTransferIsLeftAlone)
{
    const QString outside = configHome.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    const QString nowhere = outside + QStringLiteral("/planted.dmg");
    LocalServer::Reply held{200, QByteArray(1000, 'd')};
    held.stallAfter = 100;
    held.holdRest = true;
    server.Route("/Setup.dmg", held);
    UpdateFileURL = server.Url(QStringLiteral("/Setup.dmg"));
    window->Event_Activate();
    QSignalSpy ended(window, &WLoadUpdate::DownloadEnded);
    Press(window->PBGo());
    ASSERT_TRUE(UpdateFile);
    EXPECT_EQ(UpdateFile->Name(), QStringLiteral("Setup.dmg"));
    // The first tenth has arrived: the transfer runs.
    ASSERT_TRUE(WaitFor([&] { return window->Result()->text() == QStringLiteral("10 %") || !ended.isEmpty(); }));
    ASSERT_TRUE(ended.isEmpty()) << window->Result()->text().toStdString();
    ASSERT_EQ(::symlink(nowhere.toUtf8().constData(), UpdateFile->NativePath().toUtf8().constData()), 0);
    server.ReleaseHeld();
    ASSERT_TRUE(ended.wait(testsupport::kHangMs));
    EXPECT_EQ(window->Result()->text(), QStringLiteral("Result: error # 23"));
    EXPECT_FALSE(window->IsOk);
    EXPECT_EQ(QFileInfo(desktop + QStringLiteral("/Setup.dmg")).symLinkTarget(), nowhere);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(DesktopFiles(), QStringList{"Setup.dmg"}); // the link alone
}

// A crash during a download leaves its hidden file on the desktop: the next
// download deletes those that runs that have ended left, and nothing else.
TEST_F(DownloadWindow, ADownloadDeletesTheHiddenFilesOfDownloadsCutShort)
{
    const QString crashed = desktop + QStringLiteral("/.tapelounet-1k3x9q0v7zb2m.part");
    const QString writing = desktop + QStringLiteral("/.tapelounet-5c8.part"); // another copy, now
    const QString other = desktop + QStringLiteral("/.tapelounet-notes.txt");
    ASSERT_TRUE(testsupport::PlantFile(crashed, QByteArray(5000, 'u'), true));
    ASSERT_TRUE(testsupport::PlantFile(writing, "the other copy's", false));
    ASSERT_TRUE(testsupport::PlantFile(other, "the user's", true));
    server.Route("/Setup.dmg", {200, "update"});

    DownloadFrom(QStringLiteral("/Setup.dmg"));
    EXPECT_TRUE(window->IsOk);
    EXPECT_EQ(DesktopFile("Setup.dmg"), QByteArray("update"));
    EXPECT_EQ(DesktopFiles(), (QStringList{".tapelounet-5c8.part", ".tapelounet-notes.txt", "Setup.dmg"}));
}
