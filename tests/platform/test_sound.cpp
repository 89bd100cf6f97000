// Sounds played for real through the mixer (the silent output, as the test
// main selects it), observed as the engine tells them: which sound started
// and ended, when in the mixer's output, and on which voice.
#include "platform/Dictionary.h"
#include "platform/Quit.h"
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "support/PrivateSoundServer.h"
#include "support/SoundRecorder.h"
#include "support/TestSoundCard.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = SoundEvent::Kind;
using testsupport::FileNameOf;
using testsupport::SoundRecorder;

// Generous deadlines: they only bound a failing test, a passing one returns
// as soon as the condition holds.
constexpr int kDeadlineMs = testsupport::kHangMs;
// A time between two questions to a missing server that no test waits for:
// what comes back before it came back by another way.
constexpr int kNeverAgainMs = 10 * testsupport::kHangMs;

// The fixtures' lengths in the mixer's output (ms).
constexpr double kBeepWavMs = 300;
constexpr double kLongMp3Ms = 3000;
// One buffer of the mixer: starts and ends fall on buffer boundaries.
constexpr double kBufferMs = 1000.0 * SoundEngine::kBufferFrames / SoundEngine::kFrequency;

// Waits without running any event loop: the mixer alone must end the sound.
bool SleepUntil(const std::function<bool()>& condition, int timeoutMs = kDeadlineMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

using testsupport::OpenSoundFixture;

// Every test starts and ends with the output closed, so that voices and
// decoded files do not depend on the tests run before.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { Engine().Shutdown(); }
    void TearDown() override
    {
        ResetQuittingForTests();
        Engine().Shutdown();
    }
    static SoundEngine& Engine() { return SoundEngine::Instance(); }

    // Whether the output kept the real time while the sound of heard (its
    // Started and Ended events) played: its end was told no sooner after its
    // start than the sound lasts in the mixer's output, give or take the
    // buffers they fall in. An output that ran ahead of the clock would tell
    // it sooner; a busy machine can only tell it later, but for a block it
    // may be behind when it tells the start and one it may be held up
    // while it mixes it. An output with a queue (a sound server's, ALSA's
    // device: queueMs) mixes as much ahead of what is heard as it has room
    // for: held up by a busy machine as the sound starts, its queue run
    // down, it tells the end that much sooner, and the sound is still heard
    // in its time.
    static ::testing::AssertionResult KeptRealTime(const std::vector<SoundEvent>& heard, int queueMs = 0)
    {
        if (heard.size() != 2)
            return ::testing::AssertionFailure() << heard.size() << " events instead of a start and an end";
        const double mixedMs = heard[1].mixerMs - heard[0].mixerMs;
        const double toldAfterMs = double(heard[1].clockNs - heard[0].clockNs) / 1e6;
        if (toldAfterMs >= mixedMs - 3 * kBufferMs - queueMs)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mixedMs << " ms of sound told over " << toldAfterMs << " ms";
    }

    // Waits (without an event loop) until the mixer's output has gone past
    // ms: a short sound (beep.mp3) played now starts where the mixer is; it
    // is played again as long as it starts short of ms. With a negative ms,
    // until the mixer has started a sound asked for now.
    bool MixedPast(double ms)
    {
        const SoundRef probe = OpenSoundFixture("beep.mp3");
        size_t seen = 0;
        return SleepUntil([&] {
            const auto started = recorder.Events(Kind::Started);
            for (size_t i = seen; i < started.size(); ++i) {
                if (FileNameOf(started[i]) == QStringLiteral("beep.mp3") && started[i].mixerMs > ms)
                    return true;
            }
            seen = started.size();
            if (!probe->IsPlaying())
                probe->Play();
            return false;
        });
    }

    // The Started and Ended events of one sound, by file name, in order.
    std::vector<SoundEvent> Heard(const QString& fileName) const
    {
        std::vector<SoundEvent> heard;
        for (const SoundEvent& event : recorder.Events()) {
            if (event.kind != Kind::Played && FileNameOf(event) == fileName)
                heard.push_back(event);
        }
        return heard;
    }

    SoundRecorder recorder;
};

TEST_F(SoundTest, OpenGivesNothingForAMissingOrUnusablePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cases[] = {
        QString(),
        testsupport::FixturePath("no-such-file.mp3"),
        dir.path(), // a folder
    };
    for (const QString& path : cases)
        EXPECT_EQ(Sound::Open(path), nullptr) << path.toStdString();

    const QString path = testsupport::FixturePath("beep.mp3");
    auto sound = Sound::Open(path);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Path(), path);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->Volume(), 100);
    // Opening decodes nothing and opens no output.
    EXPECT_FALSE(Engine().IsOpen());
    EXPECT_EQ(Engine().DecodedCount(), 0);
}

TEST_F(SoundTest, PlaysAnMp3AndAWavToTheirEndWithoutAnEventLoop)
{
    const struct {
        const char* name;
        double lengthMs; // decoded: the MP3 without its encoder's delay and padding
        // SDL_mixer resamples this 22 kHz MP3 in steps that, for some buffer
        // lengths of the mixer (441 frames among them), leave up to 1024
        // samples of silence at its end (the game's MP3s are 44.1 kHz: none).
        double tailMs;
    } cases[] = {{"beep.mp3", 342, 24}, {"beep.wav", kBeepWavMs, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double decodedMs = Engine().DecodedLengthMs(testsupport::FixturePath(c.name));
        EXPECT_GE(decodedMs, c.lengthMs - 1);
        EXPECT_LE(decodedMs, c.lengthMs + c.tailMs + 1);
        recorder.Clear();
        auto sound = OpenSoundFixture(c.name);
        sound->Play();
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_GE(Engine().VoiceOf(*sound), 1);
        ASSERT_TRUE(SleepUntil([&] { return !sound->IsPlaying(); }));
        EXPECT_EQ(Engine().VoiceOf(*sound), -1);

        const auto heard = Heard(QString::fromLatin1(c.name));
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].kind, Kind::Started);
        EXPECT_EQ(heard[1].kind, Kind::Ended);
        EXPECT_FALSE(heard[1].cut);
        EXPECT_EQ(heard[0].voice, heard[1].voice);
        EXPECT_NEAR(heard[1].mixerMs - heard[0].mixerMs, decodedMs, 1); // heard whole
        // In real time, also through the silent output.
        EXPECT_TRUE(KeptRealTime(heard));
    }
    EXPECT_EQ(Engine().Output(), QStringLiteral("silent"));
}

TEST_F(SoundTest, EveryPlayIsFollowedByItsStartOnItsVoice)
{
    auto sound = OpenSoundFixture("beep.wav");
    Engine().WarmUpNow(sound->Path()); // decoded: the time of a Play is the mixer's alone
    for (int i = 0; i < 10; ++i) {
        recorder.Clear();
        sound->Play();
        ASSERT_TRUE(SleepUntil([&] { return !sound->IsPlaying(); }));
        const auto played = recorder.Events(Kind::Played);
        const auto started = recorder.Events(Kind::Started);
        ASSERT_EQ(played.size(), 1u);
        ASSERT_EQ(started.size(), 1u);
        // (How soon is the benchmark's to tell: this machine may be busy.)
        EXPECT_GE(started[0].mixerMs, played[0].mixerMs);
        EXPECT_GE(started[0].clockNs, played[0].clockNs);
        EXPECT_EQ(started[0].voice, played[0].voice);
    }
}

