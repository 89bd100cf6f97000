#pragma once
// The update module at its start state before each test case
// (support/ProgramState.h): no update client loaded and no check under way,
// its windows not made yet, the transfers' real limits and addresses.

#include "shell/ShellTestState.h"
#include "update/CurlEasy.h"
#include "update/UpdateDlg.h"
#include "update/UpdateTexts.h"
#include "update/Updater.h"
#include "update/WEventLog.h"
#include "update/WLoadUpdate.h"

inline void ResetUpdateStateForTests()
{
    ResetUpdateModuleForTests();
    testsupport::DeleteWindowsForTests<UpdateDlg>();
    testsupport::DeleteWindowsForTests<WLoadUpdate>();
    testsupport::DeleteWindowsForTests<WEventLog>();
    UpdAtStartCaptionHook() = {};
    SetDefaultTransferLimitsForTests(std::nullopt);
    KeepTransfersOnThisMachineForTests(false);
}

inline const testsupport::StateReset kUpdateStateReset{testsupport::Layer::Update, &ResetUpdateStateForTests};
