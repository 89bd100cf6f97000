// GLib's headers first: Qt's keywords (signals, slots) are macros.
#include <glib-object.h>

#include "platform/MediaSetup.h"
#include "platform/Movie.h"
#include "platform/Quit.h"
#include "platform/SoundEngine.h"
#include "support/SoundRecorder.h"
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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>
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
        // A movie ends here only by what a test does, by its end or by an
        // error: on a busy machine the decoders may go without a processor
        // for longer than the stall rule allows (the test of that rule puts
        // it back).
        MoviePlayer::SetStallLimitForTests(2 * testsupport::kHangMs);
    }
    void TearDown() override { ResetQuittingForTests(); }

    // Waits until the player has moved past ms into the movie; false when
    // it stops playing first (its end, a playback error) or hangs.
    bool WaitForPosition(qint64 ms)
    {
        testsupport::WaitFor([&] { return player_.Position() > ms || !player_.IsPlaying(); });
        return player_.Position() > ms;
    }

    // Waits until the player shows a picture other than blank (on a busy
    // machine the first one may come after the movie's clock has moved
    // on); what it shows then. It stays blank when the player stops first
    // or hangs.
    QImage WaitForPicture(const QImage& blank)
    {
        QImage shown;
        testsupport::WaitFor([&] {
            shown = player_.grab().toImage();
            return shown != blank || !player_.IsPlaying();
        });
        return shown;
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
    QSignalSpy firstPicture(&player_, &MoviePlayer::FirstPicture);
    player_.SetMovie(movie_);
    EXPECT_EQ(player_.Movie(), movie_);
    const QImage blank = player_.grab().toImage();
    const long heldBefore = HeapInUse();
    player_.SetVolume(35);
    player_.Play();
    EXPECT_TRUE(player_.IsPlaying());
    EXPECT_EQ(player_.HasPicture(), firstPicture.count() == 1);

    ASSERT_TRUE(WaitForPosition(2000));
    // A frame is drawn, fitted to the control with its proportions: 400 x 300
    // is 4:3 like the movie, so the picture covers the whole control.
    const QImage shown = WaitForPicture(blank);
    EXPECT_TRUE(player_.IsPlaying());
    EXPECT_EQ(firstPicture.count(), 1); // once a play, not once a frame
    EXPECT_TRUE(player_.HasPicture());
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
    EXPECT_TRUE(player_.HasPicture());
    EXPECT_EQ(firstPicture.count(), 1);
    EXPECT_LT(HeapInUse() - heldBefore, 16L << 20);

    // Played again after its end: from the start, with a first picture of
    // its own.
    QElapsedTimer sincePlay;
    sincePlay.start();
    player_.Play();
    EXPECT_TRUE(player_.IsPlaying());
    ASSERT_TRUE(WaitForPosition(200));
    EXPECT_TRUE(PlayedFromTheStart(sincePlay));
    EXPECT_TRUE(testsupport::WaitFor([&] { return firstPicture.count() == 2; }));
    player_.Stop();
    EXPECT_FALSE(player_.HasPicture());
}

