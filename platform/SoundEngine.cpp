#include "platform/SoundEngine.h"

#include "platform/Quit.h"
#include "platform/Sound.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QTimer>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcSound, "tapelounet.sound")

// SDL channels the engine can use: the effect voices and the voices lent
// while every effect voice holds an awaited sound (each lent voice is one
// nested wait, so a handful at most).
constexpr int kMaxChannels = 32;

int ChannelOf(int voice)
{
    return voice - 1;
}

int MixerVolume(int volume)
{
    // 0-100 onto the mixer's 0-128, so that 100 is the file's own level.
    return int(std::lround(std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100.0));
}

qint64 ClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 NowMs()
{
    return ClockNs() / 1000000;
}

// What the sound server is asked to keep ahead of what is heard. SDL asks
// PulseAudio for one mixer buffer; libpulse takes another figure from
// PULSE_LATENCY_MSEC for the streams it connects, so the variable is set
// while the output opens and emptied again after (libpulse ignores an empty
// value), so that no other stream of the program (the movie's) takes it. A
// value the user set is left alone. The variable is overwritten, never added
// or removed: PrepareMediaEnvironment makes it before any thread starts, and
// glibc then swaps one pointer, which the other threads reading the
// environment meanwhile can bear. (SDL's other outputs ignore it.)
class ServerLatencyRequest {
public:
    explicit ServerLatencyRequest(int ms)
    {
        static const bool userSet = !qEnvironmentVariableIsEmpty(kVariable);
        if (ms <= 0 || userSet)
            return;
        qputenv(kVariable, QByteArray::number(ms));
        set_ = true;
    }
    ~ServerLatencyRequest()
    {
        if (set_)
            qputenv(kVariable, QByteArray(""));
    }
    ServerLatencyRequest(const ServerLatencyRequest&) = delete;
    ServerLatencyRequest& operator=(const ServerLatencyRequest&) = delete;

private:
    static constexpr const char* kVariable = "PULSE_LATENCY_MSEC";
    bool set_ = false;
};

// SDL's id of the output the mixer opened, the one open output that runs
// (SDL_mixer starts it at once); 0 when none is found.
SDL_AudioDeviceID OpenDeviceId()
{
    for (SDL_AudioDeviceID id = 1; id <= 64; ++id) {
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED)
            return id;
    }
    return 0;
}

// While the outputs are tried, ALSA's library writes every failure of a
// machine without a sound card to the terminal (eight lines of its
// configuration's internals); the engine says what it uses in one line of its
// own instead. ALSA is reached the way SDL reaches it, at run time.
class QuietAlsa {
public:
    QuietAlsa()
    {
        library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!library_)
            library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library_)
            setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (setHandler_)
            setHandler_(&Silent);
    }
    ~QuietAlsa()
    {
        if (setHandler_)
            setHandler_(nullptr); // ALSA's own again
        if (library_)
            dlclose(library_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Silent(const char*, int, const char*, int, const char*, ...) {}

    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

// The part of libpulse the server probe uses, reached at run time as SDL
// reaches it: without libpulse SDL has no PulseAudio output either, and there
// is no server to ask. Loaded once and kept.
struct PulseLibrary {
    decltype(&pa_mainloop_new) mainloop_new = nullptr;
    decltype(&pa_mainloop_free) mainloop_free = nullptr;
    decltype(&pa_mainloop_get_api) mainloop_get_api = nullptr;
    decltype(&pa_mainloop_prepare) mainloop_prepare = nullptr;
    decltype(&pa_mainloop_poll) mainloop_poll = nullptr;
    decltype(&pa_mainloop_dispatch) mainloop_dispatch = nullptr;
    decltype(&pa_mainloop_wakeup) mainloop_wakeup = nullptr;
    decltype(&pa_context_new) context_new = nullptr;
    decltype(&pa_context_connect) context_connect = nullptr;
    decltype(&pa_context_get_state) context_get_state = nullptr;
    decltype(&pa_context_errno) context_errno = nullptr;
    decltype(&pa_context_disconnect) context_disconnect = nullptr;
    decltype(&pa_context_unref) context_unref = nullptr;
    decltype(&pa_stream_new) stream_new = nullptr;
    decltype(&pa_stream_connect_playback) stream_connect_playback = nullptr;
    decltype(&pa_stream_get_state) stream_get_state = nullptr;
    decltype(&pa_stream_disconnect) stream_disconnect = nullptr;
    decltype(&pa_stream_unref) stream_unref = nullptr;

    // nullptr when libpulse is not there.
    static const PulseLibrary* Get()
    {
        static const PulseLibrary* library = Load();
        return library;
    }

private:
    static const PulseLibrary* Load()
    {
        void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static PulseLibrary pa;
        bool found = true;
        const auto get = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            found = found && function;
        };
        get(pa.mainloop_new, "pa_mainloop_new");
        get(pa.mainloop_free, "pa_mainloop_free");
        get(pa.mainloop_get_api, "pa_mainloop_get_api");
        get(pa.mainloop_prepare, "pa_mainloop_prepare");
        get(pa.mainloop_poll, "pa_mainloop_poll");
        get(pa.mainloop_dispatch, "pa_mainloop_dispatch");
        get(pa.mainloop_wakeup, "pa_mainloop_wakeup");
        get(pa.context_new, "pa_context_new");
        get(pa.context_connect, "pa_context_connect");
        get(pa.context_get_state, "pa_context_get_state");
        get(pa.context_errno, "pa_context_errno");
        get(pa.context_disconnect, "pa_context_disconnect");
        get(pa.context_unref, "pa_context_unref");
        get(pa.stream_new, "pa_stream_new");
        get(pa.stream_connect_playback, "pa_stream_connect_playback");
        get(pa.stream_get_state, "pa_stream_get_state");
        get(pa.stream_disconnect, "pa_stream_disconnect");
        get(pa.stream_unref, "pa_stream_unref");
        if (!found) {
            dlclose(handle);
            return nullptr;
        }
        return &pa; // the library stays loaded for the program's life
    }
};

// Whether SDL, set as it is, may look for its output at a PulseAudio server
// (PipeWire's included): when the environment names no output, PulseAudio
// is the first SDL tries, and ALSA's default device leads there too.
bool SdlMayUsePulse()
{
    const QByteArray asked = QByteArray(SDL_GetHint(SDL_HINT_AUDIODRIVER)).trimmed().toLower();
    if (asked.isEmpty())
        return true;
    for (const QByteArray& name : asked.split(',')) {
        const QByteArray driver = name.trimmed();
        if (driver == "pulseaudio" || driver == "pulse" || driver == "alsa")
            return true;
    }
    return false;
}

} // namespace