TEST_F(SoundTest, StopEndsPlaybackAtOnceAndPlayStartsAgainFromTheStart)
{
    auto sound = OpenSoundFixture("long.mp3");
    sound->Play();
    const int voice = Engine().VoiceOf(*sound);
    ASSERT_GE(voice, 1);
    // Stopped once it is heard.
    ASSERT_TRUE(SleepUntil([&] { return Heard("long.mp3").size() == 1; }));
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*sound), -1);
    ASSERT_TRUE(SleepUntil([&] { return Heard("long.mp3").size() == 2; }));
    EXPECT_FALSE(sound->IsPlaying());
    sound->Stop(); // stopping an idle sound is harmless

    auto heard = Heard("long.mp3");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[1].kind == Kind::Ended && heard[1].cut);
    EXPECT_GT(heard[1].mixerMs - heard[0].mixerMs, 0);
    EXPECT_LT(heard[1].mixerMs - heard[0].mixerMs, kLongMp3Ms);

    // Again, and a Play while it plays starts it over: the first run is cut,
    // the second is heard whole.
    recorder.Clear();
    sound->Play();
    const int again = Engine().VoiceOf(*sound);
    EXPECT_NE(again, voice); // the voice left unused longest
    ASSERT_TRUE(SleepUntil([&] { return Heard("long.mp3").size() == 1; }));
    sound->Play();
    EXPECT_EQ(Engine().VoiceOf(*sound), again);
    ASSERT_TRUE(SleepUntil([&] { return !sound->IsPlaying(); }));
    heard = Heard("long.mp3");
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_TRUE(heard[1].cut);
    EXPECT_EQ(heard[2].kind, Kind::Started);
    EXPECT_FALSE(heard[3].cut);
    EXPECT_NEAR(heard[3].mixerMs - heard[2].mixerMs, kLongMp3Ms, 60);
}

TEST_F(SoundTest, LoopingPlaysOnTheMusicVoiceUntilStopped)
{
    auto sound = OpenSoundFixture("beep.wav"); // 0.3 s
    sound->PlayLooping();
    EXPECT_EQ(Engine().VoiceOf(*sound), SoundEngine::kMusicVoice);
    ASSERT_TRUE(SleepUntil([&] { return Heard("beep.wav").size() == 1; }));
    const double start = Heard("beep.wav")[0].mixerMs;
    ASSERT_TRUE(MixedPast(start + 3 * kBeepWavMs)); // three times the file's length
    EXPECT_TRUE(sound->IsPlaying());
    // Asked to play while it loops, it goes on looping.
    sound->Play();
    ASSERT_TRUE(MixedPast(start + 4.5 * kBeepWavMs));
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*sound), SoundEngine::kMusicVoice);
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    auto heard = Heard("beep.wav");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].looping);
    EXPECT_GT(heard[1].mixerMs - heard[0].mixerMs, 2 * kBeepWavMs); // past its end, twice

    // Played once again, it ends at the end of the file.
    sound->Play();
    EXPECT_GE(Engine().VoiceOf(*sound), 1);
    ASSERT_TRUE(SleepUntil([&] { return !sound->IsPlaying(); }));

    // Played, then looped (the music switch): it moves to the music voice.
    sound->Play();
    sound->PlayLooping();
    EXPECT_EQ(Engine().VoiceOf(*sound), SoundEngine::kMusicVoice);
    sound->Stop();
}

TEST_F(SoundTest, FilesThatDoNotDecodeNeverPlayAndLeaveTheEngineUsable)
{
    auto broken = OpenSoundFixture("broken.mp3"); // a text file
    ASSERT_NE(broken, nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        broken->Play();
        EXPECT_FALSE(broken->IsPlaying());
        broken->PlayLooping();
        EXPECT_FALSE(broken->IsPlaying());
        EXPECT_EQ(Engine().VoiceOf(*broken), -1);
    }
    WaitWhilePlaying(broken); // returns at once

    auto good = OpenSoundFixture("beep.wav");
    good->Play();
    EXPECT_TRUE(good->IsPlaying());
    ASSERT_TRUE(SleepUntil([&] { return !good->IsPlaying(); }));
    EXPECT_TRUE(Heard("broken.mp3").empty());
    EXPECT_EQ(Heard("beep.wav").size(), 2u);
}

// The handle a game gets for a file it cannot play: nothing reaches the
// mixer, and a wait on it is over at once.
TEST_F(SoundTest, ASilentHandlePlaysNothingAndNeverHoldsAWait)
{
    const QString path = testsupport::FixturePath("beep.wav"); // a good file: still silent
    const SoundRef silent = Sound::Silent(path);
    ASSERT_NE(silent, nullptr);
    EXPECT_TRUE(silent->IsSilent());
    EXPECT_FALSE(OpenSoundFixture("beep.wav")->IsSilent());
    EXPECT_EQ(silent->Path(), path);
    silent->SetVolume(30);
    EXPECT_EQ(silent->Volume(), 30);
    silent->Play();
    EXPECT_FALSE(silent->IsPlaying());
    silent->PlayLooping();
    EXPECT_FALSE(silent->IsPlaying());
    silent->Stop();
    WaitWhilePlaying(silent); // returns at once
    EXPECT_TRUE(recorder.Events().empty());
    EXPECT_FALSE(Engine().IsOpen());
}

TEST_F(SoundTest, EachFileIsDecodedOnceAndPlaysFromMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("copy.wav");
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("beep.wav"), path));
    auto first = Sound::Open(path);
    auto second = Sound::Open(path); // another handle on the same file
    first->Play();
    second->Play();
    EXPECT_EQ(Engine().DecodedCount(), 1);
    // Gone from the disk, it still plays: nothing a child hears is lost.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(SleepUntil([&] { return !first->IsPlaying() && !second->IsPlaying(); }));
    first->Play();
    EXPECT_TRUE(first->IsPlaying());
    first->Stop();
}

TEST_F(SoundTest, DecodedSoundsStayWithinTheirBudgetAndAPlayingOneIsKept)
{
    // Four files of 3 s (about 265 kB decoded each), a budget for two.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<SoundRef> sounds;
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("long%1.mp3").arg(i));
        ASSERT_TRUE(QFile::copy(testsupport::FixturePath("long.mp3"), path));
        sounds.push_back(Sound::Open(path));
    }
    Engine().WarmUpNow();
    Engine().SetDecodedBudget(600 * 1024);

    sounds[0]->Play(); // plays on while the others come and go
    for (int i = 1; i < 4; ++i) {
        sounds[i]->Play();
        sounds[i]->Stop();
    }
    EXPECT_TRUE(sounds[0]->IsPlaying());
    EXPECT_TRUE(Engine().IsDecoded(sounds[0]->Path()));
    EXPECT_FALSE(Engine().IsDecoded(sounds[1]->Path())); // the oldest of the idle ones
    EXPECT_TRUE(Engine().IsDecoded(sounds[3]->Path()));
    EXPECT_EQ(Engine().DecodedCount(), 2);

    // Let go, a sound plays again: decoded anew, heard whole.
    sounds[0]->Stop();
    recorder.Clear();
    sounds[1]->Play();
    ASSERT_TRUE(SleepUntil([&] { return !sounds[1]->IsPlaying(); }));
    const auto heard = Heard("long1.mp3");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1].cut);
    EXPECT_NEAR(heard[1].mixerMs - heard[0].mixerMs, kLongMp3Ms, 60);
    EXPECT_LE(Engine().DecodedCount(), 2);
}

TEST_F(SoundTest, VolumeIsClampedSharedAndMappedOntoTheMixer)
{
    auto sound = OpenSoundFixture("long.mp3");
    const struct {
        int set;
        int expected;
    } cases[] = {{42, 42}, {-5, 0}, {0, 0}, {100, 100}, {250, 100}};
    for (const auto& c : cases) {
        sound->SetVolume(c.set);
        EXPECT_EQ(sound->Volume(), c.expected) << c.set;
    }

    SoundRef other = sound; // another holder of the same handle
    other->SetVolume(30);
    EXPECT_EQ(sound->Volume(), 30);

    const struct {
        int volume;
        int mixer; // on the mixer's 0-128 scale
    } levels[] = {{0, 0}, {25, 32}, {30, 38}, {40, 51}, {80, 102}, {100, 128}};
    sound->Play();
    const int voice = Engine().VoiceOf(*sound);
    for (const auto& l : levels) {
        sound->SetVolume(l.volume); // applies at once to the playing sound
        EXPECT_EQ(Engine().MixerVolumeOf(voice), l.mixer) << l.volume;
    }
    sound->Stop();

    // The music voice too, and a voice taken by another sound takes its volume.
    sound->SetVolume(40);
    sound->PlayLooping();
    EXPECT_EQ(Engine().MixerVolumeOf(SoundEngine::kMusicVoice), 51);
    auto quiet = OpenSoundFixture("beep.wav");
    quiet->SetVolume(10);
    quiet->Play();
    EXPECT_EQ(Engine().MixerVolumeOf(Engine().VoiceOf(*quiet)), 13);
    Engine().StopAll();
}

