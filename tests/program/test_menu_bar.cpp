/*
 * Checks the main menu bar against its design: the four menus and their items with name, kind,
 * caption, shortcut and separator state. It also checks the accessors that find items by name, the
 * Qt bar shown by the main window, and which items have handlers. The last tests choose items and
 * observe what each handler does. They do this through stubs for the file chooser, the page set-up
 * dialog and the network interfaces, and through the fixture's recorded message boxes and opened
 * pages.
 */
#include "ProgramTestFixture.h"

#include "shell/NetworkAddress.h"
#include "update/UpdateTexts.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPrinter>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>

namespace {
// One designed item: the name of its menu, its position in that menu, its name, its kind, its
// design caption and its shortcut.
struct Designed {
    const char* menu; // nullptr: the bar
    int position;
    const char* name;
    MenuItem::Kind kind;
    const char* caption;
    const char* shortcut; // nullptr: a separator, shortcut never set
};

using K = MenuItem::Kind;
// Listed menu by menu in bar order; the three separators are the entries with a null shortcut and
// the caption "-".
const Designed kDesign[] = {
    {nullptr, 0, "FichierMenu", K::Plain, "&Fichier", ""},
    {"FichierMenu", 0, "MenuOpen", K::Plain, "Open", "Cmd+O"},
    {"FichierMenu", 1, "MenuRecent", K::Plain, "Sans_titre", ""},
    {"FichierMenu", 2, "FilePrtOptions", K::Plain, "Mise en page...", ""},
    {"FichierMenu", 3, "FileQuit", K::Quit, "Quitter", "Cmd+Q"},
    {nullptr, 1, "EditMenu", K::Plain, "Édition", ""},
    {"EditMenu", 0, "EditUndo", K::Plain, "Annuler", "Cmd+Z"},
    {"EditMenu", 1, "UntitledMenu1", K::Plain, "-", nullptr},
    {"EditMenu", 2, "EditCut", K::Plain, "Couper", "Cmd+X"},
    {"EditMenu", 3, "EditCopy", K::Plain, "&Copier", "Cmd+C"},
    {"EditMenu", 4, "EditPaste", K::Plain, "Coller", "Cmd+V"},
    {"EditMenu", 5, "EditEffacer", K::Plain, "Effacer", ""},
    {"EditMenu", 6, "UntitledMenu0", K::Plain, "-", nullptr},
    {"EditMenu", 7, "EditSelectAll", K::Plain, "Tout Sélectionner", "Cmd+A"},
    {nullptr, 2, "MenuTools", K::Plain, "Tools", ""},
    {"MenuTools", 0, "MenuShowHideTools", K::Plain, "Show tools", ""},
    {nullptr, 3, "AideMenu", K::Plain, "Aide", ""},
    {"AideMenu", 0, "AideHelp", K::Plain, "Aide de Ombrelisse...", "F1"},
    {"AideMenu", 1, "MenuHome", K::Plain, "Brindaloue House", ""},
    {"AideMenu", 2, "AidePreferences", K::Preferences, "Préférences...", "Cmd+,"},
    {"AideMenu", 3, "UntitledSeparator0", K::Plain, "-", nullptr},
    {"AideMenu", 4, "AideApropos", K::AppleMenu, "À propos...", "Cmd+:"},
    {"AideMenu", 5, "MenuCheckUpdate", K::AppleMenu, "Check Update", "Cmd+;"},
};
} // namespace

TEST_F(ProgramTest, MenuBarHoldsEveryDesignedItemInPlace)
{
    MainMenuBar* bar = MainMenuBarInstance();
    ASSERT_EQ(bar->Count(), 4);
    // Item counts per menu in bar order, matching kDesign: File 4, Edit 8, Tools 1, Help 6.
    const int sizes[] = {4, 8, 1, 6};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->Item(i)->Count(), sizes[i]) << i;

    for (const auto& d : kDesign) {
        SCOPED_TRACE(d.name);
        // Top-level menus are looked up in the bar itself, and other items in the menu named by
        // d.menu.
        MenuItem* parent = d.menu ? bar->FindItem(QString::fromUtf8(d.menu)) : bar;
        ASSERT_NE(parent, nullptr);
        MenuItem* item = parent->Item(d.position);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), QString::fromUtf8(d.name));
        EXPECT_EQ(item->ItemKind(), d.kind);
        EXPECT_EQ(item->Text(), QString::fromUtf8(d.caption));
        // A null shortcut is compared as an empty string. Only separators have a null shortcut, so
        // IsSeparator is checked against the null itself.
        EXPECT_EQ(item->KeyboardShortcut(), QString::fromUtf8(d.shortcut ? d.shortcut : ""));
        EXPECT_EQ(item->IsSeparator(), d.shortcut == nullptr);
        EXPECT_TRUE(item->Visible());
        EXPECT_TRUE(item->AutoEnable());
        // Found by name anywhere in the bar, as the same item.
        EXPECT_EQ(bar->FindItem(QString::fromUtf8(d.name)), item);
    }
}

