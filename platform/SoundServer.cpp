#include "platform/SoundServer.h"

#include "platform/SoundEngine.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcServer, "tapelounet.sound.server")

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The part of libpulse the client uses, reached at run time: without
// libpulse there is no server to reach. Loaded once and kept.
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
    decltype(&pa_proplist_new) proplist_new = nullptr;
    decltype(&pa_proplist_sets) proplist_sets = nullptr;
    decltype(&pa_proplist_free) proplist_free = nullptr;
    decltype(&pa_stream_new_with_proplist) stream_new_with_proplist = nullptr;
    decltype(&pa_stream_connect_playback) stream_connect_playback = nullptr;
    decltype(&pa_stream_get_state) stream_get_state = nullptr;
    decltype(&pa_stream_get_buffer_attr) stream_get_buffer_attr = nullptr;
    decltype(&pa_stream_writable_size) stream_writable_size = nullptr;
    decltype(&pa_stream_write) stream_write = nullptr;
    decltype(&pa_stream_disconnect) stream_disconnect = nullptr;
    decltype(&pa_stream_unref) stream_unref = nullptr;
    decltype(&pa_strerror) strerror = nullptr;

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
        get(pa.proplist_new, "pa_proplist_new");
        get(pa.proplist_sets, "pa_proplist_sets");
        get(pa.proplist_free, "pa_proplist_free");
        get(pa.stream_new_with_proplist, "pa_stream_new_with_proplist");
        get(pa.stream_connect_playback, "pa_stream_connect_playback");
        get(pa.stream_get_state, "pa_stream_get_state");
        get(pa.stream_get_buffer_attr, "pa_stream_get_buffer_attr");
        get(pa.stream_writable_size, "pa_stream_writable_size");
        get(pa.stream_write, "pa_stream_write");
        get(pa.stream_disconnect, "pa_stream_disconnect");
        get(pa.stream_unref, "pa_stream_unref");
        get(pa.strerror, "pa_strerror");
        if (!found) {
            dlclose(handle);
            return nullptr;
        }
        return &pa; // the library stays loaded for the program's life
    }
};

} // namespace

// The thread and what it holds. Shared with the thread itself, so that a
// thread let go by Stop keeps what it uses.
struct SoundServer::Thread {
    Hooks hooks;
    Request request;
    const PulseLibrary* pa = nullptr;

    std::atomic<bool> stopping{false};
    std::atomic<bool> askAgain{false};
    std::atomic<bool> asking{false};

    std::mutex lock;
    std::condition_variable ended;
    bool done = false;           // guarded by lock
    pa_mainloop* loop = nullptr; // guarded by lock while the thread runs
    QString lastFailure;         // guarded by lock

    // The thread's own, untouched by any other.
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    bool taking = false;         // the server has taken the stream
    qint64 nextAttemptMs = 0;
    std::vector<qint16> block;

    void Run();
    void Wake()
    {
        std::lock_guard held(lock);
        if (loop)
            pa->mainloop_wakeup(loop);
    }
    // Makes a connection and, once the server has answered it, the stream.
    void Connect(pa_mainloop* mainLoop);
    // Moves the connection on: the stream once connected, sound to the
    // server once it asks for some. False when the connection failed.
    bool Serve();
    void Fail(const QString& why);
    void Disconnect();
    void SetAsking(bool now)
    {
        if (asking.exchange(now) != now && !stopping && hooks.answered)
            hooks.answered();
    }
};

bool SoundServer::Available()
{
    return PulseLibrary::Get() != nullptr;
}

SoundServer::SoundServer(Hooks hooks, Request request)
    : thread_(std::make_shared<Thread>())
{
    thread_->hooks = std::move(hooks);
    thread_->request = request;
    thread_->request.blockFrames = std::max(1, request.blockFrames);
    thread_->pa = PulseLibrary::Get();
    thread_->asking = thread_->pa != nullptr;
    std::thread([thread = thread_] { thread->Run(); }).detach();
}

SoundServer::~SoundServer()
{
    Stop(0);
}

void SoundServer::AskAgain()
{
    thread_->askAgain = true;
    thread_->Wake();
}

bool SoundServer::IsAsking() const
{
    return thread_->asking;
}

QString SoundServer::LastFailure() const
{
    std::lock_guard held(thread_->lock);
    return thread_->lastFailure;
}

void SoundServer::Stop(int waitMs)
{
    Thread& t = *thread_;
    t.stopping = true;
    t.Wake();
    // The thread is detached from the start: it ends on its own, and what it
    // uses lives as long as it does (thread_ is shared with it).
    std::unique_lock held(t.lock);
    t.ended.wait_for(held, std::chrono::milliseconds(waitMs), [&] { return t.done; });
}

