#include "WindowWatch.h"

#include <QElapsedTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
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

} // namespace

WindowWatch::WindowWatch() : display_(XOpenDisplay(nullptr)) {}

WindowWatch::~WindowWatch()
{
    if (display_)
        XCloseDisplay(display_);
}

double WindowWatch::TimeToWindow(const std::vector<const char*>& argv)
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
    double ms = -1;
    while (clock.elapsed() < 20000 && ms < 0) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && WindowPid(dpy, ev.xmap.window) == child) {
                ms = clock.nsecsElapsed() / 1e6;
                break;
            }
        }
        if (ms < 0)
            usleep(500);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return ms;
}

