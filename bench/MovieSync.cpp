// The end movie's clacks at the sink against its letters on the screen (see
// MovieSync.h).

#include "MovieSync.h"
#include "BenchSupport.h"
#include "FrameWatch.h"
#include "SinkRecorder.h"

#include <gst/gst.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Samples per second of both the decoded track and the parec recording; every conversion between
// samples and time (Ms, and the 15, 30 and 150 ms windows) divides by it.
constexpr int kRate = 44100;
const char* kGameMovie = TAPELOUNET_APP_DIR "/Resources/Farcelot as typewriter.mp4";
// The game plays the movie at 35 (MWTurn.cpp): its clacks at the sink are
// that share of the file's.
constexpr double kMovieVolume = 0.35;

// A clack: where it starts (in samples), and how long it stays above the
// floor (gaps under 15 ms are inside it).
struct Clack {
    std::int64_t start = 0;
    std::int64_t length = 0;
};

// Walks the samples once: a clack opens at the first sample whose magnitude exceeds floor, and it
// closes once more than gap samples have passed since its last loud sample. Its length runs from
// its start to that last loud sample, so the quiet tail is not counted. For example, with loud
// samples at 100 to 199 and silence after, it closes at i = 861 and gives {100, 100}.
std::vector<Clack> FindClacks(const std::vector<std::int16_t>& samples, int floor)
{
    std::vector<Clack> clacks;
    // 44100 * 15 / 1000 = 661 samples of quiet end a clack.
    const std::int64_t gap = kRate * 15 / 1000;
    std::int64_t start = -1, last = -1;
    for (std::int64_t i = 0; i < std::int64_t(samples.size()); ++i) {
        if (std::abs(int(samples[size_t(i)])) > floor) {
            if (start < 0)
                start = i;
            last = i;
        } else if (start >= 0 && i - last > gap) {
            clacks.push_back({start, last - start + 1});
            start = -1;
        }
    }
    // A clack still loud at the last sample is closed there rather than dropped.
    if (start >= 0)
        clacks.push_back({start, last - start + 1});
    return clacks;
}

// Sample count to milliseconds, e.g. 441 samples gives 10 ms.
double Ms(std::int64_t samples)
{
    return samples * 1000.0 / kRate;
}

// The movie file's own sound, as the mixer takes it (mono, 44.1 kHz).
std::vector<std::int16_t> DecodeSoundTrack(const char* path)
{
    std::vector<std::int16_t> samples;
    gst_init(nullptr, nullptr);
    gchar* uri = gst_filename_to_uri(path, nullptr);
    // Converts the track to the format parec records (S16LE, 44.1 kHz, mono), so sample indices of
    // the file and of the sink compare directly; fdsink writes the raw bytes to the pipe's write
    // end, whose number is appended below.
    const std::string description = std::string("uridecodebin uri=\"") + uri
        + "\" ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=44100,channels=1 ! fdsink fd=";
    g_free(uri);
    int pipe[2];
    if (::pipe(pipe) != 0)
        return samples;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch((description + std::to_string(pipe[1])).c_str(), &error);
    if (!pipeline) {
        std::printf("  the movie's sound does not decode: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        return samples;
    }
    // Drains the pipe while the pipeline runs; without this reader, fdsink's writes could block
    // once the pipe's buffer filled, and the end of stream would never come.
    std::thread reader([&] {
        std::int16_t buffer[4096];
        for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;)
            samples.insert(samples.end(), buffer, buffer + n / 2);
    });
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits with no timeout for end of stream or an error; either one ends the decode, and after
    // an error the samples read so far are returned.
    if (GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    // Closing the write end lets the reader's read return 0 so that join returns; it comes after
    // the pipeline is torn down, when nothing writes any more.
    close(pipe[1]);
    reader.join();
    close(pipe[0]);
    return samples;
}

// The game's window: the client window whose name starts with "Tapelounet".
Window FindGameWindow(Display* dpy, Window w, int depth = 0)
{
    char* name = nullptr;
    // A window's own name is checked before its children, so the first match in depth-first, child
    // order wins; name is freed whether or not it matches.
    if (XFetchName(dpy, w, &name) && name) {
        const bool game = std::strncmp(name, "Tapelounet", 10) == 0;
        XFree(name);
        if (game)
            return w;
    }
    // The search goes at most three levels below the starting window and gives 0 when nothing
    // within them matches.
    if (depth >= 3)
        return 0;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = FindGameWindow(dpy, children[i], depth + 1);
    }
    if (children)
        XFree(children);
    return found;
}

