#pragma once
#include "platform/SoundOutput.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The sound engine's client of the desktop's sound server (PulseAudio, or
// PipeWire's pulse server), on a thread of its own: it connects, makes one
// playback stream (mono, 16 bits, SoundEngine::kFrequency, the game's
// "game" role) and, each time the server asks for sound, has the engine mix
// it. libpulse is reached at run time (when it is missing there is no
// server to reach) and driven by a main loop of the thread's own, so that
// nothing else ever waits on the server: a server that takes the
// connection and never answers, or one that stops answering mid-game,
// holds this thread's poll and nothing more, and Stop ends the thread at
// once (or lets it go, see Stop).
//
// The server takes the sound (the `taking` hook: the engine then takes its
// pace from it) once it plays the stream; before, from the moment it has
// made the stream, it is given silence for its queue.
//
// Whether the server still plays the stream is judged by what it says of
// it, never by the gaps between its requests for sound (a sink may serve
// its streams in large batches, or take seconds to start a new one: a null
// sink renders up to 2 s at a time). Once the stream is made, the server is
// asked for the stream's timing every kTimingIntervalMs, and the stream
// counts as lost (the `lost` hook, then a new connection) when the server
// has answered nothing for stallMs (hung, or stopped with SIGSTOP); when it
// has not started the stream by the time it said it would (its sink's
// latency, the queue and stallMs), nor within startMs; or when, once
// started, the stream's time (what its sink has read of it, less what the
// sink holds still to be heard) has not moved on for stallMs while the
// server asked for no sound (a sink that stopped playing).
//
// After a server that played the stream is lost (it removed the stream,
// closed the connection, restarts or stopped answering), it is asked again
// at once, then, while it keeps failing at once (refused: its streams too),
// after a tenth of the time since it was lost (from 100 ms up to
// reopenIntervalMs), until a stream of its plays kSteadyMs: a server that
// restarts within a few seconds is asked again within half a second of its
// start. A server never found is asked every reopenIntervalMs.
// A question that the server takes and leaves unanswered for stallMs or
// more (a hung server: libpulse gives up after 30 s, or the server closes
// the connection) is its own wait: the server is asked again at once, so
// that a question is always pending at a hung server, and the sound comes
// back the moment it answers again, however long it hung.
// AskAgain drops the connection in use and asks at once.
class SoundServer {
public:
    using Hooks = SoundOutputHooks;
    struct Request {
        int blockFrames = 0;      // mixed and written at a time
        int latencyMs = 0;        // what the server is asked to keep ahead; 0: one block
        int reopenIntervalMs = 0; // between two questions while none is answered
        int stallMs = 400;         // silence of a stream that the server no longer plays
        int startMs = 3000;        // the longest a stream may wait for the server to start it
    };
    // How often the server is asked for the stream's timing.
    static constexpr int kTimingIntervalMs = 100;
    // A server whose stream has played this long is back for good: lost
    // again, it is asked again at once (a server that removes every stream
    // at once is not asked over and over).
    static constexpr int kSteadyMs = 1000;

    // True when libpulse is there to ask a server with.
    static bool Available();

    // Starts the thread, which asks the server at once.
    SoundServer(Hooks hooks, Request request);
    // Stop(0) when not stopped before.
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Drops the stream in use (if any) and asks the server again at once.
    void AskAgain();
    // Another Request::reopenIntervalMs, from the next question on.
    void SetReopenInterval(int ms);
    // True while a connection is being made and the server has not answered.
    bool IsAsking() const;
    // True once the server has answered and made the stream, until the
    // stream goes: the server plays it (the `taking` hook told so) or will
    // once its sink starts it.
    bool HasStream() const;
    // Why the last connection failed; empty when none did.
    QString LastFailure() const;
    // True when a server that played the sound was lost less than
    // kRecentlyLostMs ago and is not back for good: it is asked again
    // quickly (it restarts, say), and nothing else should take its place in
    // the meantime.
    bool RecentlyLost() const;
    static constexpr int kRecentlyLostMs = 30000;
    // How many connections to a server have been made in this process, by
    // every SoundServer: each is counted before it is made, and is made by
    // the time its thread ends.
    static qint64 ConnectionsMade();
    // For tests: the loss recorded so far (if any) becomes ms older, as if
    // that much time had passed since.
    void AgeLossForTests(qint64 ms);
    // Ends the thread: wakes it and waits waitMs at most for it to end.
    // A thread still in libpulse after that (only ever seen starting a
    // server on demand) is let go, with what it uses: it touches nothing of
    // the engine's any more, and the process can end beside it.
    void Stop(int waitMs);

    struct Thread;

private:
    std::shared_ptr<Thread> thread_;
};
