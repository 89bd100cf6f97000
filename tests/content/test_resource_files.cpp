// The committed resource files: resources/ holds exactly the files of the
// manifest, every catalogue file is among them, each picture loads and each
// sound and the movie decode with a plausible duration.
#include "content/ResourceCatalogue.h"
#include "platform/Picture.h"

#include <QAudioOutput>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <gtest/gtest.h>

namespace {

const QString kSourceResources = QStringLiteral(TAPELOUNET_SOURCE_DIR "/resources");
const QString kManifestDir = QStringLiteral(TAPELOUNET_SOURCE_DIR "/tools/manifest.d");
const QString kAppResources = QStringLiteral(TAPELOUNET_APP_RESOURCES);
const QString kMovie = QStringLiteral("Farcelot as typewriter.mp4");

struct ManifestLine {
    QString file, kind, recipe;
};

std::vector<ManifestLine> ReadManifest()
{
    std::vector<ManifestLine> lines;
    const auto files = QDir(kManifestDir).entryList({"*.tsv"}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(kManifestDir + "/" + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            const QStringList cols = line.split('\t');
            lines.push_back({cols.value(0), cols.value(1), cols.mid(2).join('\t')});
        }
    }
    return lines;
}

// Files of the folder that are not licence or attribution texts.
QSet<QString> ResourceFiles(const QString& folder)
{
    QSet<QString> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!name.endsWith(".txt"))
            files.insert(name);
    return files;
}

struct Decoded {
    bool ok = false;
    bool reachedEnd = false;
    qint64 durationMs = 0;
    QSize videoSize;
    QString error;
};

// Plays a file (muted) in a real media player until its duration is known or
// it has played to its end, and for a movie reads the size of its first frame.
Decoded Decode(const QString& path, bool wantVideo)
{
    Decoded result;
    QMediaPlayer player;
    QAudioOutput audio; // without an output the pipeline has nowhere to send the sound
    audio.setMuted(true);
    player.setAudioOutput(&audio);
    QVideoSink sink;
    if (wantVideo)
        player.setVideoSink(&sink);
    QEventLoop loop;
    // GStreamer may report the duration of an MP3 only once it plays, so
    // the (muted) file is played until its duration is known.
    const auto settled = [&] {
        const auto s = player.mediaStatus();
        return s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::EndOfMedia || player.duration() > 0;
    };
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&] {
        if (settled())
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::durationChanged, &loop, [&] {
        if (settled())
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error, const QString& text) {
        result.error = text;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    if (!settled())
        loop.exec();
    result.durationMs = player.duration();
    result.reachedEnd = player.mediaStatus() == QMediaPlayer::EndOfMedia;
    // Some short MP3s play to their end before a duration is reported.
    result.ok = result.error.isEmpty() && (result.durationMs > 0 || result.reachedEnd);
    if (wantVideo && result.ok && sink.videoFrame().isValid())
        result.videoSize = sink.videoFrame().size();
    if (wantVideo && result.ok) {
        QEventLoop frameLoop;
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &frameLoop, [&](const QVideoFrame& frame) {
            if (frame.isValid()) {
                result.videoSize = frame.size();
                frameLoop.quit();
            }
        });
        QTimer::singleShot(10000, &frameLoop, &QEventLoop::quit);
        if (!result.videoSize.isValid())
            frameLoop.exec();
    }
    return result;
}

enum class Group { Picture, PromptOrEffect, Character, Recording };

// Which of the four groups of the catalogue a file belongs to.
Group GroupOf(const resourcecatalogue::Entry& e)
{
    static const QSet<QString> prompts = {"welcome", "diff", "startgame", "tostart", "startphrase", "error",
                                          "insteadof", "gonext", "bravo", "toreplay", "pourqitter", "toquit",
                                          "clickreplay", "clickfordifficulty", "bambin", "garnement",
                                          "grandgarcon", "imprimerie", "calligraphe"};
    if (e.isPicture)
        return Group::Picture;
    if (!e.fileName.startsWith("Sound_"))
        return Group::PromptOrEffect; // click, applause, music
    const QString word = e.fileName.mid(6).chopped(4);
    if (prompts.contains(word))
        return Group::PromptOrEffect;
    if (word.size() == 4 && word.toInt() > 0)
        return Group::Character;
    return Group::Recording;
}

