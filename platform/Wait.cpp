#include "platform/Wait.h"

#include "platform/Quit.h"
#include "platform/WaitGate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kNsPerSecond = 1'000'000'000;
constexpr qint64 kTicksPerSecond = 60;
// How often a wait on a sound or a window asks whether it is over.
constexpr int kPollMs = 10;
// The longest single sleep of a timer (a very long wait re-arms it).
constexpr qint64 kMaxTimerMs = 60 * 60 * 1000;

const QElapsedTimer& Clock()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock;
}

// A running wait: its loop, the timer that asks whether it is over, the sound
// it is on (nullptr for the others) and whether it must end at once.
struct RunningWait {
    QEventLoop* loop = nullptr;
    QTimer* timer = nullptr;
    Sound* sound = nullptr;
    bool endNow = false;
};

// The running waits, outermost first.
std::vector<RunningWait*>& RunningWaits()
{
    static std::vector<RunningWait*> waits;
    return waits;
}

void HookQuitting()
{
    static const bool hooked = [] {
        OnQuitting([] {
            for (RunningWait* wait : RunningWaits())
                wait->loop->exit();
        });
        return true;
    }();
    Q_UNUSED(hooked);
}

// Runs a nested event loop until nextCheckMs() answers a negative number.
// nextCheckMs is asked once at the start and then each time the delay it gave
// (in milliseconds) has passed. sound is the sound the wait is on, if any.
void RunWait(const std::function<qint64()>& nextCheckMs, Qt::TimerType timerType, Sound* sound = nullptr)
{
    HookQuitting();
    if (IsQuitting())
        return;
    if (WaitGate::EndsAtOnce(sound)) {
        if (sound)
            sound->Stop();
        return;
    }
    qint64 delay = nextCheckMs();
    if (delay < 0)
        return;

    if (!QCoreApplication::instance()) {
        // No event loop to run: sleep.
        while (delay >= 0 && !IsQuitting()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            delay = nextCheckMs();
        }
        return;
    }

    QEventLoop loop;
    QTimer timer;
    RunningWait wait{&loop, &timer, sound, false};
    bool finished = false;
    timer.setSingleShot(true);
    timer.setTimerType(timerType);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        const qint64 next = wait.endNow ? -1 : nextCheckMs();
        if (next < 0) {
            finished = true;
            loop.quit();
        } else {
            timer.start(int(std::min(next, kMaxTimerMs)));
        }
    });
    timer.start(int(std::min(delay, kMaxTimerMs)));

    auto& waits = RunningWaits();
    waits.push_back(&wait);
    if (waits.size() == 1)
        WaitGate::OutermostWaitStarted();
    struct Leave {
        RunningWait* wait;
        ~Leave()
        {
            auto& waits = RunningWaits();
            waits.erase(std::find(waits.begin(), waits.end(), wait));
            if (waits.empty())
                WaitGate::OutermostWaitEnded();
        }
    } leave{&wait};

    loop.exec();
    // Only this wait and SetQuitting end the loop; anything else is the
    // application ending every event loop (QCoreApplication::exit).
    if (!finished && !IsQuitting())
        SetQuitting();
}

} // namespace

qint64 Ticks()
{
    return Clock().nsecsElapsed() * kTicksPerSecond / kNsPerSecond;
}

void WaitTicks(int n)
{
    if (n <= 0)
        return;
    // n ticks of real time from now: both the clock time and the tick count
    // have moved on by at least n when the wait returns.
    const qint64 deadline = Clock().nsecsElapsed() + qint64(n) * kNsPerSecond / kTicksPerSecond;
    RunWait(
        [deadline]() -> qint64 {
            const qint64 left = deadline - Clock().nsecsElapsed();
            if (left <= 0)
                return -1;
            return (left + 999'999) / 1'000'000; // rounded up: never wake early
        },
        Qt::PreciseTimer);
}

void WaitWhilePlaying(const SoundRef& sound)
{
    if (!sound)
        return;
    // Our own reference: the caller's may be reassigned by a handler that
    // runs during the wait. While the wait runs, the sound is marked as
    // awaited, so that the sound engine never gives its player to another.
    const SoundRef playing = sound;
    struct Awaiting {
        Sound& sound;
        explicit Awaiting(Sound& s) : sound(s) { ++sound.waiters_; }
        ~Awaiting() { --sound.waiters_; }
    } awaiting(*playing);
    RunWait([&playing]() -> qint64 { return playing->IsPlaying() ? kPollMs : -1; },
            Qt::CoarseTimer, playing.get());
}

int WaitDepth()
{
    return int(RunningWaits().size());
}

bool AnyWaitOn(const std::function<bool(const Sound&)>& test)
{
    const auto& waits = RunningWaits();
    return std::any_of(waits.begin(), waits.end(),
                       [&test](const RunningWait* wait) { return wait->sound && test(*wait->sound); });
}

void EndRunningWaits()
{
    for (RunningWait* wait : RunningWaits()) {
        wait->endNow = true;
        if (wait->sound)
            wait->sound->Stop();
        wait->timer->start(0);
    }
}

void WaitUntilShown(QWidget* window, int maxTicks)
{
    if (!window || !window->isVisible())
        return;
    QPointer<QWidget> shown(window);
    const qint64 deadline = Clock().nsecsElapsed() + qint64(std::max(maxTicks, 0)) * kNsPerSecond / kTicksPerSecond;
    const auto exposed = [&shown] {
        return !shown || !shown->isVisible() || (shown->windowHandle() && shown->windowHandle()->isExposed());
    };
    RunWait(
        [&]() -> qint64 {
            if (exposed() || Clock().nsecsElapsed() >= deadline)
                return -1;
            return kPollMs;
        },
        Qt::CoarseTimer);
    if (shown && shown->isVisible() && !IsQuitting())
        shown->repaint();
}
