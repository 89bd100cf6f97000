// Performance figures of the game, each printed beside its target. Run by hand
// (never by the tests): the machine is shared and noisy, so a figure is only
// meaningful beside the baseline measured in the same run.
//
//   xvfb-run -a build/bench/tapelounet_bench             every figure
//   xvfb-run -a build/bench/tapelounet_bench --start-up  the start-up alone
//       (also under a window manager: start openbox on that display first)
//   xvfb-run -a build/bench/tapelounet_bench --movie-stress [cycles [seed]]
//       the movie player loaded, played and stopped a few hundred times
//       under full CPU load, with a watchdog for a main thread that hangs
//   xvfb-run -a build/bench/tapelounet_bench --movie-memory [movie file ...]
//       memory and threads before, while and after a movie plays
//   PULSE_SERVER=... DISPLAY=... build/bench/tapelounet_bench --movie-sync [seconds]
//       while a game of the real program is played to its end: the end
//       movie's clacks at the sink, whole or not, and each against its
//       letter on the screen (MovieSync.h)
//   PULSE_SERVER=... build/bench/tapelounet_bench --sound [seconds [rounds [frames:ms,...]]]
//       holes in the sound and the click's delay at a sound server's null
//       sink, for a few output buffers side by side (SoundBench.cpp)
//   xvfb-run -a build/bench/tapelounet_bench --paint-gap [--runs N] [--busy N] [other bench ...]
//       the longest time without a frame reaching the X server at the end
//       of a first game on an empty HOME (no GStreamer registry), beside N
//       busy loops; another build's benchmark given is run in turn with
//       this one, as the baseline
//
// Without a display the start-up figure is skipped.

#include "content/ResourceCatalogue.h"
#include "platform/Application.h"
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "BenchSupport.h"
#include "GameRun.h"
#include "MovieBench.h"
#include "MovieSync.h"
#include "SoundBench.h"
#include "PaintGap.h"
#include "WindowWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::CpuSeconds;
using bench::Median;
using bench::Row;

const char* kAppExecutable = TAPELOUNET_APP_DIR "/bin/tapelounet";

void MeasureStartUp(const char* self)
{
    WindowWatch watch;
    if (!watch.IsOpen()) {
        std::printf("%-52s skipped (no X display: run under xvfb-run)\n", "start-up: process start to first painted frame");
        return;
    }
    // The baseline is a bare Qt window of the game's own size and place: a
    // window over the whole screen costs more to paint the first time than a
    // small one, whatever it shows (its pixels' memory is touched for the
    // first time, in the program and in the X server). The small window of
    // Qt's own choosing is given for reference.
    std::vector<double> small, bare, game, gameMapped;
    for (int i = 0; i < 9; ++i) { // interleaved, so that all see the same load
        small.push_back(watch.TimeToWindow({self, "--bare-window"}).paintedMs);
        bare.push_back(watch.TimeToWindow({self, "--bare-window", "--game-size"}).paintedMs);
        const WindowWatch::Times t = watch.TimeToWindow({kAppExecutable});
        game.push_back(t.paintedMs);
        gameMapped.push_back(t.mappedMs);
    }
    const double s = Median(small, 0), b = Median(bare, 0), g = Median(game, 0);
    Row("start-up: bare Qt window, Qt's size, first frame", s, "ms", "(for reference)", s > 0);
    Row("start-up: bare Qt window, game's size, first frame", b, "ms", "(baseline)", b > 0);
    Row("start-up: Tapelounet, window mapped", Median(gameMapped, 0), "ms", "(for reference)", true);
    Row("start-up: Tapelounet, first painted frame", g, "ms", "<= 1.3 x baseline", g > 0 && g <= 1.3 * b);
    Row("start-up: ratio to baseline", b > 0 ? g / b : 0, "x", "<= 1.3", g > 0 && g <= 1.3 * b);
    Row("start-up: ratio to the window of Qt's size", s > 0 ? g / s : 0, "x", "(for reference)", true);
}

// A bare Qt window with a menu and a text field; with --game-size, made
// where the game makes its window (the screen's free area, less the title
// bar's 20 pixels at the top) before it is shown.
int BareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.setCentralWidget(new QLineEdit);
    if (argc > 2 && qstrcmp(argv[2], "--game-size") == 0) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window.setGeometry(area.adjusted(0, 20, 0, 0));
    }
    window.show();
    return app.exec();
}

// ---- waits and idle ---------------------------------------------------------

void MeasureWaitCpu()
{
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    WaitTicks(120);
    const double share = 100.0 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    Row("2-second wait: CPU of one core", share, "%", "< 5 %", share < 5);
}

// The getters after their first load touch no file.
void MeasureGetters()
{
    const SoundRef first = Sound_0065();
    int opened = 0;
    resourcecatalogue::SetOpenObserverForTests([&](const QString&) { ++opened; });
    QElapsedTimer t;
    t.start();
    const int calls = 1000000;
    long sink = 0;
    for (int i = 0; i < calls; ++i)
        sink += Sound_0065() == first;
    const double ns = t.nsecsElapsed() / double(calls);
    resourcecatalogue::SetOpenObserverForTests({});
    Row("getter call after first load", ns, "ns", "no file touched", opened == 0 && sink == calls);
}

// The real program's game figures, in a process of their own.
void MeasureGame(const char* self)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, "--game", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare-window") == 0)
        return BareWindow(argc, argv);

    if (argc > 1 && qstrcmp(argv[1], "--sound") == 0)
        return RunSoundBench(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--movie-stress") == 0)
        return RunMovieStress(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--movie-memory") == 0)
        return RunMovieMemory(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--movie-memory-one") == 0)
        return RunMovieMemoryOfOneFile(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--movie-sync") == 0)
        return RunMovieSync(argc, argv);

    if (argc > 1 && qstrcmp(argv[1], "--paint-gap") == 0)
        return RunPaintGap(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--paint-gap-game") == 0) {
        Application::SetExecutableFileForTests(FolderItem(QString::fromUtf8(kAppExecutable)));
        return RunPaintGapGame(argc, argv);
    }

    if (argc > 1 && qstrcmp(argv[1], "--game") == 0) {
        Application::SetExecutableFileForTests(FolderItem(QString::fromUtf8(kAppExecutable)));
        return RunGameFigures(argc, argv);
    }

    // Every program started here starts afresh, with no preference file.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    std::printf("Tapelounet benchmark (%s)\n", kAppExecutable);
    MeasureStartUp(argv[0]);
    if (argc > 1 && qstrcmp(argv[1], "--start-up") == 0)
        return 0;
    MeasureGame(argv[0]);

    Application app(argc, argv);
    Application::SetExecutableFileForTests(FolderItem(QString::fromUtf8(kAppExecutable)));
    MeasureWaitCpu();
    MeasureGetters();
    ReleaseResourceSounds();
    SoundEngine::Instance().Shutdown();
    return 0;
}
