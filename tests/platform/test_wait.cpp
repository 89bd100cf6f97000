#include "platform/Quit.h"
#include "platform/Sound.h"
#include "platform/Wait.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Timing bounds: a wait must never end early (tight lower bounds), but a
// loaded machine may make it end late (loose upper bounds).
constexpr qint64 kSlackMs = 1500;

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// CPU time used so far by the calling thread, in milliseconds.
double ThreadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

TEST(WaitTest, TicksCountSixtyASecond)
{
    const qint64 start = Ticks();
    QElapsedTimer clock;
    clock.start();
    QTest::qSleep(250);
    const qint64 ticks = Ticks() - start;
    const qint64 ms = clock.elapsed();
    // 250 ms is 15 ticks; the tick count follows the clock within one tick.
    EXPECT_GE(ticks, ms * 60 / 1000 - 1);
    EXPECT_LE(ticks, ms * 60 / 1000 + 1);
}

TEST(WaitTest, WaitTicksLastsItsTicks)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 startTicks = Ticks();
    WaitTicks(30);
    EXPECT_GE(clock.nsecsElapsed(), 500'000'000);
    EXPECT_LT(clock.elapsed(), 500 + kSlackMs);
    EXPECT_GE(Ticks() - startTicks, 30);
    EXPECT_EQ(WaitDepth(), 0);
}

TEST(WaitTest, NoTicksReturnsAtOnceWithoutRunningEvents)
{
    for (int n : {0, -1, -600}) {
        bool timerRan = false;
        QObject context;
        QTimer::singleShot(0, &context, [&] { timerRan = true; });
        QElapsedTimer clock;
        clock.start();
        WaitTicks(n);
        EXPECT_LT(clock.elapsed(), 50) << n;
        EXPECT_FALSE(timerRan) << n << ": no event loop may run";
    }
}

TEST(WaitTest, TimersAndPaintingGoOnDuringAWait)
{
    PaintCounter widget;
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();

    const int paintsBefore = widget.paints;
    int paintsSeenByTimer = -1;
    int depthSeenByTimer = -1;
    QObject context;
    QTimer::singleShot(100, &context, [&] {
        depthSeenByTimer = WaitDepth();
        widget.update();
    });
    QTimer::singleShot(300, &context, [&] { paintsSeenByTimer = widget.paints; });
    WaitTicks(30);

    EXPECT_EQ(depthSeenByTimer, 1) << "the timer fired during the wait";
    EXPECT_GT(paintsSeenByTimer, paintsBefore) << "the widget repainted during the wait";
}

TEST(WaitTest, WaitsNest)
{
    QElapsedTimer clock;
    clock.start();
    int innerDepth = 0;
    qint64 innerEndMs = 0;
    QObject context;
    QTimer::singleShot(50, &context, [&] {
        WaitTicks(6);
        innerEndMs = clock.elapsed();
    });
    QTimer::singleShot(80, &context, [&] { innerDepth = WaitDepth(); });
    WaitTicks(30);

    EXPECT_EQ(innerDepth, 2);
    EXPECT_GE(innerEndMs, 150);
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_EQ(WaitDepth(), 0);
}

TEST(WaitTest, AWaitSleepsBetweenEvents)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = ThreadCpuMs();
    WaitTicks(60);
    const double cpuMs = ThreadCpuMs() - cpuBefore;
    const double wallMs = clock.elapsed();
    // A busy loop would use all of the wall time; a sleeping one almost none.
    EXPECT_LT(cpuMs, 0.2 * wallMs) << cpuMs << " ms of CPU in " << wallMs << " ms";
}

TEST(WaitTest, QuittingEndsEveryRunningWaitAndLaterWaitsReturnAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    qint64 innerEndMs = -1;
    QObject context;
    QTimer::singleShot(30, &context, [&] {
        QTimer::singleShot(30, &context, [] { SetQuitting(); });
        WaitTicks(600);
        innerEndMs = clock.elapsed();
    });
    WaitTicks(600);
    const qint64 outerEndMs = clock.elapsed();

    EXPECT_GE(innerEndMs, 0);
    EXPECT_LT(outerEndMs, kSlackMs) << "both waits ended at once";
    EXPECT_EQ(WaitDepth(), 0);

    clock.restart();
    WaitTicks(600);
    WaitWhilePlaying(Sound::Open(testsupport::FixturePath("long.mp3")));
    EXPECT_LT(clock.elapsed(), 50);
    ResetQuittingForTests();
}

TEST(WaitTest, WaitWhilePlayingReturnsAtOnceWithoutASoundPlaying)
{
    QElapsedTimer clock;
    clock.start();
    WaitWhilePlaying(nullptr);
    const SoundRef idle = Sound::Open(testsupport::FixturePath("beep.mp3"));
    ASSERT_NE(idle, nullptr);
    WaitWhilePlaying(idle);
    EXPECT_LT(clock.elapsed(), 50);
}

TEST(WaitTest, WaitWhilePlayingLastsTheSound)
{
    SoundRef beep = Sound::Open(testsupport::FixturePath("beep.mp3")); // 0.37 s
    ASSERT_NE(beep, nullptr);
    const SoundRef kept = beep;
    QElapsedTimer clock;
    clock.start();
    beep->Play();
    // A handler that runs during the wait may drop the caller's reference.
    QObject context;
    QTimer::singleShot(50, &context, [&] { beep.reset(); });
    WaitWhilePlaying(beep);
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 370 + 3000);
}

} // namespace
