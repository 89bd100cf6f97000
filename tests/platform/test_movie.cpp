// GLib's headers first: Qt's keywords (signals, slots) are macros.
#include <glib-object.h>

#include "platform/MediaSetup.h"
#include "platform/Movie.h"
#include "platform/Quit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The game's own demonstration movie (768 x 576, 15 s, header before the
// media data).
QString GameMovie()
{
    return QDir::cleanPath(testsupport::FixturePath("../../resources/Farcelot as typewriter.mp4"));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Box(const char* type, const QByteArray& payload)
{
    QByteArray size(4, '\0');
    qToBigEndian<quint32>(quint32(8 + payload.size()), size.data());
    return size + QByteArray(type, 4) + payload;
}

// The top-level boxes of a movie file, by type.
QMap<QByteArray, QByteArray> TopLevelBoxes(const QByteArray& file)
{
    QMap<QByteArray, QByteArray> boxes;
    for (qsizetype pos = 0; pos + 8 <= file.size();) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + pos);
        boxes[file.mid(pos + 4, 4)] = file.mid(pos, size);
        pos += size;
    }
    return boxes;
}

// The game's movie without its sound track: the track's box is taken out of
// the header and a free box of the same size takes its place, so that the
// media data stays where the picture track's offsets say it is.
QByteArray WithoutSoundTrack(const QByteArray& movie)
{
    QByteArray out;
    for (qsizetype pos = 0; pos + 8 <= movie.size();) {
        const quint32 size = qFromBigEndian<quint32>(movie.constData() + pos);
        const QByteArray box = movie.mid(pos, size);
        pos += size;
        if (box.mid(4, 4) != "moov") {
            out += box;
            continue;
        }
        QByteArray payload;
        qsizetype removed = 0;
        for (qsizetype at = 8; at + 8 <= box.size();) {
            const quint32 childSize = qFromBigEndian<quint32>(box.constData() + at);
            const QByteArray child = box.mid(at, childSize);
            at += childSize;
            const qsizetype hdlr = child.indexOf("hdlr");
            if (child.mid(4, 4) == "trak" && hdlr > 0 && child.mid(hdlr + 12, 4) == "soun")
                removed += child.size();
            else
                payload += child;
        }
        out += Box("moov", payload) + Box("free", QByteArray(removed - 8, '\0'));
    }
    return out;
}

class MovieFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = tmp_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir tmp_;
};

} // namespace

