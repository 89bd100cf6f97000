// GLib's headers first: Qt's keywords (signals, slots) are macros.
#include <glib-object.h>

#include "platform/MediaSetup.h"

#include "platform/MovieSound.h"

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A hold longer than this is let go by the threads it holds: a stall rather
// than a lock, should the holding thread ever wait for one of them.
constexpr auto kLongestHold = std::chrono::seconds(5);

std::mutex holdMutex;
std::condition_variable holdReleased;
bool held = false;
std::thread::id holder;
// Threads waiting in a hold now, and holds that a thread left by the limit.
std::atomic<int> threadsHeld{0};
std::atomic<int> holdsLeftByTheLimit{0};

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
    ++threadsHeld;
    if (!holdReleased.wait_for(lock, kLongestHold, [] { return !held; }))
        ++holdsLeftByTheLimit;
    --threadsHeld;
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

int StreamingThreadsHeldForTests()
{
    return threadsHeld.load();
}

int HoldsLeftByTheirLimitForTests()
{
    return holdsLeftByTheLimit.load();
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

// ---- The media framework's warm-up -------------------------------------------

namespace {

// The few functions of GStreamer the warm-up calls, from its library (the one
// Qt Multimedia's GStreamer back end links: loading it here first makes
// that one the same). Its development files are not needed to build.
struct GStreamerLibrary {
    gboolean (*initCheck)(int*, char***, GError**) = nullptr;
    void* (*registryGet)() = nullptr;
    void* (*lookupFeature)(void*, const char*) = nullptr;
    void* (*loadFeature)(void*) = nullptr;
    void (*unref)(void*) = nullptr;

    bool Open()
    {
        // Never unloaded: GStreamer's types stay registered with GObject.
        void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library)
            return false;
        initCheck = reinterpret_cast<decltype(initCheck)>(dlsym(library, "gst_init_check"));
        registryGet = reinterpret_cast<decltype(registryGet)>(dlsym(library, "gst_registry_get"));
        lookupFeature = reinterpret_cast<decltype(lookupFeature)>(dlsym(library, "gst_registry_lookup_feature"));
        loadFeature = reinterpret_cast<decltype(loadFeature)>(dlsym(library, "gst_plugin_feature_load"));
        unref = reinterpret_cast<decltype(unref)>(dlsym(library, "gst_object_unref"));
        return initCheck && registryGet && lookupFeature && loadFeature && unref;
    }
};

// What Qt 6.4's GStreamer back end makes on the main thread for the first
// movie, by feature (measured with GST_DEBUG=GST_PLUGIN_LOADING:4): the
// player's pipeline with its video and audio outputs, and the automatic
// audio sink (which takes the game's own sink, see MovieSound.h). A feature
// this system lacks is passed over. (The demuxer and the decoders are
// loaded by GStreamer's own threads, once the pipeline runs.)
constexpr const char* kMainThreadFeatures[] = {
    "input-selector", "queue",         "identity", "typefind", "uridecodebin", "decodebin",
    "videoconvert",   "videoscale",    "audioconvert", "audioresample", "volume", "autoaudiosink",
};

std::atomic<bool> stopRequested{false};
std::function<void(MediaWarmUpStep)>& WarmUpObserver()
{
    static std::function<void(MediaWarmUpStep)> observer;
    return observer;
}

void Observe(MediaWarmUpStep step)
{
    if (WarmUpObserver())
        WarmUpObserver()(step);
}

// The warm-up itself, on its thread.
void WarmUp()
{
    Observe(MediaWarmUpStep::StartGStreamer);
    GStreamerLibrary gst;
    if (gst.Open() && gst.initCheck(nullptr, nullptr, nullptr) && !stopRequested.load()) {
        // Before any player exists: the movie's sound goes through the
        // game's mixer, and Qt's device lists leave the sound server alone.
        PrepareMovieSound();
        Observe(MediaWarmUpStep::LoadPlugins);
        void* registry = gst.registryGet();
        for (const char* name : kMainThreadFeatures) {
            if (stopRequested.load())
                break;
            void* feature = gst.lookupFeature(registry, name);
            if (!feature)
                continue;
            if (void* loaded = gst.loadFeature(feature))
                gst.unref(loaded);
            gst.unref(feature);
        }
    }
    Observe(MediaWarmUpStep::Ended);
}

// A warm-up that has not ended this long after EndMediaWarmUp asked it to
// stop is left to itself: a stall at the end rather than a lock.
constexpr int kLongestWarmUpWaitMs = 60000;

// The warm-up as the main thread sees it (the main thread alone uses these).
QThread* warmUpThread = nullptr;
QThread* abandonedThread = nullptr; // one that never ended; kept, not freed
bool mediaReady = false;
bool warmUpOver = false; // EndMediaWarmUp has run: no warm-up starts again
std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& Waiting()
{
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    return waiting;
}

// Waits for the warm-up's thread to end (until deadline) and lets it go.
void JoinWarmUpThread(QDeadlineTimer deadline)
{
    QThread* thread = std::exchange(warmUpThread, nullptr);
    if (thread->wait(deadline))
        delete thread;
    else
        abandonedThread = thread;
}

void EndWarmUp(bool hideWindows)
{
    warmUpOver = true;
    Waiting().clear();
    if (!warmUpThread)
        return;
    stopRequested = true;
    // For the user the program has gone: its windows leave the screen now
    // (hiding one unmaps it at once), not once the wait is over.
    if (hideWindows && warmUpThread->isRunning() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    }
    JoinWarmUpThread(QDeadlineTimer(kLongestWarmUpWaitMs));
}

// A child of Qt's application object: the warm-up's end reaches the main
// thread through it, and it ends the warm-up when the application goes.
class WarmUpAnchor : public QObject {
public:
    using QObject::QObject;
    ~WarmUpAnchor() override
    {
        anchor = nullptr;
        EndWarmUp(false);
    }
    static inline WarmUpAnchor* anchor = nullptr;
};

// On the main thread, once the warm-up's thread has ended.
void WarmUpEnded()
{
    if (!warmUpThread)
        return; // ended by EndMediaWarmUp meanwhile
    JoinWarmUpThread(QDeadlineTimer(QDeadlineTimer::Forever));
    mediaReady = true;
    auto waiting = std::exchange(Waiting(), {});
    for (auto& [context, ready] : waiting) {
        if (context)
            ready();
    }
}

} // namespace

