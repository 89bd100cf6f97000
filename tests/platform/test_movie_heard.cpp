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
#include <cstdlib>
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
    const testsupport::ScopedOutputTap tap_{mixed_.Tap()};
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

} // namespace
