#include "platform/Menu.h"

#include "platform/Application.h"
#include "platform/WaitGate.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

#include <unordered_set>

namespace {
// Every item alive, and whether the application object will free their Qt
// objects when it goes.
std::unordered_set<MenuItem*>& LiveItems()
{
    static std::unordered_set<MenuItem*> items;
    return items;
}
bool releaseAtEndPending = false;

QMap<QString, std::function<bool()>>& Handlers()
{
    static QMap<QString, std::function<bool()>> handlers;
    return handlers;
}

std::function<void()>& QuitCommand()
{
    static std::function<void()> command;
    return command;
}

// The quit item's shortcut works in every window of the program, also while
// a modal window (whose loop keeps the menu bar's shortcuts away) or an open
// menu (which takes every key to itself) is there: the "File" menu shows
// "Quit Ctrl+Q", and the keys do what it says. The open menus close first,
// as Escape would close them.
class QuitShortcut : public QObject {
public:
    static void Watch(MenuItem* item, const QKeySequence& keys, const std::shared_ptr<bool>& alive)
    {
        static QuitShortcut* watch = nullptr;
        if (!watch) {
            if (!QCoreApplication::instance())
                return;
            watch = new QuitShortcut;
            watch->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        watch->item_ = item;
        watch->keys_ = keys;
        watch->alive_ = alive;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || keys_.isEmpty() || alive_.expired()
            || (!QApplication::activeModalWidget() && !QApplication::activePopupWidget()))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (QKeySequence(key->keyCombination()) != keys_)
            return false;
        event->accept();
        while (QWidget* popup = QApplication::activePopupWidget()) {
            if (!popup->close())
                break;
        }
        item_->Choose();
        return true;
    }

private:
    MenuItem* item_ = nullptr;
    QKeySequence keys_;
    std::weak_ptr<bool> alive_;
};

void RunEditCommand(MenuItem::EditCommand command)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    const char* slot = nullptr;
    switch (command) {
    case MenuItem::EditCommand::Undo: slot = "undo"; break;
    case MenuItem::EditCommand::Cut: slot = "cut"; break;
    case MenuItem::EditCommand::Copy: slot = "copy"; break;
    case MenuItem::EditCommand::Paste: slot = "paste"; break;
    case MenuItem::EditCommand::SelectAll: slot = "selectAll"; break;
    case MenuItem::EditCommand::None: return;
    }
    // Text fields (line edits, text edits) have these slots; other widgets
    // have not, and the command does nothing there.
    if (focus->metaObject()->indexOfSlot(QByteArray(slot).append("()").constData()) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}
} // namespace

MenuItem::MenuItem(Kind kind)
    : kind_(kind)
{
    // Items kept in statics (the menu bar) outlive main(): their Qt objects
    // must go while the application object still exists.
    LiveItems().insert(this);
    if (!releaseAtEndPending) {
        releaseAtEndPending = true;
        Application::ReleaseAtEnd(&MenuItem::ReleaseEveryItemsQtObjects);
    }
    action_ = new QAction;
    // The quit, preferences and application-menu items stay where they are.
    action_->setMenuRole(QAction::NoRole);
    // The choice runs from the event loop once the menu has closed: a handler
    // may open modal windows or rebuild this very menu.
    auto alive = std::weak_ptr<bool>(alive_);
    // A command chosen while the game waits runs once the waits are over;
    // quitting runs at once.
    QObject::connect(action_, &QAction::triggered, action_, [this, alive] {
        if (alive.expired())
            return;
        if (kind_ == Kind::Quit) {
            Choose();
            return;
        }
        WaitGate::RunAfterWaits([this, alive] {
            if (!alive.expired())
                Choose();
        });
    }, Qt::QueuedConnection);
}

MenuItem::~MenuItem()
{
    LiveItems().erase(this);
    alive_.reset();
    for (auto& child : children_)
        child->parent_ = nullptr;
    // Without an application object (the process is ending) the Qt objects
    // went with it already (ReleaseEveryItemsQtObjects).
    if (QCoreApplication::instance())
        ReleaseQtObjects(false);
}

void MenuItem::ReleaseQtObjects(bool atEnd)
{
    if (action_) {
        // Out of every menu and bar at once.
        for (QObject* shownIn : action_->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(shownIn))
                widget->removeAction(action_);
    }
    // Freed now, so that menus rebuilt many times cost no more than the one
    // shown; but the action whose choice is running stays until the event
    // that runs it is over (at the end no event comes any more).
    if (choosing_ > 0 && !atEnd) {
        if (action_)
            action_->deleteLater();
        if (menu_)
            menu_->deleteLater();
    } else {
        delete action_.data();
        delete menu_.data();
    }
}

void MenuItem::ReleaseEveryItemsQtObjects()
{
    releaseAtEndPending = false;
    // On a copy: freeing Qt objects runs Qt's code, which could end an item.
    const std::vector<MenuItem*> items(LiveItems().begin(), LiveItems().end());
    for (MenuItem* item : items)
        if (LiveItems().count(item))
            item->ReleaseQtObjects(true);
}