TEST_F(MoviePlayerTest, StopEndsAtOnceAndPlayStartsAgainFromTheStart)
{
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(movie_);
    const QImage blank = player_.grab().toImage();
    player_.Play();
    ASSERT_TRUE(WaitForPosition(1500));
    EXPECT_NE(WaitForPicture(blank), blank);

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
    EXPECT_NE(WaitForPicture(blank), blank);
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

// GStreamer's functions the tests call, from the library Qt Multimedia has
// loaded (its development files are not needed to build).
struct GstFunctions {
    void* (*newError)(void*, GError*, const char*) = nullptr;
    gboolean (*post)(void*, void*) = nullptr;
    void* (*staticPad)(void*, const char*) = nullptr;
    gulong (*addProbe)(void*, int, int (*)(void*, void*, gpointer), gpointer, GDestroyNotify) = nullptr;
    void (*removeProbe)(void*, gulong) = nullptr;
    void* (*probeBuffer)(void*) = nullptr;
    void* (*currentCaps)(void*) = nullptr;
    void* (*capsStructure)(void*, guint) = nullptr;
    const char* (*structureName)(void*) = nullptr;
    void (*miniObjectUnref)(void*) = nullptr;
    void (*objectUnref)(void*) = nullptr;
    int (*getState)(void*, int*, int*, guint64) = nullptr;

    static const GstFunctions& Get()
    {
        static const GstFunctions gst = [] {
            GstFunctions f;
            void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            if (!library)
                return f;
            auto load = [library](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            };
            load(f.newError, "gst_message_new_error");
            load(f.post, "gst_element_post_message");
            load(f.staticPad, "gst_element_get_static_pad");
            load(f.addProbe, "gst_pad_add_probe");
            load(f.removeProbe, "gst_pad_remove_probe");
            load(f.probeBuffer, "gst_pad_probe_info_get_buffer");
            load(f.currentCaps, "gst_pad_get_current_caps");
            load(f.capsStructure, "gst_caps_get_structure");
            load(f.structureName, "gst_structure_get_name");
            load(f.miniObjectUnref, "gst_mini_object_unref");
            load(f.objectUnref, "gst_object_unref");
            load(f.getState, "gst_element_get_state");
            return f;
        }();
        return gst;
    }
    bool Loaded() const
    {
        return newError && post && staticPad && addProbe && removeProbe && probeBuffer && currentCaps
               && capsStructure && structureName && miniObjectUnref && objectUnref && getState;
    }
};

// A GStreamer buffer as its public header lays it out, the same in every
// 1.x release: the mini object's header, the pool, then the timestamps.
struct GstBufferHead {
    GType type;
    gint refcount;
    gint lockstate;
    guint flags;
    gpointer copy, dispose, free;
    guint privUint;
    gpointer privPointer;
    gpointer pool;
    guint64 pts;
};
constexpr int kProbeTypeBuffer = 1 << 4; // GST_PAD_PROBE_TYPE_BUFFER
constexpr int kProbeTypeFlush = 1 << 8;  // GST_PAD_PROBE_TYPE_EVENT_FLUSH
constexpr int kProbeDrop = 0;            // GST_PAD_PROBE_DROP
constexpr int kProbeOk = 1;              // GST_PAD_PROBE_OK
constexpr int kStatePlaying = 4;         // GST_STATE_PLAYING

// The movie's pipelines as GStreamer builds them, caught as their elements
// are added to their bins: their MP4 demuxers (one a pipeline) and their
// sinks, where the sound and the picture end up (the sound in the game's
// own sink, MovieSound.h, which the engine's mixer takes in real time). What
// each sink plays is recorded, by stream and time in the movie: what it is
// given while it plays, and the buffer it held paused (its preroll) when it
// is set playing, which it then plays or shows at once; not a buffer that a
// flush (a seek) took from it while it was paused. Fail makes an
// element report an error, as GStreamer's do on a loaded machine ("Internal
// data stream error" from the demuxer, which stops both streams, or from a
// sound output whose stream the sound server has killed). FailAt does it
// from the stream itself, as it reaches a point of the movie, and the
// pipeline plays nothing more from then on: where it failed is where the
// movie was, however late the main thread hears of the error.
class MoviePipelines {
public:
    enum Stream { Sound, Picture, Demuxer };
    struct Played {
        int sink; // in the order the sinks were made
        Stream stream;
        qint64 ms; // where in the movie
    };
    // A failure that FailAt armed, once it has come.
    struct Failure {
        qint64 ms = -1;       // where in the movie
        size_t played = 0;    // how much had been played (PlayedSoFar) then
        int pipelines = 0;    // how many pipelines had been made then
    };

    MoviePipelines()
        : signal_(g_signal_lookup("element-added", g_type_from_name("GstBin")))
    {
        if (signal_ && GstFunctions::Get().Loaded() && g_type_from_name("GstBaseSink"))
            hook_ = g_signal_add_emission_hook(signal_, 0, &MoviePipelines::OnAdded, new std::shared_ptr<State>(state_),
                                               [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    }
    ~MoviePipelines()
    {
        if (hook_)
            g_signal_remove_emission_hook(signal_, hook_);
        std::vector<GObject*> demuxers;
        std::vector<Sink> sinks;
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            demuxers.swap(state_->demuxers);
            sinks.swap(state_->sinks);
        }
        for (GObject* demuxer : demuxers)
            g_object_unref(demuxer);
        for (const Sink& sink : sinks) {
            GstFunctions::Get().removeProbe(sink.pad, sink.probe);
            GstFunctions::Get().objectUnref(sink.pad);
            g_object_unref(sink.element);
        }
    }
    bool Hooked() const { return hook_ != 0; }
    // The pipelines made so far.
    int Count()
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return int(state_->demuxers.size());
    }
    std::vector<Played> PlayedSoFar()
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->played;
    }
    // Posts the error on the newest pipeline's element for the stream: true
    // when posted.
    bool Fail(Stream stream)
    {
        GObject* element = nullptr;
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            if (stream == Demuxer && !state_->demuxers.empty())
                element = state_->demuxers.back();
            for (auto sink = state_->sinks.rbegin(); stream != Demuxer && !element && sink != state_->sinks.rend();
                 ++sink) {
                if (sink->stream == stream)
                    element = sink->element;
            }
        }
        if (!element)
            return false;
        return PostError(element);
    }
    // Arms an error of the sink of the stream (Sound or Picture) that is
    // given the first buffer at or past atMs into the movie: the error is
    // posted from its streaming thread and that buffer, and every buffer of
    // every sink made so far after it, goes nowhere.
    void FailAt(Stream stream, qint64 atMs)
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->armed = Armed{stream, atMs};
        ++state_->failuresArmed;
    }
    // The last failure armed, once it has come.
    std::optional<Failure> ArmedFailure()
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->failures.size() < state_->failuresArmed)
            return std::nullopt;
        return state_->failures.back();
    }