// Asks the sound server, on a thread of its own, whether it answers: whether
// it takes a connection and a playback stream, as SDL's output will ask.
// libpulse waits for each answer without a limit of its own short of 30 s,
// and SDL waits with it on the thread that opens the output; here that
// thread is the probe's, and the main thread only reads the verdict.
//
// Why not open SDL's output itself on another thread: SDL's audio subsystem
// and SDL_mixer are global, with one output at a time, so the dummy output
// the game plays on meanwhile could not stay open beside an output being
// opened, and every Play, IsPlaying and decode would have to wait for that
// thread. Nor a deadline on SDL's open: nothing in SDL or libpulse bounds it.
// So SDL opens its output on the main thread as before, only once the server
// has just answered (or is not there at all, where SDL fails at once); until
// then the game runs on SDL's dummy output, which keeps every sound's time
// and lets every wait end as it would, and the switch is made at a moment
// no effect plays (WatchOutput, as after a lost output). A server that
// answers the probe and hangs in the moment before SDL's open would still
// hold the main thread; that moment is a few milliseconds. The probe is its
// own client of the server: nothing of SDL runs on its thread, so SDL is
// never used from two threads.
//
// The probe gives up after kServerProbeMs; Stop ends it at once (its poll is
// woken), so that quitting never waits for a server and no thread is left in
// libpulse when the process ends. libpulse reads the environment as it
// connects (PULSE_SERVER, PULSE_LATENCY_MSEC...): the program only ever
// overwrites variables that exist, never adds one, while threads run (see
// ServerLatencyRequest).
class SoundEngine::ServerProbe {
public:
    enum class Verdict {
        None,    // not asked
        Pending, // asked, no answer yet
        Answers, // the server took a connection and a stream
        Absent,  // no server, or one that refused at once: SDL fails as fast
        Silent,  // the server did not answer within kServerProbeMs
    };

    ~ServerProbe() { Stop(); }

    void Start(ServerProbeFunction forTests)
    {
        Stop();
        cancelled_ = false;
        verdict_ = Verdict::Pending;
        thread_ = std::thread([this, forTests = std::move(forTests)] {
            const Verdict verdict = forTests ? (forTests(cancelled_) ? Verdict::Answers : Verdict::Silent)
                                             : AskServer();
            std::lock_guard held(lock_);
            verdict_ = verdict;
            answered_.notify_all();
        });
    }

    // The verdict, waiting waitMs at most while it is pending.
    Verdict Wait(int waitMs)
    {
        std::unique_lock held(lock_);
        answered_.wait_for(held, std::chrono::milliseconds(waitMs), [this] { return verdict_ != Verdict::Pending; });
        return verdict_;
    }

