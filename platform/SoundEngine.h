#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class QAudioOutput;
class QMediaPlayer;
class Sound;

// Plays Sound handles through a small pool of Qt media players ("voices"), so
// that hundreds of loaded sounds cost no more than a handful of players.
//
// Voice 0 is kept for looping sounds (the background music); voices 1 to
// kEffectVoices play the rest. Players are created on demand and kept: an idle
// voice keeps the last file it played loaded, so that playing that file again
// only restarts a ready pipeline instead of building one. Voice 1 is the warm
// voice: once WarmUp names a file (the typing click), other files take it only
// when no other voice is free, so that file always starts at once.
//
// A sound to play gets, in this order:
//  1. the voice it already holds (Play on a playing sound restarts it; a
//     looping sound moves back to voice 0 when that is free);
//  2. for a looping sound, voice 0 when it is free; for the warm file, the
//     warm voice when it is free;
//  3. a free voice that last played the same file;
//  4. a free voice with no file loaded yet, or a new voice while there are
//     fewer than kEffectVoices;
//  5. the free voice left unused for longest (it loads the new file), then
//     the warm voice;
//  6. when every voice is busy, the voice whose sound has been playing for
//     longest, one-shot sounds before looping ones: that sound stops and its
//     IsPlaying turns false. A sound that a wait is on (Sound::IsAwaited) is
//     never taken;
//  7. when every busy sound is awaited, a further voice lent for this sound
//     alone: its player goes once the sound ends.
//
// Ways around Qt 6.4's GStreamer player, all seen on this platform:
//  - A player that reports an error is dropped (a failed pipeline stalls for
//    a second on its next use), and so is a player stopped while it is still
//    starting (stopping it then can stall too); a fresh one takes its place
//    when needed.
//  - A voice is never stop()ped: stop() seeks to 0, and some MP3 files (22
//    kHz, 32 kb/s, over a second long) then end at once when played again.
//    It is paused and rewound to 1 ms, or its file is loaded afresh while
//    GStreamer does not know the file's length (Qt's seeks misbehave then).
//  - Such files also end now and then at once, at position 0, when they start
//    right after being loaded. That false end is not reported: the file is
//    loaded again and played, up to kFalseEndRetries times.
//
// Playback news (end of file, errors) comes through Qt signals: the event loop
// must run, blocking between events (a loop of processEvents() and sleeps gets
// the players' news most of a second late), for IsPlaying to turn false.
class SoundEngine : public QObject {
public:
    static constexpr int kEffectVoices = 4;
    static constexpr int kMaxPlayers = 1 + kEffectVoices;
    static constexpr int kFalseEndRetries = 2;

    static SoundEngine& Instance();

    // Gets the warm voice's player ready so that the first sound starts as
    // quickly as the later ones: creates it and, when a path is given, loads
    // that file (which also loads its decoders), ready to be played, and keeps
    // it loaded from then on. WarmUp returns at once and does the work from
    // the event loop; WarmUpNow does it at once (about a tenth of a second:
    // call it once the window has painted, before the first sound).
    void WarmUp(const QString& path = QString());
    void WarmUpNow(const QString& path = QString());

    // Stops every sound and deletes every player. Call it before the
    // application object is destroyed; calling it again does nothing. Sounds
    // played afterwards get new players.
    void Shutdown();

    // Stops every playing sound (run when the program starts to quit).
    void StopAll();

    // For tests and benchmarks: how many players exist, the voice a sound is
    // playing on (-1 when idle), and the player behind a voice (nullptr when
    // that voice has none).
    int PlayerCount() const;
    // For tests: told of every sound that starts to play (its file, and
    // whether it loops); an empty function tells nobody.
    void SetPlayObserverForTests(std::function<void(const QString& path, bool looping)> observer);
    int VoiceOf(const Sound& sound) const;
    const QMediaPlayer* VoicePlayer(int voice) const;

private:
    friend class Sound;

    struct Voice {
        QMediaPlayer* player = nullptr;
        QAudioOutput* output = nullptr;
        Sound* owner = nullptr;    // the sound playing on this voice
        QString loaded;            // the file set as the player's source
        quint64 lending = 0;       // counts the changes of owner
        qint64 startedAt = 0;      // when the current sound started (ms)
        qint64 lastUsed = 0;       // when the voice was last taken or freed (ms)
        bool broken = false;       // reported an error: drop the player
        int falseEnds = 0;         // false ends since the sound started
        bool retrying = false;     // a false end's new start is on its way
        qint64 lastPosition = -1;  // position seen by the last check
        int stillChecks = 0;       // checks in a row that saw no progress
    };

    SoundEngine();

    void Play(Sound& sound, bool looping);
    void Stop(Sound& sound);
    void ApplyVolume(Sound& sound);

    // The voice for a sound to play; -1 when every voice is busy with an
    // awaited sound.
    int ChooseVoice(const QString& path, bool looping) const;
    int LendExtraVoice();
    // A lent voice's player goes once its sound is over.
    void ReleaseExtraVoice(int voice);
    static bool IsStarting(const QMediaPlayer* player);
    void Rewind(int voice);
    void Reload(int voice);
    void Silence(int voice);
    void CreatePlayer(int voice);
    void DeletePlayer(int voice);
    void DropBrokenPlayers();
    void Ended(int voice);
    void StartAgain(int voice, quint64 lending);
    void Finish(int voice);
    void Fail(int voice);
    void CheckVoices();

    std::vector<Voice> voices_;
    QString warmPath_;
    std::function<void(const QString&, bool)> playObserver_;
    QElapsedTimer clock_;
    QTimer watch_; // checks the busy voices while any sound plays
};
