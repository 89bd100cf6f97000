// GLib's and GStreamer's headers first: Qt's keywords (signals, slots) are
// macros.
#include <gst/audio/gstaudiosink.h>
#include <gst/gst.h>

#include "platform/MovieSound.h"

#include "platform/SoundEngine.h"
#include "platform/SoundOutput.h"

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr const char* kSinkName = "tapelounetsound";

// The sink: GStreamer's audio sink base class runs a thread of its own that
// hands us the sound in segments (write), asks how much of it is still to
// be heard (delay), from which it keeps the pipeline's clock, and drops
// what we hold when the movie pauses, seeks or stops (reset). Each of these
// returns at once or as soon as the mixer has taken some sound: nothing
// waits on the sound server.
struct MovieSoundSink {
    GstAudioSink parent;
    std::shared_ptr<SoundStream>* stream; // while prepared
    gint volume;                          // 0 to 100 (g_atomic_int)
};

struct MovieSoundSinkClass {
    GstAudioSinkClass parent;
};

MovieSoundSink* Self(GstAudioSink* sink)
{
    return reinterpret_cast<MovieSoundSink*>(sink);
}

// The sink's stream, while it is prepared (set and cleared by the thread
// that changes the sink's state, read by its writing thread and others).
std::shared_ptr<SoundStream> StreamOf(MovieSoundSink* self)
{
    GST_OBJECT_LOCK(self);
    std::shared_ptr<SoundStream> stream = self->stream ? *self->stream : nullptr;
    GST_OBJECT_UNLOCK(self);
    return stream;
}

gboolean Open(GstAudioSink*)
{
    return TRUE;
}

gboolean Close(GstAudioSink*)
{
    return TRUE;
}