TEST_F(SoundTest, MoreSoundsThanVoicesCutTheOldestAndSpareTheMusic)
{
    auto music = OpenSoundFixture("long.mp3");
    music->PlayLooping();
    std::vector<SoundRef> sounds;
    const int played = SoundEngine::kEffectVoices + 3;
    for (int i = 0; i < played; ++i) {
        sounds.push_back(OpenSoundFixture("long.mp3"));
        sounds.back()->Play();
        // Heard before the next comes (the music is heard first).
        ASSERT_TRUE(SleepUntil([&] { return recorder.Events(Kind::Started).size() >= size_t(i) + 2; }));
    }
    std::set<int> voices;
    for (int i = 0; i < played; ++i) {
        const Sound& sound = *sounds[i];
        if (i < played - SoundEngine::kEffectVoices) {
            EXPECT_FALSE(sound.IsPlaying()) << i;
            EXPECT_EQ(Engine().VoiceOf(sound), -1) << i;
        } else {
            EXPECT_TRUE(sound.IsPlaying()) << i;
            voices.insert(Engine().VoiceOf(sound));
        }
    }
    EXPECT_EQ(voices, (std::set<int>{1, 2, 3, 4}));
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*music), SoundEngine::kMusicVoice);
    EXPECT_EQ(Engine().EffectVoiceCount(), SoundEngine::kEffectVoices);

    // A freed voice goes to the next sound and nobody else is cut off.
    const int freed = Engine().VoiceOf(*sounds[played - 2]);
    sounds.erase(sounds.end() - 2); // destroyed while playing
    auto next = OpenSoundFixture("beep.wav");
    next->Play();
    EXPECT_EQ(Engine().VoiceOf(*next), freed);
    for (int i = played - SoundEngine::kEffectVoices; i < int(sounds.size()); ++i)
        EXPECT_TRUE(sounds[i]->IsPlaying()) << i;

    Engine().StopAll();
    EXPECT_FALSE(music->IsPlaying());
    for (const auto& sound : sounds)
        EXPECT_FALSE(sound->IsPlaying());
    // Every sound heard was told as cut: none of them could play to its end.
    const auto ended = recorder.Events(Kind::Ended);
    EXPECT_EQ(ended.size(), recorder.Events(Kind::Started).size());
    EXPECT_TRUE(std::all_of(ended.begin(), ended.end(), [](const SoundEvent& e) { return e.cut; }));
}

TEST_F(SoundTest, QuittingStopsEverySoundAndSilencesPlay)
{
    auto music = OpenSoundFixture("long.mp3");
    auto effect = OpenSoundFixture("long.mp3");
    music->PlayLooping();
    effect->Play();
    ASSERT_TRUE(music->IsPlaying() && effect->IsPlaying());

    SetQuitting();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(effect->IsPlaying());
    recorder.Clear();
    effect->Play();
    music->PlayLooping();
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(recorder.Events().empty()); // nothing asked
    // Nothing mixed either: a sound played after them is heard alone (the
    // mixer starts what it is asked for in order).
    ResetQuittingForTests();
    ASSERT_TRUE(MixedPast(-1));
    for (const SoundEvent& event : recorder.Events())
        EXPECT_EQ(FileNameOf(event), QStringLiteral("beep.mp3")) << "heard after quitting";
    Engine().StopAll();
    recorder.Clear();

    effect->Play();
    EXPECT_TRUE(effect->IsPlaying());
    effect->Stop();
}

TEST_F(SoundTest, ShutdownClosesTheOutputAndHandlesPlayAgainAfterIt)
{
    auto music = OpenSoundFixture("long.mp3");
    auto effect = OpenSoundFixture("beep.wav");
    music->PlayLooping();
    effect->Play();
    EXPECT_TRUE(Engine().IsOpen());
    EXPECT_EQ(Engine().DecodedCount(), 1); // the music is streamed

    Engine().Shutdown();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_FALSE(Engine().IsOpen());
    EXPECT_EQ(Engine().DecodedCount(), 0);
    Engine().Shutdown();

    effect->Play();
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(Engine().IsOpen());
    ASSERT_TRUE(SleepUntil([&] { return !effect->IsPlaying(); }));
}

// Opening the output sets the sound server's latency variable while other
// threads may read the environment (GStreamer starts beside it): the entry
// exists from the program's start (PrepareMediaEnvironment), so opening only
// changes its value and never moves the environment from under them.
TEST_F(SoundTest, OpeningTheOutputNeverAddsToTheEnvironment)
{
    const auto count = [] {
        int n = 0;
        while (environ[n])
            ++n;
        return n;
    };
    char** const before = environ;
    const int entries = count();
    Engine().WarmUpNow();
    ASSERT_TRUE(Engine().IsOpen());
    EXPECT_EQ(environ, before);
    EXPECT_EQ(count(), entries);
}

TEST_F(SoundTest, WarmUpOpensTheOutputAndDecodesTheFileFromTheEventLoop)
{
    const QString path = testsupport::FixturePath("beep.wav");
    Engine().WarmUp(path);
    EXPECT_FALSE(Engine().IsOpen()); // the work is left to the event loop
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Engine().DecodedCount() == 1; }));
    EXPECT_TRUE(Engine().IsOpen());
    Engine().WarmUpNow(path); // once is enough
    EXPECT_EQ(Engine().DecodedCount(), 1);

    auto click = Sound::Open(path);
    click->Play();
    EXPECT_TRUE(click->IsPlaying());
    EXPECT_EQ(Engine().DecodedCount(), 1);
    click->Stop();
}

TEST_F(SoundTest, AWaitedSoundIsNeverCutAndTheWaitLastsItsLength)
{
    // A prompt that the game waits on, while more effects start than there
    // are voices: the prompt is heard to its end, and the wait lasts as long.
    auto prompt = OpenSoundFixture("long.mp3");
    std::vector<SoundRef> effects;
    for (int i = 0; i < SoundEngine::kEffectVoices + 2; ++i)
        effects.push_back(OpenSoundFixture("beep.wav"));
    prompt->Play();
    QTimer::singleShot(50, [&] {
        for (const auto& effect : effects)
            effect->Play();
    });
    WaitWhilePlaying(prompt);
    EXPECT_FALSE(prompt->IsPlaying());
    // The wait lasted until the prompt's end had been mixed: all of it.
    auto heard = Heard("long.mp3");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1].cut);
    EXPECT_NEAR(heard[1].mixerMs - heard[0].mixerMs, Engine().DecodedLengthMs(prompt->Path()), 2 * kBufferMs);
    Engine().StopAll();

    // Once nobody waits on it, a sound gives its voice up as before.
    prompt->Play();
    for (const auto& effect : effects)
        effect->Play();
    EXPECT_FALSE(prompt->IsPlaying());
    Engine().StopAll();
}

