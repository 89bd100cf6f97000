#pragma once
#include "platform/SoundOutput.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The sound engine's output where no sound server answers (a desktop
// installed without PulseAudio or PipeWire, a bare window manager): ALSA's
// default device, opened and written on a thread of its own, which mixes
// each block as the device takes it. libasound is reached at run time.
// Nothing else waits on the device: opening it (which may connect to a
// server through one of ALSA's plug-ins) and writing to it happen on that
// thread alone, and Stop lets the thread go when it does not end at once.
//
// The thread ends by itself when the device fails to open, when it fails
// past what ALSA recovers from (the `lost` hook, once it had taken the
// sound), when the engine no longer takes its pace from it (its `mix` hook
// says false) and when told to give way: HasEnded then tells. A device that
// takes sound faster than it plays it (ALSA's null device, a file) is held
// to the clock, so that every sound keeps its time. The device is opened
// and written without blocking: a full device is waited on a slice at a
// time, so that GiveWay and Stop reach a thread that waits on it.
class AlsaOutput {
public:
    struct Request {
        int blockFrames = 0; // mixed and written at a time
        int latencyMs = 0;   // what the device is asked to keep ahead of what is heard
    };

    // True when libasound is there.
    static bool Available();

    // Starts the thread, which opens the device at once.
    AlsaOutput(SoundOutputHooks hooks, Request request, QByteArray device = "default");
    // Stop(0).
    ~AlsaOutput();
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    // True while the device is being opened.
    bool IsOpening() const;
    // True once the thread has ended (see above).
    bool HasEnded() const;
    // Another output takes the sound: the thread wakes, drops what the
    // device holds still to be played, closes it and ends, rather than let
    // it play out over the other output. Never waits: any thread may call
    // it, under any lock that the output's hooks do not take while the
    // output holds its own (the engine calls it under the mixer's).
    void GiveWay();
    // Why the device failed to open or failed since; empty when it did not.
    QString LastFailure() const;
    // Ends the thread: wakes it and waits waitMs at most for it to end; a
    // thread still in libasound then (a device that hangs) is let go, with
    // what it uses.
    void Stop(int waitMs);

    struct Thread;

private:
    std::shared_ptr<Thread> thread_;
};
