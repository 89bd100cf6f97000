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
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    long threadsOutsideMovie = 0, threadsEver = 0;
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
        threadsEver = std::max(threadsEver, threads);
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

qint64 SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Types ch and measures how long until the mixer hands the buffer that
// carries the click's first samples on to the sound output; -1 when no click
// started.
double TypeAndTimeClick(MW* window, const QString& ch)
{
    std::atomic<qint64> clickStartedNs{0};
    const QString clickPath = click() ? click()->Path() : QString();
    SoundEngine::Instance().SetObserver([&](const SoundEvent& event) {
        if (event.kind == SoundEvent::Kind::Started && event.path == clickPath && clickStartedNs.load() == 0)
            clickStartedNs = event.clockNs;
    });
    const qint64 keyNs = SteadyNs();
    Type(window, ch);
    // The handler returns after the next character's pause: the click has
    // started long since.
    SoundEngine::Instance().SetObserver({});
    const qint64 started = clickStartedNs.load();
    return started > 0 ? (started - keyNs) / 1e6 : -1;
}

// The phrases of one game, each typed right, the second character of each
// phrase first typed wrong (the error road); the reward window closes by its
// button. Gives each right key's time to its click, apart after an error.
// Play again shows the first phrase itself (firstShown); otherwise the orange
// arrow shows each phrase.
void PlayPhrases(MW* window, bool firstShown, std::vector<double>* clicks, std::vector<double>* afterError,
                 double* presentationCpu, double* presentationWall)
{
    for (int p = 0; p < window->NbrPhrasesMax; ++p) {
        double cpu0 = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (!(firstShown && p == 0))
            window->Canvas1_MouseDown(0, 0); // the phrase shown and spoken, its first character asked
        *presentationCpu += CpuSeconds() - cpu0;
        *presentationWall += wall.nsecsElapsed() / 1e9;
        const QList<uint> codes = PhraseTexts.value(window->ThisPhrase).toUcs4();
        for (int i = 0; i < codes.size(); ++i) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes[i]), 1);
            if (i == 1) {
                Type(window, ch == "z" ? "y" : "z"); // the error road, its four sounds
                afterError->push_back(TypeAndTimeClick(window, ch));
                continue;
            }
            if (i == codes.size() - 1) {
                // The reward window closes by its button after a second.
                QTimer::singleShot(2000, [] { WCongratuleInstance()->BBOk->click(); });
            }
            const double ms = TypeAndTimeClick(window, ch);
            if (!(p == 0 && i == 0))
                clicks->push_back(ms);
        }
    }
}

// The end of the game: its movie, played to its end, and its pipeline gone.
void WatchTheMovie(MW* window)
{
    QElapsedTimer movie;
    movie.start();
    while (!window->MoviePlayer1->IsPlaying() && movie.elapsed() < 20000)
        WaitTicks(6);
    while (window->MoviePlayer1->IsPlaying() && movie.elapsed() < 40000)
        WaitTicks(6);
    WaitTicks(120);
}

constexpr int kGames = 6;

void PlayGames(Sampler& sampler)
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
    Row("RSS on the start screen", onStart.rssKb / 1024.0, "MB", "<= 75 MB", onStart.rssKb / 1024.0 <= 75);
    Row("threads on the start screen", onStart.threads, "", "<= 12", onStart.threads <= 12);

    // Short sentences as well as words, and enough of them for a median of
    // at least 50 clicks (the first one apart).
    Difficulty = 2;
    window->BBStart_Action();
    window->NbrPhrasesMax = 6;
    std::vector<double> clicks, afterError;
    double presentationCpu = 0, presentationWall = 0;
    std::vector<Status> afterGame;
    for (int game = 0; game < kGames; ++game) {
        if (game > 0)
            window->CanvasRejoue_MouseDown(0, 0); // play again: its first phrase shown and asked
        PlayPhrases(window, game > 0, &clicks, &afterError, &presentationCpu, &presentationWall);
        if (game == 0) {
            Row("phrase presentation: CPU", 100.0 * presentationCpu / presentationWall, "%", "(reported)", true);
            const Status afterPhrases = ReadStatus();
            std::printf("  RSS after the first game's phrases %.1f MB, %ld threads\n", afterPhrases.rssKb / 1024.0,
                        afterPhrases.threads);
        }
        WatchTheMovie(window);
        afterGame.push_back(ReadStatus());
        std::printf("  after game %d (movie included): RSS %.1f MB, %ld threads\n", game + 1,
                    afterGame.back().rssKb / 1024.0, afterGame.back().threads);
    }

    // A key whose click never started counts as a miss (-1).
    const auto heard = [](const std::vector<double>& ms) {
        return std::count_if(ms.begin(), ms.end(), [](double m) { return m >= 0; });
    };
    Row("right key to the mixer carrying its click (median of 50 or more)", Median(clicks, -1), "ms", "<= 30 ms",
        clicks.size() >= 50 && Median(clicks, -1) >= 0 && Median(clicks, -1) <= 30);
    Row("right key after an error road to its click (median)", Median(afterError, -1), "ms", "<= 30 ms",
        Median(afterError, -1) >= 0 && Median(afterError, -1) <= 30);
    std::printf("  (%zu clicks, %ld heard; %zu after an error, %ld heard)\n", clicks.size(), long(heard(clicks)),
                afterError.size(), long(heard(afterError)));
    const double growth = (afterGame.back().rssKb - afterGame.front().rssKb) / 1024.0;
    Row("RSS after game 6 minus after game 1", growth, "MB", "<= 3 MB", growth <= 3);
    Row("RSS growth per game, games 2 to 6", growth / (kGames - 1), "MB", "(reported)", true);
    (void)sampler;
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
    QTimer::singleShot(0, [&sampler] {
        TheApp()->Event_Open();
        MovieAllowed = true;
        PlayGames(sampler);
        QCoreApplication::quit();
    });
    const int result = application.exec();
    sampler.Sample();
    Row("RSS, six games, movie not playing (max)", sampler.rssOutsideMovieKb / 1024.0, "MB", "<= 90 MB",
        sampler.rssOutsideMovieKb / 1024.0 <= 90);
    Row("RSS while the movie plays (max)", sampler.rssDuringMovieKb / 1024.0, "MB", "<= 130 MB",
        sampler.movieSeen && sampler.rssDuringMovieKb / 1024.0 <= 130);
    Row("RSS after the last movie", sampler.rssAfterMovieKb / 1024.0, "MB", "<= 90 MB",
        sampler.movieSeen && sampler.rssAfterMovieKb / 1024.0 <= 90);
    Row("threads, movie not playing (max)", sampler.threadsOutsideMovie, "", "<= 12",
        sampler.threadsOutsideMovie <= 12);
    Row("threads at any moment, movie included (max)", sampler.threadsEver, "", "<= 30", sampler.threadsEver <= 30);
    DestroyAppObject();
    ReleaseResourceSounds();
    SoundEngine::Instance().Shutdown();
    return result;
}
