// What the child's clicks, keys, pointer and window do while the game speaks:
// whole games with real mouse and key events, and prompts long enough to be
// clicked during.

#include "GameTestFixture.h"

#include "game/Keystroke.h"
#include "game/WChoseDifficulty.h"

#include "support/SoundRecorder.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

using testsupport::SoundRecorder;

constexpr int kPromptMs = 1500;

// Counts the keys that reach a widget.
class KeyCounter : public QObject {
public:
    int keys = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        return false;
    }
};

// Whether the sound of that file played to its end, stopped or not heard at
// all: false while it plays.
bool Cut(const SoundRecorder& sounds, const QString& file)
{
    const auto started = sounds.FirstStarted(file);
    if (!started)
        return true;
    const auto ended = sounds.FirstEnded(file);
    return ended && ended->cut;
}

// The colour of the hover frame's left side on the arrow, as painted.
QColor ArrowFrame(MW* window)
{
    return window->Canvas1->grab().toImage().pixelColor(3, window->Canvas1->height() / 2);
}

} // namespace

// Every sound of the game lasts kPromptMs but the click, so that the game's
// prompts can be clicked during.
class GameWaitsTest : public GameTest {
protected:
    std::unique_ptr<testsupport::GameFolder> slow;
    // Instead of `played`: also when each sound starts and ends.
    std::unique_ptr<SoundRecorder> recorder;

    void SetUp() override
    {
        GameTest::SetUp();
        slow = std::make_unique<testsupport::GameFolder>(kPromptMs);
        ASSERT_TRUE(slow->IsValid());
        ASSERT_TRUE(testsupport::WriteTone(slow->Resources() + "click.mp3", 40));
        resourcecatalogue::ResetForTests();
        SetLanguageTexts();
        recorder = std::make_unique<SoundRecorder>();
    }

    void TearDown() override
    {
        recorder.reset();
        GameTest::TearDown();
    }

    const SoundRecorder& sounds() const { return *recorder; }

    // Presses control once, as soon as prompt is playing (from a timer, so
    // during the game's waits).
    std::unique_ptr<QTimer> PressWhilePlaying(SoundRef (*prompt)(), QWidget* control, int times = 1)
    {
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, prompt, control, times, t = timer.get()] {
            if (!prompt()->IsPlaying())
                return;
            t->stop();
            for (int i = 0; i < times; ++i)
                Press(control);
        });
        timer->start(5);
        return timer;
    }

    bool Presented(int phrases)
    {
        return WaitUntil([=, this] { return window->NbrPhrases == phrases && !window->TFInputBlocked; });
    }
};

// The start button during "click the button to start", the arrow during
// "click the orange arrow" and during "click the arrow for the next message":
// each click ends its prompt at once and acts, without a second click.
TEST_F(GameWaitsTest, AClickThatThePromptAsksForEndsItAndActsWithoutASecondClick)
{
    window->NbrPhrasesMax = 3;
    window->CanGo = false;
    testsupport::ModalAnswerer cancelDifficulty([](QWidget* modal) {
        if (auto* w = qobject_cast<WChoseDifficulty*>(modal))
            w->PBCancel->click();
    });
    const auto start = PressWhilePlaying(Sound_startgame, window->BBStart);
    const auto arrow = PressWhilePlaying(Sound_tostart, window->Canvas1);
    window->Start();
    ASSERT_TRUE(Presented(1));
    EXPECT_EQ(GameStarted, 1);
    EXPECT_FALSE(window->BBStart->isVisible());
    EXPECT_TRUE(Cut(sounds(), "Sound_startgame.mp3"));
    EXPECT_TRUE(Cut(sounds(), "Sound_tostart.mp3"));
    EXPECT_EQ(sounds().Played().count("Sound_startphrase.mp3"), 1);

    const auto next = PressWhilePlaying(Sound_gonext, window->Canvas1);
    TypeRestOfPhrase();
    ASSERT_TRUE(Presented(2));
    // The pointer rests on the arrow, over the reward window's coming and
    // going: its frame is on.
    EXPECT_TRUE(window->InsideCanvas1);
    EXPECT_EQ(ArrowFrame(window), QColor(Qt::red));
    EXPECT_TRUE(Cut(sounds(), "Sound_gonext.mp3"));
    EXPECT_EQ(sounds().Played().count("Sound_startphrase.mp3"), 2);
}