TEST_F(SoundTest, WhenEverySoundIsAwaitedAFurtherVoiceIsLentAndGivenBack)
{
    // Nested waits, each on its own sound, until every effect voice is held
    // by an awaited sound; one more sound then gets a voice of its own.
    std::vector<SoundRef> prompts;
    for (int i = 0; i < SoundEngine::kEffectVoices; ++i)
        prompts.push_back(OpenSoundFixture("long.mp3"));
    auto extra = OpenSoundFixture("beep.wav");
    int extraVoice = -1;
    bool allPlaying = false;
    std::function<void(int)> awaitFrom = [&](int i) {
        if (i == int(prompts.size())) {
            extra->Play();
            extraVoice = Engine().VoiceOf(*extra);
            allPlaying = std::all_of(prompts.begin(), prompts.end(), [](const SoundRef& p) { return p->IsPlaying(); });
            for (const auto& p : prompts)
                p->Stop(); // let the waits end
            return;
        }
        prompts[i]->Play();
        QTimer::singleShot(0, [&, i] { awaitFrom(i + 1); });
        WaitWhilePlaying(prompts[i]);
    };
    awaitFrom(0);
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return extraVoice >= 0; }));
    EXPECT_TRUE(allPlaying);
    EXPECT_GT(extraVoice, SoundEngine::kEffectVoices);
    ASSERT_TRUE(SleepUntil([&] { return !extra->IsPlaying(); }));
    EXPECT_EQ(Heard("beep.wav").size(), 2u); // heard whole

    // Its voice goes back at the next sound played or stopped.
    auto after = OpenSoundFixture("beep.wav");
    after->Play();
    EXPECT_EQ(Engine().EffectVoiceCount(), SoundEngine::kEffectVoices);
    after->Stop();
}

TEST_F(SoundTest, SoundsOneAfterAnotherAreHeardInOrderWithoutOverlap)
{
    // The game's roads: a sound, a wait on it, the next sound.
    auto first = OpenSoundFixture("beep.wav");
    auto second = OpenSoundFixture("beep.mp3");
    first->Play();
    WaitWhilePlaying(first);
    second->Play();
    WaitWhilePlaying(second);
    const auto a = Heard("beep.wav");
    const auto b = Heard("beep.mp3");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_GE(b[0].mixerMs, a[1].mixerMs);
}

TEST_F(SoundTest, ThousandsOfRandomPlaysAndStopsNeverHangOrLoseTrack)
{
    // Overlapping plays, stops, loops switched on and off, waits and volume
    // changes in a random order: every call returns, and at the end nothing
    // plays and every voice is back.
    const char* files[] = {"beep.mp3", "beep.wav", "long.mp3"};
    std::vector<SoundRef> sounds;
    for (int i = 0; i < 12; ++i)
        sounds.push_back(OpenSoundFixture(files[i % 3]));
    std::mt19937 random(20261214);
    for (int step = 0; step < 3000; ++step) {
        SoundRef& sound = sounds[random() % sounds.size()];
        switch (random() % 8) {
        case 0: case 1: case 2: sound->Play(); break;
        case 3: sound->Stop(); break;
        case 4: sound->PlayLooping(); break;
        case 5: sound->SetVolume(int(random() % 101)); break;
        case 6: if (random() % 50 == 0) WaitTicks(1); break;
        case 7: (void)sound->IsPlaying(); break;
        }
        if (step % 500 == 0)
            Sleep(5); // let the mixer run between bursts
    }
    Engine().StopAll();
    for (const auto& sound : sounds)
        EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(Engine().EffectVoiceCount(), SoundEngine::kEffectVoices);
    // Every sound heard was heard once to its end or its cut.
    const auto started = recorder.Events(Kind::Started).size();
    const auto ended = recorder.Events(Kind::Ended).size();
    EXPECT_EQ(started, ended);
}

TEST_F(SoundTest, WithoutASoundServerTheSilentOutputKeepsTheRealTime)
{
    // As on a machine with no sound server: the one asked for is not there
    // (and no sound card is looked for).
    QTemporaryDir dir;
    testsupport::EnvGuard driver("SDL_AUDIODRIVER");
    testsupport::EnvGuard server("PULSE_SERVER");
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath("no-such-server")));
    auto sound = OpenSoundFixture("beep.wav");
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(Engine().Output(), QStringLiteral("silent"));
    EXPECT_TRUE(Engine().IsOutputMissing());
    ASSERT_TRUE(SleepUntil([&] { return !sound->IsPlaying(); }));
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("beep.wav").size() == 2; }));
    EXPECT_TRUE(KeptRealTime(Heard("beep.wav")));
}

// What the engine says in the log, while it lives.
class SoundLog {
public:
    SoundLog()
    {
        current = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (current && context.category && qstrcmp(context.category, "tapelounet.sound") == 0)
                current->lines_.push_back(text);
        });
    }
    ~SoundLog()
    {
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    int Count(const char* words) const
    {
        return int(std::count_if(lines_.begin(), lines_.end(),
                                 [&](const QString& line) { return line.contains(QLatin1String(words)); }));
    }
    QString All() const { return lines_.join(u'\n'); }

private:
    static inline SoundLog* current = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

// ALSA's default device for a test, through ALSA_CONFIG_PATH while it
// lives: ALSA's file plug-in over its null device, which takes sound as
// fast as it is given, writing what it is given into Path(); or, broken, a
// device over one that does not exist.
class AlsaDefaultDevice {
public:
    enum class Kind { File, Broken };
    explicit AlsaDefaultDevice(Kind kind = Kind::File)
    {
        const QByteArray pcm = kind == Kind::File
            ? "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" + QFile::encodeName(Path())
                + "\"\n  format \"raw\"\n}\n"
            : QByteArray("pcm.!default {\n  type plug\n  slave.pcm \"no_such_device\"\n}\n");
        QFile config(dir_.filePath(QStringLiteral("asound.conf")));
        if (config.open(QIODevice::WriteOnly))
            config.write(pcm);
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(config.fileName()));
    }
    QString Path() const { return dir_.filePath(QStringLiteral("heard.raw")); }
    bool Exists() const { return QFileInfo::exists(Path()); }
    // What the device was given so far, in bytes (16 bits a frame).
    qint64 Size() const { return QFileInfo(Path()).size(); }

private:
    QTemporaryDir dir_;
    testsupport::EnvGuard config_{"ALSA_CONFIG_PATH"};
};

// A device that takes no sound once full: the file is a FIFO, which ALSA's
// device opens once the test has opened its reading end, and which the test
// never reads (64 KiB fill it, then every write waits). As it goes it reads
// the FIFO to its end, so that the device's thread, let go by the engine,
// ends rather than wait for ever.
class AlsaFifoDevice : public AlsaDefaultDevice {
public:
    AlsaFifoDevice()
    {
        mkfifo(QFile::encodeName(Path()).constData(), 0600);
        // A writer that outlives the reader sees EPIPE rather than end the
        // test program.
        previousPipeSignal_ = signal(SIGPIPE, SIG_IGN);
    }
    ~AlsaFifoDevice()
    {
        if (reader_ < 0)
            OpenReadingEnd();
        const bool drained = SleepUntil([&] {
            char buffer[65536];
            ssize_t got = 0;
            while ((got = read(reader_, buffer, sizeof buffer)) > 0) {
            }
            return got == 0; // every writer has closed it
        });
        close(reader_);
        if (drained)
            signal(SIGPIPE, previousPipeSignal_);
    }
    void OpenReadingEnd() { reader_ = open(QFile::encodeName(Path()).constData(), O_RDONLY | O_NONBLOCK); }

private:
    int reader_ = -1;
    sighandler_t previousPipeSignal_ = SIG_DFL;
};

// A machine with ALSA alone: no sound server answers, and the sound goes to
// ALSA's default device, here a file (ALSA's file plug-in over its null
// device, which takes sound as fast as it is given: the output holds it to
// the clock). The device is written on the output's own thread: the main
// thread never waits on it.
TEST_F(SoundTest, WithoutASoundServerTheSoundGoesToAlsasDefaultDeviceInRealTime)
{
    QTemporaryDir dir;
    testsupport::EnvGuard driver("SDL_AUDIODRIVER");
    testsupport::EnvGuard server("PULSE_SERVER");
    qunsetenv("SDL_AUDIODRIVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath("no-such-server")));
    const AlsaDefaultDevice device;

    Engine().WarmUpNow();
    ASSERT_TRUE(SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("alsa"); }))
        << Engine().Output().toStdString();
    EXPECT_FALSE(Engine().IsOutputMissing());
    auto beep = OpenSoundFixture("beep.wav");
    recorder.Clear();
    beep->Play();
    WaitWhilePlaying(beep);
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("beep.wav").size() == 2; }));
    EXPECT_TRUE(KeptRealTime(Heard("beep.wav"), SoundEngine::kServerLatencyMs));
    // What the device was given holds the beep.
    Engine().Shutdown();
    QFile heard(device.Path());
    ASSERT_TRUE(heard.open(QIODevice::ReadOnly));
    const QByteArray bytes = heard.readAll();
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        qint16 sample = 0;
        std::memcpy(&sample, bytes.constData() + i, 2);
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    EXPECT_GT(loudest, 1000) << bytes.size() << " bytes given to the device";
}

