#pragma once
// The program's start-up seams at their start state before each test case
// (support/ProgramState.h), over the layers below it.

#include "game/GameTestState.h"
#include "program/TapelounetApp.h"
#include "update/UpdateTestState.h"

inline void ResetProgramLayerStateForTests()
{
    SetSystemNameForTests(std::nullopt);
    SetAvailableScreenAreaForTests(std::nullopt);
    SetOpeningSequenceForTests({});
}

inline const testsupport::StateReset kProgramStateReset{testsupport::Layer::Program, &ResetProgramLayerStateForTests};