void StartMediaWarmUp()
{
    if (warmUpThread || mediaReady || warmUpOver || !QCoreApplication::instance())
        return;
    stopRequested = false;
    if (!WarmUpAnchor::anchor)
        WarmUpAnchor::anchor = new WarmUpAnchor(QCoreApplication::instance());
    warmUpThread = QThread::create(WarmUp);
    QObject::connect(warmUpThread, &QThread::finished, WarmUpAnchor::anchor, [] { WarmUpEnded(); });
    warmUpThread->start();
}

bool IsMediaReady()
{
    return mediaReady;
}

void WhenMediaReady(QObject* context, std::function<void()> ready)
{
    if (mediaReady) {
        ready();
        return;
    }
    if (warmUpOver)
        return;
    Waiting().emplace_back(context, std::move(ready));
    StartMediaWarmUp();
}

void EndMediaWarmUp()
{
    EndWarmUp(true);
}

void SetMediaWarmUpObserverForTests(std::function<void(MediaWarmUpStep)> observer)
{
    WarmUpObserver() = std::move(observer);
}

bool MediaWarmUpStopRequested()
{
    return stopRequested.load();
}

void ResetMediaWarmUpForTests()
{
    EndWarmUp(false);
    mediaReady = false;
    warmUpOver = false;
    stopRequested = false;
}
