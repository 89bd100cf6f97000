#pragma once
#include "platform/Exceptions.h"

#include <QString>
#include <cstddef>
#include <memory>

class SoundEngine;
class SoundRef;

// A cheap handle on one sound file, as the game's code knows it: Play,
// PlayLooping, Stop, IsPlaying and Volume. Opening only looks at the file;
// the SoundEngine decodes it at its first play and mixes it on one of its
// voices. Handles are shared (SoundRef): a volume set by one user holds for
// all.
class Sound {
public:
    // A handle on the file at path, or nullptr when the file does not exist
    // or cannot be read. A file that exists but does not decode gives a
    // handle that never plays (IsPlaying stays false).
    static SoundRef Open(const QString& path);
    // A handle that plays nothing, for a file that cannot be played (missing,
    // empty, or not a sound): Play and PlayLooping do nothing and IsPlaying
    // stays false, so that whatever waits for it goes on at once.
    static SoundRef Silent(const QString& path);

    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Plays the file once from its start (again from the start when it was
    // already playing). A sound that is looping keeps looping. Does nothing
    // while the program is quitting.
    void Play();
    // Plays the file over and over until Stop, on the voice kept for looping
    // sounds when that voice is free.
    void PlayLooping();
    void Stop();
    // True from Play until the mixer has played the file to its end, or Stop.
    // Read from the mixer: no event loop is needed for it to turn false.
    bool IsPlaying() const;

    // 0 to 100; values outside are clamped. Applies at once to a playing sound.
    int Volume() const;
    void SetVolume(int volume);

    QString Path() const;
    // True for a handle made by Silent.
    bool IsSilent() const { return silent_; }

    // True while a wait (WaitWhilePlaying) is on this sound: the engine then
    // never takes its voice away for another sound.
    bool IsAwaited() const { return waiters_ > 0; }

private:
    explicit Sound(const QString& path, bool silent = false);
    friend class SoundEngine;
    friend void WaitWhilePlaying(const SoundRef& sound);

    QString path_;
    int volume_ = 100;
    bool looping_ = false; // last played looping
    int voice_ = -1; // the engine's voice it was last started on, -1 when idle
    int waiters_ = 0; // waits running on this sound
    bool silent_ = false;
};

// A shared handle on a Sound that may hold nothing, as the framework's sound
// variables do: calling through an empty one (sound->Play()) raises
// NilObjectException instead of crashing, so that the game's roads that beep
// or abandon a phrase on a missing sound can catch it.
class SoundRef {
public:
    SoundRef() = default;
    SoundRef(std::nullptr_t) {}
    SoundRef(std::shared_ptr<Sound> sound) : sound_(std::move(sound)) {}

    Sound* operator->() const { return &Checked(); }
    Sound& operator*() const { return Checked(); }
    explicit operator bool() const { return bool(sound_); }
    Sound* get() const { return sound_.get(); }
    const std::shared_ptr<Sound>& shared() const { return sound_; }
    void reset() { sound_.reset(); }

    friend bool operator==(const SoundRef& a, const SoundRef& b) { return a.sound_ == b.sound_; }
    friend bool operator==(const SoundRef& a, std::nullptr_t) { return !a.sound_; }

private:
    Sound& Checked() const
    {
        if (!sound_)
            throw NilObjectException(QStringLiteral("No sound"));
        return *sound_;
    }

    std::shared_ptr<Sound> sound_;
};
