/*
 * Measures how long the game's window goes without a frame at the end of a first game, with a
 * parent and a child side. RunPaintGap, the parent, takes each run in turn and, for each
 * executable given, starts optional busy loops and launches that executable with --paint-gap-game
 * in a fresh temporary HOME through RunOneGame. It then keeps the number from the "paint-gap" line
 * the child prints and ends with the median and worst for each executable. RunPaintGapGame, the
 * child, starts the application, keeps clicking OK on the difficulty window, and on the event
 * loop's first turn opens a FrameWatch on the main window. It plays the game with PlayFirstGame,
 * then prints LongestGap between the last key and the end of the watch. The game runs inside a
 * zero-delay timer so that the event loop is already running; teardown follows once exec returns.
 */
#include "PaintGap.h"
#include "BenchSupport.h"
#include "FrameWatch.h"

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/MW.h"
#include "game/WChoseDifficulty.h"
#include "game/WCongratule.h"
#include "platform/Application.h"
#include "platform/MediaSetup.h"
#include "platform/Movie.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"
#include "program/TapelounetApp.h"
#include "shell/App.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- one first game ----------------------------------------------------------------

class BenchApplication : public Application {
public:
    using Application::Application;
    // The failure goes to stdout, which the parent shows in full only with --verbose.
    bool Event_UnhandledException(const RuntimeException& error) override
    {
        std::printf("unhandled failure: %s\n", error.what());
        return true;
    }
};

// A typed character, as the keyboard gives it to the focused field.
void Type(MW* window, const QString& ch)
{
    // Key_unknown with the text attached delivers the character itself; sendEvent hands both
    // events to the input field synchronously.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
    QApplication::sendEvent(window->TFInput, &press);
    QApplication::sendEvent(window->TFInput, &release);
}

struct GameEnd {
    qint64 lastKeyNs = 0;     // the game's last key typed
    qint64 endNs = 0;         // the end of the watch
    qint64 moviePictureNs = 0; // the movie's position first seen past 0
    bool watched = false;
};

// Plays a game of two phrases, each typed right, the reward window closed by
// its button; then waits until the movie has played 2 s (40 s at most).
GameEnd PlayFirstGame()
{
    MW* window = MWInstance();
    GameEnd end;
    Difficulty = 0;
    window->NbrPhrasesMax = 2;
    window->BBStart_Action();
    for (int p = 0; p < window->NbrPhrasesMax; ++p) {
        window->Canvas1_MouseDown(0, 0); // the phrase shown and spoken
        // Taken as UCS-4, so a character outside the basic plane is typed as a single event.
        const QList<uint> codes = PhraseTexts.value(window->ThisPhrase).toUcs4();
        for (int i = 0; i < codes.size(); ++i) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes[i]), 1);
            if (i == codes.size() - 1) {
                // The reward window's click is armed before the final key, because that key's
                // sendEvent returns only once the game's end has run. The key time is taken just
                // before the last phrase's final key.
                QTimer::singleShot(2000, [] { WCongratuleInstance()->BBOk->click(); });
                if (p == window->NbrPhrasesMax - 1)
                    end.lastKeyNs = NowNs();
            }
            Type(window, ch); // the last one returns once the game's end has run
        }
    }
    MoviePlayer* movie = window->MoviePlayer1;
    QTimer watch;
    watch.setInterval(10);
    // Polls every 10 ms and keeps only the first time the movie's position is past 0.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!end.moviePictureNs && movie->Position() > 0)
            end.moviePictureNs = NowNs();
    });
    watch.start();
    // Stops at 40 s after the last key, or once the position reaches 2000, whichever comes first.
    while (NowNs() - end.lastKeyNs < qint64(40) * 1000000000 && movie->Position() < 2000)
        WaitTicks(3);
    end.endNs = NowNs();
    end.watched = true;
    return end;
}

// The longest interval without a frame within [from, to], and where it
// starts.
struct Gap {
    double ms = 0;
    double atS = 0; // from `from`
    size_t frames = 0;
};
// Frames outside [from, to] are skipped, and the stretches from `from` to the first frame and from
// the last frame to `to` count as gaps too. For example, frames at 10, 30 and 100 ms with to at
// 120 ms give gaps of 10, 20, 70 and 20 ms, so 70 ms at 0.03 s. With no frame at all, the gap is
// the whole interval, at 0 s.
Gap LongestGap(const std::vector<std::int64_t>& frames, qint64 from, qint64 to)
{
    Gap gap;
    qint64 last = from;
    for (const qint64 at : frames) {
        if (at < from || at > to)
            continue;
        ++gap.frames;
        if (at - last > gap.ms * 1e6) {
            gap.ms = (at - last) / 1e6;
            gap.atS = (last - from) / 1e9;
        }
        last = at;
    }
    if (to - last > gap.ms * 1e6) {
        gap.ms = (to - last) / 1e6;
        gap.atS = (last - from) / 1e9;
    }
    return gap;
}

// ---- the runs -------------------------------------------------------------------------

