#pragma once
// The recent-files list and its File-menu submenu. The list lives in the main
// window's hidden two-column MW.LBRecents (column 0 the display name, column 1
// the absolute path), sorted by display name, one row per display name. The
// preference file reads and writes it, File > Open adds to it, and the
// submenu and the chooser window (WRecents) open, remove and erase entries.

#include "platform/FolderItem.h"
#include "platform/Menu.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// Position (0-based) in the File menu at which the recent-files item is
// inserted: 2, after the designed item MenuRecent, which stays hidden.
extern qint32 RecentMenuIndex;
// Number of rows of MW.LBRecents.
extern qint32 RecentCount;
// Kept with the list in the preference file; RemoveRecent sets it to -1.
extern qint32 LastRecentIndex;
// The File-menu item that carries the submenu; nullptr while the list is
// empty.
extern std::shared_ptr<MenuItem> RecentMenuItem;

// The list's texts in the current language, set by SetRecentTexts.
extern QString RecentEraseQuestion; // asked before the list is erased
extern QString RecentEraseText;     // the submenu's last item, the chooser's erase button
extern QString RecentListText;      // the chooser's first (header) row
extern QString RecentMenuText;      // the recent-files item of the File menu
extern QString RecentEraseItemText; // start of the chooser's contextual item
extern QString RecentRemoveText;    // second command of each file
extern QString RecentOpenText;      // first command of each file

// ":", between the folder's name and the file's name in a display name.
QString RecentNameSeparator();

// The display name of a file: its folder's name, ":" and its name. A file
// without a folder (the root) raises NilObjectException.
QString RecentDisplayName(const FolderItem& file);

// True when no row has that display name; otherwise false with row set to
// the row that has it (row is -1 whenever the result is true). Display names
// are compared exactly, as the system's file names tell letter case apart;
// the rows are sorted without regard to letter case (names that differ in
// case alone stay in the order they were added).
bool IsNewRecent(const QString& name, qint32& row);

// Adds the file unless its display name is listed already (the listed entry
// then keeps its path), keeping the rows sorted, then rebuilds the submenu in
// every case.
void AddRecent(const FolderItem& file);
// Removes the row with the file's display name and rebuilds the submenu;
// sets LastRecentIndex to -1. A file that is not listed changes nothing.
void RemoveRecent(const FolderItem& file);
// While one lives, AddRecent and RemoveRecent change the list alone; when
// the last one ends the submenu is rebuilt once, if they were called. The
// preference file's reader adds every stored file inside one.
class RecentMenuBatch {
public:
    RecentMenuBatch();
    ~RecentMenuBatch();
    RecentMenuBatch(const RecentMenuBatch&) = delete;
    RecentMenuBatch& operator=(const RecentMenuBatch&) = delete;
};

// Puts the texts of LanguageCode (0 to 2; another code changes nothing) in
// place: the designed MenuRecent's caption, the seven texts, the chooser's
// title, and the captions of the submenu already built.
void SetRecentTexts();

// With an empty list, hides the File menu's designed item MenuRecent;
// otherwise inserts a new item "MenuRecent" captioned RecentMenuText into the
// File menu at index and keeps it as RecentMenuItem.
void CreateRecentMenuItem(qint32 index);
// Replaces the recent-files item by one built from the list: per file a
// SubMenu captioned with its display name holding the open and remove
// commands, then a separator and the command that erases the list. With an
// empty list the File menu has no recent-files item.
void BuildRecentMenu();

// What the list's users do to it, each ending with the submenu rebuilt and,
// where the list changed, the preference file written.
// Hands the file of row (0-based) to App.ReadThisFile, which opens it, or
// drops the entry and says so when the file is gone.
void OpenRecentRow(qint32 row);
// Removes row (0-based) from the list; LastRecentIndex stays.
void RemoveRecentRow(qint32 row);
// Empties the list.
void EraseRecentList();

// An item of the recent-files submenu. It knows which command it is, so that
// its choice is carried out whatever language its caption is in.
class SubMenu : public MenuItem {
public:
    enum class Role {
        File,      // a file's own item, holding its two commands
        Open,      // open the file
        Remove,    // remove the file from the list
        Separator, // the line above the erase command
        Erase,     // erase the whole list, after a question
    };

    SubMenu(Role role, const QString& caption, qint32 tag);

    Role ItemRole() const { return role_; }
    // The item's 1-based position among the recent-files item's children; a
    // file's two commands carry their file item's Tag (row + 1).
    qint32 Tag = 0;

    // Carries out the chosen command; true when the choice was handled (a
    // file's own item and the separator answer false).
    bool Event_Action();

private:
    Role role_;
};

// Sets the chooser window's title, creating the window hidden on first use:
// the program installs it at start-up. Empty: there is no chooser window.
std::function<void(const QString& title)>& WRecentsTitleHook();
