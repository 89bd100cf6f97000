// What a child hears of the game's sounds, read from the sound itself: the
// samples the mixer puts out (the silent output's tap), or what reaches a
// sound server's sink, never a figure the engine keeps of its own.
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "support/MixedSound.h"
#include "support/PrivateSoundServer.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr qint64 kBlockNs = qint64(SoundEngine::kBufferFrames) * 1000000000 / SoundEngine::kFrequency;

using testsupport::OpenSoundFixture;

class SoundHeardTest : public ::testing::Test {
protected:
    void SetUp() override { Engine().Shutdown(); }
    void TearDown() override { Engine().Shutdown(); }
    static SoundEngine& Engine() { return SoundEngine::Instance(); }
};

TEST_F(SoundHeardTest, TheMusicVoiceIsMixedAtItsVolume)
{
    testsupport::MixedSound mixed;
    const testsupport::ScopedOutputTap tap(mixed.Tap());
    const SoundRef music = OpenSoundFixture("beep.wav");
    const double loopMs = Engine().DecodedLengthMs(music->Path());
    ASSERT_GT(loopMs, 0);
    // A whole turn of the loop, wherever it starts, holds the file's loudest
    // moment.
    const qint64 turnFrames = qint64(loopMs * SoundEngine::kFrequency / 1000) + SoundEngine::kBufferFrames;
    const auto loudestTurnFromNow = [&] {
        const qint64 from = mixed.Frames();
        EXPECT_TRUE(testsupport::WaitFor([&] { return mixed.Frames() >= from + turnFrames; }));
        return mixed.Loudest(from, from + turnFrames);
    };

    // Set before the music starts, as the music button leaves it, then
    // changed while it loops: what is mixed from then on.
    const struct {
        int volume;
        double share; // of its level at 100
    } cases[] = {{40, 51 / 128.0}, {100, 1}, {0, 0}}; // 40 is 51 on the mixer's 0-128 scale
    std::map<int, int> loudest;
    music->SetVolume(cases[0].volume);
    music->PlayLooping();
    ASSERT_EQ(Engine().VoiceOf(*music), SoundEngine::kMusicVoice);
    for (const auto& c : cases) {
        music->SetVolume(c.volume);
        loudest[c.volume] = loudestTurnFromNow();
    }
    EXPECT_TRUE(music->IsPlaying());
    ASSERT_GT(loudest[100], 10000);
    for (const auto& c : cases)
        EXPECT_NEAR(double(loudest[c.volume]) / loudest[100], c.share, 0.01) << "at " << c.volume;
    EXPECT_EQ(loudest[0], 0);
}

// The silent output mixes as much sound as the clock's time: the blocks it
// mixes over three seconds add up to the time they took, but for the time
// the machine held its thread up. A thread held up (a block mixed more than
// a block and a millisecond after the one before) goes on from where it is,
// one block late at most, and does not make up the rest (a sound would be
// heard in less time than it lasts); a thread woken a little late at each
// block must lose nothing of it, or every sound, and every wait on one,
// lasts longer than it should.
TEST_F(SoundHeardTest, TheSilentOutputMixesAsMuchAsTheClocksTime)
{
    testsupport::MixedSound mixed;
    const testsupport::ScopedOutputTap tap(mixed.Tap());
    Engine().WarmUpNow();
    ASSERT_EQ(Engine().Output(), QStringLiteral("silent"));
    constexpr int kBlocks = 300;
    ASSERT_TRUE(testsupport::WaitFor([&] { return mixed.Frames() > qint64(kBlocks) * SoundEngine::kBufferFrames; }));
    const std::vector<qint64> times = mixed.BlockTimesNs();

    constexpr qint64 kHeldUpNs = kBlockNs + 1000000;
    qint64 heldUpNs = 0;
    int heldUps = 0;
    for (int k = 1; k <= kBlocks; ++k) {
        const qint64 gap = times[size_t(k)] - times[size_t(k - 1)];
        if (gap > kHeldUpNs) {
            heldUpNs += gap - kBlockNs;
            ++heldUps;
        }
    }
    const qint64 elapsedNs = times[kBlocks] - times[0];
    const qint64 mixedNs = qint64(kBlocks) * kBlockNs;
    // The last block may come up to a block late.
    EXPECT_GE(mixedNs, elapsedNs - heldUpNs - kBlockNs - 2000000)
        << mixedNs / 1e6 << " ms mixed over " << elapsedNs / 1e6 << " ms, of which " << heldUpNs / 1e6
        << " ms held up in " << heldUps << " blocks";
}

// A sound server of the test's own.
class SoundServerHeardTest : public SoundHeardTest {
protected:
    void SetUp() override
    {
        if (!testsupport::PrivateSoundServer::IsInstalled())
            GTEST_SKIP() << "pulseaudio and pulseaudio-utils are not installed";
        SoundHeardTest::SetUp();
    }

    // What the server holds of the game's stream ahead of what is heard, in
    // microseconds, as it says (`pactl list sink-inputs`): its queue (the
    // stream's buffer) and its sink's latency; -1 when it says nothing of a
    // stream.
    static qint64 QueuedAheadUs()
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(testsupport::kHangMs))
            return -1;
        const QString said = QString::fromUtf8(pactl.readAllStandardOutput());
        const QRegularExpression buffer(QStringLiteral("Buffer Latency: (\\d+) usec"));
        const QRegularExpression sink(QStringLiteral("Sink Latency: (\\d+) usec"));
        const auto b = buffer.match(said);
        const auto s = sink.match(said);
        if (!b.hasMatch() || !s.hasMatch())
            return -1;
        return b.captured(1).toLongLong() + s.captured(1).toLongLong();
    }

    testsupport::PrivateSoundServer server;
    testsupport::MainThreadWatchdog watchdog;
};

// The server is asked to keep kServerLatencyMs of the game's sound ahead of
// what is heard (the stream's target length, to which it sets its sink's
// latency): what it says it holds, in its queue and in its sink, stays
// within twice that while the sound plays. Left to itself it keeps some 2 s
// ahead, and every click is heard that late.
TEST_F(SoundServerHeardTest, TheServerKeepsLittleMoreThanItWasAskedForAheadOfWhatIsHeard)
{
    ASSERT_TRUE(server.Start());
    Engine().WarmUpNow();
    ASSERT_TRUE(testsupport::WaitFor([] { return Engine().Output() == QLatin1String("pulseaudio"); }));
    const SoundRef music = OpenSoundFixture("long.mp3");
    music->PlayLooping();
    server.Record();
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.Loudest() > 1000; })); // heard at the sink
    ASSERT_EQ(server.Streams().size(), 1u);
    // (Each reading is a moment's: the queue runs down and is topped up.)
    qint64 most = -1;
    for (int reading = 0; reading < 5; ++reading)
        most = std::max(most, QueuedAheadUs());
    ASSERT_GE(most, 0) << "the server says nothing of the game's stream";
    EXPECT_LE(most, 2 * SoundEngine::kServerLatencyMs * 1000) << "microseconds held ahead of what is heard";
    music->Stop();
}

} // namespace
