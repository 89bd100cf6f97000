#include "platform/SoundEngine.h"

#include "platform/Quit.h"
#include "platform/Sound.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {
constexpr int kMusicVoice = 0;
// The voice that keeps the warm file (the typing click) loaded.
constexpr int kWarmVoice = 1;
// An end of file reported before this position (ms) is a false end.
constexpr qint64 kFalseEndBeforeMs = 10;
// A playing sound whose position has not moved for this many checks (half a
// second apart) is taken as failed, so that IsPlaying never stays true for a
// pipeline that went silent without a word.
constexpr int kWatchIntervalMs = 500;
constexpr int kStallChecks = 6;
// An effect player left unused this long is let go (its pipeline holds
// buffers and a few threads); the warm voice and the music's keep theirs.
constexpr qint64 kIdlePlayerMs = 10000;

QUrl UrlOf(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}
} // namespace

SoundEngine& SoundEngine::Instance()
{
    // Never destroyed: Shutdown releases the players while the application
    // object still exists; a destructor run after it could not.
    static SoundEngine* engine = new SoundEngine;
    return *engine;
}

SoundEngine::SoundEngine()
    : voices_(kMaxPlayers)
{
    clock_.start();
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, [this] { CheckVoices(); });
    OnQuitting([this] { StopAll(); });
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { Shutdown(); });
}

void SoundEngine::WarmUp(const QString& path)
{
    QTimer::singleShot(0, this, [this, path] { WarmUpNow(path); });
}

void SoundEngine::WarmUpNow(const QString& path)
{
    if (IsQuitting())
        return;
    if (!path.isEmpty())
        warmPath_ = path;
    // The warm voice already has a player: the pool is warm.
    if (voices_[kWarmVoice].player)
        return;
    CreatePlayer(kWarmVoice);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // Loading the file prerolls the pipeline: the decoders and the
        // audio sink are opened now rather than on the first Play.
        voices_[kWarmVoice].player->setSource(UrlOf(path));
        voices_[kWarmVoice].loaded = path;
    }
}

void SoundEngine::Shutdown()
{
    // Deleting a player stops it and ends its sound.
    for (int v = 0; v < int(voices_.size()); ++v)
        DeletePlayer(v);
    watch_.stop();
    warmPath_.clear();
}

void SoundEngine::StopAll()
{
    for (auto& voice : voices_) {
        if (voice.owner)
            Stop(*voice.owner);
    }
}

int SoundEngine::PlayerCount() const
{
    int count = 0;
    for (const auto& voice : voices_)
        count += voice.player != nullptr;
    return count;
}

int SoundEngine::VoiceOf(const Sound& sound) const
{
    return sound.voice_;
}

const QMediaPlayer* SoundEngine::VoicePlayer(int voice) const
{
    if (voice < 0 || voice >= int(voices_.size()))
        return nullptr;
    return voices_[voice].player;
}

void SoundEngine::Play(Sound& sound, bool looping)
{
    if (IsQuitting())
        return;
    if (!QFileInfo::exists(sound.path_)) {
        // Deleted since it was opened: nothing to play.
        Stop(sound);
        return;
    }

    if (!looping && sound.looping_ && sound.playing_)
        return; // a looping sound asked to play keeps looping
    if (looping && sound.voice_ > kMusicVoice && !voices_[kMusicVoice].owner)
        Stop(sound); // back to the voice kept for looping sounds
    const bool restart = sound.voice_ >= 0;
    int v = restart ? sound.voice_ : ChooseVoice(sound.path_, looping);
    if (v < 0)
        v = LendExtraVoice();
    Voice& voice = voices_[v];
    if (voice.owner && voice.owner != &sound) {
        // Taken from the sound that has played longest.
        voice.owner->playing_ = false;
        voice.owner->voice_ = -1;
    }
    // No owner while we drive the player ourselves: the state changes that
    // setSource() reports must not end anything.
    voice.owner = nullptr;
    ++voice.lending;
    voice.retrying = false;
    if (voice.broken)
        DeletePlayer(v);
    if (voice.player && !restart)
        Silence(v);
    if (!voice.player)
        CreatePlayer(v);

    QMediaPlayer* player = voice.player;
    player->setLoops(looping ? QMediaPlayer::Infinite : 1);
    voice.output->setVolume(sound.volume_ / 100.0f);
    if (voice.loaded != sound.path_) {
        player->setSource(UrlOf(sound.path_));
        voice.loaded = sound.path_;
    } else if (restart) {
        // Back to the start. (A sound still starting is at its start.)
        if (!IsStarting(player))
            Rewind(v);
    } else if (player->mediaStatus() == QMediaPlayer::EndOfMedia && player->duration() <= 0) {
        // play() after the end seeks to 0: see Rewind.
        Reload(v);
    }
    // Otherwise a paused or stopped player, also after the end of its file,
    // plays from its start.

    voice.owner = &sound;
    voice.startedAt = voice.lastUsed = clock_.elapsed();
    voice.falseEnds = 0;
    voice.lastPosition = -1;
    voice.stillChecks = 0;
    sound.voice_ = v;
    sound.playing_ = true;
    sound.looping_ = looping;
    if (!watch_.isActive())
        watch_.start();
    player->play();
    if (playObserver_)
        playObserver_(sound.path_, looping);
}

