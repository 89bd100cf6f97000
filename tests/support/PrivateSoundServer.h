#pragma once
// A PulseAudio server of the test's own, as a desktop's is to the game: a
// process that the test starts, stops (SIGSTOP: a sound daemon that hangs),
// lets go on, kills and starts again, with a null sink whose sound the test
// can record (parec on its monitor). While it lives, the game's sound engine
// is set to look for a server and no other output (SDL_AUDIODRIVER=
// pulseaudio: never the machine's sound card through ALSA) and finds this
// one (PULSE_SERVER); the environment is restored and the server ended when
// it goes. Needs the pulseaudio and pulseaudio-utils packages (the test set-up
// installs them); IsInstalled tells.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    static bool IsInstalled();

    // The server's sink, recorded as "out":
    enum class Sink {
        // A null sink that starts a new stream at once (made without
        // rewinds: PulseAudio 16's null sink, rewinding as a low-latency
        // stream starts, often never starts it).
        Quick,
        // PulseAudio's own where a machine has no sound card (Debian's
        // default.pa loads it, with the idle suspension): a null sink that
        // renders up to 2 s at a time, so that a fresh one starts a new
        // stream only at its next render, up to 2 s later, and suspended
        // when left idle.
        LikeNoCard,
    };
    // Starts the server and waits until it answers; false when it does not.
    // A server started again after Kill has the same sink.
    bool Start(Sink sink);
    bool Start() { return Start(sink_); }
    // Stops the process (SIGSTOP) and lets it go on (SIGCONT).
    void Freeze();
    void Thaw();
    // Kills the process and waits for its end: its socket is then dead.
    void Kill();
    bool IsRunning() const { return pid_ > 0; }

    // The server's own commands (pactl, pacmd):
    // the indexes of the playback streams it has, in order; the server
    // numbers each stream it makes one more than the one before.
    std::vector<int> Streams() const;
    // Removes every playback stream, as `pacmd kill-sink-input` does.
    void RemoveStreams();
    // Suspends the sink (it stops playing), or lets it play again.
    void SuspendSink(bool suspended);

    // What reaches the sink from the moment Record is called (again): parec
    // on its monitor, read on a thread of the recording's own as it comes,
    // each piece with the time it arrived.
    void Record();
    // The loudest sample recorded so far.
    int Loudest();
    // The number of samples recorded so far.
    qint64 Recorded();
    // What was recorded so far, and how it came: each piece read from
    // parec, by the number of samples recorded once it had come and when
    // that was (SoundClockNs).
    struct Piece {
        qint64 end = 0;
        qint64 arrivedNs = 0;
    };
    void TakeRecording(std::vector<qint16>* samples, std::vector<Piece>* pieces);
    // The latency the sink was configured with, as the server says it
    // (`pactl list sinks`); -1 when it says nothing. The sink renders that
    // much ahead of what is heard, and its monitor is handed each piece as
    // the sink renders it.
    qint64 SinkLatencyUs() const;

private:
    void StopRecording();

    EnvGuard driver_{"SDL_AUDIODRIVER"};
    EnvGuard server_{"PULSE_SERVER"};
    EnvGuard cookie_{"PULSE_COOKIE"};
    QTemporaryDir dir_;
    pid_t pid_ = -1;
    Sink sink_ = Sink::Quick;
    struct Recording;
    std::shared_ptr<Recording> recording_;
};

} // namespace testsupport
