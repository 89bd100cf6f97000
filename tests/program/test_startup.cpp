#include "ProgramTestFixture.h"

#include "content/ResourceCatalogue.h"
#include "support/GameFolder.h"
#include "support/TestSupport.h"

#include "content/GameData.h"
#include "dialogs/PrefsDlg.h"
#include "game/WCongratule.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/SoundEngine.h"
#include "shell/SplashScreen.h"
#include "support/LocalServer.h"
#include "support/UpdateAppFolder.h"
#include "update/Updater.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// The 22 lines of a preference file with the given language lines.
void WritePrefFile(const QString& path, int languageCode, int automatic, bool checkAtStart = false,
                   int phrasesPerGame = 3)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QStringList lines = {"PrefsVersion", "6", "Ref Length", "135.00000", "Units", "0", "Langage",
                               QString::number(languageCode), "Orientation", "1", "Old MW position", "20", "0",
                               "NbrRecents", "0", "-1", "CheckAtStart", checkAtStart ? "true" : "false",
                               QString::number(automatic), "0", "0", QString::number(phrasesPerGame)};
    file.write((lines.join('\n') + '\n').toUtf8());
}
} // namespace

class StartUpTest : public ProgramTest {
protected:
    // The game's files, with very short sounds and the movie; the opening's
    // difficulty window is closed with Cancel as soon as it shows.
    testsupport::GameFolder game{40, true};
    testsupport::ModalAnswerer cancel{[](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); }};

    void SetUp() override
    {
        ASSERT_TRUE(game.IsValid());
        resourcecatalogue::ResetForTests();
        ProgramTest::SetUp();
        // The window system keeps a window's frame on the screen, which moves
        // a window placed at the screen's left edge by its frame's width once
        // it is shown; without a frame, the content area stays where the
        // start-up puts it.
        MWInstance()->setWindowFlag(Qt::FramelessWindowHint);
        SetAvailableScreenAreaForTests(QRect(0, 23, 1440, 877));
        SetSystemNameForTests(QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    }
    void TearDown() override
    {
        SetOpeningSequenceForTests({});
        ProgramTest::TearDown();
    }
};

TEST(TitleTextTest, ProductTwoBlanksThenVersion)
{
    EXPECT_EQ(TitleText(2, 0, 3, 0), QStringLiteral("Tapelounet  Version 2.0.3 (Build 0)"));
    EXPECT_EQ(TitleText(10, 12, 0, 7), QStringLiteral("Tapelounet  Version 10.12.0 (Build 7)"));
}

TEST_F(StartUpTest, OpenSetsTheWindowTheMenusAndTheDialogs)
{
    TheApp()->Event_Open();
    MW* window = MWInstance();
    EXPECT_EQ(window->Title(), TitleText(Application::MajorVersion(), Application::MinorVersion(),
                                         Application::BugVersion(), Application::NonReleaseVersion()));
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Top(), 43);
    EXPECT_EQ(window->Left(), 0);
    EXPECT_EQ(window->Width(), 1440);
    EXPECT_EQ(window->Height(), 857);

    App* app = TheApp();
    EXPECT_EQ(app->PrefVersion, 6);
    EXPECT_EQ(app->WindowBarHeight, 20);
    EXPECT_EQ(app->PreferencesFileName, QStringLiteral("MacPrefsTapelounet.txt"));
    EXPECT_EQ(app->PrefFile, PrefFilePath());
    EXPECT_DOUBLE_EQ(app->DefaultLength, 135.0);
    EXPECT_DOUBLE_EQ(app->Scale, 135.0 / 500);
    EXPECT_FALSE(app->Quitter);
    EXPECT_EQ(GameStarted, 0);

    EXPECT_FALSE(MenuTools()->Visible());
    EXPECT_FALSE(MenuShowHideTools()->Visible());
    EXPECT_FALSE(MenuRecent()->Visible()); // no recent file
    EXPECT_EQ(FichierMenu()->Count(), 4);

    // The preferences dialog: no calibration, buttons moved up.
    PrefsDlg* prefs = PrefsDlgInstance();
    EXPECT_FALSE(prefs->isVisible());
    QTimer::singleShot(0, prefs, [prefs] {
        EXPECT_EQ(prefs->Height(), 195);
        EXPECT_EQ(prefs->PBOk->y(), 155);
        EXPECT_EQ(prefs->PBCancel->y(), 155);
        EXPECT_FALSE(prefs->GBScaling->isVisible());
        EXPECT_FALSE(prefs->NEditA->isVisible());
        EXPECT_FALSE(prefs->Line1->isVisible());
        prefs->PBCancel->click();
    });
    app->DoPrefs();
}