void MenuItem::SetText(const QString& text)
{
    text_ = text;
    if (!action_)
        return;
    action_->setSeparator(IsSeparator());
    // A separator is a line only: some styles would print its "-".
    action_->setText(IsSeparator() ? QString() : text);
    if (menu_)
        menu_->setTitle(text);
}

void MenuItem::SetKeyboardShortcut(const QString& shortcut)
{
    shortcut_ = shortcut;
    if (action_)
        action_->setShortcut(ToKeySequence(shortcut));
    if (kind_ == Kind::Quit)
        QuitShortcut::Watch(this, ToKeySequence(shortcut), alive_);
}

void MenuItem::SetVisible(bool visible)
{
    visible_ = visible;
    if (action_)
        action_->setVisible(visible);
}

MenuItem* MenuItem::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int MenuItem::IndexOf(const MenuItem* child) const
{
    for (int i = 0; i < Count(); ++i)
        if (children_[static_cast<size_t>(i)].get() == child)
            return i;
    return -1;
}

void MenuItem::Append(std::shared_ptr<MenuItem> child)
{
    Insert(Count(), std::move(child));
}

void MenuItem::Insert(int index, std::shared_ptr<MenuItem> child)
{
    if (!child)
        return;
    if (child->parent_)
        child->parent_->Remove(child.get());
    index = std::clamp(index, 0, Count());
    child->parent_ = this;
    children_.insert(children_.begin() + index, std::move(child));
    ShowChildAt(index);
}

std::shared_ptr<MenuItem> MenuItem::Remove(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    auto child = children_[static_cast<size_t>(index)];
    children_.erase(children_.begin() + index);
    child->parent_ = nullptr;
    if (child->action_) {
        for (QWidget* container : Containers())
            container->removeAction(child->action_);
    }
    return child;
}

bool MenuItem::Remove(const MenuItem* child)
{
    const int index = IndexOf(child);
    if (index < 0)
        return false;
    Remove(index);
    return true;
}

MenuItem* MenuItem::FindItem(const QString& name) const
{
    for (const auto& child : children_) {
        if (child->name_ == name)
            return child.get();
        if (MenuItem* found = child->FindItem(name))
            return found;
    }
    return nullptr;
}

bool MenuItem::Choose()
{
    // The choice may end the item's life: only a living item is told that
    // its choice is over.
    const std::weak_ptr<bool> alive = alive_;
    ++choosing_;
    struct ChoiceOver {
        MenuItem* item;
        std::weak_ptr<bool> alive;
        ~ChoiceOver()
        {
            if (!alive.expired())
                --item->choosing_;
        }
    } over{this, alive};

    if (Action) {
        // A copy: the action may remove this very item from its menu.
        const auto run = Action;
        run();
        return true;
    }
    const auto handler = Handlers().constFind(name_);
    if (handler != Handlers().constEnd() && *handler) {
        // A copy: the handler may register handlers in turn.
        const auto run = *handler;
        return run();
    }
    if (kind_ == Kind::Quit) {
        if (QuitCommand())
            QuitCommand()();
        else
            QCoreApplication::quit();
        return true;
    }
    if (edit_ != EditCommand::None) {
        RunEditCommand(edit_);
        return true;
    }
    return false;
}

QAction* MenuItem::QtAction() const
{
    return action_.data();
}

QMenu* MenuItem::QtMenu() const
{
    return menu_.data();
}

QKeySequence MenuItem::ToKeySequence(const QString& shortcut)
{
    QString text = shortcut.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QStringLiteral("Cmd+"), Qt::CaseInsensitive))
        text = QStringLiteral("Ctrl+") + text.mid(4);
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QList<QWidget*> MenuItem::Containers()
{
    EnsureMenu();
    if (!menu_)
        return {};
    return {menu_.data()};
}

void MenuItem::EnsureMenu()
{
    if (menu_ || !action_)
        return;
    menu_ = new QMenu;
    menu_->setTitle(text_);
    action_->setMenu(menu_.data());
}

void MenuItem::ShowChildAt(int index)
{
    MenuItem* child = Item(index);
    if (!child || !child->action_)
        return;
    QAction* before = nullptr;
    for (int i = index + 1; i < Count() && !before; ++i)
        before = Item(i)->action_;
    for (QWidget* container : Containers())
        container->insertAction(before, child->action_);
}

MenuBar::MenuBar() = default;

void MenuBar::AttachTo(QMenuBar* bar)
{
    if (!bar)
        return;
    for (const auto& known : bars_)
        if (known == bar)
            return;
    bars_.append(bar);
    for (int i = 0; i < Count(); ++i)
        if (QAction* action = Item(i)->QtAction())
            bar->addAction(action);
}

QList<QWidget*> MenuBar::Containers()
{
    QList<QWidget*> containers;
    for (const auto& bar : bars_)
        if (bar)
            containers.append(bar.data());
    return containers;
}

void AddMenuHandler(const QString& itemName, std::function<bool()> handler)
{
    Handlers().insert(itemName, std::move(handler));
}

void ClearMenuHandlers()
{
    Handlers().clear();
}

bool HasMenuHandler(const QString& itemName)
{
    return Handlers().contains(itemName);
}

void SetQuitCommand(std::function<void()> command)
{
    QuitCommand() = std::move(command);
}
