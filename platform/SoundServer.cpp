#include "platform/SoundServer.h"

#include "platform/SoundEngine.h"

#include <QByteArray>
#include <QLoggingCategory>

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

// What the client does, step by step, for a developer: off unless asked
// for (QT_LOGGING_RULES="tapelounet.sound*=true"); the engine says in the
// log what became of the sound.
Q_LOGGING_CATEGORY(lcServer, "tapelounet.sound.server", QtInfoMsg)

qint64 NowMs()
{
    return SoundClockNs() / 1000000;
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
    decltype(&pa_mainloop_iterate) mainloop_iterate = nullptr;
    decltype(&pa_context_new) context_new = nullptr;
    decltype(&pa_context_connect) context_connect = nullptr;
    decltype(&pa_context_set_state_callback) context_set_state_callback = nullptr;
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
    decltype(&pa_stream_update_timing_info) stream_update_timing_info = nullptr;
    decltype(&pa_stream_get_timing_info) stream_get_timing_info = nullptr;
    decltype(&pa_stream_set_started_callback) stream_set_started_callback = nullptr;
    decltype(&pa_operation_unref) operation_unref = nullptr;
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
        get(pa.mainloop_iterate, "pa_mainloop_iterate");
        get(pa.context_new, "pa_context_new");
        get(pa.context_connect, "pa_context_connect");
        get(pa.context_set_state_callback, "pa_context_set_state_callback");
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
        get(pa.stream_update_timing_info, "pa_stream_update_timing_info");
        get(pa.stream_get_timing_info, "pa_stream_get_timing_info");
        get(pa.stream_set_started_callback, "pa_stream_set_started_callback");
        get(pa.operation_unref, "pa_operation_unref");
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
    std::atomic<bool> hasStream{false};
    std::atomic<int> reopenIntervalMs{0};
    // When a server that played the sound was lost; 0 while none ever was.
    std::atomic<qint64> lostAtMs{0};

    std::mutex lock;
    std::condition_variable ended;
    bool done = false;           // guarded by lock
    pa_mainloop* loop = nullptr; // guarded by lock while the thread runs
    QString lastFailure;         // guarded by lock

    // The thread's own, untouched by any other.
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    bool taking = false; // the server plays the stream: the engine takes its pace from it
    int queueFrames = 0; // what the server keeps ahead of what is heard
    qint64 queueMs = 0;
    qint64 nextAttemptMs = 0;
    qint64 attemptMs = 0;          // the connection in use was asked for then
    bool connectionTaken = false;  // the server took it (its socket connected)
    std::vector<qint16> block;

    // What the server has said of the stream in use (times are NowMs()).
    struct Watch {
        qint64 madeMs = 0;          // the server made the stream
        qint64 takenMs = 0;         // it started playing it
        qint64 heardMs = 0;         // it last answered or asked for sound
        qint64 timingAskedMs = 0;   // the timing question not yet answered; 0: none
        qint64 timingDueMs = 0;     // when to ask the next one
        qint64 startByMs = 0;       // it should have started the stream by then
        bool started = false;       // it said so (its start, or its timing)
        qint64 heardUs = 0;         // the stream's time: where what is heard now stands in it
        qint64 heardMovedMs = 0;    // when that last moved on
        qint64 askedForSoundMs = 0; // it last asked for sound
    } watch;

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
    bool Serve(pa_mainloop* mainLoop);
    // Makes the stream on the connection.
    bool MakeStream();
    // Writes what the server asks for: silence until it plays the stream,
    // then the mixer's sound. False when the engine no longer takes its
    // pace from this server.
    bool WriteAskedFor(qint64 now, QString* failure);
    // The connection in use failed: the `lost` hook where the server had
    // the sound.
    void Fail(const QString& why);
    // Then: lets the connection go, and the next question is due.
    void EndAttempt();
    void Disconnect();
    // When the stream is next looked at, while the server has it: the next
    // timing question, or with one unanswered, the end of the silence
    // allowed (an answer wakes the thread before).
    qint64 NextCheckMs() const;
    // Asks the server for the stream's timing when one is due.
    void AskTiming(qint64 now);
    // Why the server no longer plays the stream; empty while it does.
    QString Stalled(qint64 now) const;
    // When the next question is due once this connection has failed.
    qint64 NextAttemptAfterFailure(qint64 now);
    // Whether the connection failing now waited stallMs or more for an
    // answer that never came: the server took it and made no stream, or
    // left a question about the stream unanswered that long. (A connection
    // that no server took, refused or while libpulse starts one on demand,
    // is no such question, however long it took.)
    bool LeftUnanswered(qint64 now) const;
    static void OnContextState(pa_context* c, void* userdata);
    static void OnTiming(pa_stream* s, int success, void* userdata);
    static void OnStarted(pa_stream* s, void* userdata);
    void SetAsking(bool now)
    {
        if (asking.exchange(now) != now && !stopping && hooks.answered)
            hooks.answered();
    }
};