// The terminal's first line names the output that took the sound, or says
// why none did: each output's reason, ALSA's too (its output is let go once
// it fails), with the device that failed as ALSA names it. A device still
// opening as the warm-up's wait ends (here one that opens only once the
// test has opened its FIFO) has the line wait for it, the game going on
// meanwhile, but not past kDeviceAnswerMs: a device whose opening blocks
// (held by another program) is said not to open yet, and "opened" follows
// once it does.
TEST_F(SoundTest, TheFirstLineNamesTheOutputThatTookTheSoundOrWhyNoneDid)
{
    QTemporaryDir dir;
    testsupport::EnvGuard driver("SDL_AUDIODRIVER");
    testsupport::EnvGuard server("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath("no-such-server")));
    const auto firstLine = [](const SoundLog& log) {
        return SoundRecorder::WaitUntil([&] { return log.Count("Sound output:") >= 1; });
    };
    {
        SCOPED_TRACE("neither opens");
        // Both are asked, and both have failed by the end of the warm-up's
        // wait, however busy the machine.
        qunsetenv("SDL_AUDIODRIVER");
        Engine().SetServerAnswerWaitForTests(kNeverAgainMs);
        const AlsaDefaultDevice device(AlsaDefaultDevice::Kind::Broken);
        SoundLog log;
        Engine().WarmUpNow();
        ASSERT_TRUE(firstLine(log));
        EXPECT_EQ(log.Count("Sound output: none available"), 1) << log.All().toStdString();
        EXPECT_EQ(log.Count("no sound server: Connection refused"), 1) << log.All().toStdString();
        EXPECT_EQ(log.Count("ALSA's default device: No such file or directory"), 1) << log.All().toStdString();
        EXPECT_EQ(log.Count("no_such_device"), 1) << log.All().toStdString();
    }
    Engine().Shutdown();
    Engine().ResetLogForTests();
    Engine().SetServerAnswerWaitForTests(SoundEngine::kServerAnswerMs);
    {
        SCOPED_TRACE("ALSA's device opens late");
        // ALSA alone: its device is opening from the warm-up's start.
        qputenv("SDL_AUDIODRIVER", "alsa");
        Engine().SetDeviceAnswerWaitForTests(kNeverAgainMs);
        AlsaFifoDevice device;
        SoundLog log;
        Engine().WarmUpNow();
        EXPECT_EQ(log.Count("Sound output"), 0) << log.All().toStdString();
        device.OpenReadingEnd();
        ASSERT_TRUE(firstLine(log));
        EXPECT_EQ(log.Count("Sound output: alsa"), 1) << log.All().toStdString();
        EXPECT_EQ(log.Count("Sound output opened"), 0) << log.All().toStdString();
        Engine().Shutdown(); // before the device drains to its end
    }
    Engine().ResetLogForTests();
    Engine().SetDeviceAnswerWaitForTests(SoundEngine::kDeviceAnswerMs);
    {
        SCOPED_TRACE("ALSA's device does not answer");
        qputenv("SDL_AUDIODRIVER", "alsa");
        AlsaFifoDevice device;
        SoundLog log;
        Engine().WarmUpNow();
        ASSERT_TRUE(firstLine(log));
        EXPECT_EQ(log.Count("Sound output: none available (ALSA's default device does not open yet)"), 1)
            << log.All().toStdString();
        EXPECT_EQ(log.Count("Sound output opened"), 0) << log.All().toStdString();
        device.OpenReadingEnd();
        ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return log.Count("Sound output opened: alsa") == 1; }))
            << log.All().toStdString();
        EXPECT_EQ(log.Count("Sound output:"), 1) << log.All().toStdString();
        Engine().Shutdown();
    }
}

// A device that takes nothing holds ALSA's thread in a write for ever:
// quitting lets the thread go instead of waiting for it. (The watchdog ends
// a test program whose main thread waits.)
TEST_F(SoundTest, QuittingEndsBesideAnAlsaDeviceThatTakesNothing)
{
    testsupport::MainThreadWatchdog watchdog;
    testsupport::EnvGuard driver("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "alsa");
    AlsaFifoDevice device;
    device.OpenReadingEnd();
    Engine().WarmUpNow();
    ASSERT_TRUE(SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("alsa"); }))
        << Engine().Output().toStdString();
    // Full: it takes no more, and the silent output takes the pace.
    ASSERT_TRUE(SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("silent"); }))
        << Engine().Output().toStdString();
    Engine().Shutdown();
    EXPECT_FALSE(Engine().IsOpen());
}