TEST_F(MovieFileTest, OpensOnlyMoviesWithAPictureAndReadsTheirHeader)
{
    const QByteArray movie = ReadAll(GameMovie());
    ASSERT_FALSE(movie.isEmpty()) << GameMovie().toStdString();
    const auto boxes = TopLevelBoxes(movie);
    ASSERT_TRUE(boxes.contains("moov") && boxes.contains("mdat"));

    // The same header after the media data, as movies written without a
    // second pass have it; and a box with a 64-bit size before it.
    const QByteArray headerLast = boxes["ftyp"] + boxes["mdat"] + boxes["moov"];
    QByteArray wideFree(16, '\0');
    qToBigEndian<quint32>(1, wideFree.data());
    wideFree.replace(4, 4, "free");
    qToBigEndian<quint64>(16 + 8, wideFree.data() + 8);
    wideFree += QByteArray(8, '\0');
    const QByteArray wideBox = boxes["ftyp"] + wideFree + boxes["moov"] + boxes["mdat"];
    // A movie of sound only: its track header has no size.
    QByteArray tkhd(84, '\0');
    const QByteArray soundOnly = boxes["ftyp"] + Box("moov", Box("trak", Box("tkhd", tkhd)));

    struct Case {
        const char* what;
        QString path;
        int width; // 0: no movie
        int height;
        bool sound;
    };
    const Case cases[] = {
        {"the game's movie", GameMovie(), 768, 576, true},
        {"header after the media data", Write("last.mp4", headerLast), 768, 576, true},
        {"a box with a 64-bit size", Write("wide.mp4", wideBox), 768, 576, true},
        {"a picture track only", Write("silent.mp4", WithoutSoundTrack(movie)), 768, 576, false},
        {"header cut short", Write("cut.mp4", movie.left(1000)), 0, 0, false},
        {"sound only", Write("sound.mp4", soundOnly), 0, 0, false},
        {"a picture", Write("picture.mp4", ReadAll(testsupport::FixturePath("picture.jpg"))), 0, 0, false},
        {"a sound", Write("sound.mp3", ReadAll(testsupport::FixturePath("beep.mp3"))), 0, 0, false},
        {"an empty file", Write("empty.mp4", {}), 0, 0, false},
        {"a missing file", tmp_.filePath("missing.mp4"), 0, 0, false},
        {"a folder", tmp_.path(), 0, 0, false},
        {"no path", QString(), 0, 0, false},
    };
    for (const Case& c : cases) {
        const MovieRef opened = Movie::Open(c.path);
        if (c.width == 0) {
            EXPECT_EQ(opened, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(opened, nullptr) << c.what;
        EXPECT_EQ(opened->MovieWidth(), c.width) << c.what;
        EXPECT_EQ(opened->MovieHeight(), c.height) << c.what;
        EXPECT_EQ(opened->HasSound(), c.sound) << c.what;
        EXPECT_EQ(opened->Path(), c.path) << c.what;
    }

    // Through a folder item, a name with blanks as it stands.
    const MovieRef viaItem = OpenAsMovie(FolderItem(GameMovie()));
    ASSERT_NE(viaItem, nullptr);
    EXPECT_EQ(viaItem->MovieWidth(), 768);
    EXPECT_EQ(OpenAsMovie(FolderItem(tmp_.filePath("missing.mp4"))), nullptr);
}

TEST_F(MovieFileTest, EachOpeningGivesANewHandle)
{
    const MovieRef first = Movie::Open(GameMovie());
    const MovieRef second = Movie::Open(GameMovie());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Path(), second->Path());
}

namespace {

// Bytes the allocator has handed out and not had back, over every thread.
long HeapInUse()
{
#ifdef __GLIBC__
    return static_cast<long>(mallinfo2().uordblks);
#else
    return 0;
#endif
}

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        movie_ = Movie::Open(GameMovie());
        ASSERT_NE(movie_, nullptr);
        player_.setGeometry(0, 0, 400, 300);
        player_.show();
        // The media framework started, as the game has it long before its
        // first movie: each Play makes its pipeline at once.
        StartMediaWarmUp();
        ASSERT_TRUE(QTest::qWaitFor([] { return IsMediaReady(); }, 60000));
    }
    void TearDown() override { ResetQuittingForTests(); }

    // Waits until the player has moved past ms into the movie; false when
    // it stops playing first (its end, a playback error) or hangs.
    bool WaitForPosition(qint64 ms)
    {
        testsupport::WaitFor([&] { return player_.Position() > ms || !player_.IsPlaying(); });
        return player_.Position() > ms;
    }

    // The movie has played no further than the time since it was asked to
    // play (sincePlay started then), give or take what its sound output
    // holds ahead: it started from its start. A pipeline that went on
    // playing meanwhile, or one that went on from where an earlier play
    // stopped, would be further. A busy machine only makes the time longer.
    ::testing::AssertionResult PlayedFromTheStart(const QElapsedTimer& sincePlay) const
    {
        const qint64 position = player_.Position();
        const qint64 elapsed = sincePlay.elapsed();
        if (position <= elapsed + kAheadMs)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << position << " ms into the movie " << elapsed
                                             << " ms after it was asked to play";
    }
    static constexpr qint64 kAheadMs = 500;

    MovieRef movie_;
    MoviePlayer player_;
};

} // namespace

