#pragma once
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
// A connection that fails (no server there, one that refused, one that
// went away or timed out) is tried again every reopenIntervalMs; AskAgain
// drops the connection in use and asks at once (the engine calls it when
// the server has stopped asking for sound).
class SoundServer {
public:
    struct Hooks {
        // The server has taken the stream and will ask for sound; it keeps
        // about queueFrames ahead of what is heard. On the server's thread.
        std::function<void(int queueFrames)> taking;
        // Mixes frames into out for the server; false when the engine no
        // longer takes its pace from this server (the stream is then dropped
        // and the server asked again). On the server's thread.
        std::function<bool(qint16* out, int frames)> mix;
        // The stream or the connection in use failed (why, for the log). On
        // the server's thread.
        std::function<void(const QString& why)> lost;
        // Whatever the server answered, or failed to (IsAsking changed). On
        // the server's thread.
        std::function<void()> answered;
    };
    struct Request {
        int blockFrames = 0;      // mixed and written at a time
        int latencyMs = 0;        // what the server is asked to keep ahead; 0: one block
        int reopenIntervalMs = 0; // between two questions while none is answered
    };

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
    // True while a connection is being made and the server has not answered.
    bool IsAsking() const;
    // Why the last connection failed; empty when none did.
    QString LastFailure() const;
    // Ends the thread: wakes it and waits waitMs at most for it to end.
    // A thread still in libpulse after that (only ever seen starting a
    // server on demand) is let go, with what it uses: it touches nothing of
    // the engine's any more, and the process can end beside it.
    void Stop(int waitMs);

    struct Thread;

private:
    std::shared_ptr<Thread> thread_;
};
