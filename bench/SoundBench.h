#pragma once

// The sound output as a user gets it, measured at a sound server's sink for
// a few output buffers side by side: the holes in the music and a phrase, on
// a quiet machine and beside a spinning process per core, and the time from a
// click played to its first samples at the sink (see SoundBench.cpp).
int RunSoundBench(int argc, char** argv);