private:
    struct Sink {
        GObject* element;
        void* pad;
        gulong probe;
        std::optional<Stream> stream; // known once it has been given something
        // The buffer it was given while paused, until it plays it or a flush
        // takes it.
        std::optional<Played> held;
    };
    struct Armed {
        Stream stream;
        qint64 atMs;
    };
    // Shared with the hook and the probes, which may outlive this object by
    // an element or a buffer.
    struct State {
        std::mutex mutex;
        std::vector<GObject*> demuxers;
        std::vector<Sink> sinks;
        std::vector<Played> played;
        std::optional<Armed> armed;
        size_t failuresArmed = 0;
        std::vector<Failure> failures;
        // The sinks before this one belong to a pipeline that has failed.
        int deadSinks = 0;
    };
    struct Probe {
        std::shared_ptr<State> state;
        int sink;
        GObject* element;
    };

    // Posts a stream error on the element, as GStreamer's own: true when posted.
    static bool PostError(GObject* element)
    {
        const GstFunctions& gst = GstFunctions::Get();
        GError* error = g_error_new_literal(g_quark_from_static_string("tapelounet-test"), 1, "Internal data stream error.");
        const bool posted = gst.post(element, gst.newError(element, error, "posted by the test"));
        g_error_free(error);
        return posted;
    }

    static gboolean OnAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
    {
        if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[1]))
            return TRUE;
        const std::shared_ptr<State>& state = *static_cast<std::shared_ptr<State>*>(data);
        auto* element = static_cast<GObject*>(g_value_get_object(&values[1]));
        if (!element)
            return TRUE;
        if (std::strcmp(G_OBJECT_TYPE_NAME(element), "GstQTDemux") == 0) {
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->demuxers.push_back(G_OBJECT(g_object_ref(element)));
        } else if (g_type_is_a(G_OBJECT_TYPE(element), g_type_from_name("GstBaseSink"))) {
            const GstFunctions& gst = GstFunctions::Get();
            void* pad = gst.staticPad(element, "sink");
            if (!pad)
                return TRUE;
            // Every picture reaches the sink, also on a machine so busy that
            // they come late: with the sink's quality messages the decoder
            // would skip late ones, and what the sink is given would no
            // longer say where the picture went.
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "qos"))
                g_object_set(element, "qos", FALSE, nullptr);
            const std::lock_guard<std::mutex> lock(state->mutex);
            const int index = int(state->sinks.size());
            const gulong probe = gst.addProbe(pad, kProbeTypeBuffer | kProbeTypeFlush, &MoviePipelines::OnData,
                                              new Probe{state, index, element},
                                              [](gpointer data) { delete static_cast<Probe*>(data); });
            state->sinks.push_back({G_OBJECT(g_object_ref(element)), pad, probe, std::nullopt, std::nullopt});
        }
        return TRUE; // stay installed
    }

    // For each buffer the sink is given (on its streaming thread) and each
    // flush that reaches it (on the thread that seeks).
    static int OnData(void* pad, void* info, gpointer data)
    {
        const auto* probe = static_cast<Probe*>(data);
        const GstFunctions& gst = GstFunctions::Get();
        // GstPadProbeInfo begins with its type.
        const bool flush = (*static_cast<const int*>(info) & kProbeTypeFlush) != 0;
        std::optional<Stream> stream;
        if (!flush) {
            void* caps = gst.currentCaps(pad);
            if (!caps)
                return kProbeOk;
            stream = std::strncmp(gst.structureName(gst.capsStructure(caps, 0)), "audio/", 6) == 0 ? Sound : Picture;
            gst.miniObjectUnref(caps);
        }
        int state = 0;
        gst.getState(probe->element, &state, nullptr, 0);
        const bool playing = state == kStatePlaying;
        const auto* buffer = flush ? nullptr : static_cast<const GstBufferHead*>(gst.probeBuffer(info));
        std::unique_lock<std::mutex> lock(probe->state->mutex);
        if (probe->sink >= int(probe->state->sinks.size()))
            return kProbeOk;
        State& shared = *probe->state;
        if (!flush && probe->sink < shared.deadSinks)
            return kProbeDrop;
        if (stream && buffer && buffer->pts != G_MAXUINT64 && shared.armed && shared.armed->stream == *stream
            && qint64(buffer->pts / 1000000) >= shared.armed->atMs) {
            shared.armed.reset();
            shared.failures.push_back({qint64(buffer->pts / 1000000), shared.played.size(), int(shared.demuxers.size())});
            shared.deadSinks = int(shared.sinks.size());
            lock.unlock();
            PostError(probe->element);
            return kProbeDrop;
        }
        Sink& sink = shared.sinks[probe->sink];
        if (stream)
            sink.stream = stream;
        // Playing: what it held paused has been played first.
        if (playing && sink.held)
            probe->state->played.push_back(*std::exchange(sink.held, std::nullopt));
        if (flush) {
            sink.held.reset();
        } else if (buffer && buffer->pts != G_MAXUINT64) {
            const Played given{probe->sink, *stream, qint64(buffer->pts / 1000000)};
            if (playing)
                probe->state->played.push_back(given);
            else
                sink.held = given;
        }
        return kProbeOk;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    guint signal_;
    gulong hook_ = 0;
};

