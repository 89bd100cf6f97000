#include "platform/Quit.h"
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "platform/Dictionary.h"
#include "support/TestSupport.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace {

// Generous deadlines: they only bound a failing test, a passing one returns
// as soon as the condition holds.
constexpr int kDeadlineMs = 5000;

// Waits run a blocking event loop. (QTest::qWaitFor polls without blocking,
// and with it the media players' news arrives most of a second late.)
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kDeadlineMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

SoundRef OpenFixture(const char* name)
{
    auto sound = Sound::Open(testsupport::FixturePath(QString::fromLatin1(name)));
    EXPECT_NE(sound, nullptr) << name;
    return sound;
}

// Every test starts and ends with an empty pool, so that player counts and
// voice numbers do not depend on the tests run before.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { SoundEngine::Instance().Shutdown(); }
    void TearDown() override
    {
        ResetQuittingForTests();
        SoundEngine::Instance().Shutdown();
    }
    static SoundEngine& Engine() { return SoundEngine::Instance(); }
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
    // Opening decodes nothing and makes no player.
    EXPECT_EQ(Engine().PlayerCount(), 0);
}

TEST_F(SoundTest, PlaysAnMp3AndAWavToTheirEnd)
{
    for (const char* name : {"beep.mp3", "beep.wav"}) {
        SCOPED_TRACE(name);
        auto sound = OpenFixture(name);
        ASSERT_NE(sound, nullptr);
        QElapsedTimer timer;
        timer.start();
        sound->Play();
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_GE(Engine().VoiceOf(*sound), 1);
        ASSERT_TRUE(WaitUntil([&] { return !sound->IsPlaying(); }));
        // The files last 0.3 s: an end reported much sooner is a false end.
        EXPECT_GE(timer.elapsed(), 200);
        EXPECT_EQ(Engine().VoiceOf(*sound), -1);
    }
}

TEST_F(SoundTest, StopEndsPlaybackAndFreesTheVoice)
{
    auto sound = OpenFixture("long.mp3");
    sound->Play();
    const int voice = Engine().VoiceOf(*sound);
    ASSERT_GE(voice, 0);
    const QMediaPlayer* player = Engine().VoicePlayer(voice);
    ASSERT_TRUE(WaitUntil([&] { return player->position() >= 500; }));
    ASSERT_TRUE(sound->IsPlaying());

    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*sound), -1);
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
    // Nothing left in the pipeline turns it back on.
    Spin(200);
    EXPECT_FALSE(sound->IsPlaying());
    sound->Stop(); // stopping an idle sound is harmless
    EXPECT_FALSE(sound->IsPlaying());

    // Played again on its stopped voice, from the start, and it plays on
    // (some MP3s, this one included, end at once when replayed from a plain
    // QMediaPlayer::stop()).
    sound->Play();
    EXPECT_EQ(Engine().VoiceOf(*sound), voice);
    EXPECT_EQ(Engine().VoicePlayer(voice), player);
    EXPECT_LT(player->position(), 300);
    Spin(300);
    EXPECT_TRUE(sound->IsPlaying());
    sound->Stop();
}

TEST_F(SoundTest, StopRightAfterPlayNeitherStallsNorSpoilsTheNextPlay)
{
    auto sound = OpenFixture("long.mp3");
    // A new pipeline takes some 10 to 20 ms to start: stop it on the way.
    for (int delayMs = 0; delayMs <= 24; delayMs += 2) {
        SCOPED_TRACE(delayMs);
        sound->Play();
        if (delayMs > 0)
            Spin(delayMs);
        QElapsedTimer timer;
        timer.start();
        sound->Stop();
        // A stalled pipeline blocks for a second here.
        EXPECT_LT(timer.elapsed(), 300);
        EXPECT_FALSE(sound->IsPlaying());
        sound->Play();
        Spin(100);
        EXPECT_TRUE(sound->IsPlaying());
        sound->Stop();
    }
    EXPECT_LE(Engine().PlayerCount(), SoundEngine::kMaxPlayers);
}

