#pragma once
#include <QPixmap>
#include <QString>
#include <memory>

// A picture as the game's code knows it: a cheap value that shares one
// QPixmap with its copies, or null when nothing is loaded. Two pictures are
// equal when they hold the same pixmap (or are both null).
class Picture {
public:
    Picture() = default;
    // A null pixmap gives a null picture.
    explicit Picture(const QPixmap& pixmap);

    // The picture in the file at path, decoded by its content (not its file
    // name suffix). Null when the file is missing, cannot be read or does not
    // decode; never throws.
    static Picture Open(const QString& path);

    bool IsNull() const { return !pixmap_; }
    // 0 for a null picture.
    int Width() const;
    int Height() const;
    // The shared pixmap; a null QPixmap for a null picture.
    QPixmap Pixmap() const;

    bool operator==(const Picture& other) const;

private:
    std::shared_ptr<const QPixmap> pixmap_;
};
