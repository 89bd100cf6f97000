#pragma once
#include <vector>

struct _XDisplay;

// Watches the X display for the first window that a started process maps
// (under a window manager, the frame that holds it), then for its first
// painted frame: the moment the window's pixels on the screen are no longer
// the black of a window nothing has drawn into.
class WindowWatch {
public:
    WindowWatch();
    ~WindowWatch();
    bool IsOpen() const { return display_ != nullptr; }

    struct Times {
        double mappedMs = -1;  // process start to the window mapped
        double paintedMs = -1; // process start to its first painted frame
    };
    // Starts argv, waits (at most 20 s) for the window and its first frame,
    // then ends the process.
    Times TimeToWindow(const std::vector<const char*>& argv);

private:
    _XDisplay* display_;
};
