// The update dialog: placing its controls, fetching and showing the
// description page, the blinking status line and its question, closing it,
// and comparing versions.

#include "UpdateTestFixture.h"

#include "update/UpdateDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <unistd.h>

// Tests of the update dialog, all working on the one dialog that UpdateDlgInstance returns; SetUp
// clears what a test can leave in it and TearDown aborts it, so the tests may run in any order.
class UpdateDialog : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        ASSERT_TRUE(server.IsListening());
        dialog = UpdateDlgInstance();
        // The one dialog, as a fresh one: what an earlier test left in it
        // would pass for this test's page.
        dialog->fOnDesk.reset();
        dialog->ActualProgVersion.clear();
        dialog->HTMLViewer1()->clear();
        // Cleared so that the once-only version warning in BadlyFormattedVersionsAreToldOnce is
        // not silenced by a message an earlier test already published.
        dialog->MsgAlreadyPublished = false;
        // 576 by 240 is the first case in OpeningAndActivationPlaceTheControls, and the control
        // positions it expects at that width are worked out from this size.
        dialog->resize(576, 240);
    }
    void TearDown() override
    {
        // The dialog is aborted before the base fixture ends, because activation leaves its
        // TimerUpdate running and a running timer would tick into the next test.
        dialog->DoAbort();
        UpdateTest::TearDown();
    }

    // Activates the dialog on page path and waits until the page is in.
    void ActivateOn(const QString& path)
    {
        dialog->WebAdress = server.Url(path);
        // DescriptionEnded must come for a failed fetch too, since
        // AFailedFetchShowsNothingAndLeavesNoFile waits here on a missing page; an ASSERT inside
        // this helper only leaves the helper, and the caller goes on.
        QSignalSpy ended(dialog, &UpdateDlg::DescriptionEnded);
        dialog->Event_Activate();
        ASSERT_TRUE(ended.wait(testsupport::kHangMs));
    }

    // The desktop folder is where the dialog saves the page, so this gives paths such as desktop +
    // "/DescriptionTapelounet (2).html" for comparison with fOnDesk.
    QString DescriptionFile(const QString& name) const { return desktop + QStringLiteral("/") + name; }

    LocalServer server;
    // The fixture does not own the dialog: it only resets it and aborts it.
    UpdateDlg* dialog = nullptr;
};

TEST_F(UpdateDialog, OpeningAndActivationPlaceTheControls)
{
    // Checked before any activation: these heights come from building the dialog, not from placing
    // its controls.
    EXPECT_EQ(dialog->PBAbort()->height(), 20);
    EXPECT_EQ(dialog->PBYes()->height(), 20);
    EXPECT_EQ(dialog->ProgBarURL()->height(), 20);
    server.Route("/page.html", {200, "<html><title>2.1.4</title></html>"});
    const struct {
        int width;
        int abortLeft;
        int barWidth;
    } cases[] = {{576, 248, 536}, {676, 298, 636}};
    for (const auto& c : cases) {
        dialog->resize(c.width, 240);
        ActivateOn(QStringLiteral("/page.html"));
        EXPECT_EQ(dialog->PBAbort()->geometry().topLeft(), QPoint(c.abortLeft, 39));
        EXPECT_EQ(dialog->ProgBarURL()->geometry(), QRect(20, 14, c.barWidth, 20));
        // Once the page is in, the progress bar is hidden while Abort stays on show.
        EXPECT_TRUE(dialog->ProgBarURL()->isHidden());
        EXPECT_FALSE(dialog->PBAbort()->isHidden());
    }
    // ShowUpdateDlg false: the dialog hides itself and works unseen.
    EXPECT_FALSE(dialog->isVisible());
    // Even unseen, the dialog keeps its update timer running and its waiting text, so the blinking
    // status line works whether or not it is shown.
    EXPECT_TRUE(dialog->TimerUpdate()->isActive());
    EXPECT_EQ(dialog->STProgramIsUpdate()->text(), QStringLiteral("Please wait, searching for updates on the web..."));

    // The viewer widens with the dialog.
    ShowUpdateDlg = true;
    dialog->show();
    dialog->resize(700, 240);
    // Lets the resize reach the dialog before the geometry is read; 700 less 40 gives the viewer's
    // 660.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->HTMLViewer1()->geometry(), QRect(20, 14, 660, 139));
    dialog->hide();
}

