#pragma once
// The demonstration movie's player on its own, in the benchmark's process.
//
// RunMovieStress: a few hundred loads, plays and stops of the movie (stops at
// once, while it starts and in the middle, plays to the end, the same file
// opened again, another file) at random moments, while as many spinning
// processes as the machine has cores load it. A watchdog thread reports a
// main thread that makes no progress for 10 s and ends the process with exit
// code 2. Prints the counts, the time the calls took, and the peaks of memory
// and threads.
//
// RunMovieMemory: plays each movie file given (the game's movie when none)
// three times to its end, in a process of its own per file and twice over,
// and prints the memory and threads before, during and after each play.

int RunMovieStress(int argc, char** argv);
int RunMovieMemory(int argc, char** argv);
int RunMovieMemoryOfOneFile(int argc, char** argv);
