// What a child hears of the game's sounds, read from the sound itself: the
// samples the mixer puts out (the silent output's tap), or what reaches a
// sound server's sink, never a figure the engine keeps of its own.
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "platform/SoundOutput.h"
#include "support/MixedSound.h"
#include "support/PrivateSoundServer.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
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

// A stream written with the times its frames are due (as the movie's sound
// is) is heard at those times, wherever the writer's pace would put it: the
// mixer adds silence, or drops frames, in a quiet stretch, so that its
// bursts stay whole. A sound that never falls quiet is cut into (with a
// short fade) once it has gone on long enough out of step. Each case writes
// the sound as fast as the stream takes it, due some way ahead of where the
// mixer is or behind it.
TEST_F(SoundHeardTest, AStreamWithTimesIsHeardWhenItsFramesAreDue)
{
    testsupport::MixedSound mixed;
    const testsupport::ScopedOutputTap tap(mixed.Tap());
    Engine().WarmUpNow();
    ASSERT_EQ(Engine().Output(), QStringLiteral("silent"));
    constexpr int kRate = SoundEngine::kFrequency;
    constexpr int kFloor = 1000;
    const struct {
        const char* what;
        bool bursts;    // 50 ms bursts 300 ms apart, quiet between; else a steady tone
        int dueAfterMs; // when the first frame is due against when it would be heard
    } cases[] = {
        {"bursts due later", true, 120},
        {"bursts due sooner", true, -120},
        {"a tone due later", false, 100},
        {"a tone due sooner", false, -150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 200 ms of quiet, then four bursts, or at once 1.2 s of tone; then
        // quiet.
        std::vector<qint16> sound(size_t(kRate * 17 / 10), 0);
        std::vector<std::pair<qint64, qint64>> loud; // each sound's first and last frame
        for (int k = 0; k < (c.bursts ? 4 : 1); ++k) {
            const qint64 start = c.bursts ? kRate / 5 + qint64(k) * kRate * 3 / 10 : 0;
            const qint64 length = c.bursts ? kRate / 20 : kRate * 6 / 5;
            for (qint64 i = 0; i < length; ++i)
                sound[size_t(start + i)] = qint16(10000 * std::sin(2 * M_PI * 1000 * double(i) / kRate));
            loud.emplace_back(start, start + length - 1);
        }
        const std::shared_ptr<SoundStream> stream = Engine().OpenStream();
        const qint64 from = mixed.Frames();
        // The writer's first frame would be heard about now: the mixer takes
        // it at its next block.
        const qint64 dueNs = SoundClockNs() + qint64(c.dueAfterMs) * 1000000;
        std::atomic<bool> written{false};
        std::thread writer([&] {
            for (size_t at = 0; at < sound.size(); at += SoundEngine::kBufferFrames) {
                const int n = int(std::min<size_t>(SoundEngine::kBufferFrames, sound.size() - at));
                stream->Write(sound.data() + at, n, dueNs + qint64(at) * 1000000000 / kRate);
            }
            written = true;
        });
        const qint64 endNs = dueNs + qint64(sound.size()) * 1000000000 / kRate;
        EXPECT_TRUE(testsupport::WaitFor([&] { return written && mixed.LastBlockNs() > endNs + 100000000; }));
        writer.join();
        stream->Close();

        // What was heard, and when: the silent output hands each block over
        // as it is due.
        const std::vector<qint16> heard = mixed.Samples(from);
        const std::vector<qint64> times = mixed.BlockTimesNs();
        const auto heardAtMs = [&](qint64 i) {
            const qint64 frame = from + i;
            return times.at(size_t(frame / SoundEngine::kBufferFrames)) / 1e6
                + double(frame % SoundEngine::kBufferFrames) * 1000 / kRate;
        };
        std::vector<qint64> loudAt;
        for (qint64 i = 0; i < qint64(heard.size()); ++i) {
            if (std::abs(int(heard[size_t(i)])) > kFloor)
                loudAt.push_back(i);
        }
        ASSERT_FALSE(loudAt.empty());
        // Where a sound starts and ends in time against where it is due; the
        // bursts, each heard whole.
        const auto offMs = [&](qint64 heardFrame, qint64 soundFrame) {
            return heardAtMs(heardFrame) - (dueNs / 1e6 + double(soundFrame) * 1000 / kRate);
        };
        if (c.bursts) {
            std::vector<std::pair<qint64, qint64>> runs;
            for (const qint64 i : loudAt) {
                if (runs.empty() || i - runs.back().second > kRate / 50)
                    runs.emplace_back(i, i);
                runs.back().second = i;
            }
            ASSERT_EQ(runs.size(), loud.size());
            for (size_t k = 0; k < runs.size(); ++k) {
                EXPECT_NEAR(runs[k].second - runs[k].first, loud[k].second - loud[k].first, kRate / 1000)
                    << "burst " << k << " not whole";
                EXPECT_NEAR(offMs(runs[k].first, loud[k].first), 0, 2 * SoundStream::kInStepMs)
                    << "burst " << k;
            }
        } else {
            // Out of step from its first moment, the tone is cut into once
            // it has gone on kLongestSoundMs; its end comes when it is due.
            // (Left to the writer's pace, the end comes as far off as its
            // start.)
            EXPECT_NEAR(offMs(loudAt.back(), loud[0].second), 0, 2 * SoundStream::kInStepMs);
        }
    }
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
