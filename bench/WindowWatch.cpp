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
// black on the screen. Only the 49 points are read: a copy of the whole
// window (the game fills the screen) keeps the X server busy for tens of
// milliseconds and holds up the very painting that is being waited for.
bool IsPainted(Display* dpy, Window w)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, w, &attributes) || attributes.width < 4 || attributes.height < 4)
        return false;
    for (int gy = 1; gy < 8; ++gy) {
        for (int gx = 1; gx < 8; ++gx) {
            XImage* point = XGetImage(dpy, w, attributes.width * gx / 8, attributes.height * gy / 8, 1, 1,
                                      AllPlanes, ZPixmap);
            if (!point)
                return false;
            const bool painted = XGetPixel(point, 0, 0) != 0;
            XDestroyImage(point);
            if (painted)
                return true;
        }
    }
    return false;
}
// The window of the process pid: w itself, or, under a window manager that
// frames its clients, the client window inside the frame w. 0 if neither.
Window ClientOf(Display* dpy, Window w, pid_t pid, int depth = 0)
{
    if (WindowPid(dpy, w) == pid)
        return w;
    if (depth >= 2)
        return 0;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = ClientOf(dpy, children[i], pid, depth + 1);
    }
    if (children)
        XFree(children);
    return found;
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
            if (ev.type != MapNotify)
                continue;
            if (const Window client = ClientOf(dpy, ev.xmap.window, child)) {
                times.mappedMs = clock.nsecsElapsed() / 1e6;
                mapped = client;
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