void SoundEngine::SetPlayObserverForTests(std::function<void(const QString& path, bool looping)> observer)
{
    playObserver_ = std::move(observer);
}

void SoundEngine::Stop(Sound& sound)
{
    sound.playing_ = false;
    const int v = sound.voice_;
    if (v < 0)
        return;
    sound.voice_ = -1;
    Voice& voice = voices_[v];
    voice.owner = nullptr;
    ++voice.lending;
    voice.retrying = false;
    voice.lastUsed = clock_.elapsed();
    Silence(v);
    ReleaseExtraVoice(v);
}

void SoundEngine::ApplyVolume(Sound& sound)
{
    if (sound.voice_ >= 0 && voices_[sound.voice_].output)
        voices_[sound.voice_].output->setVolume(sound.volume_ / 100.0f);
}

int SoundEngine::ChooseVoice(const QString& path, bool looping) const
{
    const auto isFree = [this](int v) { return voices_[v].owner == nullptr; };
    const auto isEmpty = [this](int v) {
        return !voices_[v].player || voices_[v].broken || voices_[v].loaded.isEmpty();
    };
    const bool warm = !warmPath_.isEmpty() && path == warmPath_;
    // The voices this sound may take while they are free: the effect voices,
    // but the warm one only for its own file.
    const auto mayTake = [&](int v) { return v != kWarmVoice || warmPath_.isEmpty() || warm; };

    if (looping && isFree(kMusicVoice))
        return kMusicVoice;
    if (warm && isFree(kWarmVoice))
        return kWarmVoice;
    for (int v = 1; v <= kEffectVoices; ++v) {
        if (mayTake(v) && isFree(v) && !isEmpty(v) && voices_[v].loaded == path)
            return v;
    }
    // Existing players first, then new ones: a player with no file yet.
    for (int v = 1; v <= kEffectVoices; ++v) {
        if (mayTake(v) && isFree(v) && voices_[v].player && isEmpty(v))
            return v;
    }
    for (int v = 1; v <= kEffectVoices; ++v) {
        if (mayTake(v) && isFree(v) && isEmpty(v))
            return v;
    }
    int best = -1;
    for (int v = 1; v <= kEffectVoices; ++v) {
        if (mayTake(v) && isFree(v) && (best < 0 || voices_[v].lastUsed < voices_[best].lastUsed))
            best = v;
    }
    if (best >= 0)
        return best;
    // The warm voice rather than cutting a sound short.
    if (isFree(kWarmVoice))
        return kWarmVoice;

    // Every voice is busy: take the one playing for longest, sparing looping
    // sounds while a one-shot sound can give way, and never a sound that a
    // wait is on.
    for (int v = 1; v < int(voices_.size()); ++v) {
        const Sound* owner = voices_[v].owner;
        if (!owner || owner->IsAwaited())
            continue;
        if (best < 0) {
            best = v;
            continue;
        }
        const bool loops = owner->looping_;
        const bool bestLoops = voices_[best].owner->looping_;
        if (loops != bestLoops) {
            if (bestLoops)
                best = v;
        } else if (voices_[v].startedAt < voices_[best].startedAt) {
            best = v;
        }
    }
    return best; // -1: a further voice must be lent
}

int SoundEngine::LendExtraVoice()
{
    for (int v = kMaxPlayers; v < int(voices_.size()); ++v) {
        if (!voices_[v].owner && !voices_[v].player)
            return v;
    }
    voices_.emplace_back();
    return int(voices_.size()) - 1;
}

void SoundEngine::ReleaseExtraVoice(int v)
{
    if (v < kMaxPlayers)
        return;
    // Not from inside the player's own signal; only while it is still free.
    const quint64 lending = voices_[v].lending;
    QTimer::singleShot(0, this, [this, v, lending] {
        if (v < int(voices_.size()) && !voices_[v].owner && voices_[v].lending == lending)
            DeletePlayer(v);
    });
}

bool SoundEngine::IsStarting(const QMediaPlayer* player)
{
    return player->playbackState() == QMediaPlayer::PlayingState
        && player->mediaStatus() != QMediaPlayer::BufferedMedia;
}

void SoundEngine::Rewind(int v)
{
    // Qt seeks with the file's length as the end of the stretch to play. While
    // GStreamer does not know that length (some MP3s until they have played
    // once in full), a seek to 0 ends playback at once and any other seek
    // misbehaves: load the file afresh instead. A seek to 0 from the middle of
    // such a file can also end it at once, hence 1 ms.
    QMediaPlayer* player = voices_[v].player;
    if (player->duration() > 0)
        player->setPosition(1);
    else
        Reload(v);
}

