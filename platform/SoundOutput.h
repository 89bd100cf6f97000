#pragma once
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>

// The steady clock the sound engine and its outputs keep time by, in
// nanoseconds since its epoch (SoundEvent::clockNs is on it too).
inline qint64 SoundClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What an output of the sound engine (the sound server's client,
// SoundServer.h; the ALSA device, AlsaOutput.h) tells the engine, on the
// output's own thread. The engine's mixer takes its pace from the output
// that takes the sound.
struct SoundOutputHooks {
    // The output has taken the sound and will ask for it; it keeps about
    // queueFrames ahead of what is heard.
    std::function<void(int queueFrames)> taking;
    // Mixes frames into out for the output; false when the engine no longer
    // takes its pace from this output (the output then lets its stream or
    // device go).
    std::function<bool(qint16* out, int frames)> mix;
    // The output that took the sound has lost it (why, for the log).
    std::function<void(const QString& why)> lost;
    // Whatever the output answered, or failed to (its opening ended).
    std::function<void()> answered;
};
