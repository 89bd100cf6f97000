#pragma once
// Looking for a newer version of the program.

class TextInputStream;
class TextOutputStream;

// Look for updates at start.
extern bool CheckAtStart;

void InitSparkle();
void CheckUpdateFromMenu();
void SetUpdateTexts();
// The two lines of the update setting in the preference file.
void ReadUpdatePrefs(TextInputStream& stream);
void WriteUpdatePrefs(TextOutputStream& stream);
