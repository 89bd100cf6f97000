#include "GameRun.h"
#include "BenchSupport.h"

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/MW.h"
#include "game/WChoseDifficulty.h"
#include "game/WCongratule.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/MediaSetup.h"
#include "platform/Movie.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"
#include "program/TapelounetApp.h"
#include "shell/App.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::CpuSeconds;
using bench::Median;
using bench::ReadStatus;
using bench::Row;
using bench::Status;

class BenchApplication : public Application {
public:
    using Application::Application;
    bool Event_UnhandledException(const RuntimeException& error) override
    {
        std::printf("unhandled failure: %s\n", error.what());
        return true;
    }
};

// Memory and threads, sampled every 100 ms, apart while the movie plays.
struct Sampler {
    QTimer timer;
    long rssOutsideMovieKb = 0, rssDuringMovieKb = 0, rssAfterMovieKb = 0;
    long threadsOutsideMovie = 0;
    bool movieSeen = false;
    Sampler()
    {
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, [this] { Sample(); });
        timer.start();
    }
    void Sample()
    {
        const Status status = ReadStatus();
        const long rss = status.rssKb;
        const long threads = status.threads;
        const bool moviePlays = MWInstance()->MoviePlayer1->IsPlaying() || MWInstance()->MoviePlayer1->HasPipeline();
        if (moviePlays) {
            movieSeen = true;
            rssDuringMovieKb = std::max(rssDuringMovieKb, rss);
        } else {
            rssOutsideMovieKb = std::max(rssOutsideMovieKb, rss);
            threadsOutsideMovie = std::max(threadsOutsideMovie, threads);
            if (movieSeen)
                rssAfterMovieKb = rss;
        }
    }
};

// A typed character, as the keyboard gives it to the focused field.
void Type(MW* window, const QString& ch)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
    QApplication::sendEvent(window->TFInput, &press);
    QApplication::sendEvent(window->TFInput, &release);
}

// Types ch and measures how long until the click's playback position moves.
double TypeAndTimeClick(MW* window, const QString& ch)
{
    QElapsedTimer sinceKey;
    double ms = -1;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const SoundRef tick = click();
        const int voice = tick ? SoundEngine::Instance().VoiceOf(*tick) : -1;
        const QMediaPlayer* player = voice >= 0 ? SoundEngine::Instance().VoicePlayer(voice) : nullptr;
        if (ms < 0 && player && player->position() > 0)
            ms = sinceKey.nsecsElapsed() / 1e6;
    });
    poll.start();
    sinceKey.start();
    Type(window, ch);
    // The handler returns after the next character's pause: the click has
    // started long since.
    return ms;
}

void PlayGame()
{
    MW* window = MWInstance();
    // Idle on the start screen with the music looping.
    WaitTicks(60);
    double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    WaitTicks(300);
    const double idle = 100.0 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    Row("idle on the start screen, music looping: CPU", idle, "%", "< 2 %", idle < 2);
    const Status onStart = ReadStatus();
    std::printf("  RSS on the start screen %.1f MB, %ld threads\n", onStart.rssKb / 1024.0, onStart.threads);

    // Short sentences as well as words, and enough of them for a median of
    // at least 50 clicks (the first one apart).
    Difficulty = 2;
    window->BBStart_Action();
    window->NbrPhrasesMax = 6;
    std::vector<double> clicks, afterError;
    double presentationCpu = 0, presentationWall = 0;
    for (int p = 0; p < window->NbrPhrasesMax; ++p) {
        cpu0 = CpuSeconds();
        wall.restart();
        window->Canvas1_MouseDown(0, 0); // the phrase shown and spoken, its first character asked
        presentationCpu += CpuSeconds() - cpu0;
        presentationWall += wall.nsecsElapsed() / 1e9;
        const QList<uint> codes = PhraseTexts.value(window->ThisPhrase).toUcs4();
        for (int i = 0; i < codes.size(); ++i) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes[i]), 1);
            if (i == 1) {
                Type(window, ch == "z" ? "y" : "z"); // the error road, its four sounds
                afterError.push_back(TypeAndTimeClick(window, ch));
                continue;
            }
            if (i == codes.size() - 1) {
                // The reward window closes by its button after a second.
                QTimer::singleShot(2000, [] { WCongratuleInstance()->BBOk->click(); });
            }
            const double ms = TypeAndTimeClick(window, ch);
            if (!(p == 0 && i == 0))
                clicks.push_back(ms);
        }
    }
    Row("phrase presentation: CPU", 100.0 * presentationCpu / presentationWall, "%", "(reported)", true);
    const Status afterPhrases = ReadStatus();
    std::printf("  RSS after the phrases %.1f MB, %ld threads\n", afterPhrases.rssKb / 1024.0, afterPhrases.threads);
    // Fewer than 50 clicks (a draw of short words) is no median to go by.
    Row("right key to click sounding (median of 50 or more)", Median(clicks, -1), "ms", "<= 30 ms",
        clicks.size() >= 50 && Median(clicks, -1) >= 0 && Median(clicks, -1) <= 30);
    Row("right key after an error road to click (median)", Median(afterError, -1), "ms", "<= 30 ms",
        Median(afterError, -1) >= 0 && Median(afterError, -1) <= 30);
    std::printf("  (%zu clicks, %zu after an error)\n", clicks.size(), afterError.size());

    // The end of the game and its movie, played to its end.
    QElapsedTimer movie;
    movie.start();
    while (!window->MoviePlayer1->IsPlaying() && movie.elapsed() < 20000)
        WaitTicks(6);
    while (window->MoviePlayer1->IsPlaying() && movie.elapsed() < 40000)
        WaitTicks(6);
    WaitTicks(120); // its pipeline released
}

} // namespace

int RunGameFigures(int argc, char** argv)
{
    PrepareMediaEnvironment();
    BenchApplication application(argc, argv);
    BenchApplication::setApplicationName(QStringLiteral("Tapelounet"));
    StartUp();
    OpenDefaultWindow();
    WaitGate::SetMainWindow(MWInstance());
    Sampler sampler;
    // The opening's difficulty window: OK, once it shows.
    QTimer answer;
    answer.setInterval(200);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* w = qobject_cast<WChoseDifficulty*>(QApplication::activeModalWidget()))
            w->PBOk->click();
    });
    answer.start();
    QTimer::singleShot(0, [] {
        TheApp()->Event_Open();
        MovieAllowed = true;
        PlayGame();
        QCoreApplication::quit();
    });
    const int result = application.exec();
    sampler.Sample();
    Row("RSS, whole game, movie not playing (max)", sampler.rssOutsideMovieKb / 1024.0, "MB", "<= 100 MB",
        sampler.rssOutsideMovieKb / 1024.0 <= 100);
    Row("threads, whole game, movie not playing (max)", sampler.threadsOutsideMovie, "", "<= 30",
        sampler.threadsOutsideMovie <= 30);
    Row("RSS while the movie plays (max)", sampler.rssDuringMovieKb / 1024.0, "MB", "<= 140 MB",
        sampler.movieSeen && sampler.rssDuringMovieKb / 1024.0 <= 140);
    Row("RSS after the movie", sampler.rssAfterMovieKb / 1024.0, "MB", "<= 100 MB",
        sampler.movieSeen && sampler.rssAfterMovieKb / 1024.0 <= 100);
    DestroyAppObject();
    ReleaseResourceSounds();
    SoundEngine::Instance().Shutdown();
    return result;
}
