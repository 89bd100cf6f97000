#include "platform/SoundEngine.h"

#include "platform/AlsaOutput.h"
#include "platform/Quit.h"
#include "platform/Sound.h"
#include "platform/SoundOutput.h"
#include "platform/SoundServer.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QTimer>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Info and warnings: what became of the sound, one line each time; its
// debug lines (when an output takes the sound) only when asked for.
Q_LOGGING_CATEGORY(lcSound, "tapelounet.sound", QtInfoMsg)

// Voices the engine can use: the music voice, the effect voices and the
// voices lent while every effect voice holds an awaited sound (each lent
// voice is one nested wait, so a handful at most).
constexpr int kMaxVoices = 33;

// What the silent output mixes at once when the clock finds it behind. After
// an output that was lost, all it did not take (the sounds then end when
// they would have), up to kLongestCatchUpMs (a machine that slept goes on
// from the moment it wakes). Otherwise a thread woken late on
// a busy machine, or held up between two blocks, mixes at most one block
// more than is due and goes on from there: the sounds come late, never
// shorter than they are by more than three blocks (one late, one held up as
// it was mixed, and where in its blocks it starts and ends; a sound heard
// whole in less time than it lasts would end a wait on it too soon), and
// the clock keeps no drift from a thread woken a little late at each block.
constexpr qint64 kLongestCatchUpMs = 5000;
constexpr int kLateBlocks = 1;

int MixerVolume(int volume)
{
    // 0-100 onto the mixer's 0-128, so that 100 is the file's own level.
    return int(std::lround(std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100.0));
}

qint64 NowMs()
{
    return SoundClockNs() / 1000000;
}

qint64 FramesToNs(qint64 frames)
{
    return frames * 1000000000 / SoundEngine::kFrequency;
}

qint64 NsToFrames(qint64 ns)
{
    return ns * SoundEngine::kFrequency / 1000000000;
}

// Whether SDL_AUDIODRIVER lets the engine use an output: the sound server
// ("pulseaudio", "pulse", "pipewire") or ALSA's device ("alsa"). Empty, it
// lets both; naming only outputs that are neither ("dummy", "disk": the
// tests, or a user who wants the game silent), none.
bool AskedFor(std::initializer_list<const char*> outputs)
{
    const QByteArray asked = qgetenv("SDL_AUDIODRIVER").trimmed().toLower();
    if (asked.isEmpty())
        return true;
    for (const QByteArray& name : asked.split(',')) {
        const QByteArray driver = name.trimmed();
        for (const char* output : outputs) {
            if (driver == output)
                return true;
        }
    }
    return false;
}

} // namespace

// What a stream holds, shared by its writer and the mixer.
struct SoundStream::State {
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<qint16> ring = std::vector<qint16>(size_t(kCapacityFrames));
    int head = 0;  // the oldest frame held
    int count = 0; // frames held
    bool closed = false;
    bool mixed = false;   // an open engine's mixer takes from it
    qint64 resets = 0;    // a write in progress returns when this changes
    // What the mixer took since the last reset, and where in its output the
    // last of it went: what of it is not heard yet is still to come.
    qint64 takenFrames = 0;
    qint64 takenEndFrame = 0;
    const SoundEngine::Mixer* mixer = nullptr; // whose output says what is heard
    std::atomic<int> volume{MIX_MAX_VOLUME};

    // When the frames are due to be heard, for a stream written with times:
    // from the frame `index` on (counted in frames written since the last
    // reset), one frame after another from dueNs. A mark is kept where the
    // times written do not follow on from the one before.
    struct Mark {
        qint64 index = 0;
        qint64 dueNs = 0;
    };
    std::deque<Mark> marks;
    qint64 written = 0;  // frames written since the last reset
    qint64 consumed = 0; // frames mixed or dropped since the last reset: the head's index
    // What was heard of the stream just before its head: quiet frames in a
    // row, and frames since the last quiet stretch (both capped). Nothing
    // heard of it yet is quiet.
    static constexpr int kCap = 10 * SoundEngine::kFrequency;
    int quietBefore = kCap;
    int soundSince = 0;
    // A gap being added (frames of silence still to come, after gapAfter
    // more frames of the stream), and the frames of the fade in after it.
    int gapAfter = 0;
    int gapLeft = 0;
    int fadeIn = 0;
    bool cutting = false; // cut into sound that is behind, until it is in step

    static int FramesOfMs(int ms) { return SoundEngine::kFrequency * ms / 1000; }

    qint16& At(int offset) { return ring[size_t((head + offset) % kCapacityFrames)]; }
    static bool IsQuiet(qint16 sample) { return std::abs(int(sample)) <= kQuietLevel; }

    // Under lock: the frames written next are due from dueNs (0: no time of
    // their own).
    void AddMark(qint64 dueNs)
    {
        if (dueNs == 0)
            return;
        if (!marks.empty()) {
            const auto& last = marks.back();
            if (std::llabs(last.dueNs + FramesToNs(written - last.index) - dueNs) < FramesToNs(1))
                return; // follows on
        }
        marks.push_back({written, dueNs});
    }

    // Under lock: when the frame at the head is due; 0 when it has no time.
    qint64 HeadDueNs()
    {
        while (marks.size() > 1 && marks[1].index <= consumed)
            marks.pop_front();
        if (marks.empty() || marks.front().index > consumed)
            return 0;
        return marks.front().dueNs + FramesToNs(consumed - marks.front().index);
    }

    // Under lock: the quiet frames from the head on, up to limit.
    int QuietAhead(int limit)
    {
        const int n = std::min(limit, count);
        int quiet = 0;
        while (quiet < n && IsQuiet(At(quiet)))
            ++quiet;
        return quiet;
    }

    // Under lock: frames dropped from the head, unheard.
    void Drop(int frames)
    {
        head = (head + frames) % kCapacityFrames;
        count -= frames;
        consumed += frames;
    }

