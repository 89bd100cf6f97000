#pragma once
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

// A picture as the game's code knows it: a cheap value shared by its copies,
// or null when nothing is loaded. Two pictures are equal when they hold the
// same pixels (or are both null).
//
// A picture opened from a file reads only the file's header: its pixels are
// decoded when they are first asked for (Pixmap), and kept in Qt's pixmap
// cache, which holds a few megabytes and lets go of the pictures used
// longest ago. So the 30-odd pictures of the game cost memory only while
// they are drawn, and a picture asked for again is decoded again if the
// cache has let it go.
class Picture {
public:
    Picture() = default;
    // A null pixmap gives a null picture.
    explicit Picture(const QPixmap& pixmap);

    // The picture in the file at path, its format told by its content (not
    // its file name suffix). Null when the file is missing, cannot be read or
    // is not a picture; never throws.
    static Picture Open(const QString& path);

    bool IsNull() const { return !data_; }
    // 0 for a null picture.
    int Width() const;
    int Height() const;
    // The pixels; a null QPixmap for a null picture, or for a file whose
    // pixels turn out not to decode (DecodeFailureHook is then told).
    QPixmap Pixmap() const;
    // The same pixels as an image, decoded afresh for a picture opened from a
    // file and not kept: for a large picture drawn once at another size,
    // whose full-size pixels need not stay in memory after. Null as Pixmap
    // is.
    QImage Image() const;

    // Told the path of a file whose header opened as a picture but whose
    // pixels do not decode, at each such decoding (a file damaged past its
    // header). Empty: nobody is told.
    static std::function<void(const QString& path)>& DecodeFailureHook();

    bool operator==(const Picture& other) const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};