    // Forgets the verdict, ending a question still pending.
    void Stop()
    {
        cancelled_ = true;
        {
            std::lock_guard held(lock_);
            if (loop_)
                PulseLibrary::Get()->mainloop_wakeup(loop_);
        }
        if (thread_.joinable())
            thread_.join();
        verdict_ = Verdict::None;
    }

private:
    Verdict AskServer()
    {
        const PulseLibrary* pa = PulseLibrary::Get();
        if (!pa)
            return Verdict::Absent;
        pa_mainloop* loop = pa->mainloop_new();
        if (!loop)
            return Verdict::Absent;
        {
            std::lock_guard held(lock_);
            loop_ = loop;
        }
        pa_context* context = pa->context_new(pa->mainloop_get_api(loop), "Tapelounet");
        pa_stream* stream = nullptr;
        Verdict verdict = Verdict::Absent;
        const qint64 deadline = NowMs() + kServerProbeMs;
        // The same flags as SDL: a server that starts on demand is started.
        if (context && pa->context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
            while (!cancelled_) {
                const pa_context_state_t state = pa->context_get_state(context);
                if (!PA_CONTEXT_IS_GOOD(state)) {
                    verdict = pa->context_errno(context) == PA_ERR_TIMEOUT ? Verdict::Silent : Verdict::Absent;
                    break;
                }
                if (state == PA_CONTEXT_READY && !stream) {
                    const pa_sample_spec format = {PA_SAMPLE_S16NE, kFrequency, 1};
                    stream = pa->stream_new(context, "Tapelounet", &format, nullptr);
                    if (!stream || pa->stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
                        break;
                }
                if (stream) {
                    const pa_stream_state_t streamState = pa->stream_get_state(stream);
                    if (streamState == PA_STREAM_READY) {
                        verdict = Verdict::Answers;
                        break;
                    }
                    if (!PA_STREAM_IS_GOOD(streamState)) {
                        verdict = pa->context_errno(context) == PA_ERR_TIMEOUT ? Verdict::Silent : Verdict::Absent;
                        break;
                    }
                }
                const qint64 left = deadline - NowMs();
                if (left <= 0) {
                    verdict = Verdict::Silent;
                    break;
                }
                if (pa->mainloop_prepare(loop, int(std::min<qint64>(left, 1000)) * 1000) < 0 || pa->mainloop_poll(loop) < 0
                    || pa->mainloop_dispatch(loop) < 0)
                    break;
            }
        }
        if (stream) {
            pa->stream_disconnect(stream);
            pa->stream_unref(stream);
        }
        if (context) {
            pa->context_disconnect(context);
            pa->context_unref(context);
        }
        {
            std::lock_guard held(lock_);
            loop_ = nullptr;
        }
        pa->mainloop_free(loop);
        return verdict;
    }

    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    std::condition_variable answered_;
    Verdict verdict_ = Verdict::None; // guarded by lock_ while the thread runs
    pa_mainloop* loop_ = nullptr; // while the question is pending; guarded by lock_
};

// One voice as the main thread knows it.
struct SoundEngine::Voice {
    Sound* owner = nullptr; // the sound started on this voice last (it may have ended since)
    qint64 startedAt = 0;   // use counter when it started
    qint64 lastUsed = 0;    // use counter when it was last taken or freed
};

// What the mixer's thread reads: what plays on each channel, the position of
// the output, the observer. Guarded by `lock`. The main thread never calls
// the mixer while it holds `lock` (the mixer's callbacks take `lock` while
// the mixer holds its own), so the two can never wait on each other.
struct SoundEngine::Mixer {
    struct Playing {
        QString path;
        int voice = -1;
        bool looping = false;
        qint64 lengthFrames = 0; // of a decoded sound; 0 for the streamed music
        bool active = false;     // asked to play, not over yet: the voice is busy
        bool pending = false;    // asked to play, first samples not mixed yet
        bool started = false;    // Started told
        bool stopping = false;   // the main thread is ending it
        qint64 startFrame = 0;
    };

    std::mutex lock;
    std::array<Playing, kMaxChannels> channels;
    Playing music;
    std::shared_ptr<SoundEngine::Observer> observer;
    std::atomic<qint64> mixedFrames{0};

    bool open = false;
    QString output;
    int frequency = kFrequency;
    int bytesPerFrame = 2;
    std::atomic<int> allocated{0}; // SDL channels allocated
    struct Decoded {
        Mix_Chunk* chunk = nullptr; // nullptr: the file does not decode
        qint64 lastUse = 0;
    };
    QHash<QString, Decoded> decoded;
    qint64 decodedBytes = 0;
    qint64 decodedBudget = kDecodedBudgetBytes;
    qint64 uses = 0;
    Mix_Music* stream = nullptr;
    QString streamPath;

    double Ms(qint64 frames) const { return frames * 1000.0 / frequency; }

    // Called with `lock` held; tells the observer without it.
    void Tell(std::unique_lock<std::mutex>& held, SoundEvent event)
    {
        const auto told = observer;
        held.unlock();
        if (told && *told) {
            event.clockNs = ClockNs();
            (*told)(event);
        }
        held.lock();
    }

    SoundEvent Event(SoundEvent::Kind kind, const Playing& playing, qint64 frame, bool cut = false) const
    {
        SoundEvent event;
        event.kind = kind;
        event.path = playing.path;
        event.voice = playing.voice;
        event.looping = playing.looping;
        event.cut = cut;
        event.mixerMs = Ms(frame);
        return event;
    }

