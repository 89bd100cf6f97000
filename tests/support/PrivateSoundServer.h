#pragma once
// A PulseAudio server of the test's own, as a desktop's is to the game: a
// process that the test starts, stops (SIGSTOP: a sound daemon that hangs),
// lets go on, kills and starts again, with a null sink whose sound the test
// can record (parec on its monitor). While it lives, the game's sound engine
// is set to look for a server (SDL_AUDIODRIVER unset) and finds this one
// (PULSE_SERVER); the environment is restored and the server ended when it
// goes. Needs the pulseaudio and pulseaudio-utils packages (the test set-up
// installs them); IsInstalled tells.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

namespace testsupport {

class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    static bool IsInstalled();

    // Starts the server and waits until it answers; false when it does not.
    bool Start();
    // Stops the process (SIGSTOP) and lets it go on (SIGCONT).
    void Freeze();
    void Thaw();
    // Kills the process and waits for its end: its socket is then dead.
    void Kill();
    bool IsRunning() const { return pid_ > 0; }

    // What reaches the sink from the moment Record is called: parec on its
    // monitor, read as the event loop runs.
    void Record();
    // The loudest sample recorded so far (the event loop must have run).
    int Loudest();
    // The number of samples recorded so far.
    qint64 Recorded();

private:
    void ReadRecording();

    EnvGuard driver_{"SDL_AUDIODRIVER"};
    EnvGuard server_{"PULSE_SERVER"};
    EnvGuard cookie_{"PULSE_COOKIE"};
    QTemporaryDir dir_;
    pid_t pid_ = -1;
    std::unique_ptr<QProcess> recorder_;
    int loudest_ = 0;
    qint64 recorded_ = 0;
    QByteArray pending_; // an odd byte between two reads
};

} // namespace testsupport