// Busy loops beside the game, as a shell writes them, gone with this process.
class BusyLoops {
public:
    // A fork that fails is simply not recorded. PR_SET_PDEATHSIG kills each child if this process
    // dies before the destructor runs.
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    // Every loop is killed before any is reaped, then each is waited for, so none outlives the
    // object.
    ~BusyLoops()
    {
        for (const pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

std::string LoadAverage()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char text[64] = "?";
    if (f) {
        if (!std::fgets(text, sizeof text, f))
            std::strcpy(text, "?");
        std::fclose(f);
    }
    std::string load(text);
    // The three averages only.
    size_t spaces = 0, at = 0;
    // Keeps the text up to the third space, dropping that space: "0.52 0.61 0.70 1/345 6789" gives
    // "0.52 0.61 0.70".
    for (; at < load.size() && spaces < 3; ++at)
        spaces += load[at] == ' ';
    return load.substr(0, at ? at - 1 : 0);
}

// Runs `bench --paint-gap-game` in a fresh home and gives the line it prints
// (empty when it printed none).
std::string RunOneGame(const char* bench, bool verbose)
{
    QTemporaryDir home;
    const std::string root = home.path().toStdString();
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // HOME and the XDG directories point into the temporary directory, and the GStreamer
        // registry variables are cleared, so the game starts with no cache or settings. The
        // directory is removed when the function returns.
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        unsetenv("GST_REGISTRY");
        unsetenv("GST_REGISTRY_1_0");
        dup2(out[1], STDOUT_FILENO);
        // Standard error is discarded unless --verbose, so only stdout reaches the pipe.
        if (!verbose) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
        }
        close(out[0]);
        close(out[1]);
        execl(bench, bench, "--paint-gap-game", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    // The pipe is read to EOF before waitpid, so a child that writes a lot cannot block on a full
    // pipe.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    if (verbose)
        std::printf("%s", text.c_str());
    const size_t at = text.find("paint-gap ");
    if (at == std::string::npos)
        return {};
    // From "paint-gap " to the end of its line; without a newline, everything after it is
    // returned.
    return text.substr(at, text.find('\n', at) - at);
}

} // namespace

int RunPaintGap(int argc, char** argv)
{
    int runs = 3;
    int busy = 0;
    bool verbose = false;
    // This executable is always measured first; each argument that is not an option names another
    // one.
    std::vector<const char*> benches{argv[0]};
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc)
            busy = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            benches.push_back(argv[i]);
    }
    std::printf("Longest time without a frame at the end of a first game, empty HOME, %d busy loop(s)\n", busy);
    std::fflush(stdout);
    std::vector<std::vector<double>> gaps(benches.size());
    // Every executable plays once in each run before the next run starts, so the executables take
    // turns under the same load.
    for (int run = 0; run < runs; ++run) {
        for (size_t b = 0; b < benches.size(); ++b) {
            const std::string before = LoadAverage();
            std::string line;
            {
                // The busy loops last only for this one game, so they are gone before the next
                // load average is read.
                const BusyLoops loops(busy);
                line = RunOneGame(benches[b], verbose);
            }
            std::printf("run %d  %-60s load %s  %s\n", run + 1, benches[b], before.c_str(),
                        line.empty() ? "(no figure: the game did not end)" : line.c_str());
            std::fflush(stdout);
            double ms = 0;
            // Runs without a figure are printed but left out of the median and worst, which are -1
            // when no figure was kept.
            if (std::sscanf(line.c_str(), "paint-gap %lf", &ms) == 1)
                gaps[b].push_back(ms);
        }
    }
    for (size_t b = 0; b < benches.size(); ++b) {
        const double worst = gaps[b].empty() ? -1 : *std::max_element(gaps[b].begin(), gaps[b].end());
        std::printf("%-60s median %8.0f ms  worst %8.0f ms  (%zu runs)\n", benches[b], bench::Median(gaps[b], -1),
                    worst, gaps[b].size());
    }
    return 0;
}

int RunPaintGapGame(int argc, char** argv)
{
    PrepareMediaEnvironment();
    BenchApplication application(argc, argv);
    BenchApplication::setApplicationName(QStringLiteral("Tapelounet"));
    StartUp();
    OpenDefaultWindow();
    WaitGate::SetMainWindow(MWInstance());
    // The opening's difficulty window: OK, once it shows.
    QTimer answer;
    answer.setInterval(200);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* w = qobject_cast<WChoseDifficulty*>(QApplication::activeModalWidget()))
            w->PBOk->click();
    });
    answer.start();
    int result = 1;
    // Runs on the event loop's first turn, after exec has started; result stays 1 unless a figure
    // is printed.
    QTimer::singleShot(0, [&result] {
        TheApp()->Event_Open();
        MovieAllowed = true;
        FrameWatch frames(MWInstance()->winId());
        if (!frames.IsOpen()) {
            std::printf("no X display with the DAMAGE extension: run under xvfb-run\n");
            QCoreApplication::quit();
            return;
        }
        const GameEnd end = PlayFirstGame();
        const Gap gap = LongestGap(frames.Frames(), end.lastKeyNs, end.endNs);
        std::printf("paint-gap %.0f ms at +%.1f s; watched %.1f s from the last key, %zu frames; movie picture %s\n",
                    gap.ms, gap.atS, (end.endNs - end.lastKeyNs) / 1e9, gap.frames,
                    end.moviePictureNs ? QByteArray::number((end.moviePictureNs - end.lastKeyNs) / 1e9, 'f', 1)
                                             .prepend("at +")
                                             .append(" s")
                                             .constData()
                                       : "never");
        std::fflush(stdout);
        result = 0;
        QCoreApplication::quit();
    });
    application.exec();
    // Teardown comes after the event loop has returned: the application object, then the resource
    // sounds, then the sound engine.
    DestroyAppObject();
    ReleaseResourceSounds();
    SoundEngine::Instance().Shutdown();
    return result;
}
