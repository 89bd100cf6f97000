/*
 * Keeps the single application object in a function-local owner. Installing it also gives it the
 * menu bar and a quit command that consults it first. The default events open nothing, close
 * through DoClose and show the fatal-error message for an uncaught failure.
 */
#include "shell/App.h"

#include "platform/Exceptions.h"
#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "platform/Quit.h"
#include "shell/LanguageTexts.h"
#include "shell/MainMenuBar.h"

#include <QCoreApplication>

namespace {
std::unique_ptr<App>& AppObject()
{
    static std::unique_ptr<App> app;
    return app;
}
} // namespace

App::App() = default;
App::~App() = default;

App* TheApp()
{
    return AppObject().get();
}

void InstallAppObject(std::unique_ptr<App> app)
{
    AppObject() = std::move(app);
    App* current = AppObject().get();
    // Constructor runs only after the object is owned, so TheApp() already answers it during the
    // call.
    current->Constructor();
    current->MenuBar = MainMenuBarInstance();
    // The quit item asks the application to close through its close event.
    SetQuitCommand([] {
        App* running = TheApp();
        // Quits when no object is installed or CancelClose answers false; true keeps the program
        // running.
        if (!running || !running->Event_CancelClose())
            QCoreApplication::quit();
    });
}

void DestroyAppObject()
{
    AppObject().reset();
}

void DestroyAppObjectForTests()
{
    DestroyAppObject();
}

void App::Event_Open()
{
}

bool App::Event_CancelClose()
{
    return DoClose();
}

bool App::Event_UnhandledException(const RuntimeException&)
{
    MsgBox(FatalErrorText);
    return true;
}