namespace {
std::atomic<qint64> connectionsMade{0};
} // namespace

qint64 SoundServer::ConnectionsMade()
{
    return connectionsMade;
}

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
    thread_->reopenIntervalMs = request.reopenIntervalMs;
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

void SoundServer::SetReopenInterval(int ms)
{
    thread_->reopenIntervalMs = ms;
}

bool SoundServer::IsAsking() const
{
    return thread_->asking;
}

bool SoundServer::HasStream() const
{
    return thread_->hasStream;
}

QString SoundServer::LastFailure() const
{
    std::lock_guard held(thread_->lock);
    return thread_->lastFailure;
}

bool SoundServer::RecentlyLost() const
{
    const qint64 lost = thread_->lostAtMs;
    return lost != 0 && NowMs() - lost < kRecentlyLostMs;
}

void SoundServer::AgeLossForTests(qint64 ms)
{
    // 0 stands for no loss: an aged loss never becomes it.
    qint64 lost = thread_->lostAtMs;
    while (lost != 0 && !thread_->lostAtMs.compare_exchange_weak(lost, lost - ms != 0 ? lost - ms : -1)) {
    }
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
    // A busy machine seldom leaves the server's queue dry.
    RaiseThreadForSound();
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
            if (context && !Serve(mainLoop))
                EndAttempt();
            if (stopping)
                break;
            // Woken by the server (its answers, its requests for sound), by
            // AskAgain and Stop, at the next attempt, and while the server
            // has the stream, when it is next to be looked at.
            qint64 waitMs = context ? 1000 : std::clamp<qint64>(nextAttemptMs - NowMs(), 0, 1000);
            if (hasStream)
                waitMs = std::clamp<qint64>(NextCheckMs() - NowMs(), 0, waitMs);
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
    attemptMs = NowMs();
    connectionTaken = false;
    context = pa->context_new(pa->mainloop_get_api(mainLoop), "Tapelounet");
    if (context)
        pa->context_set_state_callback(context, &Thread::OnContextState, this);
    // No flags: a server that starts on demand is started, as for any
    // desktop program.
    if (context)
        ++connectionsMade;
    if (!context || pa->context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        Fail(context ? QString::fromUtf8(pa->strerror(pa->context_errno(context))) : QStringLiteral("no memory"));
        EndAttempt();
        return;
    }
    qCDebug(lcServer, "Asking the sound server");
    SetAsking(true);
}

bool SoundServer::Thread::MakeStream()
{
    const pa_sample_spec format = {PA_SAMPLE_S16NE, SoundEngine::kFrequency, 1};
    pa_proplist* properties = pa->proplist_new();
    pa->proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
    stream = pa->stream_new_with_proplist(context, "Tapelounet", &format, nullptr, properties);
    pa->proplist_free(properties);
    if (!stream)
        return false;
    pa->stream_set_started_callback(stream, &Thread::OnStarted, this);
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(request.latencyMs > 0 ? request.latencyMs * SoundEngine::kFrequency / 1000
                                                    : request.blockFrames)
        * sizeof(qint16);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    // The server sets the device's latency from what the stream asks for
    // (the queue, not the queue on top of the device's own).
    return pa->stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0;
}

