#pragma once
// The recent-files list (kept in the main window's hidden MW.LBRecents) and
// its File-menu submenu: part of the menu bar's model, which the preference
// file reads and fills.

#include "platform/FolderItem.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class MenuItem;

// Position in the File menu at which the recent-files item is inserted.
extern qint32 RecentMenuIndex;
// Number of recent files.
extern qint32 RecentCount;
extern qint32 LastRecentIndex;
// The recent-files item inserted into the File menu; nullptr while none is.
extern std::shared_ptr<MenuItem> RecentMenuItem;

// With no recent file, hides the File menu's designed recent-files item;
// otherwise inserts a new one at position and keeps it as RecentMenuItem.
void CreateRecentMenuItem(qint32 position);
// Rebuilds the File menu's recent-files item from the list: removes the item
// it inserted before (and only that item), then inserts a new one when the
// list is not empty, with one submenu per file (open it, remove it from the
// list), a separator and an entry that erases the list.
void BuildRecentMenu();
void AddRecent(const FolderItem& file);
void RemoveRecent(const FolderItem& file);
// Retitles the recent-files item for LanguageCode (0 to 2; others change
// nothing).
void SetRecentTexts();
// The recent-files item's caption in the current language.
QString RecentFilesCaption();