    // In the mixer's thread, while it mixes: the sound on this channel or
    // the music has just had its first samples mixed into the buffer that
    // starts at bufferStart.
    void StartIfPending(std::unique_lock<std::mutex>& held, Playing& playing, qint64 bufferStart)
    {
        if (!playing.pending || playing.stopping)
            return;
        playing.pending = false;
        playing.started = true;
        playing.startFrame = bufferStart;
        Tell(held, Event(SoundEvent::Kind::Started, playing, bufferStart));
    }

    // A channel is over: its sound ran to its end in the buffer being mixed,
    // or the main thread stopped it (then `stopping` is set).
    void Finished(int channel)
    {
        if (channel < 0 || channel >= kMaxChannels)
            return;
        std::unique_lock held(lock);
        Playing& playing = channels[channel];
        const qint64 now = mixedFrames.load();
        if (playing.stopping) {
            if (playing.started)
                Tell(held, Event(SoundEvent::Kind::Ended, playing, now, true));
        } else {
            StartIfPending(held, playing, now);
            if (playing.started)
                Tell(held, Event(SoundEvent::Kind::Ended, playing, playing.startFrame + playing.lengthFrames));
        }
        playing.active = playing.pending = playing.started = false;
    }

    void MusicFinished()
    {
        std::unique_lock held(lock);
        const qint64 now = mixedFrames.load();
        if (!music.stopping) {
            StartIfPending(held, music, now);
            if (music.started)
                Tell(held, Event(SoundEvent::Kind::Ended, music, now));
        }
        music.active = music.pending = music.started = false;
    }

    // After each buffer is mixed: the sounds asked to play that are now in
    // it have started; the output moves on by the buffer's length.
    void Mixed(int bytes)
    {
        const qint64 bufferStart = mixedFrames.load();
        {
            std::unique_lock held(lock);
            for (int channel = 0; channel < allocated.load() && channel < kMaxChannels; ++channel) {
                if (channels[channel].pending && Mix_Playing(channel))
                    StartIfPending(held, channels[channel], bufferStart);
            }
            if (music.pending && Mix_PlayingMusic())
                StartIfPending(held, music, bufferStart);
        }
        mixedFrames.store(bufferStart + bytes / bytesPerFrame);
    }
};

namespace {
// The engine's mixer, for the mixer's callbacks (which take no argument).
std::atomic<SoundEngine::Mixer*> g_mixer{nullptr};
} // namespace

SoundEngine& SoundEngine::Instance()
{
    // Never destroyed: Shutdown closes the output while the application
    // object still exists.
    static SoundEngine* engine = new SoundEngine;
    return *engine;
}

SoundEngine::SoundEngine()
    : mixer_(std::make_unique<Mixer>())
    , voices_(1 + kEffectVoices)
{
    OnQuitting([this] { StopAll(); });
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { Shutdown(); });
}

SoundEngine::~SoundEngine() = default;

bool SoundEngine::Open(int waitMs)
{
    return mixer_->open || OpenOutput(ServerAnswers(waitMs));
}

bool SoundEngine::AsksServer() const
{
    return probeForTests_ || SdlMayUsePulse();
}

SoundEngine::ServerProbe& SoundEngine::Probe()
{
    if (!probe_)
        probe_ = std::make_unique<ServerProbe>();
    return *probe_;
}

void SoundEngine::StartAskingServer()
{
    if (Probe().Wait(0) == ServerProbe::Verdict::None)
        Probe().Start(probeForTests_);
}

bool SoundEngine::ServerAnswers(int waitMs)
{
    if (!AsksServer())
        return true;
    StartAskingServer();
    const ServerProbe::Verdict verdict = Probe().Wait(waitMs);
    if (verdict == ServerProbe::Verdict::Pending)
        return false; // asked on: WatchOutput takes up the answer
    probe_->Stop();
    return verdict != ServerProbe::Verdict::Silent;
}

bool SoundEngine::IsAskingServer() const
{
    return probe_ && probe_->Wait(0) == ServerProbe::Verdict::Pending;
}

void SoundEngine::SetServerProbeForTests(ServerProbeFunction probe)
{
    if (probe_)
        probe_->Stop();
    probeForTests_ = std::move(probe);
}

