// GLib's headers first: Qt's keywords (signals, slots) are macros.
#include <glib-object.h>

#include "platform/MediaSetup.h"

#include <QMediaPlayer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

} // namespace

TEST(GStreamerHold, HoldsOtherThreadsThatAddAnElementUntilItsRunReturns)
{
    const QMediaPlayer loadsGStreamer;
    ASSERT_TRUE(HookGStreamer());
    GObject* bin = NewBin();
    GObject* element = NewBin();

    std::thread other;
    std::atomic<bool> through{false};
    HoldStreamingThreadsDuring([&] {
        // The thread that holds goes through at once.
        const Clock::time_point start = Clock::now();
        AnnounceElementAdded(bin, element);
        EXPECT_LT(SecondsSince(start), 1.0);

        other = std::thread([&] {
            AnnounceElementAdded(bin, element);
            through = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(through);
    });
    // Let go as soon as the run is over, not when the hold's limit (5 s)
    // lets the thread go by itself.
    const Clock::time_point released = Clock::now();
    while (!through && SecondsSince(released) < 2.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(through);
    other.join();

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
