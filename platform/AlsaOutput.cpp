#include "platform/AlsaOutput.h"

#include "platform/SoundEngine.h"

#include <QLoggingCategory>

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Off unless asked for, as the sound server client's (SoundServer.cpp).
Q_LOGGING_CATEGORY(lcAlsa, "tapelounet.sound.alsa", QtInfoMsg)

// The part of libasound the output uses, reached at run time. Loaded once
// and kept.
struct AlsaLibrary {
    decltype(&snd_pcm_open) pcm_open = nullptr;
    decltype(&snd_pcm_set_params) pcm_set_params = nullptr;
    decltype(&snd_pcm_get_params) pcm_get_params = nullptr;
    decltype(&snd_pcm_writei) pcm_writei = nullptr;
    decltype(&snd_pcm_wait) pcm_wait = nullptr;
    decltype(&snd_pcm_recover) pcm_recover = nullptr;
    decltype(&snd_pcm_drop) pcm_drop = nullptr;
    decltype(&snd_pcm_close) pcm_close = nullptr;
    decltype(&snd_strerror) strerror = nullptr;

    // nullptr when libasound is not there.
    static const AlsaLibrary* Get()
    {
        static const AlsaLibrary* library = Load();
        return library;
    }

private:
    // ALSA writes its own messages to the terminal (a missing card at every
    // question, say); the output says in the log what became of the device,
    // naming the device that failed from ALSA's last message on the
    // thread (LastMessage).
    static void Quiet(const char*, int, const char*, int, const char* format, ...)
    {
        if (!format)
            return;
        char text[256];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (n > 0)
            LastMessage() = QByteArray(text, std::min<int>(n, int(sizeof text) - 1));
    }

public:
    // What ALSA last said on this thread (it says it through the handler
    // above, on the thread that asked).
    static QByteArray& LastMessage()
    {
        thread_local QByteArray message;
        return message;
    }

private:

    static const AlsaLibrary* Load()
    {
        void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static AlsaLibrary alsa;
        bool found = true;
        const auto get = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            found = found && function;
        };
        get(alsa.pcm_open, "snd_pcm_open");
        get(alsa.pcm_set_params, "snd_pcm_set_params");
        get(alsa.pcm_get_params, "snd_pcm_get_params");
        get(alsa.pcm_writei, "snd_pcm_writei");
        get(alsa.pcm_wait, "snd_pcm_wait");
        get(alsa.pcm_recover, "snd_pcm_recover");
        get(alsa.pcm_drop, "snd_pcm_drop");
        get(alsa.pcm_close, "snd_pcm_close");
        get(alsa.strerror, "snd_strerror");
        decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
        get(setErrorHandler, "snd_lib_error_set_handler");
        if (!found) {
            dlclose(handle);
            return nullptr;
        }
        setErrorHandler(&Quiet);
        return &alsa; // the library stays loaded for the program's life
    }
};

// The longest a write waits on a full device before it looks whether the
// thread is to end (GiveWay, Stop).
constexpr int kWaitSliceMs = 5;

} // namespace

// The thread and what it holds. Shared with the thread itself, so that a
// thread let go by Stop keeps what it uses.
struct AlsaOutput::Thread {
    SoundOutputHooks hooks;
    Request request;
    QByteArray device;
    const AlsaLibrary* alsa = nullptr;

    std::atomic<bool> stopping{false};
    std::atomic<bool> givingWay{false};
    std::atomic<bool> opening{true};
    std::atomic<bool> ended{false};

    mutable std::mutex lock;
    std::condition_variable wake; // Stop and GiveWay, for a thread held to the clock
    bool done = false;            // guarded by lock
    QString lastFailure;          // guarded by lock

    void Run();
    // The thread is to end: Stop, or GiveWay.
    bool Ending() const { return stopping || givingWay; }
    // Writes a whole block, or what of it goes before the thread is to end;
    // false when the device failed past recovery.
    bool Write(snd_pcm_t* pcm, const qint16* samples, int frames, QString* why);
    void SetFailure(const QString& why)
    {
        std::lock_guard held(lock);
        lastFailure = why;
    }
    void OpeningEnded()
    {
        if (opening.exchange(false) && !stopping && hooks.answered)
            hooks.answered();
    }
};

bool AlsaOutput::Available()
{
    return AlsaLibrary::Get() != nullptr;
}

AlsaOutput::AlsaOutput(SoundOutputHooks hooks, Request request, QByteArray device)
    : thread_(std::make_shared<Thread>())
{
    thread_->hooks = std::move(hooks);
    thread_->request = request;
    thread_->request.blockFrames = std::max(1, request.blockFrames);
    thread_->device = std::move(device);
    thread_->alsa = AlsaLibrary::Get();
    std::thread([thread = thread_] { thread->Run(); }).detach();
}

AlsaOutput::~AlsaOutput()
{
    Stop(0);
}

bool AlsaOutput::IsOpening() const
{
    return thread_->opening;
}

bool AlsaOutput::HasEnded() const
{
    return thread_->ended;
}

QString AlsaOutput::LastFailure() const
{
    std::lock_guard held(thread_->lock);
    return thread_->lastFailure;
}