    // Under lock: the frame at the head is heard at heardNs. Where that is
    // further from when it is due than kInStepMs, the stream is brought back
    // to its time: frames dropped, or silence added, in a quiet stretch (at
    // least kQuietLeadMs of quiet heard before the head, and kQuietTrailMs
    // of quiet kept before the sound that follows), so that every sound of
    // it stays whole. Only a stream that keeps sounding past
    // kLongestSoundMs while it is further off than kMostLateMs or
    // kMostEarlyMs is cut into, with a short fade.
    void KeepInStep(qint64 heardNs)
    {
        const qint64 dueNs = HeadDueNs();
        if (dueNs == 0 || count == 0 || gapLeft > 0)
            return;
        const qint64 lateNs = heardNs - dueNs;
        if (std::llabs(lateNs) <= qint64(kInStepMs) * 1000000) {
            cutting = false;
            return;
        }
        // Times that far off are not the stream's (a clock that jumped):
        // it plays as it comes rather than be held up or dropped whole.
        if (lateNs > qint64(kFarOffMs) * 1000000 || -lateNs > qint64(kFarOffMs) * 1000000 / 10)
            return;
        const int off = int(std::min<qint64>(NsToFrames(std::llabs(lateNs)), kCap));
        const int trail = FramesOfMs(kQuietTrailMs);
        const bool inQuiet = quietBefore >= FramesOfMs(kQuietLeadMs);
        const bool cut = soundSince >= FramesOfMs(kLongestSoundMs);
        if (lateNs > 0) {
            if (inQuiet) {
                const int drop = std::min(off, QuietAhead(off + trail) - trail);
                if (drop > 0) {
                    Drop(drop);
                    quietBefore = std::min(kCap, quietBefore + drop);
                }
            } else if (cutting || (cut && lateNs > qint64(kMostLateMs) * 1000000)) {
                // Crossfaded over kFadeFrames from where the head is to
                // where it goes; at most what the stream holds at a time,
                // then again until it is in step.
                const int drop = std::min(off, count - kFadeFrames);
                if (drop <= 0)
                    return;
                for (int i = 0; i < kFadeFrames; ++i)
                    At(drop + i) = qint16((At(i) * (kFadeFrames - i) + At(drop + i) * i) / kFadeFrames);
                Drop(drop);
                soundSince = 0;
                cutting = true;
            }
        } else if (inQuiet && QuietAhead(trail) >= std::min(trail, count)) {
            gapAfter = 0;
            gapLeft = off;
        } else if (cut && -lateNs > qint64(kMostEarlyMs) * 1000000 && count > kFadeFrames) {
            // Faded out over kFadeFrames, then the gap, then faded in.
            for (int i = 0; i < kFadeFrames; ++i)
                At(i) = qint16(At(i) * (kFadeFrames - i) / kFadeFrames);
            gapAfter = kFadeFrames;
            gapLeft = off;
            fadeIn = kFadeFrames;
            soundSince = 0;
        }
    }

    // Under the mixer's lock: adds up to frames held to acc, the mixer's
    // output from its frame blockStart, whose first frame is heard at
    // heardNs (0: not known; the stream is then mixed as it comes).
    void MixInto(qint32* acc, int frames, qint64 blockStart, qint64 heardNs)
    {
        std::lock_guard held(lock);
        const qint64 consumedBefore = consumed;
        if (heardNs != 0)
            KeepInStep(heardNs);
        const int gain = volume;
        const int lead = FramesOfMs(kQuietLeadMs);
        int taken = 0;
        int lastTaken = -1;
        for (int i = 0; i < frames; ++i) {
            qint16 sample = 0;
            if (gapLeft > 0 && gapAfter == 0) {
                --gapLeft; // silence added
            } else if (count > 0) {
                sample = At(0);
                if (gapLeft == 0 && fadeIn > 0) {
                    sample = qint16(sample * (kFadeFrames - fadeIn) / kFadeFrames);
                    --fadeIn;
                }
                acc[i] += sample * gain / MIX_MAX_VOLUME;
                Drop(1);
                ++taken;
                lastTaken = i;
                if (gapAfter > 0)
                    --gapAfter;
            }
            if (IsQuiet(sample)) {
                quietBefore = std::min(kCap, quietBefore + 1);
                if (quietBefore >= lead)
                    soundSince = 0;
            } else {
                quietBefore = 0;
                soundSince = std::min(kCap, soundSince + 1);
            }
        }
        if (taken > 0) {
            takenFrames += taken;
            takenEndFrame = blockStart + lastTaken + 1;
        }
        // A writer waiting for room has some, whether the frames were mixed
        // or dropped.
        if (consumed != consumedBefore)
            changed.notify_all();
    }
};

// One voice as the main thread knows it.
struct SoundEngine::Voice {
    Sound* owner = nullptr; // the sound started on this voice last (it may have ended since)
    qint64 startedAt = 0;   // use counter when it started
    qint64 lastUsed = 0;    // use counter when it was last taken or freed
};

// The mixer: what plays on each voice, the streams, the observer, and what
// sets its pace. Everything under `lock` is read by the thread that mixes;
// the main thread changes it under `lock`, a few microseconds at a time.
struct SoundEngine::Mixer {
    struct Playing {
        QString path;
        int voice = -1;
        bool looping = false;
        const qint16* samples = nullptr; // the decoded file (held by the main thread's cache)
        qint64 length = 0;               // frames
        qint64 position = 0;             // the next frame to mix
        int volume = MIX_MAX_VOLUME;
        bool active = false;  // asked to play, not over yet: the voice is busy
        bool started = false; // Started told
        qint64 startFrame = 0;
    };

    mutable std::mutex lock;
    std::array<Playing, kMaxVoices> voices;
    std::shared_ptr<SoundEngine::Observer> observer;
    std::vector<std::shared_ptr<SoundStream::State>> streams;
    std::atomic<qint64> mixedFrames{0};
    std::vector<qint32> sum;

    // Where what is heard now stands in the mixer's output: the frame heard
    // at heardNs, and the output plays on from there in real time (but
    // never past what was mixed). Noted at each block mixed, from what the
    // output holds then ahead of what is heard; read by the streams'
    // writers for the sound they wrote that is not heard yet (the movie's
    // clock follows it), so that it moves on smoothly, not a block at a time.
    mutable std::mutex heardLock; // taken alone, or inside `lock`
    qint64 heardFrame = 0;        // guarded by heardLock
    qint64 heardNs = 0;           // guarded by heardLock
    void NoteHeard(qint64 aheadFrames)
    {
        std::lock_guard held(heardLock);
        heardFrame = std::max<qint64>(0, mixedFrames.load() - aheadFrames);
        heardNs = SoundClockNs();
    }
    // The frame of the mixer's output heard now.
    qint64 HeardNow() const
    {
        const qint64 mixed = mixedFrames.load();
        std::lock_guard held(heardLock);
        return std::min(mixed, heardFrame + NsToFrames(SoundClockNs() - heardNs));
    }

    // What sets the pace, under `lock`: the clock (the silent output), the
    // sound server or the ALSA device. While the clock does, frame
    // clockFrame is due at clockNs (and each frame after it 1/kFrequency s
    // later); while an output does, it last asked for sound at outputNs,
    // and keeps outputQueueFrames ahead of what is heard.
    Pacer pacer = Pacer::Clock;
    qint64 clockFrame = 0;
    qint64 clockNs = 0;
    bool catchingUp = false; // the clock mixes what a lost output did not take
    qint64 outputNs = 0;
    int outputQueueFrames = 0;
    // Opens and shutdowns: a server thread of an earlier opening finds its
    // hooks dead (it may outlive its opening, see SoundServer::Stop).
    qint64 epoch = 0;
    int losses = 0;   // servers lost since the engine opened
    QString lostWhy;  // why, the last time
    std::atomic<Pacer> taker{Pacer::Clock}; // pacer, for reading without the lock

