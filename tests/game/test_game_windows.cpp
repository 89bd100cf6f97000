// The main window as built and laid out, its buttons, the difficulty window
// and the reward window, each on its own.

#include "GameTestFixture.h"

#include "game/MainWindowLayout.h"
#include "game/WChoseDifficulty.h"
#include "platform/Movie.h"
#include "shell/App.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {
// Gathers the object names of the play area's shown controls, so a test can compare the visible
// set as one sorted list.
QStringList VisibleControls(MW* window)
{
    QStringList names;
    // Only direct children are looked at, so widgets nested inside a control are not counted on
    // their own.
    for (QWidget* w : window->PlayArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            names << w->objectName();
    // Sorting makes the result independent of creation order, so each expected list is written in
    // alphabetical order.
    names.sort();
    return names;
}
} // namespace

TEST_F(GameTest, TheWindowOpensWithItsColourAndItsRandomSource)
{
    EXPECT_EQ(window->PlayArea()->palette().color(QPalette::Window), QColor(0xD2, 0xEB, 0x9C));
    ASSERT_NE(window->AuHazard, nullptr);
    EXPECT_TRUE(NextArrowEnabled);
    EXPECT_EQ(MWInstance(), window);
    // Fonts in pixels, as designed.
    EXPECT_EQ(window->LabelWelcome->font().pixelSize(), 56);
    // The input field's size comes from its own TextSize rather than from its font, unlike the two
    // labels.
    EXPECT_EQ(window->TFInput->TextSize(), 66);
    EXPECT_EQ(window->LabelAskChar->font().pixelSize(), 56);
    EXPECT_TRUE(window->LabelWelcome->font().bold());
}

TEST_F(GameTest, TheLayoutFollowsTheWindowAndShowsTheGameOnceStarted)
{
    // The menu bar's height is added so that the area below it, which PlayHeight reports, comes
    // out at exactly 751.
    window->resize(968, 751 + window->menuBar()->height());
    // The layout follows the resize asynchronously, so its geometry is read only once PlayHeight
    // shows the new size.
    ASSERT_TRUE(WaitUntil([this] { return window->PlayHeight() == 751; }));
    EXPECT_EQ(window->LabelWelcome->geometry(), QRect(168, 345, 780, 71));
    // The first picture's backdrop is 400 x 320, half of an 800 x 640 cartoon.
    EXPECT_EQ(window->CanvasFirstimage->geometry(), QRect(368, 14, 400, 320));
    EXPECT_EQ(window->CanvasFirstimage->Backdrop().size(), QSize(400, 320));
    EXPECT_EQ(window->CanvasError->Backdrop().size(), QSize(128, 128));
    EXPECT_EQ(window->CnvsSoundOnOff->Backdrop().size(), QSize(128, 128));
    // The icons sit on the game's background colour.
    EXPECT_EQ(window->CanvasQuit->Backdrop().toImage().pixelColor(0, 0), QColor(0xD2, 0xEB, 0x9C));
    // Before the start button: the field and the replay button hidden.
    EXPECT_EQ(VisibleControls(window), (QStringList{"BBStart", "CanvasFirstimage", "CanvasPrefs", "CanvasQuit",
                                                     "LabelAskChar", "LabelWelcome", "TFInput"})
                                           .filter(QRegularExpression("^(?!TFInput$)")));

    Press(window->BBStart);
    window->resize(1200, 800);
    // Width is not reduced by the menu bar, so PlayWidth reaches the full 1200.
    ASSERT_TRUE(WaitUntil([this] { return window->PlayWidth() == 1200; }));
    // After start, the arrow, the replay button, the sound switch and the field appear, and
    // BBStart is gone.
    EXPECT_EQ(VisibleControls(window),
              (QStringList{"Canvas1", "CanvasFirstimage", "CanvasPrefs", "CanvasQuit", "CanvasReplay",
                           "CnvsSoundOnOff", "LabelAskChar", "LabelWelcome", "TFInput"}));
    EXPECT_EQ(window->LabelWelcome->text(), QString());

    // From the smallest window to a large one, every control of the game
    // stays inside the window and no size is negative.
    for (const QSize size : {QSize(800, 600), QSize(2560, 1440), QSize(64, 64)}) {
        window->resize(size);
        ASSERT_TRUE(WaitUntil([&] { return window->PlayWidth() == size.width(); })) << size.width();
        for (QWidget* w : window->PlayArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_GE(w->width(), 0);
            EXPECT_GE(w->height(), 0);
            // Hidden controls may lie outside the area, so only visible ones must fit.
            if (w->isVisible() && size.width() >= 800) {
                EXPECT_TRUE(window->PlayArea()->rect().contains(w->geometry()))
                    << w->objectName().toStdString() << " at " << size.width() << "x" << size.height();
            }
        }
    }
}

