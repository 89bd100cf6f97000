// Performance figures of the game, each printed beside its target. Run by hand
// (never by the tests): the machine is shared and noisy, so a figure is only
// meaningful beside the baseline measured in the same run.
//
//   xvfb-run -a build/bench/tapelounet_bench
//
// Without a display the start-up figure is skipped.

#include "content/ResourceCatalogue.h"
#include "platform/Application.h"
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "WindowWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* kAppExecutable = TAPELOUNET_APP_DIR "/bin/tapelounet";

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

long StatusField(const char* field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    return -1;
}

void Row(const char* what, double value, const char* unit, const char* target, bool ok)
{
    std::printf("%-52s %10.2f %-4s target %-22s %s\n", what, value, unit, target, ok ? "ok" : "MISSED");
    std::fflush(stdout);
}

void MeasureStartUp(const char* self)
{
    WindowWatch watch;
    if (!watch.IsOpen()) {
        std::printf("%-52s skipped (no X display: run under xvfb-run)\n", "start-up: process start to window shown");
        return;
    }
    std::vector<double> bare, game;
    for (int i = 0; i < 7; ++i) { // interleaved, so that both see the same load
        bare.push_back(watch.TimeToWindow({self, "--bare-window"}));
        game.push_back(watch.TimeToWindow({kAppExecutable}));
    }
    const double b = Median(bare), g = Median(game);
    Row("start-up: bare Qt window shown (baseline)", b, "ms", "(reference)", b > 0);
    Row("start-up: Tapelounet main window shown", g, "ms", "<= 1.3 x baseline", g > 0 && g <= 1.3 * b);
    Row("start-up: ratio to baseline", b > 0 ? g / b : 0, "x", "<= 1.3", g > 0 && g <= 1.3 * b);
}

int BareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.setCentralWidget(new QLineEdit);
    window.show();
    return app.exec();
}

// ---- click latency: key event to the click sounding ------------------------

void MeasureClickLatency()
{
    const SoundRef tick = click();
    if (!tick) {
        std::printf("click latency: click.mp3 not found\n");
        return;
    }
    SoundEngine::Instance().WarmUp(tick->Path());
    WaitTicks(60);

    QLineEdit field;
    field.show();
    QElapsedTimer sinceKey;
    QObject::connect(&field, &QLineEdit::textChanged, [&] { tick->Play(); });

    std::vector<double> toPlaying, toSounding;
    for (int i = 0; i < 51; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        sinceKey.start();
        QCoreApplication::sendEvent(&field, &press);
        const int voice = SoundEngine::Instance().VoiceOf(*tick);
        const QMediaPlayer* player = voice >= 0 ? SoundEngine::Instance().VoicePlayer(voice) : nullptr;
        double playing = -1, sounding = -1;
        QElapsedTimer guard;
        guard.start();
        while (player && guard.elapsed() < 1000 && (playing < 0 || sounding < 0)) {
            if (playing < 0 && player->playbackState() == QMediaPlayer::PlayingState)
                playing = sinceKey.nsecsElapsed() / 1e6;
            if (sounding < 0 && player->position() > 0)
                sounding = sinceKey.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        WaitWhilePlaying(tick);
        WaitTicks(6);
        if (i > 0) { // after the first
            toPlaying.push_back(playing);
            toSounding.push_back(sounding);
        }
    }
    Row("click: key event to player playing (median of 50)", Median(toPlaying), "ms", "<= 30 ms", Median(toPlaying) <= 30);
    Row("click: key event to position moving (median of 50)", Median(toSounding), "ms", "<= 30 ms", Median(toSounding) <= 30);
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

void MeasureResources()
{
    int pictures = 0, sounds = 0;
#define RESOURCE_PICTURE(getter, file) pictures += !getter().IsNull();
#define RESOURCE_SOUND(getter, file) sounds += getter() != nullptr;
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND
    std::printf("resources loaded: %d pictures, %d sounds\n", pictures, sounds);
    const long rssKb = StatusField("VmRSS:");
    const long threads = StatusField("Threads:");
    Row("RSS with all 279 resources loaded", rssKb / 1024.0, "MB", "< 120 MB", rssKb / 1024.0 < 120);
    Row("threads", threads, "", "< 30", threads < 30);

    int opened = 0;
    resourcecatalogue::SetOpenObserverForTests([&](const QString&) { ++opened; });
    QElapsedTimer t;
    t.start();
    const int calls = 1000000;
    long sink = 0;
    for (int i = 0; i < calls; ++i)
        sink += Sound_0065() != nullptr;
    const double ns = t.nsecsElapsed() / double(calls);
    resourcecatalogue::SetOpenObserverForTests({});
    Row("getter call after first load", ns, "ns", "no file touched", opened == 0 && sink == calls);
}

void MeasureIdleWithMusic()
{
    const SoundRef music = ClavierTempere();
    if (!music) {
        std::printf("idle with music: ClavierTempere.mp3 not found\n");
        return;
    }
    music->SetVolume(40);
    music->PlayLooping();
    WaitTicks(60);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    WaitTicks(300);
    const double share = 100.0 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    music->Stop();
    Row("idle with the background music playing: CPU", share, "%", "< 3 %", share < 3);
    Row("threads while the music plays", StatusField("Threads:"), "", "< 30", StatusField("Threads:") < 30);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare-window") == 0)
        return BareWindow(argc, argv);

    std::printf("Tapelounet benchmark (%s)\n", kAppExecutable);
    MeasureStartUp(argv[0]);

    Application app(argc, argv);
    Application::SetExecutableFileForTests(FolderItem(QString::fromUtf8(kAppExecutable)));
    MeasureWaitCpu();
    MeasureClickLatency();
    MeasureResources();
    MeasureIdleWithMusic();
    ReleaseResourceSounds();
    SoundEngine::Instance().Shutdown();
    return 0;
}