    // The silent output's thread.
    std::thread clock;
    std::condition_variable wake; // the clock thread's sleep, and Open's wait for the server
    bool stopping = false;
    int blockFrames = kBufferFrames;
    SilentOutputTap tap;
    std::unique_ptr<SoundServer> server;
    // ALSA's default device, while no sound server answers (the main
    // thread's alone), when it may be opened again after a failure, and
    // why the last one let go failed (empty: it did not).
    std::unique_ptr<AlsaOutput> alsa;
    qint64 alsaRetryMs = 0;
    QString alsaFailure;
    // The same ALSA output, under `lock`: a server that takes the sound
    // tells it to give way.
    AlsaOutput* alsaInUse = nullptr;
    // Under `lock`: the log's first line waits for an output's answer (ALSA's
    // device still opening), which then has the main thread say it.
    bool firstLinePending = false;

    // The decoded files (the main thread's alone).
    bool open = false;
    struct Decoded {
        Mix_Chunk* chunk = nullptr; // nullptr: the file does not decode
        qint64 lastUse = 0;
    };
    QHash<QString, Decoded> decoded;
    qint64 decodedBytes = 0;
    qint64 decodedBudget = kDecodedBudgetBytes;
    qint64 uses = 0;
    Mix_Chunk* musicChunk = nullptr; // the music voice's file
    QString musicPath;
    bool decoderOpen = false;

    static double Ms(qint64 frames) { return frames * 1000.0 / kFrequency; }

    // Under `lock`.
    void Tell(SoundEvent event) const
    {
        if (observer && *observer) {
            event.clockNs = SoundClockNs();
            (*observer)(event);
        }
    }

    static SoundEvent Event(SoundEvent::Kind kind, const Playing& playing, qint64 frame, bool cut = false)
    {
        SoundEvent event;
        event.kind = kind;
        event.path = playing.path;
        event.voice = playing.voice;
        event.looping = playing.looping;
        event.cut = cut;
        event.mixerMs = Ms(frame);
        return event;
    }

    // Under `lock`: mixes the next frames into out, telling what starts and
    // ends there. Their first frame is heard at heardNs (0: not known), by
    // which the streams keep in step with their times.
    void Mix(qint16* out, int frames, qint64 heardNs)
    {
        const qint64 blockStart = mixedFrames.load();
        sum.assign(size_t(frames), 0);
        for (Playing& playing : voices) {
            if (!playing.active)
                continue;
            if (!playing.started) {
                playing.started = true;
                playing.startFrame = blockStart;
                Tell(Event(SoundEvent::Kind::Started, playing, blockStart));
            }
            for (int i = 0; i < frames; ++i) {
                if (playing.position >= playing.length) {
                    if (!playing.looping || playing.length == 0)
                        break;
                    playing.position = 0;
                }
                sum[size_t(i)] += playing.samples[playing.position++] * playing.volume / MIX_MAX_VOLUME;
            }
            if (!playing.looping && playing.position >= playing.length) {
                Tell(Event(SoundEvent::Kind::Ended, playing, playing.startFrame + playing.length));
                playing = Playing();
            }
        }
        streams.erase(std::remove_if(streams.begin(), streams.end(),
                                     [](const auto& stream) {
                                         std::lock_guard held(stream->lock);
                                         return stream->closed;
                                     }),
                      streams.end());
        for (const auto& stream : streams)
            stream->MixInto(sum.data(), frames, blockStart, heardNs);
        for (int i = 0; i < frames; ++i)
            out[i] = qint16(std::clamp<qint32>(sum[size_t(i)], -32768, 32767));
        mixedFrames.store(blockStart + frames);
    }

    // Under `lock`: an output takes the pace (the sound server is preferred
    // to the ALSA device, which then gives way).
    void OutputTakesOver(Pacer output, int queueFrames)
    {
        pacer = output;
        taker = output;
        outputNs = SoundClockNs();
        outputQueueFrames = queueFrames;
        wake.notify_all();
        TellOutput(output);
    }

    // Under `lock`: the observer is told which output now takes the sound.
    void TellOutput(Pacer output) const
    {
        SoundEvent event;
        event.kind = SoundEvent::Kind::Output;
        event.path = OutputName(output);
        event.mixerMs = Ms(mixedFrames.load());
        Tell(event);
    }

    // Under `lock`: the clock takes the pace from the output from the moment
    // it last asked for sound and its queue ran dry, so that the sounds it
    // did not take are caught up and every sound keeps its time.
    void ClockTakesOver(const QString& why)
    {
        if (pacer == Pacer::Clock)
            return;
        pacer = Pacer::Clock;
        taker = Pacer::Clock;
        clockFrame = mixedFrames.load();
        clockNs = std::max(outputNs + FramesToNs(outputQueueFrames), SoundClockNs() - kLongestCatchUpMs * 1000000);
        clockNs = std::min(clockNs, SoundClockNs());
        catchingUp = true;
        ++losses;
        lostWhy = why;
        wake.notify_all();
        TellOutput(Pacer::Clock);
    }

    // Under `lock`, on the silent output: whether the next block is due at
    // now, its first frame's time come. A clock found further behind than it
    // may catch up at once goes on from there: the sounds come late.
    bool NextBlockIsDue(qint64 now)
    {
        const qint64 owed = NsToFrames(now - clockNs) - (mixedFrames - clockFrame);
        if (owed <= blockFrames)
            catchingUp = false;
        const qint64 mayMix = catchingUp ? NsToFrames(kLongestCatchUpMs * 1000000) : kLateBlocks * blockFrames;
        if (owed > mayMix) {
            clockFrame = mixedFrames.load();
            clockNs = now - FramesToNs(mayMix);
            catchingUp = false;
        }
        return clockNs + FramesToNs(mixedFrames - clockFrame) <= now;
    }

