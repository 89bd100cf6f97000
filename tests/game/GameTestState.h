#pragma once
// The game's windows at their start state before each test case
// (support/ProgramState.h): the main window, the difficulty window and the
// reward window not made yet, as in a new process; the first MWInstance()
// of a test makes a new main window.

#include "dialogs/DialogsTestState.h"
#include "game/MW.h"
#include "game/WChoseDifficulty.h"
#include "game/WCongratule.h"

inline void ResetGameStateForTests()
{
    testsupport::DeleteWindowsForTests<WCongratule>();
    testsupport::DeleteWindowsForTests<WChoseDifficulty>();
    testsupport::DeleteWindowsForTests<MW>();
    SetMainWindowCreationGeometry(std::nullopt);
}

inline const testsupport::StateReset kGameStateReset{testsupport::Layer::Game, &ResetGameStateForTests};
