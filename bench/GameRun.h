#pragma once
// The real program in the benchmark's own process: its start-up, then a whole
// game played with synthetic keys and clicks, while its memory, threads and
// CPU are sampled and each right key's click is timed. Prints its figures.

int RunGameFigures(int argc, char** argv);
