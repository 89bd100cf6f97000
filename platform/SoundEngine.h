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
class SoundStream;
struct SoundOutputHooks;

// What a sound did, as the mixer saw it.
struct SoundEvent {
    enum class Kind {
        Played,  // Play or PlayLooping was called (on the caller's thread, at the call)
        Started, // the mixer has mixed the sound's first samples
        Ended,   // the sound is over: its last samples mixed, or stopped
        Output,  // the output that takes the sound changed: path names it, as Output() does
    };
    Kind kind = Kind::Played;
    QString path;
    int voice = -1;        // 0 for the music voice, 1 and up for the effect voices
    bool looping = false;
    // Ended: stopped, or taken by another sound, before the end of its file.
    bool cut = false;
    // Where in the mixer's output the event falls, in milliseconds of sound
    // mixed since the engine opened: a sound that starts at 100 and ends at
    // 400 was heard for 300 ms. Played gives the position being mixed at the
    // call.
    double mixerMs = 0;
    // std::chrono::steady_clock's time (nanoseconds since its epoch) when the
    // event was told: for Started, when the mixer handed the block with the
    // sound's first samples on to the output.
    qint64 clockNs = 0;
};

// Plays Sound handles, and the movie's sound (SoundStream), through one
// mixer of the engine's own. Qt keeps the windows and the event loop;
// SDL2_mixer decodes the files. A file is decoded at its first play or at
// WarmUpNow and kept decoded while the decoded sounds fit in
// kDecodedBudgetBytes (the sounds played longest ago are let go first, and
// decoded again if they play again: a second of sound takes a millisecond or
// two); the looping sound of the music voice is kept decoded on its own.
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
// no event loop.
//
// Where the mixed sound goes, and what sets the mixer's pace, in this
// order: the sound server (PulseAudio, or PipeWire's pulse server), through
// a client of the engine's own on a thread of its own (SoundServer.h),
// which mixes each block as the server asks for it; where no server answers
// (none there: a desktop installed without one, a bare window manager),
// ALSA's default device, opened and written on a thread of its own
// (AlsaOutput.h); while neither takes the sound, the silent output, a thread
// that mixes each block when the clock says it is due and drops it. So
// every sound keeps its real time whatever the outputs do, and every wait
// ends as it would with sound.
//
// Why not SDL's own outputs, as the game once did: SDL opens and closes its
// PulseAudio output on the calling thread, waiting on the server at each
// step (half a minute a step for a server that takes the connection and
// never answers), its closing joins a mixing thread that waits on the
// server for as long as it does not answer (a hung server kept the process
// alive after quitting, for ever), and its hot-plug thread crashed when a
// request to a hung server timed out. Here nothing but an output's own
// thread ever waits on the server or the device: the main thread only reads
// what that thread found, and quitting lets those threads go after
// kServerLetGoMs if they do not end.
//
// A server is judged by what it says of the game's stream, never by the
// gaps between its requests for sound (a null sink renders up to 2 s at a
// time, and may take that long to start a new stream): it counts as lost
// when its stream fails (removed, the connection closed: a server that
// restarts), when it answers nothing for kServerStallMs (hung, stopped),
// when it does not start the stream by the time it said it would, nor within
// kServerStartMs, or when the stream's place stops moving on while it asks
// for no sound (a sink that stopped playing). The silent output then takes
// the mixer's pace from where the server left it (the sounds caught up to
// the clock), and the server is asked again at once, then while it keeps
// failing at once (refused) after a tenth of the time since it was lost
// (from 0.1 s up to kReopenIntervalMs): a removed stream has the sound back
// within a second, a restarted server as soon as it starts the new stream
// (a fresh null sink of PulseAudio's takes 2 s for that). A server never
// found is asked every kReopenIntervalMs. A question that the server leaves
// unanswered for kServerStallMs or more (hung: libpulse gives up after
// 30 s) is asked again at once as it ends, so that the sound comes back the
// moment the server answers again, however long it hung. ALSA's device is
// opened only where no server answers and none took the sound in the last
// SoundServer::kRecentlyLostMs (a server restarting would find its device
// held), nor holds a stream it has not started yet, nor is being asked (a
// hung server always is: ALSA's default device is most often that server).
// A device that takes no sound for kServerStallMs past its buffer counts as
// lost. A server found later (started after the game, or answering again)
// takes the pace at once, from the device too: the mixer goes on, nothing
// is cut, and the device drops what it holds rather than play it over the
// server's sound. SDL_mixer only decodes (on SDL's dummy output, which
// waits on nothing).
//
// SDL_AUDIODRIVER, where set, names the outputs the engine may use:
// "pulseaudio" (or "pulse", "pipewire") the server, "alsa" the device;
// naming neither ("dummy", "disk"...), as the tests do, the sound plays on
// the silent output.
//
// The main thread changes what plays (Play, Stop, the volume); the mixing
// thread in use mixes. Both hold the mixer's lock for a few microseconds at
// a time, and the observer is told under it, so that events come in order.
class SoundEngine {
public:
    static constexpr int kMusicVoice = 0;
    static constexpr int kEffectVoices = 4;
    // The mixer's output: mono (every sound of the game is), 44.1 kHz,
    // mixed kBufferFrames at a time (10 ms). The sound server is asked to
    // keep kServerLatencyMs of sound ahead of what is heard: enough that a
    // mixer woken late on a busy machine seldom finds the server's queue run
    // dry, little enough that a click is heard within 30 ms of its key.
    // Measured with `tapelounet_bench --sound`; the figures are in
    // DEVELOPERS.md. 0 asks for one block.
    static constexpr int kFrequency = 44100;
    static constexpr int kBufferFrames = 441;
    static constexpr int kServerLatencyMs = 35;
    // How often a sound server, ALSA's device, is asked again while none
    // takes sound (a server lost a moment ago is asked sooner).
    static constexpr int kReopenIntervalMs = 10000;
    // How long the first output waits for the sound server to answer before
    // the game starts on the silent output (a server that answers does so in
    // a few milliseconds; a slower one takes the sound over when it answers).
    static constexpr int kServerAnswerMs = 250;
    // The longest the log's first line waits for ALSA's device to answer
    // (it does in a few milliseconds; one reached through a server, on a
    // busy machine, in under a second); past it the line says the device
    // does not open yet.
    static constexpr int kDeviceAnswerMs = 1500;
    // A server that answers nothing this long, or whose stream stops
    // moving on, or a device that takes no sound this long past its
    // buffer, counts as lost: hung, or stopped.
    static constexpr int kServerStallMs = 400;
    // The longest a server may take to start the game's stream (a null
    // sink may take 2 s).
    static constexpr int kServerStartMs = 3000;
    // Quitting waits this long at most for the server's thread to end (it
    // ends at once unless libpulse itself is stuck starting a server).
    static constexpr int kServerLetGoMs = 300;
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