// Real playback: this takes the movie's 15 seconds.
TEST_F(MoviePlayerTest, PlaysTheMovieToItsEndShowingItsPictures)
{
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(movie_);
    EXPECT_EQ(player_.Movie(), movie_);
    const QImage blank = player_.grab().toImage();
    const long heldBefore = HeapInUse();
    player_.SetVolume(35);
    player_.Play();
    EXPECT_TRUE(player_.IsPlaying());

    ASSERT_TRUE(WaitForPosition(2000));
    EXPECT_TRUE(player_.IsPlaying());
    // A frame is drawn, fitted to the control with its proportions: 400 x 300
    // is 4:3 like the movie, so the picture covers the whole control.
    const QImage shown = player_.grab().toImage();
    EXPECT_NE(shown, blank);
    for (const QPoint corner : {QPoint(1, 1), QPoint(398, 1), QPoint(1, 298), QPoint(398, 298)})
        EXPECT_NE(shown.pixel(corner), blank.pixel(corner)) << corner.x() << "," << corner.y();

    ASSERT_TRUE(testsupport::WaitFor([&] { return ended.count() > 0; }));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(player_.IsPlaying());
    EXPECT_GT(player_.Position(), 14000);
    EXPECT_EQ(player_.Volume(), 35);
    // Its pipeline goes once it has ended.
    EXPECT_TRUE(testsupport::WaitFor([&] { return !player_.HasPipeline(); }));
    // Its last picture stays on screen, but the decoder's frames do not stay
    // with it: the movie holds about 30 MB while it plays, and keeps under
    // 8 MB (the plug-ins it loaded, the still picture) once it is over.
    EXPECT_NE(player_.grab().toImage(), blank);
    EXPECT_LT(HeapInUse() - heldBefore, 16L << 20);

    // Played again after its end: from the start.
    QElapsedTimer sincePlay;
    sincePlay.start();
    player_.Play();
    EXPECT_TRUE(player_.IsPlaying());
    ASSERT_TRUE(WaitForPosition(200));
    EXPECT_TRUE(PlayedFromTheStart(sincePlay));
    player_.Stop();
}

TEST_F(MoviePlayerTest, StopEndsAtOnceAndPlayStartsAgainFromTheStart)
{
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(movie_);
    const QImage blank = player_.grab().toImage();
    player_.Play();
    ASSERT_TRUE(WaitForPosition(1500));
    EXPECT_NE(player_.grab().toImage(), blank);

    EXPECT_TRUE(player_.HasPipeline());
    player_.Stop();
    EXPECT_FALSE(player_.IsPlaying());
    EXPECT_FALSE(player_.HasPipeline()); // released at once
    EXPECT_EQ(player_.Position(), 0);
    EXPECT_EQ(player_.grab().toImage(), blank); // picture cleared

    QElapsedTimer sincePlay;
    sincePlay.start();
    player_.Play();
    EXPECT_TRUE(player_.IsPlaying());
    ASSERT_TRUE(WaitForPosition(200));
    EXPECT_TRUE(PlayedFromTheStart(sincePlay));
    // Stopping was no end, also as far as the stopped pipeline goes: what it
    // still had to say has come while the movie played again.
    EXPECT_EQ(ended.count(), 0);
    player_.Stop();
}

TEST_F(MoviePlayerTest, StoppedOverAndOverWhileItStartsItStillPlaysFromTheStart)
{
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(movie_);
    const QImage blank = player_.grab().toImage();
    // Stopped at once, after 60 ms and after 120 ms: while its pipeline is
    // being built and while its decoder exposes its streams. (The moments of
    // the stops, not waits for an outcome: on a busy machine they fall at
    // other stages of the start, where a stop must work as well.)
    for (int i = 0; i < 15; ++i) {
        player_.Play();
        if (i % 3 != 0)
            QTest::qWait(60 * (i % 3));
        player_.Stop();
        EXPECT_FALSE(player_.IsPlaying()) << i;
        EXPECT_FALSE(player_.HasPipeline()) << i;
    }
    EXPECT_EQ(ended.count(), 0);

    // Played again right after a stop at once: the pipeline being built goes
    // on with it.
    QElapsedTimer sincePlay;
    sincePlay.start();
    player_.Play();
    player_.Stop();
    player_.Play();
    ASSERT_TRUE(WaitForPosition(300));
    EXPECT_TRUE(PlayedFromTheStart(sincePlay));
    EXPECT_NE(player_.grab().toImage(), blank);
    player_.Stop();
}