void SoundEngine::Reload(int v)
{
    // Qt ignores a source equal to the one it has: cleared first.
    Voice& voice = voices_[v];
    voice.player->setSource(QUrl());
    voice.player->setSource(UrlOf(voice.loaded));
}

void SoundEngine::Silence(int v)
{
    Voice& voice = voices_[v];
    // A broken player is never touched again: stopping it stalls.
    if (!voice.player || voice.broken)
        return;
    if (voice.player->playbackState() != QMediaPlayer::PlayingState)
        return;
    if (IsStarting(voice.player)) {
        // Stopping a pipeline on its way to playing can block for a second
        // and spoil its next start: a new player is cheaper.
        DeletePlayer(v);
        return;
    }
    // Paused at its start, ready to play again at once.
    voice.player->pause();
    Rewind(v);
}

void SoundEngine::CreatePlayer(int v)
{
    Voice& voice = voices_[v];
    voice.player = new QMediaPlayer;
    voice.output = new QAudioOutput(voice.player);
    voice.player->setAudioOutput(voice.output);
    voice.loaded.clear();
    voice.broken = false;
    voice.lastUsed = clock_.elapsed();

    QMediaPlayer* player = voice.player;
    // At the end of a file Qt reports StoppedState, then EndOfMedia.
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this, v](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::StoppedState)
                    Ended(v);
            });
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, v](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    Ended(v);
                else if (status == QMediaPlayer::InvalidMedia)
                    Fail(v);
            });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this, v](QMediaPlayer::Error error) {
                if (error != QMediaPlayer::NoError)
                    Fail(v);
            });
}

void SoundEngine::DeletePlayer(int v)
{
    Voice& voice = voices_[v];
    if (voice.owner) {
        voice.owner->playing_ = false;
        voice.owner->voice_ = -1;
        voice.owner = nullptr;
    }
    if (voice.player) {
        // Deleting stops it, at once in every state (stop() can stall).
        voice.player->disconnect(this);
        delete voice.player; // also deletes its audio output
    }
    voice.player = nullptr;
    voice.output = nullptr;
    voice.loaded.clear();
    voice.broken = false;
    voice.retrying = false;
    ++voice.lending;
}

void SoundEngine::DropBrokenPlayers()
{
    for (int v = 0; v < int(voices_.size()); ++v) {
        if (voices_[v].broken)
            DeletePlayer(v);
    }
}

void SoundEngine::Ended(int v)
{
    Voice& voice = voices_[v];
    if (!voice.owner || voice.retrying)
        return;
    if (voice.player->position() < kFalseEndBeforeMs && voice.falseEnds < kFalseEndRetries) {
        // A false end: start again, once out of the player's own signal.
        ++voice.falseEnds;
        voice.retrying = true;
        const quint64 lending = voice.lending;
        QTimer::singleShot(0, this, [this, v, lending] { StartAgain(v, lending); });
        return;
    }
    Finish(v);
}

void SoundEngine::StartAgain(int v, quint64 lending)
{
    Voice& voice = voices_[v];
    if (voice.lending != lending || !voice.retrying || !voice.owner || !voice.player)
        return;
    voice.retrying = false;
    Sound* owner = voice.owner;
    voice.owner = nullptr; // while the file loads
    Reload(v);
    voice.owner = owner;
    voice.player->play();
}

void SoundEngine::Finish(int v)
{
    Voice& voice = voices_[v];
    if (!voice.owner)
        return;
    voice.owner->playing_ = false;
    voice.owner->voice_ = -1;
    voice.owner = nullptr;
    ++voice.lending;
    voice.retrying = false;
    voice.lastUsed = clock_.elapsed();
    ReleaseExtraVoice(v);
}

void SoundEngine::Fail(int v)
{
    Finish(v);
    Voice& voice = voices_[v];
    if (voice.broken || !voice.player)
        return;
    voice.broken = true;
    voice.loaded.clear();
    // Not from inside the player's own signal.
    QTimer::singleShot(0, this, [this] { DropBrokenPlayers(); });
}

void SoundEngine::CheckVoices()
{
    bool busy = false;
    const qint64 now = clock_.elapsed();
    for (int v = 0; v < int(voices_.size()); ++v) {
        Voice& voice = voices_[v];
        if (!voice.owner) {
            if (v != kMusicVoice && v != kWarmVoice && voice.player && now - voice.lastUsed > kIdlePlayerMs)
                DeletePlayer(v);
            else if (voice.player && v != kMusicVoice && v != kWarmVoice)
                busy = true; // keep watching, to let it go in time
            continue;
        }
        busy = true;
        if (voice.retrying)
            continue;
        if (!voice.player || voice.broken
            || voice.player->playbackState() != QMediaPlayer::PlayingState) {
            Finish(v);
            continue;
        }
        const qint64 position = voice.player->position();
        if (position != voice.lastPosition) {
            voice.lastPosition = position;
            voice.stillChecks = 0;
        } else if (++voice.stillChecks >= kStallChecks) {
            Fail(v);
        }
    }
    if (!busy)
        watch_.stop();
}
