// A phrase's turn as the child meets it, through real mouse and key events:
// what the input field holds, the game's pauses counted on its own clock,
// the reward, the end of the game and playing again.

#include "GameTestFixture.h"

#include "game/Keystroke.h"
#include "game/WChoseDifficulty.h"
#include "platform/Movie.h"
#include "support/SoundRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <ostream>
#include <set>

namespace {
QString SoundFile(const QString& ch)
{
    return QStringLiteral("Sound_%1.mp3").arg(CodeAt(ch, 1), 4, 10, QLatin1Char('0'));
}

QString CharAt(const QString& text, int position)
{
    return CharacterOf(CodeAt(text, position));
}
} // namespace

// While it lives, the window's player is the one the resources' movie is
// loaded for, as at start-up (the tables made again with it), and the movie
// is allowed; then neither.
class WindowsMovie {
public:
    explicit WindowsMovie(MW* window)
    {
        resourcecatalogue::ResetForTests();
        DemoMoviePlayerHook() = [window] { return window->MoviePlayer1; };
        MovieAllowed = true;
        SetLanguageTexts(); // the tables, and the movie for the window's player
    }
    ~WindowsMovie()
    {
        DemoMoviePlayerHook() = {};
        MovieAllowed = false;
    }
    WindowsMovie(const WindowsMovie&) = delete;
    WindowsMovie& operator=(const WindowsMovie&) = delete;
};

class TurnTest : public GameTest {
protected:
    static constexpr int kCorvin = 10;
    static constexpr int kLit = 92;
    static constexpr int kIlke = 3;
    static constexpr int kNinNin = 94;

    // The start button, then the arrow on the phrase given.
    void StartWith(int phrase)
    {
        Press(window->BBStart);
        OnlyPhrase(phrase);
        Press(window->Canvas1);
        ASSERT_EQ(Phrase(), PhraseTexts.value(phrase));
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    // Whether the play area paints the cartoon where the picture area is
    // (and so nothing covers it, nor leaves it out).
    ::testing::AssertionResult CartoonPainted() const
    {
        Canvas* cartoon = window->CanvasFirstimage;
        QImage expected(cartoon->size(), QImage::Format_RGB32);
        expected.fill(window->PlayArea()->palette().color(QPalette::Window));
        {
            QPainter g(&expected);
            g.drawPixmap(0, 0, cartoon->Backdrop());
        }
        const QImage painted =
            window->PlayArea()->grab(cartoon->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        if (cartoon->Backdrop().isNull())
            return ::testing::AssertionFailure() << "the picture area has no picture";
        if (painted != expected)
            return ::testing::AssertionFailure() << "the picture area does not show its picture";
        return ::testing::AssertionSuccess();
    }

    // The first sound asked for from position from of heard on whose file is
    // file; nullptr when none.
    const Heard* FirstHeard(const QString& file, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < heard.size(); ++i)
            if (heard[i].file == file)
                return &heard[i];
        return nullptr;
    }
};

// The field always holds the phrase's characters typed right so far, and a
// wrong key only while it is answered: a deletion or a paste is no key and
// gives the field back what it held, without a word.
TEST_F(TurnTest, TheFieldHoldsWhatWasTypedRightWhateverTheChildDoes)
{
    window->NbrPhrasesMax = 3;
    ASSERT_NO_FATAL_FAILURE(StartWith(kCorvin));
    Type("c");
    Type("o");
    ASSERT_EQ(Field(), QStringLiteral("co"));

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"Backspace", [this] { Backspace(); }},
        {"everything selected and deleted", [this] { Key(Qt::Key_A, Qt::ControlModifier); Backspace(); }},
        {"the rest of the phrase pasted", [this] {
             QGuiApplication::clipboard()->setText(QStringLiteral("rvin"));
             Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"everything cut", [this] { Key(Qt::Key_A, Qt::ControlModifier); Key(Qt::Key_X, Qt::ControlModifier); }},
    };
    played.clear();
    for (const Change& c : changes) {
        c.make();
        EXPECT_EQ(Field(), QStringLiteral("co")) << c.what;
        EXPECT_EQ(window->TFInput->cursorPosition(), 2) << c.what;
        EXPECT_EQ(window->Index, 3) << c.what;
    }
    EXPECT_EQ(played, QStringList()); // no click, no spoken error
    EXPECT_FALSE(window->CanvasError->isVisible());

