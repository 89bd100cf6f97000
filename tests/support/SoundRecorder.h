#pragma once
// What a child hears, as the sound engine tells it: while a SoundRecorder
// lives, every sound asked for, started by the mixer and ended is recorded,
// with its voice and its place in the mixer's output. The engine tells from
// the mixer's own thread, so the record is guarded.

#include "platform/Sound.h"
#include "platform/SoundEngine.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace testsupport {

class SoundRecorder {
public:
    SoundRecorder();
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::vector<SoundEvent> Events() const;
    // The events of one kind, in the order told.
    std::vector<SoundEvent> Events(SoundEvent::Kind kind) const;
    // The file name of every sound asked for, in order.
    QStringList Played() const;
    // The file name of every sound whose first samples were mixed, in order.
    QStringList Started() const;
    void Clear();

    // The first Started (or Ended) event of the file with that name since
    // the record began; nothing when there is none yet.
    std::optional<SoundEvent> FirstStarted(const QString& fileName) const;
    std::optional<SoundEvent> FirstEnded(const QString& fileName) const;

    // Runs the event loop until condition holds or ms pass; false then.
    static bool WaitUntil(const std::function<bool()>& condition, int ms = kHangMs);

private:
    std::optional<SoundEvent> First(SoundEvent::Kind kind, const QString& fileName) const;

    mutable std::mutex lock_;
    std::vector<SoundEvent> events_;
};

// The silent output's tap for one test. The engine's mixing thread holds a
// copy of the tap while the engine is open, so this shuts the engine down
// and takes the tap away when it ends: declare it after what the tap uses,
// and the tap never outlives that, whether the test ends or stops early.
class ScopedOutputTap {
public:
    explicit ScopedOutputTap(SoundEngine::SilentOutputTap tap)
    {
        SoundEngine::Instance().SetSilentOutputTapForTests(std::move(tap));
    }
    ~ScopedOutputTap()
    {
        SoundEngine::Instance().Shutdown();
        SoundEngine::Instance().SetSilentOutputTapForTests({});
    }
    ScopedOutputTap(const ScopedOutputTap&) = delete;
    ScopedOutputTap& operator=(const ScopedOutputTap&) = delete;
};

// A sound of the tests' fixtures, opened; the test fails when it does not
// open.
inline SoundRef OpenSoundFixture(const char* name)
{
    auto sound = Sound::Open(FixturePath(QString::fromLatin1(name)));
    EXPECT_NE(sound, nullptr) << name;
    return sound;
}

inline QString FileNameOf(const SoundEvent& event)
{
    return QFileInfo(event.path).fileName();
}

} // namespace testsupport