TEST_F(StartUpTest, FirstStartWritesTheDefaultsInTheSystemLanguage)
{
    SetAutoLangageForTests(QStringLiteral("2"));
    ASSERT_FALSE(QFile::exists(PrefFilePath()));
    TheApp()->Event_Open();
    EXPECT_EQ(LanguageCode, 2);
    EXPECT_TRUE(LanguageIsAutomatic);
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("Ablage"));
    EXPECT_EQ(Difficulty, 0);
    EXPECT_EQ(LetterStyle, 0);
    EXPECT_EQ(MWInstance()->NbrPhrasesMax, 3);
    EXPECT_FALSE(CheckAtStart);
    const QStringList lines = PrefFileLines();
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[1], QStringLiteral("6"));
    EXPECT_EQ(lines[7], QStringLiteral("2"));
}

TEST_F(StartUpTest, StoredLanguageWinsWhenNotAutomatic)
{
    // The system speaks English; the file says French, chosen by hand.
    WritePrefFile(PrefFilePath(), 1, 0);
    TheApp()->Event_Open();
    EXPECT_EQ(LanguageCode, 1);
    EXPECT_FALSE(LanguageIsAutomatic);
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("&Fichier"));
    EXPECT_EQ(CancelText, QStringLiteral("Annuler"));
}

TEST_F(StartUpTest, AutomaticFlagTakesTheSystemLanguageOverTheStoredOne)
{
    WritePrefFile(PrefFilePath(), 1, 1);
    TheApp()->Event_Open();
    EXPECT_EQ(LanguageCode, 0);
    EXPECT_TRUE(LanguageIsAutomatic);
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("File"));
}

TEST_F(StartUpTest, WindowsXPTurnsTheMovieOff)
{
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {{"Microsoft Windows XP Professional", false}, {"windows xp", false},
                 {"Windows 7", true}, {"Debian GNU/Linux 12 (bookworm)", true}, {"", true}};
    for (const auto& c : cases) {
        SetSystemNameForTests(QString::fromUtf8(c.name));
        TheApp()->Event_Open();
        EXPECT_EQ(MovieAllowed, c.allowed) << c.name;
        EXPECT_EQ(::SystemName, QString::fromUtf8(c.name));
    }
}

TEST_F(StartUpTest, WithoutTheUpdateSettingsTheStartSaysSoOnceAndKeepsTheCommand)
{
    // The game's folder has no settings folder beside its executable.
    SetAutoLangageForTests(QStringLiteral("1"));
    TheApp()->Event_Open();
    EXPECT_FALSE(SparkleOK);
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Echec à l'initialisation de Sparkle"));
    EXPECT_TRUE(MenuCheckUpdate()->Visible());
    EXPECT_EQ(MenuCheckUpdate()->Text(), QStringLiteral("Vérifier les mises à jour"));
}

TEST_F(StartUpTest, TheUpdateCheckChosenInThePreferencesRunsAtTheNextStart)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    server.Route("/feed.xml", {200, "<rss><channel><item><title>Tapelounet</title>"
                                    "<enclosure url=\"https://x.example/t.tar.gz\" sparkle:version=\"1.0.0\""
                                    " xmlns:sparkle=\"https://x.example/ns\"/></item></channel></rss>"});
    ASSERT_TRUE(updatesettings::Write(updatesettings::BesideTheExecutable(),
                                      updatesettings::FeedSettings(server.Url("/feed.xml"))));

    // A first start: the update client is there, the check is not asked for.
    TheApp()->Event_Open();
    EXPECT_TRUE(SparkleOK);
    EXPECT_TRUE(boxes.calls.isEmpty());
    EXPECT_FALSE(PrefsDlgInstance()->CBUpdAtStart->isChecked());
    EXPECT_EQ(PrefsDlgInstance()->CBUpdAtStart->text(), QStringLiteral("Check for updates at start"));
    QTimer::singleShot(0, PrefsDlgInstance(), [] {
        PrefsDlgInstance()->CBUpdAtStart->setChecked(true);
        PrefsDlgInstance()->PBOk->click();
    });
    TheApp()->DoPrefs();
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_FALSE(Updater && Updater->IsChecking());
    EXPECT_TRUE(server.requests.isEmpty()); // only the next start reads it

    // The next start looks for a newer version at once, and answers.
    ResetUpdateModuleForTests();
    CheckAtStart = false;
    TheApp()->Event_Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.calls.isEmpty(); }, testsupport::kHangMs));
    EXPECT_EQ(server.requests, QStringList{"/feed.xml"});
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Your application Tapelounet is uptodate."));
}