    // Stops every sound, forgets every decoded file and closes the output,
    // whatever the sound server does. Call it before the application object
    // is destroyed; calling it again does nothing. A sound played afterwards
    // opens the output again.
    void Shutdown();

    // Stops every playing sound (run when the program starts to quit).
    void StopAll();

    // The output in use: "pulseaudio" while a sound server takes the sound,
    // "alsa" while ALSA's device does, "silent" otherwise; empty while the
    // engine is closed.
    QString Output() const;
    bool IsOpen() const;
    // True while the sounds play silently because no output takes them
    // (none answered, or the one in use was lost) where one is looked for;
    // the engine then asks for one again.
    bool IsOutputMissing() const;
    // True while a sound server is being asked and has not answered yet.
    bool IsAskingServer() const;

    // What an output is asked for when it opens (the benchmark compares a few).
    struct OutputRequest {
        int bufferFrames = kBufferFrames;
        int serverLatencyMs = kServerLatencyMs;
    };
    // Applies from the next time the engine opens.
    void SetOutputRequest(const OutputRequest& request);
    OutputRequest CurrentOutputRequest() const;
    // For tests: another time between two questions to a missing server.
    void SetReopenIntervalForTests(int ms);
    // For tests: another time the first output is waited for
    // (kServerAnswerMs).
    void SetServerAnswerWaitForTests(int ms);
    // For tests: another time the log's first line waits for ALSA's
    // device (kDeviceAnswerMs), from the next time the engine opens.
    void SetDeviceAnswerWaitForTests(int ms);
    // For tests: the loss of a server recorded so far (see
    // SoundServer::AgeLossForTests) becomes ms older.
    void AgeServerLossForTests(qint64 ms);
    // For tests: how many connections the engine has made to a sound
    // server in this process (each counted before it is made, and made by
    // the time the server's thread ends, which Shutdown waits for).
    static qint64 ServerConnectionsForTests();
    // For tests: the log says its first line (the output found) again, as
    // in a new process.
    void ResetLogForTests();
    // For tests: the silent output hands every block it mixes to tap (on the
    // mixing thread; keep it short), and with asFastAsItCan mixes the next
    // block at once instead of when the clock says. Applies from the next
    // time the engine opens; an empty tap ends it.
    struct SilentOutputTap {
        std::function<void(const qint16* samples, int frames)> tap;
        bool asFastAsItCan = false;
    };
    void SetSilentOutputTapForTests(SilentOutputTap tap);
    // How many files are held decoded (the music voice's own not counted).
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
    // engine is not open.
    int MixerVolumeOf(int voice) const;
    // How many frames the mixer has mixed since the engine opened.
    qint64 MixedFrames() const;

