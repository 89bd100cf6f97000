// The committed resource files: resources/ holds exactly the files of the
// manifest, every catalogue file is among them, each picture loads, each
// sound decodes through the game's own sound engine and the movie through
// its player's media stack, with a plausible duration.
#include "content/ResourceCatalogue.h"
#include "platform/Picture.h"
#include "platform/SoundEngine.h"
#include "support/TestSupport.h"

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

enum class Until { End, Duration };

// Plays the movie (muted) in a real media player until its duration is known
// and its first frame shown. A player is never destroyed in the middle of
// playback: GStreamer can stall there.
Decoded Decode(const QString& path, Until until, bool wantVideo = false)
{
    Decoded result;
    QMediaPlayer player;
    QAudioOutput audio; // without an output the pipeline has nowhere to send the sound
    audio.setMuted(true);
    player.setAudioOutput(&audio);
    QVideoSink sink;
    if (wantVideo)
        player.setVideoSink(&sink);
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, [&](const QVideoFrame& frame) {
        if (frame.isValid() && !result.videoSize.isValid())
            result.videoSize = frame.size();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, [&](QMediaPlayer::Error, const QString& text) {
        if (result.error.isEmpty())
            result.error = text;
    });
    const auto done = [&] {
        const auto status = player.mediaStatus();
        if (!result.error.isEmpty() || status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia)
            return true;
        // GStreamer may report the duration of an MP3 only once it plays.
        return until == Until::Duration && player.duration() > 0 && (!wantVideo || result.videoSize.isValid());
    };
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(testsupport::kHangMs, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    loop.exec();
    poll.stop();

    result.durationMs = player.duration();
    result.reachedEnd = player.mediaStatus() == QMediaPlayer::EndOfMedia;
    // Some short MP3s play to their end before a duration is reported.
    result.ok = result.error.isEmpty() && (result.durationMs > 0 || result.reachedEnd);
    if (player.playbackState() == QMediaPlayer::PlayingState) {
        player.pause();
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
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

// The files of a group, in catalogue order.
QStringList FilesOf(Group group)
{
    QStringList files;
    for (const auto& e : resourcecatalogue::Entries())
        if (GroupOf(e) == group)
            files << e.fileName;
    return files;
}

// The length of a sound as the game's mixer decodes it; negative when it
// does not decode.
double DecodedMs(const QString& fileName)
{
    return SoundEngine::Instance().DecodedLengthMs(kSourceResources + "/" + fileName);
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

TEST(ResourceFiles, GroupsHaveTheirCounts)
{
    EXPECT_EQ(FilesOf(Group::Picture).size(), 32);
    EXPECT_EQ(FilesOf(Group::PromptOrEffect).size(), 22);
    EXPECT_EQ(FilesOf(Group::Character).size(), 132);
    EXPECT_EQ(FilesOf(Group::Recording).size(), 93);
}

TEST(ResourceFiles, EverySoundDecodesInTheGamesMixer)
{
    for (const Group group : {Group::PromptOrEffect, Group::Character, Group::Recording}) {
        for (const QString& file : FilesOf(group)) {
            const double ms = DecodedMs(file);
            EXPECT_GT(ms, 10) << file.toStdString(); // not empty, not a broken stub
            // and none is taken for a damaged file
            EXPECT_TRUE(LooksLikeSound(kSourceResources + "/" + file)) << file.toStdString();
            if (file != QStringLiteral("ClavierTempere.mp3")) {
                EXPECT_LT(ms, 15000) << file.toStdString();
            }
        }
    }
    SoundEngine::Instance().Shutdown();
}

TEST(ResourceFiles, EffectsHaveTheirLengths)
{
    EXPECT_LE(DecodedMs("click.mp3"), 60); // the opening waits for it once per character
    const double clap = DecodedMs("applause.wav");
    EXPECT_GE(clap, 3000);
    EXPECT_LE(clap, 4100);
    const double music = DecodedMs("ClavierTempere.mp3");
    EXPECT_GE(music, 30000);
    EXPECT_LE(music, 61000);
    SoundEngine::Instance().Shutdown();
}

TEST(ResourceFiles, MovieDecodesAt768By576)
{
    const Decoded movie = Decode(kSourceResources + "/" + kMovie, Until::Duration, true);
    ASSERT_TRUE(movie.ok) << movie.error.toStdString();
    EXPECT_GE(movie.durationMs, 10000);
    EXPECT_LE(movie.durationMs, 20500);
    EXPECT_EQ(movie.videoSize, QSize(768, 576));
}
