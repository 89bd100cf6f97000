/*
 * Measures the movie player in two ways: a randomized stress of Play, Stop and SetMovie, run
 * beside one spinning process per core with a watchdog that ends the process on a hang, and a
 * memory run that plays a file three times in a child process of its own. Monitor serves both: a
 * QTimer on the main thread beats every 50 ms, while its own thread reads /proc every 20 ms, keeps
 * peaks and checks the beat. Stress draws a weighted action on each Cycle, times every Play and
 * Stop, and counts anomalies by message. RunMovieMemory re-executes the program with
 * --movie-memory-one for each file, which reaches RunMovieMemoryOfOneFile.
 */
#include "MovieBench.h"
#include "BenchSupport.h"

#include "platform/Application.h"
#include "platform/MediaSetup.h"
#include "platform/Movie.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using bench::CpuSeconds;
using bench::Median;
using bench::Spinners;
using bench::ReadStatus;
using bench::Row;
using bench::Status;

// The directory comes from a compile-time macro joined to the literal by string concatenation.
const char* kGameMovie = TAPELOUNET_APP_DIR "/Resources/Farcelot as typewriter.mp4";

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Mb(long kb)
{
    return kb / 1024.0;
}

// Bytes the allocator has handed out and not had back, over every thread.
long HeapInUse()
{
#ifdef __GLIBC__
    return static_cast<long>(mallinfo2().uordblks);
#else
    // Without glibc the heap figure is always 0, so the printed heap change reads +0.0 MB.
    return 0;
#endif
}

// Runs the event loop for ms milliseconds.
void Pump(int ms)
{
    // A nested loop: timers, player signals and the Monitor's beat all run while the caller's code
    // stays on the stack.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() or for at most timeoutMs; done()'s answer.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // done() is tested before any pumping, so a condition already true returns at once; it is
    // re-tested every 5 ms of pumping, so a timeout can overrun by a little more than 5 ms.
    while (!done()) {
        if (waited.elapsed() >= timeoutMs)
            return false;
        Pump(5);
    }
    return true;
}

