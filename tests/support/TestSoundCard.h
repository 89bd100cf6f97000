#pragma once
// A sound card of the test's own, as ALSA's default device while it lives
// (ALSA_CONFIG_PATH): an ALSA plug-in (TestSoundCardModule.cpp, loaded by
// libasound from the build) that plays what it is given in real time, as a
// card does: it takes sound only as its clock frees room in its buffer,
// tells a writer waiting on it each period, and drops what it holds when
// told to (snd_pcm_drop). Unlike ALSA's file plug-in, whose queue is always
// written out, what it holds and has not played is never heard once
// dropped. The test can hold its clock (a card whose clock stopped: it
// plays nothing more and frees no room) and let it go on; the card keeps
// what became of it in a file that the test and the plug-in both map.

#include "support/TestSoundCardState.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>


namespace testsupport {

class TestSoundCard {
public:
    using State = TestSoundCardState;

    TestSoundCard();
    ~TestSoundCard();
    TestSoundCard(const TestSoundCard&) = delete;
    TestSoundCard& operator=(const TestSoundCard&) = delete;

    // False when the plug-in or its state could not be set up.
    bool IsReady() const { return state_ != nullptr; }
    const State& Is() const { return *state_; }
    // Stops the card's clock: it plays nothing more and frees no room
    // until LetPlay. Any thread may call it.
    void Hold();
    void LetPlay();

private:
    QTemporaryDir dir_;
    EnvGuard config_{"ALSA_CONFIG_PATH"};
    State* state_ = nullptr;
};

} // namespace testsupport
