#pragma once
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
