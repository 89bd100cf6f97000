#pragma once
#include <functional>

// The program-wide "quitting" state. Once the program starts to quit (the main
// window closed, the application asked to quit), every wait returns at once
// and nothing plays any more. Parts of the platform layer register what they
// must do at that moment (stop every sound, end every wait).

// True once the program has started to quit.
bool IsQuitting();

// Marks the program as quitting and runs every registered quit action once.
// Further calls do nothing.
void SetQuitting();

// Registers an action run by SetQuitting (at once when already quitting).
void OnQuitting(std::function<void()> action);

// For tests only: forgets the quitting state (registered actions are kept).
void ResetQuittingForTests();
