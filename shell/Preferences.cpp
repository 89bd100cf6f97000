#include "shell/App.h"

void App::ReadPreferences()
{
}

bool App::WritePreferences()
{
    return false;
}