// A thread that samples the process's memory and threads every 20 ms, and
// calls onHang (then ends the process with exit code 2) when the main thread
// has not beaten for hangMs.
class Monitor {
public:
    Monitor(int hangMs, std::function<void()> onHang)
        : hangMs_(hangMs)
        , onHang_(std::move(onHang))
    {
        // Beating before the thread starts matters: with beat_ still 0, NowMs() minus it would
        // exceed hangMs at the first check and report a hang at once.
        Beat();
        thread_ = std::thread([this] { Run(); });
        // Beats come only while the event loop runs, so a main-thread call that blocks past hangMs
        // (10 s in the stress, 200 missed beats) stops them and trips the watchdog.
        beat_timer_.setInterval(50);
        QObject::connect(&beat_timer_, &QTimer::timeout, [this] { Beat(); });
        beat_timer_.start();
    }
    ~Monitor()
    {
        stop_ = true;
        // The thread checks stop_ every 20 ms, so the join waits at most about that long.
        thread_.join();
    }
    void Beat() { beat_ = NowMs(); }
    // What the main thread does, for the hang report (a string literal).
    void SetStep(const char* step) { step_ = step; }
    const char* Step() const { return step_; }
    Status Peak() const
    {
        Status peak;
        peak.rssKb = peakRssKb_;
        peak.threads = peakThreads_;
        return peak;
    }
    // The baseline is the current reading, not zero, so Peak then gives the highest value since
    // this call; the thread may raise it concurrently.
    void ResetPeak()
    {
        const Status now = ReadStatus();
        peakRssKb_ = now.rssKb;
        peakThreads_ = now.threads;
    }

private:
    void Run()
    {
        while (!stop_) {
            const Status now = ReadStatus();
            if (now.rssKb > peakRssKb_)
                peakRssKb_ = now.rssKb;
            if (now.threads > peakThreads_)
                peakThreads_ = now.threads;
            // Runs on the watchdog's thread, so onHang must not need the main thread, which is the
            // one that stopped.
            if (NowMs() - beat_ > hangMs_) {
                onHang_();
                std::fflush(stdout);
                // std::_Exit runs no destructors or atexit handlers, so nothing waits on the hung
                // main thread; stdout is flushed first because _Exit does not flush it.
                std::_Exit(2);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const int hangMs_;
    std::function<void()> onHang_;
    std::atomic<long long> beat_{0};
    // A pointer to a string literal, so the watchdog reads it without copying and without a lock.
    std::atomic<const char*> step_{"setting up"};
    std::atomic<long> peakRssKb_{0};
    std::atomic<long> peakThreads_{0};
    std::atomic<bool> stop_{false};
    QTimer beat_timer_;
    std::thread thread_;
};

// Writes every thread's backtrace of this process to path with gdb, when gdb
// is installed; false when it could not. Called by the watchdog's thread
// while the main thread hangs.
bool WriteBacktraces(const std::string& path)
{
    const std::string pid = std::to_string(getpid());
    // The command succeeds only when gdb exists and the whole batch succeeds; gdb's output and
    // errors both go to path.
    const std::string command = "command -v gdb >/dev/null && gdb -p " + pid +
                                " -batch -ex 'thread apply all bt' >'" + path + "' 2>&1";
    // system returns 0 only for a zero exit status of the shell command.
    return std::system(command.c_str()) == 0;
}

// ---- stress -------------------------------------------------------------------

enum class Action {
    StopAtOnce,        // Stop right after Play, no event in between
    StopWhileStarting, // Stop within the first 150 ms
    StopMidPlay,       // Stop once it has played 0.2 to 3 s
    PlayToEnd,         // to its end, and sometimes from the start again
    SameFileReopened,  // the same file opened afresh while it plays
    OtherFile,         // another file while it plays, then that one
    PlayWhilePlaying,  // Play again while it starts or plays
};

const char* ActionName(Action action)
{
    switch (action) {
    case Action::StopAtOnce: return "stop at once";
    case Action::StopWhileStarting: return "stop while starting";
    case Action::StopMidPlay: return "stop mid-play";
    case Action::PlayToEnd: return "play to the end";
    case Action::SameFileReopened: return "same file re-opened";
    case Action::OtherFile: return "another file";
    case Action::PlayWhilePlaying: return "play while playing";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

class Stress {
public:
    // original_ and other_ are declared before player_, so both movies are opened before the
    // player exists and still held when it is destroyed; Ready reports whether both opened.
    Stress(Monitor& monitor, unsigned seed, const QString& other)
        : monitor_(monitor)
        , random_(seed)
        , original_(Movie::Open(QString::fromUtf8(kGameMovie)))
        , other_(Movie::Open(other))
    {
        player_.setGeometry(0, 0, 400, 300);
        player_.show();
        // ended_ lets PlayToEnd check that one play to the end raises exactly one Ended.
        QObject::connect(&player_, &MoviePlayer::Ended, [this] { ++ended_; });
        player_.SetMovie(original_);
    }
    bool Ready() const { return original_ && other_; }

    void Cycle()
    {
        // Weights: the end of the movie takes its 15 s, the rest well under.
        static const std::pair<Action, int> weights[] = {
            {Action::StopAtOnce, 18},       {Action::StopWhileStarting, 22}, {Action::StopMidPlay, 20},
            {Action::PlayToEnd, 3},         {Action::SameFileReopened, 13},  {Action::OtherFile, 12},
            {Action::PlayWhilePlaying, 12},
        };
        // The weights sum to 100, so pick is 0 to 99; pick 45 gives 45-18=27, 27-22=5, and 5 is
        // below 20, so StopMidPlay.
        int total = 0;
        for (const auto& [action, weight] : weights)
            total += weight;
        int pick = Between(0, total - 1);
        Action action = Action::StopAtOnce;
        for (const auto& [a, weight] : weights) {
            if (pick < weight) {
                action = a;
                break;
            }
            pick -= weight;
        }
        ++runs_[action];
        // One cycle in four sets a random volume between 0 and 100.
        if (Between(0, 3) == 0)
            player_.SetVolume(Between(0, 100));

        switch (action) {
        case Action::StopAtOnce:
            Play();
            Stop();
            break;
        case Action::StopWhileStarting:
            Play();
            Wait(Between(0, 150));
            Stop();
            break;
        case Action::StopMidPlay:
            Play();
            WaitForPosition(Between(200, 3000));
            Stop();
            break;
        case Action::PlayToEnd: {
            // Taken before Play, so exactly one new Ended must arrive during this play.
            const int endedBefore = ended_;
            Play();
            monitor_.SetStep("waiting for the end");
            // PumpUntil keeps the event loop and the beat running, so a 40 s wait here does not
            // trip the 10 s watchdog.
            if (!PumpUntil([&] { return !player_.IsPlaying(); }, 40000))
                Anomaly("did not end within 40 s");
            else if (ended_ != endedBefore + 1)
                Anomaly("ended without exactly one Ended signal");
            if (!PumpUntil([&] { return !player_.HasPipeline(); }, 3000))
                Anomaly("pipeline kept after the end");
            // Half the time the movie is played again from the start, to show that playback can
            // restart after an end.
            if (Between(0, 1) == 0) {
                Play();
                WaitForPosition(Between(0, 500));
                Stop();
            }
            break;
        }
        case Action::SameFileReopened: {
            Play();
            Wait(Between(0, 800));
            // Only a movie that was playing before SetMovie is expected to keep playing after the
            // same path is opened afresh.
            const bool wasPlaying = player_.IsPlaying();
            monitor_.SetStep("SetMovie, same file");
            player_.SetMovie(Movie::Open(original_->Path()));
            if (wasPlaying && !player_.IsPlaying())
                Anomaly("the same file re-opened stopped the movie");
            Wait(Between(0, 500));
            Stop();
            break;
        }
        case Action::OtherFile:
            Play();
            Wait(Between(0, 500));
            monitor_.SetStep("SetMovie, another file");
            player_.SetMovie(other_);
            // Switching to another file is expected to stop playback and drop the pipeline before
            // SetMovie returns.
            if (player_.IsPlaying() || player_.HasPipeline())
                Anomaly("another file did not stop the movie");
            Play();
            Wait(Between(0, 500));
            Stop();
            // Restores the game movie, so every later cycle starts from it.
            player_.SetMovie(original_);
            break;
        case Action::PlayWhilePlaying:
            Play();
            Wait(Between(0, 400));
            Play();
            Wait(Between(0, 300));
            Stop();
            break;
        }
        monitor_.SetStep("between cycles");
        Wait(Between(0, 50));
    }

    void Print(int cycles, double seconds) const
    {
        std::printf("  actions:");
        for (const auto& [action, count] : runs_)
            std::printf(" %s %d;", ActionName(action), count);
        std::printf("\n");
        // Median and Max both give 0 for an empty list, so a run without calls prints 0.0 rather
        // than failing.
        std::printf("  Play() call: median %.1f ms, max %.1f ms (%zu calls)\n", Median(playMs_, 0), Max(playMs_),
                    playMs_.size());
        std::printf("  Stop() call: median %.1f ms, max %.1f ms (%zu calls)\n", Median(stopMs_, 0), Max(stopMs_),
                    stopMs_.size());
        // Zero cycles print 0 rather than dividing by zero.
        std::printf("  %d cycles in %.0f s: %.0f ms per cycle on average\n", cycles, seconds,
                    cycles ? 1000 * seconds / cycles : 0);
        if (anomalies_.empty())
            std::printf("  anomalies: none\n");
        for (const auto& [what, count] : anomalies_)
            std::printf("  anomaly: %s (%d times)\n", what.c_str(), count);
    }
    int Anomalies() const { return int(anomalies_.size()); }
    void Release() { Stop(); }

private:
    // Bounds are inclusive; every draw comes from one engine seeded once, so the same seed and
    // standard library repeat the same actions and delays.
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    static double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    void Anomaly(const std::string& what) { ++anomalies_[what]; }

    void Play()
    {
        monitor_.SetStep("Play");
        QElapsedTimer t;
        t.start();
        player_.Play();
        // Only the call itself is timed, in ms, not the playback it starts.
        playMs_.push_back(t.nsecsElapsed() / 1e6);
        // Play is expected to report playing as soon as it returns.
        if (!player_.IsPlaying())
            Anomaly("not playing after Play");
        monitor_.SetStep("after Play");
    }
    void Stop()
    {
        monitor_.SetStep("Stop");
        QElapsedTimer t;
        t.start();
        player_.Stop();
        stopMs_.push_back(t.nsecsElapsed() / 1e6);
        // Stop is expected to finish its work before it returns, with no pipeline left.
        if (player_.IsPlaying() || player_.HasPipeline())
            Anomaly("playing or holding a pipeline after Stop");
        monitor_.SetStep("after Stop");
    }
    void Wait(int ms)
    {
        monitor_.SetStep("event loop");
        Pump(ms);
    }
    void WaitForPosition(int ms)
    {
        monitor_.SetStep("waiting for a position");
        // Waiting also ends if playback stops before reaching ms, so a movie shorter than ms does
        // not count as an anomaly.
        if (!PumpUntil([&] { return !player_.IsPlaying() || player_.Position() > ms; }, 10000))
            Anomaly("position did not move within 10 s");
    }

    Monitor& monitor_;
    std::mt19937 random_;
    MovieRef original_;
    MovieRef other_;
    MoviePlayer player_;
    int ended_ = 0;
    std::map<Action, int> runs_;
    std::map<std::string, int> anomalies_;
    std::vector<double> playMs_;
    std::vector<double> stopMs_;
};

// ---- memory -------------------------------------------------------------------

void PrintMovieMemory(const QString& path)
{
    const MovieRef movie = Movie::Open(path);
    if (!movie) {
        std::printf("  %s: not a movie\n", qPrintable(path));
        return;
    }
    // A 60 s limit covers one play: up to 40 s for the end and 5 s for the pipeline, with room to
    // spare.
    Monitor monitor(60000, [] { std::printf("  HANG: the main thread made no progress for 60 s\n"); });
    MoviePlayer player;
    player.setGeometry(0, 0, 400, 300);
    player.show();
    player.SetMovie(movie);
    // Lets the shown player settle before the first measurement.
    Pump(1000);
    const QString name = QFileInfo(path).fileName();
    std::printf("  %s (%.0f kB)\n", qPrintable(name), QFileInfo(path).size() / 1024.0);
    for (int play = 1; play <= 3; ++play) {
        const Status before = ReadStatus();
        const long heapBefore = HeapInUse();
        // Resetting at each play makes the peak that play's own.
        monitor.ResetPeak();
        const double cpu0 = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        player.Play();
        const bool ended = PumpUntil([&] { return !player.IsPlaying(); }, 40000);
        // CPU as a share of one core over the play; for example, 6 s of CPU over 15 s of wall time
        // gives 40 %.
        const double cpuShare = 100 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
        PumpUntil([&] { return !player.HasPipeline(); }, 5000);
        // Read before the one-second settle, so the after figure is a separate later reading.
        const Status peak = monitor.Peak();
        Pump(1000);
        const Status after = ReadStatus();
        std::printf("    play %d%s: RSS %.1f, peak %.1f, after %.1f MB (%+.1f); threads %ld, peak %ld, after %ld; "
                    "heap in use after %+.1f MB; CPU while playing %.0f %% of a core\n",
                    play, ended ? "" : " (did not end)", Mb(before.rssKb), Mb(peak.rssKb), Mb(after.rssKb),
                    Mb(after.rssKb - before.rssKb), before.threads, peak.threads, after.threads,
                    (HeapInUse() - heapBefore) / 1048576.0, cpuShare);
    }
}

} // namespace

int RunMovieStress(int argc, char** argv)
{
    // argv[2] sets the cycle count, at least 1 and 300 by default; argv[3] sets the seed,
    // otherwise the steady clock's ms truncated to unsigned.
    const int cycles = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    const unsigned seed = argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : unsigned(NowMs());
    const int cores = int(sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);
    // One spinner per online core, so the player competes for every core throughout the stress.
    Spinners spinners(cores); // before this process has any other thread

    PrepareMediaEnvironment();
    Application app(argc, argv);
    QTemporaryDir tmp;
    const QString other = tmp.filePath("other.mp4");
    // A copy gives the same content under another path, so SetMovie really changes files; the
    // temporary directory is removed when tmp goes out of scope.
    QFile::copy(QString::fromUtf8(kGameMovie), other);

    int done = 0;
    // Null until the Monitor exists; the hang callback prints "?" if it is still null.
    Monitor* watched = nullptr;
    // gdb may attach to this process where ptrace is restricted to parents.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    // The process id in the name keeps the backtrace files of separate runs apart.
    const std::string backtraces = QDir::temp().filePath(QStringLiteral("tapelounet-movie-hang-%1.txt")
                                                             .arg(QCoreApplication::applicationPid()))
                                       .toStdString();
    Monitor monitor(10000, [&] {
        // Kill uses only kill and waitpid, so it can run on the watchdog's thread, and it frees
        // the cores before gdb runs.
        spinners.Kill();
        std::printf("HANG: the main thread made no progress for 10 s (in: %s) after %d of %d cycles\n",
                    watched ? watched->Step() : "?", done, cycles);
        std::fflush(stdout);
        if (WriteBacktraces(backtraces))
            std::printf("  every thread's backtrace: %s\n", backtraces.c_str());
    });
    watched = &monitor;
    std::printf("Movie stress: %d cycles, seed %u, %d spinning processes beside it\n", cycles, seed,
                spinners.Count());
    Stress stress(monitor, seed, other);
    if (!stress.Ready()) {
        std::printf("  the movie %s does not open\n", kGameMovie);
        return 1;
    }
    // Lets start-up settle before the baseline reading.
    Pump(500);
    const Status before = ReadStatus();
    monitor.ResetPeak();
    QElapsedTimer wall;
    wall.start();
    // done is what the hang report prints as cycles completed.
    for (; done < cycles; ++done) {
        stress.Cycle();
        if ((done + 1) % 50 == 0) {
            std::printf("  ... %d cycles\n", done + 1);
            std::fflush(stdout);
        }
    }
    const double seconds = wall.nsecsElapsed() / 1e9;
    // Stops the player before the peak is read, so the figures cover the cycles only.
    stress.Release();
    const Status peak = monitor.Peak();
    spinners.Kill();
    Pump(2000);
    const Status after = ReadStatus();
    stress.Print(done, seconds);
    std::printf("  RSS %.1f MB before, %.1f MB peak, %.1f MB after; threads %ld before, %ld peak, %ld after "
                "(the watchdog's thread included)\n",
                Mb(before.rssKb), Mb(peak.rssKb), Mb(after.rssKb), before.threads, peak.threads, after.threads);
    // Always 0 and ok: a hang ends the process with code 2 before this line is reached.
    Row("movie stress: hangs", 0, "", "0", true);
    Row("movie stress: peak threads", peak.threads, "", "<= 30", peak.threads <= 30);
    Row("movie stress: peak RSS", Mb(peak.rssKb), "MB", "<= 130 MB", Mb(peak.rssKb) <= 130);
    // Any anomaly gives exit code 1, even when every row printed ok.
    return stress.Anomalies() ? 1 : 0;
}

int RunMovieMemory(int argc, char** argv)
{
    std::vector<const char*> files;
    for (int i = 2; i < argc; ++i)
        files.push_back(argv[i]);
    // Without file arguments the game's own movie is measured.
    if (files.empty())
        files.push_back(kGameMovie);
    std::printf("Movie memory: each file played three times to its end in a process of its own, twice over\n");
    for (int round = 1; round <= 2; ++round) {
        for (const char* file : files) {
            // Flushing before fork keeps output still buffered in this process from being printed
            // a second time by the child.
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                // Each file runs in a fresh process, so no file's memory figures include what an
                // earlier play left; 127 is the child's exit code if exec fails, and the status is
                // not read.
                execl(argv[0], argv[0], "--movie-memory-one", file, static_cast<char*>(nullptr));
                _exit(127);
            }
            waitpid(child, nullptr, 0);
        }
    }
    return 0;
}

int RunMovieMemoryOfOneFile(int argc, char** argv)
{
    // Returns 2 when no file was given.
    if (argc < 3)
        return 2;
    PrepareMediaEnvironment();
    Application app(argc, argv);
    PrintMovieMemory(QString::fromLocal8Bit(argv[2]));
    std::fflush(stdout);
    return 0;
}
