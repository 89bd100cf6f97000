// What a whole file is: every picture, sound and the movie of the game is
// whole, and none of them cut short anywhere is.
#include "content/ResourceCatalogue.h"
#include "content/WholeFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WholeFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Whether bytes, written to a file, look whole.
    bool Whole(const QByteArray& bytes)
    {
        const QString path = dir.filePath("case");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        file.write(bytes);
        file.close();
        return LooksWhole(path);
    }
};

// The game's own files: each whole, and each cut short at its last byte, at
// its half, after its first kilobytes and after its first bytes.
TEST_F(WholeFileTest, EveryFileOfTheGameIsWholeAndNoneCutShort)
{
    ASSERT_TRUE(dir.isValid());
    QStringList names;
    for (const auto& entry : resourcecatalogue::Entries())
        names << entry.fileName;
    names << QStringLiteral("Farcelot as typewriter.mp4");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = Read(QStringLiteral(TAPELOUNET_SOURCE_DIR "/resources/") + name);
        ASSERT_GT(bytes.size(), 100);
        EXPECT_TRUE(Whole(bytes));
        for (const qsizetype cut : {bytes.size() - 1, bytes.size() / 2, std::min<qsizetype>(2048, bytes.size() / 2),
                                    qsizetype(16)}) {
            EXPECT_FALSE(Whole(bytes.left(cut))) << "cut after " << cut << " bytes of " << bytes.size();
        }
    }
}

// The parts that each kind of file announces, and what may follow them.
TEST_F(WholeFileTest, EachKindIsWholeWhenAllItAnnouncesIsThere)
{
    ASSERT_TRUE(dir.isValid());
    const QByteArray mp3 = Read(testsupport::FixturePath("beep.mp3"));
    const QByteArray wav = Read(testsupport::FixturePath("beep.wav"));
    const QByteArray png = Read(testsupport::FixturePath("picture.png"));
    const QByteArray jpeg = Read(testsupport::FixturePath("picture.jpg"));
    const QByteArray movie = Read(QStringLiteral(TAPELOUNET_SOURCE_DIR "/resources/Farcelot as typewriter.mp4"));
    const QByteArray phrase = Read(QStringLiteral(TAPELOUNET_SOURCE_DIR "/resources/Sound_ovaline.mp3"));
    for (const QByteArray* bytes : {&mp3, &wav, &png, &jpeg, &movie, &phrase})
        ASSERT_GT(bytes->size(), 80);

    // An ID3v2 tag of 20 bytes (its size in seven-bit bytes) before the frames.
    const QByteArray tag = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x14", 10) + QByteArray(20, 'x');
    // The phrase's encoder header counts its frames and their bytes: one byte
    // more than there are is a file cut after a whole frame.
    const qsizetype xing = phrase.indexOf("Xing");
    ASSERT_GT(xing, 0);
    ASSERT_EQ(phrase[xing + 7], '\x0F'); // frames, bytes, table, quality
    QByteArray phraseOneByteShort = phrase;
    phraseOneByteShort[xing + 15] = char(phrase[xing + 15] + 1);
    // The WAV's data chunk announces one byte more than there is.
    QByteArray wavLonger = wav;
    const qsizetype data = wav.indexOf("data");
    ASSERT_GT(data, 0);
    wavLonger[data + 4] = char(wav[data + 4] + 1);
    // A chunk of odd length, padded, before the data.
    const QByteArray wavWithList = wav.left(12) + QByteArray("LIST\x03\x00\x00\x00" "abc\x00", 12) + wav.mid(12);
    // The movie's boxes, with or without the one that describes its tracks.
    const qsizetype moov = movie.indexOf("moov") - 4;
    ASSERT_GT(moov, 0);
    const qsizetype moovSize = qsizetype(quint8(movie[moov])) << 24 | quint8(movie[moov + 1]) << 16
        | quint8(movie[moov + 2]) << 8 | quint8(movie[moov + 3]);
    const QByteArray movieWithoutMoov = movie.left(moov) + movie.mid(moov + moovSize);
    // Its last box said to run to the end of the file (size 0).
    QByteArray movieToTheEnd = movie;
    qsizetype last = 0;
    for (qsizetype at = 0; at < movie.size();) {
        last = at;
        at += qsizetype(quint8(movie[at])) << 24 | quint8(movie[at + 1]) << 16 | quint8(movie[at + 2]) << 8
            | quint8(movie[at + 3]);
    }
    movieToTheEnd.replace(last, 4, QByteArray(4, '\0'));

    struct Case {
        const char* what;
        QByteArray bytes;
        bool whole;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), false},
        {"text, which is no kind judged here", QByteArray("not a picture nor a sound\n").repeated(10), true},
        {"MPEG frames", mp3, true},
        {"an ID3 tag, then MPEG frames", tag + mp3, true},
        {"an ID3 tag, then MPEG frames cut short", tag + mp3.left(mp3.size() - 10), false},
        {"an ID3 tag alone", tag, false},
        {"MPEG frames, then an ID3v1 tag", mp3 + "TAG" + QByteArray(125, ' '), true},
        {"frames as many as the encoder's header counts", phrase, true},
        {"fewer frames than the encoder's header counts", phraseOneByteShort, false},
        {"a WAV file", wav, true},
        {"a WAV file with a padded chunk before its data", wavWithList, true},
        {"a WAV file whose data is longer than the file", wavLonger, false},
        {"a WAV file without data", wav.left(data), false},
        {"a PNG file", png, true},
        {"a PNG file without its end", png.left(png.indexOf("IEND") - 4), false},
        {"a JPEG file", jpeg, true},
        {"a JPEG file with bytes after its end", jpeg + QByteArray(30, '\0'), true},
        {"a JPEG file without its end marker", jpeg.left(jpeg.size() - 2), false},
        {"a JPEG file cut in its header", jpeg.left(0x30), false},
        {"a movie", movie, true},
        {"a movie whose last box runs to the end of the file", movieToTheEnd, true},
        {"a movie without the description of its tracks", movieWithoutMoov, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Whole(c.bytes), c.whole) << c.what;
    EXPECT_FALSE(LooksWhole(dir.filePath("no such file.mp3")));
    EXPECT_FALSE(LooksWhole(dir.path())); // a folder
}

} // namespace