// A feed nesting 100,000 elements overflowed the stack of the feed reader:
// with the check at start on, the program died at every start, before the
// child could play. It is now a failed check like any other, and the game
// plays on.
TEST_F(StartUpTest, ADeeplyNestedFeedAtStartIsAFailedCheckAndTheGamePlays)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    const int depth = 100000;
    server.Route("/feed.xml", {200, "<rss><channel><item><title>" + QByteArray("<b>").repeated(depth)
                                        + QByteArray("</b>").repeated(depth) + "</title></item></channel></rss>"});
    ASSERT_TRUE(updatesettings::Write(updatesettings::BesideTheExecutable(),
                                      updatesettings::FeedSettings(server.Url("/feed.xml"))));
    WritePrefFile(PrefFilePath(), 0, 0, true, 2);
    boxes.answers = {MsgBoxAnswerNo};

    // The start, with its opening (the difficulty window closed at once).
    TheApp()->Event_Open();
    ASSERT_TRUE(CheckAtStart);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.calls.isEmpty(); }, testsupport::kHangMs));
    EXPECT_EQ(server.requests, QStringList{"/feed.xml"});
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Research at:\n") + server.Url("/feed.xml")
                                       + QStringLiteral("\nis unsuccessful. Do you want to continue ?"));

    // A whole game, as a child plays it.
    MW* window = MWInstance();
    ASSERT_TRUE(window->CanGo);
    ASSERT_EQ(window->NbrPhrasesMax, 2);
    window->activateWindow();
    const auto press = [window](QWidget* control) {
        ASSERT_TRUE(control->isVisible() && control->isEnabled()) << control->objectName().toStdString();
        const QPoint at = control->mapTo(window, control->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    };
    const auto type = [window](char32_t code) {
        const QString ch = QString::fromUcs4(&code, 1);
        const Qt::Key key = code < 128 && ch[0].isLetterOrNumber() ? Qt::Key(ch[0].toUpper().unicode())
                            : code == U' '                           ? Qt::Key_Space
                                                                     : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, ch, {});
    };
    testsupport::ModalAnswerer closeReward([](QWidget* modal) {
        if (auto* reward = qobject_cast<WCongratule*>(modal))
            reward->BBOk->click();
    });
    press(window->BBStart);
    ASSERT_EQ(GameStarted, 1);
    for (int phrase = 1; phrase <= window->NbrPhrasesMax; ++phrase) {
        press(window->Canvas1);
        ASSERT_TRUE(GameRunning) << phrase;
        const QList<uint> codes = PhraseTexts.value(window->ThisPhrase).toUcs4();
        for (qint32 i = window->Index; i <= qint32(codes.size()); ++i)
            type(char32_t(codes[i - 1]));
    }
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(window->TFInput->text(), QStringLiteral("Bravo, tu as écrit tous les messages !"));
    EXPECT_EQ(boxes.calls.size(), 1);
}