TEST_F(MoviePlayerTest, AnotherMoviePlayedWhileAStoppedOneStillLoadsStartsOnceItIsGone)
{
    QTemporaryDir tmp;
    const QString copy = tmp.filePath("other.mp4");
    ASSERT_TRUE(QFile::copy(GameMovie(), copy));
    const MovieRef other = Movie::Open(copy);
    ASSERT_NE(other, nullptr);

    player_.SetMovie(movie_);
    player_.Play();
    player_.Stop();
    player_.SetMovie(other);
    QElapsedTimer sincePlay;
    sincePlay.start();
    player_.Play();
    EXPECT_TRUE(player_.IsPlaying());
    ASSERT_TRUE(WaitForPosition(300));
    EXPECT_TRUE(PlayedFromTheStart(sincePlay));
    EXPECT_EQ(player_.Movie(), other);
    player_.Stop();
}

namespace {

// Every MP4 demuxer the pipelines make, caught as it is added to its bin;
// Fail makes the newest report a stream error, as GStreamer's streaming
// thread does when an element after it fails ("Internal data stream
// error"), which a loaded machine brings about now and then.
class DemuxerErrors {
public:
    DemuxerErrors()
        : signal_(g_signal_lookup("element-added", g_type_from_name("GstBin")))
        , hook_(signal_ ? g_signal_add_emission_hook(signal_, 0, &DemuxerErrors::OnAdded, this, nullptr) : 0)
    {
    }
    ~DemuxerErrors()
    {
        if (hook_)
            g_signal_remove_emission_hook(signal_, hook_);
        for (GObject* demuxer : demuxers_)
            g_object_unref(demuxer);
    }
    bool Hooked() const { return hook_ != 0; }
    int Count()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return int(demuxers_.size());
    }
    // Posts the error on the newest demuxer's pipeline: true when posted.
    bool Fail()
    {
        GObject* demuxer = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (demuxers_.empty())
                return false;
            demuxer = demuxers_.back();
        }
        void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return false;
        auto* newError = reinterpret_cast<void* (*)(void*, GError*, const char*)>(dlsym(library, "gst_message_new_error"));
        auto* post = reinterpret_cast<gboolean (*)(void*, void*)>(dlsym(library, "gst_element_post_message"));
        bool posted = false;
        if (newError && post) {
            GError* error = g_error_new_literal(g_quark_from_static_string("tapelounet-test"), 1, "Internal data stream error.");
            posted = post(demuxer, newError(demuxer, error, "posted by the test"));
            g_error_free(error);
        }
        dlclose(library);
        return posted;
    }

private:
    static gboolean OnAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer self)
    {
        if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[1]))
            return TRUE;
        auto* element = static_cast<GObject*>(g_value_get_object(&values[1]));
        if (element && std::strcmp(G_OBJECT_TYPE_NAME(element), "GstQTDemux") == 0) {
            auto* errors = static_cast<DemuxerErrors*>(self);
            const std::lock_guard<std::mutex> lock(errors->mutex_);
            errors->demuxers_.push_back(G_OBJECT(g_object_ref(element)));
        }
        return TRUE; // stay installed
    }

    guint signal_;
    gulong hook_;
    std::mutex mutex_;
    std::vector<GObject*> demuxers_;
};

} // namespace

