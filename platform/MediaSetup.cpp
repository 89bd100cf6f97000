// GLib's headers first: Qt's keywords (signals, slots) are macros.
#include <glib-object.h>

#include "platform/MediaSetup.h"

#include <QByteArray>
#include <QThreadPool>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// A hold longer than this is let go by the threads it holds: a stall rather
// than a lock, should the holding thread ever wait for one of them.
constexpr auto kLongestHold = std::chrono::seconds(5);

std::mutex holdMutex;
std::condition_variable holdReleased;
bool held = false;
std::thread::id holder;

// When GStreamer's threads last added an element (steady clock, ns).
std::atomic<std::int64_t> lastElementAddedNs{0};

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WaitWhileHeld()
{
    std::unique_lock<std::mutex> lock(holdMutex);
    if (!held || holder == std::this_thread::get_id())
        return;
    holdReleased.wait_for(lock, kLongestHold, [] { return !held; });
}

// Called for every element added to a GStreamer bin, on the thread that adds
// it, before the element starts.
gboolean OnElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[1]))
        return TRUE;
    auto* element = static_cast<GObject*>(g_value_get_object(&values[1]));
    // A video decoder decodes on its streaming thread alone (libav's and
    // libvpx's would start a thread per core); the codec opens later, with
    // the stream's caps.
    const char* type = element ? G_OBJECT_TYPE_NAME(element) : "";
    GObjectClass* objectClass = element ? G_OBJECT_GET_CLASS(element) : nullptr;
    if (std::strncmp(type, "avdec_", 6) == 0 && g_object_class_find_property(objectClass, "max-threads"))
        g_object_set(element, "max-threads", 1, nullptr);
    else if ((std::strcmp(type, "GstVP8Dec") == 0 || std::strcmp(type, "GstVP9Dec") == 0)
             && g_object_class_find_property(objectClass, "threads"))
        g_object_set(element, "threads", 1, nullptr);
    lastElementAddedNs.store(NowNs());
    WaitWhileHeld();
    return TRUE; // stay installed
}

} // namespace

void PrepareMediaEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "jackaudiosink:NONE");

    // Qt scales large pictures on its shared worker threads, one per core,
    // each kept for half a minute after: two are as quick for the game's
    // pictures.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
}

bool HookGStreamer()
{
    static bool installed = false;
    if (installed)
        return true;
    // GStreamer's types exist once Qt Multimedia has loaded it.
    const GType bin = g_type_from_name("GstBin");
    const guint elementAdded = bin ? g_signal_lookup("element-added", bin) : 0;
    if (!elementAdded)
        return false;
    g_signal_add_emission_hook(elementAdded, 0, OnElementAdded, nullptr, nullptr);
    installed = true;
    return true;
}

void HoldStreamingThreadsDuring(const std::function<void()>& run)
{
    {
        const std::lock_guard<std::mutex> lock(holdMutex);
        held = true;
        holder = std::this_thread::get_id();
    }
    struct Release {
        ~Release()
        {
            {
                const std::lock_guard<std::mutex> lock(holdMutex);
                held = false;
            }
            holdReleased.notify_all();
        }
    } release;
    run();
}

bool WaitUntilStreamingThreadsSettle(int quietMs, int maxMs)
{
    if (!HookGStreamer())
        return true;
    const std::int64_t quietNs = std::int64_t(quietMs) * 1000000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    for (;;) {
        const std::int64_t idleNs = NowNs() - lastElementAddedNs.load();
        if (idleNs >= quietNs)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::nanoseconds(quietNs - idleNs));
    }
}
