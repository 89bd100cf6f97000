#include "shell/LanguageTexts.h"

#include "content/GameData.h"
#include "dialogs/RecentFiles.h"
#include "update/Updater.h"

QString WarningText;
QString ReadErrorText;
QString FatalErrorText;
QString OkText;
QString CancelText;
QString DestinationNotExistText;
QString FileNotFoundText;
QString AccessDeniedText;
QString OutOfMemoryText;
QString FileInUseText;
QString InvalidNameText;
QString ReadWriteErrorText;
QString UnknownIOErrorText;
qint32 ControlHeight = 0;

void SetLanguageTexts()
{
    ControlHeight = 20;
    SetUpdateTexts();
    SetRecentTexts();
    BuildGameTables();
}
