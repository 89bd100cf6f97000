/*
 * Resolves the main window through the installed hook on every call; an empty hook or a null
 * answer raises NilObjectException.
 */
#include "shell/MainWindowModel.h"

#include "platform/Exceptions.h"

std::function<MainWindowModel*()>& MainWindowModelHook()
{
    static std::function<MainWindowModel*()> hook;
    return hook;
}

MainWindowModel& MainWindowModelInstance()
{
    MainWindowModel* window = MainWindowModelHook() ? MainWindowModelHook()() : nullptr;
    if (!window)
        throw NilObjectException(QStringLiteral("No main window"));
    return *window;
}
