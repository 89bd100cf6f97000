#pragma once
// The dialogs' modules at their start state before each test case
// (support/ProgramState.h): the preferences dialog, the About box and the
// recent-files chooser not made yet.

#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/WRecents.h"
#include "shell/ShellTestState.h"

inline void ResetDialogsStateForTests()
{
    testsupport::DeleteWindowsForTests<PrefsDlg>();
    testsupport::DeleteWindowsForTests<AboutDlg>();
    testsupport::DeleteWindowsForTests<WRecents>();
}

inline const testsupport::StateReset kDialogsStateReset{testsupport::Layer::Dialogs, &ResetDialogsStateForTests};
