#pragma once
// What the tests' sound card (TestSoundCard.h) says of itself, in a file
// that its plug-in and the test both map. Every time is SoundClockNs's (the
// steady clock, CLOCK_MONOTONIC).

#include <atomic>
#include <cstdint>

namespace testsupport {

struct TestSoundCardState {
    std::atomic<std::int64_t> opened{0};      // times the device was opened
    std::atomic<std::int64_t> closed{0};      // and closed
    std::atomic<std::int64_t> started{0};     // times it started playing
    std::atomic<std::int64_t> written{0};     // frames given to it, in all
    std::atomic<std::int64_t> played{0};      // frames it has played, in all
    std::atomic<std::int64_t> dropped{0};     // times what it held was dropped
    std::atomic<std::int64_t> droppedNs{0};   // when, the last time
    std::atomic<std::int64_t> droppedHeld{0}; // frames it held then, never heard
    std::atomic<std::int32_t> loudest{0};     // the loudest sample given to it
    // Its clock: held since then (0: it runs), and for how long in all
    // before.
    std::atomic<std::int64_t> heldSinceNs{0};
    std::atomic<std::int64_t> heldForNs{0};
};

} // namespace testsupport