TEST_F(SoundTest, PlayAgainRestartsFromTheStartOnTheSameVoice)
{
    // long.mp3 does not tell its length before it has played in full (Qt's
    // seeks then misbehave); the WAV does.
    const struct {
        const char* name;
        int restartAtMs; // position at the second Play
        int stillPlayingMs; // after it, past the end of the first run
    } cases[] = {{"long.mp3", 500, 300}, {"beep.wav", 150, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sound = OpenFixture(c.name);
        sound->Play();
        const int voice = Engine().VoiceOf(*sound);
        ASSERT_GE(voice, 0);
        const QMediaPlayer* player = Engine().VoicePlayer(voice);
        ASSERT_TRUE(WaitUntil([&] { return player->position() >= c.restartAtMs; }));
        ASSERT_TRUE(sound->IsPlaying());

        sound->Play();
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_EQ(Engine().VoiceOf(*sound), voice);
        EXPECT_LT(player->position(), c.restartAtMs / 2);
        Spin(c.stillPlayingMs);
        EXPECT_TRUE(sound->IsPlaying());
        sound->Stop();
    }
}

TEST_F(SoundTest, ReplayingAFinishedFileReusesItsVoice)
{
    auto first = OpenFixture("beep.mp3");
    auto second = OpenFixture("beep.mp3"); // another handle on the same file
    first->Play();
    const int voice = Engine().VoiceOf(*first);
    ASSERT_TRUE(WaitUntil([&] { return !first->IsPlaying(); }));

    second->Play();
    EXPECT_EQ(Engine().VoiceOf(*second), voice);
    EXPECT_EQ(Engine().PlayerCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !second->IsPlaying(); }));
}

TEST_F(SoundTest, LoopingPlaysPastTheEndUntilStopped)
{
    auto sound = OpenFixture("beep.mp3");
    sound->PlayLooping();
    EXPECT_EQ(Engine().VoiceOf(*sound), 0); // the voice kept for music
    Spin(1000); // over three times the file's length
    EXPECT_TRUE(sound->IsPlaying());
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());

    // Played once again, it ends at the end of the file.
    sound->Play();
    ASSERT_TRUE(WaitUntil([&] { return !sound->IsPlaying(); }));
}

TEST_F(SoundTest, FilesThatCannotPlayEndQuicklyAndLeaveThePoolUsable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deleted = dir.filePath("deleted.mp3");
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("beep.mp3"), deleted));
    auto gone = Sound::Open(deleted);
    ASSERT_NE(gone, nullptr);
    // Played once so that a voice holds the file, then deleted.
    gone->Play();
    ASSERT_TRUE(WaitUntil([&] { return !gone->IsPlaying(); }));
    ASSERT_TRUE(QFile::remove(deleted));

    auto broken = OpenFixture("broken.mp3"); // a text file
    ASSERT_NE(broken, nullptr);

    for (const SoundRef& sound : {broken, gone}) {
        SCOPED_TRACE(sound->Path().toStdString());
        for (int attempt = 0; attempt < 2; ++attempt) {
            sound->Play();
            EXPECT_TRUE(WaitUntil([&] { return !sound->IsPlaying(); }, 2000));
            EXPECT_EQ(Engine().VoiceOf(*sound), -1);
        }
    }

    // A failed player is not handed out again as it is.
    Spin(50);
    auto good = OpenFixture("beep.mp3");
    QElapsedTimer timer;
    timer.start();
    good->Play();
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(good->IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return !good->IsPlaying(); }));
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_LE(Engine().PlayerCount(), SoundEngine::kMaxPlayers);
}

TEST_F(SoundTest, VolumeIsClampedSharedAndAppliedToThePlayingVoice)
{
    auto sound = OpenFixture("long.mp3");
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

    sound->Play();
    const int voice = Engine().VoiceOf(*sound);
    const auto voiceVolume = [&] { return Engine().VoicePlayer(voice)->audioOutput()->volume(); };
    EXPECT_FLOAT_EQ(voiceVolume(), 0.30f);
    other->SetVolume(80);
    EXPECT_FLOAT_EQ(voiceVolume(), 0.80f);
    ASSERT_TRUE(WaitUntil([&] { return Engine().VoicePlayer(voice)->position() > 50; }));
    sound->Stop();

    // A voice lent to another sound takes that sound's volume.
    auto quiet = OpenFixture("long.mp3");
    quiet->SetVolume(10);
    quiet->Play();
    EXPECT_EQ(Engine().VoiceOf(*quiet), voice);
    EXPECT_FLOAT_EQ(voiceVolume(), 0.10f);
    quiet->Stop();
}

