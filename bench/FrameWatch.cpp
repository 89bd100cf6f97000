/*
 * Loads libXdamage at run time, opens an X connection of its own, creates a damage object on the
 * watched window and starts a thread that clears a 2 x 2 corner with exposures every 20 ms, then
 * drains its events and stamps each damage report with the steady clock. If loading or querying
 * fails, the constructor returns before display_ is set, so IsOpen stays false and no thread runs.
 * Frames copies the stamps under the mutex shared with that thread, and the destructor joins the
 * thread before destroying the damage object and closing the connection.
 */
#include "FrameWatch.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <poll.h>
#include <utility>

namespace {

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The few functions of libXdamage used here, reached at run time: its
// development headers are not among the build's packages.
struct DamageApi {
    Bool (*queryExtension)(Display*, int*, int*) = nullptr;
    Status (*queryVersion)(Display*, int*, int*) = nullptr;
    XID (*create)(Display*, Drawable, int) = nullptr;
    void (*subtract)(Display*, XID, XID, XID) = nullptr;
    void (*destroy)(Display*, XID) = nullptr;

    // True only when the library opens and all five symbols resolve; the handle is never closed
    // here, so the pointers stay usable for the rest of the process.
    bool Load()
    {
        void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
        if (!lib)
            return false;
        queryExtension = reinterpret_cast<decltype(queryExtension)>(dlsym(lib, "XDamageQueryExtension"));
        queryVersion = reinterpret_cast<decltype(queryVersion)>(dlsym(lib, "XDamageQueryVersion"));
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "XDamageCreate"));
        subtract = reinterpret_cast<decltype(subtract)>(dlsym(lib, "XDamageSubtract"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "XDamageDestroy"));
        return queryExtension && queryVersion && create && subtract && destroy;
    }
};

// One table per process; each FrameWatch constructor calls Load again and overwrites the same
// pointers.
DamageApi& Damage()
{
    static DamageApi api;
    return api;
}

// One report each time the window goes from undamaged to damaged; the damage
// is taken away again at each report.
constexpr int kDamageReportNonEmpty = 3;
constexpr int kProbeIntervalMs = 20;

} // namespace

FrameWatch::FrameWatch(unsigned long window)
    : FrameWatch(window, Options())
{
}

FrameWatch::FrameWatch(unsigned long window, Options options)
    : window_(window)
    , options_(std::move(options))
{
    if (!Damage().Load())
        return;
    Display* dpy = XOpenDisplay(nullptr);
    int errorBase = 0, major = 1, minor = 1;
    if (!dpy || !Damage().queryExtension(dpy, &damageEvent_, &errorBase)
        || !Damage().queryVersion(dpy, &major, &minor)) {
        if (dpy)
            XCloseDisplay(dpy);
        return;
    }
    display_ = dpy;
    damage_ = Damage().create(dpy, window_, kDamageReportNonEmpty);
    // Makes the server process the damage creation before the thread starts reading events.
    XSync(dpy, False);
    thread_ = std::thread([this] { Run(); });
}

FrameWatch::~FrameWatch()
{
    // The thread sees the flag after its current poll, which waits at most about one probe
    // interval (20 ms).
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (display_) {
        Damage().destroy(display_, damage_);
        XCloseDisplay(display_);
    }
}

std::vector<std::int64_t> FrameWatch::Frames()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

void FrameWatch::Run()
{
    Display* dpy = display_;
    std::int64_t nextProbe = 0;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    while (!stop_) {
        const std::int64_t now = NowNs();
        if (now >= nextProbe) {
            if (options_.probe) {
                // Passing True for exposures makes the server send the owner an Expose for the
                // corner, so it redraws, and that drawing is what the damage report notes.
                XClearArea(dpy, window_, 0, 0, 2, 2, True);
                XFlush(dpy);
            }
            nextProbe = now + std::int64_t(kProbeIntervalMs) * 1000000;
        }
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type != damageEvent_)
                continue;
            const std::int64_t at = NowNs();
            // Clearing all the damage (None, None) lets the next drawing raise a fresh report;
            // without it no further frames would be noted.
            Damage().subtract(dpy, damage_, None, None);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                frames_.push_back(at);
            }
            if (options_.onFrame)
                options_.onFrame(dpy, at);
        }
        // Sleeps until an event arrives or the next probe is due, in whole ms, never less than 1:
        // with 12.6 ms left it waits 12 ms; once the probe time has passed, it waits 1 ms.
        poll(&fd, 1, int(std::max<std::int64_t>(1, (nextProbe - NowNs()) / 1000000)));
    }
}
