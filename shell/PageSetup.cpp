#include "shell/App.h"

void App::PrinterSetUp()
{
}

void App::DefaultPrinter()
{
}
