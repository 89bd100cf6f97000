#include "platform/Sound.h"

#include "platform/Quit.h"
#include "platform/SoundEngine.h"

#include <QFileInfo>
#include <algorithm>

SoundRef Sound::Open(const QString& path)
{
    // Only a look at the file: decoding waits until it is played.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return nullptr;
    return std::shared_ptr<Sound>(new Sound(path));
}

SoundRef Sound::Silent(const QString& path)
{
    return std::shared_ptr<Sound>(new Sound(path, true));
}

Sound::Sound(const QString& path, bool silent)
    : path_(path)
    , silent_(silent)
{
}

Sound::~Sound()
{
    // Frees the voice of a sound destroyed while playing. A sound that never
    // played does not touch the engine (it may be destroyed after the engine
    // shut down).
    if (voice_ >= 0)
        SoundEngine::Instance().Stop(*this);
}

void Sound::Play()
{
    if (IsQuitting() || silent_)
        return;
    SoundEngine::Instance().Play(*this, false);
}

void Sound::PlayLooping()
{
    if (IsQuitting() || silent_)
        return;
    SoundEngine::Instance().Play(*this, true);
}

void Sound::Stop()
{
    if (voice_ >= 0)
        SoundEngine::Instance().Stop(*this);
}

bool Sound::IsPlaying() const
{
    return voice_ >= 0 && SoundEngine::Instance().IsPlaying(*this);
}

int Sound::Volume() const
{
    return volume_;
}

void Sound::SetVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 100);
    if (voice_ >= 0)
        SoundEngine::Instance().ApplyVolume(*this);
}

QString Sound::Path() const
{
    return path_;
}