bool SoundServer::Thread::Serve(pa_mainloop* mainLoop)
{
    const pa_context_state_t state = pa->context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state)) {
        Fail(QString::fromUtf8(pa->strerror(pa->context_errno(context))));
        return false;
    }
    if (state == PA_CONTEXT_READY && !stream && !MakeStream()) {
        Fail(QString::fromUtf8(pa->strerror(pa->context_errno(context))));
        return false;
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
    qint64 now = NowMs();
    if (!hasStream) {
        // The server has answered and made the stream: it asks for its
        // queue, and starts playing once it has it and its sink is ready
        // (a null sink may take 2 s). Until then the clock keeps the pace,
        // and the queue is silence.
        queueFrames = request.blockFrames;
        if (const pa_buffer_attr* attr = pa->stream_get_buffer_attr(stream))
            queueFrames = int(attr->tlength / sizeof(qint16));
        queueMs = qint64(queueFrames) * 1000 / SoundEngine::kFrequency;
        watch = Watch();
        watch.madeMs = watch.heardMs = watch.timingDueMs = now;
        watch.startByMs = now + request.startMs;
        hasStream = true;
        SetAsking(false);
    }
    if (watch.started && !taking) {
        taking = true;
        watch.takenMs = now;
        qCDebug(lcServer, "The server started the stream %lld ms after it made it", now - watch.madeMs);
        if (!stopping && hooks.taking)
            hooks.taking(queueFrames);
    }
    if (taking && lostAtMs != 0 && now - watch.takenMs >= kSteadyMs)
        lostAtMs = 0; // back for good
    QString failure;
    if (!WriteAskedFor(now, &failure)) {
        if (!failure.isEmpty()) {
            Fail(failure);
            return false;
        }
        // The engine no longer takes its pace from this server: this
        // connection goes, and the server is asked again at once.
        askAgain = true;
        return true;
    }
    now = NowMs();
    if (!Stalled(now).isEmpty()) {
        // What the server sent while this thread waited for a processor (a
        // busy machine) is read before the server is judged: the stream is
        // stalled only if nothing of it was waiting.
        for (int round = 0; round < 64 && pa->mainloop_iterate(mainLoop, 0, nullptr) > 0; ++round) {
        }
        if (!stream || pa->stream_get_state(stream) != PA_STREAM_READY || watch.started != taking)
            return true; // looked at again at once
        const size_t asked = pa->stream_writable_size(stream);
        if (asked != size_t(-1) && asked >= sizeof(qint16))
            return true; // the server asks for sound: written at once
        now = NowMs();
        const QString stalled = Stalled(now);
        if (!stalled.isEmpty()) {
            qCDebug(lcServer, "The stream is stalled: %s", qPrintable(stalled));
            Fail(stalled);
            return false;
        }
    }
    AskTiming(now);
    return true;
}

