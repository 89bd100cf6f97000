/*
 * Installs itself as the sound engine's observer for as long as it lives and keeps each event it
 * is told. The engine tells from the mixer's thread, so every change to the record holds lock_.
 * Each query first copies the whole record under the lock, then filters and maps that copy, so the
 * mixer is never kept waiting while a test looks through events.
 */
#include "support/SoundRecorder.h"

#include <QTest>

namespace testsupport {

SoundRecorder::SoundRecorder()
{
    SoundEngine::Instance().SetObserver([this](const SoundEvent& event) {
        std::lock_guard held(lock_);
        events_.push_back(event);
    });
}

SoundRecorder::~SoundRecorder()
{
    // Clears the engine's observer before lock_ and events_ are destroyed, so later events no
    // longer reach this object.
    SoundEngine::Instance().SetObserver({});
}

std::vector<SoundEvent> SoundRecorder::Events() const
{
    std::lock_guard held(lock_);
    return events_;
}

std::vector<SoundEvent> SoundRecorder::Events(SoundEvent::Kind kind) const
{
    std::vector<SoundEvent> found;
    // Events() hands back a copy made under the lock, so this filtering runs without holding it.
    for (const SoundEvent& event : Events()) {
        if (event.kind == kind)
            found.push_back(event);
    }
    return found;
}

QStringList SoundRecorder::Played() const
{
    QStringList names;
    for (const SoundEvent& event : Events(SoundEvent::Kind::Played))
        names << FileNameOf(event);
    return names;
}

QStringList SoundRecorder::Started() const
{
    QStringList names;
    for (const SoundEvent& event : Events(SoundEvent::Kind::Started))
        names << FileNameOf(event);
    return names;
}

void SoundRecorder::Clear()
{
    std::lock_guard held(lock_);
    events_.clear();
}

// Only the file name is compared, not the folder: two sounds with the same name in different
// folders both match, and the earlier one is returned.
std::optional<SoundEvent> SoundRecorder::First(SoundEvent::Kind kind, const QString& fileName) const
{
    for (const SoundEvent& event : Events(kind)) {
        if (FileNameOf(event) == fileName)
            return event;
    }
    return std::nullopt;
}

std::optional<SoundEvent> SoundRecorder::FirstStarted(const QString& fileName) const
{
    return First(SoundEvent::Kind::Started, fileName);
}

std::optional<SoundEvent> SoundRecorder::FirstEnded(const QString& fileName) const
{
    return First(SoundEvent::Kind::Ended, fileName);
}

bool SoundRecorder::WaitUntil(const std::function<bool()>& condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

} // namespace testsupport
