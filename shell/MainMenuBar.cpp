/*
 * Builds the program's single menu bar from fixed item designs and reaches its items by name. The
 * constructor runs the four builders in order, and each appends one top-level menu and then that
 * menu's items. The bar lives in a function-local shared pointer that MainMenuBarInstance fills on
 * its first call. BindMenuHandlers registers App member functions under item names. The accessors
 * search TheApp()->MenuBar rather than this instance, so they find nothing until the application
 * holds a bar.
 */
#include "shell/MainMenuBar.h"

#include "shell/App.h"

#include <memory>

namespace {
// The only owner of the bar; ResetMainMenuBarForTests empties it, so the next MainMenuBarInstance
// builds a new one.
std::shared_ptr<MainMenuBar>& Instance()
{
    static std::shared_ptr<MainMenuBar> bar;
    return bar;
}

// One row of a menu design; edit defaults to None, so most rows give only four fields.
struct ItemDesign {
    const char* name;
    MenuItem::Kind kind;
    const char* caption;
    const char* shortcut; // nullptr for a separator: its shortcut is never set
    MenuItem::EditCommand edit = MenuItem::EditCommand::None;
};

// Every item starts auto-enabled and visible. An empty shortcut string is still passed to
// SetKeyboardShortcut; only a null one, as on the "-" separator rows, skips the call.
std::shared_ptr<MenuItem> MakeItem(const ItemDesign& design)
{
    auto item = std::make_shared<MenuItem>(design.kind);
    item->SetName(QString::fromUtf8(design.name));
    item->SetAutoEnable(true);
    item->SetText(QString::fromUtf8(design.caption));
    item->SetVisible(true);
    if (design.shortcut)
        item->SetKeyboardShortcut(QString::fromUtf8(design.shortcut));
    item->SetEditCommand(design.edit);
    return item;
}

// Creates the menu, appends it to the bar, then appends its items to the menu
// found among the bar's menus by its name.
void BuildMenu(MenuBar& bar, const ItemDesign& menu, std::initializer_list<ItemDesign> items)
{
    bar.Append(MakeItem(menu));
    // The menu is found again by name after Append, and the loop stops at the first match, so a
    // name shared by two menus would send the items to the earlier one.
    MenuItem* parent = nullptr;
    for (int i = 0; i < bar.Count() && !parent; ++i)
        if (bar.Item(i)->Name() == QString::fromUtf8(menu.name))
            parent = bar.Item(i);
    for (const auto& item : items)
        parent->Append(MakeItem(item));
}

using K = MenuItem::Kind;
using E = MenuItem::EditCommand;

// Searches the bar held by the application object through FindItem, and gives nullptr while there
// is no application object or it holds no bar.
MenuItem* Lookup(const char* name)
{
    App* app = TheApp();
    if (!app || !app->MenuBar)
        return nullptr;
    return app->MenuBar->FindItem(QString::fromUtf8(name));
}
} // namespace

MainMenuBar::MainMenuBar()
{
    Constructor();
}

