#pragma once
// Looking for a newer version of the program.

#include <QString>

// The updater started.
extern bool SparkleOK;
// Shown when the updater cannot be loaded.
extern QString SparkleInitFailedText;

// Starts the updater, which lies in the folder "Sparkle.framework" beside the
// executable. Reports, in a message box, when that folder cannot be had or
// the updater cannot be loaded from it, sets SparkleOK to false and hides the
// update command's menu item. No updater framework exists on this system yet,
// so every start takes the second of these paths.
void InitSparkle();
void CheckUpdateFromMenu();
// The update module's texts for LanguageCode (0 to 2; others change nothing).
void SetUpdateTexts();