    // The silent output's thread: mixes each block when the clock says it is
    // due, while no output takes the sound, and takes the pace from an ALSA
    // device that has stopped taking sound. (The sound server's client
    // judges its server by what the server says of its stream: a server
    // may rightly ask for nothing for seconds.)
    void RunClock()
    {
        RaiseThreadForSound();
        std::vector<qint16> block(static_cast<size_t>(blockFrames));
        std::unique_lock held(lock);
        while (!stopping) {
            const qint64 now = SoundClockNs();
            qint64 wakeAt = now + 1000 * 1000000;
            if (pacer == Pacer::Alsa) {
                // A device takes a block each time its buffer has run down
                // by one: silence past the whole buffer is a stall.
                const qint64 stallNs = qint64(kServerStallMs) * 1000000 + FramesToNs(outputQueueFrames);
                if (now - outputNs >= stallNs) {
                    ClockTakesOver(QStringLiteral("the sound device stopped taking sound"));
                    continue;
                }
                wakeAt = outputNs + stallNs;
            } else if (pacer == Pacer::Clock) {
                // The clock is looked at before every block, not only on
                // waking: a thread held up between two blocks is then no
                // more behind than one woken late.
                while (!stopping && pacer == Pacer::Clock && (tap.asFastAsItCan || NextBlockIsDue(SoundClockNs()))) {
                    // The block is heard when the clock has it due (a
                    // tap that mixes as fast as it can hears nothing).
                    Mix(block.data(), blockFrames,
                        tap.asFastAsItCan ? 0 : clockNs + FramesToNs(mixedFrames - clockFrame));
                    NoteHeard(blockFrames); // heard from now, as it is due
                    // The clock's origin moves on a whole second at a time,
                    // exactly, so that its figures never grow large.
                    if (mixedFrames - clockFrame >= 2 * kFrequency) {
                        clockFrame += kFrequency;
                        clockNs += 1000000000;
                    }
                    if (tap.tap)
                        tap.tap(block.data(), blockFrames);
                    if (tap.asFastAsItCan) {
                        // Others (the main thread) get the lock between two blocks.
                        held.unlock();
                        std::this_thread::yield();
                        held.lock();
                    }
                }
                if (stopping || pacer != Pacer::Clock)
                    continue;
                wakeAt = clockNs + FramesToNs(mixedFrames - clockFrame);
            }
            wake.wait_until(held, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wakeAt)));
        }
    }
};

SoundStream::SoundStream(std::shared_ptr<State> state)
    : state_(std::move(state))
{
}

SoundStream::~SoundStream()
{
    Close();
}

int SoundStream::Write(const qint16* samples, int frames, qint64 dueNs)
{
    State& s = *state_;
    std::unique_lock held(s.lock);
    const qint64 resets = s.resets;
    int done = 0;
    while (done < frames && !s.closed && s.resets == resets) {
        if (s.mixed) {
            const int n = std::min(frames - done, kCapacityFrames - s.count);
            if (n > 0 && dueNs != 0)
                s.AddMark(dueNs + FramesToNs(done));
            for (int i = 0; i < n; ++i)
                s.ring[size_t((s.head + s.count + i) % kCapacityFrames)] = samples[done + i];
            s.count += n;
            s.written += n;
            done += n;
            if (done < frames)
                s.changed.wait(held);
        } else {
            // No mixer takes it: the sound takes its own time, and is dropped.
            const auto length = std::chrono::nanoseconds(FramesToNs(frames - done));
            if (!s.changed.wait_for(held, length, [&] { return s.closed || s.resets != resets || s.mixed; }))
                done = frames;
        }
    }
    return done;
}

int SoundStream::DelayFrames() const
{
    const qint64 heard = state_->mixer ? state_->mixer->HeardNow() : 0;
    const State& s = *state_;
    std::lock_guard held(s.lock);
    if (!s.mixed || s.closed)
        return s.count;
    // What the mixer took and the output has not played yet: only this
    // stream's, however long the output held other sound before it.
    return s.count + int(std::clamp<qint64>(s.takenEndFrame - heard, 0, s.takenFrames));
}

void SoundStream::Reset()
{
    State& s = *state_;
    std::lock_guard held(s.lock);
    s.count = 0;
    s.takenFrames = 0;
    // What comes next has times of its own.
    s.marks.clear();
    s.written = s.consumed = 0;
    s.quietBefore = State::kCap;
    s.soundSince = 0;
    s.gapAfter = s.gapLeft = s.fadeIn = 0;
    s.cutting = false;
    ++s.resets;
    s.changed.notify_all();
}

void SoundStream::SetVolume(int volume)
{
    state_->volume = MixerVolume(volume);
}

void SoundStream::Close()
{
    std::lock_guard held(state_->lock);
    state_->closed = true;
    state_->count = 0;
    state_->changed.notify_all();
}

SoundEngine& SoundEngine::Instance()
{
    // Never destroyed: Shutdown closes the output while the application
    // object still exists, and a server thread let go may still look at the
    // mixer (to find its hooks dead).
    static SoundEngine* engine = new SoundEngine;
    return *engine;
}

SoundEngine::SoundEngine()
    : mixer_(std::make_unique<Mixer>())
    , voices_(1 + kEffectVoices)
{
    OnQuitting([this] { StopAll(); });
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { Shutdown(); });
}

SoundEngine::~SoundEngine() = default;

bool SoundEngine::AsksServer() const
{
    return AskedFor({"pulseaudio", "pulse", "pipewire"}) && SoundServer::Available();
}

bool SoundEngine::AsksAlsa() const
{
    return AskedFor({"alsa"}) && AlsaOutput::Available();
}

SoundOutputHooks SoundEngine::OutputHooks(Pacer output)
{
    Mixer& m = *mixer_;
    const qint64 epoch = m.epoch;
    const qint64 openedNs = SoundClockNs();
    // Under the mixer's lock, while this opening lasts: has the main thread
    // look at the outputs now (WatchOutput: the log says at once what became
    // of the sound) rather than at the watch's next round. The application
    // object outlives the engine's opening (Shutdown comes first).
    QCoreApplication* app = QCoreApplication::instance();
    const auto lookNow = [this, &m, epoch, app] {
        if (app && m.epoch == epoch && !m.stopping)
            QMetaObject::invokeMethod(app, [this] { WatchOutput(); }, Qt::QueuedConnection);
    };
    SoundOutputHooks hooks;
    hooks.taking = [&m, epoch, openedNs, output, lookNow](int queueFrames) {
        std::lock_guard held(m.lock);
        if (m.epoch != epoch || m.stopping || (output == Pacer::Alsa && m.pacer == Pacer::Server))
            return;
        qCDebug(lcSound, "The %s takes the sound %.1f ms after it was asked, %d frames ahead",
                output == Pacer::Server ? "sound server" : "ALSA device", (SoundClockNs() - openedNs) / 1e6,
                queueFrames);
        m.OutputTakesOver(output, queueFrames);
        // ALSA's device drops what it holds at once, rather than play it
        // out over the server's sound.
        if (output == Pacer::Server && m.alsaInUse)
            m.alsaInUse->GiveWay();
        lookNow();
    };
    hooks.mix = [&m, epoch, output](qint16* out, int frames, int aheadFrames) {
        std::lock_guard held(m.lock);
        if (m.epoch != epoch || m.stopping || m.pacer != output)
            return false;
        const qint64 now = SoundClockNs();
        m.Mix(out, frames, now + FramesToNs(aheadFrames));
        m.outputNs = now;
        m.NoteHeard(qint64(aheadFrames) + frames);
        return true;
    };
    hooks.lost = [&m, epoch, output, lookNow](const QString& why) {
        std::lock_guard held(m.lock);
        if (m.epoch == epoch && m.pacer == output) {
            m.ClockTakesOver(why);
            lookNow();
        }
    };
    hooks.answered = [&m, lookNow] {
        std::lock_guard held(m.lock);
        m.wake.notify_all();
        if (m.firstLinePending)
            lookNow(); // the log's first line waited for this answer
    };
    return hooks;
}