// The movie's page, read at each frame: where it is (the bounds of its
// paper's colour), and how many of its pixels are ink.
class PageWatch {
public:
    struct Reading {
        std::int64_t ns = 0;
        int ink = 0;
    };
    void OnFrame(Display* dpy, Window window, std::int64_t ns)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, window, &attributes))
            return;
        // The whole window until the page is found, then the page alone.
        const bool found = right_ > left_;
        const int x = found ? left_ : 0, y = found ? top_ : 0;
        const int w = found ? right_ - left_ : attributes.width, h = found ? bottom_ - top_ : attributes.height;
        XImage* image = XGetImage(dpy, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            return;
        int paper = 0, ink = 0, l = w, r = 0, t = h, b = 0;
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const unsigned long p = XGetPixel(image, i, j);
                // Reads red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7 of each
                // pixel value.
                const int red = int(p >> 16 & 0xff), green = int(p >> 8 & 0xff), blue = int(p & 0xff);
                // Pixels in the paper's colour band count as paper and widen its bounding box (in
                // coordinates of the region read); pixels with every channel under 110 count as
                // ink.
                if (red >= 252 && green >= 250 && green <= 255 && blue >= 243 && blue <= 251) {
                    ++paper;
                    l = std::min(l, i), r = std::max(r, i), t = std::min(t, j), b = std::max(b, j);
                } else if (red < 110 && green < 110 && blue < 110) {
                    ++ink;
                }
            }
        }
        XDestroyImage(image);
        if (!found) {
            // The movie's page: a large stretch of its paper's colour, with
            // little else in it but the letters (a picture's white clouds
            // are not).
            const long area = long(r - l + 1) * (b - t + 1);
            // For example, a box of 401 x 301 pixels (area 120701) needs at least 96560 paper
            // pixels. The frame that finds the page returns without a reading, so ink counted over
            // the whole window never enters the readings.
            if (paper > 20000 && r - l >= 200 && b - t >= 100 && paper >= area * 8 / 10) {
                left_ = l, right_ = r, top_ = t, bottom_ = b;
                std::printf("  the movie's page found at %d,%d, %d x %d\n", l, t, r - l, b - t);
            }
            return;
        }
        // The lock lets Readings copy the list while frames still arrive.
        const std::lock_guard<std::mutex> held(lock_);
        readings_.push_back({ns, ink});
    }
    std::vector<Reading> Readings()
    {
        const std::lock_guard<std::mutex> held(lock_);
        return readings_;
    }

private:
    int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    std::mutex lock_;
    std::vector<Reading> readings_;
};

// Each time a letter appears: the page's ink grows, and stays grown.
std::vector<std::int64_t> LetterTimes(const std::vector<PageWatch::Reading>& readings)
{
    std::vector<std::int64_t> letters;
    int level = readings.empty() ? 0 : readings.front().ink;
    // The first reading only sets the starting level, and the last is never reported, because each
    // candidate needs the reading after it. For example, with inks 1000, 1010, 1040, 1045, index 2
    // grows by 40 and its next by 45, so it is a letter, and the level becomes 1040.
    for (size_t i = 1; i + 1 < readings.size(); ++i) {
        const int grown = readings[i].ink - level;
        // Requiring the next reading to stay more than 25 above the level drops growth that lasts
        // one frame only.
        if (grown > 25 && readings[i + 1].ink - level > 25) {
            letters.push_back(readings[i].ns);
            level = readings[i].ink;
        } else if (readings[i].ink < level - 25) {
            level = readings[i].ink; // the page cleared, or the movie went
        }
    }
    return letters;
}

} // namespace

