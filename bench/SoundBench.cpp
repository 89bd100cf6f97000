// The sound output measured where a user hears it: at a sound server's sink.
//
//   PULSE_SERVER=... build/bench/tapelounet_bench --sound [seconds [rounds [frames:ms,...]]]
//       (by default 512:0, SDL's own request before, 441:35, the one in use, and 441:100)
//
// Needs a PulseAudio server (PULSE_SERVER, or the session's) whose default
// sink is a null sink (made with norewinds=1: PulseAudio 16's null sink,
// rewinding as a low-latency stream starts, often never starts it), and
// parec (pulseaudio-utils), which records that sink's monitor. Each output
// request ("frames:ms": the mixer's block in frames and what the server is
// asked to hold ahead, 0 for one block) is measured in turn, interleaved, so
// that all see the same machine:
//  - holes: the music looping at its full volume, a phrase every 3 s and a
//    faint steady tone (so that the sound is never digitally silent) play for
//    `seconds`; every stretch of 1 ms or more of silence at the sink is a
//    hole. On a quiet machine, then beside a spinning process per core.
//  - click: the click played 60 times at the game's volume, at random
//    moments; the time from the call to its first samples at the sink (the
//    recording's chunks are stamped as they arrive: at most 2 ms late), and
//    to the mixer buffer that carries them.
// Every figure is printed with the load average beside it.

#include "SoundBench.h"
#include "BenchSupport.h"
#include "SinkRecorder.h"

#include "platform/Application.h"
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::Median;
using bench::SinkRecorder;
using bench::SteadyNs;
using bench::Spinners;

constexpr int kRate = 44100;

std::string LoadAverage()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char text[64] = "?";
    if (f) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = 0;
        std::fclose(f);
    }
    std::string load(text);
    // The 1, 5 and 15 minute figures.
    int fields = 0;
    for (size_t i = 0; i < load.size(); ++i) {
        if (load[i] == ' ' && ++fields == 3)
            return load.substr(0, i);
    }
    return load;
}

