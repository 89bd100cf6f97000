#pragma once
#include <functional>

// What the platform sets up before Qt's application object is made, in the
// program and in every process that plays its sounds (tests, benchmark).
// A setting the user has made in the environment is kept.
//  - The windows draw without OpenGL. With it, Qt Multimedia makes an OpenGL
//    context for the movie, which on a machine without a graphics card loads
//    the software renderer: some 60 MB and a thread per core for nothing
//    the game shows.
//  - The audio output is never looked for among JACK servers: a desktop
//    plays through PulseAudio or ALSA, and a JACK client library that finds
//    the stale lock of a crashed client blocks for ever.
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

// Waits until GStreamer's threads have added no element to a bin for quietMs
// (at most maxMs): true when they have settled. A pipeline that is still
// being built (a decoder plugging its chain, loading plug-ins as it goes,
// its outputs being connected) adds elements every few milliseconds. Used
// before a player that may still be loading is deleted, or the process
// ends, under its feet. Without HookGStreamer there is nothing to wait for.
bool WaitUntilStreamingThreadsSettle(int quietMs, int maxMs);