bool SoundServer::Thread::WriteAskedFor(qint64 now, QString* failure)
{
    // As much sound as the server asks for, a block at a time: all of it,
    // for the server starts playing only once its queue is full.
    size_t writable = pa->stream_writable_size(stream);
    if (writable == size_t(-1) || writable < sizeof(qint16))
        return true;
    watch.heardMs = watch.askedForSoundMs = now;
    while (writable >= sizeof(qint16)) {
        const int frames = int(std::min(writable / sizeof(qint16), block.size()));
        // What the server holds of the stream before this block: its
        // queue, less what it asks for (a server that asks for much at
        // once, or a thread that answers late, has less ahead).
        const int aheadFrames = std::max(0, queueFrames - int(writable / sizeof(qint16)));
        if (!taking)
            std::fill_n(block.begin(), frames, qint16(0));
        else if (stopping || !hooks.mix(block.data(), frames, aheadFrames))
            return false;
        const size_t bytes = size_t(frames) * sizeof(qint16);
        if (pa->stream_write(stream, block.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            *failure = QString::fromUtf8(pa->strerror(pa->context_errno(context)));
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
}

void SoundServer::Thread::EndAttempt()
{
    const qint64 now = NowMs();
    nextAttemptMs = NextAttemptAfterFailure(now);
    // Asked again at once, the server is asked from now on, before the
    // stream goes: nothing takes it for gone in between.
    SetAsking(nextAttemptMs <= now);
    Disconnect();
}

qint64 SoundServer::Thread::NextAttemptAfterFailure(qint64 now)
{
    // A server lost while it played the stream is asked again at once: it
    // removed the stream, closed the connection or restarts, and answers
    // again in a moment. So is a server that left the question unanswered
    // for stallMs or more (hung, or stopped): that question was the wait,
    // and a new one is pending as it goes on. While it keeps failing at
    // once (refused; its streams removed as it makes them): after a tenth
    // of the time since it was lost, until a stream of its plays kSteadyMs.
    // A server never found: as often as asked.
    const qint64 lost = lostAtMs;
    const bool unanswered = LeftUnanswered(now);
    if (taking && lost == 0) {
        lostAtMs = now;
        return now;
    }
    if (unanswered) {
        qCDebug(lcServer, "The server left the question unanswered for %lld ms: asked again at once",
                now - attemptMs);
        return now;
    }
    const qint64 interval = reopenIntervalMs;
    if (lost == 0)
        return now + interval;
    return now + std::clamp<qint64>((now - lost) / 10, 100, std::max<qint64>(100, interval));
}

void SoundServer::Thread::OnContextState(pa_context* c, void* userdata)
{
    auto* t = static_cast<Thread*>(userdata);
    const pa_context_state_t state = t->pa->context_get_state(c);
    if (c == t->context
        && (state == PA_CONTEXT_AUTHORIZING || state == PA_CONTEXT_SETTING_NAME || state == PA_CONTEXT_READY))
        t->connectionTaken = true;
}

bool SoundServer::Thread::LeftUnanswered(qint64 now) const
{
    if (!hasStream)
        return connectionTaken && now - attemptMs >= request.stallMs;
    return watch.timingAskedMs != 0 && now - watch.heardMs >= request.stallMs + queueMs;
}

qint64 SoundServer::Thread::NextCheckMs() const
{
    if (watch.timingAskedMs == 0)
        return watch.timingDueMs;
    qint64 next = watch.heardMs + request.stallMs + queueMs;
    if (!watch.started)
        next = std::min(next, watch.startByMs + request.stallMs);
    return next + 1;
}

void SoundServer::Thread::AskTiming(qint64 now)
{
    if (watch.timingAskedMs != 0 || now < watch.timingDueMs)
        return;
    if (pa_operation* asked = pa->stream_update_timing_info(stream, &Thread::OnTiming, this)) {
        pa->operation_unref(asked); // answered to OnTiming, or never once the stream goes
        watch.timingAskedMs = now;
    }
    watch.timingDueMs = now + kTimingIntervalMs;
}

void SoundServer::Thread::OnStarted(pa_stream* s, void* userdata)
{
    auto* t = static_cast<Thread*>(userdata);
    if (s == t->stream)
        t->watch.started = true;
}

void SoundServer::Thread::OnTiming(pa_stream* s, int success, void* userdata)
{
    // On the thread's own main loop, for the stream in use: a stream that
    // goes takes its questions with it.
    auto* t = static_cast<Thread*>(userdata);
    if (s != t->stream)
        return;
    const qint64 now = NowMs();
    Watch& w = t->watch;
    w.timingAskedMs = 0;
    w.heardMs = now;
    const pa_timing_info* timing = success ? t->pa->stream_get_timing_info(s) : nullptr;
    if (!timing)
        return;
    if (timing->playing || timing->read_index > 0)
        w.started = true;
    // What the sink has read of the stream, less what it holds still to be
    // heard: this moves on with the time while the sink plays, however
    // large the batches it reads the stream in.
    const qint64 heardUs = qint64(timing->read_index) * 1000000 / (SoundEngine::kFrequency * qint64(sizeof(qint16)))
        - qint64(timing->sink_usec);
    if (heardUs != w.heardUs || w.heardMovedMs == 0) {
        w.heardUs = heardUs;
        w.heardMovedMs = now;
    }
    if (!w.started) {
        // The sink plays the stream once what it holds itself has been
        // heard: the server says when, and is held to it.
        w.startByMs = std::min(w.startByMs, now + qint64(timing->sink_usec / 1000) + t->queueMs);
    }
}

QString SoundServer::Thread::Stalled(qint64 now) const
{
    const qint64 stall = request.stallMs + queueMs;
    if (watch.timingAskedMs != 0 && now - watch.heardMs >= stall)
        return QStringLiteral("the sound server stopped answering");
    if (!watch.started && now >= watch.startByMs + request.stallMs)
        return QStringLiteral("the sound server did not start the game's sound");
    if (watch.started && now - watch.heardMovedMs >= stall && now - watch.askedForSoundMs >= stall)
        return QStringLiteral("the sound server stopped playing the game's sound");
    return QString();
}

void SoundServer::Thread::Disconnect()
{
    // Neither waits for the server: the stream's end is a message queued to
    // it, and the connection's end closes the socket.
    if (stream) {
        pa->stream_set_started_callback(stream, nullptr, nullptr);
        pa->stream_disconnect(stream);
        pa->stream_unref(stream);
        stream = nullptr;
    }
    if (context) {
        pa->context_set_state_callback(context, nullptr, nullptr);
        pa->context_disconnect(context);
        pa->context_unref(context);
        context = nullptr;
    }
    taking = false;
    hasStream = false;
}
