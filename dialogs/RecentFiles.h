#pragma once
// The recent-files list (kept in the main window's hidden MW.LBRecents) and
// its File-menu submenu.

#include "platform/FolderItem.h"

#include <QtGlobal>

// Position in the File menu at which the recent-files item is inserted.
extern qint32 RecentMenuIndex;
// Number of recent files.
extern qint32 RecentCount;
extern qint32 LastRecentIndex;

void CreateRecentMenuItem(qint32 position);
void BuildRecentMenu();
void AddRecent(const FolderItem& file);
void RemoveRecent(const FolderItem& file);
void SetRecentTexts();
