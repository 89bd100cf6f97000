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

// The priority of a thread that sound waits on: the outputs' threads, the
// silent output's, a stream's writer, the one that decodes the movie's
// sound. RaiseThreadForSound asks the most the system grants (nice -20
// where it may, through rtkit on a desktop), as SDL gives its own mixing
// thread, so that a busy machine seldom leaves the sound late or with a
// hole. It returns the thread's priority before, for LowerThreadAfterSound,
// which gives it back to a thread that goes on to other work (kNoPriority:
// not known, nothing done).
constexpr int kNoPriority = -1000;
int RaiseThreadForSound();
void LowerThreadAfterSound(int before);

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
    // device go). aheadFrames: what the output holds ahead of what is heard
    // before these frames, so that the first of them is heard that long
    // from now.
    std::function<bool(qint16* out, int frames, int aheadFrames)> mix;
    // The output that took the sound has lost it (why, for the log).
    std::function<void(const QString& why)> lost;
    // Whatever the output answered, or failed to (its opening ended).
    std::function<void()> answered;
};
