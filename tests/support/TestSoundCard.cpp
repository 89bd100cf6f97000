#include "support/TestSoundCard.h"

#include "platform/SoundOutput.h"

#include <QFile>

#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

TestSoundCard::TestSoundCard()
{
    const QByteArray statePath = QFile::encodeName(dir_.filePath(QStringLiteral("card.state")));
    const int fd = dir_.isValid() ? open(statePath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        return;
    void* mapped = ftruncate(fd, sizeof(State)) == 0
        ? mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
        : MAP_FAILED;
    close(fd);
    if (mapped == MAP_FAILED)
        return;
    state_ = new (mapped) State;
    // The plug-in, from the build, as the type of ALSA's default device.
    QFile config(dir_.filePath(QStringLiteral("asound.conf")));
    if (!config.open(QIODevice::WriteOnly)
        || config.write("pcm_type.tapelounet_test_card {\n  lib \"" TAPELOUNET_TEST_CARD_MODULE "\"\n}\n"
                        "pcm.!default {\n  type tapelounet_test_card\n  state \""
                        + statePath + "\"\n}\n")
            < 0) {
        munmap(state_, sizeof(State));
        state_ = nullptr;
        return;
    }
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(config.fileName()));
}

TestSoundCard::~TestSoundCard()
{
    // The plug-in maps the state for as long as the device is open: a
    // device still open (its output let go) keeps its own mapping.
    if (state_)
        munmap(state_, sizeof(State));
}

void TestSoundCard::Hold()
{
    std::int64_t none = 0;
    state_->heldSinceNs.compare_exchange_strong(none, SoundClockNs());
}

void TestSoundCard::LetPlay()
{
    const std::int64_t since = state_->heldSinceNs.load();
    if (since == 0)
        return;
    state_->heldForNs += SoundClockNs() - since;
    state_->heldSinceNs = 0;
}

} // namespace testsupport