bool SoundEngine::OpenOutput(bool findOutput)
{
    Mixer& m = *mixer_;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "Tapelounet");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
    const OutputRequest request = request_;
    const auto tryOpen = [&]() -> bool {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        const ServerLatencyRequest latency(request.serverLatencyMs);
        if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, 1, request.bufferFrames, nullptr,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE)
            != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };

    QuietAlsa quiet;
    bool opened = findOutput && tryOpen();
    QString fallbackReason;
    if (!opened) {
        // No sound server or device, or a server that does not answer: the
        // dummy output takes every sound's real time, so the game runs as
        // with sound, silently.
        fallbackReason = findOutput ? QString::fromUtf8(SDL_GetError())
                                    : QStringLiteral("the sound server does not answer");
        // (Above the environment's choice, which is what failed.)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = tryOpen();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!opened) {
        static bool told = false;
        if (!told)
            qCWarning(lcSound, "No sound output could be opened: %s", SDL_GetError());
        told = true;
        return false;
    }

    int frequency = kFrequency;
    Uint16 format = AUDIO_S16SYS;
    int channels = 1;
    Mix_QuerySpec(&frequency, &format, &channels);
    m.frequency = frequency;
    m.bytesPerFrame = std::max(1, channels * int(SDL_AUDIO_BITSIZE(format) / 8));
    m.output = QString::fromUtf8(SDL_GetCurrentAudioDriver());
    m.mixedFrames = 0;
    Mix_Init(MIX_INIT_MP3);
    m.allocated = Mix_AllocateChannels(kEffectVoices);
    voices_.resize(1 + kEffectVoices);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    m.open = true;
    deviceId_ = OpenDeviceId();
    missing_ = !fallbackReason.isEmpty();
    lastAttemptMs_ = NowMs();

    g_mixer = &m;
    Mix_ChannelFinished([](int channel) {
        if (Mixer* mixer = g_mixer.load())
            mixer->Finished(channel);
    });
    Mix_HookMusicFinished([] {
        if (Mixer* mixer = g_mixer.load())
            mixer->MusicFinished();
    });
    Mix_SetPostMix(
        [](void*, Uint8*, int bytes) {
            if (Mixer* mixer = g_mixer.load())
                mixer->Mixed(bytes);
        },
        nullptr);

    static bool logged = false;
    if (!logged) {
        logged = true;
        if (fallbackReason.isEmpty())
            qCInfo(lcSound, "Sound output: %s, %d Hz, %d channel(s)", qPrintable(m.output), frequency, channels);
        else
            qCInfo(lcSound,
                   "Sound output: none available (%s); sounds play silently through the %s output, "
                   "and an output is looked for again every %d s",
                   qPrintable(fallbackReason), qPrintable(m.output), reopenIntervalMs_ / 1000);
    }

    // An output chosen by the environment as the dummy one cannot go away;
    // any other is watched.
    const bool watched = missing_ || m.output != QLatin1String("dummy");
    if (watched && !watch_ && QCoreApplication::instance()) {
        watch_ = new QTimer(QCoreApplication::instance());
        QObject::connect(watch_, &QTimer::timeout, watch_, [this] { WatchOutput(); });
    }
    if (watch_) {
        watch_->setInterval(std::min(1000, reopenIntervalMs_));
        if (watched)
            watch_->start();
        else
            watch_->stop();
    }
    return true;
}

void SoundEngine::WatchOutput()
{
    Mixer& m = *mixer_;
    if (!m.open || IsQuitting())
        return;
    if (!missing_ && deviceId_ != 0 && SDL_GetAudioDeviceStatus(deviceId_) == SDL_AUDIO_STOPPED) {
        // SDL goes on mixing at the output's pace, into nothing: the sounds
        // playing keep their time.
        missing_ = true;
        lastAttemptMs_ = NowMs();
        qCWarning(lcSound,
                  "Sound output lost (%s gone); sounds play silently until it is back, "
                  "looked for every %d s",
                  qPrintable(m.output), reopenIntervalMs_ / 1000);
    }
    if (!missing_)
        return;
    if (AsksServer()) {
        // The server is asked every kReopenIntervalMs, off the main thread;
        // SDL looks for the output once it has answered (or is not there,
        // where SDL fails at once and may find another output).
        switch (Probe().Wait(0)) {
        case ServerProbe::Verdict::None:
            if (NowMs() - lastAttemptMs_ >= reopenIntervalMs_)
                StartAskingServer();
            return;
        case ServerProbe::Verdict::Pending:
            return;
        case ServerProbe::Verdict::Silent:
            Probe().Stop();
            lastAttemptMs_ = NowMs();
            return;
        case ServerProbe::Verdict::Answers:
        case ServerProbe::Verdict::Absent:
            break; // kept until no effect plays
        }
    } else if (NowMs() - lastAttemptMs_ < reopenIntervalMs_) {
        return;
    }
    // Not while an effect plays: closing the output would cut it short.
    for (int v = 1; v < int(voices_.size()); ++v) {
        if (IsBusy(v))
            return;
    }
    if (probe_)
        probe_->Stop();
    Reopen();
}

void SoundEngine::Reopen()
{
    Mixer& m = *mixer_;
    Sound* music = IsBusy(kMusicVoice) ? voices_[kMusicVoice].owner : nullptr;
    const bool musicLoops = music && music->looping_;
    const double position = music && m.stream ? Mix_GetMusicPosition(m.stream) : -1;
    const int frequency = m.frequency;
    const int bytesPerFrame = m.bytesPerFrame;
    CloseOutput(true);
    if (!OpenOutput(true))
        return; // nothing opens, not even the dummy output: the next sound tries again
    lastAttemptMs_ = NowMs();
    if (m.frequency != frequency || m.bytesPerFrame != bytesPerFrame) {
        // The decoded sounds are in the old output's format.
        for (const Mixer::Decoded& d : std::as_const(m.decoded)) {
            if (d.chunk)
                Mix_FreeChunk(d.chunk);
        }
        m.decoded.clear();
        m.decodedBytes = 0;
    }
    if (!missing_)
        qCInfo(lcSound, "Sound output opened: %s, %d Hz", qPrintable(m.output), m.frequency);
    if (music) {
        Play(*music, musicLoops);
        if (position > 0 && IsPlaying(*music))
            Mix_SetMusicPosition(position);
    }
}