TEST_F(ProgramTest, MenuBarIsBuiltOnceAndIsTheApplicationsBar)
{
    MainMenuBar* first = MainMenuBarInstance();
    // A second call gives the same object, and the application's MenuBar points at it, so there is
    // one bar.
    EXPECT_EQ(MainMenuBarInstance(), first);
    EXPECT_EQ(first->Count(), 4);
    EXPECT_EQ(TheApp()->MenuBar, first);
}

TEST_F(ProgramTest, AccessorsFindTheirItemsAndGiveNothingForMissingOnes)
{
    // Each accessor is paired with the name its item must carry.
    const std::pair<MenuItem* (*)(), const char*> accessors[] = {
        {AideMenu, "AideMenu"}, {MenuCheckUpdate, "MenuCheckUpdate"}, {AideApropos, "AideApropos"},
        {AidePreferences, "AidePreferences"}, {AideHelp, "AideHelp"}, {MenuTools, "MenuTools"},
        {MenuShowHideTools, "MenuShowHideTools"}, {EditMenu, "EditMenu"}, {EditSelectAll, "EditSelectAll"},
        {EditEffacer, "EditEffacer"}, {EditPaste, "EditPaste"}, {EditCopy, "EditCopy"}, {EditCut, "EditCut"},
        {EditUndo, "EditUndo"}, {FichierMenu, "FichierMenu"}, {FilePrtOptions, "FilePrtOptions"},
        {MenuRecent, "MenuRecent"}, {MenuOpen, "MenuOpen"},
    };
    for (const auto& [accessor, name] : accessors) {
        MenuItem* item = accessor();
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->Name(), QString::fromUtf8(name));
    }
    EXPECT_EQ(MainMenuBarInstance()->FindItem(QStringLiteral("NoSuchItem")), nullptr);

    // Without the item in the bar, or without an application object: nothing.
    FichierMenu()->Remove(FilePrtOptions());
    EXPECT_EQ(FilePrtOptions(), nullptr);
    // Accessors go through the application object, so once it is destroyed even an item still in
    // the bar is given as null.
    DestroyAppObjectForTests();
    EXPECT_EQ(MenuOpen(), nullptr);
}