    // Decodes a file as Play does, without playing or keeping it: its length
    // in milliseconds, or -1 when it does not decode.
    double DecodedLengthMs(const QString& path);

    // A stream of sound that another thread writes as it comes (the movie's
    // sound), mixed with the game's sounds. See SoundStream.
    std::shared_ptr<SoundStream> OpenStream();

    // Told of every SoundEvent: Played on the thread that called Play, Started
    // and Ended on the thread that mixes (keep it short, and thread-safe; it
    // must not call the engine). An empty function tells nobody. For tests
    // and the benchmark.
    using Observer = std::function<void(const SoundEvent&)>;
    void SetObserver(Observer observer);

    // Told, on the main thread, the path of a file that a play found does not
    // decode (damaged past what opening it looked at), once per file. Such a
    // sound ends at once. Empty: nobody is told.
    static std::function<void(const QString& path)>& UndecodableFileHook();

    // The mixer, its pace and its outputs (defined in SoundEngine.cpp).
    struct Mixer;

private:
    friend class Sound;
    struct Voice;

    SoundEngine();
    ~SoundEngine();

    void Play(Sound& sound, bool looping);
    void Stop(Sound& sound);
    void ApplyVolume(Sound& sound);
    bool IsPlaying(const Sound& sound) const;

    // Opens the engine when it is not open, waiting waitMs at most for the
    // sound server to take the sound.
    bool Open(int waitMs);
    // Opens SDL_mixer, which decodes the files, on SDL's dummy output.
    bool OpenDecoder();
    // What sets the mixer's pace: the clock (the silent output), the sound
    // server or ALSA's device.
    enum class Pacer { Clock, Server, Alsa };
    // Whether a sound server, ALSA's device, is looked for (see
    // SDL_AUDIODRIVER above).
    bool AsksServer() const;
    bool AsksAlsa() const;
    // What Output() says of an output.
    static QString OutputName(Pacer output);
    // True while the sound server has made the game's stream (see
    // SoundServer::HasStream).
    bool ServerHasStream() const;
    // What an output tells the mixer, for the output opened now.
    SoundOutputHooks OutputHooks(Pacer output);
    // Opens ALSA's device where no sound server answers; lets go of one
    // that has ended. On the main thread, which it never holds.
    void ChooseOutput();
    void LetGoOfAlsa();
    // Says in the log, once in the program, the output the engine found:
    // once ALSA's device has answered, where it is still opening.
    void TellOutput();
    QString WhyNoOutput() const;
    // Every second while open, and as soon as an output takes the sound or
    // loses it: opens ALSA's device where it is due, and says in the log
    // what became of the output.
    void WatchOutput();
    // The decoded file, decoded now when it is not held; nullptr when it
    // does not decode.
    struct Mix_Chunk* Decode(const QString& path);
    // The music voice's file, decoded and kept apart from the budget.
    struct Mix_Chunk* DecodeForMusicVoice(const QString& path);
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
    int reopenIntervalMs_ = kReopenIntervalMs;
    int serverAnswerMs_ = kServerAnswerMs;
    int deviceAnswerMs_ = kDeviceAnswerMs;
    qint64 deviceAnswerByMs_ = 0; // the first line waits for ALSA's device until then
    SilentOutputTap tap_;
    QPointer<QTimer> watch_; // runs WatchOutput; gone with the application object
    // What the log has said: its first line, whether it has said (or is to
    // say) the output found since the engine opened, the output that takes
    // the sound, and how many outputs were lost since the engine opened.
    bool firstLineSaid_ = false;
    bool outputTold_ = false;
    Pacer loggedOutput_ = Pacer::Clock;
    int loggedLosses_ = 0;
};