void SoundEngine::WarmUp(const QString& path)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [this, path] { WarmUpNow(path); });
}

void SoundEngine::WarmUpNow(const QString& path)
{
    if (!mixer_->open && AsksServer()) {
        // The server is given its time in a wait of the game's own: the
        // window goes on painting and answering meanwhile. Past it the game
        // starts on the silent output.
        StartAskingServer();
        const qint64 deadline = NowMs() + kServerAnswerMs;
        while (Probe().Wait(0) == ServerProbe::Verdict::Pending && NowMs() < deadline && !IsQuitting())
            WaitTicks(1);
    }
    if (IsQuitting() || !Open(0))
        return;
    if (!path.isEmpty())
        Decode(path);
}

void SoundEngine::Shutdown()
{
    if (probe_)
        probe_->Stop(); // a server that does not answer is not waited for
    CloseOutput(false);
    mixer_->decodedBudget = kDecodedBudgetBytes;
    missing_ = false;
}

void SoundEngine::CloseOutput(bool keepDecoded)
{
    Mixer& m = *mixer_;
    if (watch_)
        watch_->stop();
    if (!m.open)
        return;
    StopAll();
    // No callback reaches the mixer's state from here on.
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    g_mixer = nullptr;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (!keepDecoded) {
        for (const Mixer::Decoded& d : std::as_const(m.decoded)) {
            if (d.chunk)
                Mix_FreeChunk(d.chunk);
        }
        m.decoded.clear();
        m.decodedBytes = 0;
    }
    if (m.stream)
        Mix_FreeMusic(m.stream);
    m.stream = nullptr;
    m.streamPath.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.open = false;
    m.output.clear();
    m.allocated = 0;
    deviceId_ = 0;
    {
        std::lock_guard held(m.lock);
        for (auto& playing : m.channels)
            playing = Mixer::Playing();
        m.music = Mixer::Playing();
    }
    for (auto& voice : voices_) {
        if (voice.owner)
            voice.owner->voice_ = -1;
        voice = Voice();
    }
    voices_.resize(1 + kEffectVoices);
}

void SoundEngine::StopAll()
{
    for (int v = 0; v < int(voices_.size()); ++v) {
        if (Sound* owner = voices_[v].owner)
            Stop(*owner);
    }
}

QString SoundEngine::Output() const
{
    return mixer_->output;
}

bool SoundEngine::IsOpen() const
{
    return mixer_->open;
}

bool SoundEngine::IsOutputMissing() const
{
    return mixer_->open && missing_;
}

bool SoundEngine::IsServerOutputMissing() const
{
    return IsOutputMissing() && AsksServer();
}

void SoundEngine::SetOutputRequest(const OutputRequest& request)
{
    request_.bufferFrames = std::clamp(request.bufferFrames, 64, 16384);
    request_.serverLatencyMs = std::max(0, request.serverLatencyMs);
}

SoundEngine::OutputRequest SoundEngine::CurrentOutputRequest() const
{
    return request_;
}

void SoundEngine::SetReopenIntervalForTests(int ms)
{
    reopenIntervalMs_ = std::max(1, ms);
    if (watch_)
        watch_->setInterval(std::min(1000, reopenIntervalMs_));
}

int SoundEngine::DecodedCount() const
{
    return int(std::count_if(mixer_->decoded.cbegin(), mixer_->decoded.cend(),
                             [](const Mixer::Decoded& d) { return d.chunk != nullptr; }));
}

Mix_Chunk* SoundEngine::Decode(const QString& path)
{
    Mixer& m = *mixer_;
    auto found = m.decoded.find(path);
    if (found == m.decoded.end()) {
        Mixer::Decoded d;
        d.chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
        if (d.chunk)
            m.decodedBytes += d.chunk->alen;
        found = m.decoded.insert(path, d);
    }
    found->lastUse = ++m.uses;
    Mix_Chunk* chunk = found->chunk;
    TrimDecoded();
    return chunk;
}

void SoundEngine::TrimDecoded()
{
    // The sounds played longest ago go first; a sound that plays, or the one
    // just asked for, stays.
    Mixer& m = *mixer_;
    while (m.decodedBytes > m.decodedBudget) {
        QString oldest;
        qint64 oldestUse = 0;
        {
            std::lock_guard held(m.lock);
            for (auto it = m.decoded.cbegin(); it != m.decoded.cend(); ++it) {
                if (!it->chunk || it->lastUse == m.uses || (!oldest.isEmpty() && it->lastUse >= oldestUse))
                    continue;
                const bool playing = std::any_of(m.channels.cbegin(), m.channels.cend(), [&](const Mixer::Playing& p) {
                    return p.active && p.path == it.key();
                });
                if (!playing) {
                    oldest = it.key();
                    oldestUse = it->lastUse;
                }
            }
        }
        if (oldest.isEmpty())
            return;
        const Mixer::Decoded d = m.decoded.take(oldest);
        m.decodedBytes -= d.chunk->alen;
        Mix_FreeChunk(d.chunk);
    }
}