void SoundServer::Thread::Run()
{
    // As SDL gave its own mixing thread: the most the system grants (nice
    // -20 where it may, through rtkit on a desktop), so that a busy machine
    // seldom leaves the server's queue dry.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    pa_mainloop* mainLoop = pa ? pa->mainloop_new() : nullptr;
    if (mainLoop) {
        {
            std::lock_guard held(lock);
            loop = mainLoop;
        }
        block.resize(size_t(request.blockFrames));
        nextAttemptMs = NowMs();
        while (!stopping) {
            if (askAgain.exchange(false)) {
                qCDebug(lcServer, "Dropping the connection to ask again");
                Disconnect();
                nextAttemptMs = NowMs();
            }
            if (!context && NowMs() >= nextAttemptMs)
                Connect(mainLoop);
            if (context && !Serve()) {
                Disconnect();
                nextAttemptMs = NowMs() + request.reopenIntervalMs;
            }
            if (stopping)
                break;
            // Woken by the server (its answers, its requests for sound), by
            // AskAgain and Stop, and at the next attempt.
            const qint64 waitMs = context ? 1000 : std::clamp<qint64>(nextAttemptMs - NowMs(), 0, 1000);
            if (pa->mainloop_prepare(mainLoop, int(waitMs * 1000)) < 0 || pa->mainloop_poll(mainLoop) < 0
                || pa->mainloop_dispatch(mainLoop) < 0)
                break;
        }
        Disconnect();
        {
            std::lock_guard held(lock);
            loop = nullptr;
        }
        pa->mainloop_free(mainLoop);
    }
    asking = false;
    std::lock_guard held(lock);
    done = true;
    ended.notify_all();
}

void SoundServer::Thread::Connect(pa_mainloop* mainLoop)
{
    context = pa->context_new(pa->mainloop_get_api(mainLoop), "Tapelounet");
    // No flags: a server that starts on demand is started, as for any
    // desktop program.
    if (!context || pa->context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        Fail(context ? QString::fromUtf8(pa->strerror(pa->context_errno(context))) : QStringLiteral("no memory"));
        Disconnect();
        nextAttemptMs = NowMs() + request.reopenIntervalMs;
        return;
    }
    qCDebug(lcServer, "Asking the sound server");
    SetAsking(true);
}

bool SoundServer::Thread::Serve()
{
    const pa_context_state_t state = pa->context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state)) {
        Fail(QString::fromUtf8(pa->strerror(pa->context_errno(context))));
        return false;
    }
    if (state == PA_CONTEXT_READY && !stream) {
        const pa_sample_spec format = {PA_SAMPLE_S16NE, SoundEngine::kFrequency, 1};
        pa_proplist* properties = pa->proplist_new();
        pa->proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
        stream = pa->stream_new_with_proplist(context, "Tapelounet", &format, nullptr, properties);
        pa->proplist_free(properties);
        const int blockBytes = request.blockFrames * 2;
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = request.latencyMs > 0 ? uint32_t(request.latencyMs * SoundEngine::kFrequency / 1000 * 2)
                                                : uint32_t(blockBytes);
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = uint32_t(-1);
        buffer.fragsize = uint32_t(-1);
        // The server sets the device's latency from what the stream asks
        // for (the queue, not the queue on top of the device's own).
        if (!stream
            || pa->stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            Fail(QString::fromUtf8(pa->strerror(pa->context_errno(context))));
            return false;
        }
    }
    if (!stream)
        return true;
    const pa_stream_state_t streamState = pa->stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(streamState)) {
        Fail(QString::fromUtf8(pa->strerror(pa->context_errno(context))));
        return false;
    }
    if (streamState != PA_STREAM_READY)
        return true;
    if (!taking) {
        taking = true;
        int queueFrames = request.blockFrames;
        if (const pa_buffer_attr* attr = pa->stream_get_buffer_attr(stream))
            queueFrames = int(attr->tlength / 2);
        if (!stopping && hooks.taking)
            hooks.taking(queueFrames);
        SetAsking(false);
    }
    // As much sound as the server asks for, a block at a time: all of it,
    // for the server starts playing only once its queue is full.
    for (size_t writable = pa->stream_writable_size(stream); writable != size_t(-1) && writable >= sizeof(qint16);) {
        const int frames = int(std::min(writable / sizeof(qint16), block.size()));
        if (stopping || !hooks.mix(block.data(), frames)) {
            // The engine took the pace back (the server had stopped asking
            // for sound): this connection goes, and the server is asked
            // again at once.
            askAgain = true;
            return true;
        }
        const size_t bytes = size_t(frames) * sizeof(qint16);
        if (pa->stream_write(stream, block.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            Fail(QString::fromUtf8(pa->strerror(pa->context_errno(context))));
            return false;
        }
        writable -= bytes;
    }
    return true;
}

void SoundServer::Thread::Fail(const QString& why)
{
    qCDebug(lcServer, "The sound server failed: %s", qPrintable(why));
    {
        std::lock_guard held(lock);
        lastFailure = why;
    }
    if (taking && !stopping && hooks.lost)
        hooks.lost(why);
    taking = false;
    SetAsking(false);
}

void SoundServer::Thread::Disconnect()
{
    // Neither waits for the server: the stream's end is a message queued to
    // it, and the connection's end closes the socket.
    if (stream) {
        pa->stream_disconnect(stream);
        pa->stream_unref(stream);
        stream = nullptr;
    }
    if (context) {
        pa->context_disconnect(context);
        pa->context_unref(context);
        context = nullptr;
    }
    taking = false;
}
