#include "WindowWatch.h"

#include <QElapsedTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t WindowPid(Display* dpy, Window w)
{
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// True once any of a grid of points of the window shows something else than
// black on the screen.
bool IsPainted(Display* dpy, Window w)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, w, &attributes) || attributes.width < 4 || attributes.height < 4)
        return false;
    XImage* image = XGetImage(dpy, w, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool painted = false;
    for (int gy = 1; gy < 8 && !painted; ++gy)
        for (int gx = 1; gx < 8 && !painted; ++gx)
            painted = XGetPixel(image, attributes.width * gx / 8, attributes.height * gy / 8) != 0;
    XDestroyImage(image);
    return painted;
}

} // namespace

WindowWatch::WindowWatch() : display_(XOpenDisplay(nullptr)) {}

WindowWatch::~WindowWatch()
{
    if (display_)
        XCloseDisplay(display_);
}

WindowWatch::Times WindowWatch::TimeToWindow(const std::vector<const char*>& argv)
{
    Display* dpy = display_;
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, True); // drop older events
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const char* a : argv)
            args.push_back(const_cast<char*>(a));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Times times;
    Window mapped = 0;
    while (clock.elapsed() < 20000 && times.paintedMs < 0) {
        while (!mapped && XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && WindowPid(dpy, ev.xmap.window) == child) {
                times.mappedMs = clock.nsecsElapsed() / 1e6;
                mapped = ev.xmap.window;
            }
        }
        if (mapped && IsPainted(dpy, mapped))
            times.paintedMs = clock.nsecsElapsed() / 1e6;
        else
            usleep(500);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return times;
}
