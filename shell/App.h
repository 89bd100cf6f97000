#pragma once
// The application object: the program's settings, its three application events,
// the menu handlers and its services. Exactly one exists for the whole run,
// created by CreateAppObject and reached through TheApp().
//
// Qt's application object (platform Application) carries the event loop; it
// hands failures that no handler caught to App::Event_UnhandledException.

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
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- events -----------------------------------------------------------
    void Event_Open();
    bool Event_CancelClose();
    bool Event_UnhandledException(const class RuntimeException& error);

    // ---- menu handlers (true: handled) -------------------------------------
    bool _AidePreferences_Action();
    bool _AideApropos_Action();
    bool _FilePrtOptions_Action();
    bool _AideHelp_Action();
    bool _MenuShowHideTools_Action();
    bool _MenuCheckUpdate_Action();
    bool _MenuOpen_Action();
    bool _MenuHome_Action();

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
    void DoPrefs();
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

// The single application object; nullptr before CreateAppObject has run.
App* TheApp();

// Start-up steps run before the event loop.
void StartUp();
void InitFileTypes();
void CreateAppObject();
void OpenDefaultWindow();

// Ends the single application object's life, before Qt's application object
// goes (the page set-up object needs it).
void DestroyAppObject();

// The main window's title: "Tapelounet  Version 2.0.3 (Build 0)" for the
// version numbers 2, 0, 3 and 0.
QString TitleText(int major, int minor, int bug, int nonRelease);

// For tests: what the start-up asks the system, replaced. Nothing puts back
// the system's own answer.
void SetSystemNameForTests(std::optional<QString> name);
void SetAvailableScreenAreaForTests(std::optional<QRect> area);
// For tests: answers File > Open's file dialog (nothing: cancelled); an empty
// function puts the real dialog back.
void SetOpenFileChooserForTests(std::function<std::optional<FolderItem>(const QString& filter)> chooser);

// For tests: ends the single application object's life (TheApp() gives
// nullptr afterwards), so that each test can start from a new one.
void DestroyAppObjectForTests();
