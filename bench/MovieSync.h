#pragma once
// The end movie as a child sees and hears it: its typewriter's clacks at the
// sound server's sink against the letters on the movie's page on the screen.
//
//   PULSE_SERVER=... DISPLAY=... build/bench/tapelounet_bench --movie-sync [seconds [movie file]] [--each]
//
// Start it, then play a game of the real program to its end (its window on
// that display, its sound through that server). For `seconds` (60 by
// default) it records the default sink's monitor with parec, stamping each
// chunk as it arrives, and watches the game's window through the X server's
// DAMAGE extension, reading the movie's page (found by its paper's colour)
// each time the window's pixels change. Then, for each clack of the movie's
// sound track (the movie file, decoded here), it prints whether it was heard
// whole (its length at the sink against the file's, at the movie's volume
// as the game plays it), and the time between the letter's appearing on the
// page and its clack at the sink (positive: the sound after the picture);
// --each prints every clack.

int RunMovieSync(int argc, char** argv);
