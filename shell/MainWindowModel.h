#pragma once
// What the shell reads and writes of the main window, which lies above it:
// the recent-files list that the window keeps hidden, the number of phrases
// per game, and the window's place. The main window (MW) is one; the program
// names it at start-up, so that the preference file and the recent-files
// routines reach MW.LBRecents and MW.NbrPhrasesMax without knowing the game.

#include "platform/Listbox.h"

#include <QtGlobal>
#include <functional>

class MainWindowModel {
public:
    virtual ~MainWindowModel() = default;

    // Framework geometry of the window's content area, in pixels (screen
    // coordinates for Top and Left).
    virtual int Top() const = 0;
    virtual int Left() const = 0;
    virtual int Width() const = 0;

    // The recent files, hidden: column 0 the display name (parent folder's
    // name, ":" and file name), column 1 the absolute path; sorted by column 0.
    Listbox LBRecents{2};

    // Phrases per game, 2 to 10 in the difficulty window.
    qint32 NbrPhrasesMax = 0;
};

// The main window as the shell sees it, created on first use through the
// hook below. Raises NilObjectException when no main window is installed.
MainWindowModel& MainWindowModelInstance();

// Gives the single main window (creating it on first use); the program
// installs it at start-up, tests may install a stand-in. Empty: the shell has
// no main window.
std::function<MainWindowModel*()>& MainWindowModelHook();