gboolean Prepare(GstAudioSink* sink, GstAudioRingBufferSpec*)
{
    // The caps (below) are the mixer's own format, which the audio output's
    // converter and resampler give.
    MovieSoundSink* self = Self(sink);
    auto stream = SoundEngine::Instance().OpenStream();
    GST_OBJECT_LOCK(self);
    if (!self->stream)
        self->stream = new std::shared_ptr<SoundStream>(stream);
    (*self->stream)->SetVolume(g_atomic_int_get(&self->volume));
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

gboolean Unprepare(GstAudioSink* sink)
{
    MovieSoundSink* self = Self(sink);
    GST_OBJECT_LOCK(self);
    std::shared_ptr<SoundStream>* stream = std::exchange(self->stream, nullptr);
    GST_OBJECT_UNLOCK(self);
    if (stream) {
        (*stream)->Close();
        delete stream;
    }
    return TRUE;
}

// When the segment of the ring buffer that the sink's thread hands to Write
// is due to be heard, on the engine's clock (SoundClockNs); 0 when not
// known. The base class puts each sample in its ring buffer at the place
// its time on the pipeline's clock gives, through the calibration it made
// of its own clock against the pipeline's as the movie started to play,
// and never corrects it after (slave-method none): the segment handed over
// now is the one the ring buffer has read up to. The pad takes the engine's
// rate alone, so a segment's samples count at kFrequency.
qint64 DueNsOfSegment(GstAudioSink* sink)
{
    GstAudioBaseSink* base = GST_AUDIO_BASE_SINK(sink);
    GstAudioRingBuffer* ring = base->ringbuffer;
    GstClock* ownClock = base->provided_clock;
    if (!ring || !ownClock)
        return 0;
    GstClock* clock = nullptr;
    GST_OBJECT_LOCK(sink);
    if (GST_ELEMENT_CLOCK(sink))
        clock = GST_CLOCK(gst_object_ref(GST_ELEMENT_CLOCK(sink)));
    GST_OBJECT_UNLOCK(sink);
    if (!clock)
        return 0;
    const gint segment = g_atomic_int_get(&ring->segdone) - ring->segbase;
    const guint64 sample = guint64(std::max(0, segment)) * guint64(ring->samples_per_seg);
    GstClockTime internal, external, rateNum, rateDenom;
    gst_clock_get_calibration(ownClock, &internal, &external, &rateNum, &rateDenom);
    const GstClockTime ownTime =
        gst_util_uint64_scale_int(sample, GST_SECOND, SoundEngine::kFrequency) + GST_AUDIO_CLOCK_CAST(ownClock)->time_offset;
    const GstClockTime due = gst_clock_adjust_with_calibration(nullptr, ownTime, internal, external, rateNum,
                                                               rateDenom == 0 ? 1 : rateDenom);
    // The pipeline's clock (the system's monotonic clock, as Qt's player
    // sets it) onto the engine's.
    const GstClockTime now = gst_clock_get_time(clock);
    const qint64 engineNow = SoundClockNs();
    gst_object_unref(clock);
    if (!GST_CLOCK_TIME_IS_VALID(due) || !GST_CLOCK_TIME_IS_VALID(now))
        return 0;
    const qint64 dueNs = engineNow + (qint64(due) - qint64(now));
    return dueNs != 0 ? dueNs : 1;
}

gint Write(GstAudioSink* sink, gpointer data, guint length)
{
    const auto stream = StreamOf(Self(sink));
    if (!stream)
        return -1;
    // The sink's own thread, which the mixer waits on for the movie's
    // sound (it ends with the sink).
    static thread_local bool writerRaised = false;
    if (!std::exchange(writerRaised, true))
        RaiseThreadForSound();
    const int frames = int(length / sizeof(qint16));
    const int taken = stream->Write(static_cast<const qint16*>(data), frames, DueNsOfSegment(sink));
    // Cut short by a reset: the rest of the segment is dropped, not played
    // after it.
    return taken == frames ? gint(length) : -1;
}

guint Delay(GstAudioSink* sink)
{
    const auto stream = StreamOf(Self(sink));
    return stream ? guint(stream->DelayFrames()) : 0;
}

// The base class's render, which puts each buffer of sound in the ring
// buffer at its time, and its handling of the events that come in order
// with the sound.
GstFlowReturn (*baseRender)(GstBaseSink*, GstBuffer*) = nullptr;
gboolean (*baseEvent)(GstBaseSink*, GstEvent*) = nullptr;

// The thread that decodes the movie's sound and hands it on (one of the
// player's streaming threads, from GStreamer's pool) is one the sound waits
// on too: starved by a busy machine, it let the ring buffer run dry, and the
// base class then dropped the samples that came too late to be heard in
// time (clacks with their first half missing, beside 8 busy loops). It is
// raised from the first event it hands the sink (before the format, as
// which the base class makes the ring buffer's thread: that thread starts
// with its priority, rather than late in the movie's first moments), and
// given back its priority when the sound ends or stops, before the pool
// hands it other work.
thread_local int priorityBefore = kNoPriority;
thread_local bool raised = false;

void RaisePriority()
{
    if (!std::exchange(raised, true))
        priorityBefore = RaiseThreadForSound();
}

void GiveBackPriority()
{
    if (std::exchange(raised, false))
        LowerThreadAfterSound(priorityBefore);
}

GstFlowReturn Render(GstBaseSink* sink, GstBuffer* buffer)
{
    RaisePriority();
    const GstFlowReturn result = baseRender(sink, buffer);
    if (result != GST_FLOW_OK)
        GiveBackPriority(); // stopped (flushing), or failed
    return result;
}

gboolean Event(GstBaseSink* sink, GstEvent* event)
{
    const bool ends = GST_EVENT_TYPE(event) == GST_EVENT_EOS;
    if (!ends)
        RaisePriority();
    const gboolean result = baseEvent(sink, event);
    if (ends)
        GiveBackPriority();
    return result;
}

void Reset(GstAudioSink* sink)
{
    if (const auto stream = StreamOf(Self(sink)))
        stream->Reset();
}

void Finalize(GObject* object)
{
    Unprepare(reinterpret_cast<GstAudioSink*>(object));
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void InitClass(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Tapelounet sound", "Sink/Audio",
                                          "Plays the sound through the game's own mixer", "Tapelounet");
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, GST_AUDIO_NE(S16), "layout",
                                        G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, SoundEngine::kFrequency,
                                        "channels", G_TYPE_INT, 1, nullptr);
    gst_element_class_add_pad_template(elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    auto* baseSinkClass = GST_BASE_SINK_CLASS(klass);
    baseRender = baseSinkClass->render;
    baseSinkClass->render = Render;
    baseEvent = baseSinkClass->event;
    baseSinkClass->event = Event;
    auto* sinkClass = reinterpret_cast<GstAudioSinkClass*>(klass);
    sinkClass->open = Open;
    sinkClass->prepare = Prepare;
    sinkClass->unprepare = Unprepare;
    sinkClass->close = Close;
    sinkClass->write = Write;
    sinkClass->delay = Delay;
    sinkClass->reset = Reset;
}

void InitInstance(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<MovieSoundSink*>(instance);
    self->stream = nullptr;
    self->volume = 100;
}

GType sinkType = 0;

// The audio track selector of the player made last, by the thread that made
// it (Qt makes its players on the main thread, the selector with them).
std::mutex selectorLock;
GstElement* lastSelector = nullptr; // referenced
GThread* lastSelectorThread = nullptr;

// Called for every element added to a GStreamer bin, on the thread that adds
// it.
gboolean OnElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[0]) || !G_VALUE_HOLDS_OBJECT(&values[1]))
        return TRUE;
    auto* bin = static_cast<GObject*>(g_value_get_object(&values[0]));
    auto* element = static_cast<GObject*>(g_value_get_object(&values[1]));
    if (!GST_IS_PIPELINE(bin) || !GST_IS_ELEMENT(element))
        return TRUE;
    gchar* name = gst_object_get_name(GST_OBJECT(element));
    if (g_strcmp0(name, "audioInputSelector") == 0) {
        std::lock_guard held(selectorLock);
        if (lastSelector)
            gst_object_unref(lastSelector);
        lastSelector = GST_ELEMENT(gst_object_ref(element));
        lastSelectorThread = g_thread_self();
    }
    g_free(name);
    return TRUE; // stay installed
}

} // namespace

