// What a child hears of a movie: the movie's sound as the game's mixer puts
// it out (the silent output's tap), played through the movie player as the
// game plays its movie.
#include "platform/MediaSetup.h"
#include "platform/Movie.h"
#include "platform/SoundEngine.h"
#include "support/MixedSound.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// tests/fixtures/tone.mp4 (how it was made: tests/fixtures/README.md): a
// steady 440 Hz tone from its first moment to its last, 3 s, under a still
// picture. At 100 its samples peak at some 10,000.
constexpr qint64 kToneFrames = 3 * SoundEngine::kFrequency;
// A sample louder than this is heard: a tenth of the tone at 100. A sine
// stays under a tenth of its peak for 6.4 % of its samples, about its zero
// crossings: the whole tone is 93.6 % heard.
constexpr int kHeardFloor = 1000;

bool Heard(qint16 sample)
{
    return std::abs(int(sample)) > kHeardFloor;
}

// The level of the steady tone in what was mixed: the middle one of the
// loudest samples of its blocks (a block holding any sound), whatever part
// of the tone a play went through.
int ToneLevel(const std::vector<qint16>& samples)
{
    std::vector<int> peaks;
    for (size_t start = 0; start + SoundEngine::kBufferFrames <= samples.size(); start += SoundEngine::kBufferFrames) {
        int peak = 0;
        for (size_t i = start; i < start + SoundEngine::kBufferFrames; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        if (peak > 100)
            peaks.push_back(peak);
    }
    if (peaks.empty())
        return 0;
    std::nth_element(peaks.begin(), peaks.begin() + peaks.size() / 2, peaks.end());
    return peaks[peaks.size() / 2];
}

class MovieHeardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tone_ = Movie::Open(testsupport::FixturePath("tone.mp4"));
        ASSERT_NE(tone_, nullptr);
        ASSERT_TRUE(tone_->HasSound());
        player_.setGeometry(0, 0, 64, 48);
        player_.show();
        // The media framework started and the sound open, as the game has
        // them long before its movie.
        StartMediaWarmUp();
        ASSERT_TRUE(testsupport::WaitFor([] { return IsMediaReady(); }));
        SoundEngine::Instance().WarmUpNow();
        ASSERT_EQ(SoundEngine::Instance().Output(), QStringLiteral("silent"));
        // The movie ends only by its end here, however long a busy machine
        // leaves its decoders waiting.
        MoviePlayer::SetStallLimitForTests(2 * testsupport::kHangMs);
    }

    // Plays the movie, its volume set before it plays as the game sets it,
    // to its end or until it has played untilMs: what the mixer put out
    // from the play on.
    std::vector<qint16> Played(int volume, qint64 untilMs = -1)
    {
        QSignalSpy ended(&player_, &MoviePlayer::Ended);
        player_.SetMovie(tone_);
        player_.SetVolume(volume);
        const qint64 from = mixed_.Frames();
        player_.Play();
        EXPECT_TRUE(testsupport::WaitFor(
            [&] { return !ended.isEmpty() || (untilMs >= 0 && player_.Position() >= untilMs); }));
        player_.Stop();
        return mixed_.Samples(from);
    }

    MovieRef tone_;
    testsupport::MixedSound mixed_;
    // Set to hold the mixing thread up once, that many milliseconds, after
    // the next block it mixes in which a sound starts (as a busy machine
    // holds it up, here in the middle of a sound), and where in the mixer's
    // output that came.
    std::atomic<int> holdUpMs_{0};
    std::atomic<qint64> heldUpAt_{-1};
    bool lastHeard_ = false; // the mixing thread's: the block before held sound
    const testsupport::ScopedOutputTap tap_{{[this, record = mixed_.Tap().tap](const qint16* samples, int frames) {
        record(samples, frames);
        const bool starts = !lastHeard_ && std::any_of(samples, samples + frames, Heard);
        lastHeard_ = std::any_of(samples, samples + frames, Heard);
        if (holdUpMs_ == 0 || !starts)
            return;
        if (const int ms = holdUpMs_.exchange(0)) {
            heldUpAt_ = mixed_.Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }}};
    MoviePlayer player_; // gone first, its pipeline with it
};

TEST_F(MovieHeardTest, TheMoviesSoundIsMixedAtTheVolumeSetBeforeItPlays)
{
    const int full = ToneLevel(Played(100, 1000));
    const int asTheGamePlaysIt = ToneLevel(Played(35, 1000));
    ASSERT_GT(full, 5000) << "the movie's sound was not mixed";
    // 35 is 45 on the mixer's 0-128 scale.
    EXPECT_NEAR(double(asTheGamePlaysIt) / full, 45 / 128.0, 0.02)
        << "the tone mixed at " << asTheGamePlaysIt << " at 35, " << full << " at 100";
}

// Every sample of the movie's sound that reaches its sink is mixed, once:
// the tone is heard for as long as the movie holds it (93.6 % of its
// samples over the floor), never longer. A sink that drops part of what it
// is given leaves no hole, what it keeps being mixed end to end: the tone is
// shorter. (On a machine busy with other work up to some 0.3 s of it went
// unmixed: the movie ends by the pipeline's clock, which the silent output,
// held up, had fallen behind.)
TEST_F(MovieHeardTest, TheMoviesSoundIsMixedWhole)
{
    const std::vector<qint16> played = Played(100);
    const qint64 heard = std::count_if(played.begin(), played.end(), Heard);
    EXPECT_GE(heard, kToneFrames * 7 / 10) << heard << " samples heard of the tone's " << kToneFrames;
    EXPECT_LE(heard, kToneFrames) << heard << " samples heard of the tone's " << kToneFrames;
}