void SoundEngine::ChooseOutput()
{
    // ALSA's device where no sound server answers: none there (refused, or
    // no socket), and none that took the sound a moment ago and restarts
    // (the device would then be held from it as it comes back). A server
    // that answers later takes the sound from the device.
    Mixer& m = *mixer_;
    if (!m.open || !AsksAlsa() || IsQuitting())
        return;
    if (m.alsa && m.alsa->HasEnded()) {
        // Failed, or gave way to the server: asked again a while later if
        // it failed. Why it failed is kept for the log.
        m.alsaFailure = m.alsa->LastFailure();
        if (!m.alsaFailure.isEmpty())
            m.alsaRetryMs = NowMs() + reopenIntervalMs_;
        LetGoOfAlsa();
    }
    // A server being asked (a hung one always is) is waited for: ALSA's
    // default device is most often that same server (PulseAudio's ALSA
    // plug-in, PipeWire's), and opened through it, would take the sound
    // from the game's own stream as the server answers again.
    const bool serverWanted =
        m.server && (m.server->IsAsking() || m.server->HasStream() || m.server->RecentlyLost());
    if (m.alsa || serverWanted || NowMs() < m.alsaRetryMs)
        return;
    // Made under the lock, as the server is: a server that takes the sound
    // as the device opens finds it there to give way.
    std::lock_guard held(m.lock);
    m.alsa = std::make_unique<AlsaOutput>(OutputHooks(Pacer::Alsa),
                                          AlsaOutput::Request{m.blockFrames, request_.serverLatencyMs});
    m.alsaInUse = m.alsa.get();
}

void SoundEngine::LetGoOfAlsa()
{
    Mixer& m = *mixer_;
    {
        std::lock_guard held(m.lock);
        m.alsaInUse = nullptr;
    }
    m.alsa.reset();
}

bool SoundEngine::OpenDecoder()
{
    Mixer& m = *mixer_;
    if (m.decoderOpen)
        return true;
    // SDL_mixer decodes on SDL's dummy output, which waits on nothing and
    // loads no sound library, whatever the environment asks for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    // The format every file is decoded to, the mixer's own. (The dummy
    // output's buffer only sets how often its idle thread wakes: 43 times
    // a second, and closing waits for it once.)
    if (opened && Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened = false;
    }
    if (!opened) {
        static bool told = false;
        if (!std::exchange(told, true))
            qCWarning(lcSound, "No sound can be decoded: %s", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(0);
    m.decoderOpen = true;
    return true;
}

bool SoundEngine::Open(int waitMs)
{
    Mixer& m = *mixer_;
    if (m.open)
        return true;
    if (!OpenDecoder())
        return false;
    outputTold_ = false;
    const bool asksServer = AsksServer();
    {
        std::lock_guard held(m.lock);
        m.mixedFrames = 0;
        m.NoteHeard(0);
        m.pacer = Pacer::Clock;
        m.taker = Pacer::Clock;
        m.clockFrame = 0;
        m.clockNs = SoundClockNs();
        m.stopping = false;
        m.losses = 0;
        m.lostWhy.clear();
        m.blockFrames = std::clamp(request_.bufferFrames, 64, 16384);
        m.tap = tap_;
        ++m.epoch;
        for (const auto& stream : m.streams) {
            std::lock_guard streamHeld(stream->lock);
            stream->mixed = true;
            stream->changed.notify_all();
        }
    }
    m.open = true;
    deviceAnswerByMs_ = NowMs() + deviceAnswerMs_;
    m.clock = std::thread([&m] { m.RunClock(); });
    m.alsaRetryMs = 0;
    m.alsaFailure.clear();
    if (asksServer) {
        // The first sounds go to the server if it answers at once. (Made
        // under the lock: the clock thread reads it once the server takes
        // the pace, which its hooks may do at once.)
        std::unique_lock held(m.lock);
        m.server = std::make_unique<SoundServer>(
            OutputHooks(Pacer::Server),
            SoundServer::Request{m.blockFrames, request_.serverLatencyMs, reopenIntervalMs_, kServerStallMs,
                                 kServerStartMs});
        m.wake.wait_for(held, std::chrono::milliseconds(std::max(0, waitMs)), [&] {
            return m.pacer != Pacer::Clock || !(m.server->IsAsking() || m.server->HasStream());
        });
    }
    ChooseOutput();
    if (waitMs > 0 && m.alsa) {
        std::unique_lock held(m.lock);
        m.wake.wait_for(held, std::chrono::milliseconds(waitMs),
                        [&] { return m.pacer != Pacer::Clock || !m.alsa->IsOpening(); });
    }

    if (waitMs > 0)
        TellOutput();
    loggedLosses_ = 0;

    const bool asksOutput = asksServer || AsksAlsa();
    if (asksOutput && !watch_ && QCoreApplication::instance()) {
        watch_ = new QTimer(QCoreApplication::instance());
        QObject::connect(watch_, &QTimer::timeout, watch_, [this] { WatchOutput(); });
    }
    if (watch_) {
        watch_->setInterval(std::min(1000, reopenIntervalMs_));
        if (asksOutput)
            watch_->start();
        else
            watch_->stop();
    }
    return true;
}

void SoundEngine::TellOutput()
{
    // The output found when the engine first opened, once in the program.
    Mixer& m = *mixer_;
    // A server that has made the game's stream has the sound, even before
    // its sink starts the stream.
    loggedOutput_ = m.taker == Pacer::Clock && ServerHasStream() ? Pacer::Server : m.taker.load();
    outputTold_ = true;
    if (firstLineSaid_)
        return;
    // ALSA's device still opening (a busy machine, a device reached through
    // a server): the line waits for its answer, and names what took the
    // sound then. The game goes on meanwhile. A device that has not
    // answered kDeviceAnswerMs after the engine opened (its opening
    // blocks: another program holds what it opens) is said to be so, and
    // "opened" follows if it opens later.
    const qint64 leftMs = deviceAnswerByMs_ - NowMs();
    const bool pending = loggedOutput_ == Pacer::Clock && m.alsa && m.alsa->IsOpening() && leftMs > 0;
    {
        std::lock_guard held(m.lock);
        m.firstLinePending = pending;
    }
    if (pending) {
        if (auto* app = QCoreApplication::instance())
            QTimer::singleShot(int(leftMs), app, [this] { WatchOutput(); });
        return;
    }
    firstLineSaid_ = true;
    if (loggedOutput_ == Pacer::Server)
        qCInfo(lcSound, "Sound output: pulseaudio, %d Hz, 1 channel(s)", kFrequency);
    else if (loggedOutput_ == Pacer::Alsa)
        qCInfo(lcSound, "Sound output: alsa (no sound server answers; ALSA's default device), %d Hz, 1 channel(s)",
               kFrequency);
    else if (!m.server && !AsksAlsa())
        qCInfo(lcSound, "Sound output: silent (SDL_AUDIODRIVER=%s asks for no sound server nor ALSA)",
               qgetenv("SDL_AUDIODRIVER").constData());
    else
        qCInfo(lcSound,
               "Sound output: none available (%s); sounds play silently, and an output is looked for again every "
               "%d s",
               qPrintable(WhyNoOutput()), reopenIntervalMs_ / 1000);
}

QString SoundEngine::WhyNoOutput() const
{
    Mixer& m = *mixer_;
    QStringList why;
    if (m.server)
        why << (m.server->IsAsking() ? QStringLiteral("the sound server does not answer")
                                     : QStringLiteral("no sound server: %1").arg(m.server->LastFailure()));
    const QString alsaFailure = m.alsa ? m.alsa->LastFailure() : m.alsaFailure;
    if (m.alsa && m.alsa->IsOpening())
        why << QStringLiteral("ALSA's default device does not open yet");
    else if (!alsaFailure.isEmpty())
        why << QStringLiteral("ALSA's default device: %1").arg(alsaFailure);
    return why.join(QStringLiteral("; "));
}

void SoundEngine::WatchOutput()
{
    Mixer& m = *mixer_;
    if (!m.open)
        return;
    ChooseOutput();
    bool firstLinePending = false;
    {
        std::lock_guard held(m.lock);
        firstLinePending = m.firstLinePending;
    }
    if (firstLinePending)
        TellOutput(); // said once the outputs have answered
    if (!outputTold_)
        return; // the warm-up's wait: its end says what the output is
    int losses = 0;
    QString why;
    {
        std::lock_guard held(m.lock);
        losses = m.losses;
        why = m.lostWhy;
    }
    // One line when the sound is lost, one when it is back.
    if (losses > loggedLosses_) {
        if (loggedOutput_ != Pacer::Clock)
            qCWarning(lcSound, "Sound output lost (%s); sounds play silently until it is back", qPrintable(why));
        loggedLosses_ = losses;
        loggedOutput_ = Pacer::Clock;
    }
    const Pacer output = m.taker;
    if (output == Pacer::Clock && loggedOutput_ == Pacer::Server && ServerHasStream())
        return; // the server starts its stream (a null sink may take 2 s)
    if (output != loggedOutput_ && output != Pacer::Clock)
        qCInfo(lcSound, "Sound output opened: %s, %d Hz", qPrintable(OutputName(output)), kFrequency);
    loggedOutput_ = output;
}

void SoundEngine::WarmUp(const QString& path)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [this, path] { WarmUpNow(path); });
}

