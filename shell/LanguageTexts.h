#pragma once
// The language-dependent texts of the shell, one global each, filled by
// SetLanguageTexts for LanguageCode.

#include <QString>
#include <QtGlobal>

extern QString WarningText;
extern QString ReadErrorText;
extern QString FatalErrorText;
extern QString OkText;
extern QString CancelText;
extern QString DestinationNotExistText;
extern QString FileNotFoundText;
extern QString AccessDeniedText;
extern QString OutOfMemoryText;
extern QString FileInUseText;
extern QString InvalidNameText;
extern QString ReadWriteErrorText;
extern QString UnknownIOErrorText;

// Standard height of buttons and one-line controls placed at run time.
extern qint32 ControlHeight;

// Fills every text for LanguageCode, retitles the menus, then sets the update
// and recent-files texts and rebuilds the game tables.
void SetLanguageTexts();
