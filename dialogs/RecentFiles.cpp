/*
 * Keeps the recent-files rows in the main window's LBRecents: each row holds a display name of the
 * form "folder:file" and the full path, and the list stays sorted. RecentCount follows the number
 * of rows after each change.
 */
#include "dialogs/RecentFiles.h"

#include "game/MW.h"
#include "platform/Exceptions.h"

qint32 RecentMenuIndex = 2;
qint32 RecentCount = 0;
qint32 LastRecentIndex = -1;

namespace {
// Example: a.txt in the folder Docs gives "Docs:a.txt". A file with no parent throws
// NilObjectException.
QString DisplayName(const FolderItem& file)
{
    const auto parent = file.Parent();
    if (!parent)
        throw NilObjectException();
    return parent->Name() + ":" + file.Name();
}
} // namespace

void CreateRecentMenuItem(qint32)
{
}

void BuildRecentMenu()
{
}

void AddRecent(const FolderItem& file)
{
    const QString name = DisplayName(file);
    Listbox& list = MWInstance()->LBRecents;
    // Duplicates are found by display name alone, not by path.
    bool known = false;
    for (int row = 0; row < list.ListCount(); ++row)
        known = known || list.Cell(row, 0) == name;
    if (!known) {
        list.AddRow(QStringList{name, file.AbsolutePath()});
        RecentCount = list.ListCount();
        list.Sort();
    }
    BuildRecentMenu();
}

void RemoveRecent(const FolderItem& file)
{
    const QString name = DisplayName(file);
    Listbox& list = MWInstance()->LBRecents;
    // Only the first matching row is removed, and LastRecentIndex is reset to -1.
    for (int row = 0; row < list.ListCount(); ++row) {
        if (list.Cell(row, 0) == name) {
            list.RemoveRow(row);
            RecentCount = list.ListCount();
            list.Sort();
            LastRecentIndex = -1;
            BuildRecentMenu();
            return;
        }
    }
}

void SetRecentTexts()
{
}
