#include "platform/Movie.h"

#include "platform/MediaSetup.h"
#include "platform/MovieSound.h"
#include "platform/Quit.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <QtEndian>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The header of an MP4 or QuickTime file is a tree of boxes: a 32-bit size
// (1: a 64-bit size follows the type; 0: up to the end), a four-letter type,
// then the payload. The picture's size is in the track header box ("tkhd") of
// the video track, inside "moov" / "trak".
constexpr qint64 kMaxMovieHeader = 64 * 1024 * 1024;

bool IsBoxType(const char* type)
{
    return std::all_of(type, type + 4, [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Calls visit(type, payload, payloadSize) for each box of a buffer; false when
// the buffer does not hold well-formed boxes.
bool ForEachBox(const char* data, qint64 size,
                const std::function<void(const QByteArray&, const char*, qint64)>& visit)
{
    qint64 pos = 0;
    while (pos + 8 <= size) {
        const char* box = data + pos;
        qint64 boxSize = qFromBigEndian<quint32>(box);
        qint64 header = 8;
        if (boxSize == 1) {
            if (pos + 16 > size)
                return false;
            boxSize = qint64(qFromBigEndian<quint64>(box + 8));
            header = 16;
        } else if (boxSize == 0) {
            boxSize = size - pos;
        }
        if (!IsBoxType(box + 4) || boxSize < header || boxSize > size - pos)
            return false;
        visit(QByteArray(box + 4, 4), box + header, boxSize - header);
        pos += boxSize;
    }
    return true;
}

// What the player needs of a movie's header: the size of the first track
// that has a picture, and whether a track is a sound track (its media
// handler, "moov" / "trak" / "mdia" / "hdlr", is "soun").
struct MovieHeader {
    QSize picture;
    bool sound = false;
};

MovieHeader ReadMoov(const char* moov, qint64 size)
{
    MovieHeader header;
    ForEachBox(moov, size, [&](const QByteArray& type, const char* trak, qint64 trakSize) {
        if (type != "trak")
            return;
        ForEachBox(trak, trakSize, [&](const QByteArray& type, const char* payload, qint64 payloadSize) {
            if (type == "tkhd" && !header.picture.isValid()) {
                // Version 0 has 32-bit times, version 1 64-bit ones; the width
                // and height (16.16 fixed point) are the last eight bytes.
                const qint64 at = payloadSize > 0 && payload[0] == 1 ? 88 : 76;
                if (payloadSize < at + 8)
                    return;
                const int width = int(qFromBigEndian<quint32>(payload + at) >> 16);
                const int height = int(qFromBigEndian<quint32>(payload + at + 4) >> 16);
                if (width > 0 && height > 0) // sound tracks have no size
                    header.picture = QSize(width, height);
            } else if (type == "mdia") {
                ForEachBox(payload, payloadSize, [&](const QByteArray& type, const char* hdlr, qint64 hdlrSize) {
                    // Version and flags, a reserved word, then the handler type.
                    if (type == "hdlr" && hdlrSize >= 12 && QByteArray(hdlr + 8, 4) == "soun")
                        header.sound = true;
                });
            }
        });
    });
    return header;
}

// The header of an MP4 or QuickTime movie file; no picture size when the
// file is not one.
MovieHeader ReadMovieHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 fileSize = file.size();
    qint64 pos = 0;
    while (pos + 8 <= fileSize) {
        if (!file.seek(pos))
            return {};
        QByteArray header = file.read(16);
        if (header.size() < 8 || !IsBoxType(header.constData() + 4))
            return {};
        qint64 boxSize = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        if (boxSize == 1) {
            if (header.size() < 16)
                return {};
            boxSize = qint64(qFromBigEndian<quint64>(header.constData() + 8));
            headerSize = 16;
        } else if (boxSize == 0) {
            boxSize = fileSize - pos;
        }
        if (boxSize < headerSize || boxSize > fileSize - pos)
            return {};
        if (header.mid(4, 4) == "moov") {
            const qint64 payload = boxSize - headerSize;
            if (payload > kMaxMovieHeader || !file.seek(pos + headerSize))
                return {};
            const QByteArray moov = file.read(payload);
            if (moov.size() != payload)
                return {};
            return ReadMoov(moov.constData(), moov.size());
        }
        pos += boxSize;
    }
    return {};
}

// How often a playing movie's position is looked at, for the stall rule
// (MoviePlayer::kStallMs).
constexpr int kWatchIntervalMs = 500;
int stallLimitMs = MoviePlayer::kStallMs;

// A media player stopped while it loads is deleted once it has loaded (or
// failed to), and at the latest after this long.
constexpr int kLoadingPlayerLifeMs = 10000;

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    // The decoders' buffers are freed now; hand the memory back to the
    // system rather than keep it in the allocator's arenas.
    malloc_trim(0);
#endif
}

bool IsLoading(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia;
}

// Hands the memory back once player is deleted. (QMediaPlayer's destructor
// disconnects its own signals, "destroyed" among them: a child of it tells.)
void ReturnFreedMemoryAfter(QMediaPlayer* player)
{
    QObject::connect(new QObject(player), &QObject::destroyed, [] { ReturnFreedMemory(); });
}

// Deletes a player that is still loading, with its outputs, once its
// streaming threads can no longer be connecting them (see "Driving Qt 6.4's
// GStreamer back end" below): when it has loaded or failed, and at the latest
// after kLoadingPlayerLifeMs. Returns the timer that does it, a child of the
// player: while it runs, deleting it calls the deletion off; its "destroyed"
// tells when the player is gone.
QTimer* DeleteWhenLoaded(QMediaPlayer* player)
{
    auto* deadline = new QTimer(player);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, player, &QObject::deleteLater);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, deadline, [player](QMediaPlayer::MediaStatus status) {
        if (!IsLoading(status))
            player->deleteLater();
    });
    QObject::connect(deadline, &QObject::destroyed, [] { ReturnFreedMemory(); });
    deadline->start(kLoadingPlayerLifeMs);
    return deadline;
}

} // namespace

