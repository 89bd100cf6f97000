// Whole games in the main window, driven by real mouse and key events, with
// the game's pictures and very short sounds.

#include "GameTestFixture.h"

#include "game/Keystroke.h"
#include "support/SoundRecorder.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTimer>

namespace {
QString SoundFile(qint32 code)
{
    return QStringLiteral("Sound_%1.mp3").arg(code, 4, 10, QLatin1Char('0'));
}

QString SoundFile(const QString& ch)
{
    return SoundFile(qint32(ch.toUcs4().value(0)));
}
} // namespace

TEST_F(GameTest, AWholeGameWithRightAndWrongKeysTheRewardTheEndAndPlayingAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartAndDrawFirstPhrase());
    const QString first = Phrase();
    ASSERT_GE(first.size(), 3);
    // Shown and spoken, then its first character asked and spoken.
    EXPECT_EQ(window->LabelWelcome->text(), first);
    EXPECT_EQ(played.mid(played.indexOf("Sound_startphrase.mp3")).mid(0, 1),
              QStringList{"Sound_startphrase.mp3"});
    EXPECT_EQ(played.value(played.size() - 1), SoundFile(first.left(1)));
    EXPECT_EQ(Asked(), first.left(1));
    EXPECT_TRUE(window->TFInput->hasFocus());
    EXPECT_EQ(window->NbrPhrases, 1);

    // A right key: a click, the next character.
    Type(first.mid(0, 1));
    EXPECT_EQ(Field(), first.left(1));
    EXPECT_EQ(window->Index, 2);
    EXPECT_TRUE(played.contains("click.mp3"));
    EXPECT_EQ(Asked(), first.mid(1, 1));

    // A wrong key: the error picture, the four sounds in their order, the
    // field put back.
    const QString wrong = first.mid(1, 1) == "z" ? "y" : "z";
    played.clear();
    Type(wrong);
    EXPECT_EQ(played, (QStringList{"Sound_error.mp3", SoundFile(wrong), "Sound_insteadof.mp3",
                                   SoundFile(first.mid(1, 1))}));
    EXPECT_TRUE(window->CanvasError->isVisible());
    EXPECT_EQ(Field(), first.left(1));
    EXPECT_EQ(window->TFInput->cursorPosition(), 1);
    EXPECT_TRUE(window->TFCanChange);
    EXPECT_EQ(window->Index, 2);

    // The rest of the phrase: the reward, a new picture, the music, the
    // prompt to go on.
    const QImage pictureBefore = window->CanvasFirstimage->Backdrop().toImage();
    played.clear();
    TypeRestOfPhrase();
    EXPECT_FALSE(window->CanvasError->isVisible()); // gone at the next right key
    EXPECT_EQ(WCongratuleInstance()->LabelCongratule->text(), QStringLiteral("Bravo"));
    EXPECT_FALSE(WCongratuleInstance()->isVisible());
    const int applause = int(played.indexOf("applause.wav"));
    ASSERT_GE(applause, 0);
    EXPECT_EQ(played.mid(applause), (QStringList{"applause.wav", "ClavierTempere.mp3", "Sound_gonext.mp3"}));
    EXPECT_NE(window->CanvasFirstimage->Backdrop().toImage(), pictureBefore);
    EXPECT_EQ(Field(), first);

    // The second and last phrase, then the end of the game.
    Press(window->Canvas1);
    EXPECT_EQ(window->NbrPhrases, 2);
    EXPECT_NE(window->ThisPhrase, PhraseTexts.indexOf(first));
    played.clear();
    TypeRestOfPhrase();
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(Field(), QStringLiteral("Bravo, tu as écrit tous les messages !"));
    EXPECT_EQ(window->TFInput->font().pixelSize(), 32);
    EXPECT_TRUE(window->CanvasRejoue->isVisible());
    EXPECT_TRUE(window->CanvasRejoue->isEnabled());
    const int bravo = int(played.indexOf("Sound_bravo.mp3"));
    ASSERT_GE(bravo, 0);
    EXPECT_EQ(played.mid(bravo), (QStringList{"Sound_bravo.mp3", "Sound_toreplay.mp3", "Sound_pourqitter.mp3"}));

    // Playing again draws the new game's first phrase at once.
    Press(window->CanvasRejoue);
    EXPECT_TRUE(GameRunning);
    EXPECT_EQ(window->NbrPhrases, 1);
    EXPECT_FALSE(window->CanvasRejoue->isVisible());
    EXPECT_EQ(window->TFInput->font().pixelSize(), 66);
    // Of the phrases the game may draw, only the new one is marked.
    int drawn = 0;
    for (int i = 0; i < PhraseDone.size(); ++i)
        drawn += PhraseDone[i] && PhraseLevels[i] <= Difficulty;
    EXPECT_EQ(drawn, 1);
}