TEST_F(ProgramTest, UnhandledFailureShowsTheFatalTextAndTheProgramGoesOn)
{
    for (qint32 code : {0, 1, 2}) {
        SetLanguage(code);
        boxes.calls.clear();
        const bool goesOn = Application::DeliverGuarded([] { throw NilObjectException(); },
                                                        [](const RuntimeException& error) {
                                                            return TheApp()->Event_UnhandledException(error);
                                                        });
        EXPECT_TRUE(goesOn);
        ASSERT_EQ(boxes.calls.size(), 1);
        EXPECT_EQ(boxes.calls[0].text, FatalErrorText);
        EXPECT_EQ(boxes.calls[0].style, 0);
        EXPECT_TRUE(boxes.calls[0].title.isEmpty());
    }
    EXPECT_EQ(FatalErrorText, QStringLiteral("Sie sind das Opfer einer beinahe tödlichen Fehler..."));
    // Still running: the event loop goes on with the next event.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST_F(ProgramTest, CloseRequestsAreNeverCancelled)
{
    App* app = TheApp();
    EXPECT_FALSE(app->Event_CancelClose());
    EXPECT_TRUE(app->Quitter);
    EXPECT_TRUE(app->QuitDone);
}

// What the child sees first is painted before the sound output is opened,
// under the version's title, and the click is decoded, ready, when the
// opening begins.
TEST_F(StartUpTest, TheWindowPaintsBeforeTheSoundEngineWarmsUp)
{
    SoundEngine::Instance().Shutdown();
    SetAutoLangageForTests(QStringLiteral("2")); // a German system
    struct FirstPaint : QObject {
        int openAtFirstPaint = -1;
        QString titleAtFirstPaint;
        QString menuAtFirstPaint;
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && openAtFirstPaint < 0 && receiver->isWidgetType()
                && static_cast<QWidget*>(receiver)->window() == MWInstance()) {
                openAtFirstPaint = SoundEngine::Instance().IsOpen();
                titleAtFirstPaint = MWInstance()->windowTitle();
                menuAtFirstPaint = MWInstance()->menuBar()->actions().value(0)->text();
            }
            return false;
        }
    } watch;
    MWInstance()->hide();
    qApp->installEventFilter(&watch);
    TheApp()->Event_Open();
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.openAtFirstPaint, 0);
    EXPECT_EQ(watch.menuAtFirstPaint.toStdString(), "Ablage"); // the menus in the system's language
    EXPECT_EQ(watch.titleAtFirstPaint.toStdString(),
              TitleText(Application::MajorVersion(), Application::MinorVersion(), Application::BugVersion(),
                        Application::NonReleaseVersion())
                  .toStdString());
    EXPECT_TRUE(SoundEngine::Instance().IsOpen());
    EXPECT_TRUE(SoundEngine::Instance().IsDecoded(ClickPath()));
    SoundEngine::Instance().Shutdown();
}

TEST_F(StartUpTest, TheTextsOfTheSystemsLanguageExistBeforeThePreferenceFileIsRead)
{
    // A German system; the file, damaged after its language line, says
    // French. No text exists before the start.
    SetAutoLangageForTests(QStringLiteral("2"));
    WarningText.clear();
    ReadErrorText.clear();
    QDir().mkpath(QFileInfo(PrefFilePath()).path());
    QFile file(PrefFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PrefsVersion\n6\nRef Length\n135.00000\nUnits\n0\nLangage\n1\nOrientation\n");
    file.close();

    TheApp()->Event_Open();
    // The damage is reported in the system's language, and the updater's
    // failure later on in the language read before the damage.
    ASSERT_EQ(boxes.calls.size(), 2);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("MacPrefsTapelounet.txt. Fehler beim Lesen."));
    EXPECT_EQ(boxes.calls[0].title, QStringLiteral("Warnung !"));
    EXPECT_EQ(boxes.calls[1].text, QStringLiteral("Echec à l'initialisation de Sparkle"));
    // The program speaks that language.
    EXPECT_EQ(LanguageCode, 1);
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("&Fichier"));
    EXPECT_EQ(WarningText, QStringLiteral("Attention"));
}

