#pragma once
// The window's longest time without a frame at the end of the first game on
// an account that has never played the movie.
//
// RunPaintGap: for each run, and for each benchmark executable given (this
// one first; another build's, for a baseline measured in the same run), one
// process plays a first game of two phrases to its end, with a fresh empty
// HOME and cache (so no GStreamer registry), optionally beside busy loops
// (`sh -c 'while :; do :; done'`, --busy N). The runs of the executables
// alternate, so that they see the same load; the load average is printed
// with each figure.
//
// RunPaintGapGame (the process of one run): while the game is played, a
// thread of its own, on a connection of its own to the X server, uncovers
// a corner of the main window every 20 ms (an Expose the program answers by
// drawing that corner again) and notes, through the DAMAGE extension, each
// time the program's drawing reaches the server. Prints the longest interval
// between two frames from the game's last key until the movie has played
// 2 s (or, if it never plays, 40 s after that key).

int RunPaintGap(int argc, char** argv);
int RunPaintGapGame(int argc, char** argv);
