#pragma once
// ShellTest with the program's own windows: the real application object, the
// main window and the hooks that the start-up installs.

#include "game/MW.h"
#include "program/ProgramTestState.h"
#include "program/TapelounetApp.h"
#include "shell/ShellTestFixture.h"
#include "update/CurlEasy.h"
#include "update/Updater.h"

class ProgramTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // An update check that a start-up runs stays on this machine.
        KeepTransfersOnThisMachineForTests(true);
        ResetUpdateModuleForTests();
        InstallWindowHooks();
        MWInstance()->LBRecents.DeleteAllRows();
        MWInstance()->NbrPhrasesMax = 3;
        DestroyAppObjectForTests();
        CreateAppObject();
        BindMenuHandlers();
        LocatePreferenceFile(*TheApp());
        MainMenuBarInstance()->AttachTo(MWInstance()->menuBar());
    }

    void TearDown() override
    {
        ResetUpdateModuleForTests();
        SetSystemNameForTests(std::nullopt);
        SetAvailableScreenAreaForTests(std::nullopt);
        KeepTransfersOnThisMachineForTests(false);
        ShellTest::TearDown();
    }
};
