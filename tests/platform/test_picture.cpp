/*
 * Tests Picture, which Open builds from a file's content, its extension playing no part. Open
 * reads the size at once and decodes pixels only when Pixmap or Image first asks. Pixmap keeps
 * decoded pixels in QPixmapCache and decodes again once the cache drops them; Image decodes for
 * its caller and keeps nothing. A file that cannot be opened gives a null picture of size 0, and
 * pixels that fail to decode give null pixels and a DecodeFailureHook call each time. Two pictures
 * are equal when they hold the same pixmap, not the same file.
 */
#include "platform/Picture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT here returns from this helper only, so a file that cannot be created fails the test while
// the caller goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A fixture that cannot be read gives empty bytes rather than failing here.
QByteArray FixtureBytes(const QString& name)
{
    QFile file(testsupport::FixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Picture, OpensPngAndJpeg)
{
    struct Case {
        const char* file;
        int width;
        int height;
    };
    // The fixtures are a 3 by 2 PNG and a 4 by 3 JPEG.
    for (const Case& c : {Case{"picture.png", 3, 2}, Case{"picture.jpg", 4, 3}}) {
        SCOPED_TRACE(c.file);
        const Picture picture = Picture::Open(testsupport::FixturePath(c.file));
        ASSERT_FALSE(picture.IsNull());
        EXPECT_EQ(picture.Width(), c.width);
        EXPECT_EQ(picture.Height(), c.height);
        EXPECT_EQ(picture.Pixmap().size(), QSize(c.width, c.height));
    }
}

TEST(Picture, ContentDecidesTheFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // PNG bytes under a ".jpg" name still open.
    WriteFile(dir.filePath("A Dog.jpg"), FixtureBytes("picture.png"));
    const Picture picture = Picture::Open(dir.filePath("A Dog.jpg"));
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.Width(), 3);
}

TEST(Picture, NothingLoadedGivesANullPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath("garbage.png"), "this is not a picture at all");
    WriteFile(dir.filePath("empty.jpg"), "");
    // Only the first 20 bytes of a real PNG: a header cut short.
    WriteFile(dir.filePath("cut.png"), FixtureBytes("picture.png").left(20));

    const QString paths[] = {
        QString(),
        dir.filePath("missing.png"),
        dir.filePath("garbage.png"),
        dir.filePath("empty.jpg"),
        dir.filePath("cut.png"),
        dir.path(), // a folder
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const Picture picture = Picture::Open(path);
        EXPECT_TRUE(picture.IsNull());
        EXPECT_EQ(picture.Width(), 0);
        EXPECT_EQ(picture.Height(), 0);
        EXPECT_TRUE(picture.Pixmap().isNull());
    }
}

TEST(Picture, EqualityMeansTheSamePixmap)
{
    const Picture first = Picture::Open(testsupport::FixturePath("picture.png"));
    ASSERT_FALSE(first.IsNull());
    // A copy shares the pixmap, hence the same cache key.
    const Picture copy = first;
    EXPECT_TRUE(copy == first);
    EXPECT_EQ(copy.Pixmap().cacheKey(), first.Pixmap().cacheKey());

    // The same file loaded twice gives two pictures.
    EXPECT_FALSE(Picture::Open(testsupport::FixturePath("picture.png")) == first);

    // Two null pictures are equal, and a null pixmap makes a null picture.
    EXPECT_TRUE(Picture() == Picture());
    EXPECT_FALSE(Picture() == first);
    EXPECT_TRUE(Picture(QPixmap()).IsNull());
    // Wrapping a picture's own pixmap gives a picture equal to it.
    EXPECT_TRUE(Picture(first.Pixmap()) == first);
}

TEST(Picture, PixelsAreDecodedWhenFirstAskedForAndAgainOnceTheCacheLetsThemGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("picture.png");
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("picture.png"), path));

    // Opening reads the size only: the file can go before the pixels are
    // asked for, which then cannot be decoded.
    const Picture lazy = Picture::Open(path);
    ASSERT_FALSE(lazy.IsNull());
    EXPECT_EQ(lazy.Width(), 3);
    // With the file removed before the first Pixmap call, there is nothing left to decode, which
    // shows Open read no pixels.
    QFile::remove(path);
    EXPECT_TRUE(lazy.Pixmap().isNull());

    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("picture.png"), path));
    const Picture picture = Picture::Open(path);
    const QImage first = picture.Pixmap().toImage();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(picture.Pixmap().cacheKey(), picture.Pixmap().cacheKey()); // kept while cached
    // Clearing the cache forces the next call to decode from the file, still in place, and the
    // image comes out the same.
    QPixmapCache::clear();
    EXPECT_EQ(picture.Pixmap().toImage(), first); // decoded again
}

TEST(Picture, AnImageIsDecodedForItsCallerAndNotKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("picture.png");
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("picture.png"), path));
    const Picture picture = Picture::Open(path);
    const QImage image = picture.Image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(picture.Width(), picture.Height()));
    // Nothing of it was kept: with the file gone, the pixels cannot be had.
    QFile::remove(path);
    EXPECT_TRUE(picture.Pixmap().isNull());

    // A picture made from a pixmap, with no file behind it, still gives an image of the same size.
    EXPECT_EQ(Picture(QPixmap::fromImage(image)).Image().size(), image.size());
    EXPECT_TRUE(Picture().Image().isNull());
}

// A file whose header opens but whose pixels do not decode (damaged past its
// header) gives null pixels, and is told each time it is asked for; a whole
// one tells nothing.
TEST(Picture, PixelsThatDoNotDecodeAreTold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray spoiled = FixtureBytes("picture.png");
    // indexOf gives -1 when there is no IDAT chunk, so the check below fails unless the chunk was
    // found; pixels then points past the chunk's name, inside its data.
    const qsizetype pixels = spoiled.indexOf("IDAT") + 4;
    ASSERT_GT(pixels, 4);
    spoiled[pixels + 2] = char(spoiled[pixels + 2] ^ 0x5A); // its check sum no longer matches
    WriteFile(dir.filePath("spoiled.png"), spoiled);
    ASSERT_TRUE(QFile::copy(testsupport::FixturePath("picture.png"), dir.filePath("whole.png")));

    QStringList told;
    // The hook is one shared slot; this lambda collects every path reported while it is installed.
    Picture::DecodeFailureHook() = [&told](const QString& path) { told << path; };
    const Picture whole = Picture::Open(dir.filePath("whole.png"));
    const Picture damaged = Picture::Open(dir.filePath("spoiled.png"));
    ASSERT_FALSE(damaged.IsNull());
    EXPECT_FALSE(whole.Pixmap().isNull());
    EXPECT_FALSE(whole.Image().isNull());
    // The whole file was decoded twice and nothing was reported.
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(damaged.Pixmap().isNull());
    EXPECT_TRUE(damaged.Image().isNull());
    // Cleared before told goes out of scope, so no later decode calls into a dead lambda.
    Picture::DecodeFailureHook() = {};
    // Two reports: one for the Pixmap call, one for the Image call.
    EXPECT_EQ(told, QStringList(2, dir.filePath("spoiled.png")));
}