    // The caret moved to the start: the key typed still counts, in its place
    // at the end.
    Key(Qt::Key_Home);
    Type("r");
    EXPECT_EQ(Field(), QStringLiteral("cor"));
    EXPECT_EQ(window->Index, 4);

    // A wrong key is in the field while it is answered, then taken away.
    QString whileAnswered;
    QTimer::singleShot(0, [&] { whileAnswered = Field(); });
    Type("x");
    EXPECT_EQ(whileAnswered, QStringLiteral("corx"));
    EXPECT_EQ(Field(), QStringLiteral("cor"));

    // Typed on after all that, the phrase is the phrase.
    TypeRestOfPhrase();
    EXPECT_EQ(Field(), QStringLiteral("corvin"));
    EXPECT_EQ(played.count("applause.wav"), 1);
}

// After the phrase's last character the field takes nothing until the next
// phrase: the last key again, at once or held while the game speaks, is no
// second reward, and no other key is answered.
TEST_F(TurnTest, AfterTheLastCharacterTheFieldTakesNothingUntilTheNextPhrase)
{
    window->NbrPhrasesMax = 3;
    ASSERT_NO_FATAL_FAILURE(StartWith(kLit));
    Type("l");
    Type("i");
    // The child holds the t down: more t's during the pause before the
    // applause and during the prompt to go on.
    int typedDuringPrompt = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (played.contains("Sound_gonext.mp3") && typedDuringPrompt < 3) {
            ++typedDuringPrompt;
            Type("t");
        }
    });
    poll.start(5);
    QTimer::singleShot(0, [this] { Type("t"); }); // inside the pause before the applause
    played.clear();
    TypeRestOfPhrase();
    poll.stop();
    EXPECT_GT(typedDuringPrompt, 0);
    ASSERT_TRUE(testsupport::WaitUntilSettled()); // what was held has been replayed
    for (const char* key : {"t", "x", "tt"}) {
        Type(QString::fromLatin1(key));
        EXPECT_EQ(Field(), QStringLiteral("lit")) << key;
    }
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_EQ(played.count("applause.wav"), 1);
    EXPECT_EQ(played.count("Sound_gonext.mp3"), 1);
    EXPECT_EQ(played.count("click.mp3"), 1); // the last character's alone
    EXPECT_FALSE(played.contains("Sound_error.mp3"));
    EXPECT_EQ(window->Index, 4);

    // The next phrase opens the field again.
    OnlyPhrase(kIlke);
    Press(window->Canvas1);
    EXPECT_EQ(Field(), QString());
    Type(Phrase().left(1));
    EXPECT_EQ(Field(), Phrase().left(1));
}

// While a phrase is being presented, a key that reaches the field is thrown
// away: on every phrase, whether the one before was finished or skipped.
TEST_F(TurnTest, AKeyDuringAPhrasesPresentationIsThrownAwayOnEveryPhrase)
{
    window->NbrPhrasesMax = 3;
    const auto presentWithAKey = [this](int phrase) {
        OnlyPhrase(phrase);
        QString duringPresentation = "not typed";
        QTimer presentation; // once the phrase is being presented
        QObject::connect(&presentation, &QTimer::timeout, [&] {
            if (!window->TFInputBlocked || WaitDepth() == 0)
                return;
            presentation.stop();
            // Even with the focus forced into the field, and the right key.
            window->TFInput->setFocus();
            Type(Phrase().left(1));
            duringPresentation = Field();
        });
        presentation.start(5);
        played.clear();
        Press(window->Canvas1);
        ASSERT_EQ(Phrase(), PhraseTexts.value(phrase));
        ASSERT_TRUE(testsupport::WaitUntilSettled()); // what was held has been replayed
        EXPECT_EQ(duringPresentation, QString());
        EXPECT_EQ(Field(), QString());
        EXPECT_EQ(window->Index, 1);
        EXPECT_FALSE(played.contains("click.mp3"));
        EXPECT_FALSE(played.contains("Sound_error.mp3"));
    };
    ASSERT_NO_FATAL_FAILURE(StartWith(kLit));
    TypeRestOfPhrase();
    {
        SCOPED_TRACE("after a finished phrase");
        presentWithAKey(kIlke);
    }
    Type("i");
    {
        SCOPED_TRACE("after a skipped phrase");
        presentWithAKey(kCorvin);
    }
    EXPECT_EQ(window->NbrPhrases, 3);
}

