// The music as the game plays it, over and over: through the game's own
// sound engine (its output format, the music decoded and looped by the
// mixer) into its silent output, told not to wait for the clock between
// blocks and to hand every block to the test: two loops, some 80 s of
// music, are mixed in a moment, every sample kept.
#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const QString kMusic = QStringLiteral(TAPELOUNET_SOURCE_DIR "/resources/ClavierTempere.mp3");
constexpr int kRate = SoundEngine::kFrequency;

// A hole a listener hears: a stretch of 3 ms whose level is kHoleDb or
// more under the music's usual level, whether digital silence or only the
// encoder's noise (the music's quietest such stretch is some 10 dB under it).
constexpr int kHoleFrames = kRate * 3 / 1000;
constexpr double kHoleDb = 15;
// How far the level is read on either side of a seam, and how far from it
// a jump is looked for.
constexpr int kLevelFrames = kRate / 20;  // 50 ms
constexpr int kSeamFrames = kRate / 500;  // 2 ms

qint64 Frames(double ms)
{
    return std::llround(ms * kRate / 1000.0);
}

struct Looped {
    std::vector<int16_t> samples; // the output from the music's first sample on
    qint64 loopFrames = 0;        // the file's decoded length
};

// Plays the music looping, at the volume the game starts it at, until
// `loops` loops and a little more have been mixed, and reads what the mixer
// gave the output from the moment the music started.
Looped PlayLooped(int loops)
{
    Looped heard;
    heard.loopFrames = Frames(SoundEngine::Instance().DecodedLengthMs(kMusic));
    SoundEngine::Instance().Shutdown(); // the output opens again, with the test's tap
    EXPECT_GT(heard.loopFrames, kRate);
    if (heard.loopFrames <= kRate)
        return heard;

    std::mutex lock;
    std::vector<int16_t> out; // everything mixed, from the output's first block
    const testsupport::ScopedOutputTap tap({[&](const qint16* samples, int frames) {
                                                std::lock_guard held(lock);
                                                out.insert(out.end(), samples, samples + frames);
                                            },
                                            true});
    testsupport::SoundRecorder recorder;
    const SoundRef music = Sound::Open(kMusic);
    EXPECT_TRUE(music);
    if (!music)
        return heard;
    music->PlayLooping();
    EXPECT_EQ(SoundEngine::Instance().Output(), QStringLiteral("silent"));
    qint64 start = -1;
    const qint64 wanted = loops * heard.loopFrames + kRate / 2;
    const bool mixed = testsupport::WaitFor([&] {
        if (start < 0) {
            if (const auto started = recorder.FirstStarted(QStringLiteral("ClavierTempere.mp3")))
                start = Frames(started->mixerMs);
        }
        std::lock_guard held(lock);
        return start >= 0 && qint64(out.size()) >= start + wanted;
    });
    music->Stop();
    SoundEngine::Instance().Shutdown(); // nothing more is mixed into out
    EXPECT_TRUE(mixed) << "the music did not play on";
    if (!mixed)
        return heard;

    heard.samples.assign(out.begin() + start, out.begin() + start + wanted);
    // Nothing else played: before the music, the output was silent.
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + start, [](int16_t sample) { return sample == 0; }));
    return heard;
}

struct Quietest {
    double level = 0;
    qint64 at = 0;
};

// The quietest stretch of kHoleFrames in s, and where it starts.
Quietest QuietestStretch(const std::vector<int16_t>& s)
{
    Quietest quietest{INFINITY, 0};
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += double(s[i]) * s[i];
        if (i >= size_t(kHoleFrames))
            sum -= double(s[i - kHoleFrames]) * s[i - kHoleFrames];
        if (i + 1 >= size_t(kHoleFrames)) {
            const double level = std::sqrt(std::max(0.0, sum) / kHoleFrames);
            if (level < quietest.level)
                quietest = {level, qint64(i + 1) - kHoleFrames};
        }
    }
    return quietest;
}

double Rms(const std::vector<int16_t>& s, qint64 from, qint64 to)
{
    double sum = 0;
    for (qint64 i = from; i < to; ++i)
        sum += double(s[size_t(i)]) * s[size_t(i)];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The music's usual level: the median of its 50 ms stretches over one loop.
double MedianLevel(const std::vector<int16_t>& s, qint64 loopFrames)
{
    std::vector<double> levels;
    for (qint64 i = 0; i + kLevelFrames <= loopFrames; i += kLevelFrames)
        levels.push_back(Rms(s, i, i + kLevelFrames));
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// The sharpest bend of the wave in [from, to): the largest second
// difference. A jump between two samples, or a burst of ringing, is a sharp
// bend that the music itself (its notes low-passed) never makes.
int SharpestBend(const std::vector<int16_t>& s, qint64 from, qint64 to)
{
    int sharpest = 0;
    for (qint64 i = std::max<qint64>(from, 2); i < to; ++i)
        sharpest = std::max(sharpest, std::abs(s[size_t(i)] - 2 * s[size_t(i - 1)] + s[size_t(i - 2)]));
    return sharpest;
}

} // namespace

TEST(MusicLoop, TheMusicAsTheGameLoopsItHasNoSilenceAtItsEndsAndNoSeam)
{
    constexpr int kLoops = 2;
    const Looped heard = PlayLooped(kLoops);
    ASSERT_FALSE(heard.samples.empty());
    const auto& s = heard.samples;
    const qint64 loop = heard.loopFrames;

    const double usual = MedianLevel(s, loop);
    // No hole anywhere, from the first sample heard (no lead-in) through the
    // end of the file (no fade into silence) and every loop.
    const Quietest quietest = QuietestStretch(s);
    EXPECT_GE(quietest.level, usual * std::pow(10.0, -kHoleDb / 20))
        << "the usual level is " << usual << "; a hole at " << (quietest.at % loop) * 1000.0 / kRate
        << " ms into the loop";

    const int sharpestInside = SharpestBend(s, kRate / 100, loop - kRate / 100);
    // The music starts at its usual level.
    const double first = Rms(s, 0, kLevelFrames);
    EXPECT_GE(first, usual / 2) << "the usual level is " << usual;
    for (int k = 1; k <= kLoops; ++k) {
        SCOPED_TRACE(testing::Message() << "the seam before loop " << k + 1);
        const qint64 seam = k * loop;
        // The level on either side is the music's own (within 6 dB): no fade
        // out before it, no swell after.
        const double before = Rms(s, seam - kLevelFrames, seam);
        const double after = Rms(s, seam, seam + kLevelFrames);
        EXPECT_GE(before, usual / 2) << "the usual level is " << usual;
        EXPECT_LE(before, usual * 2) << "the usual level is " << usual;
        EXPECT_GE(after, usual / 2) << "the usual level is " << usual;
        EXPECT_LE(after, usual * 2) << "the usual level is " << usual;
        // No jump and no tick: the wave bends there no more sharply than
        // anywhere inside the loop.
        EXPECT_LE(SharpestBend(s, seam - kSeamFrames, seam + kSeamFrames), sharpestInside);
    }
}