// Play again during the end-of-game speech restarts the game at once; the
// arrow's hover frame follows the pointer onto the reward window and, during
// the speech, over the arrow and off it.
TEST_F(GameWaitsTest, PlayAgainDuringTheEndOfTheGameSpeechRestartsTheGame)
{
    window->NbrPhrasesMax = 1;
    Press(window->BBStart);
    Press(window->Canvas1);
    ASSERT_TRUE(Presented(1));
    EXPECT_TRUE(window->InsideCanvas1); // the pointer is on the arrow
    EXPECT_EQ(ArrowFrame(window), QColor(Qt::red));

    // The reward window's button clicked as a child does: the pointer goes
    // onto the reward window.
    bool frameOnAtReward = true;
    testsupport::ModalAnswerer closeReward([&](QWidget* modal) {
        auto* reward = qobject_cast<WCongratule*>(modal);
        if (!reward)
            return;
        const QPoint at = reward->BBOk->mapTo(reward, reward->BBOk->rect().center());
        QTest::mouseMove(reward->windowHandle(), at);
        frameOnAtReward = window->InsideCanvas1;
        QTest::mouseClick(reward->windowHandle(), Qt::LeftButton, {}, at);
    });
    // During "to play again, click this button": over the arrow and off it,
    // then a click on play again.
    const QPoint arrowAt = window->Canvas1->mapTo(window, window->Canvas1->rect().center());
    QColor frameOver;
    QColor frameOff;
    QTimer speech;
    QObject::connect(&speech, &QTimer::timeout, [&] {
        if (!Sound_toreplay()->IsPlaying())
            return;
        speech.stop();
        QTest::mouseMove(window->windowHandle(), arrowAt);
        frameOver = ArrowFrame(window);
        QTest::mouseMove(window->windowHandle(), arrowAt - QPoint(160, 0));
        frameOff = ArrowFrame(window);
        Press(window->CanvasRejoue);
    });
    speech.start(5);
    const QList<uint> codes = Phrase().toUcs4();
    for (qint32 i = window->Index; i <= qint32(codes.size()); ++i)
        Type(QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes[i - 1]), 1));

    // The click on play again ended the speech and restarted the game.
    ASSERT_TRUE(WaitUntil([this] { return GameRunning && window->NbrPhrases == 1 && !window->TFInputBlocked; }));
    EXPECT_FALSE(window->CanvasRejoue->isVisible());
    EXPECT_TRUE(Cut(sounds(), "Sound_toreplay.mp3"));
    EXPECT_TRUE(Cut(sounds(), "Sound_pourqitter.mp3"));
    EXPECT_EQ(sounds().Played().count("Sound_bravo.mp3"), 1);

    EXPECT_FALSE(frameOnAtReward);
    EXPECT_EQ(frameOver, QColor(Qt::red));
    EXPECT_NE(frameOff, QColor(Qt::red));
    EXPECT_FALSE(window->InsideCanvas1);
    EXPECT_NE(ArrowFrame(window), QColor(Qt::red));
}