Movie::Movie(const QString& path, int width, int height, bool sound)
    : path_(path)
    , width_(width)
    , height_(height)
    , sound_(sound)
{
}

std::shared_ptr<Movie> Movie::Open(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    const MovieHeader header = ReadMovieHeader(path);
    if (!header.picture.isValid())
        return nullptr;
    return std::shared_ptr<Movie>(new Movie(QFileInfo(path).absoluteFilePath(), header.picture.width(),
                                            header.picture.height(), header.sound));
}

MovieRef OpenAsMovie(const FolderItem& item)
{
    return Movie::Open(item.NativePath());
}

MoviePlayer::MoviePlayer(QWidget* parent)
    : QWidget(parent)
    , watch_(new QTimer(this))
{
    watch_->setInterval(kWatchIntervalMs);
    connect(watch_, &QTimer::timeout, this, [this] { CheckProgress(); });
    QPointer<MoviePlayer> self(this);
    OnQuitting([self] {
        if (self)
            self->Stop();
    });
}

MoviePlayer::~MoviePlayer()
{
    ReleasePlayer();
    if (aside_) {
        // A player stopped while it loaded outlives the widget only as long
        // as it may still be connecting its outputs: once GStreamer's threads
        // have settled it can be deleted. Left to the end of the process, its
        // threads would load plug-ins while the process ends (which aborts
        // inside their libraries). If they never settle, it is left alone:
        // deleting it then could lock.
        if (!IsLoading(aside_->mediaStatus()) || WaitUntilStreamingThreadsSettle(300, 3000)) {
            delete aside_;
            ReturnFreedMemory();
        }
    }
}

void MoviePlayer::SetMovie(MovieRef movie)
{
    // The same file opened afresh plays on; another movie stops this one.
    const bool sameFile = movie && movie_ && movie->Path() == movie_->Path();
    if (!sameFile && (playing_ || player_))
        Stop();
    movie_ = std::move(movie);
}