// Type-ahead: a child who knows the word types it at its own pace, faster
// than the game asks for the characters. A key typed while the game asks the
// next character (its pause, with the focus away from the field, and the
// click of the key before) is held and judged in its turn, as if typed then:
// the whole word counts, every right key with its click, and no right key is
// called wrong. The keys come from the window system at a steady pace, from
// the moment the first character is asked.
class TypeAheadTest : public TurnTest, public ::testing::WithParamInterface<int> {
protected:
    // Types text from now on, a character every paceMs, each as the window
    // system gives it, whatever the game is doing then.
    void TypeAtPace(QObject* typist, const QString& text, int paceMs)
    {
        const QList<uint> codes = text.toUcs4();
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const QString ch = CharacterOf(qint32(codes[i]));
            QTimer::singleShot(int(i) * paceMs, typist, [this, ch] { Type(ch); });
        }
    }

    // No wait runs and nothing is held: every key typed has been judged.
    static bool Settled() { return WaitDepth() == 0 && WaitGate::HeldCount() == 0; }

    static int Count(const QStringList& files, const QString& file) { return int(files.count(file)); }
};

TEST_P(TypeAheadTest, AWordTypedAtTheChildsPaceEndsWholeWithEveryClickAndNoError)
{
    window->NbrPhrasesMax = 3;
    Difficulty = 1;
    StartWith(kNinNin); // repeated letters and a space: a lost key shows
    const QString phrase = Phrase();
    const int length = CharacterCount(phrase);
    testsupport::SoundRecorder sounds;
    testsupport::ModalAnswerer closeReward([](QWidget* modal) {
        if (auto* reward = qobject_cast<WCongratule*>(modal))
            reward->BBOk->click();
    });
    QObject typist;
    TypeAtPace(&typist, phrase, GetParam());

    ASSERT_TRUE(WaitUntil([&] { return sounds.Played().contains("Sound_gonext.mp3") && Settled(); }))
        << "field: " << Field().toStdString();
    EXPECT_EQ(Field(), phrase);
    EXPECT_EQ(window->Index, length + 1);
    EXPECT_EQ(Count(sounds.Played(), "applause.wav"), 1);
    EXPECT_FALSE(sounds.Played().contains("Sound_error.mp3"));
    EXPECT_FALSE(window->CanvasError->isVisible());
    // Every click was mixed, to its end.
    ASSERT_TRUE(testsupport::SoundRecorder::WaitUntil([&] {
        int ended = 0;
        for (const SoundEvent& e : sounds.Events(SoundEvent::Kind::Ended))
            ended += testsupport::FileNameOf(e) == QLatin1String("click.mp3");
        return ended == length;
    }));
    EXPECT_EQ(Count(sounds.Started(), "click.mp3"), length);
}

