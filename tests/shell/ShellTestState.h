#pragma once
// The shell's modules at their start state before each test case
// (support/ProgramState.h): no application object, a new menu bar with no
// handlers bound, no recent file, the first language, every hook of the
// layers above and every test seam empty (the real behaviour back). The
// values are those the shell's modules start with.

#include "content/ContentTestState.h"
#include "shell/App.h"
#include "shell/FullScreen.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainMenuBar.h"
#include "shell/MainWindowModel.h"
#include "shell/NetworkAddress.h"
#include "shell/PageSetup.h"
#include "shell/PreferencesFile.h"
#include "shell/RecentFiles.h"

inline void ResetShellStateForTests()
{
    DestroyAppObjectForTests();
    ResetMainMenuBarForTests();
    ClearMenuHandlers();
    RecentMenuItem.reset();
    RecentMenuIndex = 2;
    RecentCount = 0;
    LastRecentIndex = -1;
    LanguageCode = 0;
    LanguageIsAutomatic = false;
    CheckAtStart = false;
    fullscreen::SetWindowSystemForTests(nullptr);
    fullscreen::ResetForTests();
    MainWindowModelHook() = {};
    LanguageTextsWindowsHook() = {};
    WRecentsTitleHook() = {};
    SetAutoLangageForTests(std::nullopt);
    SetOpenFileChooserForTests({});
    pagesetup::SetPrinterAvailableForTests({});
    pagesetup::SetPageSetupDialogForTests({});
    networkaddress::SetInterfaceListerForTests({});
}

inline const testsupport::StateReset kShellStateReset{testsupport::Layer::Shell, &ResetShellStateForTests};