// The call order fixes the order of the menus on the bar: File, Edit, Tools, then Help.
void MainMenuBar::Constructor()
{
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

void MainMenuBar::Untitled0()
{
    // These captions are only the first titles; SetLanguageTexts retitles the menus for the chosen
    // language.
    BuildMenu(*this, {"FichierMenu", K::Plain, "&Fichier", ""},
              {
                  {"MenuOpen", K::Plain, "Open", "Cmd+O"},
                  {"MenuRecent", K::Plain, "Sans_titre", ""},
                  {"FilePrtOptions", K::Plain, "Mise en page...", ""},
                  {"FileQuit", K::Quit, "Quitter", "Cmd+Q"},
              });
}

void MainMenuBar::Untitled1()
{
    // Five items carry an edit command, while EditEffacer has none; the two rows named
    // UntitledMenu1 and UntitledMenu0 are separators with no shortcut.
    BuildMenu(*this, {"EditMenu", K::Plain, "Édition", ""},
              {
                  {"EditUndo", K::Plain, "Annuler", "Cmd+Z", E::Undo},
                  {"UntitledMenu1", K::Plain, "-", nullptr},
                  {"EditCut", K::Plain, "Couper", "Cmd+X", E::Cut},
                  {"EditCopy", K::Plain, "&Copier", "Cmd+C", E::Copy},
                  {"EditPaste", K::Plain, "Coller", "Cmd+V", E::Paste},
                  {"EditEffacer", K::Plain, "Effacer", ""},
                  {"UntitledMenu0", K::Plain, "-", nullptr},
                  {"EditSelectAll", K::Plain, "Tout Sélectionner", "Cmd+A", E::SelectAll},
              });
}

void MainMenuBar::Untitled2()
{
    BuildMenu(*this, {"MenuTools", K::Plain, "Tools", ""},
              {
                  {"MenuShowHideTools", K::Plain, "Show tools", ""},
              });
}

void MainMenuBar::Untitled3()
{
    BuildMenu(*this, {"AideMenu", K::Plain, "Aide", ""},
              {
                  {"AideHelp", K::Plain, "Aide de Ombrelisse...", "F1"},
                  {"MenuHome", K::Plain, "Brindaloue House", ""},
                  {"AidePreferences", K::Preferences, "Préférences...", "Cmd+,"},
                  {"UntitledSeparator0", K::Plain, "-", nullptr},
                  {"AideApropos", K::AppleMenu, "À propos...", "Cmd+:"},
                  {"MenuCheckUpdate", K::AppleMenu, "Check Update", "Cmd+;"},
              });
}

// Builds the bar on the first call; the pointer it gives stays valid until
// ResetMainMenuBarForTests drops the shared pointer.
MainMenuBar* MainMenuBarInstance()
{
    auto& bar = Instance();
    if (!bar)
        bar = std::make_shared<MainMenuBar>();
    return bar.get();
}

void ResetMainMenuBarForTests()
{
    // The application's pointer is cleared only when it points at this bar, so the application is
    // not left holding the bar that reset() is about to destroy.
    if (App* app = TheApp(); app && app->MenuBar == Instance().get())
        app->MenuBar = nullptr;
    Instance().reset();
}

void BindMenuHandlers()
{
    // Each lambda looks up TheApp() when the item fires, not when it is bound, so binding may
    // happen before the application object exists; with no application object the handler answers
    // false.
    const auto bind = [](const char* name, bool (App::*handler)()) {
        AddMenuHandler(QString::fromUtf8(name), [handler] {
            App* app = TheApp();
            return app ? (app->*handler)() : false;
        });
    };
    // Only these eight items get a handler here; the Edit items, MenuRecent and FileQuit are left
    // unbound by this function.
    bind("AidePreferences", &App::_AidePreferences_Action);
    bind("AideApropos", &App::_AideApropos_Action);
    bind("FilePrtOptions", &App::_FilePrtOptions_Action);
    bind("AideHelp", &App::_AideHelp_Action);
    bind("MenuShowHideTools", &App::_MenuShowHideTools_Action);
    bind("MenuCheckUpdate", &App::_MenuCheckUpdate_Action);
    bind("MenuOpen", &App::_MenuOpen_Action);
    bind("MenuHome", &App::_MenuHome_Action);
}

// Each accessor only looks the item up; it never builds the bar or the item.
MenuItem* AideMenu() { return Lookup("AideMenu"); }
MenuItem* MenuCheckUpdate() { return Lookup("MenuCheckUpdate"); }
MenuItem* AideApropos() { return Lookup("AideApropos"); }
MenuItem* AidePreferences() { return Lookup("AidePreferences"); }
MenuItem* AideHelp() { return Lookup("AideHelp"); }
MenuItem* MenuTools() { return Lookup("MenuTools"); }
MenuItem* MenuShowHideTools() { return Lookup("MenuShowHideTools"); }
MenuItem* EditMenu() { return Lookup("EditMenu"); }
MenuItem* EditSelectAll() { return Lookup("EditSelectAll"); }
MenuItem* EditEffacer() { return Lookup("EditEffacer"); }
MenuItem* EditPaste() { return Lookup("EditPaste"); }
MenuItem* EditCopy() { return Lookup("EditCopy"); }
MenuItem* EditCut() { return Lookup("EditCut"); }
MenuItem* EditUndo() { return Lookup("EditUndo"); }
MenuItem* FichierMenu() { return Lookup("FichierMenu"); }
MenuItem* FilePrtOptions() { return Lookup("FilePrtOptions"); }
MenuItem* MenuRecent() { return Lookup("MenuRecent"); }
MenuItem* MenuOpen() { return Lookup("MenuOpen"); }