const char* StreamName(MoviePipelines::Stream stream)
{
    switch (stream) {
    case MoviePipelines::Sound: return "sound";
    case MoviePipelines::Picture: return "picture";
    case MoviePipelines::Demuxer: return "demuxer";
    }
    return "?";
}

// What was played of a stream went on forward: nothing was played again
// from more than a second before the furthest point played so far (a
// pipeline plays on until its error is handled; the new one goes on from
// where the movie was then).
::testing::AssertionResult PlayedOnwards(const std::vector<MoviePipelines::Played>& played,
                                         MoviePipelines::Stream stream)
{
    qint64 furthest = -1;
    for (const MoviePipelines::Played& p : played) {
        if (p.stream != stream)
            continue;
        if (p.ms < furthest - 1000)
            return ::testing::AssertionFailure() << "the " << StreamName(stream) << " played again from " << p.ms
                                                 << " ms (sink " << p.sink << ") after " << furthest << " ms";
        furthest = std::max(furthest, p.ms);
    }
    return ::testing::AssertionSuccess();
}

// The furthest point in the movie a stream has played to since the
// first-th thing played.
qint64 PlayedTo(const std::vector<MoviePipelines::Played>& played, MoviePipelines::Stream stream, size_t first = 0)
{
    qint64 furthest = -1;
    for (size_t i = first; i < played.size(); ++i) {
        if (played[i].stream == stream)
            furthest = std::max(furthest, played[i].ms);
    }
    return furthest;
}

} // namespace

