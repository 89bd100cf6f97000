#pragma once
// Menus addressed by name, as the original framework had them: a menu bar is
// itself a menu item; every item has a name, a caption (Text), a keyboard
// shortcut, AutoEnable and Visible, and children that can be inserted and
// removed at a position. Code finds an item anywhere in a bar by its name.
//
// The model is shown through Qt: every item owns a QAction (and, once it has
// children, a QMenu); a MenuBar is shown in every QMenuBar it is attached to,
// so a change made through the model shows at once in each of them.
//   - A caption keeps its text; an "&" in it marks the mnemonic ("&Fichier").
//   - The caption "-" makes a separator.
//   - Shortcuts are written "Cmd+O", "Cmd+,", "F1" or empty; "Cmd+" becomes
//     the Ctrl key here.
//   - Quit, preferences and application-menu items stay in their own menus.
//
// An item's Qt objects go with it: at once, or, when the item goes while its
// own choice runs, once that choice has returned to the event loop; and
// those of an item still alive when the application object goes, with it.
//
// Choosing an item runs, from the event loop (never inside the menu's own
// event handling), the first of: the item's own Action; the handler
// registered under the item's name (AddMenuHandler); the platform's command
// for the item's kind (the quit command, or a text-editing command sent to
// the focused text field).

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class MenuItem {
public:
    // What the platform does with an item that nothing else answers.
    enum class Kind {
        Plain,
        Quit,        // the application's quit command
        Preferences, // the application's preferences command
        AppleMenu,   // an item of the application menu
    };
    // A text-editing command sent to the focused text field.
    enum class EditCommand { None, Undo, Cut, Copy, Paste, SelectAll };

    explicit MenuItem(Kind kind = Kind::Plain);
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    Kind ItemKind() const { return kind_; }

    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    QString Text() const { return text_; }
    void SetText(const QString& text);

    QString KeyboardShortcut() const { return shortcut_; }
    void SetKeyboardShortcut(const QString& shortcut);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool autoEnable) { autoEnable_ = autoEnable; }

    EditCommand Edit() const { return edit_; }
    void SetEditCommand(EditCommand command) { edit_ = command; }

    bool IsSeparator() const { return text_ == QStringLiteral("-"); }

    // Children.
    int Count() const { return static_cast<int>(children_.size()); }
    // The child at index (0-based); nullptr outside the children.
    MenuItem* Item(int index) const;
    // The index of child among the children, -1 when it is none of them.
    int IndexOf(const MenuItem* child) const;
    void Append(std::shared_ptr<MenuItem> child);
    // Inserts at index, clamped to 0..Count().
    void Insert(int index, std::shared_ptr<MenuItem> child);
    // Removes the child at index and gives it back; nullptr outside the children.
    std::shared_ptr<MenuItem> Remove(int index);
    // Removes child when it is one of the children; true when it was.
    bool Remove(const MenuItem* child);
    MenuItem* Parent() const { return parent_; }

    // The first item of that name among this item's children and all their
    // descendants, depth first in menu order; nullptr when there is none.
    MenuItem* FindItem(const QString& name) const;

    // The item's own answer to a choice (used by items made at run time).
    std::function<void()> Action;

    // Runs the item's choice now, as described above. Returns the handler's
    // result (true when the choice counts as handled).
    bool Choose();

    // The Qt action that shows this item.
    QAction* QtAction() const;
    // The Qt menu of this item's children (nullptr while it has none).
    QMenu* QtMenu() const;

    // Shortcut text of the model as Qt reads it ("Cmd+O" -> Ctrl+O).
    static QKeySequence ToKeySequence(const QString& shortcut);

protected:
    // The Qt widgets in which this item's children are shown.
    virtual QList<QWidget*> Containers();

private:
    void EnsureMenu();
    void ShowChildAt(int index);
    // Takes the item's action out of every widget and frees its Qt objects:
    // now, or, while the item's own choice runs and unless atEnd, once that
    // choice has returned to the event loop.
    void ReleaseQtObjects(bool atEnd);
    // When the application object goes: every item alive frees its Qt
    // objects (the item itself may live on in a static, without them).
    static void ReleaseEveryItemsQtObjects();

    Kind kind_;
    QString name_;
    QString text_;
    QString shortcut_;
    bool visible_ = true;
    bool autoEnable_ = false;
    EditCommand edit_ = EditCommand::None;
    std::vector<std::shared_ptr<MenuItem>> children_;
    MenuItem* parent_ = nullptr;
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
    // Expires with the item: a choice queued for a removed item is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // How many choices of the item are running (a choice may choose again).
    int choosing_ = 0;
};

// A menu bar: its children are the menus. It can be shown in several Qt menu
// bars at once; they all show the same model.
class MenuBar : public MenuItem {
public:
    MenuBar();
    // Shows this bar's menus in bar (nothing when already attached).
    void AttachTo(QMenuBar* bar);

protected:
    QList<QWidget*> Containers() override;

private:
    QList<QPointer<QMenuBar>> bars_;
};

// Registers handler under an item name: it runs whenever an item of that name
// is chosen, wherever the item is shown. A later registration replaces an
// earlier one for the same name.
void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
// For tests: forgets every registered handler.
void ClearMenuHandlers();
bool HasMenuHandler(const QString& itemName);

// The platform's quit command, run by a quit item that nothing else answers.
// By default it asks Qt to quit.
void SetQuitCommand(std::function<void()> command);