void SoundEngine::SetDecodedBudget(qint64 bytes)
{
    mixer_->decodedBudget = bytes;
    TrimDecoded();
}

bool SoundEngine::IsDecoded(const QString& path) const
{
    return mixer_->decoded.value(path).chunk != nullptr;
}

int SoundEngine::VoiceOf(const Sound& sound) const
{
    return IsPlaying(sound) ? sound.voice_ : -1;
}

int SoundEngine::EffectVoiceCount() const
{
    return int(voices_.size()) - 1;
}

int SoundEngine::MixerVolumeOf(int voice) const
{
    if (!mixer_->open || voice < 0 || voice >= int(voices_.size()))
        return -1;
    return voice == kMusicVoice ? Mix_VolumeMusic(-1) : Mix_Volume(ChannelOf(voice), -1);
}

double SoundEngine::DecodedLengthMs(const QString& path)
{
    if (!Open())
        return -1;
    Mix_Chunk* chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
    if (!chunk)
        return -1;
    const double ms = mixer_->Ms(chunk->alen / mixer_->bytesPerFrame);
    Mix_FreeChunk(chunk);
    return ms;
}

std::function<void(const QString&)>& SoundEngine::UndecodableFileHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void SoundEngine::SetObserver(Observer observer)
{
    auto shared = observer ? std::make_shared<Observer>(std::move(observer)) : nullptr;
    std::lock_guard held(mixer_->lock);
    mixer_->observer = std::move(shared);
}

bool SoundEngine::IsBusy(int v) const
{
    // Busy until the mixer has told the end: a voice is never handed on
    // while the end of its last sound is still being told.
    if (!voices_[v].owner || !mixer_->open)
        return false;
    std::lock_guard held(mixer_->lock);
    return v == kMusicVoice ? mixer_->music.active : mixer_->channels[ChannelOf(v)].active;
}

bool SoundEngine::IsPlaying(const Sound& sound) const
{
    const int v = sound.voice_;
    return v >= 0 && v < int(voices_.size()) && voices_[v].owner == &sound && IsBusy(v);
}

void SoundEngine::Silence(int v)
{
    Mixer& m = *mixer_;
    Voice& voice = voices_[v];
    if (voice.owner) {
        voice.owner->voice_ = -1;
        voice.owner = nullptr;
    }
    voice.lastUsed = ++useCounter_;
    if (!m.open)
        return;
    if (v == kMusicVoice) {
        // The music's end is told here: the mixer may or may not call its
        // finished hook for a halt, which then only clears the state.
        std::unique_lock held(m.lock);
        m.music.stopping = true;
        const bool heard = m.music.active && m.music.started;
        const Mixer::Playing ended = m.music;
        held.unlock();
        Mix_HaltMusic();
        held.lock();
        if (heard)
            m.Tell(held, m.Event(SoundEvent::Kind::Ended, ended, m.mixedFrames.load(), true));
        m.music = Mixer::Playing();
        return;
    }
    const int channel = ChannelOf(v);
    {
        std::lock_guard held(m.lock);
        m.channels[channel].stopping = true;
    }
    // Tells the observer (cut) through the finished callback when it still plays.
    Mix_HaltChannel(channel);
}