// A stream error in the middle of the movie, in its sound and then in its
// picture: each time a new pipeline goes on from where the movie was, its
// sound and its picture (nothing of it played again from the movie's
// start, even for a moment), and the movie plays to its end, once. An error
// at every pipeline ends the movie after the resumes allowed. (On a busy
// machine GStreamer adds errors of its own: each takes one resume.)
TEST_F(MoviePlayerTest, AStreamErrorInTheMiddleGoesOnFromThereAndOnlyRepeatedErrorsEndIt)
{
    MoviePipelines pipelines;
    ASSERT_TRUE(pipelines.Hooked());
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    player_.SetMovie(movie_);
    player_.Play();

    struct Case {
        MoviePipelines::Stream stream;
        qint64 at;
    };
    size_t sinceLastError = 0;
    for (const Case& c : {Case{MoviePipelines::Sound, 5000}, Case{MoviePipelines::Picture, 10000}}) {
        SCOPED_TRACE(StreamName(c.stream));
        pipelines.FailAt(c.stream, c.at);
        std::optional<MoviePipelines::Failure> failure;
        ASSERT_TRUE(testsupport::WaitFor([&] {
            failure = pipelines.ArmedFailure();
            return failure || !player_.IsPlaying();
        }));
        ASSERT_TRUE(failure) << "the movie ended before " << c.at << " ms";
        ASSERT_GT(PlayedTo(pipelines.PlayedSoFar(), c.stream), 0) << "nothing of it played before its error";
        const qint64 errorAt = failure->ms;
        sinceLastError = failure->played;
        // A new pipeline (its own demuxer) plays on from there: its position
        // is 0 until it has loaded, then where the movie was; one that played
        // the movie again would go through its first seconds.
        ASSERT_TRUE(
            testsupport::WaitFor([&] { return pipelines.Count() > failure->pipelines || !player_.IsPlaying(); }));
        EXPECT_TRUE(player_.IsPlaying());
        qint64 replayed = -1;
        ASSERT_TRUE(testsupport::WaitFor([&] {
            const qint64 position = player_.Position();
            if (position > 1000 && position < errorAt - 1000)
                replayed = position;
            return position >= errorAt + 500 || !player_.IsPlaying();
        }));
        EXPECT_TRUE(player_.IsPlaying());
        EXPECT_EQ(replayed, -1) << "played again from its start, the error at " << errorAt;
    }
    ASSERT_TRUE(testsupport::WaitFor([&] { return ended.count() > 0; }));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_GT(player_.Position(), 14000);
    // What the sound output and the picture played: each went on from where
    // it was, and played to the end after the last error. A new pipeline set
    // playing before its seek has landed plays the movie's first moment: the
    // first picture and sound its sinks hold paused, if nothing more.
    const std::vector<MoviePipelines::Played> played = pipelines.PlayedSoFar();
    for (const MoviePipelines::Stream stream : {MoviePipelines::Sound, MoviePipelines::Picture}) {
        EXPECT_TRUE(PlayedOnwards(played, stream));
        EXPECT_GT(PlayedTo(played, stream, sinceLastError), 14000) << StreamName(stream);
    }

    // Each pipeline fails as soon as it plays: the movie ends after the
    // resumes allowed (where it would otherwise start over and over).
    player_.Stop();
    ended.clear();
    const int before = pipelines.Count();
    int failed = 0;
    player_.Play();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        if (!player_.IsPlaying())
            return true;
        if (pipelines.Count() > before + failed && player_.Position() > 0 && pipelines.Fail(MoviePipelines::Demuxer))
            failed = pipelines.Count() - before;
        return false;
    }));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_GE(failed, 2);
    EXPECT_LE(pipelines.Count() - before, MoviePlayer::kMaxResumes + 1);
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