void SoundEngine::WarmUpNow(const QString& path)
{
    if (!mixer_->open && !IsQuitting()) {
        // The server is given its time in a wait of the game's own: the
        // window goes on painting and answering meanwhile. Past it the game
        // starts on the silent output.
        Open(0);
        const qint64 deadline = NowMs() + serverAnswerMs_;
        const auto waiting = [this] {
            Mixer& m = *mixer_;
            ChooseOutput();
            return m.taker == Pacer::Clock
                && (IsAskingServer() || ServerHasStream() || (m.alsa && m.alsa->IsOpening()));
        };
        while (waiting() && NowMs() < deadline && !IsQuitting())
            WaitTicks(1);
        if (mixer_->open)
            TellOutput();
    }
    if (IsQuitting() || !Open(0))
        return;
    if (!path.isEmpty())
        Decode(path);
}

void SoundEngine::Shutdown()
{
    Mixer& m = *mixer_;
    if (watch_)
        watch_->stop();
    if (m.open) {
        StopAll();
        // The server's thread first: it ends at once, or is let go (it then
        // finds its hooks dead).
        {
            std::lock_guard held(m.lock);
            m.stopping = true;
            ++m.epoch;
            m.pacer = Pacer::Clock;
            m.taker = Pacer::Clock;
            m.alsaInUse = nullptr;
            m.firstLinePending = false;
            m.wake.notify_all();
        }
        // Both outputs' threads are let go together, after kServerLetGoMs
        // at most.
        const qint64 letGo = NowMs() + kServerLetGoMs;
        if (m.server)
            m.server->Stop(kServerLetGoMs);
        if (m.alsa)
            m.alsa->Stop(int(std::max<qint64>(0, letGo - NowMs())));
        if (m.clock.joinable())
            m.clock.join();
        m.server.reset();
        m.alsa.reset();
        {
            std::lock_guard held(m.lock);
            for (auto& playing : m.voices)
                playing = Mixer::Playing();
            for (const auto& stream : m.streams) {
                std::lock_guard streamHeld(stream->lock);
                stream->mixed = false;
                stream->count = 0;
                stream->changed.notify_all();
            }
            m.mixedFrames = 0;
        }
        m.open = false;
        for (auto& voice : voices_) {
            if (voice.owner)
                voice.owner->voice_ = -1;
            voice = Voice();
        }
        voices_.resize(1 + kEffectVoices);
    }
    if (m.decoderOpen) {
        for (const Mixer::Decoded& d : std::as_const(m.decoded)) {
            if (d.chunk)
                Mix_FreeChunk(d.chunk);
        }
        m.decoded.clear();
        m.decodedBytes = 0;
        if (m.musicChunk)
            Mix_FreeChunk(m.musicChunk);
        m.musicChunk = nullptr;
        m.musicPath.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m.decoderOpen = false;
    }
    m.decodedBudget = kDecodedBudgetBytes;
}

void SoundEngine::StopAll()
{
    for (int v = 0; v < int(voices_.size()); ++v) {
        if (Sound* owner = voices_[v].owner)
            Stop(*owner);
    }
}

