// GLib's headers first: Qt's keywords (signals, slots) are macros.
#include <glib-object.h>

#include "platform/MediaSetup.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A GStreamer bin, made through GObject alone.
GObject* NewBin()
{
    return G_OBJECT(g_object_ref_sink(g_object_new(g_type_from_name("GstBin"), nullptr)));
}

// What a bin announces when an element is added to it, as a decoder's
// thread does when it builds its chain; returns when the announcement has
// gone through.
void AnnounceElementAdded(GObject* bin, GObject* element)
{
    g_signal_emit_by_name(bin, "element-added", element);
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Spins until condition holds (true), or a limit that only a hang reaches.
template <typename Condition>
bool SpinUntil(Condition condition)
{
    const Clock::time_point start = Clock::now();
    while (!condition()) {
        if (SecondsSince(start) > 60.0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(GStreamerHold, HoldsOtherThreadsThatAddAnElementUntilItsRunReturns)
{
    const QMediaPlayer loadsGStreamer;
    ASSERT_TRUE(HookGStreamer());
    GObject* bin = NewBin();
    GObject* element = NewBin();
    const int leftByTheLimit = HoldsLeftByTheirLimitForTests();

    std::thread other;
    std::atomic<bool> through{false};
    HoldStreamingThreadsDuring([&] {
        // The thread that holds goes through.
        AnnounceElementAdded(bin, element);
        EXPECT_EQ(StreamingThreadsHeldForTests(), 0);

        other = std::thread([&] {
            AnnounceElementAdded(bin, element);
            through = true;
        });
        EXPECT_TRUE(SpinUntil([] { return StreamingThreadsHeldForTests() == 1; }));
        EXPECT_FALSE(through);
    });
    // Let go as soon as the run is over, not by the hold's limit.
    EXPECT_TRUE(SpinUntil([&] { return through.load(); }));
    other.join();
    EXPECT_EQ(HoldsLeftByTheirLimitForTests(), leftByTheLimit) << "a thread waited for the hold's limit";

    // Without a hold, nobody waits.
    through = false;
    std::thread free([&] {
        AnnounceElementAdded(bin, element);
        through = true;
    });
    free.join();
    EXPECT_TRUE(through);

    g_object_unref(element);
    g_object_unref(bin);
}

// ---- The media framework's warm-up -------------------------------------------

// The steps by name in a failure's message.
static void PrintTo(MediaWarmUpStep step, std::ostream* out)
{
    const char* names[] = {"StartGStreamer", "LoadPlugins", "Ended"};
    *out << names[static_cast<int>(step)];
}

namespace {

// GStreamer's own word on whether it has started: its library is in the
// process once anything has loaded it.
bool GStreamerStarted()
{
    void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    auto* isInitialized = reinterpret_cast<gboolean (*)()>(dlsym(library, "gst_is_initialized"));
    const bool started = isInitialized && isInitialized();
    dlclose(library);
    return started;
}

// The warm-up's steps as its observer sees them, with the thread of each.
struct StepsSeen {
    std::mutex mutex;
    std::vector<MediaWarmUpStep> steps;
    std::vector<std::thread::id> threads;

    void Add(MediaWarmUpStep step)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(step);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<MediaWarmUpStep> Steps()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }
};

class MediaWarmUpTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMediaWarmUpForTests(); }
    void TearDown() override
    {
        ResetMediaWarmUpForTests();
        SetMediaWarmUpObserverForTests({});
    }
};

using Step = MediaWarmUpStep;

} // namespace

TEST_F(MediaWarmUpTest, StartsGStreamerOnAThreadOfItsOwnThenTellsTheMainThread)
{
    StepsSeen seen;
    SetMediaWarmUpObserverForTests([&](MediaWarmUpStep step) { seen.Add(step); });

    QObject context;
    int told = 0;
    WhenMediaReady(&context, [&] { ++told; }); // starts it
    auto* gone = new QObject;
    bool goneTold = false;
    WhenMediaReady(gone, [&] { goneTold = true; });
    delete gone;
    // The main thread hears of its end from its event loop only.
    EXPECT_FALSE(IsMediaReady());
    EXPECT_EQ(told, 0);

    ASSERT_TRUE(QTest::qWaitFor([] { return IsMediaReady(); }, 60000));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(goneTold);
    EXPECT_EQ(seen.Steps(), (std::vector<Step>{Step::StartGStreamer, Step::LoadPlugins, Step::Ended}));
    for (const std::thread::id thread : seen.threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_TRUE(GStreamerStarted());

    // Once ready: at once, and no second warm-up.
    WhenMediaReady(&context, [&] { ++told; });
    EXPECT_EQ(told, 2);
    StartMediaWarmUp();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.Steps().size(), 3u);
}

// A quit while GStreamer starts (which cannot be cut short): the windows go
// at once, the warm-up ends after that step, loading nothing more, and the
// thread has ended when EndMediaWarmUp returns; nothing waiting is run.
TEST_F(MediaWarmUpTest, AQuitWhileGStreamerStartsHidesTheWindowsAndWaitsForThatStepAlone)
{
    StepsSeen seen;
    std::atomic<bool> entered{false};
    std::atomic<bool> letGo{false};
    SetMediaWarmUpObserverForTests([&](MediaWarmUpStep step) {
        seen.Add(step);
        if (step != Step::StartGStreamer)
            return;
        entered = true;
        // Held here until the quit asks the warm-up to stop (a limit only a
        // stop that never comes reaches).
        const Clock::time_point start = Clock::now();
        while (!MediaWarmUpStopRequested() && SecondsSince(start) < 30.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        letGo = true;
    });
    QWidget window;
    window.show();
    bool told = false;
    WhenMediaReady(&window, [&] { told = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 30000));
    // (Said with a failure: whether the warm-up was still held as the quit came.)
    const bool heldAtTheQuit = !letGo && !MediaWarmUpStopRequested();

    EndMediaWarmUp();
    EXPECT_EQ(seen.Steps(), (std::vector<Step>{Step::StartGStreamer, Step::Ended}));
    EXPECT_FALSE(window.isVisible()) << "the warm-up was " << (heldAtTheQuit ? "" : "not ") << "held at the quit";
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
    EXPECT_FALSE(IsMediaReady());

    // Over: nothing starts it again.
    StartMediaWarmUp();
    WhenMediaReady(&window, [&] { told = true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.Steps().size(), 2u);
    EXPECT_FALSE(told);
}