// The silent output's thread held up in the middle of a block (a busy
// machine may hold it anywhere) tells what starts there late; the clock then
// goes on from where it is, one block behind at most, so that such a sound
// ends late too, never sooner than it lasts. Two sounds played together
// start in one block: the thread is held as it tells the first start.
TEST_F(SoundTest, TheSilentOutputHeldUpAsItMixesASoundsStartMakesTheSoundLateNotShort)
{
    auto first = OpenSoundFixture("beep.wav");
    auto second = OpenSoundFixture("beep.mp3");
    for (const SoundRef& sound : {first, second}) { // decoded: both start at their Play
        sound->Play();
        sound->Stop();
    }
    std::mutex lock;
    std::vector<SoundEvent> events;
    std::atomic<bool> holdUp{false};
    Engine().SetObserver([&](const SoundEvent& event) {
        if (event.kind == Kind::Played)
            return;
        {
            std::lock_guard held(lock);
            events.push_back(event);
        }
        if (event.kind == Kind::Started && holdUp.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    const struct ObserverGoes {
        ~ObserverGoes() { SoundEngine::Instance().SetObserver({}); }
    } observerGoes;

    // Two plays in a row fall in one block but for a block boundary between
    // them: then they are played again.
    bool together = false;
    for (int attempt = 0; attempt < 20 && !together; ++attempt) {
        {
            std::lock_guard held(lock);
            events.clear();
        }
        holdUp = true;
        first->Play();
        second->Play();
        ASSERT_TRUE(SleepUntil([&] { return !first->IsPlaying() && !second->IsPlaying(); }));
        std::lock_guard held(lock);
        ASSERT_EQ(events.size(), 4u);
        ASSERT_EQ(events[0].kind, Kind::Started);
        together = events[1].kind == Kind::Started && events[1].mixerMs == events[0].mixerMs;
        if (together) {
            // The second start, told after the hold, and its end.
            std::vector<SoundEvent> heard;
            for (const SoundEvent& event : events) {
                if (event.path == events[1].path)
                    heard.push_back(event);
            }
            EXPECT_GE(double(events[1].clockNs - events[0].clockNs) / 1e6, 150);
            EXPECT_TRUE(KeptRealTime(heard));
        }
    }
    EXPECT_TRUE(together) << "the two plays never started in one block";
}

TEST_F(SoundTest, DecodedLengthIsTheFilesLengthOrNothing)
{
    EXPECT_NEAR(Engine().DecodedLengthMs(testsupport::FixturePath("beep.wav")), kBeepWavMs, 1);
    EXPECT_NEAR(Engine().DecodedLengthMs(testsupport::FixturePath("long.mp3")), kLongMp3Ms, 60);
    EXPECT_LT(Engine().DecodedLengthMs(testsupport::FixturePath("broken.mp3")), 0);
    EXPECT_LT(Engine().DecodedLengthMs(testsupport::FixturePath("no-such-file.mp3")), 0);
    EXPECT_EQ(Engine().DecodedCount(), 0); // nothing kept
}

// The movie's sound as the engine takes it: a stream that another thread
// writes, mixed at its volume with the game's sounds. Its writer waits for
// nothing but the mixer: a full stream waits until the mixer has taken
// some, a reset or a close ends a write at once, and with the engine closed
// a write takes the sound's own time and drops it.
TEST_F(SoundTest, AStreamIsMixedAtItsVolumeAndItsWriterWaitsOnlyForTheMixer)
{
    // Closed: the sound is dropped in its own time, and nothing is kept.
    auto stream = Engine().OpenStream();
    const std::vector<qint16> tenth(SoundEngine::kFrequency / 10, 2000);
    EXPECT_EQ(stream->Write(tenth.data(), int(tenth.size())), int(tenth.size()));
    EXPECT_EQ(stream->DelayFrames(), 0);

    // Open: mixed through the silent output at the stream's volume.
    std::mutex lock;
    std::vector<qint16> out;
    const testsupport::ScopedOutputTap tap({[&](const qint16* samples, int frames) {
        std::lock_guard held(lock);
        out.insert(out.end(), samples, samples + frames);
    }});
    Engine().WarmUpNow();
    stream->SetVolume(50); // 64 on the mixer's scale
    // Three times what it holds: the writer waits on the mixer twice.
    std::vector<qint16> long_(3 * SoundStream::kCapacityFrames, 2000);
    EXPECT_EQ(stream->Write(long_.data(), int(long_.size())), int(long_.size()));
    ASSERT_TRUE(SleepUntil([&] {
        std::lock_guard held(lock);
        return std::count(out.begin(), out.end(), qint16(1000)) >= qint64(long_.size());
    }));
    {
        std::lock_guard held(lock);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 1000);
    }

    // A write waiting on a full stream (a minute of sound: only a hang would
    // let it end first) returns when the stream is reset, then closed, with
    // what it took.
    const std::vector<qint16> minute(size_t(SoundEngine::kFrequency) * testsupport::kHangMs / 1000, 2000);
    for (const bool close : {false, true}) {
        std::atomic<int> taken{-1};
        std::thread writer([&] { taken = stream->Write(minute.data(), int(minute.size())); });
        ASSERT_TRUE(SleepUntil([&] { return stream->DelayFrames() >= SoundStream::kCapacityFrames / 2; }));
        if (close)
            stream->Close();
        else
            stream->Reset();
        writer.join();
        EXPECT_GE(taken, 0);
        EXPECT_LT(taken, int(minute.size()));
        EXPECT_LE(stream->DelayFrames(), SoundStream::kCapacityFrames);
    }
    EXPECT_EQ(stream->Write(tenth.data(), int(tenth.size())), 0); // closed
}

// A sound server of the test's own (a PulseAudio process): the sound
// reaches its sink, and whatever the server does (it hangs, dies, comes
// late) the sounds keep their time, the game's waits end, nothing waits on
// the server, and the sound comes back once it answers. The engine looks
// for a server that takes no sound every 150 ms here. A main thread that
// waited on a hung server would wait for ever: the watchdog fails the test
// then.
class SoundServerTest : public SoundTest {
protected:
    void SetUp() override
    {
        if (!testsupport::PrivateSoundServer::IsInstalled())
            GTEST_SKIP() << "pulseaudio and pulseaudio-utils are not installed";
        Engine().SetReopenIntervalForTests(150);
        SoundTest::SetUp();
    }
    void TearDown() override
    {
        server.Thaw();
        SoundTest::TearDown();
        Engine().SetReopenIntervalForTests(SoundEngine::kReopenIntervalMs);
    }
    // Waits (the event loop running) until the server takes the sound, or
    // until it no longer does.
    bool ServerTakesTheSound() const
    {
        return SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("pulseaudio"); }, kDeadlineMs);
    }
    bool SilentOutputTakesTheSound() const
    {
        return SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("silent"); }, kDeadlineMs);
    }
    // Whether the server's sink plays something loud from now on (a sound
    // played meanwhile); the event loop runs while the recording comes.
    bool HeardAtTheSink(const SoundRef& sound)
    {
        server.Record();
        return SoundRecorder::WaitUntil(
            [&] {
                if (!sound->IsPlaying())
                    sound->Play();
                return server.Loudest() > 1000;
            },
            kDeadlineMs);
    }

    // Plays the prompt and, once it is heard, has the server lose it as
    // `lose` does: the wait on the prompt ends when its time is over
    // (waitedTooLong says why it would not), the prompt mixed whole, on the
    // silent output once the server is lost.
    void PlayThroughALoss(const SoundRef& prompt, const std::function<void()>& lose, const char* waitedTooLong)
    {
        recorder.Clear();
        prompt->Play();
        ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("long.mp3").size() == 1; }, kDeadlineMs));
        lose();
        {
            // Only a mixer that waits for the lost server would need the guard.
            testsupport::HangGuard guard;
            WaitWhilePlaying(prompt);
            ASSERT_FALSE(guard.Fired()) << waitedTooLong;
        }
        const auto heard = Heard("long.mp3");
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_FALSE(heard[1].cut);
    }

    testsupport::PrivateSoundServer server;
    testsupport::MainThreadWatchdog watchdog;
};

TEST_F(SoundServerTest, AServerThatStopsAnsweringIsLostWithoutHoldingAnythingAndIsTakenUpAgain)
{
    SoundLog log;
    ASSERT_TRUE(server.Start());
    Engine().WarmUpNow();
    ASSERT_TRUE(ServerTakesTheSound());
    auto beep = OpenSoundFixture("beep.wav");
    ASSERT_TRUE(HeardAtTheSink(beep));
    Engine().StopAll();

    // The server hangs while a prompt plays: the wait on it ends when its
    // time is over, the prompt mixed whole (on the silent output once the
    // server has stopped answering).
    auto prompt = OpenSoundFixture("long.mp3");
    ASSERT_NO_FATAL_FAILURE(
        PlayThroughALoss(prompt, [&] { server.Freeze(); }, "the wait lasted as long as the server hung"));
    const auto heard = Heard("long.mp3");
    EXPECT_NEAR(heard[1].mixerMs - heard[0].mixerMs, kLongMp3Ms, 60);
    ASSERT_TRUE(SilentOutputTakesTheSound());
    EXPECT_TRUE(Engine().IsOutputMissing());

    // The server, still hung, is asked again and again meanwhile: the game's
    // sounds and waits go on as with sound, in real time.
    testsupport::HangGuard guard;
    for (int i = 0; i < 5; ++i) {
        recorder.Clear();
        beep->Play();
        WaitWhilePlaying(beep);
        ASSERT_FALSE(guard.Fired()) << "the wait lasted as long as the server hung";
        ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("beep.wav").size() == 2; }, kDeadlineMs));
        EXPECT_TRUE(KeptRealTime(Heard("beep.wav")));
    }
    EXPECT_TRUE(Engine().IsAskingServer());

    // Answering again, it takes the sound again.
    server.Thaw();
    ASSERT_TRUE(ServerTakesTheSound());
    EXPECT_TRUE(HeardAtTheSink(beep));
    // Both said in the log, which the engine writes as it looks at its
    // output.
    EXPECT_GE(log.Count("Sound output lost"), 1) << log.All().toStdString();
    EXPECT_TRUE(SoundRecorder::WaitUntil([&] { return log.Count("Sound output opened: pulseaudio") >= 1; }, kDeadlineMs))
        << log.All().toStdString();
}