QString SoundEngine::Output() const
{
    return mixer_->open ? OutputName(mixer_->taker) : QString();
}

QString SoundEngine::OutputName(Pacer output)
{
    switch (output) {
    case Pacer::Server:
        return QStringLiteral("pulseaudio");
    case Pacer::Alsa:
        return QStringLiteral("alsa");
    case Pacer::Clock:
        break;
    }
    return QStringLiteral("silent");
}

bool SoundEngine::ServerHasStream() const
{
    return mixer_->server && mixer_->server->HasStream();
}

bool SoundEngine::IsOpen() const
{
    return mixer_->open;
}

bool SoundEngine::IsOutputMissing() const
{
    return mixer_->open && (mixer_->server || AsksAlsa()) && mixer_->taker == Pacer::Clock;
}

bool SoundEngine::IsAskingServer() const
{
    return mixer_->open && mixer_->server && mixer_->server->IsAsking();
}

void SoundEngine::SetOutputRequest(const OutputRequest& request)
{
    request_.bufferFrames = std::clamp(request.bufferFrames, 64, 16384);
    request_.serverLatencyMs = std::max(0, request.serverLatencyMs);
}

SoundEngine::OutputRequest SoundEngine::CurrentOutputRequest() const
{
    return request_;
}

void SoundEngine::SetReopenIntervalForTests(int ms)
{
    reopenIntervalMs_ = std::max(1, ms);
    if (mixer_->server)
        mixer_->server->SetReopenInterval(reopenIntervalMs_);
    if (watch_)
        watch_->setInterval(std::min(1000, reopenIntervalMs_));
}

void SoundEngine::SetServerAnswerWaitForTests(int ms)
{
    serverAnswerMs_ = std::max(0, ms);
}

void SoundEngine::SetDeviceAnswerWaitForTests(int ms)
{
    deviceAnswerMs_ = std::max(0, ms);
}

void SoundEngine::AgeServerLossForTests(qint64 ms)
{
    if (mixer_->server)
        mixer_->server->AgeLossForTests(ms);
}

qint64 SoundEngine::ServerConnectionsForTests()
{
    return SoundServer::ConnectionsMade();
}

void SoundEngine::ResetLogForTests()
{
    firstLineSaid_ = false;
    loggedOutput_ = Pacer::Clock;
    loggedLosses_ = 0;
    std::lock_guard held(mixer_->lock);
    mixer_->firstLinePending = false;
}

void SoundEngine::SetSilentOutputTapForTests(SilentOutputTap tap)
{
    tap_ = std::move(tap);
}

qint64 SoundEngine::MixedFrames() const
{
    return mixer_->mixedFrames.load();
}

int SoundEngine::DecodedCount() const
{
    return int(std::count_if(mixer_->decoded.cbegin(), mixer_->decoded.cend(),
                             [](const Mixer::Decoded& d) { return d.chunk != nullptr; }));
}

Mix_Chunk* SoundEngine::Decode(const QString& path)
{
    Mixer& m = *mixer_;
    auto found = m.decoded.find(path);
    if (found == m.decoded.end()) {
        Mixer::Decoded d;
        d.chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
        if (d.chunk)
            m.decodedBytes += d.chunk->alen;
        found = m.decoded.insert(path, d);
    }
    found->lastUse = ++m.uses;
    Mix_Chunk* chunk = found->chunk;
    TrimDecoded();
    return chunk;
}

Mix_Chunk* SoundEngine::DecodeForMusicVoice(const QString& path)
{
    // The music is long, and only one plays: it is kept apart, and the
    // effects' budget does not push it out.
    Mixer& m = *mixer_;
    if (m.musicPath != path || !m.musicChunk) {
        if (m.musicChunk)
            Mix_FreeChunk(m.musicChunk); // the music voice has been silenced
        m.musicChunk = Mix_LoadWAV(QFile::encodeName(path).constData());
        m.musicPath = path;
    }
    return m.musicChunk;
}

void SoundEngine::TrimDecoded()
{
    // The sounds played longest ago go first; a sound that plays, or the one
    // just asked for, stays.
    Mixer& m = *mixer_;
    while (m.decodedBytes > m.decodedBudget) {
        QString oldest;
        qint64 oldestUse = 0;
        {
            std::lock_guard held(m.lock);
            for (auto it = m.decoded.cbegin(); it != m.decoded.cend(); ++it) {
                if (!it->chunk || it->lastUse == m.uses || (!oldest.isEmpty() && it->lastUse >= oldestUse))
                    continue;
                const auto samples = reinterpret_cast<const qint16*>(it->chunk->abuf);
                const bool playing = std::any_of(m.voices.cbegin(), m.voices.cend(), [&](const Mixer::Playing& p) {
                    return p.active && p.samples == samples;
                });
                if (!playing) {
                    oldest = it.key();
                    oldestUse = it->lastUse;
                }
            }
        }
        if (oldest.isEmpty())
            return;
        // No voice plays it, and only the main thread starts one.
        const Mixer::Decoded d = m.decoded.take(oldest);
        m.decodedBytes -= d.chunk->alen;
        Mix_FreeChunk(d.chunk);
    }
}

void SoundEngine::SetDecodedBudget(qint64 bytes)
{
    mixer_->decodedBudget = bytes;
    TrimDecoded();
}

bool SoundEngine::IsDecoded(const QString& path) const
{
    return mixer_->decoded.value(path).chunk != nullptr;
}

int SoundEngine::VoiceOf(const Sound& sound) const
{
    return IsPlaying(sound) ? sound.voice_ : -1;
}

int SoundEngine::EffectVoiceCount() const
{
    return int(voices_.size()) - 1;
}

int SoundEngine::MixerVolumeOf(int voice) const
{
    if (!mixer_->open || voice < 0 || voice >= int(voices_.size()))
        return -1;
    std::lock_guard held(mixer_->lock);
    return mixer_->voices[size_t(voice)].volume;
}

double SoundEngine::DecodedLengthMs(const QString& path)
{
    if (!OpenDecoder())
        return -1;
    Mix_Chunk* chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
    if (!chunk)
        return -1;
    const double ms = Mixer::Ms(chunk->alen / 2);
    Mix_FreeChunk(chunk);
    return ms;
}

std::shared_ptr<SoundStream> SoundEngine::OpenStream()
{
    auto state = std::make_shared<SoundStream::State>();
    std::lock_guard held(mixer_->lock);
    state->mixed = mixer_->open && !mixer_->stopping;
    state->mixer = mixer_.get();
    mixer_->streams.push_back(state);
    return std::shared_ptr<SoundStream>(new SoundStream(state));
}

