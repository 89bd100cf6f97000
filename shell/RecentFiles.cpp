#include "shell/RecentFiles.h"

#include "platform/Exceptions.h"
#include "platform/Menu.h"
#include "shell/App.h"
#include "shell/Language.h"
#include "shell/MainMenuBar.h"
#include "shell/MainWindowModel.h"

qint32 RecentMenuIndex = 2;
qint32 RecentCount = 0;
qint32 LastRecentIndex = -1;
std::shared_ptr<MenuItem> RecentMenuItem;

namespace {
// The list's own texts, by language (0 English, 1 French, 2 German).
struct RecentTexts {
    const char* recentFiles;
    const char* open;
    const char* remove;
    const char* eraseList;
};
const RecentTexts kRecentTexts[3] = {
    {"Recent files", "Open", "Remove from the list", "Erase the list"},
    {"Fichiers récents", "Ouvrir", "Retirer de la liste", "Effacer la liste"},
    {"Zuletzt benutzte Dateien", "Öffnen", "Aus der Liste entfernen", "Liste löschen"},
};
// The language whose texts the list shows: the last one set by SetRecentTexts.
int gTextLanguage = 0;

const RecentTexts& Texts()
{
    return kRecentTexts[gTextLanguage];
}

QString DisplayName(const FolderItem& file)
{
    const auto parent = file.Parent();
    if (!parent)
        throw NilObjectException();
    return parent->Name() + ":" + file.Name();
}

std::shared_ptr<MenuItem> MakeEntry(const QString& name, const QString& caption, std::function<void()> action)
{
    auto item = std::make_shared<MenuItem>();
    item->SetName(name);
    item->SetAutoEnable(true);
    item->SetText(caption);
    item->SetVisible(true);
    item->Action = std::move(action);
    return item;
}

void WritePreferences()
{
    if (App* app = TheApp())
        app->WritePreferences();
}

void EraseList()
{
    MainWindowModelInstance().LBRecents.DeleteAllRows();
    RecentCount = 0;
    LastRecentIndex = -1;
    BuildRecentMenu();
    WritePreferences();
}
} // namespace

QString RecentFilesCaption()
{
    return QString::fromUtf8(Texts().recentFiles);
}

void CreateRecentMenuItem(qint32 position)
{
    if (RecentCount < 1) {
        if (MenuItem* designed = MenuRecent())
            designed->SetVisible(false);
        return;
    }
    auto item = std::make_shared<MenuItem>();
    item->SetName(QStringLiteral("MenuRecent"));
    item->SetAutoEnable(true);
    item->SetText(RecentFilesCaption());
    item->SetVisible(true);
    RecentMenuItem = item;
    if (MenuItem* file = FichierMenu())
        file->Insert(position, item);
}

void BuildRecentMenu()
{
    // Only the item inserted before goes: the File menu's own items stay.
    if (RecentMenuItem) {
        if (MenuItem* parent = RecentMenuItem->Parent())
            parent->Remove(RecentMenuItem.get());
        RecentMenuItem.reset();
    }
    if (RecentCount <= 0)
        return;
    CreateRecentMenuItem(RecentMenuIndex);
    if (!RecentMenuItem)
        return;
    const Listbox& list = MainWindowModelInstance().LBRecents;
    for (int row = 0; row < list.ListCount(); ++row) {
        const QString name = list.Cell(row, 0);
        const QString path = list.Cell(row, 1);
        auto sub = MakeEntry(QStringLiteral("SubMenu"), name, {});
        sub->Append(MakeEntry(QStringLiteral("SubMenu"), QString::fromUtf8(Texts().open), [path] {
            if (App* app = TheApp())
                app->ReadThisFile(FolderItem(path));
        }));
        sub->Append(MakeEntry(QStringLiteral("SubMenu"), QString::fromUtf8(Texts().remove), [path] {
            RemoveRecent(FolderItem(path));
            WritePreferences();
        }));
        RecentMenuItem->Append(sub);
    }
    RecentMenuItem->Append(MakeEntry(QStringLiteral("SubMenu"), QStringLiteral("-"), {}));
    RecentMenuItem->Append(MakeEntry(QStringLiteral("SubMenu"), QString::fromUtf8(Texts().eraseList), EraseList));
}

void AddRecent(const FolderItem& file)
{
    const QString name = DisplayName(file);
    Listbox& list = MainWindowModelInstance().LBRecents;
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
    Listbox& list = MainWindowModelInstance().LBRecents;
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
    if (LanguageCode < 0 || LanguageCode > 2)
        return;
    gTextLanguage = LanguageCode;
    if (MenuItem* item = MenuRecent())
        item->SetText(RecentFilesCaption());
    // The inserted item and its entries are made again in the new language.
    if (RecentMenuItem)
        BuildRecentMenu();
}