TEST_F(UpdateDialog, ThePageIsSavedUnderAFreeNameAndThatNameKept)
{
    server.Route("/page.html", {200, "<html><head><title>2.1.4</title></head><body>New</body></html>"});
    // The two empty files take the first two names, so the page has to go to "(2)"; each temporary
    // QFile closes its file when the statement ends.
    QFile(DescriptionFile("DescriptionTapelounet.html")).open(QIODevice::WriteOnly);
    QFile(DescriptionFile("DescriptionTapelounet (1).html")).open(QIODevice::WriteOnly);
    ActivateOn(QStringLiteral("/page.html"));
    const QString chosen = DescriptionFile("DescriptionTapelounet (2).html");
    ASSERT_TRUE(dialog->fOnDesk);
    EXPECT_EQ(dialog->fOnDesk->NativePath(), chosen);
    ASSERT_TRUE(QFile::exists(chosen));
    // The page's title is 2.1.4, so this field does not hold the title; OnlyAPageWithATitleIsShown
    // shows that it is filled only when a page with a title is read.
    EXPECT_EQ(dialog->ActualProgVersion, QStringLiteral("1.0.0"));

    // Ok deletes it; the next activation writes the same file again.
    dialog->PBOk()->click();
    // Ok deletes the saved page and also stops the update timer.
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_FALSE(dialog->TimerUpdate()->isActive());
    ActivateOn(QStringLiteral("/page.html"));
    EXPECT_TRUE(QFile::exists(chosen));
    // Since no "(3)" appears, the second activation reused the name it kept and did not search
    // again for a free one.
    EXPECT_FALSE(QFile::exists(DescriptionFile("DescriptionTapelounet (3).html")));
}

TEST_F(UpdateDialog, OnlyAPageWithATitleIsShown)
{
    const struct {
        const char* page;
        bool shown;
    } cases[] = {
        {"<html><Title>2.1.4</Title><p>page</p></html>", true},
        {"<HTML><TITLE>2.1.4</TITLE><p>page</p></HTML>", true},
        {"<html><title></title><p>page</p></html>", true},
        {"<html><title>no end<p>page</p></html>", false},
        {"<html><p>page</p>no start</title></html>", false},
        {"page", false},
    };
    for (const auto& c : cases) {
        server.Route("/page.html", {200, c.page});
        // Cleared for each case, so that a page shown by an earlier case cannot pass for this one.
        dialog->HTMLViewer1()->clear();
        dialog->ActualProgVersion.clear();
        ActivateOn(QStringLiteral("/page.html"));
        EXPECT_EQ(!dialog->ActualProgVersion.isEmpty(), c.shown) << c.page;
        EXPECT_EQ(dialog->HTMLViewer1()->toPlainText().contains(QStringLiteral("page")), c.shown) << c.page;
        // With ShowUpdateDlg false, the viewer stays hidden even while it holds the page.
        EXPECT_TRUE(dialog->HTMLViewer1()->isHidden()) << c.page; // ShowUpdateDlg is false
    }
    // Shown to the user when the dialog may be seen.
    ShowUpdateDlg = true;
    server.Route("/page.html", {200, "<html><title>2.1.4</title><body><p>Nouveaux mots</p></body></html>"});
    ActivateOn(QStringLiteral("/page.html"));
    EXPECT_FALSE(dialog->HTMLViewer1()->isHidden());
    EXPECT_TRUE(dialog->HTMLViewer1()->toPlainText().contains(QStringLiteral("Nouveaux mots")));
}