// Play again speaks when the pointer comes over it and waits for its prompt
// to end; meanwhile the arrow's frame follows the pointer, and a click on play
// again ends the prompt and restarts the game.
TEST_F(GameWaitsTest, TheArrowsFrameFollowsThePointerWhilePlayAgainSpeaks)
{
    window->NbrPhrasesMax = 0; // the first arrow click ends the game
    Press(window->BBStart);
    Press(window->Canvas1);
    ASSERT_FALSE(GameRunning);
    ASSERT_TRUE(window->CanvasRejoue->isVisible());
    window->NbrPhrasesMax = 1; // the next game has a phrase

    const QPoint arrowAt = window->Canvas1->mapTo(window, window->Canvas1->rect().center());
    QColor frameOver;
    QColor frameOff;
    QTimer prompt;
    QObject::connect(&prompt, &QTimer::timeout, [&] {
        if (!Sound_clickreplay()->IsPlaying())
            return;
        prompt.stop();
        QTest::mouseMove(window->windowHandle(), arrowAt);
        frameOver = ArrowFrame(window);
        QTest::mouseMove(window->windowHandle(), arrowAt - QPoint(160, 0));
        frameOff = ArrowFrame(window);
        Press(window->CanvasRejoue);
    });
    prompt.start(5);
    // The pointer comes over play again: its prompt speaks.
    const QPoint againAt = window->CanvasRejoue->mapTo(window, window->CanvasRejoue->rect().center());
    QTest::mouseMove(window->windowHandle(), againAt);

    ASSERT_TRUE(WaitUntil([this] { return GameRunning && window->NbrPhrases == 1 && !window->TFInputBlocked; }));
    EXPECT_TRUE(Cut(sounds(), "Sound_clickreplay.mp3"));
    EXPECT_EQ(frameOver, QColor(Qt::red));
    EXPECT_NE(frameOff, QColor(Qt::red));
    EXPECT_FALSE(window->InsideCanvas1);
    EXPECT_NE(ArrowFrame(window), QColor(Qt::red));
}

// The music switch during a prompt: two clicks, held, act once after it; the
// prompt, which does not ask for the switch, is heard to its end.
TEST_F(GameWaitsTest, ClicksOnTheMusicSwitchDuringAPromptActOnceAfterIt)
{
    Press(window->BBStart);
    ASSERT_TRUE(MusicOn);
    bool pressed = false;
    bool onAfterPresses = false;
    QTimer twice;
    QObject::connect(&twice, &QTimer::timeout, [&] {
        if (pressed || !Sound_startphrase()->IsPlaying())
            return;
        pressed = true;
        Press(window->CnvsSoundOnOff);
        Press(window->CnvsSoundOnOff);
        onAfterPresses = MusicOn;
    });
    twice.start(5);
    Press(window->Canvas1);
    ASSERT_TRUE(Presented(1));
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(onAfterPresses); // held while the prompt speaks
    EXPECT_FALSE(Cut(sounds(), "Sound_startphrase.mp3"));
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_FALSE(MusicOn); // once, not twice
    EXPECT_EQ(ClavierTempere()->Volume(), 0);
}