// A stream error in the middle of the movie: a new pipeline goes on from
// where the movie was, and the movie plays to its end, once. An error at
// every pipeline ends the movie after the resumes allowed. (On a busy
// machine GStreamer adds errors of its own: each takes one resume.)
TEST_F(MoviePlayerTest, AStreamErrorInTheMiddleGoesOnFromThereAndOnlyRepeatedErrorsEndIt)
{
    DemuxerErrors errors;
    ASSERT_TRUE(errors.Hooked());
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(movie_);
    player_.Play();
    ASSERT_TRUE(WaitForPosition(8000));
    const qint64 errorAt = player_.Position();
    const int made = errors.Count();
    ASSERT_TRUE(errors.Fail());
    // A new pipeline (its own demuxer) plays on from there: its positions
    // jump from its first ones to where the movie was, and the movie does
    // not play again from its start (on a busy machine the jump can take
    // a few tries, while the new pipeline plays on from its start for a
    // second at most). The movie is whole from a key frame every 5.12 s: an
    // exact seek to about 8 s reports the positions from 5.12 s on as it
    // decodes its way there, where a replay goes through 1 to 5 s.
    ASSERT_TRUE(testsupport::WaitFor([&] { return errors.Count() > made || !player_.IsPlaying(); }));
    EXPECT_TRUE(player_.IsPlaying());
    qint64 replayed = -1;
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const qint64 position = player_.Position();
        if (position > 1000 && position < 5000)
            replayed = position;
        return position >= errorAt + 500 || !player_.IsPlaying();
    }));
    EXPECT_TRUE(player_.IsPlaying());
    EXPECT_EQ(replayed, -1) << "played again from its start, the error at " << errorAt;
    ASSERT_TRUE(testsupport::WaitFor([&] { return ended.count() > 0; }));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_GT(player_.Position(), 14000);

    // Each pipeline fails as soon as it plays: the movie ends after the
    // resumes allowed (where it would otherwise start over and over).
    player_.Stop();
    ended.clear();
    const int before = errors.Count();
    int failed = 0;
    player_.Play();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        if (!player_.IsPlaying())
            return true;
        if (errors.Count() > before + failed && player_.Position() > 0 && errors.Fail())
            failed = errors.Count() - before;
        return false;
    }));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_GE(failed, 2);
    EXPECT_LE(errors.Count() - before, MoviePlayer::kMaxResumes + 1);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !player_.HasPipeline(); }));
}