TEST_F(UpdateDialog, AFailedFetchShowsNothingAndLeavesNoFile)
{
    LocalServer::Reply cut{200, "<html><title>2.1.4</title>"};
    // The reply stops after its first ten bytes, so even what does arrive holds no whole title.
    cut.stallAfter = 10;
    server.Route("/cut.html", cut);
    // Either page fails whatever ends it: the stall's is given up quickly.
    SetDefaultTransferLimitsForTests(updatetest::QuickOnAStall());
    // After each failure, neither a version nor a file may be left behind.
    for (const char* path : {"/missing.html", "/cut.html"}) {
        ActivateOn(QString::fromUtf8(path));
        EXPECT_TRUE(dialog->ActualProgVersion.isEmpty()) << path;
        EXPECT_TRUE(DesktopFiles().isEmpty()) << path << DesktopFiles().join(", ").toStdString();
    }
    // A failed page fetch raises no message box of its own.
    EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(UpdateDialog, ThePageLoadsNothingElseAndOpensOnlyWebLinks)
{
    const QString picture = testsupport::FixturePath(QStringLiteral("picture.png"));
    // The page tries a script, a local stylesheet and a local picture, given both as a file URL
    // and as a bare path; the viewer must load none of them.
    server.Route("/page.html",
                 {200, "<html><head><title>2.1.4</title><script>document.write('ran')</script>"
                       "<link rel=\"stylesheet\" href=\"file:///etc/hostname\"></head><body>"
                       "<img src=\"file://" + picture.toUtf8() + "\"><img src=\"" + picture.toUtf8() + "\">"
                       "<a href=\"file:///etc/passwd\">local</a></body></html>"});
    ShowUpdateDlg = true;
    ActivateOn(QStringLiteral("/page.html"));
    QTextDocument* page = dialog->HTMLViewer1()->document();
    EXPECT_FALSE(dialog->HTMLViewer1()->toPlainText().contains(QStringLiteral("ran")));
    EXPECT_FALSE(page->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
    EXPECT_FALSE(page->resource(QTextDocument::ImageResource, QUrl(picture)).isValid());
    EXPECT_FALSE(page->resource(QTextDocument::StyleSheetResource, QUrl("file:///etc/hostname")).isValid());

    // Clicks are sent straight to the viewer's signal: the file link is dropped, and only the web
    // link reaches urls.
    emit dialog->HTMLViewer1()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(urls.isEmpty());
    emit dialog->HTMLViewer1()->anchorClicked(QUrl(QStringLiteral("https://www.brindaloue.example/")));
    EXPECT_EQ(urls, QStringList{"https://www.brindaloue.example/"});
}

TEST_F(UpdateDialog, TheStatusBlinksAndTheSixteenthSecondAsks)
{
    server.Route("/page.html", {200, "<html><title>2.1.4</title></html>"});
    ActivateOn(QStringLiteral("/page.html"));
    // With the timer stopped, only the calls below count as ticks, so the tick number is exact.
    dialog->TimerUpdate()->stop(); // the ticks come from the test
    for (int tick = 1; tick <= 15; ++tick) {
        dialog->TimerUpdate_Action();
        // The status line shows on odd ticks and hides on even ones: tick 1 shows it, tick 2 hides
        // it, and so on up to 15.
        EXPECT_EQ(!dialog->STProgramIsUpdate()->isHidden(), tick % 2 == 1) << tick;
    }
    EXPECT_TRUE(boxes.calls.isEmpty());

    // Yes: a new count of fifteen.
    boxes.answers = {MsgBoxAnswerYes};
    // The sixteenth tick asks the question, and Yes sets NumberOfTry back to 0 and keeps the timer
    // going.
    dialog->TimerUpdate_Action();
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Research at:\n") + server.Url("/page.html")
                                       + QStringLiteral("\nis unsuccessful. Do you want to continue ?"));
    EXPECT_EQ(boxes.calls[0].style, 52);
    EXPECT_EQ(boxes.calls[0].title, QStringLiteral("Warning !"));
    EXPECT_EQ(dialog->NumberOfTry, 0);
    EXPECT_TRUE(dialog->TimerUpdate()->isActive());
    dialog->TimerUpdate()->stop();

    // No, sixteen ticks later: the dialog stops and its file goes.
    for (int tick = 1; tick <= 15; ++tick)
        dialog->TimerUpdate_Action();
    EXPECT_EQ(boxes.calls.size(), 1);
    // Set to true so the test can show that the No answer clears it.
    dialog->IsOk = true;
    boxes.answers = {MsgBoxAnswerNo};
    // Sixteen ticks after the reset, No clears IsOk, stops the timer, hides the dialog and removes
    // the saved page.
    dialog->TimerUpdate_Action();
    EXPECT_EQ(boxes.calls.size(), 2);
    EXPECT_FALSE(dialog->IsOk);
    EXPECT_FALSE(dialog->TimerUpdate()->isActive());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(DesktopFiles().isEmpty());
}

TEST_F(UpdateDialog, TheButtonsCloseIt)
{
    server.Route("/page.html", {200, "<html><title>2.1.4</title></html>"});
    const struct {
        // This is a pointer to the dialog's button getter, so a single loop can click each of the
        // four buttons.
        QPushButton* (UpdateDlg::*button)() const;
        bool isOk;
    } cases[] = {{&UpdateDlg::PBYes, true}, {&UpdateDlg::PBNo, false}, {&UpdateDlg::PBOk, false},
                 {&UpdateDlg::PBAbort, false}};
    for (const auto& c : cases) {
        ActivateOn(QStringLiteral("/page.html"));
        // IsOk starts opposite to the expected value, so each click has to set it: only Yes leaves
        // it true.
        dialog->IsOk = !c.isOk;
        (dialog->*c.button)()->click();
        EXPECT_EQ(dialog->IsOk, c.isOk);
        EXPECT_FALSE(dialog->TimerUpdate()->isActive());
        EXPECT_TRUE(DesktopFiles().isEmpty());
    }
}

TEST_F(UpdateDialog, VersionsAreComparedPartByPart)
{
    const struct {
        const char* program;
        const char* web;
        bool less;
    } cases[] = {
        {"2.0.9", "2.1.0", true},  {"1.10.0", "2.0.0", true}, {"1.9.0", "1.10.0", true},
        {"1.10.0", "1.9.0", false}, {"2.1.3", "2.1.3", false}, {"2.1.3", "2.1.3.1", false},
        {"2.1.3.1", "2.1.4", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialog->IsProgVersionLessThanWebVersion(QString::fromUtf8(c.program), QString::fromUtf8(c.web)),
                  c.less)
            << c.program << " against " << c.web;
    // Well-formed versions raise no message.
    EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(UpdateDialog, BadlyFormattedVersionsAreToldOnce)
{
    ShowUpdateDlg = true;
    // Both pairs are malformed, yet only one message comes: the first one sets
    // MsgAlreadyPublished, and ShowUpdateDlg is turned off.
    EXPECT_FALSE(dialog->IsProgVersionLessThanWebVersion(QStringLiteral("2.1"), QStringLiteral("2.1.0")));
    EXPECT_FALSE(dialog->IsProgVersionLessThanWebVersion(QStringLiteral("2.1.3.4"), QStringLiteral("2.1.3.5")));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text,
              QStringLiteral("Warging ! The version numbers 2.1 or \"2.1.0\" are not well formatted"));
    EXPECT_FALSE(ShowUpdateDlg);

    // A fresh dialog told that the page was not found aborts.
    dialog->MsgAlreadyPublished = false;
    dialog->IsOk = true;
    boxes.calls.clear();
    // A web version of "404 not found" gives the not-found message instead of the format warning,
    // and it clears IsOk.
    EXPECT_FALSE(dialog->IsProgVersionLessThanWebVersion(QStringLiteral("1.0.0"), QStringLiteral("404 not found")));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("The description file:\n was not found."));
    EXPECT_FALSE(dialog->IsOk);
}

TEST_F(UpdateDialog, ViewerEvents)
{
    dialog->HTMLViewer1_DocumentProgressChanged(QString(), 40);
    EXPECT_EQ(dialog->ProgBarURL()->value(), 40);
    // A value of −1 leaves the bar where it was.
    dialog->HTMLViewer1_DocumentProgressChanged(QString(), -1);
    EXPECT_EQ(dialog->ProgBarURL()->value(), 40);
    dialog->HTMLViewer1_DocumentProgressChanged(QString(), 100);
    EXPECT_EQ(dialog->ProgBarURL()->value(), 100);
    dialog->NoError = true;
    // An error clears NoError and shows the viewer's own text unchanged.
    dialog->HTMLViewer1_Error(-1, QStringLiteral("The page could not be shown"));
    EXPECT_FALSE(dialog->NoError);
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("The page could not be shown"));
}