void AlsaOutput::GiveWay()
{
    Thread& t = *thread_;
    t.givingWay = true;
    // Under the lock: a thread about to sleep in the pace guard sees the
    // flag or is woken.
    std::lock_guard held(t.lock);
    t.wake.notify_all();
}

void AlsaOutput::Stop(int waitMs)
{
    Thread& t = *thread_;
    t.stopping = true;
    std::unique_lock held(t.lock);
    t.wake.notify_all();
    // Detached from the start: what it uses lives as long as it does.
    t.wake.wait_for(held, std::chrono::milliseconds(waitMs), [&] { return t.done; });
}

void AlsaOutput::Thread::Run()
{
    // A busy machine seldom leaves the device's buffer dry.
    RaiseThreadForSound();
    snd_pcm_t* pcm = nullptr;
    AlsaLibrary::LastMessage().clear();
    // Non-blocking: a device that another program holds is busy at once,
    // rather than waited for, and a full one is waited on in Write.
    int error =
        alsa ? alsa->pcm_open(&pcm, device.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) : -ENOENT;
    if (error >= 0) {
        // ALSA converts to what the device takes, and sets its buffer from
        // the latency asked for.
        error = alsa->pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                     SoundEngine::kFrequency, 1, unsigned(std::max(1, request.latencyMs)) * 1000);
    }
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    if (error >= 0)
        error = alsa->pcm_get_params(pcm, &bufferFrames, &periodFrames);
    if (error < 0) {
        // The system's message alone does not say which device: ALSA's own
        // names it (the default device is often a plug-in over another).
        QString why = alsa ? QString::fromUtf8(alsa->strerror(error)) : QStringLiteral("no libasound");
        const QByteArray said = AlsaLibrary::LastMessage().trimmed();
        if (!said.isEmpty())
            why += QStringLiteral(" (%1)").arg(QString::fromUtf8(said));
        qCDebug(lcAlsa, "ALSA's device %s does not open: %s", device.constData(), qPrintable(why));
        SetFailure(why);
        if (pcm)
            alsa->pcm_close(pcm);
        pcm = nullptr;
    }
    if (pcm) {
        const qint64 queueFrames = qint64(bufferFrames);
        if (!Ending() && hooks.taking)
            hooks.taking(int(queueFrames));
        OpeningEnded();
        std::vector<qint16> block(size_t(request.blockFrames));
        // Where the device's pace was last seen: frames written by then, and
        // when. A write that waits is the device's pace; one that never does
        // (a device that takes sound faster than it plays it) leaves the
        // clock to hold the thread back.
        qint64 written = 0;
        qint64 paceFrames = 0;
        qint64 paceNs = SoundClockNs();
        // The device is given a block each time it has room for one: it
        // then holds its whole queue less the block.
        const int aheadFrames = int(std::max<qint64>(0, queueFrames - request.blockFrames));
        while (!Ending() && hooks.mix(block.data(), request.blockFrames, aheadFrames)) {
            const qint64 before = SoundClockNs();
            QString why;
            if (!Write(pcm, block.data(), request.blockFrames, &why)) {
                qCDebug(lcAlsa, "ALSA's device failed: %s", qPrintable(why));
                SetFailure(why);
                if (!stopping && hooks.lost)
                    hooks.lost(why);
                break;
            }
            written += request.blockFrames;
            const qint64 after = SoundClockNs();
            if (after - before > 1000000) {
                paceFrames = written - queueFrames;
                paceNs = after;
            }
            const qint64 aheadFrames =
                written - paceFrames - (after - paceNs) * SoundEngine::kFrequency / 1000000000 - queueFrames;
            if (aheadFrames > request.blockFrames) {
                std::unique_lock held(lock);
                wake.wait_for(held, std::chrono::nanoseconds(aheadFrames * 1000000000 / SoundEngine::kFrequency),
                              [&] { return Ending(); });
            }
        }
        // What the device holds is dropped: another output has the sound
        // (heard twice otherwise), or the game ends.
        qCDebug(lcAlsa, "ALSA's device closes%s", givingWay ? ": another output takes the sound" : "");
        alsa->pcm_drop(pcm);
        alsa->pcm_close(pcm);
    }
    OpeningEnded();
    ended = true;
    std::lock_guard held(lock);
    done = true;
    wake.notify_all();
}

bool AlsaOutput::Thread::Write(snd_pcm_t* pcm, const qint16* samples, int frames, QString* why)
{
    while (frames > 0 && !Ending()) {
        snd_pcm_sframes_t n = alsa->pcm_writei(pcm, samples, snd_pcm_uframes_t(frames));
        if (n == -EAGAIN) {
            // Full: it has room again once it has played some.
            n = alsa->pcm_wait(pcm, kWaitSliceMs);
            if (n >= 0)
                continue;
        }
        if (n < 0) {
            // An underrun (the thread was late) or a suspend: started again.
            const int recovered = alsa->pcm_recover(pcm, int(n), 1);
            if (recovered < 0) {
                *why = QString::fromUtf8(alsa->strerror(recovered));
                return false;
            }
            continue;
        }
        samples += n;
        frames -= int(n);
    }
    return true;
}
