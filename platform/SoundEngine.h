#pragma once
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Sound;

// What a sound did, as the mixer saw it.
struct SoundEvent {
    enum class Kind {
        Played,  // Play or PlayLooping was called (on the caller's thread, at the call)
        Started, // the mixer has mixed the sound's first samples
        Ended,   // the sound is over: its last samples mixed, or stopped
    };
    Kind kind = Kind::Played;
    QString path;
    int voice = -1;        // 0 for the music voice, 1 and up for the effect voices
    bool looping = false;
    // Ended: stopped, or taken by another sound, before the end of its file.
    bool cut = false;
    // Where in the mixer's output the event falls, in milliseconds of sound
    // mixed since the output was opened: a sound that starts at 100 and ends
    // at 400 was heard for 300 ms. Played gives the position being mixed at
    // the call.
    double mixerMs = 0;
    // std::chrono::steady_clock's time (nanoseconds since its epoch) when the
    // event was told: for Started, when the mixer handed the buffer with the
    // sound's first samples on to the output.
    qint64 clockNs = 0;
};

// Plays Sound handles through one software mixer (SDL2_mixer, audio only:
// Qt keeps the windows and the event loop). A file is decoded at its first
// play or at WarmUpNow and kept decoded while the decoded sounds fit in
// kDecodedBudgetBytes (the sounds played longest ago are let go first, and
// decoded again if they play again: a second of sound takes a millisecond or
// two); a looping sound is streamed from its file on the music voice.
//
// Voice 0 is the music voice: looping sounds (the background music) play
// there when it is free. Voices 1 to kEffectVoices play the rest. A sound to
// play gets, in this order:
//  1. the voice it already holds (Play on a playing sound starts it again
//     from its start; a looping sound asked to play goes on looping; a
//     looping sound moves to the music voice when that is free);
//  2. a looping sound: the music voice when it is free;
//  3. a free effect voice, the one left unused longest first;
//  4. when every effect voice is busy, the voice whose sound has played
//     longest, one-shot sounds before looping ones: that sound ends (Ended,
//     cut). A sound that a wait is on (Sound::IsAwaited) is never taken;
//  5. when every busy sound is awaited, a further voice lent for this sound
//     alone, given back once the sound is over.
//
// Whether a sound still plays is read from the mixer itself: IsPlaying needs
// no event loop. With no sound device or server, the engine plays through
// SDL's dummy output, which takes the real time of every sound, so that
// waits end as they would with sound. The output used is said once in the
// log.
//
// An output can go away while the game runs (the sound server stopped or
// restarted): SDL then goes on calling the mixer at the output's pace, with
// nothing heard, so every sound still takes its real time. The engine looks
// at its output every second, says once in the log that it is lost, and
// tries to open an output again every kReopenIntervalMs, at a moment when
// no sound but the music plays (the music goes on from where it was); the
// same when no output could be opened at all.
//
// A sound server can also take the connection and never answer (hung, or
// PipeWire without its session manager): libpulse then waits for it, and SDL
// with it, for half a minute at every step of opening an output. So before
// SDL is let near a PulseAudio server, the engine asks that server itself,
// on a thread of its own (ServerProbe in SoundEngine.cpp), whether it
// answers and takes a stream: the first output waits kServerAnswerMs at most
// for that answer, then the game starts on the silent output, and the output
// SDL finds is opened once the server has answered, at a moment no effect
// plays (see WatchOutput).
// Everything else runs on the main thread; only the observer is called from
// the mixer's own thread.
class SoundEngine {
public:
    static constexpr int kMusicVoice = 0;
    static constexpr int kEffectVoices = 4;
    // The mixer's output: mono (every sound of the game is), 44.1 kHz. The
    // mixer mixes kBufferFrames at a time (10 ms: while no output takes the
    // sound, SDL paces the mixer in whole milliseconds, so every sound keeps
    // its exact length), and the sound server is asked to keep
    // kServerLatencyMs of sound ahead of what is heard: enough that a mixer
    // woken late on a busy machine seldom finds the server's queue run dry
    // (one buffer, as SDL asks by itself, left holes at every load), little
    // enough that a click is heard within 30 ms of its key. Measured with
    // `tapelounet_bench --sound`; the figures are in DEVELOPERS.md. 0 asks
    // for one buffer.
    static constexpr int kFrequency = 44100;
    static constexpr int kBufferFrames = 441;
    static constexpr int kServerLatencyMs = 35;
    // How often a missing output is looked for again.
    static constexpr int kReopenIntervalMs = 10000;
    // How long the first output waits for the sound server to answer before
    // the game starts on the silent output (a server that answers does so in
    // a few milliseconds; one slower than this is taken up later, between
    // two sounds), and how long the server is given to answer on the
    // probe's own thread before it is asked again.
    static constexpr int kServerAnswerMs = 250;
    static constexpr int kServerProbeMs = 10000;
    // The decoded sounds kept: about 45 s of sound, more than a game plays
    // between two phrases (the click, the prompts, the characters' names).
    static constexpr qint64 kDecodedBudgetBytes = 4 * 1024 * 1024;