// ---- Driving Qt 6.4's GStreamer back end ------------------------------------
//
// Qt 6.4's GStreamer player can lock for ever. What takes which lock there:
//  - setSource builds the pipeline afresh: it disconnects every output, adds
//    the decoder, emits LoadingMedia, starts the pipeline and seeks it to 0
//    at once (twice when an output was attached since the last start). A
//    seek holds the state lock of each sink of the pipeline (the audio
//    output's bin, the video output's bin) while it travels upstream, and
//    the demuxer's flush then waits for the stream lock of every streaming
//    thread.
//  - When the decoder exposes its pads, the streaming thread doing it runs
//    the back end's pad-added handler, holding its stream lock. For a kind of
//    stream whose output is not connected yet, the handler connects it: it
//    adds the output's bin to the pipeline, links it, then sets its state,
//    which takes the bin's state lock.
//  - A state change of the whole pipeline on the main thread (the start in
//    setSource, play(), the pause and restart around an output change, the
//    deletion) takes the state lock of every bin in the pipeline in turn and
//    sets its state, an output the handler has just added and not yet
//    started among them. setSource, and an output change while playing,
//    follow theirs with a seek.
// So the main thread locks for ever when, inside setSource or another such
// call, it starts an output the handler has added, then seeks through it
// before the handler gets the output's state lock back: the main thread
// holds that lock and waits for the stream lock, the streaming thread holds
// the stream lock and waits for the state lock.
//
// The order below never lets the two meet:
//  1. Each play has a player of its own, made with its video sink and
//     without an audio output (the sound goes through a branch of ours,
//     see MovieSound.h); setSource is the call that gives it a pipeline.
//  2. The sound branch is attached from the LoadingMedia signal, which
//     setSource emits on the main thread after disconnecting the outputs and
//     before starting the pipeline: it is linked then, by the main thread,
//     and the pad-added handler, which has no audio output to connect,
//     never takes its lock. (Qt's own audio output, which the game no
//     longer uses, had to be attached then too: before setSource, it was
//     disconnected there and connected again by the handler; once the
//     media had loaded, the back end took it for connected already and
//     played no sound.)
//  3. The video output's bin is connected by the handler in any case. While
//     setSource runs, GStreamer's threads are held before they add elements
//     (HoldStreamingThreadsDuring): the decoder cannot build its chain, let
//     alone expose its pads, until setSource has started and seeked the
//     pipeline and returned.
//  4. Nothing else is asked of the player until it reports LoadedMedia (or
//     fails): the pipeline only reaches PAUSED once every sink has
//     prerolled, hence once the handler has returned for every pad. play()
//     is called then; from then on no output gets connected, and no call
//     (position, volume, deletion) can meet the handler.
//  5. A player stopped before it has loaded is left alone until it has (or
//     failed, or for 10 s at most), then deleted; the widget carries on
//     without it at once. The next Play of the same movie takes it back; a
//     Play of another movie starts once it is gone.
//  6. A pipeline made to go on after a stream error is sent where the
//     movie was while it is still paused, as it has loaded (its outputs
//     hold the movie's first picture and sound, which nothing has shown or
//     played), and played after that. The player takes a seek only once it
//     has said the pipeline is seekable, which it says right after
//     LoadedMedia (a seek asked from that signal is dropped): the seek is
//     asked from the event loop. Sent there once it played, the pipeline
//     was heard from its start until the seek landed (up to a second on a
//     busy machine), and now and then its sound output stayed silent for
//     the rest of the movie (PulseAudio's, its clock skew thrown off by a
//     seek as it started).

