#pragma once
// The running program's application object: App's events and menu handlers
// that open windows (the start-up, the preferences dialog, the About box, the
// update check), and the start-up steps that wire the windows to the layers
// below them.

#include "shell/App.h"

#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class TapelounetApp : public App {
public:
    // The 34 start-up steps, ending with the game's opening sequence.
    void Event_Open() override;
    bool _AideApropos_Action() override;
    bool _MenuCheckUpdate_Action() override;
    // Shows the preferences dialog modally; on OK takes its values and writes
    // the preference file, on Cancel puts the language in force back.
    void DoPrefs() override;
};

// Start-up steps run before the event loop: the file types, the application
// object, its menu handlers, and the hooks by which the layers below reach
// the windows.
void StartUp();
void InitFileTypes();
// Installs the program's application object (a TapelounetApp).
void CreateAppObject();
void OpenDefaultWindow();

// Names the windows to the layers below them: the main window as the shell's
// main window and as the owner of the demonstration movie's player, the
// About box for the network address, and the windows that a language change
// retitles (the recent-files chooser among them). StartUp runs it.
void InstallWindowHooks();

// The typing click's file, which the sound engine keeps ready; empty when
// there is no Resources folder.
QString ClickPath();

// The main window's title: "Tapelounet  Version 2.0.3 (Build 0)" for the
// version numbers 2, 0, 3 and 0.
QString TitleText(int major, int minor, int bug, int nonRelease);

// For tests: what the start-up asks the system, replaced. Nothing puts back
// the system's own answer.
void SetSystemNameForTests(std::optional<QString> name);
void SetAvailableScreenAreaForTests(std::optional<QRect> area);
// For tests: runs in place of the game's opening sequence (MW.Start), at its
// step of the start-up; an empty function puts MW.Start back.
void SetOpeningSequenceForTests(std::function<void()> start);