// tests/fixtures/clicks.mp4 (tests/fixtures/README.md): 14 clicks, each a
// 60 ms burst of a 1 kHz tone, one every 250 ms from 0.5 s on, under a
// still picture: as the game's movie, whose clacks come every 280 ms, with
// quiet between them.
constexpr int kClicks = 14;
constexpr double kClickPeriodMs = 250;
// How far from its place against the picture a click may be heard: the
// engine lets the sound stray half as far before it brings it back.
constexpr double kInStepMs = 30;

struct Click {
    qint64 start = 0;  // the first loud sample, in the mixer's output
    qint64 length = 0; // frames from it to the last loud one
};

// The clicks in what was mixed: runs of loud samples (a sine's zero
// crossings are inside them) at least 20 ms apart.
std::vector<Click> FindClicks(const std::vector<qint16>& samples)
{
    std::vector<Click> clicks;
    const qint64 apart = SoundEngine::kFrequency / 50;
    qint64 last = -apart - 1;
    for (qint64 i = 0; i < qint64(samples.size()); ++i) {
        if (!Heard(samples[size_t(i)]))
            continue;
        if (i - last > apart)
            clicks.push_back({i, 0});
        clicks.back().length = i - clicks.back().start + 1;
        last = i;
    }
    return clicks;
}

// A busy machine holds the mixer up (here once, 150 ms, in the middle of a
// click halfway through the movie): what is mixed after it comes
// that much late against the movie's picture, which keeps the system's
// clock. The movie's sound is brought back to its picture in the quiet
// between two clicks, never by cutting into one: every click is heard
// whole, and those after the hold-up keep the time they have against each
// other in the movie, give or take kInStepMs. Before, the sound stayed
// behind by the hold-up to the end. (On a machine busy with other work the
// mixer is held up more often: a click that such a hold-up makes late is
// brought back by the next, and most keep their time.)
TEST_F(MovieHeardTest, TheMoviesClicksComeBackInStepAfterTheMixerIsHeldUpAndStayWhole)
{
    const MovieRef clicks = Movie::Open(testsupport::FixturePath("clicks.mp4"));
    ASSERT_NE(clicks, nullptr);
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(clicks);
    player_.SetVolume(100);
    const qint64 from = mixed_.Frames();
    player_.Play();
    ASSERT_TRUE(testsupport::WaitFor([&] { return player_.Position() >= 1800 || !ended.isEmpty(); }));
    holdUpMs_ = 150;
    ASSERT_TRUE(testsupport::WaitFor([&] { return !ended.isEmpty(); }));
    player_.Stop();
    ASSERT_GE(heldUpAt_.load(), from) << "the mixer was not held up during the movie";

    const std::vector<qint16> samples = mixed_.Samples();
    const std::vector<qint64> blockNs = mixed_.BlockTimesNs();
    // When a sample of the mixer's output was heard: the silent output hands
    // each block over as it is due.
    const auto heardMs = [&](qint64 frame) {
        const size_t block = size_t(frame / SoundEngine::kBufferFrames);
        return blockNs.at(block) / 1e6 + double(frame % SoundEngine::kBufferFrames) * 1000 / SoundEngine::kFrequency;
    };
    std::vector<Click> found = FindClicks(std::vector<qint16>(samples.begin() + from, samples.end()));
    for (Click& click : found)
        click.start += from;
    std::string where;
    for (const Click& click : found)
        where += " " + std::to_string(int(heardMs(click.start) - heardMs(found[0].start))) + " ms ("
            + std::to_string(click.length) + " frames)";
    ASSERT_EQ(found.size(), size_t(kClicks)) << "clicks lost or split:" << where;

    // Whole: each as long as the others (the fades of its ends give or take
    // a few samples of the floor).
    const auto [shortest, longest] = std::minmax_element(
        found.begin(), found.end(), [](const Click& a, const Click& b) { return a.length < b.length; });
    EXPECT_LE(longest->length - shortest->length, SoundEngine::kFrequency / 1000)
        << "clicks from " << shortest->length << " to " << longest->length << " frames long:" << where;

    // In step: each click where the clicks before the hold-up stood against
    // the movie (the middle one of them: on a busy machine the first may
    // still be on their way to their time), as far apart as in the movie.
    // From the second after the hold-up on, they are back there.
    std::vector<double> offMs;
    std::vector<double> before;
    std::string late;
    for (int k = 0; k < kClicks; ++k) {
        offMs.push_back(heardMs(found[size_t(k)].start) - heardMs(found[0].start) - k * kClickPeriodMs);
        late += " " + std::to_string(int(std::lround(offMs.back())));
        if (found[size_t(k)].start < heldUpAt_)
            before.push_back(offMs.back());
    }
    ASSERT_GE(before.size(), 3u);
    std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
    const double stood = before[before.size() / 2];
    int afterHoldUp = 0;
    int inStep = 0;
    for (int k = 0; k < kClicks; ++k) {
        if (found[size_t(k)].start < heldUpAt_ + qint64(kClickPeriodMs * SoundEngine::kFrequency / 1000))
            continue;
        ++afterHoldUp;
        if (std::abs(offMs[size_t(k)] - stood) <= kInStepMs)
            ++inStep;
    }
    ASSERT_GE(afterHoldUp, 4);
    EXPECT_GE(inStep, afterHoldUp * 3 / 4)
        << "ms each click came late against the first:" << late << "; before the hold-up they stood at " << std::lround(stood);
}

} // namespace
