#include "shell/FullScreen.h"

void SetFullScreenBehavior(QWidget*, bool)
{
}