TEST_F(SoundServerTest, AServerHungAsTheGameStartsHoldsNeitherTheStartNorTheEnd)
{
    // Frozen before the engine asks it: the warm-up gives it its moment, and
    // the game starts on the silent output.
    ASSERT_TRUE(server.Start());
    server.Freeze();
    bool eventRan = false;
    QTimer::singleShot(0, [&] { eventRan = true; });
    testsupport::HangGuard guard;
    Engine().WarmUpNow();
    EXPECT_TRUE(eventRan);
    EXPECT_EQ(Engine().Output(), QStringLiteral("silent"));
    EXPECT_TRUE(Engine().IsAskingServer());
    auto music = OpenSoundFixture("long.mp3");
    music->PlayLooping();
    auto beep = OpenSoundFixture("beep.wav");
    beep->Play();
    WaitWhilePlaying(beep);
    ASSERT_FALSE(guard.Fired()) << "the wait lasted as long as the server hung";
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("beep.wav").size() == 2; }, kDeadlineMs));
    EXPECT_TRUE(KeptRealTime(Heard("beep.wav")));

    // Closing the engine (as quitting does) waits on none of it: neither
    // the question pending, nor, once the server has taken the sound and
    // hung again, its stream.
    Engine().Shutdown();
    EXPECT_FALSE(Engine().IsOpen());
    server.Thaw();
    Engine().WarmUpNow();
    ASSERT_TRUE(ServerTakesTheSound());
    music->PlayLooping();
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("long.mp3").size() >= 3; }, kDeadlineMs));
    server.Freeze();
    Engine().Shutdown();
    EXPECT_FALSE(Engine().IsOpen());
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(SoundServerTest, AServerStartedLateOrAgainTakesTheSoundAndTheMusicGoesOnUncut)
{
    // None there when the game starts.
    auto music = OpenSoundFixture("long.mp3");
    music->PlayLooping();
    EXPECT_EQ(Engine().Output(), QStringLiteral("silent"));
    EXPECT_TRUE(Engine().IsOutputMissing());
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(ServerTakesTheSound());
    EXPECT_FALSE(Engine().IsOutputMissing());

    // Killed mid-game, and started again (as a package upgrade restarts
    // it): a server that played is asked again at once and soon after,
    // not at the pace of one never found.
    Engine().SetReopenIntervalForTests(kNeverAgainMs);
    server.Kill();
    ASSERT_TRUE(SilentOutputTakesTheSound());
    EXPECT_TRUE(music->IsPlaying());
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(ServerTakesTheSound());

    // The music played on throughout, on its voice, and reaches the server.
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*music), SoundEngine::kMusicVoice);
    EXPECT_TRUE(recorder.Events(Kind::Ended).empty()) << "the music was cut";
    server.Record();
    EXPECT_TRUE(SoundRecorder::WaitUntil([&] { return server.Loudest() > 1000; }, kDeadlineMs));
    music->Stop();
}

TEST_F(SoundServerTest, AStreamTheServerRemovesIsMadeAgainAtOnce)
{
    // As `pacmd kill-sink-input` does, twice: each time a new stream, and
    // the sound back at the sink, long before the server would be asked
    // again as one never found is. The second time as quickly as the
    // first, however long ago the first was: the stream played steadily in
    // between (the loss recorded so far is then aged by 1000 s, as a game
    // that plays on for a quarter of an hour would).
    Engine().SetReopenIntervalForTests(kNeverAgainMs);
    SoundLog log;
    ASSERT_TRUE(server.Start());
    Engine().WarmUpNow();
    ASSERT_TRUE(ServerTakesTheSound());
    auto beep = OpenSoundFixture("beep.wav");
    ASSERT_TRUE(HeardAtTheSink(beep));
    for (int removal = 1; removal <= 2; ++removal) {
        if (removal == 2) {
            server.Record();
            ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return server.Recorded() >= 2 * SoundEngine::kFrequency; }));
            Engine().AgeServerLossForTests(1000 * 1000);
        }
        const std::vector<int> before = server.Streams();
        ASSERT_EQ(before.size(), 1u);
        server.RemoveStreams();
        ASSERT_TRUE(SoundRecorder::WaitUntil([&] {
            const std::vector<int> now = server.Streams();
            return now.size() == 1 && now[0] > before[0] && Engine().Output() == QLatin1String("pulseaudio");
        })) << "removal " << removal;
        ASSERT_TRUE(HeardAtTheSink(beep)) << "removal " << removal;
    }
    // Said in the log, as the sound was lost.
    EXPECT_TRUE(SoundRecorder::WaitUntil([&] { return log.Count("Sound output lost") >= 1; }, kDeadlineMs))
        << log.All().toStdString();
}

TEST_F(SoundServerTest, ASinkThatStartsTheStreamLateIsNoLossAndTheSoundsKeepTheirTime)
{
    // PulseAudio's own sink where there is no sound card, fresh: it starts
    // the game's stream only at its next render, up to 2 s later, asking
    // for no sound meanwhile. The server answers all along: it is not lost,
    // the stream it made is the one that plays, and the game's sounds keep
    // their time until it plays.
    SoundLog log;
    ASSERT_TRUE(server.Start(testsupport::PrivateSoundServer::Sink::LikeNoCard));
    Engine().WarmUpNow();
    auto beep = OpenSoundFixture("beep.wav");
    recorder.Clear();
    beep->Play();
    {
        testsupport::HangGuard guard;
        WaitWhilePlaying(beep);
        ASSERT_FALSE(guard.Fired());
    }
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("beep.wav").size() == 2; }));
    EXPECT_TRUE(KeptRealTime(Heard("beep.wav"), SoundEngine::kServerLatencyMs));
    ASSERT_TRUE(ServerTakesTheSound());
    ASSERT_TRUE(HeardAtTheSink(beep));
    EXPECT_EQ(server.Streams(), std::vector<int>{0})
        << "the server's first stream of the game is not the one that plays";
    EXPECT_EQ(log.Count("Sound output lost"), 0) << log.All().toStdString();
}

TEST_F(SoundServerTest, ASinkThatStopsPlayingIsLostAndTheSoundsKeepTheirTime)
{
    // The server answers, but its sink stops playing (suspended) while a
    // prompt plays: the stream's time stops moving on, the silent output
    // takes the pace and the wait on the prompt ends in its time. Playing
    // again, the sink has the sound again.
    ASSERT_TRUE(server.Start());
    Engine().WarmUpNow();
    ASSERT_TRUE(ServerTakesTheSound());
    auto prompt = OpenSoundFixture("long.mp3");
    ASSERT_NO_FATAL_FAILURE(PlayThroughALoss(prompt, [&] { server.SuspendSink(true); },
                                             "the wait lasted as long as the sink was suspended"));
    EXPECT_TRUE(KeptRealTime(Heard("long.mp3"), SoundEngine::kServerLatencyMs));
    ASSERT_TRUE(SilentOutputTakesTheSound());
    server.SuspendSink(false);
    ASSERT_TRUE(ServerTakesTheSound());
    EXPECT_TRUE(HeardAtTheSink(prompt));
}

// Where the game may use either output (a desktop with ALSA and a sound
// server), here ALSA's device a file: a server that answers takes the sound
// from the device, which stops at once rather than play on beside it.
TEST_F(SoundServerTest, AServerStartedAfterAlsaTookTheSoundTakesItAndTheDeviceStops)
{
    qputenv("SDL_AUDIODRIVER", "pulseaudio,alsa");
    const AlsaDefaultDevice device;
    Engine().WarmUpNow(); // no server yet: where PULSE_SERVER points, none answers
    ASSERT_TRUE(SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("alsa"); }))
        << Engine().Output().toStdString();
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(ServerTakesTheSound());
    const qint64 atHandOver = device.Size();
    server.Record();
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return server.Recorded() >= 2 * SoundEngine::kFrequency; }));
    // 2 s at the sink; the device given next to nothing since (a quarter of
    // a second allows for its queue; fed on, it would have had the 2 s too).
    EXPECT_LT(device.Size() - atHandOver, qint64(sizeof(qint16)) * SoundEngine::kFrequency / 4);
}

