#include "platform/Movie.h"

#include "platform/Quit.h"

#include <QAudioOutput>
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

// The picture size of the first track that has one, from "moov"'s payload.
QSize PictureSizeIn(const char* moov, qint64 size)
{
    QSize found;
    ForEachBox(moov, size, [&](const QByteArray& type, const char* trak, qint64 trakSize) {
        if (type != "trak" || found.isValid())
            return;
        ForEachBox(trak, trakSize, [&](const QByteArray& type, const char* tkhd, qint64 tkhdSize) {
            if (type != "tkhd" || found.isValid())
                return;
            // Version 0 has 32-bit times, version 1 64-bit ones; the width and
            // height (16.16 fixed point) are the last eight bytes.
            const qint64 at = tkhdSize > 0 && tkhd[0] == 1 ? 88 : 76;
            if (tkhdSize < at + 8)
                return;
            const int width = int(qFromBigEndian<quint32>(tkhd + at) >> 16);
            const int height = int(qFromBigEndian<quint32>(tkhd + at + 4) >> 16);
            if (width > 0 && height > 0) // sound tracks have no size
                found = QSize(width, height);
        });
    });
    return found;
}

// The picture size in the movie file's header; invalid when the file is not
// an MP4 or QuickTime movie with a picture.
QSize ReadPictureSize(const QString& path)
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
            return PictureSizeIn(moov.constData(), moov.size());
        }
        pos += boxSize;
    }
    return {};
}

// A playing movie whose position has not moved for this many checks (half a
// second apart) is taken as failed, so that IsPlaying never stays true for a
// pipeline that went silent without a word.
constexpr int kWatchIntervalMs = 500;
constexpr int kStallChecks = 10;

} // namespace

Movie::Movie(const QString& path, int width, int height)
    : path_(path)
    , width_(width)
    , height_(height)
{
}

std::shared_ptr<Movie> Movie::Open(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    const QSize size = ReadPictureSize(path);
    if (!size.isValid())
        return nullptr;
    return std::shared_ptr<Movie>(new Movie(QFileInfo(path).absoluteFilePath(), size.width(), size.height()));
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

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::SetMovie(MovieRef movie)
{
    // The same file opened afresh plays on; another movie stops this one.
    const bool sameFile = movie && movie_ && movie->Path() == movie_->Path();
    if (!sameFile && (playing_ || player_))
        Stop();
    movie_ = std::move(movie);
}

void MoviePlayer::CreatePlayer()
{
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    sink_ = new QVideoSink(this);
    player_->setAudioOutput(output_);
    player_->setVideoSink(sink_);
    output_->setVolume(volume_ / 100.0f);

    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!playing_)
            return;
        frame_ = frame;
        if (isVisible())
            update();
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (playing_ && (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia))
            Finish();
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (playing_ && error != QMediaPlayer::NoError)
            Finish();
    });
}

void MoviePlayer::Play()
{
    if (!movie_ || IsQuitting())
        return;
    if (playing_ && player_->playbackState() == QMediaPlayer::PlayingState)
        return;
    if (!player_)
        CreatePlayer();
    if (loaded_ != movie_->Path()) {
        player_->setSource(QUrl::fromLocalFile(movie_->Path()));
        loaded_ = movie_->Path();
    } else if (player_->mediaStatus() == QMediaPlayer::EndOfMedia) {
        // Played to its end before: from the start again.
        player_->setPosition(0);
    }
    playing_ = true;
    lastPosition_ = -1;
    stalledChecks_ = 0;
    watch_->start();
    player_->play();
}

void MoviePlayer::Stop()
{
    const bool wasPlaying = playing_;
    playing_ = false;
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
    // own signal is over; the next Play builds it again.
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
    player_->disconnect(this);
    sink_->disconnect(this);
    frame_ = QVideoFrame();
    // Deleting the player stops it, in every state.
    delete player_;
    delete sink_;
    delete output_;
    player_ = nullptr;
    sink_ = nullptr;
    output_ = nullptr;
    loaded_.clear();
#ifdef __GLIBC__
    // The decoders' buffers are freed now; hand the memory back to the
    // system rather than keep it in the allocator's arenas.
    malloc_trim(0);
#endif
}

void MoviePlayer::CheckProgress()
{
    if (!playing_)
        return;
    const qint64 position = player_->position();
    if (position != lastPosition_) {
        lastPosition_ = position;
        stalledChecks_ = 0;
        return;
    }
    if (++stalledChecks_ >= kStallChecks)
        Finish();
}

void MoviePlayer::SetVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 100);
    if (output_)
        output_->setVolume(volume_ / 100.0f);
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