void SoundEngine::Play(Sound& sound, bool looping)
{
    if (IsQuitting() || !Open())
        return;
    Mixer& m = *mixer_;

    const bool playing = IsPlaying(sound);
    if (!looping && sound.looping_ && playing)
        return; // a looping sound asked to play keeps looping
    GiveBackExtraVoices();

    int v = -1;
    if (playing && !(looping && sound.voice_ != kMusicVoice && !IsBusy(kMusicVoice)))
        v = sound.voice_; // again from the start, on its own voice
    if (sound.voice_ >= 0 && sound.voice_ < int(voices_.size()) && voices_[sound.voice_].owner == &sound)
        Silence(sound.voice_);
    sound.voice_ = -1;
    if (v < 0)
        v = ChooseVoice(looping);
    if (v < 0)
        v = LendExtraVoice();
    if (voices_[v].owner)
        Silence(v); // taken from the sound that has played longest

    SoundEvent played;
    played.kind = SoundEvent::Kind::Played;
    played.path = sound.path_;
    played.voice = v;
    played.looping = looping;
    played.mixerMs = m.Ms(m.mixedFrames.load());
    {
        std::unique_lock held(m.lock);
        m.Tell(held, played);
    }

    Mixer::Playing what;
    what.path = sound.path_;
    what.voice = v;
    what.looping = looping;
    what.pending = true;
    const QByteArray file = QFile::encodeName(sound.path_);
    bool started = false;
    bool decodes = true;
    if (v == kMusicVoice) {
        // Streamed from its file: the music is long, and only one plays.
        if (m.streamPath != sound.path_) {
            Mix_HaltMusic();
            if (m.stream)
                Mix_FreeMusic(m.stream);
            // Its kind told by its content, not by its name.
            SDL_RWops* source = SDL_RWFromFile(file.constData(), "rb");
            m.stream = source ? Mix_LoadMUS_RW(source, 1) : nullptr;
            m.streamPath = sound.path_;
        }
        decodes = m.stream != nullptr;
        if (m.stream) {
            what.active = true;
            {
                std::lock_guard held(m.lock);
                m.music = what;
            }
            Mix_VolumeMusic(MixerVolume(sound.volume_));
            started = Mix_PlayMusic(m.stream, looping ? -1 : 0) == 0;
            if (!started) {
                std::lock_guard held(m.lock);
                m.music = Mixer::Playing();
            }
        }
    } else {
        Mix_Chunk* chunk = Decode(sound.path_);
        decodes = chunk != nullptr;
        if (chunk) {
            const int channel = ChannelOf(v);
            what.lengthFrames = chunk->alen / m.bytesPerFrame;
            what.active = true;
            {
                std::lock_guard held(m.lock);
                m.channels[channel] = what;
            }
            Mix_Volume(channel, MixerVolume(sound.volume_));
            started = Mix_PlayChannel(channel, chunk, looping ? -1 : 0) == channel;
            if (!started) {
                std::lock_guard held(m.lock);
                m.channels[channel] = Mixer::Playing();
            }
        }
    }
    if (!started) {
        // A file that does not decode ends at once.
        static QHash<QString, bool> told;
        if (!told.contains(sound.path_)) {
            told.insert(sound.path_, true);
            qCWarning(lcSound, "Cannot play %s: %s", qPrintable(sound.path_), SDL_GetError());
            if (!decodes && UndecodableFileHook())
                UndecodableFileHook()(sound.path_);
        }
        GiveBackExtraVoices();
        return;
    }
    Voice& voice = voices_[v];
    voice.owner = &sound;
    voice.startedAt = voice.lastUsed = ++useCounter_;
    sound.voice_ = v;
    sound.looping_ = looping;
}

void SoundEngine::Stop(Sound& sound)
{
    const int v = sound.voice_;
    sound.voice_ = -1;
    if (v < 0 || v >= int(voices_.size()) || voices_[v].owner != &sound)
        return;
    Silence(v);
    GiveBackExtraVoices();
}

void SoundEngine::ApplyVolume(Sound& sound)
{
    if (!IsPlaying(sound))
        return;
    if (sound.voice_ == kMusicVoice)
        Mix_VolumeMusic(MixerVolume(sound.volume_));
    else
        Mix_Volume(ChannelOf(sound.voice_), MixerVolume(sound.volume_));
}

int SoundEngine::ChooseVoice(bool looping) const
{
    if (looping && !IsBusy(kMusicVoice))
        return kMusicVoice;

    int best = -1;
    for (int v = 1; v <= kEffectVoices; ++v) {
        if (!IsBusy(v) && (best < 0 || voices_[v].lastUsed < voices_[best].lastUsed))
            best = v;
    }
    if (best >= 0)
        return best;

    // Every voice is busy: take the one playing for longest, sparing looping
    // sounds while a one-shot sound can give way, and never a sound that a
    // wait is on.
    for (int v = 1; v < int(voices_.size()); ++v) {
        const Sound* owner = voices_[v].owner;
        if (!IsBusy(v) || owner->IsAwaited())
            continue;
        if (best < 0) {
            best = v;
            continue;
        }
        const bool loops = owner->looping_;
        const bool bestLoops = voices_[best].owner->looping_;
        if (loops != bestLoops) {
            if (bestLoops)
                best = v;
        } else if (voices_[v].startedAt < voices_[best].startedAt) {
            best = v;
        }
    }
    return best; // -1: a further voice must be lent
}

int SoundEngine::LendExtraVoice()
{
    for (int v = 1 + kEffectVoices; v < int(voices_.size()); ++v) {
        if (!IsBusy(v))
            return v;
    }
    if (int(voices_.size()) - 1 >= kMaxChannels) {
        // Never seen: as many nested waits as channels. The oldest gives way.
        int oldest = 1;
        for (int v = 2; v < int(voices_.size()); ++v) {
            if (voices_[v].startedAt < voices_[oldest].startedAt)
                oldest = v;
        }
        return oldest;
    }
    voices_.emplace_back();
    mixer_->allocated = Mix_AllocateChannels(int(voices_.size()) - 1);
    return int(voices_.size()) - 1;
}

void SoundEngine::GiveBackExtraVoices()
{
    // Lent voices go from the top down once nothing plays on them.
    int count = int(voices_.size());
    while (count > 1 + kEffectVoices && !IsBusy(count - 1)) {
        if (Sound* owner = voices_[count - 1].owner)
            owner->voice_ = -1;
        --count;
    }
    if (count == int(voices_.size()))
        return;
    voices_.resize(count);
    if (mixer_->open)
        mixer_->allocated = Mix_AllocateChannels(count - 1);
}
