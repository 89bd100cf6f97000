#pragma once
#include <QObject>

// The movie's sound goes through the game's own mixer (SoundEngine), never
// to the sound server by a way of its own, and Qt Multimedia's audio is
// never used:
//  - GStreamer's PulseAudio sink waits on the server on whatever thread
//    changes the pipeline's state (the main thread, for Qt's player): a
//    server that hung during the movie froze the window at its end until
//    it answered again;
//  - Qt 6.4's QAudioOutput asks Qt's list of audio devices for its device,
//    and Qt makes that list with a PulseAudio client of its own, on the
//    main thread, which waits on the server (half a minute for one that
//    takes the connection and never answers), and after a failure connects
//    again every 3 s, on the main thread too.
// So each player gets a sound branch of ours instead of Qt's audio output:
// GStreamer's converter and resampler, then a sink of ours that writes into
// a SoundStream of the engine's. It is linked after the player's audio
// track selector (which Qt 6.4 names "audioInputSelector" and adds to the
// player's pipeline as the player is made, on the main thread), as the
// player loads its movie, where Qt would have attached its audio output.

// Registers our sink with GStreamer, watches for the players' audio track
// selectors, and leaves every device provider out of GStreamer's device
// monitor (the game lists no devices; PulseAudio's would connect to the
// server from Qt's first player, on the main thread). Called once GStreamer
// has started (by the media warm-up, on its thread); true once done, and
// later calls do nothing.
bool PrepareMovieSound();

// The factory name of our sink ("tapelounetsound"), for tests.
const char* MovieSoundSinkName();

// The sound branch of one player, a child of the player.
class MovieSoundBranch : public QObject {
    Q_OBJECT
public:
    // The branch of the player made last on this thread: call it right
    // after the player's constructor. nullptr when no audio track selector
    // was seen being made (the movie then plays without sound).
    static MovieSoundBranch* ForPlayerJustMade(QObject* player);
    ~MovieSoundBranch() override;

    // Adds the branch to the player's pipeline, after its audio track
    // selector. Call it once, while the pipeline is stopped: as the player
    // loads (LoadingMedia, which setSource emits before it starts the
    // pipeline), and only for a movie with a sound track (a sink that is
    // never given sound would hold the pipeline from playing).
    void Attach();
    bool IsAttached() const { return sink_ != nullptr; }
    // 0 to 100, the mixer's scale for the game's sounds; applies at once.
    void SetVolume(int volume);

private:
    MovieSoundBranch(QObject* player, void* selector);

    void* selector_ = nullptr; // GstElement*, referenced
    void* sink_ = nullptr;     // GstElement*, referenced once attached
    int volume_ = 100;
};
