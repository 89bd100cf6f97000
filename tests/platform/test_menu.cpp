/*
 * Tests the menu model, in which MenuBar and MenuItem objects mirror themselves into Qt menus and
 * actions, together with the handler registry and quit command that a choice consults. The helpers
 * build named items and read names back from the model and captions from Qt, so each test can
 * compare the two views. The fixture clears handlers and the quit command after each test so that
 * one test's registrations never reach the next. The cases cover clamped insertion, depth-first
 * lookup, shortcut translation, one model shared by two bars, choice precedence and queuing,
 * object lifetime during a choice, edit commands, and Ctrl+Q inside a modal dialog or an open
 * menu.
 */
#include "platform/Menu.h"

#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <gtest/gtest.h>

namespace {
// Builds a detached item of the given kind. An empty caption falls back to the name, so
// Item("Open") shows "Open".
std::shared_ptr<MenuItem> Item(const QString& name, const QString& caption = QString(),
                               MenuItem::Kind kind = MenuItem::Kind::Plain)
{
    auto item = std::make_shared<MenuItem>(kind);
    item->SetName(name);
    item->SetText(caption.isEmpty() ? name : caption);
    return item;
}

// Reads the model's child names in order through Count and Item(i).
QStringList Names(const MenuItem& menu)
{
    QStringList names;
    for (int i = 0; i < menu.Count(); ++i)
        names << menu.Item(i)->Name();
    return names;
}

// Reads the captions Qt shows, for comparison with the model's order.
QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions)
        texts << action->text();
    return texts;
}

class MenuTest : public ::testing::Test {
protected:
    // Handlers and the quit command live outside any one test, so they are reset here.
    void TearDown() override
    {
        ClearMenuHandlers();
        SetQuitCommand({});
    }
};
} // namespace

