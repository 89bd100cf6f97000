#pragma once
// The program's one menu bar: File, Edit, Tools (kept hidden) and Help. It is
// the application's menu bar and the main window's; code reaches its items by
// name through the accessors below.

#include "platform/Menu.h"

class MainMenuBar : public MenuBar {
public:
    MainMenuBar();
    // Builds the File, Edit, Tools and Help menus, one each.
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Constructor();
};

// The single menu bar, built on the first call.
MainMenuBar* MainMenuBarInstance();
// For tests: drops the single menu bar; the next MainMenuBarInstance builds a
// new one.
void ResetMainMenuBarForTests();

// Binds the application's eight menu handlers to their items by name.
void BindMenuHandlers();

// Item accessors: each looks its name up in the application's menu bar and
// gives nullptr when the bar holds no such item (or there is no application
// object yet). They create nothing.
MenuItem* AideMenu();
MenuItem* MenuCheckUpdate();
MenuItem* AideApropos();
MenuItem* AidePreferences();
MenuItem* AideHelp();
MenuItem* MenuTools();
MenuItem* MenuShowHideTools();
MenuItem* EditMenu();
MenuItem* EditSelectAll();
MenuItem* EditEffacer();
MenuItem* EditPaste();
MenuItem* EditCopy();
MenuItem* EditCut();
MenuItem* EditUndo();
MenuItem* FichierMenu();
MenuItem* FilePrtOptions();
MenuItem* MenuRecent();
MenuItem* MenuOpen();