TEST_F(GameTest, AccentedCharactersAreJudgedAsTheyAreTyped)
{
    Difficulty = 2;
    window->NbrPhrasesMax = 1;
    Press(window->BBStart);
    OnlyPhrase(27);
    Press(window->Canvas1);
    ASSERT_EQ(Phrase(), QStringLiteral("fenêtre"));
    EXPECT_EQ(window->Longueur, 7);
    for (const char* ch : {"f", "e", "n"})
        Type(QString::fromUtf8(ch));
    ASSERT_EQ(Asked(), QStringLiteral("ê"));
    // A plain e is not an ê.
    played.clear();
    Type("e");
    EXPECT_EQ(played.value(0), QStringLiteral("Sound_error.mp3"));
    EXPECT_EQ(Field(), QStringLiteral("fen"));
    // The ê of a French keyboard comes through its dead key as input-method
    // text.
    QInputMethodEvent compose;
    compose.setCommitString(QStringLiteral("ê"));
    QCoreApplication::sendEvent(window->TFInput, &compose);
    EXPECT_EQ(Field(), QStringLiteral("fenê"));
    EXPECT_EQ(window->Index, 5);
    TypeRestOfPhrase();
    EXPECT_FALSE(GameRunning); // the game's only phrase: the game ended
}

TEST_F(GameTest, TheArrowSkipsAPhraseWhichCountsTowardTheGame)
{
    ASSERT_NO_FATAL_FAILURE(StartAndDrawFirstPhrase());
    const int first = window->ThisPhrase;
    Type(Phrase().left(1));
    Press(window->Canvas1);
    EXPECT_EQ(window->NbrPhrases, 2);
    EXPECT_NE(window->ThisPhrase, first);
    EXPECT_EQ(Field(), QString());
    EXPECT_EQ(window->Index, 1);
    Press(window->Canvas1); // the game had its two phrases
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(Field(), QStringLiteral("Bravo, tu as écrit tous les messages !"));
}

TEST_F(GameTest, ACharacterWithoutASoundAbandonsThePhraseForTheNextOne)
{
    ASSERT_NO_FATAL_FAILURE(StartAndDrawFirstPhrase());
    const int first = window->ThisPhrase;
    played.clear();
    Type("^"); // no recorded sound for it
    EXPECT_EQ(played.value(0), QStringLiteral("Sound_error.mp3"));
    EXPECT_TRUE(played.contains("Sound_startphrase.mp3")); // the next phrase at once
    EXPECT_NE(window->ThisPhrase, first);
    EXPECT_EQ(window->NbrPhrases, 2);
    EXPECT_TRUE(window->CanvasError->isVisible());
    EXPECT_TRUE(window->TFCanChange);
    EXPECT_EQ(Field(), QString());
}

TEST_F(GameTest, WhenNoAllowedPhraseIsLeftTheGameEndsInsteadOfDrawingForEver)
{
    window->NbrPhrasesMax = 40; // more than the 22 phrases of level 0
    Press(window->BBStart);
    for (int i = 0; i < PhraseDone.size(); ++i)
        PhraseDone[i] = PhraseLevels[i] == 0;
    Press(window->Canvas1);
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(window->NbrPhrases, 0);
    EXPECT_EQ(Field(), QStringLiteral("Bravo, tu as écrit tous les messages !"));
}

TEST_F(GameTest, KeysAndClicksDuringTheGamesWaits)
{
    Press(window->BBStart);
    window->NbrPhrasesMax = 3;
    QObject context; // the timers go with the test, fired or not
    // During the presentation: a key is thrown away; a click on the arrow is
    // held and draws the next phrase once the presentation is over.
    QString duringPresentation = "not typed";
    int phrasesDuringPresentation = -1;
    QTimer presentation; // once the presentation waits on its prompt
    QObject::connect(&presentation, &QTimer::timeout, [&] {
        if (!AnyWaitOn([](const Sound& sound) { return &sound == Sound_startphrase().get(); }))
            return;
        presentation.stop();
        Type("x");
        Press(window->Canvas1);
        // Even with the focus forced into the field, a key is thrown away.
        window->TFInput->setFocus();
        Type("x");
        duringPresentation = Field();
        phrasesDuringPresentation = window->NbrPhrases;
    });
    presentation.start(5);
    played.clear();
    Press(window->Canvas1);
    EXPECT_EQ(duringPresentation, QString());
    EXPECT_EQ(phrasesDuringPresentation, 0); // counted once presented
    ASSERT_TRUE(WaitUntil([this] { return window->NbrPhrases == 2 && !window->TFInputBlocked; }));
    EXPECT_EQ(played.count("Sound_startphrase.mp3"), 2);
    EXPECT_EQ(Field(), QString());
    const QString phrase = Phrase();

    // During the pause before the next character the focus is away from
    // the field: the key is held, and judged once that character is asked.
    QString duringPause = "not typed";
    QTimer::singleShot(100, &context, [&] {
        Type(phrase.mid(1, 1));
        duringPause = Field();
    });
    Type(phrase.left(1));
    EXPECT_EQ(duringPause, phrase.left(1));
    ASSERT_TRUE(WaitUntil([&] { return Field() == phrase.left(2) && !window->InputFieldBlockedOrLocked(); }));

    // During the spoken error: a key is undone.
    const QString wrong = phrase.mid(2, 1) == "z" ? "y" : "z";
    QString duringError = "not typed";
    QTimer::singleShot(20, &context, [&] {
        Type("w");
        duringError = Field();
    });
    Type(wrong);
    EXPECT_EQ(duringError, phrase.left(2)); // undone at once
    EXPECT_EQ(Field(), phrase.left(2));
    EXPECT_TRUE(window->TFCanChange);

    // During the prompt after the reward the phrase is finished: a key
    // reaches the field at once and is undone; nothing is judged.
    played.clear();
    QTimer poll;
    bool typed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!typed && played.contains("Sound_gonext.mp3")) {
            typed = true;
            Type("k");
            EXPECT_EQ(Field(), phrase); // undone at once
        }
    });
    poll.start(5);
    TypeRestOfPhrase();
    EXPECT_TRUE(typed);
    ASSERT_TRUE(testsupport::WaitUntilSettled()); // what was held has been replayed
    EXPECT_FALSE(window->CanvasError->isVisible());
    EXPECT_FALSE(played.contains("Sound_error.mp3"));
    EXPECT_EQ(Field(), phrase);
}