    static SoundEngine& Instance();

    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Opens the output and, when a path is given, decodes that file, so that
    // the first sound starts as quickly as the later ones. WarmUp returns at
    // once and does the work from the event loop; WarmUpNow does it at once
    // (call it once the window has painted, before the first sound), waiting
    // for the sound server's answer (kServerAnswerMs at most) in a wait of
    // the game's own (WaitTicks), where the window goes on painting. A sound
    // played without a warm-up waits for that answer on the spot.
    void WarmUp(const QString& path = QString());
    void WarmUpNow(const QString& path = QString());

    // Stops every sound, forgets every decoded file and closes the output.
    // Call it before the application object is destroyed; calling it again
    // does nothing. A sound played afterwards opens the output again.
    void Shutdown();

    // Stops every playing sound (run when the program starts to quit).
    void StopAll();

    // The output in use ("pulseaudio", "alsa", "dummy"...); empty while none
    // is open.
    QString Output() const;
    bool IsOpen() const;
    // True while the sounds play silently because no output could be opened
    // or the one in use was lost; the engine then looks for one again.
    bool IsOutputMissing() const;
    // True while the output is missing where SDL looks for a sound server:
    // none is there, or it does not answer (hung, or stopped answering).
    // Whatever else would use that server (the movie's sound) leaves it
    // alone meanwhile: libpulse waits half a minute a step for one that
    // does not answer.
    bool IsServerOutputMissing() const;

    // What an output is asked for when it opens (the benchmark compares a few).
    struct OutputRequest {
        int bufferFrames = kBufferFrames;
        int serverLatencyMs = kServerLatencyMs;
    };
    // Applies from the next output opened.
    void SetOutputRequest(const OutputRequest& request);
    OutputRequest CurrentOutputRequest() const;
    // For tests: another time between two attempts to open a missing output.
    void SetReopenIntervalForTests(int ms);
    // For tests: asks this in place of the sound server, whatever output SDL
    // is set to use, on the probe's thread: true when the server answers.
    // It must return soon once `cancelled` is set (Shutdown sets it). Empty:
    // the server itself is asked, when SDL may use one.
    using ServerProbeFunction = std::function<bool(const std::atomic<bool>& cancelled)>;
    void SetServerProbeForTests(ServerProbeFunction probe);
    // True while the sound server is being asked whether it answers.
    bool IsAskingServer() const;
    // How many files are held decoded (the streamed music not counted).
    int DecodedCount() const;
    bool IsDecoded(const QString& path) const;
    // For tests: another budget for the decoded sounds (it applies at once).
    void SetDecodedBudget(qint64 bytes);
    // The voice a sound is playing on; -1 when it is idle.
    int VoiceOf(const Sound& sound) const;
    // How many effect voices exist now: kEffectVoices, more while voices are
    // lent.
    int EffectVoiceCount() const;
    // The level a voice mixes at, on the mixer's scale (0-128); -1 when the
    // output is not open.
    int MixerVolumeOf(int voice) const;