TEST_F(MenuTest, InsertAndRemoveAtAPositionInModelAndView)
{
    MenuBar bar;
    QMainWindow window;
    bar.AttachTo(window.menuBar());
    bar.Append(Item("FileMenu", "&File"));
    MenuItem* file = bar.Item(0);
    file->Append(Item("Open"));
    file->Append(Item("Quit"));
    // Insert clamps its index: starting from [Open, Quit], 1 gives [Open, Recent, Quit], then 99
    // appends Last and -5 puts First in front.
    file->Insert(1, Item("Recent"));
    file->Insert(99, Item("Last"));
    file->Insert(-5, Item("First"));
    EXPECT_EQ(Names(*file), (QStringList{"First", "Open", "Recent", "Quit", "Last"}));
    ASSERT_NE(file->QtMenu(), nullptr);
    EXPECT_EQ(Texts(file->QtMenu()->actions()), (QStringList{"First", "Open", "Recent", "Quit", "Last"}));

    // Index 2 of [First, Open, Recent, Quit, Last] is Recent; the returned item is detached, so
    // its parent is null.
    const auto removed = file->Remove(2);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->Name(), QStringLiteral("Recent"));
    EXPECT_EQ(removed->Parent(), nullptr);
    // Unlike Insert, Remove does not clamp: an index past the end yields nullptr.
    EXPECT_EQ(file->Remove(7), nullptr);
    // Removing an item that is no longer a child reports false.
    EXPECT_FALSE(file->Remove(removed.get()));
    EXPECT_EQ(Texts(file->QtMenu()->actions()), (QStringList{"First", "Open", "Quit", "Last"}));

    // The bar's menu shows with its mnemonic caption kept as written.
    ASSERT_EQ(window.menuBar()->actions().size(), 1);
    EXPECT_EQ(window.menuBar()->actions()[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(window.menuBar()->actions()[0]->menu(), file->QtMenu());
}

TEST_F(MenuTest, FindsByNameAnywhereDepthFirst)
{
    MenuBar bar;
    bar.Append(Item("A"));
    bar.Append(Item("B"));
    bar.Item(0)->Append(Item("Sub"));
    bar.Item(0)->Item(0)->Append(Item("Twin", "deep"));
    bar.Item(1)->Append(Item("Twin", "later"));
    // The search is depth-first, so "deep" under A/Sub is found before "later" under B.
    EXPECT_EQ(bar.FindItem("Twin")->Text(), QStringLiteral("deep"));
    EXPECT_EQ(bar.FindItem("B"), bar.Item(1));
    EXPECT_EQ(bar.FindItem("Nothing"), nullptr);
    EXPECT_EQ(bar.FindItem(""), nullptr);
}

TEST_F(MenuTest, ShortcutsCaptionsAndVisibilityShowInQt)
{
    // Each written shortcut is paired with the Qt sequence it must become; "Cmd" maps to Qt::CTRL,
    // and an empty string clears the shortcut.
    const struct {
        const char* written;
        QKeySequence expected;
    } shortcuts[] = {
        {"Cmd+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Cmd+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Cmd+;", QKeySequence(Qt::CTRL | Qt::Key_Semicolon)},
        {"Cmd+:", QKeySequence(Qt::CTRL | Qt::Key_Colon)},
        {"F1", QKeySequence(Qt::Key_F1)},
        {"", QKeySequence()},
    };
    for (const auto& s : shortcuts) {
        auto item = Item("X");
        item->SetKeyboardShortcut(QString::fromUtf8(s.written));
        // The text is kept as written, separate from the Qt translation.
        EXPECT_EQ(item->KeyboardShortcut(), QString::fromUtf8(s.written));
        EXPECT_EQ(item->QtAction()->shortcut(), s.expected) << s.written;
    }

    // A caption of "-" makes the item a separator; giving it another caption turns it back into a
    // normal action.
    auto separator = Item("Sep", "-");
    EXPECT_TRUE(separator->IsSeparator());
    EXPECT_TRUE(separator->QtAction()->isSeparator());
    separator->SetText("Back");
    EXPECT_FALSE(separator->QtAction()->isSeparator());

    auto item = Item("Y");
    item->SetVisible(false);
    EXPECT_FALSE(item->QtAction()->isVisible());
    item->SetText("New caption");
    EXPECT_EQ(item->QtAction()->text(), QStringLiteral("New caption"));
    // The quit, preferences and application-menu items stay in their menus.
    EXPECT_EQ(Item("Q", "Quit", MenuItem::Kind::Quit)->QtAction()->menuRole(), QAction::NoRole);
    EXPECT_EQ(Item("P", "Prefs", MenuItem::Kind::Preferences)->QtAction()->menuRole(), QAction::NoRole);
}

TEST_F(MenuTest, OneModelInTwoBars)
{
    MenuBar bar;
    QMainWindow first, second;
    bar.AttachTo(first.menuBar());
    bar.Append(Item("Tools"));
    bar.AttachTo(second.menuBar());
    // Attaching the same Qt bar a second time adds nothing, as the count of 1 checks.
    bar.AttachTo(second.menuBar()); // once only
    ASSERT_EQ(first.menuBar()->actions().size(), 1);
    ASSERT_EQ(second.menuBar()->actions().size(), 1);
    // Visibility and removal reach every Qt bar the model is attached to.
    bar.Item(0)->SetVisible(false);
    EXPECT_FALSE(first.menuBar()->actions()[0]->isVisible());
    EXPECT_FALSE(second.menuBar()->actions()[0]->isVisible());
    bar.Remove(0);
    EXPECT_TRUE(first.menuBar()->actions().isEmpty());
    EXPECT_TRUE(second.menuBar()->actions().isEmpty());
}

TEST_F(MenuTest, AChoiceRunsFromTheEventLoopInOrderOfPrecedence)
{
    int byName = 0;
    AddMenuHandler("Home", [&byName] {
        ++byName;
        return true;
    });
    auto home = Item("Home");
    // trigger only queues the choice; the handler runs once the event loop processes it.
    home->QtAction()->trigger();
    EXPECT_EQ(byName, 0); // not inside the menu's own event handling
    QCoreApplication::processEvents();
    EXPECT_EQ(byName, 1);

    // An item's own action comes first.
    int own = 0;
    home->Action = [&own] { ++own; };
    // The item's own Action wins over the handler registered under its name, which stays at 1.
    EXPECT_TRUE(home->Choose());
    EXPECT_EQ(own, 1);
    EXPECT_EQ(byName, 1);

    // Nothing answers a plain item without handler.
    EXPECT_FALSE(Item("Lonely")->Choose());

    // The handler's result is the choice's.
    AddMenuHandler("Tools", [] { return false; });
    EXPECT_FALSE(Item("Tools")->Choose());
}

TEST_F(MenuTest, AnItemMayRemoveItselfWhileItsChoiceRuns)
{
    MenuBar bar;
    bar.Append(Item("Menu"));
    bar.Item(0)->Append(Item("Erase"));
    int runs = 0;
    // The action removes the menu that holds its own item, yet it runs exactly once and the bar
    // ends empty.
    bar.Item(0)->Item(0)->Action = [&bar, &runs] {
        bar.Remove(0); // the item's own menu goes
        ++runs;
    };
    bar.Item(0)->Item(0)->QtAction()->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(bar.Count(), 0);
}

TEST_F(MenuTest, AnItemsQtObjectsGoWithItAtOnceOrOnceItsChoiceIsOver)
{
    // Dropped outside any choice: its action and its menu are freed at once,
    // without waiting for the event loop.
    auto menu = Item("Menu");
    menu->Append(Item("Child"));
    // QPointer nulls itself when the Qt object is deleted, which shows whether the action and
    // menus were freed.
    QPointer<QAction> action = menu->QtAction();
    QPointer<QMenu> shown = menu->QtMenu();
    QPointer<QAction> childAction = menu->Item(0)->QtAction();
    ASSERT_TRUE(action && shown && childAction);
    // Dropping the last reference frees the item, its action, its menu and the child's action
    // immediately.
    menu.reset();
    EXPECT_TRUE(action.isNull());
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(childAction.isNull());

    // Dropped by its own choice: the action that runs the choice stays until
    // the choice has returned to the event loop; its parent's go at once.
    MenuBar bar;
    bar.Append(Item("Recent"));
    bar.Item(0)->Append(Item("Erase"));
    QPointer<QMenu> parentMenu = bar.Item(0)->QtMenu();
    QPointer<QAction> running = bar.Item(0)->Item(0)->QtAction();
    bool stillThere = false;
    bar.Item(0)->Item(0)->Action = [&] {
        bar.Remove(0);
        // Records whether the running action survived its own removal while still inside the
        // choice.
        stillThere = !running.isNull();
    };
    running->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(stillThere);
    EXPECT_TRUE(parentMenu.isNull());
    // Delivers deleteLater events, after which the action that ran the choice is finally gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(running.isNull());
}

TEST_F(MenuTest, QueuedChoiceOfARemovedItemIsDropped)
{
    int runs = 0;
    AddMenuHandler("Gone", [&runs] {
        ++runs;
        return true;
    });
    auto item = Item("Gone");
    // The choice is queued, then the item is dropped before the loop runs, so the queued choice
    // finds nothing to run.
    item->QtAction()->trigger();
    item.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST_F(MenuTest, QuitItemRunsThePlatformsQuitCommand)
{
    int quits = 0;
    SetQuitCommand([&quits] { ++quits; });
    EXPECT_TRUE(Item("FileQuit", "Quit", MenuItem::Kind::Quit)->Choose());
    EXPECT_EQ(quits, 1);
    // A handler registered under the name comes first.
    AddMenuHandler("FileQuit", [] { return true; });
    Item("FileQuit", "Quit", MenuItem::Kind::Quit)->Choose();
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuTest, EditCommandsGoToTheFocusedTextField)
{
    QMainWindow window;
    auto* field = new QLineEdit(QStringLiteral("bonjour"));
    window.setCentralWidget(field);
    window.show();
    // Edit commands act on the focus widget, so the window must be active and the field focused.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    auto selectAll = Item("EditSelectAll");
    selectAll->SetEditCommand(MenuItem::EditCommand::SelectAll);
    EXPECT_TRUE(selectAll->Choose());
    EXPECT_EQ(field->selectedText(), QStringLiteral("bonjour"));

    auto cut = Item("EditCut");
    cut->SetEditCommand(MenuItem::EditCommand::Cut);
    // After select-all, cut empties the field; undo then brings "bonjour" back.
    cut->Choose();
    EXPECT_TRUE(field->text().isEmpty());

    auto undo = Item("EditUndo");
    undo->SetEditCommand(MenuItem::EditCommand::Undo);
    undo->Choose();
    EXPECT_EQ(field->text(), QStringLiteral("bonjour"));
}

namespace {

// A window shown with a menu bar whose File menu holds the quit item
// (Cmd+Q); quits counts the runs of the quit command.
struct WindowWithQuit {
    // The quit command captures this, so the object must stay at its address while the command is
    // set; TearDown clears the command afterwards.
    WindowWithQuit()
    {
        SetQuitCommand([this] { ++quits; });
        bar.AttachTo(window.menuBar());
        bar.Append(Item("FileMenu", "&File"));
        auto quit = Item("FileQuit", "Quit", MenuItem::Kind::Quit);
        quit->SetKeyboardShortcut("Cmd+Q");
        bar.Item(0)->Append(quit);
        bar.Item(0)->Append(Item("FileOther", "Other"));
        window.show();
    }

    int quits = 0;
    MenuBar bar;
    QMainWindow window;
};

} // namespace

TEST_F(MenuTest, TheQuitShortcutWorksWhileAModalWindowIsOpen)
{
    WindowWithQuit shown;
    int& quits = shown.quits;
    QMainWindow& window = shown.window;

    QDialog dialog(&window);
    dialog.setModal(true);
    // Stays -1 if the timer never fired inside the dialog's loop.
    int quitsInDialog = -1;
    // The timer fires inside dialog.exec()'s nested loop, so the keys reach the modal dialog
    // rather than the main window.
    QTimer::singleShot(50, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier);
        // Sampled right after Ctrl+Q, so the count shows the quit ran while the dialog was still
        // modal.
        quitsInDialog = quits;
        // Another key is the dialog's own.
        QTest::keyClick(&dialog, Qt::Key_W, Qt::ControlModifier);
        // Ends exec, so the checks below run after the dialog has closed.
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(quitsInDialog, 1);
    EXPECT_EQ(quits, 1);
}

// With the "File" menu open, the menu takes every key: Ctrl+Q, which it
// shows beside "Quit", did nothing until Escape had closed it.
TEST_F(MenuTest, TheQuitShortcutWorksWhileAMenuIsOpen)
{
    WindowWithQuit shown;
    const int& quits = shown.quits;
    // The window must be exposed before a popup can be placed relative to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));

    QMenu* file = shown.bar.Item(0)->QtAction()->menu();
    ASSERT_TRUE(file);
    file->popup(shown.window.mapToGlobal(QPoint(0, 0)));
    // Keys are sent only once the File menu is the active popup, the state that takes every key.
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activePopupWidget() == file; }));
    // Another key is the menu's own.
    QTest::keyClick(file, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(file->isVisible());

    // Ctrl+Q runs the quit command at once and also closes the menu, leaving no active popup.
    QTest::keyClick(file, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(file->isVisible());
    EXPECT_FALSE(QApplication::activePopupWidget());
}