void MoviePlayer::StartPlayer()
{
    if (aside_) {
        const bool loading = IsLoading(aside_->mediaStatus()) && asideDeletion_->isActive();
        if (loading && asidePath_ == movie_->Path()) {
            // A player stopped while it loaded this same movie goes on.
            player_ = std::exchange(aside_, nullptr);
            asideDeletion_->disconnect();
            delete asideDeletion_;
            player_->setParent(this);
            ConnectPlayer();
            SetVolume(volume_);
            return;
        }
        if (loading) {
            // Another movie's: this one starts once that one is gone, so
            // that there is one pipeline at a time.
            connect(asideDeletion_, &QObject::destroyed, this, [this] {
                if (playing_ && !player_)
                    StartPlayer();
            }, Qt::QueuedConnection);
            return;
        }
        // Loaded (or given up on): it can go at once.
        delete aside_;
    }
    player_ = new QMediaPlayer(this);
    // The movie's sound goes through the game's own mixer, by a branch of
    // ours in the player's pipeline: never Qt's audio output (see
    // MovieSound.h).
    MovieSoundBranch* sound = movie_->HasSound() ? MovieSoundBranch::ForPlayerJustMade(player_) : nullptr;
    HookGStreamer();
    if (sound)
        sound->SetVolume(volume_);
    player_->setVideoSink(new QVideoSink(player_));
    ConnectPlayer();
    QMediaPlayer* player = player_;
    // Direct: setSource emits LoadingMedia before it starts the pipeline.
    const QMetaObject::Connection attach = connect(
        player_, &QMediaPlayer::mediaStatusChanged, player_,
        [sound](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadingMedia && sound)
                sound->Attach();
        },
        Qt::DirectConnection);
    const QUrl source = QUrl::fromLocalFile(movie_->Path());
    HoldStreamingThreadsDuring([&] { player->setSource(source); });
    disconnect(attach);
}

void MoviePlayer::ConnectPlayer()
{
    loaded_ = !IsLoading(player_->mediaStatus());
    connect(player_->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // A pipeline going on after an error shows its frames once it has
        // been sent where the movie was.
        if (!playing_ || resumeAt_ > 0)
            return;
        frame_ = frame;
        if (isVisible())
            update();
        if (frame_.isValid() && !std::exchange(pictured_, true))
            emit FirstPicture();
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        const InPlayerSignal guard(inPlayerSignal_);
        if (IsLoading(status))
            return;
        const bool justLoaded = !loaded_;
        loaded_ = true;
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
            // A playback error says InvalidMedia after the error itself: the
            // movie goes on when a new pipeline is being made for it.
            if (playing_ && !resumePending_)
                Finish();
        } else if (justLoaded && playing_ && resumeAt_ > 0) {
            // Going on after an error: sent where the movie was before it
            // plays (see "Driving Qt 6.4's GStreamer back end"), once the
            // player has said it can seek, just after this signal.
            QMediaPlayer* player = player_;
            QTimer::singleShot(0, player_, [this, player] { GoOnFromWhereItWas(player); });
        } else if (justLoaded && playing_) {
            player_->play();
        }
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        const InPlayerSignal guard(inPlayerSignal_);
        if (!playing_ || error == QMediaPlayer::NoError || resumePending_)
            return;
        // A pipeline that fails before it has gone where the movie was goes
        // on from there too.
        const qint64 at = std::max(player_->position(), resumeAt_);
        if (at > 0 && resumes_ < kMaxResumes) {
            ++resumes_;
            resumeAt_ = at;
            resumePending_ = true;
            // Not from inside the player's own signal: it is deleted.
            QTimer::singleShot(0, this, [this] { Resume(); });
            return;
        }
        Finish();
    });
}

void MoviePlayer::Resume()
{
    // Called off by Stop, Play and the movie's end meanwhile.
    if (!std::exchange(resumePending_, false) || !playing_ || !player_)
        return;
    // The picture stays on screen while the new pipeline starts.
    if (frame_.isValid())
        still_ = frame_.toImage();
    ReleasePlayer();
    StartPlayer();
}

void MoviePlayer::GoOnFromWhereItWas(QMediaPlayer* player)
{
    // Called off by Stop, Play, the movie's end and another error meanwhile.
    if (player != player_ || !playing_ || resumePending_ || resumeAt_ <= 0)
        return;
    if (!player_->isSeekable()) {
        // It could only play the movie again from its start.
        Finish();
        return;
    }
    // Still paused: the seek flushes what the pipeline holds of the movie's
    // start, and play() takes effect once it holds the frames and sound of
    // where the movie was.
    player_->setPosition(std::exchange(resumeAt_, 0));
    player_->play();
}