    // Decodes a file as Play does, without playing or keeping it: its length
    // in milliseconds, or -1 when it does not decode. Opens the output.
    double DecodedLengthMs(const QString& path);

    // Told of every SoundEvent: Played on the thread that called Play, Started
    // and Ended mostly on the mixer's thread while it mixes (keep it short, and
    // thread-safe; it must not call the engine). An empty function tells
    // nobody. For tests and the benchmark.
    using Observer = std::function<void(const SoundEvent&)>;
    void SetObserver(Observer observer);

    // Told, on the main thread, the path of a file that a play found does not
    // decode (damaged past what opening it looked at), once per file. Such a
    // sound ends at once. Empty: nobody is told.
    static std::function<void(const QString& path)>& UndecodableFileHook();

    // What the mixer's own thread reads (defined in SoundEngine.cpp).
    struct Mixer;
    // Asks the sound server whether it answers (defined in SoundEngine.cpp).
    class ServerProbe;

private:
    friend class Sound;
    struct Voice;

    SoundEngine();
    ~SoundEngine();

    void Play(Sound& sound, bool looping);
    void Stop(Sound& sound);
    void ApplyVolume(Sound& sound);
    bool IsPlaying(const Sound& sound) const;

    // Opens the output when it is not open, waiting waitMs at most for the
    // sound server to answer (see ServerAnswers).
    bool Open(int waitMs = kServerAnswerMs);
    // Opens an output: the one SDL finds (when findOutput), else SDL's dummy
    // output (the output is then missing). False when not even that opens.
    bool OpenOutput(bool findOutput);
    // Whether SDL may look for an output now without meeting a sound server
    // that does not answer: asks the server (once no question is pending)
    // and waits waitMs at most for its answer. True also when SDL uses no
    // server or no server is there (SDL then fails at once, as it should).
    bool ServerAnswers(int waitMs);
    // Whether SDL may meet a sound server: then it is asked before SDL opens.
    bool AsksServer() const;
    ServerProbe& Probe();
    // Asks the server, unless a question or its answer is pending.
    void StartAskingServer();
    // Closes the output; the decoded files are kept when keepDecoded.
    void CloseOutput(bool keepDecoded);
    // Every second while an output is open: is it lost; is it time to look
    // for a missing one again.
    void WatchOutput();
    // Opens an output anew in place of a missing one, the music carried over.
    void Reopen();
    // The decoded file, decoded now when it is not held; nullptr when it
    // does not decode.
    struct Mix_Chunk* Decode(const QString& path);
    void TrimDecoded();
    // The voice for a sound to play; -1 when every voice is busy with an
    // awaited sound.
    int ChooseVoice(bool looping) const;
    int LendExtraVoice();
    void GiveBackExtraVoices();
    bool IsBusy(int voice) const;
    // Ends what plays on a voice, telling the observer (cut) and the owner.
    void Silence(int voice);

    std::unique_ptr<Mixer> mixer_;
    std::vector<Voice> voices_;
    qint64 useCounter_ = 0;

    OutputRequest request_;
    unsigned deviceId_ = 0;       // SDL's id of the open output; 0 when unknown
    bool missing_ = false;        // see IsOutputMissing
    qint64 lastAttemptMs_ = 0;    // when a missing output was last looked for
    int reopenIntervalMs_ = kReopenIntervalMs;
    std::unique_ptr<ServerProbe> probe_;
    ServerProbeFunction probeForTests_;
    QPointer<QTimer> watch_; // runs WatchOutput; gone with the application object
};