void ExpectSoundsDecode(Group group, int expected)
{
    int checked = 0;
    for (const auto& e : resourcecatalogue::Entries()) {
        if (GroupOf(e) != group)
            continue;
        const Decoded d = Decode(kSourceResources + "/" + e.fileName, false);
        EXPECT_TRUE(d.ok) << e.fileName.toStdString() << " " << d.error.toStdString() << " duration " << d.durationMs;
        ++checked;
    }
    EXPECT_EQ(checked, expected);
}

} // namespace

TEST(ResourceFiles, FolderMatchesManifestAndCatalogue)
{
    const auto manifest = ReadManifest();
    QSet<QString> listed;
    for (const auto& line : manifest) {
        EXPECT_FALSE(listed.contains(line.file)) << "listed twice: " << line.file.toStdString();
        listed.insert(line.file);
        EXPECT_EQ(line.file, line.file.normalized(QString::NormalizationForm_C));
        EXPECT_FALSE(line.kind.isEmpty()) << line.file.toStdString();
    }
    const QSet<QString> present = ResourceFiles(kSourceResources);
    for (const QString& f : listed)
        EXPECT_TRUE(present.contains(f)) << "missing from resources/: " << f.toStdString();
    for (const QString& f : present)
        EXPECT_TRUE(listed.contains(f)) << "not in the manifest: " << f.toStdString();

    QSet<QString> catalogue;
    for (const auto& e : resourcecatalogue::Entries())
        catalogue.insert(e.fileName);
    catalogue.insert(kMovie);
    EXPECT_EQ(listed, catalogue);

    // The application folder of the build holds the same files.
    EXPECT_EQ(ResourceFiles(kAppResources), present);

    // The licence of the emoji font travels with the pictures made from it.
    EXPECT_FALSE(QDir(kSourceResources).entryList({"LICENSE*"}, QDir::Files).isEmpty());
}

TEST(ResourceFiles, EveryPictureLoads)
{
    for (const auto& e : resourcecatalogue::Entries()) {
        if (!e.isPicture)
            continue;
        const Picture p = Picture::Open(kSourceResources + "/" + e.fileName);
        EXPECT_FALSE(p.IsNull()) << e.fileName.toStdString();
    }
    const QSize cartoon = Picture::Open(kSourceResources + "/Toonbrel-01.jpg").Pixmap().size();
    EXPECT_EQ(cartoon, QSize(800, 640));
    EXPECT_EQ(Picture::Open(kSourceResources + "/A Dog.jpg").Pixmap().size(), QSize(500, 162));
}

TEST(ResourceFiles, PromptsAndEffectsDecode)
{
    ExpectSoundsDecode(Group::PromptOrEffect, 22);
}

TEST(ResourceFiles, EffectsHaveTheirLengths)
{
    const Decoded tick = Decode(kSourceResources + "/click.mp3", false);
    ASSERT_TRUE(tick.ok);
    EXPECT_LE(tick.durationMs, 60); // the opening waits for it once per character
    const Decoded clap = Decode(kSourceResources + "/applause.wav", false);
    EXPECT_GE(clap.durationMs, 3000);
    EXPECT_LE(clap.durationMs, 4100);
    const Decoded music = Decode(kSourceResources + "/ClavierTempere.mp3", false);
    EXPECT_GE(music.durationMs, 30000);
    EXPECT_LE(music.durationMs, 61000);
}

TEST(ResourceFiles, CharacterSoundsDecode)
{
    ExpectSoundsDecode(Group::Character, 132);
}

TEST(ResourceFiles, PhraseRecordingsDecode)
{
    ExpectSoundsDecode(Group::Recording, 93);
}

TEST(ResourceFiles, MovieDecodesAt768By576)
{
    const Decoded movie = Decode(kSourceResources + "/" + kMovie, true);
    ASSERT_TRUE(movie.ok) << movie.error.toStdString();
    EXPECT_GE(movie.durationMs, 10000);
    EXPECT_LE(movie.durationMs, 20500);
    EXPECT_EQ(movie.videoSize, QSize(768, 576));
}
