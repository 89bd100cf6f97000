#pragma once
// The real program in the benchmark's own process: its start-up, then six
// whole games (the movie included) played with synthetic keys and clicks,
// while its memory, threads and CPU are sampled and each right key's click
// is timed. Prints its figures, with the memory after each game.

int RunGameFigures(int argc, char** argv);