// A card holds some of the sound ahead of what it plays. When a server
// takes the sound from ALSA's device, the device drops what it holds at
// once rather than play it beside the server's sound. The card here plays
// in real time, and its clock is held from the moment the server takes the
// sound (on the thread that tells it), so that whatever it would play after
// the hand-over waits there: a device told to give way drops it while the
// card is held; one that noticed only when the card had room again would
// wait on it, and play it once the card goes on.
TEST_F(SoundServerTest, AServerTakingTheSoundFromAlsasCardHasTheCardDropWhatItHolds)
{
    qputenv("SDL_AUDIODRIVER", "pulseaudio,alsa");
    testsupport::TestSoundCard card;
    ASSERT_TRUE(card.IsReady());
    Engine().SetObserver([&card](const SoundEvent& event) {
        if (event.kind == Kind::Output && event.path == QLatin1String("pulseaudio"))
            card.Hold();
    });
    const struct ObserverGoes {
        ~ObserverGoes() { SoundEngine::Instance().SetObserver({}); }
    } observerGoes;
    Engine().WarmUpNow(); // no server yet: where PULSE_SERVER points, none answers
    ASSERT_TRUE(SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("alsa"); }))
        << Engine().Output().toStdString();
    const SoundRef music = OpenSoundFixture("long.mp3");
    music->PlayLooping();
    // The card plays the music, and holds some of it ahead.
    ASSERT_TRUE(SoundRecorder::WaitUntil(
        [&] { return card.Is().played > SoundEngine::kFrequency / 2 && card.Is().loudest > 1000; }));

    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(ServerTakesTheSound());
    // Dropped while the card is held, or not by the time the server has
    // had a second of sound.
    const qint64 mixed = Engine().MixedFrames();
    ASSERT_TRUE(SoundRecorder::WaitUntil(
        [&] { return card.Is().dropped > 0 || Engine().MixedFrames() > mixed + SoundEngine::kFrequency; }));
    const bool droppedWhileHeld = card.Is().dropped > 0;
    card.LetPlay();
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return card.Is().closed == card.Is().opened; }))
        << "the device was never closed";
    EXPECT_TRUE(droppedWhileHeld) << "the card would have played on after the hand-over";
    EXPECT_GT(card.Is().droppedHeld, 0) << "the card held nothing";
    EXPECT_EQ(card.Is().opened, 1);
    music->Stop();
}

// A server that has made the game's stream and not started it yet (its
// sink's next render, up to 2 s away) has the sound: ALSA's device is not
// opened meanwhile (it would hold the device that a server with a card
// plays through).
TEST_F(SoundServerTest, NoAlsaDeviceOpensWhileTheServerHasAStreamItHasNotStarted)
{
    qputenv("SDL_AUDIODRIVER", "pulseaudio,alsa");
    const AlsaDefaultDevice device;
    ASSERT_TRUE(server.Start(testsupport::PrivateSoundServer::Sink::LikeNoCard));
    Engine().WarmUpNow();
    ASSERT_TRUE(ServerTakesTheSound());
    EXPECT_FALSE(device.Exists()) << "ALSA's device was opened";
}

// A sound server that takes the connection and never answers (a socket that
// never accepts): hung, or PipeWire's pulse server without its session
// manager.
class HungServerTest : public SoundTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening());
        SoundTest::SetUp();
    }
    void TearDown() override
    {
        SoundTest::TearDown(); // ends the question before the environment is restored
    }

    testsupport::HungSoundServer server;
    testsupport::MainThreadWatchdog watchdog;
};

TEST_F(HungServerTest, TheGameRunsOnTheSilentOutputAndTheMainThreadAnswersWhileTheServerIsAsked)
{
    // The warm-up waits for the server's answer with the event loop running:
    // an event queued before it has run when it returns.
    bool eventRan = false;
    QTimer::singleShot(0, [&] { eventRan = true; });
    Engine().WarmUpNow(testsupport::FixturePath("beep.wav"));
    EXPECT_TRUE(eventRan);
    EXPECT_TRUE(Engine().IsAskingServer());
    EXPECT_EQ(Engine().Output(), QStringLiteral("silent"));
    EXPECT_TRUE(Engine().IsOutputMissing());

    // The sound keeps its time on the silent output, and a wait on it ends.
    auto beep = OpenSoundFixture("beep.wav");
    beep->Play();
    EXPECT_TRUE(beep->IsPlaying());
    WaitWhilePlaying(beep);
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("beep.wav").size() == 2; }));
    EXPECT_TRUE(KeptRealTime(Heard("beep.wav")));

    // Shutting down does not wait for the server.
    Engine().Shutdown();
    EXPECT_FALSE(Engine().IsAskingServer());
    EXPECT_FALSE(Engine().IsOpen());
}

TEST_F(HungServerTest, ASoundPlayedWithoutAWarmUpWaitsForTheServerOnlyAMoment)
{
    auto beep = OpenSoundFixture("beep.wav");
    beep->Play();
    EXPECT_EQ(Engine().Output(), QStringLiteral("silent"));
    EXPECT_TRUE(Engine().IsAskingServer());
    EXPECT_TRUE(beep->IsPlaying());
    WaitWhilePlaying(beep);
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return Heard("beep.wav").size() == 2; }));
    EXPECT_TRUE(KeptRealTime(Heard("beep.wav")));
}

// A question that the server takes and leaves unanswered is itself the
// wait: as it ends (here closed by the server once it waited past the
// stall time), the server is asked again at once, so that one that goes on
// answering has the sound at once, however long it hung. (Here the server
// now answering is another, where PULSE_SERVER now points; a server never
// found is asked again only after kNeverAgainMs.)
TEST_F(HungServerTest, AQuestionLeftUnansweredIsAskedAgainAtOnce)
{
    if (!testsupport::PrivateSoundServer::IsInstalled())
        GTEST_SKIP() << "pulseaudio and pulseaudio-utils are not installed";
    Engine().SetReopenIntervalForTests(kNeverAgainMs);
    Engine().WarmUpNow();
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return server.IsBeingAsked(); }));
    // Past the stall time: the question is one left unanswered.
    QTest::qWait(600);
    testsupport::PrivateSoundServer answering;
    ASSERT_TRUE(answering.Start());
    ASSERT_TRUE(server.WasAsked());
    EXPECT_TRUE(SoundRecorder::WaitUntil([] { return Engine().Output() == QLatin1String("pulseaudio"); }))
        << Engine().Output().toStdString();
    Engine().Shutdown(); // before the environment goes back to the hung server
}

// Where the game may use ALSA's device too: a hung server is asked on, one
// question after another, and ALSA's device stays shut meanwhile. (It is
// most often that same server, through PulseAudio's ALSA plug-in or
// PipeWire's, and opened through it would take the sound from the game's
// own stream as the server answers again.) The output watch looks every
// 150 ms here: each wait gives it its chances.
TEST_F(HungServerTest, AHungServerIsAskedOnAndAlsasDeviceStaysShut)
{
    qputenv("SDL_AUDIODRIVER", "pulseaudio,alsa");
    Engine().SetReopenIntervalForTests(150);
    const AlsaDefaultDevice device;
    Engine().WarmUpNow();
    for (int question = 1; question <= 2; ++question) {
        ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return server.IsBeingAsked(); })) << "question " << question;
        QTest::qWait(600); // past the stall time
        EXPECT_FALSE(device.Exists()) << "ALSA's device was opened during question " << question;
        ASSERT_TRUE(server.WasAsked());
    }
    ASSERT_TRUE(SoundRecorder::WaitUntil([&] { return server.IsBeingAsked(); }));
    QTest::qWait(600);
    EXPECT_FALSE(device.Exists()) << "ALSA's device was opened while the server was asked on";
    EXPECT_EQ(Engine().Output(), QStringLiteral("silent"));
}

TEST(SoundRef, CallingThroughNothingRaisesInsteadOfCrashing)
{
    SoundRef none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
    EXPECT_THROW(none->Play(), NilObjectException);
    EXPECT_THROW((*none).Stop(), NilObjectException);
}

TEST(DictionaryTest, AMissingKeyRaisesAndInsertsNothing)
{
    Dictionary<qint32, SoundRef> sounds;
    sounds.SetValue(65, SoundRef());
    EXPECT_TRUE(sounds.HasKey(65));
    EXPECT_EQ(sounds.Value(65), nullptr); // an empty value stays empty
    EXPECT_THROW(sounds.Value(66), KeyNotFoundException);
    EXPECT_THROW(sounds.at(66), KeyNotFoundException);
    EXPECT_THROW(sounds.Remove(66), KeyNotFoundException);
    EXPECT_EQ(sounds.Count(), 1);
    EXPECT_FALSE(sounds.HasKey(66));
}

} // namespace
