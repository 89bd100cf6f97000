#pragma once
#include <functional>

class QObject;

// What the platform sets up before Qt's application object is made, in the
// program and in every process that plays its sounds (tests, benchmark).
// A setting the user has made in the environment is kept.
//  - The windows draw without OpenGL. With it, Qt Multimedia makes an OpenGL
//    context for the movie, which on a machine without a graphics card loads
//    the software renderer: some 60 MB and a thread per core for nothing
//    the game shows.
//  - GStreamer never looks for an audio output among JACK servers (the
//    movie's sound goes through the game's mixer, see MovieSound.h, and a
//    JACK client library that finds the stale lock of a crashed client
//    blocks for ever).
//  - Qt's shared worker threads (which scale large pictures) are two at most.
void PrepareMediaEnvironment();

// Once GStreamer is loaded (Qt Multimedia loads it with the first
// QMediaPlayer), hooks into it for the rest of the process: true when done
// (at the first call that finds GStreamer loaded; later calls do nothing).
// From then on:
//  - every libav or libvpx video decoder decodes on its streaming thread alone,
//    instead of with a thread (and a copy of its state) per core: the game's
//    movie is light to decode;
//  - HoldStreamingThreadsDuring holds GStreamer's threads.
bool HookGStreamer();

// Runs run; until it returns, every other thread that adds an element to a
// GStreamer bin waits before the element starts (at most 5 s: a stall
// rather than a lock, should run ever wait for such a thread). A decoder
// builds its chain of elements so: none of it grows while run runs. Needs
// HookGStreamer; without it, run just runs.
void HoldStreamingThreadsDuring(const std::function<void()>& run);
// The threads waiting in a hold now, and how many holds a thread has left
// because it waited their longest.
int StreamingThreadsHeldForTests();
int HoldsLeftByTheirLimitForTests();

// Waits until GStreamer's threads have added no element to a bin for quietMs
// (at most maxMs): true when they have settled. A pipeline that is still
// being built (a decoder plugging its chain, loading plug-ins as it goes,
// its outputs being connected) adds elements every few milliseconds. Used
// before a player that may still be loading is deleted, or the process
// ends, under its feet. Without HookGStreamer there is nothing to wait for.
bool WaitUntilStreamingThreadsSettle(int quietMs, int maxMs);

// ---- The media framework's warm-up -------------------------------------------
//
// GStreamer's start reads its registry of the system's plug-ins, or, on an
// account that has never used it (no ~/.cache/gstreamer-1.0/registry.*.bin),
// builds it by loading every plug-in in a helper process: seconds, up to
// 15 s on a loaded machine; reading it back once it exists takes a few
// tenths of a second. Qt Multimedia starts GStreamer when the first
// QMediaPlayer is made, on the main thread, and the player, its outputs and
// Qt's device lists then load the plug-ins of their first elements there
// too. Done at the end of the first game, that left the window without a
// paint, a click or a quit for as long. The warm-up does both on a thread of
// its own, started once the first screen is painted; the movie player makes
// its pipeline only once the warm-up has ended (see MoviePlayer::Play).
// Once GStreamer has started, the warm-up also sends the movie's sound
// through the game's mixer and keeps Qt's device lists off the sound server
// (PrepareMovieSound in MovieSound.h), before any player exists.
// GStreamer itself is thread-safe; nothing of Qt's is made on that thread.

// Starts the warm-up on a thread of its own; later calls do nothing. Needs
// Qt's application object (when it goes, it ends the warm-up as
// EndMediaWarmUp does, without hiding anything).
void StartMediaWarmUp();

// True once the main thread has seen the warm-up end.
bool IsMediaReady();

// Runs ready on the main thread once the warm-up has ended: at once when it
// has, else from the event loop (the warm-up is started if it has not
// been). Not run when context has gone first, nor after EndMediaWarmUp.
void WhenMediaReady(QObject* context, std::function<void()> ready);

// Ends the warm-up: asks it to stop after its current step (GStreamer's start
// cannot be cut short) and waits for its thread (60 s at most), so that no
// thread is inside GStreamer while the process ends (a plug-in loaded then
// can abort it: see ~MoviePlayer) and a registry being built is written.
// When it has to wait, every window is hidden first: for the user the
// program has gone. The program calls it once its event loop has ended.
// Nothing when no warm-up runs.
void EndMediaWarmUp();

// For tests: the warm-up's steps, in order.
enum class MediaWarmUpStep {
    StartGStreamer, // GStreamer's start (its registry read or built)
    LoadPlugins,    // the plug-ins the player's first elements come from
    Ended,          // the thread's last moment
};
// For tests: called on the warm-up's thread as each step begins; it may
// block, to hold the warm-up at that step. Set it before the warm-up starts.
void SetMediaWarmUpObserverForTests(std::function<void(MediaWarmUpStep)> observer);
// True from the moment EndMediaWarmUp asks the warm-up to stop until the next
// warm-up starts; read from any thread.
bool MediaWarmUpStopRequested();
// For tests: ends the warm-up as EndMediaWarmUp does (hiding nothing) and
// forgets it, so that the next StartMediaWarmUp starts another (GStreamer,
// once started, stays so).
void ResetMediaWarmUpForTests();
