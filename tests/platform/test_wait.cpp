#include "platform/Quit.h"
#include "platform/Sound.h"
#include "platform/Wait.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>

namespace {

// A wait that nothing but quitting or the test itself ends: ten hours.
constexpr int kEndless = 60 * 60 * 60 * 10;

class PaintCounter : public QWidget {
public:
    int paints = 0;
    // Run by each paint.
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        if (onPaint)
            onPaint();
    }
};

// CPU time used so far by the calling thread, in milliseconds.
double ThreadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Whether a call runs an event loop: a timer due at once fires only in one.
bool RunsAnEventLoop(const std::function<void()>& call)
{
    bool timerRan = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] { timerRan = true; });
    call();
    return timerRan;
}

// Ends a test that would otherwise wait for ever, so that it fails instead
// of hanging: quits the waits and tells it.
class Guard {
public:
    bool fired = false;

    Guard()
    {
        QTimer::singleShot(testsupport::kHangMs, &context_, [this] {
            fired = true;
            SetQuitting();
        });
    }

private:
    QObject context_;
};

TEST(WaitTest, TicksCountSixtyASecond)
{
    // The tick count is read between two readings of a clock started with it.
    QElapsedTimer before;
    before.start();
    const qint64 start = Ticks();
    QElapsedTimer after;
    after.start();
    QTest::qSleep(250);
    const qint64 afterMs = after.elapsed();
    const qint64 ticks = Ticks() - start;
    const qint64 beforeMs = before.elapsed();
    // 250 ms is 15 ticks; the tick count follows the clock within one tick.
    EXPECT_GE(ticks, afterMs * 60 / 1000 - 1);
    EXPECT_LE(ticks, beforeMs * 60 / 1000 + 1);
}

TEST(WaitTest, WaitTicksLastsItsTicks)
{
    const qint64 start = Ticks();
    WaitTicks(30);
    EXPECT_GE(Ticks() - start, 30);
    EXPECT_EQ(WaitDepth(), 0);
}

TEST(WaitTest, NoTicksReturnsAtOnceWithoutRunningEvents)
{
    for (int n : {0, -1, -600})
        EXPECT_FALSE(RunsAnEventLoop([n] { WaitTicks(n); })) << n << ": no event loop may run";
}

// A wait on a looping sound that only a paint stops: the wait ends once a
// timer during it has asked for a paint and the paint has been done.
TEST(WaitTest, TimersAndPaintingGoOnDuringAWait)
{
    PaintCounter widget;
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    const SoundRef sound = Sound::Open(testsupport::FixturePath("beep.wav"));
    ASSERT_NE(sound, nullptr);

    int depthSeenByTimer = -1;
    int depthSeenByPaint = -1;
    widget.onPaint = [&] {
        if (depthSeenByTimer < 0)
            return; // not the paint the timer asked for
        depthSeenByPaint = WaitDepth();
        sound->Stop();
    };
    QObject context;
    QTimer::singleShot(10, &context, [&] {
        depthSeenByTimer = WaitDepth();
        widget.update();
    });
    Guard guard;
    sound->PlayLooping();
    WaitWhilePlaying(sound);

    EXPECT_FALSE(guard.fired) << "the wait ended only through the guard";
    EXPECT_EQ(depthSeenByTimer, 1) << "the timer fired during the wait";
    EXPECT_EQ(depthSeenByPaint, 1) << "the widget repainted during the wait";
    ResetQuittingForTests();
}

TEST(WaitTest, WaitsNest)
{
    const qint64 start = Ticks();
    int innerDepth = 0;
    qint64 innerTicks = -1;
    QObject context;
    QTimer::singleShot(50, &context, [&] {
        const qint64 innerStart = Ticks();
        WaitTicks(6);
        innerTicks = Ticks() - innerStart;
    });
    QTimer::singleShot(80, &context, [&] { innerDepth = WaitDepth(); });
    WaitTicks(30);

    EXPECT_EQ(innerDepth, 2);
    EXPECT_GE(innerTicks, 6);
    EXPECT_GE(Ticks() - start, 30);
    EXPECT_EQ(WaitDepth(), 0);
}

TEST(WaitTest, AWaitSleepsBetweenEvents)
{
    const qint64 start = Ticks();
    const double cpuBefore = ThreadCpuMs();
    WaitTicks(60);
    const double cpuMs = ThreadCpuMs() - cpuBefore;
    const double waitedMs = (Ticks() - start) * 1000.0 / 60;
    // A busy loop would use all of the time waited; a sleeping one almost
    // none.
    EXPECT_LT(cpuMs, 0.2 * waitedMs) << cpuMs << " ms of CPU in " << waitedMs << " ms";
}

TEST(WaitTest, QuittingEndsEveryRunningWaitAndLaterWaitsReturnAtOnce)
{
    Guard guard;
    bool innerEnded = false;
    bool innerEndedFirst = false;
    QObject context;
    QTimer::singleShot(30, &context, [&] {
        QTimer::singleShot(30, &context, [] { SetQuitting(); });
        WaitTicks(kEndless);
        innerEnded = true;
    });
    WaitTicks(kEndless);
    innerEndedFirst = innerEnded;

    EXPECT_FALSE(guard.fired) << "the waits ended only through the guard";
    EXPECT_TRUE(innerEndedFirst);
    EXPECT_EQ(WaitDepth(), 0);

    // Later waits do not start at all.
    EXPECT_FALSE(RunsAnEventLoop([] { WaitTicks(kEndless); }));
    const SoundRef sound = Sound::Open(testsupport::FixturePath("long.mp3"));
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(RunsAnEventLoop([&] {
        sound->PlayLooping();
        WaitWhilePlaying(sound);
    }));
    ResetQuittingForTests();
}

TEST(WaitTest, WaitWhilePlayingReturnsAtOnceWithoutASoundPlaying)
{
    EXPECT_FALSE(RunsAnEventLoop([] { WaitWhilePlaying(nullptr); }));
    const SoundRef idle = Sound::Open(testsupport::FixturePath("beep.mp3"));
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(RunsAnEventLoop([&] { WaitWhilePlaying(idle); }));
}

TEST(WaitTest, WaitWhilePlayingLastsTheSound)
{
    SoundRef beep = Sound::Open(testsupport::FixturePath("beep.mp3")); // 0.37 s
    ASSERT_NE(beep, nullptr);
    const SoundRef kept = beep;
    testsupport::SoundRecorder sounds;
    beep->Play();
    // A handler that runs during the wait may drop the caller's reference.
    QObject context;
    QTimer::singleShot(50, &context, [&] { beep.reset(); });
    WaitWhilePlaying(beep);
    EXPECT_FALSE(kept->IsPlaying());
    // The wait returned once the mixer had played the whole sound.
    const auto ended = sounds.FirstEnded("beep.mp3");
    ASSERT_TRUE(ended.has_value());
    EXPECT_FALSE(ended->cut);
}

} // namespace