// A stream of sound that a thread of its own writes as it comes (the movie's
// sound: the GStreamer sink of MovieSound.h), mixed with the game's sounds
// at the output's pace: mono, 16 bits, SoundEngine::kFrequency. Nothing in
// it waits on the sound server: the mixer takes what it holds whatever the
// output, and while the engine is closed a write takes the sound's own time
// and drops it. Every function may be called from any thread.
//
// A stream written with the times its frames are due to be heard (the
// movie's sound, due with its picture) is kept in step with them: the mixer
// knows when each block it mixes will be heard (what the output holds ahead
// of what is heard, or the silent output's clock), and where what is heard of
// the stream falls behind its time (an output held up by a busy machine, a
// server lost and back) or runs ahead of it by more than kInStepMs, it
// drops frames of the stream, or adds silence, in a quiet stretch of it
// (under kQuietLevel, kQuietLeadMs of it heard before, kQuietTrailMs kept
// before the sound that follows), so that each of its sounds stays whole.
// A stream that sounds on past kLongestSoundMs while it is more than
// kMostLateMs behind or kMostEarlyMs ahead is cut into instead, with a
// short fade (kFadeFrames), until it is in step.
class SoundStream {
public:
    // What the stream holds at most, in frames (100 ms): a write waits while
    // it is full, until the mixer has taken some.
    static constexpr int kCapacityFrames = SoundEngine::kFrequency / 10;
    static constexpr int kInStepMs = 15;
    static constexpr int kQuietLevel = 256; // -42 dB, as written
    static constexpr int kQuietLeadMs = 20;
    static constexpr int kQuietTrailMs = 5;
    static constexpr int kLongestSoundMs = 250;
    static constexpr int kMostLateMs = 80;
    static constexpr int kMostEarlyMs = 30;
    static constexpr int kFadeFrames = 64;
    // Times further off than this (behind; a tenth of it ahead) are not
    // believed: the stream then plays as it comes.
    static constexpr int kFarOffMs = 10000;

    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Writes frames, waiting while the stream is full. Returns the frames
    // taken: all of them, or fewer when Reset or Close came meanwhile.
    // dueNs: when the first of them is due to be heard (SoundClockNs), the
    // others one after another; 0 when they have no time of their own and
    // play as they come.
    int Write(const qint16* samples, int frames, qint64 dueNs = 0);
    // The frames written and not yet heard: what the stream holds, and what
    // the output holds ahead of what is heard.
    int DelayFrames() const;
    // Drops what the stream holds; a write waiting returns at once.
    void Reset();
    // 0 to 100, the scale of the game's sounds (100: as written); applies
    // at once.
    void SetVolume(int volume);
    // Ends the stream: it is no longer mixed, and a write waiting returns.
    void Close();

    struct State;

private:
    friend class SoundEngine;
    explicit SoundStream(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};
