#pragma once
#include <QString>
#include <memory>

class SoundEngine;

// A cheap handle on one sound file, as the game's code knows it: Play,
// PlayLooping, Stop, IsPlaying and Volume. An idle handle holds no decoder or
// pipeline; while it plays, the SoundEngine lends it a player from its pool.
// Handles are shared (SoundRef): a volume set by one user holds for all.
class Sound {
public:
    // A handle on the file at path, or nullptr when the file does not exist
    // or cannot be read. A file that exists but does not decode gives a
    // handle whose playback ends at once (IsPlaying turns false).
    static std::shared_ptr<Sound> Open(const QString& path);

    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Plays the file once from its start (again from the start when it was
    // already playing). Does nothing while the program is quitting.
    void Play();
    // Plays the file over and over until Stop.
    void PlayLooping();
    void Stop();
    // True from Play until the end of the file, Stop or a playback error.
    bool IsPlaying() const;

    // 0 to 100; values outside are clamped. Applies at once to a playing sound.
    int Volume() const;
    void SetVolume(int volume);

    QString Path() const;

private:
    explicit Sound(const QString& path);
    friend class SoundEngine;

    QString path_;
    int volume_ = 100;
    bool playing_ = false;
    bool looping_ = false;
    int voice_ = -1; // index of the lent player in the engine, -1 when idle
};

using SoundRef = std::shared_ptr<Sound>;