TEST_F(StartUpTest, WhatTheFileHoldsReachesWhatUsesIt)
{
    QTemporaryDir documents;
    const QString document = documents.path() + QStringLiteral("/lettres/a.bef");
    QDir().mkpath(QFileInfo(document).path());
    QFile(document).open(QIODevice::WriteOnly);
    QDir().mkpath(QFileInfo(PrefFilePath()).path());
    QFile file(PrefFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QStringList lines = {"PrefsVersion", "6", "Ref Length", "99.00000", "Units", "1", "Langage", "1",
                               "Orientation", "2", "Old MW position", "20", "0", "NbrRecents", "1", document,
                               "0", "CheckAtStart", "true", "0", "2", "1", "7"};
    file.write((lines.join('\n') + '\n').toUtf8());
    file.close();

    TheApp()->Event_Open();
    App* app = TheApp();
    // Only the updater's failure (no update settings here), in French.
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Echec à l'initialisation de Sparkle"));
    EXPECT_DOUBLE_EQ(app->Longueur, 99.0);
    EXPECT_DOUBLE_EQ(app->Scale, 99.0 / 500);
    EXPECT_EQ(app->Unit, 1);
    // The page for the stored orientation (no printer here: its 72-dpi values).
    EXPECT_EQ(app->Orientation, 2);
    EXPECT_EQ(app->PrintableWidthInPixels, 783);
    EXPECT_EQ(app->PrintableHeightInPixels, 559);
    EXPECT_TRUE(CheckAtStart);
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(LetterStyle, 1);
    EXPECT_EQ(MWInstance()->NbrPhrasesMax, 7);
    EXPECT_EQ(LastRecentIndex, 0);
    // The recent file in the File menu, in the stored language.
    ASSERT_NE(RecentMenuItem, nullptr);
    EXPECT_EQ(FichierMenu()->IndexOf(RecentMenuItem.get()), 2);
    EXPECT_EQ(RecentMenuItem->Text(), QStringLiteral("Ouvrir un fichier récent"));
    ASSERT_EQ(RecentMenuItem->Count(), 3);
    EXPECT_EQ(RecentMenuItem->Item(0)->Text(), QStringLiteral("lettres:a.bef"));
    EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("&Fichier"));
}

TEST_F(StartUpTest, TheOpeningSequenceComesLastWithTheWindowInFront)
{
    // The main window already on the screen (its showing would bring it to
    // the front by itself), another window in front of it.
    MWInstance()->show();
    QCoreApplication::processEvents();
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_FALSE(MWInstance()->isActiveWindow());

    bool ran = false;
    SetOpeningSequenceForTests([&] {
        ran = true;
        QCoreApplication::processEvents();
        EXPECT_TRUE(MWInstance()->isVisible());
        EXPECT_TRUE(MWInstance()->isActiveWindow());
        // Every other step is done by then.
        EXPECT_EQ(MWInstance()->Title(), TitleText(Application::MajorVersion(), Application::MinorVersion(),
                                                   Application::BugVersion(), Application::NonReleaseVersion()));
        ASSERT_EQ(boxes.calls.size(), 1); // the updater's start, failed here
        EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Failed to initialize Sparkle"));
        EXPECT_EQ(GameStarted, 0);
        EXPECT_FALSE(SplashScreenInstance()->isVisible());
        EXPECT_EQ(FichierMenu()->Text(), QStringLiteral("File"));
    });
    GameStarted = 1;
    TheApp()->Event_Open();
    EXPECT_TRUE(ran);
}

// A damaged installation: without its Resources folder the program starts,
// says once where it looked for its pictures and sounds, in the language in
// force, and runs on without an opening (and without a near-fatal message).
TEST_F(StartUpTest, WithoutItsResourcesFolderTheProgramSaysSoOnceAndRunsOn)
{
    SetAutoLangageForTests(QStringLiteral("1")); // a French system
    QDir(game.Resources()).removeRecursively();
    resourcecatalogue::ResetForTests();
    testsupport::UnhandledExceptionCount() = 0;
    TheApp()->Event_Open();
    MWInstance()->resize(900, 600); // a resize has nothing to draw either
    ASSERT_TRUE(testsupport::WaitFor([] { return MWInstance()->size() == QSize(900, 600); }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    QStringList resourceMessages;
    for (const auto& call : boxes.calls)
        if (call.text.startsWith(QStringLiteral("Les images et les sons de Tapelounet sont introuvables.")))
            resourceMessages << call.text;
    ASSERT_EQ(resourceMessages.size(), 1);
    EXPECT_TRUE(resourceMessages.first().contains(QDir::cleanPath(game.Resources())))
        << resourceMessages.first().toStdString();
    EXPECT_FALSE(std::any_of(boxes.calls.begin(), boxes.calls.end(),
                             [](const auto& call) { return call.text == FatalErrorText; }));
    EXPECT_EQ(testsupport::UnhandledExceptionCount(), 0);
    EXPECT_TRUE(MWInstance()->isVisible());
    EXPECT_FALSE(MWInstance()->CanGo);
}