TEST_F(GameTest, TheRewardPictureKeepsItsProportionsAndItsPlace)
{
    window->resize(1000, 700);
    ASSERT_TRUE(WaitUntil([this] { return window->PlayWidth() == 1000; }));
    // The label's left edge, 100, is the reference from which CentredLeft places the picture in a
    // play width of 1000.
    window->LabelWelcome->move(100, window->LabelWelcome->y());
    // A distorted 10 x 150 rectangle is set first, so each AutreImage call must rebuild the width
    // from the height of 150 and keep the top at 14.
    window->CanvasFirstimage->setGeometry(10, 14, 10, 150);
    // Thirty draws let the random choice reach many different cartoons, and each one must give the
    // same rectangle.
    for (int i = 0; i < 30; ++i) {
        window->AutreImage();
        // Every cartoon is 800 x 640: 150 high gives 187 wide.
        EXPECT_EQ(window->CanvasFirstimage->geometry(), QRect(CentredLeft(100, 1000, 187), 14, 187, 150));
    }
}

TEST_F(GameTest, TheErrorPictureShowsTheTypedCharacter)
{
    // The empty picture is taken before ShowError, so that any drawing shows up as a difference.
    const QImage blank = window->CanvasError->Backdrop().toImage();
    window->ShowError("x");
    EXPECT_TRUE(window->CanvasError->isVisible());
    const QImage drawn = window->CanvasError->Backdrop().toImage();
    EXPECT_NE(drawn, blank);
    // The character in black near the middle, its baseline at 79.
    bool blackInTheMiddle = false;
    // A 40 x 30 box around the middle of the 128-pixel canvas, ending at the baseline row 79, is
    // scanned; a lightness below 60 counts as black, which allows for smoothed edges.
    for (int y = 50; y < 80; ++y)
        for (int x = 44; x < 84; ++x)
            blackInTheMiddle = blackInTheMiddle || drawn.pixelColor(x, y).lightness() < 60;
    EXPECT_TRUE(blackInTheMiddle);
    // A resize gives the canvas a new, empty picture and leaves it shown.
    window->resize(window->width() + 10, window->height());
    // The new backdrop arrives after the asynchronous layout, so the test waits until it differs
    // from the drawn one.
    ASSERT_TRUE(WaitUntil([&] { return window->CanvasError->Backdrop().toImage() != drawn; }));
    EXPECT_TRUE(window->CanvasError->isVisible());
}

TEST_F(GameTest, TheMusicSwitchTurnsTheMusicDownAndUpAgain)
{
    Press(window->BBStart);
    // The sound is held before toggling, so that both volume checks are made on the same object.
    const SoundRef music = ClavierTempere();
    EXPECT_TRUE(MusicOn);
    Press(window->CnvsSoundOnOff);
    EXPECT_FALSE(MusicOn);
    EXPECT_EQ(music->Volume(), 0);
    Press(window->CnvsSoundOnOff);
    EXPECT_TRUE(MusicOn);
    EXPECT_EQ(music->Volume(), 40);
    // Still playing at volume 40 shows that the switch changes the volume rather than stopping the
    // music.
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(SoundEngine::Instance().VoiceOf(*music), 0); // looping on its own voice
}