bool PrepareMovieSound()
{
    static std::mutex lock;
    static bool done = false;
    std::lock_guard held(lock);
    if (done || !gst_is_initialized())
        return done;
    sinkType = g_type_register_static_simple(GST_TYPE_AUDIO_SINK, "TapelounetMovieSoundSink",
                                             sizeof(MovieSoundSinkClass), InitClass, sizeof(MovieSoundSink),
                                             InitInstance, GTypeFlags(0));
    if (!gst_element_register(nullptr, kSinkName, GST_RANK_NONE, sinkType))
        return false;
    g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, OnElementAdded, nullptr, nullptr);
    GList* providers = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_DEVICE_PROVIDER_FACTORY);
    for (GList* item = providers; item; item = item->next)
        gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(item->data), GST_RANK_NONE);
    gst_plugin_feature_list_free(providers);
    done = true;
    return true;
}

const char* MovieSoundSinkName()
{
    return kSinkName;
}

MovieSoundBranch* MovieSoundBranch::ForPlayerJustMade(QObject* player)
{
    GstElement* selector = nullptr;
    {
        std::lock_guard held(selectorLock);
        if (lastSelectorThread == g_thread_self())
            selector = std::exchange(lastSelector, nullptr);
    }
    return selector ? new MovieSoundBranch(player, selector) : nullptr;
}

MovieSoundBranch::MovieSoundBranch(QObject* player, void* selector)
    : QObject(player)
    , selector_(selector)
{
}

MovieSoundBranch::~MovieSoundBranch()
{
    if (sink_)
        gst_object_unref(sink_);
    if (selector_)
        gst_object_unref(selector_);
}

void MovieSoundBranch::Attach()
{
    auto* selector = static_cast<GstElement*>(selector_);
    GstObject* pipeline = selector && !sink_ ? gst_object_get_parent(GST_OBJECT(selector)) : nullptr;
    if (!pipeline)
        return;
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = gst_element_factory_make(kSinkName, nullptr);
    if (!convert || !resample || !sink) {
        for (GstElement* element : {convert, resample, sink}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        gst_object_unref(pipeline);
        return;
    }
    reinterpret_cast<MovieSoundSink*>(sink)->volume = volume_;
    // The sink plays at the mixer's pace, never corrected to the pipeline's
    // clock by GStreamer: Qt's player makes the system clock the
    // pipeline's, and an audio sink that follows another clock drops or
    // inserts some 20 ms of sound each time it finds itself that far off it
    // (GStreamer's skew correction), wherever that falls: beside 8 busy
    // loops it tore 6 of 76 clacks, and on the silent output up to 2 in 5
    // of the movie's samples were dropped. Instead each segment is written
    // with the time it is due on the pipeline's clock (DueNsOfSegment), and
    // the engine's mixer keeps the stream in step with it, dropping or
    // adding sound in its quiet stretches (SoundStream): a mixer that a busy
    // machine held up, or a server that hung, leaves the sound behind its
    // picture only until the next stretch between two clacks.
    gst_util_set_object_arg(G_OBJECT(sink), "slave-method", "none");
    gst_bin_add_many(GST_BIN(pipeline), convert, resample, sink, nullptr);
    if (gst_element_link_many(selector, convert, resample, sink, nullptr)) {
        for (GstElement* element : {convert, resample, sink})
            gst_element_sync_state_with_parent(element);
        sink_ = gst_object_ref(sink);
    } else {
        // A sink left there unlinked would hold the pipeline from playing.
        gst_bin_remove_many(GST_BIN(pipeline), convert, resample, sink, nullptr);
    }
    gst_object_unref(pipeline);
}

void MovieSoundBranch::SetVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 100);
    auto* sink = static_cast<MovieSoundSink*>(sink_);
    if (!sink)
        return;
    g_atomic_int_set(&sink->volume, volume_);
    if (const auto stream = StreamOf(sink))
        stream->SetVolume(volume_);
}