INSTANTIATE_TEST_SUITE_P(MillisecondsAKey, TypeAheadTest, ::testing::Values(0, 50, 250, 600),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

// A wrong key in the middle of type-ahead is answered once; the keys typed
// after it count as typed during the answer, which are thrown away: the
// child hears one error, and the field holds what was typed right before it.
TEST_F(TypeAheadTest, AWrongKeyInTheMiddleOfTypeAheadIsAnsweredOnce)
{
    window->NbrPhrasesMax = 3;
    StartWith(kCorvin);
    testsupport::SoundRecorder sounds;
    QObject typist;
    TypeAtPace(&typist, QStringLiteral("coxrvin"), 0);

    ASSERT_TRUE(WaitUntil([&] { return sounds.Played().contains("Sound_error.mp3") && Settled(); }));
    EXPECT_TRUE(window->TFCanChange);
    EXPECT_EQ(Count(sounds.Played(), "Sound_error.mp3"), 1);
    EXPECT_EQ(Count(sounds.Played(), "click.mp3"), 2);
    EXPECT_EQ(Field(), QStringLiteral("co"));
    EXPECT_EQ(window->Index, 3);
    EXPECT_TRUE(window->CanvasError->isVisible());

    // The child types on from there, as after any error.
    TypeRestOfPhrase();
    EXPECT_EQ(Field(), QStringLiteral("corvin"));
    EXPECT_EQ(Count(sounds.Played(), "Sound_error.mp3"), 1);
    EXPECT_EQ(Count(sounds.Played(), "applause.wav"), 1);
}

// The game's pauses, on its own clock: 30 ticks before each character is
// asked, the first one too, and 60 ticks between the last key and the
// applause.
TEST_F(TurnTest, ThePausesBeforeEachCharacterAndBeforeTheApplause)
{
    window->NbrPhrasesMax = 3;
    ASSERT_NO_FATAL_FAILURE(StartWith(kLit));
    const QString phrase = Phrase();
    const Heard* recording = FirstHeard(QFileInfo(PhraseSounds->Value(kLit)->Path()).fileName());
    const Heard* first = FirstHeard(SoundFile(phrase.left(1)));
    ASSERT_TRUE(recording && first);
    EXPECT_GE(first->tick - recording->tick, 30);

    for (int i = 1; i <= CharacterCount(phrase); ++i) {
        const bool last = i == CharacterCount(phrase);
        const QString next = last ? QStringLiteral("applause.wav") : SoundFile(CharAt(phrase, i + 1));
        const qsizetype from = heard.size();
        const qint64 typedAt = Ticks();
        if (last)
            TypeRestOfPhrase();
        else
            Type(CharAt(phrase, i));
        const Heard* asked = FirstHeard(next, from);
        ASSERT_TRUE(asked) << next.toStdString();
        EXPECT_GE(asked->tick - typedAt, last ? 60 : 30) << next.toStdString();
    }
}

// The reward window stands above the phrase: its frame, title bar included,
// ends 10 pixels above it, centred between the phrase's left edge and the
// window's right edge. It has no window buttons, and its timer of 6000 ms
// closes it.
TEST_F(TurnTest, TheRewardWindowStandsAboveThePhraseAndItsTimerClosesIt)
{
    window->NbrPhrasesMax = 3;
    ASSERT_NO_FATAL_FAILURE(StartWith(kLit));
    // The phrase's top-left corner at 300, 500 on screen.
    const QPoint area = window->PlayArea()->mapToGlobal(QPoint(0, 0));
    window->LabelWelcome->move(300 - area.x(), 500 - area.y());
    const int areaRight = area.x() + window->PlayWidth();
    Type("l");
    Type("i");

    WCongratule* reward = WCongratuleInstance();
    QRect frame;
    int period = 0;
    bool running = false;
    bool stuck = false;
    bool answered = false;
    QObject context; // the guard below goes with the test, fired or not
    testsupport::ModalAnswerer answer([&](QWidget* modal) {
        if (modal != reward || answered)
            return;
        answered = true;
        frame = reward->frameGeometry();
        period = reward->Timer1->interval();
        running = reward->Timer1->isActive();
        // Its timer, run short here, closes it as it does after 6000 ms.
        reward->Timer1->start(20);
        // Only bounds a failing case: a window its timer leaves open.
        QTimer::singleShot(testsupport::kHangMs, &context, [&] {
            stuck = reward->isVisible();
            reward->BBOk->click();
        });
    });
    Type("t");
    reward->Timer1->setInterval(period);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(reward->isVisible());
    EXPECT_FALSE(reward->Timer1->isActive());
    EXPECT_EQ(period, 6000);
    EXPECT_TRUE(running);
    EXPECT_EQ(frame.bottom() + 1, 490);
    EXPECT_GT(frame.height(), 346); // the frame, not the window's inside
    EXPECT_LE(std::abs(frame.left() + frame.right() + 1 - (300 + areaRight)), 1);
    // No window manager's title bar, whose buttons some keep whatever the
    // window asks: a title bar of its own, above its inside.
    EXPECT_TRUE(reward->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(reward->windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QWidget* titleBar = reward->findChild<QWidget*>(QStringLiteral("TitleBar"));
    ASSERT_NE(titleBar, nullptr);
    EXPECT_EQ(titleBar->geometry(), QRect(0, 0, 494, 20));
    EXPECT_EQ(reward->LabelCongratule->parentWidget()->geometry(), QRect(0, 20, 494, 346));
}

// The reward window has no parent: as it goes, the main window takes the
// keyboard back. A window manager may give the keyboard to nobody then
// (openbox leaves it to the desktop), and neither the child's keys nor
// Ctrl+Q reached the game until a click. Here another window has it as the
// reward goes.
TEST_F(TurnTest, TheMainWindowTakesTheKeyboardBackAsTheRewardWindowGoes)
{
    window->NbrPhrasesMax = 3;
    ASSERT_NO_FATAL_FAILURE(StartWith(kLit));
    QWidget elsewhere;
    testsupport::ModalAnswerer answer([&](QWidget* modal) {
        auto* reward = qobject_cast<WCongratule*>(modal);
        if (!reward)
            return;
        elsewhere.show();
        elsewhere.activateWindow();
        QCoreApplication::processEvents();
        reward->BBOk->click();
    });
    Type("l");
    Type("i");
    Type("t");
    ASSERT_GT(answer.Answered(), 0);
    EXPECT_TRUE(testsupport::WaitFor([&] { return window->isActiveWindow(); }));
}

// A window manager may frame the window all the same; once it has told the
// frame's size, the frame is what ends 10 pixels above the phrase. (The
// test platform frames a framed window by 2 pixels on every side.)
TEST_F(TurnTest, TheRewardWindowFramedAllTheSameIsPlacedByThatFrame)
{
    WCongratule* reward = WCongratuleInstance();
    reward->setWindowFlags(Qt::Dialog);
    reward->PlaceAbove(500, 300, 1300);
    QRect frame;
    testsupport::WhileModal(
        reward, [reward] { reward->ShowModal(); },
        [&] {
            frame = reward->frameGeometry();
            reward->BBOk->click();
        });
    EXPECT_EQ(frame, QRect(551, 120, 498, 370));
}

// On a screen too low for the designed window above the phrase (800 x 600:
// the phrase's top at 290), the window is drawn smaller and still ends 10
// pixels above the phrase, whole, its button on screen; with room again it
// is drawn at its designed size.
TEST_F(TurnTest, OnALowScreenTheRewardWindowShrinksAboveThePhrase)
{
    WCongratule* reward = WCongratuleInstance();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Seen {
        QRect frame, button, picture;
        int textSize = 0;
    };
    const auto showAbove = [&](int phraseTop) {
        reward->PlaceAbove(phraseTop, screen.left(), screen.left() + 800);
        Seen seen;
        testsupport::WhileModal(
            reward, [reward] { reward->ShowModal(); },
            [&] {
                seen.frame = reward->frameGeometry();
                seen.button = QRect(reward->BBOk->mapTo(reward, QPoint(0, 0)), reward->BBOk->size());
                seen.picture = QRect(reward->Canvas1->mapTo(reward, QPoint(0, 0)), reward->Canvas1->size());
                seen.textSize = reward->LabelCongratule->font().pixelSize();
                reward->BBOk->click();
            });
        return seen;
    };
    const Seen low = showAbove(screen.top() + 290);
    EXPECT_EQ(low.frame.bottom() + 1, screen.top() + 280);
    EXPECT_GE(low.frame.top(), screen.top());
    EXPECT_TRUE(QRect(QPoint(0, 0), low.frame.size()).contains(low.button)) << "the button is cut";
    EXPECT_TRUE(QRect(QPoint(0, 0), low.frame.size()).contains(low.picture)) << "the picture is cut";
    EXPECT_LT(low.textSize, 30);
    EXPECT_GE(low.textSize, 20);

    const Seen high = showAbove(screen.top() + 500);
    EXPECT_EQ(high.frame.size(), QSize(494, 366));
    EXPECT_EQ(high.frame.bottom() + 1, screen.top() + 490);
    EXPECT_EQ(high.button, QRect(180, 253, 135, 100));
    EXPECT_EQ(high.textSize, 30);
}

// Only equality ends the game when a phrase is finished: with fewer phrases
// per game than already drawn (lowered in the difficulty window), the prompt
// to go on is heard and the arrow then ends the game.
TEST_F(TurnTest, OnlyTheLastPhraseOfTheGameEndsItWhenFinished)
{
    window->NbrPhrasesMax = 2;
    ASSERT_NO_FATAL_FAILURE(StartWith(kIlke));
    OnlyPhrase(kLit);
    Press(window->Canvas1); // the first phrase skipped
    ASSERT_EQ(window->NbrPhrases, 2);
    window->NbrPhrasesMax = 1;
    played.clear();
    TypeRestOfPhrase();
    EXPECT_TRUE(played.contains("Sound_gonext.mp3"));
    EXPECT_FALSE(played.contains("Sound_bravo.mp3"));
    EXPECT_TRUE(GameRunning);

    OnlyPhrase(kCorvin); // phrases are left, but not in this game
    Press(window->Canvas1);
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(window->NbrPhrases, 2);
    EXPECT_TRUE(played.contains("Sound_bravo.mp3"));
    EXPECT_EQ(Field(), QStringLiteral("Bravo, tu as écrit tous les messages !"));
}

// Every cartoon but the first (the layout's own) can come as a reward.
TEST_F(TurnTest, TheRewardPictureIsAnyCartoonButTheFirst)
{
    // Small, so that the pictures compare quickly.
    window->CanvasFirstimage->setGeometry(10, 14, 40, 32);
    QList<QImage> cartoons;
    for (qint32 key = 0; key < RewardPictures->Count(); ++key)
        cartoons << RewardPictures->Value(key).Pixmap().toImage().scaled(40, 32, Qt::IgnoreAspectRatio,
                                                                           Qt::SmoothTransformation);
    ASSERT_EQ(cartoons.size(), 16);
    const auto nearest = [&](const QImage& drawn) {
        int best = -1;
        qint64 bestDistance = 0;
        for (int key = 0; key < cartoons.size(); ++key) {
            qint64 distance = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 40; ++x) {
                    const QColor a = drawn.pixelColor(x, y);
                    const QColor b = cartoons[key].pixelColor(x, y);
                    distance += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                std::abs(a.blue() - b.blue());
                }
            if (best < 0 || distance < bestDistance) {
                best = key;
                bestDistance = distance;
            }
        }
        return best;
    };
    std::set<int> drawn;
    for (int i = 0; i < 300; ++i) {
        window->AutreImage();
        drawn.insert(nearest(window->CanvasFirstimage->Backdrop().toImage()));
    }
    std::set<int> oneToFifteen;
    for (int key = 1; key <= 15; ++key)
        oneToFifteen.insert(key);
    EXPECT_EQ(drawn, oneToFifteen);
}

// The end of a game with the movie: it plays at volume 35 in the picture's
// place; the difficulty window stops it; playing again plays the music once
// through, not looping.
TEST_F(TurnTest, TheMovieAtTheEndOfAGameThenPlayingAgain)
{
    testsupport::GameFolder withMovie(40, true);
    const WindowsMovie withWindowsMovie(window);
    MoviePlayer* movie = window->MoviePlayer1;
    ASSERT_NE(movie->Movie(), nullptr);
    // It plays until the test stops it, also on a machine that leaves its
    // decoders waiting longer than the stall rule allows.
    MoviePlayer::SetStallLimitForTests(2 * testsupport::kHangMs);

    window->NbrPhrasesMax = 1;
    ASSERT_NO_FATAL_FAILURE(StartWith(kLit));
    Press(window->Canvas1); // the game's one phrase skipped: the end
    ASSERT_FALSE(GameRunning);
    EXPECT_TRUE(movie->isVisible());
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(movie->Volume(), 35);
    // The cartoon until the movie shows its first picture, then the movie.
    EXPECT_EQ(window->CanvasFirstimage->isVisible(), !movie->HasPicture());
    ASSERT_TRUE(WaitUntil([movie] { return movie->HasPicture(); }));
    EXPECT_FALSE(window->CanvasFirstimage->isVisible());
    EXPECT_FALSE(CartoonPainted());

    testsupport::ModalAnswerer cancel([](QWidget* modal) {
        if (auto* w = qobject_cast<WChoseDifficulty*>(modal))
            w->PBCancel->click();
    });
    Press(window->CanvasPrefs);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_FALSE(movie->isVisible());

    // Over again, then playing again.
    Press(window->Canvas1);
    ASSERT_TRUE(movie->IsPlaying());
    const qsizetype from = heard.size();
    Press(window->CanvasRejoue);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_FALSE(movie->isVisible());
    EXPECT_TRUE(window->CanvasFirstimage->isVisible());
    const Heard* music = FirstHeard(QStringLiteral("ClavierTempere.mp3"), from);
    ASSERT_TRUE(music);
    EXPECT_FALSE(music->looping);
    EXPECT_TRUE(GameRunning);
}

namespace {

// The game's movie file damaged, as a copy or a download that stopped
// early leaves it.
struct DamagedMovie {
    const char* name;
    QByteArray (*spoil)(const QByteArray& movie);
};

void PrintTo(const DamagedMovie& damage, std::ostream* out)
{
    *out << damage.name;
}

// The movie's header (its file type and its description of the tracks)
// without the media data: it opens as a movie, and fails as soon as it is
// played.
QByteArray HeaderAlone(const QByteArray& movie)
{
    QByteArray header;
    for (qsizetype pos = 0; pos + 8 <= movie.size();) {
        const quint32 size = qFromBigEndian<quint32>(movie.constData() + pos);
        if (size < 8)
            break;
        const QByteArray type = movie.mid(pos + 4, 4);
        if (type == "ftyp" || type == "moov")
            header += movie.mid(pos, size);
        pos += size;
    }
    return header;
}

const DamagedMovie kDamagedMovies[] = {
    {"cut_to_3_kB", [](const QByteArray& movie) { return movie.left(3 * 1024); }}, // opens as no movie
    {"header_alone", HeaderAlone},
};

} // namespace

// The end of a game whose movie cannot play: the cartoon stays in place,
// painted above the end text, and the movie player shows nothing; the
// prompts come as ever, and playing again plays.
class DamagedMovieTest : public TurnTest, public ::testing::WithParamInterface<DamagedMovie> {};

TEST_P(DamagedMovieTest, TheCartoonStaysAtTheEndOfTheGame)
{
    testsupport::GameFolder withMovie(40, true);
    const QString path = withMovie.Resources() + kDemoMovieFileName;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray spoilt = GetParam().spoil(file.readAll());
        ASSERT_FALSE(spoilt.isEmpty());
        file.resize(0);
        file.write(spoilt);
    }
    const WindowsMovie withWindowsMovie(window);
    MoviePlayer* movie = window->MoviePlayer1;

    window->NbrPhrasesMax = 1;
    ASSERT_NO_FATAL_FAILURE(StartWith(kLit));
    played.clear();
    Press(window->Canvas1); // the game's one phrase skipped: the end
    ASSERT_FALSE(GameRunning);
    EXPECT_EQ(played, (QStringList{"Sound_bravo.mp3", "Sound_toreplay.mp3", "Sound_pourqitter.mp3"}));
    EXPECT_TRUE(window->CanvasFirstimage->isVisible());
    EXPECT_TRUE(CartoonPainted());
    // Once it has failed, if it played at all.
    ASSERT_TRUE(WaitUntil([movie] { return !movie->IsPlaying(); }));
    EXPECT_FALSE(movie->HasPicture());
    EXPECT_FALSE(movie->isVisible());
    EXPECT_TRUE(window->CanvasFirstimage->isVisible());
    EXPECT_TRUE(CartoonPainted());
    EXPECT_TRUE(window->CanvasRejoue->isVisible());

    Press(window->CanvasRejoue);
    EXPECT_TRUE(GameRunning);
    EXPECT_TRUE(window->CanvasFirstimage->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedMovieTest, ::testing::ValuesIn(kDamagedMovies),
                         [](const ::testing::TestParamInfo<DamagedMovie>& info) { return info.param.name; });

// Moving onto the play-again button holds the game until its prompt has
// ended.
TEST_F(TurnTest, ThePlayAgainButtonsPromptIsHeardToItsEndOnTheWayIn)
{
    window->NbrPhrasesMax = 0;
    Press(window->BBStart);
    Press(window->Canvas1); // no phrase to give: the end at once
    ASSERT_TRUE(window->CanvasRejoue->isVisible());
    QTest::mouseMove(window->windowHandle(), window->CanvasFirstimage->mapTo(window, QPoint(1, 1)));
    played.clear();
    const QRect button(window->CanvasRejoue->mapTo(window, QPoint(0, 0)), window->CanvasRejoue->size());
    QTest::mouseMove(window->windowHandle(), button.center());
    ASSERT_EQ(played, QStringList{"Sound_clickreplay.mp3"});
    EXPECT_FALSE(Sound_clickreplay()->IsPlaying());
}

// Play again in the middle of a phrase: a game that has ended goes on with
// the arrow once the difficulty window has given it one phrase more, and the
// play-again button stays shown. The child types "lit" on while the game
// pauses after "l", and clicks play again between "i" and "t": "i", held
// before the click, is judged in its turn for "lit"; "t", held behind it, was
// typed for the game given up and goes with it. The new game's first phrase
// is asked with its field empty, and no key is answered as wrong.
TEST_F(TurnTest, KeysTypedBehindPlayAgainGoWithTheGameGivenUp)
{
    window->NbrPhrasesMax = 1;
    ASSERT_NO_FATAL_FAILURE(StartWith(kIlke));
    Press(window->Canvas1); // the game's one phrase skipped: the end
    ASSERT_FALSE(GameRunning);
    {
        testsupport::ModalAnswerer onePhraseMore([](QWidget* modal) {
            if (auto* w = qobject_cast<WChoseDifficulty*>(modal)) {
                w->LabelPlus_MouseDown(0, 0);
                w->PBOk->click();
            }
        });
        Press(window->CanvasPrefs);
    }
    ASSERT_EQ(window->NbrPhrasesMax, 2);
    OnlyPhrase(kLit);
    Press(window->Canvas1);
    ASSERT_TRUE(GameRunning);
    ASSERT_EQ(Phrase(), QStringLiteral("lit"));
    ASSERT_TRUE(window->CanvasRejoue->isVisible());

    // Inside the pause that follows "l", from the first turn of its event loop:
    // "i", the click, then "t".
    int heldBeforeClick = -1;
    int heldWithClick = -1;
    int heldBehindClick = -1;
    QTimer pause;
    QObject::connect(&pause, &QTimer::timeout, [&] {
        if (WaitDepth() == 0 || window->Index != 2)
            return;
        pause.stop();
        Type(QStringLiteral("i"));
        heldBeforeClick = WaitGate::HeldCount();
        Press(window->CanvasRejoue);
        heldWithClick = WaitGate::HeldCount();
        Type(QStringLiteral("t"));
        heldBehindClick = WaitGate::HeldCount() - heldWithClick;
    });
    pause.start(0);
    played.clear();
    Type(QStringLiteral("l"));
    ASSERT_TRUE(WaitUntil([&] { return !pause.isActive() && window->NbrPhrases == 1 && !window->TFInputBlocked; }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());

    // What the case stands on: every key and the click held, in that order.
    ASSERT_GT(heldBeforeClick, 0);
    ASSERT_EQ(heldWithClick, heldBeforeClick + 1);
    ASSERT_GT(heldBehindClick, 0);

    EXPECT_EQ(played.count("click.mp3"), 2); // "l" and "i", for "lit"
    EXPECT_TRUE(GameRunning);
    EXPECT_FALSE(window->CanvasRejoue->isVisible());
    EXPECT_EQ(Field(), QString());
    EXPECT_EQ(window->Index, 1);
    EXPECT_FALSE(played.contains("Sound_error.mp3")) << played.join(' ').toStdString();
    EXPECT_FALSE(window->CanvasError->isVisible());

    // The field takes the child's keys for the new phrase.
    const QString first = CharAt(Phrase(), 1);
    Type(first);
    EXPECT_EQ(Field(), first);
}