// A 1050 Hz sine of exactly 100 periods at -40 dBFS: looped, it never stops
// and never falls to zero for two samples running.
QString WriteSteadyTone(const QDir& dir)
{
    const int frames = 4200;
    QByteArray pcm;
    for (int i = 0; i < frames; ++i) {
        const int16_t v = int16_t(std::lround(328 * std::sin(2 * M_PI * 1050.0 * i / kRate)));
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    QByteArray wav("RIFF");
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    const QString path = dir.filePath(QStringLiteral("steady.wav"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
        return QString();
    return path;
}

struct Request {
    int frames = 0;
    int serverMs = 0;
    std::string Name() const
    {
        return std::to_string(frames) + " frames, server " + (serverMs > 0 ? std::to_string(serverMs) + " ms" : "1 buffer");
    }
};

std::vector<Request> ParseRequests(const char* text)
{
    std::vector<Request> requests;
    const QStringList items = QString::fromUtf8(text).split(u',', Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const QStringList parts = item.split(u':');
        Request r;
        r.frames = parts.value(0).toInt();
        r.serverMs = parts.value(1).toInt();
        if (r.frames > 0)
            requests.push_back(r);
    }
    return requests;
}

void UseOutput(const Request& request)
{
    SoundEngine& engine = SoundEngine::Instance();
    engine.Shutdown();
    engine.SetOutputRequest({request.frames, request.serverMs});
    engine.WarmUpNow();
}

bool WaitFor(const std::function<bool()>& condition, int ms)
{
    const qint64 end = SteadyNs() + qint64(ms) * 1000000;
    while (!condition()) {
        if (SteadyNs() > end)
            return false;
        WaitTicks(1);
    }
    return true;
}

struct Holes {
    int count = 0;
    double missingMs = 0;
    double heardMs = 0;
};

// Stretches of 1 ms or more of silence between the first and the last sound.
Holes CountHoles(const std::vector<int16_t>& samples)
{
    Holes holes;
    size_t first = 0, last = samples.size();
    while (first < samples.size() && samples[first] == 0)
        ++first;
    while (last > first && samples[last - 1] == 0)
        --last;
    size_t run = 0;
    for (size_t i = first; i < last; ++i) {
        if (samples[i] == 0) {
            ++run;
            continue;
        }
        if (run >= kRate / 1000) {
            ++holes.count;
            holes.missingMs += run * 1000.0 / kRate;
        }
        run = 0;
    }
    holes.heardMs = (last - first) * 1000.0 / kRate;
    return holes;
}

Holes MeasureHoles(const Request& request, int seconds, const QString& resources, const QString& tone)
{
    UseOutput(request);
    SinkRecorder recorder;
    if (!recorder.Start())
        return {};
    auto music = Sound::Open(resources + QStringLiteral("ClavierTempere.mp3"));
    auto steady = Sound::Open(tone);
    const QStringList phraseFiles = {QStringLiteral("Sound_welcome.mp3"), QStringLiteral("Sound_startgame.mp3"),
                                     QStringLiteral("Sound_bravo.mp3"), QStringLiteral("Sound_gonext.mp3")};
    std::vector<SoundRef> phrases;
    for (const QString& name : phraseFiles) {
        if (auto phrase = Sound::Open(resources + name))
            phrases.push_back(phrase);
    }
    if (!music || !steady)
        return {};
    // The recording's first samples come once the server has the stream.
    WaitTicks(12);
    music->PlayLooping();
    steady->SetVolume(100);
    steady->PlayLooping();
    WaitFor([&] { return recorder.HeardSomething(); }, 5000);
    const qint64 end = SteadyNs() + qint64(seconds) * 1000000000;
    size_t next = 0;
    while (SteadyNs() < end) {
        if (!phrases.empty()) {
            phrases[next++ % phrases.size()]->Play();
        }
        WaitTicks(180);
    }
    std::vector<int16_t> samples;
    std::vector<SinkRecorder::Chunk> chunks;
    recorder.Take(&samples, &chunks);
    SoundEngine::Instance().StopAll();
    recorder.Stop();
    return CountHoles(samples);
}

struct Clicks {
    std::vector<double> toSink;
    std::vector<double> toMixer;
    int missed = 0;
};

Clicks MeasureClicks(const Request& request, int keys, const QString& resources, std::mt19937& random)
{
    Clicks result;
    UseOutput(request);
    auto click = Sound::Open(resources + QStringLiteral("click.mp3"));
    if (!click)
        return result;
    click->SetVolume(25); // as the game plays it
    SoundEngine::Instance().WarmUpNow(click->Path());
    SinkRecorder recorder;
    if (!recorder.Start())
        return result;
    // The recording under way (parec takes a second or so to start), and the
    // output too.
    WaitFor([&] { return recorder.Count() > size_t(kRate / 2); }, 10000);
    WaitTicks(30);

    std::vector<qint64> keyNs;
    std::vector<std::atomic<qint64>> mixerNs(keys);
    std::atomic<int> current{-1};
    SoundEngine::Instance().SetObserver([&](const SoundEvent& event) {
        const int k = current.load();
        if (event.kind == SoundEvent::Kind::Started && k >= 0 && mixerNs[k].load() == 0)
            mixerNs[k] = event.clockNs;
    });
    std::uniform_int_distribution<int> pause(15, 27); // ticks: 250 to 450 ms
    for (int k = 0; k < keys; ++k) {
        WaitTicks(pause(random));
        current = k;
        keyNs.push_back(SteadyNs());
        click->Play();
    }
    WaitTicks(30);
    SoundEngine::Instance().SetObserver({});
    std::vector<int16_t> samples;
    std::vector<SinkRecorder::Chunk> chunks;
    recorder.Take(&samples, &chunks);
    recorder.Stop();

    // The first chunk that arrived after the key; the click's first samples
    // are the first loud ones from the sample heard at the key on.
    for (int k = 0; k < keys; ++k) {
        const auto after = std::find_if(chunks.begin(), chunks.end(),
                                        [&](const SinkRecorder::Chunk& c) { return c.ns >= keyNs[k]; });
        if (after == chunks.end()) {
            ++result.missed;
            continue;
        }
        const size_t from = after == chunks.begin() ? 0 : (after - 1)->end;
        const qint64 limit = keyNs[k] + 250000000LL; // the next key comes after 250 ms at the earliest
        bool found = false;
        for (auto c = after; c != chunks.end() && c->ns < limit && !found; ++c) {
            const size_t begin = c == chunks.begin() ? from : std::max(from, (c - 1)->end);
            for (size_t i = begin; i < c->end; ++i) {
                if (std::abs(int(samples[i])) >= 300) {
                    result.toSink.push_back((c->ns - keyNs[k]) / 1e6);
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            ++result.missed;
        if (const qint64 mixed = mixerNs[k].load(); mixed > 0)
            result.toMixer.push_back((mixed - keyNs[k]) / 1e6);
    }
    return result;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

} // namespace

int RunSoundBench(int argc, char** argv)
{
    const int seconds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 60;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    std::vector<Request> requests = ParseRequests(argc > 4 ? argv[4] : "512:0,441:35,441:100");
    if (requests.empty()) {
        std::printf("usage: tapelounet_bench --sound [seconds [rounds [frames:ms,...]]]\n");
        return 2;
    }
    const int cores = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));

    Application app(argc, argv);
    const QString resources = QStringLiteral(TAPELOUNET_APP_DIR "/Resources/");
    QTemporaryDir scratch;
    const QString tone = WriteSteadyTone(QDir(scratch.path()));
    {
        SinkRecorder probe;
        if (!probe.Start() || !WaitFor([&] { return probe.Count() > 0; }, 5000)) {
            std::printf("sound bench: nothing recorded from the default sink's monitor: is a PulseAudio server "
                        "reachable (PULSE_SERVER), and parec installed (pulseaudio-utils)?\n");
            return 2;
        }
    }
    SoundEngine::Instance().WarmUpNow();
    if (SoundEngine::Instance().Output() != QLatin1String("pulseaudio")) {
        std::printf("sound bench: the sound engine found no output (%s)\n",
                    qPrintable(SoundEngine::Instance().Output()));
        return 2;
    }
    std::printf("Sound bench: output %s, %d s of music a run, %d round(s), %d spinning processes for the busy runs\n",
                qPrintable(SoundEngine::Instance().Output()), seconds, rounds, cores);
    std::fflush(stdout);

    struct Totals {
        int holes[2] = {0, 0};
        double missingMs[2] = {0, 0};
        double heardMs[2] = {0, 0};
        std::vector<double> toSink[2], toMixer[2];
        int missed[2] = {0, 0};
    };
    std::map<int, Totals> totals;
    std::mt19937 random(20260607);
    for (int round = 1; round <= rounds; ++round) {
        for (int busy = 0; busy < 2; ++busy) {
            std::unique_ptr<Spinners> spinners;
            if (busy)
                spinners = std::make_unique<Spinners>(cores);
            WaitTicks(60); // the load settles
            for (size_t i = 0; i < requests.size(); ++i) {
                const Request& r = requests[i];
                Totals& t = totals[int(i)];
                const Holes h = MeasureHoles(r, seconds, resources, tone);
                t.holes[busy] += h.count;
                t.missingMs[busy] += h.missingMs;
                t.heardMs[busy] += h.heardMs;
                std::printf("round %d, %-6s %-30s holes %4d in %5.1f s (%6.1f a minute, %5.2f %% missing)  load %s\n",
                            round, busy ? "busy," : "quiet,", r.Name().c_str(), h.count, h.heardMs / 1000,
                            h.heardMs > 0 ? h.count * 60000.0 / h.heardMs : -1,
                            h.heardMs > 0 ? 100.0 * h.missingMs / h.heardMs : -1, LoadAverage().c_str());
                std::fflush(stdout);
                const Clicks c = MeasureClicks(r, 60, resources, random);
                t.toSink[busy].insert(t.toSink[busy].end(), c.toSink.begin(), c.toSink.end());
                t.toMixer[busy].insert(t.toMixer[busy].end(), c.toMixer.begin(), c.toMixer.end());
                t.missed[busy] += c.missed;
                std::printf("round %d, %-6s %-30s click at the sink: median %5.1f ms, 90th %5.1f ms (%zu heard, "
                            "%d missed); at the mixer: median %5.1f ms  load %s\n",
                            round, busy ? "busy," : "quiet,", r.Name().c_str(), Median(c.toSink, -1),
                            Percentile(c.toSink, 0.9), c.toSink.size(), c.missed, Median(c.toMixer, -1),
                            LoadAverage().c_str());
                std::fflush(stdout);
            }
        }
    }

    std::printf("\n%-30s %13s %13s %11s %11s %11s %11s\n", "output asked for", "holes/min", "holes/min",
                "click ms", "click ms", "click ms", "mixer ms");
    std::printf("%-30s %13s %13s %11s %11s %11s %11s\n", "", "quiet", "busy", "quiet med", "quiet 90th", "busy med",
                "quiet med");
    for (size_t i = 0; i < requests.size(); ++i) {
        const Totals& t = totals[int(i)];
        const auto perMinute = [&](int busy) { return t.heardMs[busy] > 0 ? t.holes[busy] * 60000.0 / t.heardMs[busy] : -1; };
        std::printf("%-30s %13.1f %13.1f %11.1f %11.1f %11.1f %11.1f\n", requests[i].Name().c_str(), perMinute(0),
                    perMinute(1), Median(t.toSink[0], -1), Percentile(t.toSink[0], 0.9), Median(t.toSink[1], -1),
                    Median(t.toMixer[0], -1));
    }
    std::printf("load at the end: %s\n", LoadAverage().c_str());
    SoundEngine::Instance().Shutdown();
    return 0;
}
