#pragma once
#include <vector>

struct _XDisplay;

// Watches the X display for the first window that a started process maps.
class WindowWatch {
public:
    WindowWatch();
    ~WindowWatch();
    bool IsOpen() const { return display_ != nullptr; }

    // Starts argv, returns the milliseconds from the start until one of the
    // process's windows is mapped (negative after 20 s without one), then
    // ends the process.
    double TimeToWindow(const std::vector<const char*>& argv);

private:
    _XDisplay* display_;
};