TEST_F(SoundTest, ManySoundsShareAFewPlayers)
{
    const char* files[] = {"beep.mp3", "beep.wav", "long.mp3"};
    std::vector<SoundRef> sounds;
    for (int i = 0; i < 250; ++i)
        sounds.push_back(OpenFixture(files[i % 3]));
    EXPECT_EQ(Engine().PlayerCount(), 0);

    // More sounds at once than there are voices: the oldest give theirs up.
    const int played = SoundEngine::kEffectVoices + 3;
    for (int i = 0; i < played; ++i) {
        sounds[3 * i + 2]->Play(); // long.mp3 handles: all still playing
        Spin(5);
    }
    EXPECT_LE(Engine().PlayerCount(), SoundEngine::kMaxPlayers);

    std::set<int> voices;
    int playing = 0;
    for (int i = 0; i < played; ++i) {
        const Sound& sound = *sounds[3 * i + 2];
        const int voice = Engine().VoiceOf(sound);
        if (i < played - SoundEngine::kEffectVoices) {
            EXPECT_FALSE(sound.IsPlaying()) << i;
            EXPECT_EQ(voice, -1) << i;
        } else {
            EXPECT_TRUE(sound.IsPlaying()) << i;
            EXPECT_GE(voice, 1) << i;
            voices.insert(voice);
        }
        playing += sound.IsPlaying();
    }
    EXPECT_EQ(playing, SoundEngine::kEffectVoices);
    EXPECT_EQ(int(voices.size()), SoundEngine::kEffectVoices);

    // A sound taken from stays quiet while the others play on.
    Spin(100);
    EXPECT_FALSE(sounds[2]->IsPlaying());
    Engine().StopAll();
    for (const auto& sound : sounds)
        EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(SoundTest, LoopingMusicKeepsItsVoiceWhileEffectsPlay)
{
    auto music = OpenFixture("long.mp3");
    music->PlayLooping();
    std::vector<SoundRef> effects;
    for (int i = 0; i < SoundEngine::kEffectVoices + 2; ++i) {
        effects.push_back(OpenFixture("long.mp3"));
        effects.back()->Play();
    }
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*music), 0);
    Engine().StopAll();
}

TEST_F(SoundTest, DestroyingAPlayingSoundFreesItsVoice)
{
    // Every voice busy; one of the sounds goes away.
    std::vector<SoundRef> sounds;
    for (int i = 0; i < SoundEngine::kEffectVoices; ++i) {
        sounds.push_back(OpenFixture("long.mp3"));
        sounds.back()->Play();
    }
    const int freed = Engine().VoiceOf(*sounds[1]);
    ASSERT_GE(freed, 1);
    sounds.erase(sounds.begin() + 1);

    // A new sound gets the freed voice: nobody else is cut off.
    auto next = OpenFixture("beep.wav");
    next->Play();
    EXPECT_EQ(Engine().VoiceOf(*next), freed);
    for (const auto& sound : sounds)
        EXPECT_TRUE(sound->IsPlaying());
    EXPECT_LE(Engine().PlayerCount(), SoundEngine::kEffectVoices);
    // The destroyed sound's voice sends it no news, and plays the new sound.
    ASSERT_TRUE(WaitUntil([&] { return !next->IsPlaying(); }));
    for (const auto& sound : sounds)
        EXPECT_TRUE(sound->IsPlaying());
    Engine().StopAll();
}

TEST_F(SoundTest, QuittingStopsEverySoundAndSilencesPlay)
{
    auto music = OpenFixture("long.mp3");
    auto effect = OpenFixture("long.mp3");
    music->PlayLooping();
    effect->Play();
    ASSERT_TRUE(music->IsPlaying() && effect->IsPlaying());

    SetQuitting();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(effect->IsPlaying());
    effect->Play();
    music->PlayLooping();
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*effect), -1);
    Spin(100);
    EXPECT_FALSE(effect->IsPlaying());

    ResetQuittingForTests();
    effect->Play();
    EXPECT_TRUE(effect->IsPlaying());
    effect->Stop();
}

TEST_F(SoundTest, ShutdownStopsAndDeletesEveryPlayerAndCanRunTwice)
{
    auto music = OpenFixture("long.mp3");
    auto effect = OpenFixture("beep.wav");
    music->PlayLooping();
    effect->Play();
    EXPECT_EQ(Engine().PlayerCount(), 2);

    Engine().Shutdown();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(Engine().PlayerCount(), 0);
    Engine().Shutdown();
    EXPECT_EQ(Engine().PlayerCount(), 0);

    // Handles outlive the players and play again on new ones.
    effect->Play();
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(Engine().PlayerCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !effect->IsPlaying(); }));
}

TEST_F(SoundTest, WarmUpReadiesOnePlayerWithTheGivenFile)
{
    const QString path = testsupport::FixturePath("beep.mp3");
    Engine().WarmUp(path);
    EXPECT_EQ(Engine().PlayerCount(), 0); // the work is left to the event loop
    ASSERT_TRUE(WaitUntil([&] { return Engine().PlayerCount() == 1; }));
    const QMediaPlayer* player = Engine().VoicePlayer(1);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return player->mediaStatus() == QMediaPlayer::LoadedMedia; }));

    // The first click uses the warm player, and a second warm-up adds nothing.
    auto click = Sound::Open(path);
    click->Play();
    EXPECT_EQ(Engine().VoiceOf(*click), 1);
    Engine().WarmUp(path);
    Spin(50);
    EXPECT_EQ(Engine().PlayerCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !click->IsPlaying(); }));
}