std::function<void(const QString&)>& SoundEngine::UndecodableFileHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void SoundEngine::SetObserver(Observer observer)
{
    auto shared = observer ? std::make_shared<Observer>(std::move(observer)) : nullptr;
    std::lock_guard held(mixer_->lock);
    mixer_->observer = std::move(shared);
}

bool SoundEngine::IsBusy(int v) const
{
    // Busy until the mixer has told the end: a voice is never handed on
    // while the end of its last sound is still being told.
    if (!voices_[size_t(v)].owner || !mixer_->open)
        return false;
    std::lock_guard held(mixer_->lock);
    return mixer_->voices[size_t(v)].active;
}

bool SoundEngine::IsPlaying(const Sound& sound) const
{
    const int v = sound.voice_;
    return v >= 0 && v < int(voices_.size()) && voices_[size_t(v)].owner == &sound && IsBusy(v);
}

void SoundEngine::Silence(int v)
{
    Mixer& m = *mixer_;
    Voice& voice = voices_[size_t(v)];
    if (voice.owner) {
        voice.owner->voice_ = -1;
        voice.owner = nullptr;
    }
    voice.lastUsed = ++useCounter_;
    std::lock_guard held(m.lock);
    Mixer::Playing& playing = m.voices[size_t(v)];
    if (playing.active && playing.started)
        m.Tell(Mixer::Event(SoundEvent::Kind::Ended, playing, m.mixedFrames.load(), true));
    playing = Mixer::Playing();
}

void SoundEngine::Play(Sound& sound, bool looping)
{
    if (IsQuitting() || !Open(serverAnswerMs_))
        return;
    Mixer& m = *mixer_;

    const bool playing = IsPlaying(sound);
    if (!looping && sound.looping_ && playing)
        return; // a looping sound asked to play keeps looping
    GiveBackExtraVoices();

    int v = -1;
    if (playing && !(looping && sound.voice_ != kMusicVoice && !IsBusy(kMusicVoice)))
        v = sound.voice_; // again from the start, on its own voice
    if (sound.voice_ >= 0 && sound.voice_ < int(voices_.size()) && voices_[size_t(sound.voice_)].owner == &sound)
        Silence(sound.voice_);
    sound.voice_ = -1;
    if (v < 0)
        v = ChooseVoice(looping);
    if (v < 0)
        v = LendExtraVoice();
    if (voices_[size_t(v)].owner)
        Silence(v); // taken from the sound that has played longest

    Mix_Chunk* chunk = v == kMusicVoice ? DecodeForMusicVoice(sound.path_) : Decode(sound.path_);
    Mixer::Playing what;
    what.path = sound.path_;
    what.voice = v;
    what.looping = looping;
    what.volume = MixerVolume(sound.volume_);
    {
        std::lock_guard held(m.lock);
        SoundEvent played;
        played.kind = SoundEvent::Kind::Played;
        played.path = sound.path_;
        played.voice = v;
        played.looping = looping;
        played.mixerMs = Mixer::Ms(m.mixedFrames.load());
        m.Tell(played);
        if (chunk) {
            what.samples = reinterpret_cast<const qint16*>(chunk->abuf);
            what.length = chunk->alen / 2;
            what.active = true;
            m.voices[size_t(v)] = what;
        }
    }
    if (!chunk) {
        // A file that does not decode ends at once.
        static QHash<QString, bool> told;
        if (!told.contains(sound.path_)) {
            told.insert(sound.path_, true);
            qCWarning(lcSound, "Cannot play %s: %s", qPrintable(sound.path_), SDL_GetError());
            if (UndecodableFileHook())
                UndecodableFileHook()(sound.path_);
        }
        GiveBackExtraVoices();
        return;
    }
    Voice& voice = voices_[size_t(v)];
    voice.owner = &sound;
    voice.startedAt = voice.lastUsed = ++useCounter_;
    sound.voice_ = v;
    sound.looping_ = looping;
}

void SoundEngine::Stop(Sound& sound)
{
    const int v = sound.voice_;
    sound.voice_ = -1;
    if (v < 0 || v >= int(voices_.size()) || voices_[size_t(v)].owner != &sound)
        return;
    Silence(v);
    GiveBackExtraVoices();
}

void SoundEngine::ApplyVolume(Sound& sound)
{
    if (!IsPlaying(sound))
        return;
    std::lock_guard held(mixer_->lock);
    mixer_->voices[size_t(sound.voice_)].volume = MixerVolume(sound.volume_);
}

int SoundEngine::ChooseVoice(bool looping) const
{
    if (looping && !IsBusy(kMusicVoice))
        return kMusicVoice;

    int best = -1;
    for (int v = 1; v <= kEffectVoices; ++v) {
        if (!IsBusy(v) && (best < 0 || voices_[size_t(v)].lastUsed < voices_[size_t(best)].lastUsed))
            best = v;
    }
    if (best >= 0)
        return best;

    // Every voice is busy: take the one playing for longest, sparing looping
    // sounds while a one-shot sound can give way, and never a sound that a
    // wait is on.
    for (int v = 1; v < int(voices_.size()); ++v) {
        const Sound* owner = voices_[size_t(v)].owner;
        if (!IsBusy(v) || owner->IsAwaited())
            continue;
        if (best < 0) {
            best = v;
            continue;
        }
        const bool loops = owner->looping_;
        const bool bestLoops = voices_[size_t(best)].owner->looping_;
        if (loops != bestLoops) {
            if (bestLoops)
                best = v;
        } else if (voices_[size_t(v)].startedAt < voices_[size_t(best)].startedAt) {
            best = v;
        }
    }
    return best; // -1: a further voice must be lent
}

int SoundEngine::LendExtraVoice()
{
    for (int v = 1 + kEffectVoices; v < int(voices_.size()); ++v) {
        if (!IsBusy(v))
            return v;
    }
    if (int(voices_.size()) >= kMaxVoices) {
        // Never seen: as many nested waits as voices. The oldest gives way.
        int oldest = 1;
        for (int v = 2; v < int(voices_.size()); ++v) {
            if (voices_[size_t(v)].startedAt < voices_[size_t(oldest)].startedAt)
                oldest = v;
        }
        return oldest;
    }
    voices_.emplace_back();
    return int(voices_.size()) - 1;
}

void SoundEngine::GiveBackExtraVoices()
{
    // Lent voices go from the top down once nothing plays on them.
    int count = int(voices_.size());
    while (count > 1 + kEffectVoices && !IsBusy(count - 1)) {
        if (Sound* owner = voices_[size_t(count - 1)].owner)
            owner->voice_ = -1;
        --count;
    }
    voices_.resize(size_t(count));
}
