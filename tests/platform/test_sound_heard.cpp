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
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kBlockNs = qint64(SoundEngine::kBufferFrames) * 1000000000 / SoundEngine::kFrequency;

using testsupport::OpenSoundFixture;

constexpr int kRate = SoundEngine::kFrequency;
// A sample louder than this is heard.
constexpr int kFloor = 1000;
// How far from its time a stream written with times may be heard: the
// engine lets it stray half as far before it brings it back.
constexpr double kInStepMs = 30;

// A sound as the movie's: quiet, then bursts of a 1 kHz tone, 50 ms long,
// one every 250 ms, quiet between and after them (a clack of the
// typewriter, the first kLeadMs in). Each burst peaks at 10,000, or, told
// apart, burst k at LevelOf(k), so that a recording says which burst it
// heard, wherever it heard it.
struct Bursts {
    static constexpr int kLeadMs = 200;
    static constexpr qint64 kLength = kRate / 20;
    std::vector<qint16> sound;
    std::vector<qint64> starts; // each burst's first frame

    explicit Bursts(int count, bool toldApart = false)
        : sound(size_t(kRate * kLeadMs / 1000 + (qint64(count) * kRate / 4) + kRate / 2), 0)
    {
        for (int k = 0; k < count; ++k) {
            const qint64 start = kRate * kLeadMs / 1000 + qint64(k) * kRate / 4;
            const double level = toldApart ? LevelOf(k) : 10000;
            for (qint64 i = 0; i < kLength; ++i)
                sound[size_t(start + i)] = qint16(level * std::sin(2 * M_PI * 1000 * double(i) / kRate));
            starts.push_back(start);
        }
    }
    static int LevelOf(int k) { return 2000 + 1000 * k; }
    // The burst told apart by its loudest sample; -1 for none.
    static int Which(int loudest) { return loudest < 1500 ? -1 : int(std::lround((loudest - 2000) / 1000.0)); }
};

