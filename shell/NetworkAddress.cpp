#include "shell/App.h"

void App::GetNetworkInterface()
{
}