int RunMovieSync(int argc, char** argv)
{
    // At least 5 seconds, 60 when no argument is given.
    const int seconds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 60;
    // argv[3] is the movie file unless it is the --each switch; --each is looked for anywhere from
    // argv[2] on.
    const char* movie = argc > 3 && std::strcmp(argv[3], "--each") != 0 ? argv[3] : kGameMovie;
    bool each = false; // each clack printed
    for (int i = 2; i < argc; ++i)
        each = each || std::strcmp(argv[i], "--each") == 0;
    const std::vector<std::int16_t> track = DecodeSoundTrack(movie);
    int trackPeak = 0;
    for (const std::int16_t s : track)
        trackPeak = std::max(trackPeak, std::abs(int(s)));
    // The floor is 5% of the track's peak, at least 60; e.g. a peak of 20000 gives 1000.
    const int trackFloor = std::max(60, trackPeak / 20);
    const std::vector<Clack> fileClacks = FindClacks(track, trackFloor);
    std::printf("Movie sync: the movie's sound track holds %zu clacks (%.0f ms the first)\n", fileClacks.size(),
                fileClacks.empty() ? 0.0 : Ms(fileClacks.front().length));
    // An empty or undecodable track gives no clacks, and nothing can be matched.
    if (fileClacks.empty())
        return 1;

    // The game's window may go while it is watched (the game quits).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* dpy = XOpenDisplay(nullptr);
    const Window window = dpy ? FindGameWindow(dpy, DefaultRootWindow(dpy)) : 0;
    if (!window) {
        std::printf("  no window of the game on the display (start the game first)\n");
        return 1;
    }
    // The recording starts before the window is watched, so sound is already being recorded when
    // the first frame is read.
    bench::SinkRecorder recording;
    if (!recording.Start()) {
        std::printf("  parec does not start\n");
        return 1;
    }
    PageWatch page;
    FrameWatch::Options options;
    options.probe = false;
    // The callback gets FrameWatch's own connection, but it reads the game window found on this
    // one; X window ids belong to the server, not to a connection.
    options.onFrame = [&](Display* own, std::int64_t ns) { page.OnFrame(own, window, ns); };
    std::printf("  watching for %d s: play a game to its end now\n", seconds);
    std::fflush(stdout);
    {
        FrameWatch frames(window, options);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
    // The recorder is stopped first, so its reader thread has ended before Take copies the
    // samples.
    recording.Stop();
    XCloseDisplay(dpy);
    std::vector<std::int16_t> samples;
    std::vector<bench::SinkRecorder::Chunk> chunks;
    recording.Take(&samples, &chunks);

    // The clacks at the sink, at the movie's volume; the movie's are those
    // that follow the file's pattern of clacks.
    const std::vector<Clack> heard = FindClacks(samples, int(trackFloor * kMovieVolume));
    // Each heard clack is tried as the file's first clack. The offset is scored by how many file
    // clacks have a heard clack within 30 ms (1323 samples) once shifted, and the first offset
    // with the highest score wins. For example, a file's first clack at 10000 and a heard one at
    // 500000 give at = 490000.
    size_t bestMatches = 0;
    std::int64_t offset = 0;
    for (const Clack& candidate : heard) {
        const std::int64_t at = candidate.start - fileClacks.front().start;
        size_t matches = 0;
        for (const Clack& c : fileClacks) {
            for (const Clack& h : heard) {
                if (std::llabs(h.start - at - c.start) < kRate * 30 / 1000) {
                    ++matches;
                    break;
                }
            }
        }
        if (matches > bestMatches)
            bestMatches = matches, offset = at;
    }
    int whole = 0, cut = 0, missing = 0;
    std::vector<double> moved;
    std::vector<std::int64_t> clackNs;
    // Each file clack is paired with the nearest heard clack within 150 ms (6615 samples) of its
    // shifted position. A missing one pushes 0, so clackNs stays aligned with fileClacks, and the
    // letter loop skips that 0.
    for (const Clack& c : fileClacks) {
        const Clack* match = nullptr;
        for (const Clack& h : heard) {
            if (std::llabs(h.start - offset - c.start) < kRate * 150 / 1000
                && (!match || std::llabs(h.start - offset - c.start) < std::llabs(match->start - offset - c.start)))
                match = &h;
        }
        if (!match) {
            ++missing;
            clackNs.push_back(0);
            continue;
        }
        moved.push_back(Ms(match->start - offset - c.start));
        (std::fabs(Ms(match->length - c.length)) <= 5 ? whole : cut)++;
        if (each)
            std::printf("    clack at %6.3f s: %+6.1f ms, %5.1f ms long (%5.1f in the file)\n", Ms(c.start) / 1000,
                        moved.back(), Ms(match->length), Ms(c.length));
        // The matched sample's index becomes nanoseconds through the arrival times of the recorded
        // chunks.
        clackNs.push_back(bench::SinkRecorder::HeardNs(chunks, size_t(match->start)));
    }
    std::printf("  clacks at the sink: %d whole, %d cut or stretched (length off by more than 5 ms), %d missing; "
                "moved %+.1f to %+.1f ms against the first\n",
                whole, cut, missing, moved.empty() ? 0.0 : *std::min_element(moved.begin(), moved.end()),
                moved.empty() ? 0.0 : *std::max_element(moved.begin(), moved.end()));

    // Each letter on the page against the nearest clack.
    const std::vector<std::int64_t> letters = LetterTimes(page.Readings());
    std::vector<double> late;
    // Each letter is paired with the nearest non-zero clack time, in ms, positive when the sound
    // follows the picture; e.g. a clack at 1.050 s and a letter at 1.000 s give +50. Pairs 200 ms
    // or more apart are dropped.
    for (const std::int64_t letter : letters) {
        double best = 1e9;
        for (const std::int64_t c : clackNs) {
            if (c && std::fabs((c - letter) / 1e6) < std::fabs(best))
                best = (c - letter) / 1e6;
        }
        if (std::fabs(best) < 200)
            late.push_back(best);
    }
    std::printf("  letters on the page: %zu, each against its clack: ", letters.size());
    // With no letter paired, no figures are printed and the run fails.
    if (late.empty()) {
        std::printf("none matched\n");
        return 1;
    }
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    std::printf("sound after picture by %+.1f ms median, %+.1f to %+.1f ms (%zu letters)\n",
                bench::Median(late, 0), sorted.front(), sorted.back(), late.size());
    // Each row is marked as passing by the condition given last: every file clack whole, the
    // earliest pairing at least -45 ms, the latest at most 125 ms.
    bench::Row("movie: clacks whole at the sink", whole, "", "every clack", whole == int(fileClacks.size()));
    bench::Row("movie: sound after picture, least", sorted.front(), "ms", ">= -45 ms", sorted.front() >= -45);
    bench::Row("movie: sound after picture, most", sorted.back(), "ms", "<= 125 ms", sorted.back() <= 125);
    return 0;
}