void MoviePlayer::Play()
{
    if (!movie_ || IsQuitting() || playing_)
        return;
    // The pipeline of a play that has ended goes now if it is still there.
    ReleasePlayer();
    playing_ = true;
    pictured_ = false;
    lastPosition_ = -1;
    stalledChecks_ = 0;
    resumes_ = 0;
    resumeAt_ = 0;
    resumePending_ = false;
    if (!IsMediaReady()) {
        StartOnceMediaReady();
        return;
    }
    watch_->start();
    StartPlayer();
}

void MoviePlayer::StartOnceMediaReady()
{
    // Made now, the player would start GStreamer on the main thread (seconds
    // on a new account's first movie): the window would neither paint nor
    // quit meanwhile. It is made once the warm-up has done that; the watch
    // for a stalled movie starts with it.
    // (A Play, Stop and Play again meanwhile leave two waiting: the first
    // starts the movie.)
    WhenMediaReady(this, [this] {
        if (!playing_ || player_ || IsQuitting())
            return;
        watch_->start();
        StartPlayer();
    });
}

void MoviePlayer::Stop()
{
    const bool wasPlaying = playing_;
    playing_ = false;
    resumePending_ = false;
    if (watch_)
        watch_->stop();
    ReleasePlayer();
    still_ = QImage();
    if (wasPlaying)
        update();
}

void MoviePlayer::Finish()
{
    playing_ = false;
    watch_->stop();
    // The pipeline (its decoders and threads) goes as soon as the player's
    // own signal is over; the next Play builds another.
    QTimer::singleShot(0, this, [this] {
        if (playing_)
            return;
        // The last frame stays on screen as a copy of its own: a frame shares
        // its buffer with the decoder, and through it the decoder's whole
        // pool of frames would outlive the pipeline.
        if (frame_.isValid())
            still_ = frame_.toImage();
        ReleasePlayer();
    });
    emit Ended();
}

void MoviePlayer::ReleasePlayer()
{
    if (!player_)
        return;
    QMediaPlayer* player = std::exchange(player_, nullptr);
    player->disconnect(this);
    player->videoSink()->disconnect(this);
    frame_ = QVideoFrame();
    if (!loaded_) {
        // Left alone until it has loaded; the next Play of the same movie
        // takes it back.
        player->setParent(nullptr);
        aside_ = player;
        asidePath_ = player->source().toLocalFile();
        asideDeletion_ = DeleteWhenLoaded(player);
    } else if (inPlayerSignal_ > 0) {
        // Never under the feet of the signal that called us.
        ReturnFreedMemoryAfter(player);
        player->deleteLater();
    } else {
        // Deleting the player stops it, in every state, and deletes its
        // outputs with it.
        delete player;
        ReturnFreedMemory();
    }
}

void MoviePlayer::CheckProgress()
{
    if (!playing_)
        return;
    const qint64 position = Position(); // 0 while waiting for a pipeline
    if (position != lastPosition_) {
        lastPosition_ = position;
        stalledChecks_ = 0;
        return;
    }
    if (++stalledChecks_ * kWatchIntervalMs >= stallLimitMs)
        Finish();
}

void MoviePlayer::SetStallLimitForTests(int ms)
{
    stallLimitMs = std::max(ms, kWatchIntervalMs);
}

void MoviePlayer::SetVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 100);
    if (MovieSoundBranch* sound = player_ ? player_->findChild<MovieSoundBranch*>() : nullptr)
        sound->SetVolume(volume_);
}

qint64 MoviePlayer::Position() const
{
    return player_ ? player_->position() : 0;
}

void MoviePlayer::paintEvent(QPaintEvent*)
{
    const QImage image = frame_.isValid() ? frame_.toImage() : still_;
    if (image.isNull())
        return;
    // The whole picture, as large as the control allows, centred.
    const QSize size = image.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}
