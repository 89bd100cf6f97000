#include "platform/Picture.h"

#include <QImage>
#include <QImageReader>

Picture::Picture(const QPixmap& pixmap)
{
    if (!pixmap.isNull())
        pixmap_ = std::make_shared<const QPixmap>(pixmap);
}

Picture Picture::Open(const QString& path)
{
    if (path.isEmpty())
        return {};
    // The reader falls back on the content when the suffix does not match.
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return Picture(QPixmap::fromImage(std::move(image)));
}

int Picture::Width() const
{
    return pixmap_ ? pixmap_->width() : 0;
}

int Picture::Height() const
{
    return pixmap_ ? pixmap_->height() : 0;
}

QPixmap Picture::Pixmap() const
{
    return pixmap_ ? *pixmap_ : QPixmap();
}

bool Picture::operator==(const Picture& other) const
{
    if (!pixmap_ || !other.pixmap_)
        return !pixmap_ && !other.pixmap_;
    return pixmap_->cacheKey() == other.pixmap_->cacheKey();
}
