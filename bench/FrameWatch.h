#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct _XDisplay;

// Watches one window of another client of the X server (or of this process,
// through a connection of its own) on a thread of its own: every 20 ms it
// uncovers a 2 x 2 corner of the window, which the window's owner answers by
// drawing that corner again (from its back buffer) once its main thread is
// free, and it notes, through the DAMAGE extension, each time the owner's
// drawing reaches the X server. The longest interval between two such frames
// is the longest time the window could not be painted.
class FrameWatch {
public:
    struct Options {
        // Uncovers the window's corner every 20 ms (otherwise only what the
        // window draws by itself is noted).
        bool probe = true;
        // Told on the watch's thread, with its own connection, as each frame
        // reaches the server (steady clock, ns): it may read the window.
        std::function<void(_XDisplay*, std::int64_t)> onFrame;
    };
    explicit FrameWatch(unsigned long window);
    FrameWatch(unsigned long window, Options options);
    ~FrameWatch();
    // False without a display or without the DAMAGE extension.
    bool IsOpen() const { return display_ != nullptr; }
    // When each frame reached the server (steady clock, ns), so far.
    std::vector<std::int64_t> Frames();

private:
    void Run();

    unsigned long window_;
    Options options_;
    _XDisplay* display_ = nullptr;
    unsigned long damage_ = 0;
    int damageEvent_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::int64_t> frames_;
    std::thread thread_;
};
