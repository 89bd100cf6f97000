#pragma once
// The content layer's modules at their start state before each test case
// (support/ProgramState.h): every resource getter unloaded, the game tables
// empty and the game's state globals at their first values, no movie player
// hooked in. The values are those GameData.cpp starts with.

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "support/ProgramState.h"

inline void ResetContentStateForTests()
{
    resourcecatalogue::SetOpenObserverForTests({});
    resourcecatalogue::ResetForTests();
    DemoMoviePlayerHook() = {};
    DamagedResourceHook() = {};
    PhraseTexts.clear();
    PhraseLevels.clear();
    PhraseSounds.reset();
    PhraseDone.clear();
    CharSounds.reset();
    RewardPictures.reset();
    WelcomeText.clear();
    BravoText.clear();
    AllDoneText.clear();
    Difficulty = 0;
    LetterStyle = 0;
    MusicOn = true;
    GameStarted = 0;
    GameRunning = false;
    NextArrowEnabled = true;
    MovieAllowed = false;
    SystemName.clear();
    DemoMovieWidth = 0;
    DemoMovieHeight = 0;
}

inline const testsupport::StateReset kContentStateReset{testsupport::Layer::Content, &ResetContentStateForTests};