TEST_F(ProgramTest, MainWindowShowsTheSameBar)
{
    QMenuBar* shown = MWInstance()->menuBar();
    const QList<QAction*> menus = shown->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&Fichier"));
    ASSERT_NE(menus[0]->menu(), nullptr);
    const QList<QAction*> fileItems = menus[0]->menu()->actions();
    ASSERT_EQ(fileItems.size(), 4);
    // The designed "Cmd+" shortcuts appear as Qt::CTRL, which Qt shows as Command on macOS.
    EXPECT_EQ(fileItems[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(fileItems[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The quit item stays in the File menu.
    EXPECT_EQ(fileItems[3]->menuRole(), QAction::NoRole);
    // Row 1 of the Edit menu is the designed separator UntitledMenu1.
    EXPECT_TRUE(menus[1]->menu()->actions()[1]->isSeparator());
    EXPECT_EQ(menus[3]->menu()->actions()[0]->shortcut(), QKeySequence(Qt::Key_F1));

    // Hidden through the application's bar: hidden in the window's bar too.
    MenuTools()->SetVisible(false);
    // menus still holds the QAction of the Tools menu, so hiding the menu through MenuItem shows
    // up on that same action.
    EXPECT_FALSE(menus[2]->isVisible());
}

TEST_F(ProgramTest, EightHandlersAreBoundByName)
{
    for (const char* name : {"AidePreferences", "AideApropos", "FilePrtOptions", "AideHelp", "MenuShowHideTools",
                             "MenuCheckUpdate", "MenuOpen", "MenuHome"})
        EXPECT_TRUE(HasMenuHandler(QString::fromUtf8(name))) << name;
    // Items without a bound handler, including FileQuit and the menus themselves.
    for (const char* name : {"FileQuit", "EditCopy", "EditEffacer", "MenuRecent", "FichierMenu"})
        EXPECT_FALSE(HasMenuHandler(QString::fromUtf8(name))) << name;
}

TEST_F(ProgramTest, ChoosingBrindaloueHouseRunsItsHandlerThroughTheMenu)
{
    SetLanguage(1);
    MenuItem* home = MainMenuBarInstance()->FindItem(QStringLiteral("MenuHome"));
    ASSERT_NE(home, nullptr);
    // The QAction is triggered as a user would trigger it. The handler runs once events are
    // processed and, with language 1, opens the French products page.
    home->QtAction()->trigger();
    QCoreApplication::processEvents(); // the choice runs from the event loop
    EXPECT_EQ(urls, QStringList{ProductsPageAddress});
}

TEST_F(ProgramTest, QuitAndHomeKeepTheirCaptionsInEveryLanguage)
{
    MenuItem* quit = MainMenuBarInstance()->FindItem(QStringLiteral("FileQuit"));
    MenuItem* home = MainMenuBarInstance()->FindItem(QStringLiteral("MenuHome"));
    for (qint32 code : {0, 1, 2}) {
        SetLanguage(code);
        // SetLanguage does not translate these two captions.
        EXPECT_EQ(quit->Text(), QStringLiteral("Quitter")) << code;
        EXPECT_EQ(home->Text(), QStringLiteral("Brindaloue House")) << code;
    }
}

TEST_F(ProgramTest, EachItemRunsItsOwnHandler)
{
    SetLanguage(0);
    int chooserShown = 0;
    // Each stub counts its call and returns a cancelled value, so no platform dialog is shown.
    SetOpenFileChooserForTests([&chooserShown](const QString&) {
        ++chooserShown;
        return std::optional<FolderItem>();
    });
    int pageSetUpShown = 0;
    pagesetup::SetPageSetupDialogForTests([&pageSetUpShown](QPrinter&) {
        ++pageSetUpShown;
        return false;
    });
    // No network: the update command says so.
    networkaddress::SetInterfaceListerForTests([] { return QList<networkaddress::InterfaceRecord>(); });

    // What choosing each item does, as a user sees it, and what its handler
    // answers. Each handler's effect is its own: another item's handler bound
    // in its place shows.
    struct Case {
        const char* item;
        QStringList effects;
        bool handled;
    };
    // The expected effects and results: AidePreferences, FilePrtOptions and MenuShowHideTools
    // answer false, and the others answer true.
    const Case cases[] = {
        {"AidePreferences", {"window PrefsDlg"}, false},
        {"AideApropos", {"window AboutDlg"}, true},
        {"FilePrtOptions", {"page set-up"}, false},
        {"AideHelp", {"message Help is not available for this program."}, true},
        {"MenuShowHideTools", {}, false},
        {"MenuCheckUpdate", {"message " + NotConnectedText}, true},
        {"MenuOpen", {"open-file dialog"}, true},
        {"MenuHome", {"page " + kSiteAddress + "/Contents/ProductsEnglish.html"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        boxes.calls.clear();
        urls.clear();
        chooserShown = 0;
        pageSetUpShown = 0;
        QStringList effects;
        // A window shown modally by the choice is noted and closed.
        QTimer::singleShot(0, [&effects] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                effects << "window " + window->objectName();
                window->hide();
            }
        });
        MenuItem* item = MainMenuBarInstance()->FindItem(QString::fromUtf8(c.item));
        ASSERT_NE(item, nullptr);
        const bool handled = item->Choose();
        QCoreApplication::processEvents(); // the closer above, when nothing was shown
        // Effects are collected in one fixed order; each expected list holds at most one effect.
        if (pageSetUpShown)
            effects << "page set-up";
        for (const auto& box : boxes.calls)
            effects << "message " + box.text;
        for (const QString& url : urls)
            effects << "page " + url;
        if (chooserShown)
            effects << "open-file dialog";
        EXPECT_EQ(effects, c.effects);
        EXPECT_EQ(handled, c.handled);
    }
    // The stubs are reset so that later tests get the real page set-up dialog and interface
    // lister.
    pagesetup::SetPageSetupDialogForTests({});
    networkaddress::SetInterfaceListerForTests({});
}
