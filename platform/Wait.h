#pragma once
#include "platform/Sound.h"

#include <QtGlobal>

#include <functional>

class QWidget;

// The game's clock and its two waits.
//
// A wait runs a nested event loop on the main thread that sleeps between
// events: paint, timer, media and window-system events go on being delivered,
// while the wait gate (WaitGate.h) decides what happens to the user's input.
// Waits may nest (a wait started by an event handler that runs inside another
// wait). Every wait returns at once when the program is quitting (IsQuitting),
// also when quitting starts while it runs; a wait entered while quitting does
// not start at all. A wait that the application ends from outside
// (QCoreApplication::exit) marks the program as quitting. The wait gate may
// end a wait early (a click that the awaited prompt asks for): a wait on a
// sound that ends early stops its sound.

// Ticks since the clock was first read: 60 a second, from a monotonic clock.
qint64 Ticks();

// Returns after n ticks (n / 60 seconds); at once when n <= 0.
void WaitTicks(int n);

// Returns once sound is not playing; at once for nullptr or an idle sound.
void WaitWhilePlaying(const SoundRef& sound);

// How many waits are running (nested ones included).
int WaitDepth();

// For the wait gate: whether a running wait is on a sound for which test
// answers true.
bool AnyWaitOn(const std::function<bool(const Sound&)>& test);

// For the wait gate: every running wait returns at once; a wait on a sound
// stops that sound.
void EndRunningWaits();

// Returns once window is on screen and painted: a wait (as WaitTicks) until
// the window system has exposed it, then one paint done at once. Gives up
// after maxTicks; at once when the window is hidden.
void WaitUntilShown(QWidget* window, int maxTicks);