// A resize from the window system while the game speaks is applied once the
// wait is over: the whole window laid out and painted at its new size.
TEST_F(GameWaitsTest, AWindowSystemResizeDuringAWaitIsLaidOutAndPaintedAfterIt)
{
    Press(window->BBStart);
    const QSize before(window->PlayWidth(), window->PlayHeight());
    const QSize bigger = window->size() + QSize(300, 200);
    QSize duringWait;
    QTimer resize;
    QObject::connect(&resize, &QTimer::timeout, [&] {
        if (!Sound_startphrase()->IsPlaying())
            return;
        resize.stop();
        window->windowHandle()->resize(bigger); // as a window manager does
        // The window system has told the window its size (the gate holds
        // the widgets' resize).
        WaitUntil([&] { return window->windowHandle()->size() == bigger; });
        duringWait = QSize(window->PlayWidth(), window->PlayHeight());
    });
    resize.start(5);
    Press(window->Canvas1);
    EXPECT_EQ(duringWait, before);
    ASSERT_TRUE(WaitUntil([&] { return window->size() == bigger && window->PlayWidth() > before.width(); }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());

    // Laid out at the new size.
    const int width = window->PlayWidth();
    EXPECT_EQ(width, before.width() + 300);
    EXPECT_EQ(window->PlayHeight(), before.height() + 200);
    EXPECT_EQ(window->TFInput->geometry().right() + 1, width - 20);
    EXPECT_EQ(window->LabelWelcome->geometry().right() + 1, width - 20);

    // Painted whole: what reached the screen, far right and far down.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    ASSERT_EQ(shown.size(), bigger * shown.devicePixelRatio());
    const QColor background(0xD2, 0xEB, 0x9C);
    for (const QPoint at : {QPoint(shown.width() - 6, shown.height() / 2), QPoint(shown.width() / 2, shown.height() - 6),
                            QPoint(shown.width() - 6, shown.height() - 6)})
        EXPECT_EQ(shown.pixelColor(at), background) << at.x() << "," << at.y();
}

// Keys belong to the phrase they were typed for: a child types "train" and,
// after "tr", turns away from it with a click while its other hand types on.
// Each key after the first comes at a known point of the game (in the pause
// that follows a right key, while a phrase is presented), whatever the
// machine's pace: the test watches the game and types when it gets there.
class TurningAwayTest : public GameWaitsTest {
protected:
    static constexpr int kTrain = 23;
    static constexpr int kVaricelle = 32;

    // Each key as it was typed: after the click or not, and where the game
    // was then.
    struct Typed {
        bool afterClick = false;
        int phrases = 0;
        bool blocked = false;
    };
    std::vector<Typed> typed;
    int heldAtClick = -1;

    // What the child does next, once the game is where when() says.
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    std::deque<Step> steps;
    QTimer watch; // goes with the test, also when it fails

    // "train" drawn and asked.
    void StartWithTrain()
    {
        window->NbrPhrasesMax = 3;
        Press(window->BBStart);
        OnlyPhrase(kTrain);
        Press(window->Canvas1);
        ASSERT_TRUE(Presented(1));
        ASSERT_EQ(Phrase(), QStringLiteral("train"));
    }

    // The key at position i of "train" (from 0), typed and recorded.
    void Key(int i)
    {
        typed.push_back({heldAtClick >= 0, window->NbrPhrases, window->TFInputBlocked});
        Type(QStringLiteral("train").mid(i, 1));
    }

    // While the game pauses after the right key at position i (from 0), the
    // next character not asked yet.
    std::function<bool()> PauseAfterKey(int i) const
    {
        return [this, i] { return window->Index == i + 2 && WaitDepth() > 0; };
    }

    // Types "t"; in the pause after it (which holds what comes), "r", then
    // runs click, then types "a" behind the click. The keys left ("i" and
    // "n") come with the steps given.
    void TypeAndClickHalfway(const std::function<void()>& click, std::vector<Step> rest)
    {
        steps.push_back({PauseAfterKey(0), [this, click] {
                             Key(1);
                             heldAtClick = WaitGate::HeldCount();
                             click();
                             Key(2);
                         }});
        steps.insert(steps.end(), rest.begin(), rest.end());
        // The watch runs during the game's waits; it must not itself run the
        // wait it watches for (a timer is not called again while it runs):
        // the first key is typed from here.
        QObject::connect(&watch, &QTimer::timeout, [this] {
            while (!steps.empty() && steps.front().when()) {
                const Step step = steps.front();
                steps.pop_front();
                step.act();
            }
            if (steps.empty())
                watch.stop();
        });
        watch.start(5);
        Key(0);
    }

    bool AllTyped() const { return typed.size() == size_t(CharacterCount(PhraseTexts.value(kTrain))); }

    // No wrong key was answered.
    void ExpectNoError() const
    {
        EXPECT_FALSE(sounds().Played().contains("Sound_error.mp3")) << sounds().Played().join(' ').toStdString();
        EXPECT_FALSE(sounds().Played().contains("Sound_insteadof.mp3"));
        EXPECT_FALSE(window->CanvasError->isVisible());
    }
};

// The orange arrow clicked halfway: the key held before the click is judged
// in its turn, for "train"; the keys held behind the click, and those typed
// while the next phrase is presented, go with the phrase given up. The next
// phrase's field stays empty until the child types for it, and no key is
// answered as wrong. A click and a command held behind the arrow still come
// in their turn, after it.
TEST_F(TurningAwayTest, KeysTypedForAPhraseGivenUpGoWithIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTrain());
    OnlyPhrase(kVaricelle); // what the arrow draws
    const bool musicBefore = MusicOn;
    int phrasesAtCommand = -1;
    recorder->Clear();
    TypeAndClickHalfway(
        [&] {
            Press(window->Canvas1);
            Press(window->CnvsSoundOnOff);
            WaitGate::RunAfterWaits([&] { phrasesAtCommand = window->NbrPhrases; });
        },
        {// "i" in the pause after "r", held behind the click; "n" while the
         // next phrase is presented.
         {PauseAfterKey(1), [this] { Key(3); }},
         {[this] { return Phrase() == QStringLiteral("varicelle") && window->TFInputBlocked && WaitDepth() > 0; },
          [this] { Key(4); }}});
    ASSERT_TRUE(WaitUntil([&] {
        return AllTyped() && window->NbrPhrases == 2 && !window->TFInputBlocked && WaitDepth() == 0
            && WaitGate::HeldCount() == 0;
    }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());

    // What the case stands on: "r" held when the arrow was clicked, a key
    // typed behind the click, and every key typed before the next phrase
    // asked for its first letter.
    ASSERT_GE(heldAtClick, 1);
    EXPECT_TRUE(std::any_of(typed.begin(), typed.end(), [](const Typed& t) { return t.afterClick && t.phrases == 1; }));
    for (size_t i = 0; i < typed.size(); ++i)
        ASSERT_TRUE(typed[i].phrases == 1 || typed[i].blocked) << "key " << i << " came once the next phrase asked";

    EXPECT_EQ(Phrase(), QStringLiteral("varicelle"));
    EXPECT_EQ(Asked(), QStringLiteral("v"));
    EXPECT_EQ(Field(), QString());
    EXPECT_EQ(window->Index, 1);
    ExpectNoError();
    EXPECT_EQ(sounds().Played().count("click.mp3"), 2); // "t" and "r", for "train"
    // The click and the command held behind the arrow, in their turn.
    EXPECT_EQ(MusicOn, !musicBefore);
    EXPECT_EQ(phrasesAtCommand, 2);

    // The field takes the child's keys for the new phrase.
    Type(QStringLiteral("v"));
    EXPECT_EQ(Field(), QStringLiteral("v"));
}

// The difficulty button clicked halfway and a new difficulty chosen: the
// keys held behind the click were typed for the game as it was, and are not
// judged once the window has closed; the phrase goes on from "tr".
TEST_F(TurningAwayTest, KeysTypedBeforeANewDifficultyGoWithIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTrain());
    bool left = false;
    bool typedAllDuringWindow = false;
    testsupport::ModalAnswerer newDifficulty([&](QWidget* modal) {
        auto* w = qobject_cast<WChoseDifficulty*>(modal);
        if (!w || left)
            return;
        // Left once every key has been typed: none comes after it.
        typedAllDuringWindow = WaitUntil([&] { return AllTyped(); });
        left = true;
        w->Canvas1_MouseDown(0, 0);
        w->PBOk->click();
    });
    recorder->Clear();
    // "i" and "n" in the pause after "r", held behind the click.
    TypeAndClickHalfway([&] { Press(window->CanvasPrefs); },
                        {{PauseAfterKey(1), [this] { Key(3); }}, {PauseAfterKey(1), [this] { Key(4); }}});
    ASSERT_TRUE(WaitUntil([&] {
        return left && !QApplication::activeModalWidget() && WaitDepth() == 0 && WaitGate::HeldCount() == 0;
    }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());

    ASSERT_GE(heldAtClick, 1);
    ASSERT_TRUE(typedAllDuringWindow);
    EXPECT_TRUE(std::any_of(typed.begin(), typed.end(), [](const Typed& t) { return t.afterClick; }));
    EXPECT_EQ(Difficulty, 1);
    EXPECT_EQ(Phrase(), QStringLiteral("train"));
    EXPECT_EQ(Field(), QStringLiteral("tr"));
    EXPECT_EQ(Asked(), QStringLiteral("a"));
    ExpectNoError();
}

namespace {

// The ways a child or a parent quits.
enum class QuitWay { CtrlQ, QuitButton, CloseBox };

std::string NameOf(const ::testing::TestParamInfo<QuitWay>& info)
{
    switch (info.param) {
    case QuitWay::CtrlQ:
        return "CtrlQ";
    case QuitWay::QuitButton:
        return "QuitButton";
    case QuitWay::CloseBox:
        return "CloseBox";
    }
    return "Unknown";
}

} // namespace

class QuitDuringReplayTest : public GameWaitsTest, public ::testing::WithParamInterface<QuitWay> {
protected:
    void Quit()
    {
        switch (GetParam()) {
        case QuitWay::CtrlQ:
            QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case QuitWay::QuitButton:
            Press(window->CanvasQuit);
            break;
        case QuitWay::CloseBox:
            window->windowHandle()->close(); // as the window system asks
            break;
        }
    }
};

// A word typed ahead while the game speaks, held, then replayed one right key
// (its click and the pause before the next character) after another: each
// way to quit, in the middle of that replay, quits at once, and nothing held
// is replayed or heard after it.
TEST_P(QuitDuringReplayTest, QuittingInTheMiddleOfAStormOfHeldKeysQuitsAtOnce)
{
    Press(window->BBStart);
    OnlyPhrase(36); // "astronomie": ten keys to hold
    Press(window->Canvas1);
    ASSERT_TRUE(Presented(1));
    const QString word = Phrase();

    KeyCounter field;
    window->TFInput->installEventFilter(&field);
    int keysAtQuit = -1;
    int clicksAtQuit = -1;
    int heldAtQuit = -1;
    qsizetype playedAtQuit = -1;
    bool quittingAtOnce = false;
    QTimer storm;
    QObject::connect(&storm, &QTimer::timeout, [&] {
        // The second held key has clicked: the replay runs, in the pause
        // before the third character.
        if (playedAtQuit < 0 && sounds().Played().count("click.mp3") == 2) {
            storm.stop();
            heldAtQuit = WaitGate::HeldCount();
            clicksAtQuit = int(sounds().Played().count("click.mp3"));
            playedAtQuit = sounds().Played().size();
            Quit();
            QCoreApplication::processEvents(); // a menu's choice is queued
            quittingAtOnce = IsQuitting();
            keysAtQuit = field.keys;
        }
    });
    // The timers go with the test, also when it fails.
    QObject context;
    QTimer whileReplaySpeaks;
    QObject::connect(&whileReplaySpeaks, &QTimer::timeout, [&] {
        if (WaitDepth() == 0)
            return;
        whileReplaySpeaks.stop();
        for (const QChar ch : word)
            Type(QString(ch));
        storm.start(5);
    });
    QTimer::singleShot(0, &context, [&] {
        // The replay button speaks: the storm is held meanwhile.
        whileReplaySpeaks.start(5);
        Press(window->CanvasReplay);
    });
    // Only bounds a failing case; its code tells it.
    QTimer::singleShot(testsupport::kHangMs, &context, [] { QCoreApplication::exit(99); });
    const int code = QApplication::exec();
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

    EXPECT_EQ(code, 0);
    EXPECT_GT(heldAtQuit, 10) << "the word was held";
    EXPECT_TRUE(quittingAtOnce);
    EXPECT_EQ(WaitGate::HeldCount(), 0);
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_EQ(field.keys, keysAtQuit) << "held keys reached the field after the quit";
    EXPECT_EQ(sounds().Played().size(), playedAtQuit);
    EXPECT_EQ(sounds().Played().count("click.mp3"), clicksAtQuit);
    EXPECT_FALSE(sounds().Played().contains("Sound_error.mp3"));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, QuitDuringReplayTest,
                         ::testing::Values(QuitWay::CtrlQ, QuitWay::QuitButton, QuitWay::CloseBox), NameOf);
