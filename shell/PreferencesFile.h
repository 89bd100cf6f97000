#pragma once
// Where the preference file lives, and the ranges its values are held to.

#include <QString>
#include <QtGlobal>

class App;
class FolderItem;
class TextInputStream;
class TextOutputStream;

// Look for updates at start: the update setting, stored in the preference
// file and edited in the preferences dialog; the updater reads it.
extern bool CheckAtStart;
// The update setting's two lines of the preference file, read and written
// through the file's open stream: the key line "CheckAtStart", then "true"
// or "false". Reading takes "true" alone as true.
void ReadUpdatePrefs(TextInputStream& stream);
void WriteUpdatePrefs(TextOutputStream& stream);

// The preference file's name and folder: sets app.PreferencesFileName,
// app.PrefsFolder (the folder "Brindaloue" of the user's preferences folder)
// and app.PrefFile. A missing folder is created, together with the user's
// preferences folder itself when that is missing too (a fresh account may
// have no XDG config folder yet). When the folder cannot be created, the
// failure stays on app.PrefsFolder's LastErrorCode and App::ReadPreferences
// tells the user once, after the interface texts exist; every later save
// then fails without a message.
void LocatePreferenceFile(App& app);

// Creates the folder and any missing folder above it, one level at a time.
// True when the folder exists afterwards; otherwise the folder item's
// LastErrorCode holds the code of the level that failed.
bool CreateFolderWithParents(FolderItem& folder);

// A preference file that could not be read is written anew from the values
// read before the damage and the defaults; the damaged file itself is kept
// beside it under this name (the last one only), so that nothing it held is
// lost. A file read without a failure is never kept.
extern const QString kDamagedFileName;

// A preference file bigger than this is not one the program wrote: reading
// it is a read failure, so that a damaged or foreign huge file cannot make
// the start-up read for minutes or run out of memory.
constexpr qint64 kMaxPreferenceFileSize = 1 << 20;

// The value as it is held once read: inside [low, high], the nearest bound
// when outside.
constexpr qint32 HeldWithin(qint32 value, qint32 low, qint32 high)
{
    return value < low ? low : (value > high ? high : value);
}