// The page is never written through a symbolic link on the desktop, and
// closing the dialog deletes only the page it saved itself.
TEST_F(UpdateDialog, LinksOnTheDesktopAreLeftAloneAndOnlyItsOwnPageDeleted)
{
    server.Route("/page.html", {200, "<html><title>2.1.4</title><p>page</p></html>"});
    // This folder lies outside the desktop, under configHome, so any file written there through a
    // link can be seen.
    const QString outside = configHome.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    const QString nowhere = outside + QStringLiteral("/planted.html");
    const QString kept = outside + QStringLiteral("/kept.html");
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::WriteOnly));
    keptFile.write("the user's own");
    keptFile.close();
    // symLinkTarget is empty for a plain file, so a link replaced by a file would fail these
    // checks.
    const auto linkTarget = [this](const char* name) {
        return QFileInfo(DescriptionFile(QString::fromUtf8(name))).symLinkTarget();
    };
    const auto readKept = [&kept] {
        QFile file(kept);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // A link leading nowhere takes the first name.
    ASSERT_EQ(::symlink(nowhere.toUtf8().constData(),
                        DescriptionFile("DescriptionTapelounet.html").toUtf8().constData()),
              0);
    // The dangling link at the first name makes the dialog skip that name, and nothing gets
    // created at the link's target.
    ActivateOn(QStringLiteral("/page.html"));
    ASSERT_TRUE(dialog->fOnDesk);
    EXPECT_EQ(dialog->fOnDesk->Name(), QStringLiteral("DescriptionTapelounet (1).html"));
    EXPECT_FALSE(dialog->ActualProgVersion.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // Fetched again, the page replaces its own file under the same name.
    ActivateOn(QStringLiteral("/page.html"));
    EXPECT_EQ(dialog->fOnDesk->Name(), QStringLiteral("DescriptionTapelounet (1).html"));
    // The dangling link still counts among the desktop's files, next to the page.
    EXPECT_EQ(DesktopFiles(), (QStringList{"DescriptionTapelounet (1).html", "DescriptionTapelounet.html"}));

    // Its file swapped for a link to a file outside: Abort leaves both.
    ASSERT_TRUE(QFile::remove(DescriptionFile("DescriptionTapelounet (1).html")));
    ASSERT_EQ(::symlink(kept.toUtf8().constData(),
                        DescriptionFile("DescriptionTapelounet (1).html").toUtf8().constData()),
              0);
    // Abort must delete neither the link nor the file it points to.
    dialog->PBAbort()->click();
    EXPECT_EQ(linkTarget("DescriptionTapelounet (1).html"), kept);
    EXPECT_EQ(readKept(), QByteArray("the user's own"));

    // The next fetch leaves the name to the link and takes a free one.
    ActivateOn(QStringLiteral("/page.html"));
    // Name "(1)" is now a link, so the fetch goes on to "(2)".
    EXPECT_EQ(dialog->fOnDesk->Name(), QStringLiteral("DescriptionTapelounet (2).html"));
    EXPECT_EQ(readKept(), QByteArray("the user's own"));
    dialog->PBOk()->click();
    EXPECT_EQ(DesktopFiles(), (QStringList{"DescriptionTapelounet (1).html", "DescriptionTapelounet.html"}));
    EXPECT_EQ(linkTarget("DescriptionTapelounet.html"), nowhere);
    EXPECT_EQ(linkTarget("DescriptionTapelounet (1).html"), kept);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // QDir::Hidden is included so that a stray hidden file written outside would show up as well.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.html"});
}

// Texts from the web reach the dialog's messages on one short line.
TEST_F(UpdateDialog, TheWebsTextsAreShownOnOneShortLine)
{
    // The web version carries a newline, a right-to-left override and 300 words, yet the warning
    // shows it on one line, cut off with an ellipsis.
    EXPECT_FALSE(dialog->IsProgVersionLessThanWebVersion(
        QStringLiteral("2.1"), QStringLiteral("2.1\nSECURITY ALERT\u202e ") + QStringLiteral("mot ").repeated(300)));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text.toStdString(), QStringLiteral("Warging ! The version numbers 2.1 or \"2.1 SECURITY ALERT mot mot mot "
                                                  "mot mot m…\" are not well formatted").toStdString());

    boxes.calls.clear();
    boxes.answers = {MsgBoxAnswerNo};
    dialog->WebAdress = QStringLiteral("https://x.example/\nCall 0800\u202e/") + QStringLiteral("p").repeated(500);
    dialog->TimerUpdate()->stop();
    // At 15 tries, the next tick is the one that asks.
    dialog->NumberOfTry = 15;
    dialog->TimerUpdate_Action();
    ASSERT_EQ(boxes.calls.size(), 1);
    const QStringList lines = boxes.calls[0].text.split(u'\n');
    // The three lines are the header, the address and the question; the address's newline must not
    // add a fourth.
    ASSERT_EQ(lines.size(), 3);
    // The address line is cut to kShownLineLength characters plus the ellipsis.
    EXPECT_EQ(lines[1].size(), kShownLineLength + 1);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("https://x.example/ Call 0800/ppp")));
}