TEST_F(MoviePlayerTest, AMovieWithoutSoundPlays)
{
    QTemporaryDir tmp;
    QFile file(tmp.filePath("silent.mp4"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WithoutSoundTrack(ReadAll(GameMovie())));
    file.close();
    const MovieRef silent = Movie::Open(file.fileName());
    ASSERT_NE(silent, nullptr);
    ASSERT_FALSE(silent->HasSound());

    player_.SetMovie(silent);
    player_.Play();
    ASSERT_TRUE(WaitForPosition(500));
    EXPECT_TRUE(player_.IsPlaying());
    player_.Stop();
}

TEST_F(MoviePlayerTest, AnotherMovieStopsTheOneThatPlaysButTheSameFilePlaysOn)
{
    player_.SetMovie(movie_);
    player_.Play();
    ASSERT_TRUE(WaitForPosition(500));

    // The same file opened again (the game tables rebuilt during the movie).
    const MovieRef again = Movie::Open(GameMovie());
    player_.SetMovie(again);
    EXPECT_EQ(player_.Movie(), again);
    EXPECT_TRUE(player_.IsPlaying());
    EXPECT_GT(player_.Position(), 500);

    // Another file.
    QTemporaryDir tmp;
    const QString copy = tmp.filePath("other.mp4");
    ASSERT_TRUE(QFile::copy(GameMovie(), copy));
    const MovieRef other = Movie::Open(copy);
    ASSERT_NE(other, nullptr);
    player_.SetMovie(other);
    EXPECT_FALSE(player_.IsPlaying());
    EXPECT_EQ(player_.Movie(), other);
    QElapsedTimer sincePlay;
    sincePlay.start();
    player_.Play();
    EXPECT_TRUE(player_.IsPlaying());
    ASSERT_TRUE(WaitForPosition(200));
    EXPECT_TRUE(PlayedFromTheStart(sincePlay)); // from the start of the other file
    player_.Stop();
}

TEST_F(MoviePlayerTest, WithoutAMovieOrWhileQuittingNothingPlays)
{
    player_.Play();
    EXPECT_FALSE(player_.IsPlaying());
    EXPECT_EQ(player_.Movie(), nullptr);

    player_.SetMovie(movie_);
    player_.Play();
    ASSERT_TRUE(player_.IsPlaying());
    SetQuitting();
    EXPECT_FALSE(player_.IsPlaying());
    player_.Play();
    EXPECT_FALSE(player_.IsPlaying());
}

TEST_F(MoviePlayerTest, AMovieWhoseMediaIsMissingEndsInsteadOfPlayingForever)
{
    // The header alone: it opens as a movie but has nothing to play.
    QTemporaryDir tmp;
    const QByteArray movie = ReadAll(GameMovie());
    const auto boxes = TopLevelBoxes(movie);
    QFile file(tmp.filePath("header.mp4"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(boxes["ftyp"] + boxes["moov"]);
    file.close();
    const MovieRef broken = Movie::Open(file.fileName());
    ASSERT_NE(broken, nullptr);

    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(broken);
    player_.Play();
    ASSERT_TRUE(testsupport::WaitFor([&] { return ended.count() > 0; }));
    EXPECT_FALSE(player_.IsPlaying());
}

// The first movie on a new account comes while GStreamer may still be
// building its registry (seconds): Play returns at once, the main thread
// goes on, and the movie starts from its start once the warm-up has ended.
// Played again then, its pipeline is made at once.
TEST(MoviePlayerWarmUp, APlayBeforeTheMediaFrameworkHasStartedDoesNotHoldTheMainThread)
{
    ResetMediaWarmUpForTests();
    std::atomic<bool> held{false}, letGo{false};
    SetMediaWarmUpObserverForTests([&](MediaWarmUpStep step) {
        if (step != MediaWarmUpStep::StartGStreamer)
            return;
        // Held until the test lets go (a limit only a Play that waits for
        // the warm-up reaches).
        held = true;
        const auto start = std::chrono::steady_clock::now();
        while (!letGo && !MediaWarmUpStopRequested()
               && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held = false;
    });
    struct Restore {
        ~Restore()
        {
            ResetMediaWarmUpForTests();
            SetMediaWarmUpObserverForTests({});
            ResetQuittingForTests();
        }
    } restore;
    const MovieRef movie = Movie::Open(GameMovie());
    ASSERT_NE(movie, nullptr);
    MoviePlayer player;
    player.setGeometry(0, 0, 400, 300);
    player.show();
    player.SetMovie(movie);

    player.Play(); // starts the warm-up
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, 30000));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.HasPipeline());
    // The event loop runs meanwhile, the movie still waiting.
    bool ran = false;
    QTimer::singleShot(0, &player, [&] { ran = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    EXPECT_TRUE(held);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.HasPipeline());
    // Stopped and played again while it waits: one movie, from its start.
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    player.Play();

    letGo = true;
    ASSERT_TRUE(QTest::qWaitFor([] { return IsMediaReady(); }, 60000));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(player.HasPipeline());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Position() > 300; }, 10000));
    EXPECT_LT(player.Position(), 3000);

    player.Stop();
    player.Play();
    EXPECT_TRUE(player.HasPipeline());
    player.Stop();

    // A player stopped and gone before the warm-up ends, or one that waits
    // for it while the program quits, is not started.
    ResetMediaWarmUpForTests();
    letGo = false;
    auto* gone = new MoviePlayer;
    gone->SetMovie(movie);
    gone->Play();
    MoviePlayer quitting;
    quitting.SetMovie(movie);
    quitting.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, 30000));
    delete gone;
    SetQuitting();
    EXPECT_FALSE(quitting.IsPlaying());
    letGo = true;
    ASSERT_TRUE(QTest::qWaitFor([] { return IsMediaReady(); }, 60000));
    EXPECT_FALSE(quitting.HasPipeline());
}

TEST(MoviePlayerVolume, IsClampedTo0To100)
{
    MoviePlayer player;
    EXPECT_EQ(player.Volume(), 100);
    const std::pair<int, int> cases[] = {{35, 35}, {-5, 0}, {0, 0}, {100, 100}, {250, 100}};
    for (const auto& [set, read] : cases) {
        player.SetVolume(set);
        EXPECT_EQ(player.Volume(), read) << set;
    }
}
