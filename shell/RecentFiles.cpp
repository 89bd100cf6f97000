#include "shell/RecentFiles.h"

#include "platform/Exceptions.h"
#include "platform/MsgBox.h"
#include "shell/App.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainMenuBar.h"
#include "shell/MainWindowModel.h"

#include <QDir>

qint32 RecentMenuIndex = 2;
qint32 RecentCount = 0;
qint32 LastRecentIndex = -1;
std::shared_ptr<MenuItem> RecentMenuItem;

QString RecentEraseQuestion;
QString RecentEraseText;
QString RecentListText;
QString RecentMenuText;
QString RecentEraseItemText;
QString RecentRemoveText;
QString RecentOpenText;

namespace {
// One language's texts (German keeps its English words where it has them).
struct RecentTexts {
    const char* designedItem; // caption of the hidden designed MenuRecent
    const char* eraseItem;
    const char* menu;
    const char* list;
    const char* erase;
    const char* open;
    const char* remove;
    const char* windowTitle;
    const char* eraseQuestion;
};
const RecentTexts kRecentTexts[3] = {
    {"Recent files list", "Erase this item", "Open a recent file", "Recent files list",
     "Erase the recent files list", "Open", "Remove from list", "Recent files",
     "You really want to delete the list of recent files ?"},
    {"Liste des fichiers récents", "Effacer cet élément", "Ouvrir un fichier récent", "Liste des fichiers récents",
     "Efface la liste des fichiers récents", "Ouvrir", "Retirer de la liste", "Fichiers récents",
     "Vous voulez vraiment effacer la liste des fichiers récents ?"},
    {"Neueste Dateien Liste", "Erase this item", "Letzte Datei öffnen", "Neueste Dateien Liste",
     "Erase den letzten Dateilisten", "Öffnen", "Aus Liste entfernen", "Zuletzt geöffneten Dateien",
     "Sie wollen wirklich die Liste der zuletzt geöffneten Dateien löschen?"},
};

Listbox& Recents()
{
    return MainWindowModelInstance().LBRecents;
}

// Open batches, and whether the submenu is due for a rebuild at their end.
int gBatches = 0;
bool gMenuDue = false;

// Rebuilds the submenu now, or at the end of the open batch.
void RebuildRecentMenu()
{
    if (gBatches > 0)
        gMenuDue = true;
    else
        BuildRecentMenu();
}

// The list's order: display names without regard to letter case.
bool Before(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// The rows, among the first RecentCount, that sort as name does (names
// alike but for letter case): from first up to, not including, end.
struct Alike {
    qint32 first;
    qint32 end;
};
Alike RowsAlike(const Listbox& list, const QString& name)
{
    qint32 low = 0;
    qint32 high = RecentCount;
    while (low < high) {
        const qint32 middle = low + (high - low) / 2;
        if (Before(list.Cell(middle, 0), name))
            low = middle + 1;
        else
            high = middle;
    }
    qint32 end = low;
    while (end < RecentCount && !Before(name, list.Cell(end, 0)))
        ++end;
    return {low, end};
}

void WritePreferences()
{
    if (App* app = TheApp())
        app->WritePreferences();
}

// The caption of a submenu command in the current language.
QString CaptionFor(SubMenu::Role role)
{
    switch (role) {
    case SubMenu::Role::Open: return RecentOpenText;
    case SubMenu::Role::Remove: return RecentRemoveText;
    case SubMenu::Role::Erase: return RecentEraseText;
    case SubMenu::Role::File:
    case SubMenu::Role::Separator: break;
    }
    return QString();
}

// Gives the submenu's commands the captions of the current language.
void RetitleCommands(MenuItem& item)
{
    for (int i = 0; i < item.Count(); ++i) {
        auto* sub = dynamic_cast<SubMenu*>(item.Item(i));
        if (!sub)
            continue;
        if (sub->ItemRole() == SubMenu::Role::File)
            RetitleCommands(*sub);
        else if (const QString caption = CaptionFor(sub->ItemRole()); !caption.isEmpty())
            sub->SetText(caption);
    }
}
} // namespace

QString RecentNameSeparator()
{
    return QStringLiteral(":");
}

QString RecentDisplayName(const FolderItem& file)
{
    const auto parent = file.Parent();
    if (!parent)
        throw NilObjectException(QStringLiteral("A file without a folder"));
    return parent->Name() + RecentNameSeparator() + file.Name();
}

bool IsNewRecent(const QString& name, qint32& row)
{
    row = -1;
    const Listbox& list = Recents();
    // The rows are sorted: only those that sort as name does can be it.
    const Alike alike = RowsAlike(list, name);
    for (qint32 i = alike.first; i < alike.end; ++i) {
        if (list.Cell(i, 0) == name) {
            row = i;
            return false;
        }
    }
    return true;
}

void AddRecent(const FolderItem& file)
{
    const QString name = RecentDisplayName(file);
    qint32 row = -1;
    if (IsNewRecent(name, row)) {
        // Straight to its place in the sorted rows, after the names that sort
        // alike: the order that sorting the list again would give.
        Listbox& list = Recents();
        list.InsertRow(RowsAlike(list, name).end, QStringList{name, file.AbsolutePath()});
        RecentCount = list.ListCount();
    }
    RebuildRecentMenu();
}

void RemoveRecent(const FolderItem& file)
{
    const QString name = RecentDisplayName(file);
    qint32 row = -1;
    if (IsNewRecent(name, row))
        return;
    Listbox& list = Recents();
    list.RemoveRow(row);
    RecentCount = list.ListCount();
    LastRecentIndex = -1;
    RebuildRecentMenu();
}

RecentMenuBatch::RecentMenuBatch()
{
    ++gBatches;
}

RecentMenuBatch::~RecentMenuBatch()
{
    if (--gBatches > 0 || !gMenuDue)
        return;
    gMenuDue = false;
    // Also when the batch ends on a failure: the submenu shows whatever the
    // list holds. A failure of the rebuild itself leaves the submenu as it
    // was until the next change; it must not end the program on its way out.
    try {
        BuildRecentMenu();
    } catch (const std::exception&) {
    }
}

void SetRecentTexts()
{
    if (LanguageCode < 0 || LanguageCode > 2)
        return;
    const RecentTexts& t = kRecentTexts[LanguageCode];
    // The first item of that name is the designed one, hidden from the
    // start; the inserted item follows it.
    if (MenuItem* designed = MenuRecent())
        designed->SetText(QString::fromUtf8(t.designedItem));
    RecentEraseItemText = QString::fromUtf8(t.eraseItem);
    RecentMenuText = QString::fromUtf8(t.menu);
    RecentListText = QString::fromUtf8(t.list);
    RecentEraseText = QString::fromUtf8(t.erase);
    RecentOpenText = QString::fromUtf8(t.open);
    RecentRemoveText = QString::fromUtf8(t.remove);
    if (WRecentsTitleHook())
        WRecentsTitleHook()(QString::fromUtf8(t.windowTitle));
    RecentEraseQuestion = QString::fromUtf8(t.eraseQuestion);

    // The submenu built before speaks the new language too.
    if (RecentMenuItem) {
        RecentMenuItem->SetText(RecentMenuText);
        RetitleCommands(*RecentMenuItem);
    }
}

void CreateRecentMenuItem(qint32 index)
{
    if (RecentCount < 1) {
        if (MenuItem* designed = MenuRecent())
            designed->SetVisible(false);
        return;
    }
    auto item = std::make_shared<MenuItem>();
    item->SetVisible(true);
    item->SetText(RecentMenuText);
    item->SetName(QStringLiteral("MenuRecent"));
    RecentMenuItem = item;
    if (MenuItem* file = FichierMenu())
        file->Insert(index, item);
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
    const Listbox& list = Recents();
    for (qint32 i = 1; i <= RecentCount; ++i) {
        auto file = std::make_shared<SubMenu>(SubMenu::Role::File, list.Cell(i - 1, 0), i);
        file->Append(std::make_shared<SubMenu>(SubMenu::Role::Open, RecentOpenText, i));
        file->Append(std::make_shared<SubMenu>(SubMenu::Role::Remove, RecentRemoveText, i));
        RecentMenuItem->Append(file);
    }
    RecentMenuItem->Append(std::make_shared<SubMenu>(SubMenu::Role::Separator, QStringLiteral("-"), RecentCount + 1));
    RecentMenuItem->Append(std::make_shared<SubMenu>(SubMenu::Role::Erase, RecentEraseText, RecentCount + 2));
}

void OpenRecentRow(qint32 row)
{
    const QString path = Recents().Cell(row, 1);
    auto file = GetFolderItem(path);
    // A file whose folder is gone cannot be had either: it is reported and
    // dropped like a file that is gone, instead of staying as an entry that
    // does nothing.
    if (!file && QDir::isAbsolutePath(path))
        file = FolderItem(path);
    if (!file)
        return;
    if (App* app = TheApp())
        app->ReadThisFile(*file);
}

void RemoveRecentRow(qint32 row)
{
    Listbox& list = Recents();
    list.RemoveRow(row);
    RecentCount = list.ListCount();
    BuildRecentMenu();
    WritePreferences();
}

void EraseRecentList()
{
    RecentCount = 0;
    Recents().DeleteAllRows();
    BuildRecentMenu();
    WritePreferences();
}

SubMenu::SubMenu(Role role, const QString& caption, qint32 tag)
    : Tag(tag)
    , role_(role)
{
    SetVisible(true);
    SetText(caption);
    // Only the commands answer a choice; a file's own item opens its
    // commands, and the separator is a line.
    if (role == Role::Open || role == Role::Remove || role == Role::Erase)
        Action = [this] { Event_Action(); };
}

bool SubMenu::Event_Action()
{
    // A command rebuilds the submenu, which drops this item with the rest:
    // the submenu it belongs to stays alive until the command is done.
    const std::shared_ptr<MenuItem> keep = RecentMenuItem;
    const qint32 n = Tag;
    switch (role_) {
    case Role::Erase:
        if (MsgBox(RecentEraseQuestion, MsgBoxYesNo + MsgBoxCautionIcon, RecentEraseText) == MsgBoxYes)
            EraseRecentList();
        return true;
    case Role::Open:
        OpenRecentRow(n - 1);
        return true;
    case Role::Remove:
        RemoveRecentRow(n - 1);
        return true;
    case Role::File:
    case Role::Separator: break;
    }
    return false;
}

std::function<void(const QString& title)>& WRecentsTitleHook()
{
    static std::function<void(const QString& title)> hook;
    return hook;
}