// Writes a sound to a stream as the movie's sink does: on a thread of its
// own, raised as the program raises the movie's (the mixer waits on it), a
// block at a time, each with the time it is due, as fast as the stream
// takes it. The thread is under way, raised, before the sound has a time
// (as the movie's threads are before its sound is due): Go gives the first
// frame its time, dueAfterNs from now, and returns it.
class TimedWriter {
public:
    TimedWriter(std::shared_ptr<SoundStream> stream, const std::vector<qint16>& sound)
        : thread_([this, stream, &sound] {
            RaiseThreadForSound();
            std::unique_lock held(lock_);
            ready_ = true;
            changed_.wait(held, [&] { return dueNs_ != 0 || cancelled_; });
            const qint64 dueNs = dueNs_;
            held.unlock();
            for (size_t at = 0; at < sound.size() && dueNs != 0; at += SoundEngine::kBufferFrames) {
                const int n = int(std::min<size_t>(SoundEngine::kBufferFrames, sound.size() - at));
                stream->Write(sound.data() + at, n, dueNs + qint64(at) * 1000000000 / kRate);
            }
            done_ = true;
        })
    {
    }
    ~TimedWriter()
    {
        {
            std::lock_guard held(lock_);
            cancelled_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    qint64 Go(qint64 dueAfterNs)
    {
        EXPECT_TRUE(testsupport::WaitFor([&] {
            std::lock_guard held(lock_);
            return ready_;
        }));
        std::lock_guard held(lock_);
        dueNs_ = SoundClockNs() + dueAfterNs;
        changed_.notify_all();
        return dueNs_;
    }
    bool Done() const { return done_; }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool cancelled_ = false;
    qint64 dueNs_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The runs of loud samples in a recording (a sine's zero crossings are
// inside them), at least 20 ms apart: each its first and last sample.
std::vector<std::pair<qint64, qint64>> LoudRuns(const std::vector<qint16>& samples, qint64 from = 0)
{
    std::vector<std::pair<qint64, qint64>> runs;
    for (qint64 i = from; i < qint64(samples.size()); ++i) {
        if (std::abs(int(samples[size_t(i)])) <= kFloor)
            continue;
        if (runs.empty() || i - runs.back().second > kRate / 50)
            runs.emplace_back(i, i);
        runs.back().second = i;
    }
    return runs;
}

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
    const struct {
        const char* what;
        bool bursts;    // 50 ms bursts 250 ms apart, quiet between; else a steady tone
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
        std::vector<qint16> sound;
        std::vector<std::pair<qint64, qint64>> loud; // each sound's first and last frame
        if (c.bursts) {
            const Bursts bursts(4);
            sound = bursts.sound;
            for (const qint64 start : bursts.starts)
                loud.emplace_back(start, start + Bursts::kLength - 1);
        } else {
            sound.assign(size_t(kRate * 17 / 10), 0);
            for (qint64 i = 0; i < kRate * 6 / 5; ++i)
                sound[size_t(i)] = qint16(10000 * std::sin(2 * M_PI * 1000 * double(i) / kRate));
            loud.emplace_back(0, kRate * 6 / 5 - 1);
        }
        const std::shared_ptr<SoundStream> stream = Engine().OpenStream();
        qint64 from = 0;
        qint64 dueNs = 0;
        {
            TimedWriter writer(stream, sound);
            // The writer's first frame would be heard about now: the mixer
            // takes it at its next block.
            from = mixed.Frames();
            dueNs = writer.Go(qint64(c.dueAfterMs) * 1000000);
            const qint64 endNs = dueNs + qint64(sound.size()) * 1000000000 / kRate;
            EXPECT_TRUE(
                testsupport::WaitFor([&] { return writer.Done() && mixed.LastBlockNs() > endNs + 100000000; }));
        }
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
        const std::vector<std::pair<qint64, qint64>> runs = LoudRuns(heard);
        ASSERT_FALSE(runs.empty());
        // Where a sound starts and ends in time against where it is due; the
        // bursts, each heard whole.
        const auto offMs = [&](qint64 heardFrame, qint64 soundFrame) {
            return heardAtMs(heardFrame) - (dueNs / 1e6 + double(soundFrame) * 1000 / kRate);
        };
        if (c.bursts) {
            ASSERT_EQ(runs.size(), loud.size());
            for (size_t k = 0; k < runs.size(); ++k) {
                EXPECT_NEAR(runs[k].second - runs[k].first, loud[k].second - loud[k].first, kRate / 1000)
                    << "burst " << k << " not whole";
                EXPECT_NEAR(offMs(runs[k].first, loud[k].first), 0, kInStepMs) << "burst " << k;
            }
        } else {
            // Out of step from its first moment, the tone is cut into once
            // it has gone on kLongestSoundMs; its end comes when it is due.
            // (Left to the writer's pace, the end comes as far off as its
            // start.)
            EXPECT_NEAR(offMs(runs.back().second, loud[0].second), 0, kInStepMs);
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

// When the sample at `index` of a recording of the sink was heard
// (SoundClockNs): the sink renders what it plays a block ahead (its
// configured latency), and its monitor hands each block to the recording as
// it renders it. The pieces that arrived soonest after their samples were
// rendered tell when: on a busy machine a piece may come late, never early.
// Those within half a second of the sample, on either side, are looked at.
qint64 HeardAtSinkNs(const std::vector<testsupport::PrivateSoundServer::Piece>& pieces, qint64 index,
                     qint64 latencyUs)
{
    qint64 soonest = std::numeric_limits<qint64>::max();
    for (const auto& piece : pieces) {
        if (std::llabs(piece.end - index) <= kRate / 2)
            soonest = std::min(soonest, piece.arrivedNs - (piece.end - index) * 1000000000 / kRate);
    }
    return soonest + latencyUs * 1000;
}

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

// A stream written with times (the movie's sound, due with its picture)
// is heard at the server's sink when it is due: the mixer counts the queue
// the server keeps ahead of what is heard. Without it, every burst comes as
// much later than its time as that queue is long: some 35 ms as the game
// asks, 150 ms with a long queue.
TEST_F(SoundServerHeardTest, AStreamWithTimesIsHeardAtTheSinkWhenItsFramesAreDue)
{
    ASSERT_TRUE(server.Start());
    const struct {
        const char* what;
        int queueMs;
    } cases[] = {{"the queue the game asks for", SoundEngine::kServerLatencyMs}, {"a long queue", 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine().Shutdown();
        Engine().SetOutputRequest({SoundEngine::kBufferFrames, c.queueMs});
        Engine().WarmUpNow();
        ASSERT_TRUE(testsupport::WaitFor([] { return Engine().Output() == QLatin1String("pulseaudio"); }));
        server.Record();
        ASSERT_TRUE(testsupport::WaitFor([&] { return server.Recorded() >= kRate / 2; })); // parec under way

        const Bursts bursts(8);
        const std::shared_ptr<SoundStream> stream = Engine().OpenStream();
        qint64 dueNs = 0;
        std::vector<qint16> samples;
        std::vector<testsupport::PrivateSoundServer::Piece> pieces;
        {
            TimedWriter writer(stream, bursts.sound);
            dueNs = writer.Go(300000000);
            EXPECT_TRUE(testsupport::WaitFor([&] {
                server.TakeRecording(&samples, &pieces);
                const auto runs = LoudRuns(samples);
                return writer.Done() && runs.size() >= bursts.starts.size()
                    && qint64(samples.size()) > runs.back().second + kRate / 5;
            }));
        }
        stream->Close();
        const qint64 latencyUs = server.SinkLatencyUs();
        ASSERT_GE(latencyUs, 0) << "the server says nothing of its sink's latency";

        const auto runs = LoudRuns(samples);
        ASSERT_EQ(runs.size(), bursts.starts.size());
        std::string off;
        for (size_t k = 0; k < runs.size(); ++k)
            off += " " + std::to_string(std::lround((HeardAtSinkNs(pieces, runs[k].first, latencyUs) - dueNs) / 1e6
                                                    - bursts.starts[k] * 1000.0 / kRate));
        for (size_t k = 0; k < runs.size(); ++k) {
            const double heardMs = HeardAtSinkNs(pieces, runs[k].first, latencyUs) / 1e6;
            EXPECT_NEAR(heardMs - (dueNs / 1e6 + bursts.starts[k] * 1000.0 / kRate), 0, kInStepMs)
                << "burst " << k << "; each burst's ms off its time:" << off << "; the sink's latency "
                << latencyUs << " us";
        }
    }
}

// A stream written with times through the server, which hangs once in
// the middle of it (stopped until the engine has lost it and played half a
// second more on the silent output): once the server has the sound again,
// the stream is heard in step with its times again, as before the hang.
// What was due during the hang went by on the silent output; what the
// writer could not write while the server held the mixer up is late and is
// dropped in the quiet, so that the stream does not come back behind by the
// hang.
TEST_F(SoundServerHeardTest, AStreamWithTimesIsBackInStepAtTheSinkAfterTheServerHangs)
{
    ASSERT_TRUE(server.Start());
    Engine().WarmUpNow();
    ASSERT_TRUE(testsupport::WaitFor([] { return Engine().Output() == QLatin1String("pulseaudio"); }));
    server.Record();
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.Recorded() >= kRate / 2; })); // parec under way

    const Bursts bursts(16, true);
    const std::shared_ptr<SoundStream> stream = Engine().OpenStream();
    qint64 dueNs = 0;
    const auto burstDueNs = [&](int k) { return dueNs + bursts.starts[size_t(k)] * 1000000000 / kRate; };
    std::vector<qint16> samples;
    std::vector<testsupport::PrivateSoundServer::Piece> pieces;
    qint64 backNs = 0;
    {
        TimedWriter writer(stream, bursts.sound);
        dueNs = writer.Go(300000000);
        ASSERT_TRUE(testsupport::WaitFor([&] {
            server.TakeRecording(&samples, &pieces);
            return LoudRuns(samples).size() >= 3;
        }));
        server.Freeze();
        ASSERT_TRUE(testsupport::WaitFor([] { return Engine().Output() == QLatin1String("silent"); }));
        const qint64 lostAt = Engine().MixedFrames();
        ASSERT_TRUE(testsupport::WaitFor([&] { return Engine().MixedFrames() >= lostAt + kRate / 2; }));
        server.Thaw();
        ASSERT_TRUE(testsupport::WaitFor([] { return Engine().Output() == QLatin1String("pulseaudio"); }));
        backNs = SoundClockNs();
        EXPECT_TRUE(testsupport::WaitFor([&] {
            server.TakeRecording(&samples, &pieces);
            return writer.Done() && SoundClockNs() > burstDueNs(15) + 500000000;
        }));
    }
    stream->Close();
    const qint64 latencyUs = server.SinkLatencyUs();
    ASSERT_GE(latencyUs, 0) << "the server says nothing of its sink's latency";

    // Each burst heard, against its time (and how long it was heard): those
    // before the hang, and those due from a burst's time after the server
    // had the sound again.
    std::string heard;
    std::vector<std::pair<int, double>> judged; // burst, ms off its time
    std::set<int> before;
    for (const auto& run : LoudRuns(samples)) {
        int loudest = 0;
        for (qint64 i = run.first; i <= run.second; ++i)
            loudest = std::max(loudest, std::abs(int(samples[size_t(i)])));
        const int k = Bursts::Which(loudest);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, int(bursts.starts.size()));
        const double offMs = (HeardAtSinkNs(pieces, run.first, latencyUs) - burstDueNs(k)) / 1e6;
        heard += " " + std::to_string(k) + ":" + std::to_string(std::lround(offMs)) + "("
            + std::to_string((run.second - run.first) * 1000 / kRate) + " ms)";
        if (k < 3)
            before.insert(k);
        if (k < 3 || burstDueNs(k) >= backNs + 250000000)
            judged.emplace_back(k, offMs);
    }
    EXPECT_EQ(before.size(), 3u) << "burst:ms off its time (length):" << heard;
    ASSERT_GE(judged.size(), before.size() + 4) << "burst:ms off its time (length):" << heard;
    for (const auto& [k, offMs] : judged)
        EXPECT_NEAR(offMs, 0, kInStepMs) << "burst " << k << "; burst:ms off its time (length):" << heard;
}

} // namespace