// The movie's sound goes through the game's own mixer, never to the sound
// server by a way of its own (GStreamer's PulseAudio sink waited on the
// server on the main thread at every state change, and a hung server froze
// the window at the movie's end). With a server that takes the connection
// and never answers, the game's sounds play on the silent output, the
// movie's clicks are mixed there with them, and nothing but the engine's
// own client has asked that server when the movie is stopped.
TEST_F(MoviePlayerTest, TheMoviesSoundGoesThroughTheGamesMixerAndNeverToTheServer)
{
    testsupport::HungSoundServer server;
    ASSERT_TRUE(server.IsListening());
    const testsupport::MainThreadWatchdog watchdog;
    SoundEngine& engine = SoundEngine::Instance();
    std::atomic<int> loudest{0};
    const testsupport::ScopedOutputTap tap({[&](const qint16* samples, int frames) {
        for (int i = 0; i < frames; ++i)
            loudest = std::max(loudest.load(), std::abs(int(samples[i])));
    }});
    // The engine asks the server, which never answers: it asks again each
    // time a question ends, as often as a slow run gives it time to. Those
    // questions are the engine's, counted as it makes them; any other
    // connection to the server is the movie's.
    const qint64 engineBefore = SoundEngine::ServerConnectionsForTests();
    engine.WarmUpNow();
    ASSERT_EQ(engine.Output(), QStringLiteral("silent"));
    ASSERT_TRUE(engine.IsAskingServer());
    loudest = 0;

    player_.SetMovie(movie_);
    player_.SetVolume(35);
    player_.Play();
    // The first click of the cartoon's typewriter, at the game's level.
    EXPECT_TRUE(testsupport::WaitFor([&] { return loudest > 1000 || !player_.IsPlaying(); }));
    EXPECT_GT(loudest, 1000);
    EXPECT_TRUE(player_.IsPlaying());
    player_.Stop();
    // Once the engine is shut it asks no more; a question it counted as it
    // was shut reaches the server as its thread ends.
    engine.Shutdown();
    const qint64 engineAsked = SoundEngine::ServerConnectionsForTests() - engineBefore;
    EXPECT_GE(engineAsked, 1);
    qint64 asked = 0;
    EXPECT_TRUE(testsupport::WaitFor([&] {
        asked += server.TakeEveryQuestion();
        return asked >= engineAsked;
    }));
    EXPECT_EQ(asked, engineAsked) << "the movie asked the sound server";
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

    MoviePlayer::SetStallLimitForTests(MoviePlayer::kStallMs);
    QSignalSpy ended(&player_, &MoviePlayer::Ended);
    QSignalSpy firstPicture(&player_, &MoviePlayer::FirstPicture);
    player_.SetMovie(broken);
    player_.Play();
    ASSERT_TRUE(testsupport::WaitFor([&] { return ended.count() > 0; }));
    EXPECT_FALSE(player_.IsPlaying());
    // Nothing of it was shown.
    EXPECT_EQ(firstPicture.count(), 0);
    EXPECT_FALSE(player_.HasPicture());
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