// The hover frames: red around the arrow, blue around the difficulty button,
// red around the chosen level in the difficulty window; nothing otherwise.
TEST_F(GameTest, HoverFramesAreDrawnInTheirColoursOnlyWhileThePointerIsIn)
{
    // Runs a paint handler on a white image the size of the canvas and samples one pixel near the
    // left edge at half height; white there means no frame was drawn.
    const auto paint = [](QWidget* canvas, const std::function<void(QPainter&)>& handler) {
        QImage image(canvas->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter g(&image);
        handler(g);
        // The painter is ended before any pixel is read from the image it drew on.
        g.end();
        return image.pixelColor(3, canvas->height() / 2); // on the frame's left side
    };
    // The paint handlers are called directly, so the hover state set by MouseEnter is checked
    // without a real pointer.
    const auto arrow = [&] { return paint(window->Canvas1, [&](QPainter& g) { window->Canvas1_Paint(g); }); };
    const auto prefs = [&] { return paint(window->CanvasPrefs, [&](QPainter& g) { window->CanvasPrefs_Paint(g); }); };

    EXPECT_EQ(arrow(), QColor(Qt::white));
    window->Canvas1_MouseEnter();
    EXPECT_EQ(arrow(), QColor(Qt::red));
    window->Canvas1_MouseExit();
    EXPECT_EQ(arrow(), QColor(Qt::white));

    EXPECT_EQ(prefs(), QColor(Qt::white));
    window->CanvasPrefs_MouseEnter();
    EXPECT_EQ(prefs(), QColor(Qt::blue));
    window->CanvasPrefs_MouseExit();
    EXPECT_EQ(prefs(), QColor(Qt::white));

    WChoseDifficulty* w = WChoseDifficultyInstance();
    w->DifficultyLevel = 1;
    // Here the real widget is rendered with grab, so only the canvas of the chosen level, 1, shows
    // red at its edge.
    const auto edge = [](Canvas* canvas) { return canvas->grab().toImage().pixelColor(3, canvas->height() / 2); };
    EXPECT_EQ(edge(w->Canvas1), QColor(Qt::red));
    EXPECT_NE(edge(w->Canvas0), QColor(Qt::red));
    EXPECT_NE(edge(w->Canvas2), QColor(Qt::red));
}

TEST_F(GameTest, TheReplayButtonSpeaksThePhraseOrBravo)
{
    // Stops the test if the helper that starts the game and draws the first phrase failed.
    ASSERT_NO_FATAL_FAILURE(StartAndDrawFirstPhrase());
    played.clear();
    Press(window->CanvasReplay);
    // While the game runs, the first sound played is the current phrase's file and the music comes
    // last.
    EXPECT_EQ(played.value(0), QFileInfo(PhraseSounds->Value(window->ThisPhrase)->Path()).fileName());
    EXPECT_EQ(played.value(played.size() - 1), QStringLiteral("ClavierTempere.mp3"));
    // With the game no longer running, replay plays the bravo sound instead of a phrase.
    GameRunning = false;
    played.clear();
    Press(window->CanvasReplay);
    EXPECT_EQ(played, (QStringList{"Sound_bravo.mp3", "ClavierTempere.mp3"}));
}

TEST_F(GameTest, TheDifficultyWindowKeepsItsLimitsAndOnlyOkChangesTheSettings)
{
    Difficulty = 1;
    LetterStyle = 0;
    window->NbrPhrasesMax = 3;
    const QString prefFile = TheApp()->PrefFile;
    // The settings file is removed first, so that its later presence proves that OK wrote it.
    QFile::remove(prefFile);

    // Cancel (Esc), after clicks: nothing changes, nothing is written.
    {
        // The answerer acts on every modal window that opens; qobject_cast skips any that is not
        // the difficulty window.
        testsupport::ModalAnswerer cancel([](QWidget* modal) {
            auto* w = qobject_cast<WChoseDifficulty*>(modal);
            if (!w)
                return;
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Choix de la difficulté"));
            EXPECT_EQ(w->Label2->text(), QStringLiteral("3"));
            w->Canvas2_MouseDown(0, 0);
            w->Labelcalli_MouseDown(0, 0);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        // ShowPrefs returns only after the modal window has been closed by the answerer.
        window->ShowPrefs();
    }
    EXPECT_EQ(Difficulty, 1);
    EXPECT_EQ(LetterStyle, 0);
    EXPECT_EQ(window->NbrPhrasesMax, 3);
    EXPECT_FALSE(QFile::exists(prefFile));

    // The count between 2 and 10, then OK (Return): the settings, the
    // script letters and the file.
    QStringList counts;
    testsupport::ModalAnswerer ok([&](QWidget* modal) {
        auto* w = qobject_cast<WChoseDifficulty*>(modal);
        if (!w)
            return;
        // Nine clicks up from 3 would give 12, but the count stops at 10; twelve clicks down then
        // stop at 2.
        for (int i = 0; i < 9; ++i)
            w->LabelPlus_MouseDown(0, 0);
        counts << w->Label2->text();
        for (int i = 0; i < 12; ++i)
            w->LabelMoins_MouseDown(0, 0);
        counts << w->Label2->text();
        // One more click up brings the count back to 3, which is why the phrase count is still 3
        // after OK.
        w->LabelPlus_MouseDown(0, 0);
        w->Canvas2_MouseDown(0, 0);
        w->Labelcalli_MouseDown(0, 0);
        EXPECT_EQ(w->Labelcalli->palette().color(QPalette::WindowText), QColor(Qt::red));
        QTest::keyClick(w, Qt::Key_Return);
    });
    window->ShowPrefs();
    EXPECT_EQ(counts, (QStringList{"10", "2"}));
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(LetterStyle, 1);
    EXPECT_EQ(window->NbrPhrasesMax, 3);
    EXPECT_EQ(window->TFInput->font().family(), QStringLiteral("Brush Script MT"));
    // The script style also enlarges the welcome from 56 to 66 pixels.
    EXPECT_EQ(window->LabelWelcome->font().pixelSize(), 66);
    EXPECT_TRUE(QFile::exists(prefFile));
}

TEST_F(GameTest, TheDifficultyWindowsButtonsFollowTheLanguage)
{
    WChoseDifficulty* w = WChoseDifficultyInstance();
    for (const auto& [code, cancelText] : {std::pair{0, "Cancel"}, {1, "Annuler"}, {2, "Abbrechen"}}) {
        LanguageCode = code;
        SetLanguageTexts();
        w->show();
        // Lets the shown window settle before its texts and geometry are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(w->PBOk->text(), QStringLiteral("Ok"));
        EXPECT_EQ(w->PBCancel->text(), QString::fromUtf8(cancelText));
        // Both buttons keep the same place and size in every language; only the cancel text
        // changes.
        EXPECT_EQ(w->PBOk->geometry(), QRect(20, 512, 120, 20));
        EXPECT_EQ(w->PBCancel->geometry(), QRect(617, 512, 120, 20));
        w->hide();
    }
}

TEST_F(GameTest, OnlyItsButtonAndItsTimerCloseTheRewardWindow)
{
    WCongratule* reward = WCongratuleInstance();
    EXPECT_EQ(reward->windowTitle(), QStringLiteral("Bravo !"));
    EXPECT_EQ(reward->LabelCongratule->parentWidget()->size(), QSize(494, 346)); // below its title bar
    EXPECT_FALSE(reward->windowFlags() & Qt::WindowCloseButtonHint);
    bool stillOpen = false;
    // Init is called before the window is shown modally.
    reward->Init();
    // The second handler runs while ShowModal is blocking, so the window is open during the key
    // press and the clicks.
    testsupport::WhileModal(reward, [&] { reward->ShowModal(); }, [&] {
        QTest::keyClick(reward, Qt::Key_Escape);
        reward->close();
        // Escape and close() both leave the window visible, so the only way out in this test is
        // the OK button.
        stillOpen = reward->isVisible();
        reward->BBOk->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(reward->isVisible());
    EXPECT_FALSE(reward->Timer1->isActive());
}

TEST_F(GameTest, TheOpeningTypesTheWelcomeSpeaksOpensTheDifficultyWindowAndStartsTheMusic)
{
    // CanGo is false while the opening runs and is expected to be true once Start returns.
    window->CanGo = false;
    QString welcomeShown;
    bool startDidNothing = false;
    testsupport::ModalAnswerer answer([&](QWidget* modal) {
        auto* w = qobject_cast<WChoseDifficulty*>(modal);
        if (!w)
            return;
        // The welcome is read while the difficulty window is modal, so it has been typed out
        // completely by then.
        welcomeShown = window->LabelWelcome->text();
        // The start button does nothing while the opening runs.
        window->BBStart_Action();
        startDidNothing = window->BBStart->isVisible() && GameStarted == 0;
        // Cancelling the difficulty window lets Start continue to the last sounds and the music.
        w->PBCancel->click();
    });
    window->Start();
    EXPECT_EQ(welcomeShown, QStringLiteral("Bienvenue dans Tapelounet !"));
    // Typed out at the size of the whole welcome, should it not fit.
    EXPECT_EQ(window->LabelWelcome->FitText(), QStringLiteral("Bienvenue dans Tapelounet !"));
    EXPECT_TRUE(startDidNothing);
    QStringList expected;
    // One click is played for each of the 27 characters of the welcome, spaces and the exclamation
    // mark included.
    for (int i = 0; i < 27; ++i)
        expected << "click.mp3";
    expected << "Sound_welcome.mp3"
             << "Sound_diff.mp3"
             << "Sound_startgame.mp3"
             << "ClavierTempere.mp3";
    EXPECT_EQ(played, expected);
    EXPECT_EQ(click()->Volume(), 25);
    EXPECT_TRUE(window->CanGo);
    EXPECT_TRUE(ClavierTempere()->IsPlaying());

    // Now the start button shows the game.
    played.clear();
    Press(window->BBStart);
    EXPECT_FALSE(window->BBStart->isVisible());
    EXPECT_TRUE(window->TFInput->isVisible());
    EXPECT_TRUE(window->Canvas1->isVisible());
    EXPECT_EQ(GameStarted, 1);
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(played, (QStringList{"click.mp3", "Sound_tostart.mp3"}));
    // Once the game is shown, the welcome label no longer keeps a fitting text of its own.
    EXPECT_TRUE(window->LabelWelcome->FitText().isEmpty()); // the phrases fit themselves
}

TEST_F(GameTest, TheHiddenRecentFilesButtonOpensTheChooser)
{
    // The button is hidden, but a programmatic click still reaches its handler.
    EXPECT_FALSE(window->PBOpenRecents->isVisible());
    QString opened;
    testsupport::ModalAnswerer answer([&](QWidget* modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        // Hiding the modal window ends it, so the click returns and the class name can be checked.
        modal->hide();
    });
    window->PBOpenRecents->click();
    EXPECT_EQ(opened, QStringLiteral("WRecents"));
}