TEST_F(SoundTest, AWaitedSoundKeepsItsPlayerWhateverElsePlays)
{
    // A prompt that the game waits on, while more effects start than there
    // are voices: the prompt plays to its end, and the wait lasts as long.
    auto prompt = OpenFixture("long.mp3");
    std::vector<SoundRef> effects;
    for (int i = 0; i < SoundEngine::kEffectVoices + 2; ++i)
        effects.push_back(OpenFixture("long.mp3"));
    prompt->Play();
    bool promptPlayedThrough = true;
    QTimer::singleShot(50, [&] {
        for (const auto& effect : effects) {
            effect->Play();
            promptPlayedThrough = promptPlayedThrough && prompt->IsPlaying();
        }
    });
    QElapsedTimer timer;
    timer.start();
    WaitWhilePlaying(prompt);
    EXPECT_TRUE(promptPlayedThrough);
    EXPECT_FALSE(prompt->IsPlaying());
    EXPECT_GE(timer.elapsed(), 500); // the whole prompt, not the 50 ms before the effects
    Engine().StopAll();

    // Once nobody waits on it, a sound gives its voice up as before.
    prompt->Play();
    for (const auto& effect : effects)
        effect->Play();
    EXPECT_FALSE(prompt->IsPlaying());
    Engine().StopAll();
}

TEST_F(SoundTest, LoopingSoundAskedToPlayKeepsLoopingOnItsOwnVoice)
{
    auto music = OpenFixture("beep.wav"); // 0.3 s
    // The music switch plays the music once, then loops it: it moves to the
    // voice kept for looping sounds.
    music->Play();
    ASSERT_GE(Engine().VoiceOf(*music), 1);
    music->PlayLooping();
    EXPECT_EQ(Engine().VoiceOf(*music), 0);
    // Asked to play while it loops, it goes on looping.
    music->Play();
    Spin(800);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(Engine().VoiceOf(*music), 0);
    music->Stop();
}

TEST_F(SoundTest, TheWarmFileKeepsItsReadyPlayer)
{
    const QString click = testsupport::FixturePath("beep.mp3");
    Engine().WarmUpNow(click);
    EXPECT_EQ(Engine().PlayerCount(), 1); // at once
    const QMediaPlayer* warm = Engine().VoicePlayer(1);
    ASSERT_NE(warm, nullptr);

    // Every other voice has played something since (its player is older
    // news than the warm one's), then come the four sounds of a wrong key,
    // one after the other, then a click.
    std::vector<SoundRef> earlier;
    for (int i = 0; i < SoundEngine::kEffectVoices - 1; ++i) {
        earlier.push_back(OpenFixture("long.mp3"));
        earlier.back()->Play();
    }
    Spin(400); // past their start: stopped, they keep their players

    for (const auto& sound : earlier)
        sound->Stop();
    for (int i = 0; i < 4; ++i) {
        auto sound = OpenFixture("beep.wav");
        sound->Play();
        EXPECT_NE(Engine().VoiceOf(*sound), 1) << i;
        WaitWhilePlaying(sound);
    }
    auto tick = Sound::Open(click);
    tick->Play();
    EXPECT_EQ(Engine().VoiceOf(*tick), 1);
    EXPECT_EQ(Engine().VoicePlayer(1), warm);
    EXPECT_EQ(warm->source().toLocalFile(), click);
    ASSERT_TRUE(WaitUntil([&] { return !tick->IsPlaying(); }));
}

TEST_F(SoundTest, WhenEverySoundIsAwaitedAFurtherPlayerIsLent)
{
    // Nested waits, each on its own sound, until every effect voice is held
    // by an awaited sound; one more sound then gets a player of its own.
    std::vector<SoundRef> prompts;
    for (int i = 0; i < SoundEngine::kEffectVoices; ++i)
        prompts.push_back(OpenFixture("long.mp3"));
    auto extra = OpenFixture("beep.wav");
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
    ASSERT_TRUE(WaitUntil([&] { return extraVoice >= 0; }));
    EXPECT_TRUE(allPlaying);
    EXPECT_GT(extraVoice, SoundEngine::kEffectVoices);
    // Its player goes once it has played.
    ASSERT_TRUE(WaitUntil([&] { return !extra->IsPlaying(); }));
    EXPECT_TRUE(WaitUntil([&] { return Engine().VoicePlayer(extraVoice) == nullptr; }));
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
