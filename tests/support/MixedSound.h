#pragma once
// What the mixer put out, sample by sample, as a child would hear it: every
// block the silent output mixes, handed to a test through its tap, kept
// whole with the time (SoundClockNs) at which the mixing thread handed it
// over. Give Tap() to a ScopedOutputTap declared after this object: the tap
// then ends before the record goes.

#include "platform/SoundEngine.h"
#include "platform/SoundOutput.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace testsupport {

class MixedSound {
public:
    // The tap that records here, the blocks mixed in real time, or as fast
    // as the mixer can.
    SoundEngine::SilentOutputTap Tap(bool asFastAsItCan = false)
    {
        return {[this](const qint16* samples, int frames) { Add(samples, frames); }, asFastAsItCan};
    }

    // The frames mixed so far.
    qint64 Frames() const
    {
        std::lock_guard held(lock_);
        return qint64(samples_.size());
    }

    // The frames mixed from `from` up to `to` (-1: all so far).
    std::vector<qint16> Samples(qint64 from = 0, qint64 to = -1) const
    {
        std::lock_guard held(lock_);
        const qint64 end = to < 0 ? qint64(samples_.size()) : std::min(to, qint64(samples_.size()));
        const qint64 begin = std::clamp<qint64>(from, 0, end);
        return std::vector<qint16>(samples_.begin() + begin, samples_.begin() + end);
    }

    // The loudest of those samples, as an absolute value.
    int Loudest(qint64 from = 0, qint64 to = -1) const
    {
        int loudest = 0;
        for (const qint16 sample : Samples(from, to))
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    }

    // When each block was handed over (SoundClockNs).
    std::vector<qint64> BlockTimesNs() const
    {
        std::lock_guard held(lock_);
        return blockTimesNs_;
    }

    // When the last block was handed over; 0 before the first. (A test that
    // waits for the mixer asks this, not the whole record: the mixing thread
    // waits for the record's lock, and a test's thread starved by a busy
    // machine while it copied the record held the mixer up.)
    qint64 LastBlockNs() const
    {
        std::lock_guard held(lock_);
        return blockTimesNs_.empty() ? 0 : blockTimesNs_.back();
    }

private:
    // On the mixing thread, which holds the mixer's lock meanwhile.
    void Add(const qint16* samples, int frames)
    {
        const qint64 now = SoundClockNs();
        std::lock_guard held(lock_);
        samples_.insert(samples_.end(), samples, samples + frames);
        blockTimesNs_.push_back(now);
    }

    mutable std::mutex lock_;
    std::vector<qint16> samples_;
    std::vector<qint64> blockTimesNs_;
};

} // namespace testsupport
