#include "platform/Picture.h"

#include <QImage>
#include <QImageReader>
#include <QPixmapCache>

#include <atomic>

struct Picture::Data {
    QString path;   // the file, for a picture opened from one
    QSize size;
    QPixmap pixmap; // the pixels of a picture made from a pixmap
    QString cacheKey;
};

namespace {
QString NewCacheKey()
{
    static std::atomic<quint64> next{0};
    return QStringLiteral("tapelounet-picture-%1").arg(++next);
}

// The pixels of the file at path; a null image, told to the hook, when they
// do not decode.
QImage ReadPixels(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull() && Picture::DecodeFailureHook())
        Picture::DecodeFailureHook()(path);
    return image;
}
} // namespace

Picture::Picture(const QPixmap& pixmap)
{
    if (!pixmap.isNull())
        data_ = std::make_shared<const Data>(Data{QString(), pixmap.size(), pixmap, QString()});
}

Picture Picture::Open(const QString& path)
{
    if (path.isEmpty())
        return {};
    // The reader falls back on the content when the suffix does not match.
    QImageReader reader(path);
    if (!reader.canRead())
        return {};
    QSize size = reader.size();
    if (!size.isValid()) {
        // A format that does not tell its size before decoding.
        const QImage image = reader.read();
        if (image.isNull())
            return {};
        return Picture(QPixmap::fromImage(image));
    }
    Picture picture;
    picture.data_ = std::make_shared<const Data>(Data{path, size, QPixmap(), NewCacheKey()});
    return picture;
}

int Picture::Width() const
{
    return data_ ? data_->size.width() : 0;
}

int Picture::Height() const
{
    return data_ ? data_->size.height() : 0;
}

QPixmap Picture::Pixmap() const
{
    if (!data_)
        return {};
    if (data_->path.isEmpty())
        return data_->pixmap;
    QPixmap pixmap;
    if (QPixmapCache::find(data_->cacheKey, &pixmap))
        return pixmap;
    const QImage image = ReadPixels(data_->path);
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(data_->cacheKey, pixmap);
    return pixmap;
}

QImage Picture::Image() const
{
    if (!data_)
        return {};
    if (data_->path.isEmpty())
        return data_->pixmap.toImage();
    QPixmap cached;
    if (QPixmapCache::find(data_->cacheKey, &cached))
        return cached.toImage();
    return ReadPixels(data_->path);
}

std::function<void(const QString&)>& Picture::DecodeFailureHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

bool Picture::operator==(const Picture& other) const
{
    if (!data_ || !other.data_)
        return !data_ && !other.data_;
    return data_ == other.data_ || Pixmap().cacheKey() == other.Pixmap().cacheKey();
}