// The quit button in the middle of a prompt: the prompt is cut short, the
// wait on it ends, the program quits, and no sound is asked for after it.
TEST_F(GameTest, TheQuitButtonQuitsAtOnceInTheMiddleOfAWait)
{
    testsupport::GameFolder slow(3000); // prompts of three seconds
    resourcecatalogue::ResetForTests();
    SetLanguageTexts();
    Press(window->BBStart);
    testsupport::SoundRecorder sounds;
    qsizetype playedAtQuit = -1;
    bool presentationReturned = false;
    QTimer prompt;
    QObject::connect(&prompt, &QTimer::timeout, [&] {
        if (!sounds.FirstStarted("Sound_startphrase.mp3")) // heard
            return;
        prompt.stop();
        playedAtQuit = sounds.Played().size();
        Press(window->CanvasQuit);
    });
    // The timers go with the test, also when it fails.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        prompt.start(5);
        Press(window->Canvas1); // the presentation waits on its prompt
        presentationReturned = true;
    });
    // Only bounds a failing case; its code tells it.
    QTimer::singleShot(testsupport::kHangMs, &context, [] { QCoreApplication::exit(99); });
    const int code = QApplication::exec();
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(IsQuitting());
    EXPECT_TRUE(presentationReturned);
    ASSERT_GE(playedAtQuit, 0);
    EXPECT_EQ(sounds.Played().size(), playedAtQuit);
    // Cut: it ended in the mixer's output before its three seconds.
    ASSERT_TRUE(testsupport::SoundRecorder::WaitUntil(
        [&] { return sounds.FirstEnded("Sound_startphrase.mp3").has_value(); }));
    const SoundEvent ended = *sounds.FirstEnded("Sound_startphrase.mp3");
    EXPECT_TRUE(ended.cut);
    EXPECT_LT(ended.mixerMs - sounds.FirstStarted("Sound_startphrase.mp3")->mixerMs, 3000);
}

// The end of a game stops the music that played through it: "bravo" is heard
// over it, the prompts that follow (and the movie) without it.
TEST_F(GameTest, TheEndOfAGameStopsTheMusicBeforeItsPrompts)
{
    window->NbrPhrasesMax = 1;
    ASSERT_NO_FATAL_FAILURE(StartAndDrawFirstPhrase());
    testsupport::SoundRecorder sounds;
    const SoundRef music = ClavierTempere();
    music->PlayLooping(); // as the opening leaves it
    ASSERT_TRUE(WaitUntil([&] { return sounds.FirstStarted("ClavierTempere.mp3").has_value(); }));
    Press(window->Canvas1); // the game's one phrase skipped: the end
    ASSERT_FALSE(GameRunning);
    ASSERT_TRUE(WaitUntil([&] { return sounds.Played().contains("Sound_pourqitter.mp3"); }));
    EXPECT_FALSE(music->IsPlaying());
    // Stopped (cut short) before the prompt to play again was asked for.
    qsizetype stopped = -1;
    qsizetype prompt = -1;
    const std::vector<SoundEvent> events = sounds.Events();
    for (qsizetype i = 0; i < qsizetype(events.size()); ++i) {
        const QString file = testsupport::FileNameOf(events[i]);
        if (stopped < 0 && events[i].kind == SoundEvent::Kind::Ended && events[i].cut && file == "ClavierTempere.mp3")
            stopped = i;
        if (prompt < 0 && events[i].kind == SoundEvent::Kind::Played && file == "Sound_toreplay.mp3")
            prompt = i;
    }
    ASSERT_GE(stopped, 0) << "the music was never stopped";
    EXPECT_LT(stopped, prompt);
}
