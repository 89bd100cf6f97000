#pragma once
// The application object: the program's settings, its three application events,
// the menu handlers and its services. Exactly one exists for the whole run,
// installed by CreateAppObject and reached through TheApp().
//
// This class holds what every part of the program reads and the services that
// need no window: the preference file, page set-up, file errors, network
// address, the quit request. The events and handlers that open windows are
// virtual, and the program's own application class (TapelounetApp, at the top
// of the program) fills them in, as a Qt program fills in the events of Qt's
// application class. Qt's application object (platform Application) carries
// the event loop; it hands failures that no handler caught to
// App::Event_UnhandledException.

#include "platform/FolderItem.h"

#include <QPrinter>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MenuBar;

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- events -----------------------------------------------------------
    // The start-up steps, which open the windows: the program's application
    // class fills it in. Here it does nothing.
    virtual void Event_Open();
    // The quit request: the result of DoClose.
    virtual bool Event_CancelClose();
    virtual bool Event_UnhandledException(const class RuntimeException& error);

    // ---- menu handlers (true: handled) -------------------------------------
    // The About box and the update check are windows above this class: the
    // program's application class fills their handlers in; here they do
    // nothing and answer false.
    virtual bool _AidePreferences_Action();
    virtual bool _AideApropos_Action();
    virtual bool _FilePrtOptions_Action();
    virtual bool _AideHelp_Action();
    virtual bool _MenuShowHideTools_Action();
    virtual bool _MenuCheckUpdate_Action();
    virtual bool _MenuOpen_Action();
    virtual bool _MenuHome_Action();

    // ---- preference file ---------------------------------------------------
    void ReadPreferences();
    bool WritePreferences();

    // ---- page set-up -------------------------------------------------------
    void PrinterSetUp();
    void DefaultPrinter();

    // ---- menu commands -----------------------------------------------------
    void UpdateMenus();
    void ReadThisFile(const FolderItem& file);
    bool DoClose();
    // The preferences dialog: filled in by the program's application class;
    // here it does nothing.
    virtual void DoPrefs();
    void DoHelp();

    // ---- network address ---------------------------------------------------
    void GetNetworkInterface();

    // ---- file errors -------------------------------------------------------
    bool AfficheFileError(const FolderItem& file);
    bool AfficheFileError(const FolderItem& file, qint32 expectedError);
    void TrouveFileErreur(const FolderItem& file, qint32 errorCode);

    void Constructor() {}

    // ---- properties, in declaration order ----------------------------------
    QString PreferencesFileName;
    qint32 PrefVersion = 1;
    double Longueur = 0;
    double Scale = 0;
    double DefaultLength = 0;
    qint32 Unit = 0;
    QString IPAdress;
    QString MACAdress;
    QString SubnetMask;
    bool PrinterExist = false;
    std::shared_ptr<QPrinter> PtrSp; // page set-up object
    qint32 PageTop = 0, PageLeft = 0, PageHeight = 0, PageWidth = 0;
    qint32 PrintableHeightInPixels = 0, PrintableWidthInPixels = 0;
    qint32 Orientation = 0;
    QString PrefFile;
    double HPixelsPerMM = 0, VPixelsPerMM = 0;
    qint32 HorizontalResolution = 0, VerticalResolution = 0;
    std::optional<FolderItem> PrefsFolder;
    bool Quitter = false;
    bool PreferencesFileInUse = false;
    bool QuitDone = false;
    qint32 WindowBarHeight = 0;

    // The application's menu bar (Application.MenuBar): the single
    // MainMenuBar, set by CreateAppObject.
    ::MenuBar* MenuBar = nullptr;
};

// The single application object; nullptr before one is installed.
App* TheApp();

// Makes app the single application object, with the single MainMenuBar as
// its menu bar, and routes the platform's quit command through its
// CancelClose event. CreateAppObject installs the program's own; tests may
// install a plain App.
void InstallAppObject(std::unique_ptr<App> app);

// Ends the single application object's life, before Qt's application object
// goes (the page set-up object needs it).
void DestroyAppObject();

// For tests: answers File > Open's file dialog (nothing: cancelled); an empty
// function puts the real dialog back.
void SetOpenFileChooserForTests(std::function<std::optional<FolderItem>(const QString& filter)> chooser);

// For tests: ends the single application object's life (TheApp() gives
// nullptr afterwards), so that each test can start from a new one.
void DestroyAppObjectForTests();
