// The tests' sound card (support/TestSoundCard.h): an ALSA plug-in that
// plays in real time by the steady clock, as a card plays by its own. What
// it is given waits in its buffer until its clock has played it; a writer
// finds room only as it plays, a period at a time, and is told at each
// period's end (a timer is its descriptor to poll, as a card's interrupt
// is). Dropped, what it holds is
// never played. It keeps what became of it in the state file named by its
// configuration ("state"), which the test maps too; the test may hold its
// clock there.
#include "support/TestSoundCardState.h"

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

using testsupport::TestSoundCardState;

constexpr std::int64_t kRate = 44100;

std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Card {
    snd_pcm_ioplug_t io{};
    TestSoundCardState* state = nullptr;
    int timer = -1;
    // Since the device was last prepared: frames given and played, and
    // when on its clock it started (-1: it does not play).
    std::int64_t written = 0;
    std::int64_t played = 0;
    std::int64_t startedAtNs = -1;

    // The card's clock: the steady clock, less the time the test held it.
    std::int64_t ClockNs() const
    {
        const std::int64_t now = NowNs();
        const std::int64_t heldSince = state->heldSinceNs.load();
        return now - state->heldForNs.load() - (heldSince != 0 ? now - heldSince : 0);
    }

    // What it has played by now, since it was prepared: as much as its
    // clock has played since it started, a period at a time (as a card
    // tells where it stands at each period's end), but never what it was
    // not given.
    std::int64_t Played()
    {
        if (startedAtNs >= 0) {
            const auto period = std::int64_t(io.period_size);
            std::int64_t byClock = (ClockNs() - startedAtNs) * kRate / 1000000000;
            if (byClock > written) {
                // Run dry: it waits for more, and plays on from there (as
                // a card started again after an underrun).
                startedAtNs += (byClock - written) * 1000000000 / kRate;
                byClock = written;
            }
            byClock -= byClock % period;
            const std::int64_t now = std::clamp(byClock, played, written);
            state->played += now - played;
            played = now;
        }
        return played;
    }

    void SetTimer(std::int64_t periodNs)
    {
        itimerspec spec{};
        spec.it_interval.tv_sec = spec.it_value.tv_sec = time_t(periodNs / 1000000000);
        spec.it_interval.tv_nsec = spec.it_value.tv_nsec = long(periodNs % 1000000000);
        timerfd_settime(timer, 0, &spec, nullptr);
    }
};

Card* CardOf(snd_pcm_ioplug_t* io)
{
    return static_cast<Card*>(io->private_data);
}

int Start(snd_pcm_ioplug_t* io)
{
    Card* card = CardOf(io);
    card->startedAtNs = card->ClockNs();
    ++card->state->started;
    card->SetTimer(std::int64_t(io->period_size) * 1000000000 / kRate);
    return 0;
}

// A drop (or the stop as the device closes): what it holds is let go,
// unheard. A card that does not play has nothing to stop.
int Stop(snd_pcm_ioplug_t* io)
{
    Card* card = CardOf(io);
    if (card->startedAtNs < 0)
        return 0;
    const std::int64_t held = card->written - card->Played();
    card->state->droppedHeld = held;
    card->state->droppedNs = NowNs();
    ++card->state->dropped;
    card->startedAtNs = -1;
    card->SetTimer(0);
    return 0;
}

// Where it stands since it was prepared, in all (the plug-in wraps at
// ALSA's boundary, not at the buffer's size): a writer held up for a whole
// buffer or more finds what was played since, where a position within the
// buffer would have come round to where it was, and ALSA would take the
// dry card for a full one.
snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io)
{
    return snd_pcm_sframes_t(CardOf(io)->Played());
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                           snd_pcm_uframes_t size)
{
    Card* card = CardOf(io);
    const auto* bytes = static_cast<const unsigned char*>(areas[0].addr);
    int loudest = card->state->loudest;
    for (snd_pcm_uframes_t i = 0; i < size; ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes + (areas[0].first + (offset + i) * areas[0].step) / 8, sizeof sample);
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    card->state->loudest = loudest;
    card->written += std::int64_t(size);
    card->state->written += std::int64_t(size);
    return snd_pcm_sframes_t(size);
}

int Prepare(snd_pcm_ioplug_t* io)
{
    Card* card = CardOf(io);
    card->written = card->played = 0;
    card->startedAtNs = -1;
    card->SetTimer(0);
    return 0;
}

int PollRevents(snd_pcm_ioplug_t* io, struct pollfd*, unsigned int, unsigned short* revents)
{
    Card* card = CardOf(io);
    std::uint64_t ticks = 0;
    while (read(card->timer, &ticks, sizeof ticks) > 0) {
    }
    const std::int64_t room = std::int64_t(io->buffer_size) - (card->written - card->Played());
    *revents = room >= std::int64_t(io->period_size) ? POLLOUT : 0;
    return 0;
}

int Close(snd_pcm_ioplug_t* io)
{
    Card* card = CardOf(io);
    ++card->state->closed;
    munmap(card->state, sizeof(TestSoundCardState));
    close(card->timer);
    delete card;
    return 0;
}

const snd_pcm_ioplug_callback_t* Callbacks()
{
    static snd_pcm_ioplug_callback_t callbacks = [] {
        snd_pcm_ioplug_callback_t c{};
        c.start = Start;
        c.stop = Stop;
        c.pointer = Pointer;
        c.transfer = Transfer;
        c.close = Close;
        c.prepare = Prepare;
        c.poll_revents = PollRevents;
        return c;
    }();
    return &callbacks;
}

TestSoundCardState* MapState(const char* path)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* mapped = mmap(nullptr, sizeof(TestSoundCardState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<TestSoundCardState*>(mapped);
}

// The card takes the engine's own format, mono 16 bits at 44.1 kHz, with
// any buffer a card might have.
int Constrain(snd_pcm_ioplug_t* io)
{
    static const unsigned int accesses[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
    int error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 1);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, unsigned(kRate), unsigned(kRate));
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 128, 64 * 1024);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 1024 * 1024);
    return error;
}

} // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(tapelounet_test_card)
{
    (void)root;
    const char* statePath = nullptr;
    snd_config_iterator_t i;
    snd_config_iterator_t next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(entry, &id) < 0)
            continue;
        if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0)
            continue;
        if (std::strcmp(id, "state") == 0 && snd_config_get_string(entry, &statePath) >= 0)
            continue;
        return -EINVAL;
    }
    if (stream != SND_PCM_STREAM_PLAYBACK || !statePath)
        return -EINVAL;
    auto* card = new Card;
    card->state = MapState(statePath);
    card->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (!card->state || card->timer < 0) {
        if (card->state)
            munmap(card->state, sizeof(TestSoundCardState));
        if (card->timer >= 0)
            close(card->timer);
        delete card;
        return -ENODEV;
    }
    card->io.version = SND_PCM_IOPLUG_VERSION;
    card->io.name = "Tapelounet's test card";
    card->io.mmap_rw = 0;
    card->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
    card->io.callback = Callbacks();
    card->io.private_data = card;
    card->io.poll_fd = card->timer;
    card->io.poll_events = POLLIN;
    int error = snd_pcm_ioplug_create(&card->io, name, stream, mode);
    if (error < 0) {
        munmap(card->state, sizeof(TestSoundCardState));
        close(card->timer);
        delete card;
        return error;
    }
    ++card->state->opened;
    error = Constrain(&card->io);
    if (error < 0) {
        snd_pcm_ioplug_delete(&card->io); // closes it, and the card with it
        return error;
    }
    *pcmp = card->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(tapelounet_test_card);

} // extern "C"
